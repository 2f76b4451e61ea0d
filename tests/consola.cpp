// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console in-process, on real descriptors: scratch files, pipes and a
 * device that is always full.  What a whole run does with failing calls is
 * in the sweep (varrimento.cpp); here each rule is looked at alone.
 */
#include "ajuda.h"

#include "Consola.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using namespace ajuda;

namespace {

class Consola : public NaConsola {};

struct CasoInteiro {
    const char *digitado;
    Leitura leitura;
    int numero;
    const char *depois; /* the next word left in the input */
};

TEST_F(Consola, InteiroLidoComoUmaLeituraFormatada)
{
    const CasoInteiro casos[] = {
        {"04", LIDO, 4, "<fim>"},
        {"+4 x", LIDO, 4, "x"},
        {"  \n\t-7\n", LIDO, -7, "<fim>"},
        {"4abc 5", LIDO, 4, "abc"},
        {"2147483647", LIDO, INT_MAX, "<fim>"},
        {"-2147483648", LIDO, INT_MIN, "<fim>"},
        {"2147483648", LIDO, INT_MAX, "<fim>"},
        {"99999999999999999999999999 z", LIDO, INT_MAX, "z"},
        {"-99999999999", LIDO, INT_MIN, "<fim>"},
        {"abc 5", NAO_NUMERO, 0, "5"},
        {"- 3", NAO_NUMERO, 0, "3"},
        {"+-3 y", NAO_NUMERO, 0, "y"},
        {"x4", NAO_NUMERO, 0, "<fim>"},
        {"-", NAO_NUMERO, 0, "<fim>"},
        {"\x01"
         "5 6",
         NAO_NUMERO, 0, "6"},
        {"", FIM, 0, "<fim>"},
        {" \n\r\v\f\t ", FIM, 0, "<fim>"},
    };
    for (const CasoInteiro &caso : casos) {
        SCOPED_TRACE(caso.digitado);
        digitar(caso.digitado);
        int numero = 0;
        EXPECT_EQ(lerInteiro(numero), caso.leitura);
        EXPECT_EQ(numero, caso.numero);
        EXPECT_EQ(proximaPalavra(), caso.depois);
        EXPECT_EQ(escrito(), "");
    }
}

TEST_F(Consola, PalavraQueNaoCabeDizOSeuComprimento)
{
    digitar("  direcaocomprida\nright\n");
    char direcao[10];
    int comprimento = 0;
    ASSERT_EQ(lerPalavra(direcao, (int)sizeof direcao, comprimento), LIDO);
    EXPECT_EQ(comprimento, 15);
    EXPECT_EQ(std::strlen(direcao), 9u);
    ASSERT_EQ(lerPalavra(direcao, (int)sizeof direcao, comprimento), LIDO);
    EXPECT_EQ(comprimento, 5);
    EXPECT_STREQ(direcao, "right");
    EXPECT_EQ(entradaTerminou(), 0);
    EXPECT_EQ(lerPalavra(direcao, (int)sizeof direcao, comprimento), FIM);
    EXPECT_EQ(entradaTerminou(), 1);
}

TEST_F(Consola, ByteUmEUmByteDaPalavra)
{
    /* the end of the input is no byte value, so 0x01 and 0xFF are letters */
    digitar("\x01\xFF\x01 \x01");
    EXPECT_EQ(proximaPalavra(), "\x01\xFF\x01");
    EXPECT_EQ(proximaPalavra(), "\x01");
    EXPECT_EQ(proximaPalavra(), "<fim>");
}

TEST_F(Consola, SaidaSaiInteiraEEmOrdem)
{
    /* small pieces across the buffer's end, and one piece larger than it */
    std::string esperado;
    for (int i = 0; i < 20000; i++) {
        escrever("abcdefg");
        esperado += "abcdefg";
    }
    std::string grande(200000, 'x');
    escreverBytes(grande.data(), grande.size());
    escreverNumero(-2147483647 - 1);
    escreverNumero(0);
    EXPECT_EQ(escrito(), esperado + grande + "-21474836480");
}

TEST_F(Consola, NumeroNoFimDoBuffer)
{
    /* a number whose digits end just before, at or after the end of the
     * 64 KiB output buffer, written whole and in order */
    for (std::size_t antes = 65536 - 13; antes <= 65536; antes++) {
        SCOPED_TRACE(antes);
        digitar("");
        std::string enchimento(antes, '.');
        escreverBytes(enchimento.data(), enchimento.size());
        escreverNumero(42);
        escreverNumero(-2147483647 - 1);
        escreverNumero(7);
        EXPECT_EQ(escrito(), enchimento + "42-21474836487");
    }
}

TEST_F(Consola, EntradaTerminadaFicaTerminada)
{
    /* a regular file read at its end gives nothing, but may grow later */
    digitar("5");
    int opcao = 0;
    ASSERT_EQ(lerInteiro(opcao), LIDO);
    EXPECT_EQ(lerInteiro(opcao), FIM);
    ASSERT_EQ(pwrite(entrada.fd(), " 7", 2, 1), 2);
    EXPECT_EQ(lerInteiro(opcao), FIM);
    EXPECT_EQ(proximaPalavra(), "<fim>");
    EXPECT_EQ(fecharConsola(), 0);
}

TEST_F(Consola, SaidaQueFalhaParaAEntrada)
{
    /* a full device: the input buffered when the write fails is dropped,
     * nothing more is read, and the run's status is 1 */
    int cheio = open("/dev/full", O_WRONLY);
    ASSERT_GE(cheio, 0);
    entrada.definir("um dois tres");
    ligarConsola(entrada.fd(), cheio);
    EXPECT_EQ(proximaPalavra(), "um");
    EXPECT_EQ(saidaFalhou(), 0);
    escrever("pergunta? ");
    descarregarSaida();
    EXPECT_EQ(saidaFalhou(), 1);
    EXPECT_EQ(proximaPalavra(), "<fim>");
    EXPECT_EQ(fecharConsola(), 1);
    close(cheio);
}

TEST_F(Consola, EntradaAosBocadosLidaComoInteira)
{
    /* a pipe that carries the input one byte per write gives the same words
     * as the whole file; the writer gives up if nothing reads any more */
    std::string sessao;
    for (int i = 0; i < 2000; i++)
        sessao += "right " + std::to_string(i) + (i % 7 ? " " : "\n\t ");
    sessao += std::string(70000, ' ') + "rightrightright ultima";
    digitar(sessao);
    std::vector<std::string> inteiras;
    for (std::string p = proximaPalavra(); p != "<fim>"; p = proximaPalavra())
        inteiras.push_back(p);
    ASSERT_EQ(inteiras.size(), 4002u);

    std::signal(SIGPIPE, SIG_IGN);
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    std::thread escritor([&] {
        for (char c : sessao)
            if (write(tubo[1], &c, 1) != 1)
                break;
        close(tubo[1]);
    });
    ligarConsola(tubo[0], saida.fd());
    std::vector<std::string> aosBocados;
    for (std::string p = proximaPalavra(); p != "<fim>" && aosBocados.size() < inteiras.size();
         p = proximaPalavra())
        aosBocados.push_back(p);
    close(tubo[0]);
    escritor.join();
    EXPECT_EQ(aosBocados, inteiras);
}

} // namespace
