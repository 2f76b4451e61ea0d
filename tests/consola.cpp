// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console in-process, on real descriptors: scratch files, pipes and a
 * device that is always full.  Only what no run of the game can show is
 * here: its buffers, and what it does with one descriptor.  How the player's
 * words are taken is what the player sees, in the transcripts; input split
 * across reads and every failing call are in the sweep (varrimento.cpp).
 */
#include "na_consola.h"
#include "textos.h"

#include "Consola.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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
    EXPECT_EQ(erros.conteudo(), T_ERRO_ESCREVER + std::string(std::strerror(ENOSPC)) + "\n");
    close(cheio);
}

} // namespace
