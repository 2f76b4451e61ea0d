// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console in-process, on real descriptors: scratch files, pipes and a
 * device that is always full.  Only what no run of the game can show is
 * here: its buffers, what it does with one descriptor, and what lerInteiro
 * gives for numbers the game turns down whatever they are.  How the player's
 * words are taken is what the player sees, in the transcripts; input split
 * across reads and every failing call are in the sweep (varrimento.cpp).
 */
#include "falhas.h"
#include "na_consola.h"
#include "textos.h"

#include "Consola.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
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
    for (std::size_t antes = TAMANHO_SAIDA - 13; antes <= TAMANHO_SAIDA; antes++) {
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

TEST_F(NaConsola, NovaLigacaoEsqueceOQueFicouDaOutra)
{
    /* output left in the buffer, and an error descriptor that refused its
     * line (a closed one), belong to the run they were in: a console tied
     * afresh writes neither, and says why its own run failed */
    int cheio = open("/dev/full", O_WRONLY);
    ASSERT_GE(cheio, 0);
    ligarConsola(entrada.fd(), cheio, -1);
    escrever("pergunta? ");
    EXPECT_EQ(fecharConsola(), 1);
    escrever("da ligacao velha");
    digitar("");
    EXPECT_EQ(escrito(), "");
    ligarConsola(entrada.fd(), cheio, erros.fd());
    escrever("pergunta? ");
    EXPECT_EQ(fecharConsola(), 1);
    EXPECT_EQ(erros.conteudo(), T_ERRO_ESCREVER + std::string(std::strerror(ENOSPC)) + "\n");
    close(cheio);
}

/* The lowest descriptor free now, the one the next open would get. */
int proximoLivre()
{
    const int fd = dup(0);
    close(fd);
    return fd;
}

TEST_F(NaConsola, LinhaDeErroNaoDeixaDescritorAberto)
{
    /* the error line goes to a pipe through a description opened for the
     * line alone, which is closed after it: a console tied again and again,
     * each run ending in a line, holds no more descriptors than before */
    int cheio = open("/dev/full", O_WRONLY | O_CLOEXEC);
    int tubo[2];
    ASSERT_GE(cheio, 0);
    ASSERT_EQ(pipe2(tubo, O_CLOEXEC), 0);
    const int livre = proximoLivre();
    for (int i = 0; i < 3; i++) {
        ligarConsola(entrada.fd(), cheio, tubo[1]);
        escrever("pergunta? ");
        EXPECT_EQ(fecharConsola(), 1);
    }
    EXPECT_EQ(proximoLivre(), livre);
    fcntl(tubo[0], F_SETFL, O_NONBLOCK);
    std::string linhas(1024, '\0');
    const ssize_t lidos = read(tubo[0], &linhas[0], linhas.size());
    linhas.resize(lidos > 0 ? (std::size_t)lidos : 0);
    EXPECT_EQ(linhas, repetir(T_ERRO_ESCREVER + std::string(std::strerror(ENOSPC)) + "\n", 3));
    close(cheio);
    close(tubo[0]);
    close(tubo[1]);
}

TEST_F(NaConsola, NovaLigacaoEsqueceOFim)
{
    /* a console tied afresh reads its new input, though the last had ended */
    digitar("5");
    int opcao = 0;
    ASSERT_EQ(lerInteiro(opcao), LIDO);
    ASSERT_EQ(lerInteiro(opcao), FIM);
    ASSERT_EQ(entradaTerminou(), 1);
    digitar("7");
    EXPECT_EQ(entradaTerminou(), 0);
    ASSERT_EQ(lerInteiro(opcao), LIDO);
    EXPECT_EQ(opcao, 7);
}

TEST_F(NaConsola, InteirosNosLimitesSaturam)
{
    const struct {
        const char *digitado;
        int numero;
    } casos[] = {
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"+0", 0},
        {"-0", 0},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.digitado);
        digitar(caso.digitado);
        int numero = 12345;
        ASSERT_EQ(lerInteiro(numero), LIDO);
        EXPECT_EQ(numero, caso.numero);
    }
}

/* ---- Descriptors select must not be given --------------------------------- */

/* A pipe whose reading end is moved to the descriptor alvo, non-blocking. */
struct TuboEm {
    int leitura = -1, escrita = -1;
    explicit TuboEm(int alvo)
    {
        int tubo[2];
        if (pipe(tubo) != 0)
            return;
        leitura = dup2(tubo[0], alvo);
        close(tubo[0]);
        escrita = tubo[1];
        fcntl(leitura, F_SETFL, fcntl(leitura, F_GETFL) | O_NONBLOCK);
    }
    ~TuboEm()
    {
        close(leitura);
        if (escrita >= 0)
            close(escrita);
    }
    TuboEm(const TuboEm &) = delete;
    TuboEm &operator=(const TuboEm &) = delete;
};

