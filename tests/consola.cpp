// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console in-process, on real descriptors: scratch files, pipes and a
 * device that is always full.  Only what no run of the game can show is
 * here: its buffers, and what it does with one descriptor.  How input is
 * tokenised is what the player sees, in the transcripts; what a whole run
 * does with failing calls is in the sweep (varrimento.cpp).
 */
#include "na_consola.h"
#include "textos.h"

#include "Consola.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using namespace testes;

namespace {

TEST_F(NaConsola, SaidaSaiInteiraEEmOrdem)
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

TEST_F(NaConsola, NumeroNoFimDoBuffer)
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

TEST_F(NaConsola, EntradaTerminadaFicaTerminada)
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
    EXPECT_EQ(erros.conteudo(), "");
}

TEST_F(NaConsola, SaidaQueFalhaParaAEntrada)
{
    /* a full device: the input buffered when the write fails is dropped,
     * nothing more is read, and the run's status is 1 */
    int cheio = open("/dev/full", O_WRONLY);
    ASSERT_GE(cheio, 0);
    entrada.definir("um dois tres");
    ligarConsola(entrada.fd(), cheio, erros.fd());
    EXPECT_EQ(proximaPalavra(), "um");
    EXPECT_EQ(podeEsperar(), 1);
    escrever("pergunta? ");
    EXPECT_EQ(podeEsperar(), 0);
    EXPECT_EQ(proximaPalavra(), "<fim>");
    EXPECT_EQ(fecharConsola(), 1);
    EXPECT_EQ(erros.conteudo(), ERRO_ESCREVER + std::string(std::strerror(ENOSPC)) + "\n");
    close(cheio);
}

TEST_F(NaConsola, EntradaAosBocadosLidaComoInteira)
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
    ligarConsola(tubo[0], saida.fd(), erros.fd());
    std::vector<std::string> aosBocados;
    for (std::string p = proximaPalavra(); p != "<fim>" && aosBocados.size() < inteiras.size();
         p = proximaPalavra())
        aosBocados.push_back(p);
    close(tubo[0]);
    escritor.join();
    EXPECT_EQ(aosBocados, inteiras);
}

} // namespace