/* Writes texto into the pipe after a pause, and closes it. */
std::thread escreverDepois(TuboEm &tubo, const char *texto)
{
    return std::thread([&tubo, texto] {
        usleep(200000);
        ssize_t escrito = write(tubo.escrita, texto, std::strlen(texto));
        (void)escrito;
        close(tubo.escrita);
        tubo.escrita = -1;
    });
}

TEST_F(NaConsola, DescritorAlemDoQueSelectSeguraNaoEEsperado)
{
    /* an input at or above FD_SETSIZE that asks to wait cannot be waited on
     * with select: the read fails with EBADF, and the word written later is
     * never taken; the last descriptor select holds is waited on, with no
     * bit of the set beyond it asked about */
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &antes), 0);
    if (antes.rlim_max <= (rlim_t)FD_SETSIZE + 10)
        GTEST_SKIP() << "the hard limit on open files is below FD_SETSIZE";
    rlimit mais = antes;
    mais.rlim_cur = FD_SETSIZE + 10;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mais), 0);
    const struct {
        int fd;
        const char *palavra;
        int estado;
        std::string erro;
    } casos[] = {
        {FD_SETSIZE - 1, "tarde", 0, ""},
        {FD_SETSIZE, "<fim>", 1, T_ERRO_LER + std::string(std::strerror(EBADF)) + "\n"},
        {FD_SETSIZE + 5, "<fim>", 1, T_ERRO_LER + std::string(std::strerror(EBADF)) + "\n"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.fd);
        erros.definir("");
        TuboEm tubo(caso.fd);
        ASSERT_EQ(tubo.leitura, caso.fd);
        std::thread escritor = escreverDepois(tubo, "tarde ");
        ligarConsola(tubo.leitura, saida.fd(), erros.fd());
        ASSERT_EQ(falhasArmar(tubo.leitura, saida.fd(), erros.fd(),
                              {nullptr, nullptr, nullptr, nullptr, nullptr}),
                  1);
        EXPECT_EQ(proximaPalavra(), caso.palavra);
        falhasDesarmar();
        escritor.join();
        EXPECT_EQ(fecharConsola(), caso.estado);
        EXPECT_EQ(erros.conteudo(), caso.erro);
        EXPECT_EQ(falhasViolacao(), nullptr) << "a select asked past its set";
    }
    setrlimit(RLIMIT_NOFILE, &antes);
}

/* Leaves every bit set in the stack below the caller, where a set will stand. */
__attribute__((noinline)) void sujarAPilha()
{
    volatile unsigned char lixo[16384];
    for (std::size_t i = 0; i < sizeof lixo; i++)
        lixo[i] = 0xFF; /* volatile: stores to a dead local are kept */
}

TEST_F(NaConsola, EsperaSoPeloSeuDescritor)
{
    /* the input waits on descriptor 40, whose answer comes late, while every
     * descriptor around it, below and above, has something to read: a wait
     * that asked after them too would come back at once, again and again */
    std::vector<int> prontos;
    for (int fd = 30; fd <= 50; fd++) {
        if (fd == 40)
            continue;
        int tubo[2];
        ASSERT_EQ(pipe(tubo), 0);
        ASSERT_EQ(write(tubo[1], "x", 1), 1);
        prontos.push_back(dup2(tubo[0], fd));
        close(tubo[0]);
        prontos.push_back(tubo[1]);
    }
    TuboEm tubo(40);
    ASSERT_EQ(tubo.leitura, 40);
    std::thread escritor = escreverDepois(tubo, "tarde ");
    ligarConsola(tubo.leitura, saida.fd(), erros.fd());
    ASSERT_EQ(falhasArmar(tubo.leitura, saida.fd(), erros.fd(),
                          {nullptr, nullptr, nullptr, nullptr, nullptr}),
              1);
    sujarAPilha();
    EXPECT_EQ(proximaPalavra(), "tarde");
    const unsigned int esperas = falhasEsperas();
    falhasDesarmar();
    escritor.join();
    EXPECT_LE(esperas, 2u) << "the wait came back before the input was ready";
    EXPECT_EQ(falhasViolacao(), nullptr);
    for (int fd : prontos)
        close(fd);
}

} // namespace
