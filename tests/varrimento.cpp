// SPDX-License-Identifier: BSD-2-Clause
/*
 * The sweep: every read, write and wait of a session, and every call on the
 * level file, made to fail, one at a time, with the fault library preloaded
 * into the built game.
 *
 * A clean run of each session counts its calls.  Then, for every N:
 *   - a short count, EINTR or EAGAIN at the N-th call changes nothing: the
 *     output and the exit status are the clean run's;
 *   - the N-th read failing with EIO, with no errno at all, or with the one
 *     an earlier call left, gives exactly
 *     what a run whose input ended there gives, and then the read error on
 *     standard error (EIO for both), status 1;
 *   - the N-th write failing with ENOSPC, EPIPE or EPERM, with no errno, or
 *     taking nothing, leaves on standard output exactly what the writes
 *     before it wrote, the write error on standard error and status 1, with
 *     no read, write or wait after it;
 *   - with every read and write answered EAGAIN first, the N-th wait failing
 *     or coming back with nothing ready ends the run as a failed read or
 *     write there does, with the wait's own errno, or EIO where it has none.
 * The library itself checks, at every call, the console's promises: nothing
 * read after the input has stopped, nothing waited for after a write has
 * failed, no wait on standard error, and no EAGAIN left without a wait.
 */
#include "correr.h"
#include "falhas.h"
#include "pastas.h"
#include "textos.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace testes;

namespace {

struct Sessao {
    const char *nome;
    FicheiroDeNiveis ficheiro;
    std::string conteudo;
    std::string entrada;
    std::string leituras; /* how its reads come in the clean run: whole, or a byte each */
};

const std::vector<Sessao> sessoes = {
    {"jogo_ganho", SEM_FICHEIRO, "", "1 E.TS.G 2 S.T 4 right 2 right 1 right 2 left 1 right 2 9\n",
     "1*"},
    {"ficheiro", COM_FICHEIRO, "E.T..S.M\n.M.S..T.G\n", "3 4 right 2 right 3 right 3 right 2 9",
     "1*"},
    {"fim_no_jogo", SEM_FICHEIRO, "", "1 E 2 TG 4 right 1 le", "1*"},
    {"mais_de_64_kib", SEM_FICHEIRO, "", repetir("5 ", 1000) + "9\n", ""},
};

void PrintTo(const Sessao &s, std::ostream *os) { *os << s.nome; }

/* One watched call, as the library logs it. */
struct Chamada {
    std::string tipo; /* read, write, wait or error */
    int fd;
    long resultado;
};

std::vector<Chamada> chamadas(const std::string &registo)
{
    std::vector<Chamada> todas;
    std::istringstream linhas(registo);
    std::string tipo;
    int fd;
    long pedido, resultado;
    int erro;
    while (linhas >> tipo >> fd >> pedido >> resultado >> erro)
        todas.push_back({tipo, fd, resultado});
    return todas;
}

/* The five schedules of a run; those left out are all real calls. */
struct Agendas {
    std::string leituras, escritas, esperas, erros, ficheiro;
    Agendas(std::string l = "", std::string w = "", std::string e = "", std::string x = "",
            std::string f = "")
        : leituras(std::move(l)), escritas(std::move(w)), esperas(std::move(e)),
          erros(std::move(x)), ficheiro(std::move(f))
    {
    }
};

/* A run of the session on this input, in a fresh directory. */
Corrida corridaDe(const Sessao &s, const std::string &entrada)
{
    Corrida c;
    c.ficheiro = s.ficheiro;
    c.conteudo = s.conteudo;
    c.entrada = entrada;
    c.limite = 10;
    return c;
}

/* A run of the session with the fault library preloaded, and its log. */
Resultado correr(const Sessao &s, const std::string &entrada, const Agendas &agendas)
{
    Corrida c = corridaDe(s, entrada);
    c.arranque.preload = {BRELVINA_FALHAS};
    c.arranque.ambiente = {"BRELVINA_FALHAS_LER=" + agendas.leituras,
                           "BRELVINA_FALHAS_ESCREVER=" + agendas.escritas,
                           "BRELVINA_FALHAS_ESPERAR=" + agendas.esperas,
                           "BRELVINA_FALHAS_ERROS=" + agendas.erros,
                           "BRELVINA_FALHAS_FICHEIRO=" + agendas.ficheiro,
                           "BRELVINA_FALHAS_REGISTO=registo"};
    return testes::correr(c);
}

/* A run without any library: what the game does on its own. */
Resultado correrLimpo(const Sessao &s, const std::string &entrada)
{
    return testes::correr(corridaDe(s, entrada));
}

/*
 * Whether the fault of a letter can happen to the build played.  The web
 * build's faults are made in its WASI calls, and three cannot be made there:
 * a call that fails without an errno (X) or with the errno an earlier call
 * left (Y), since a WASI call that fails returns its errno, and errno left
 * at EAGAIN before a real call (z), since the host has no errno of the
 * game's to leave.  The runner takes X and Y as E, and z as the real call;
 * the rows with them are left out for it.
 */
bool existe(char passo) { return !(web() && std::strchr("XYz", passo) != nullptr); }

/* The base schedule with the N-th step (from 1) replaced by passo. */
std::string comPasso(const std::string &base, std::size_t n, char passo)
{
    const char antes = base.empty() ? '.' : base[0];
    return std::string(n - 1, antes) + passo + base;
}

std::size_t contar(const std::vector<Chamada> &todas, const char *tipo)
{
    std::size_t n = 0;
    for (const Chamada &c : todas)
        n += c.tipo == tipo;
    return n;
}

/* The bytes that the first n calls of a kind gave or took. */
std::size_t bytesDasPrimeiras(const std::vector<Chamada> &todas, const char *tipo, std::size_t n)
{
    std::size_t bytes = 0;
    for (const Chamada &c : todas) {
        if (c.tipo != tipo)
            continue;
        if (n-- == 0)
            break;
        bytes += c.resultado > 0 ? (std::size_t)c.resultado : 0;
    }
    return bytes;
}

class Varrimento : public ::testing::TestWithParam<Sessao> {
protected:
    Resultado limpo; /* the game on its own */
    Resultado base;  /* the clean run under the library */
    std::vector<Chamada> contadas;

    void SetUp() override
    {
        const Sessao &s = GetParam();
        limpo = correrLimpo(s, s.entrada);
        ASSERT_EQ(limpo.estado, 0);
        ASSERT_EQ(limpo.erro, "");
        base = correr(s, s.entrada, {s.leituras, "", "", ""});
        ASSERT_EQ(base.saida, limpo.saida);
        ASSERT_EQ(base.estado, 0);
        ASSERT_EQ(base.registo.find("violacao"), std::string::npos) << base.registo;
        contadas = chamadas(base.registo);
        ASSERT_GT(contar(contadas, "read"), 0u);
        ASSERT_GT(contar(contadas, "write"), 0u);
    }

    /* A run that must look exactly like the clean one. */
    void comoLimpo(const Agendas &agendas, Resultado *visto = nullptr)
    {
        SCOPED_TRACE("reads " + agendas.leituras + ", writes " + agendas.escritas + ", waits " +
                     agendas.esperas);
        Resultado r = correr(GetParam(), GetParam().entrada, agendas);
        EXPECT_EQ(r.saida, limpo.saida);
        EXPECT_EQ(r.erro, "");
        EXPECT_EQ(r.estado, 0);
        EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
        if (visto != nullptr)
            *visto = r;
    }
};

TEST_P(Varrimento, CadaChamadaCurtaOuInterrompida)
{
    const std::string &leituras = GetParam().leituras;
    for (const Agendas &agendas : std::vector<Agendas>{{"1*", "1*", "", ""},
                                                       {"h*", "h*", "", ""},
                                                       {"i*", "i*", "", ""},
                                                       {"z*", "z*", "", ""},
                                                       {"a*", "a*", "1*", ""},
                                                       {"a*", "a*", "z*", ""}})
        comoLimpo(agendas);
    Resultado r;
    comoLimpo({"a*", "a*", "i*", ""}, &r);
    std::size_t recusadas = 0;
    for (const Chamada &c : chamadas(r.registo))
        recusadas += c.tipo != "wait" && c.resultado == -1;
    EXPECT_GT(recusadas, 0u);
    EXPECT_EQ(contar(chamadas(r.registo), "wait"), 2 * recusadas)
        << "every EAGAIN is waited out, and every wait interrupted once";
    const std::size_t lidas = contar(contadas, "read");
    for (std::size_t n = 1; n <= lidas; n++)
        for (char passo : {'i', 'a', '1'})
            comoLimpo({comPasso(leituras, n, passo), "", "", ""});
    const std::size_t escritas = contar(contadas, "write");
    for (std::size_t n = 1; n <= escritas; n++)
        for (char passo : {'i', 'a', '1', 'h'})
            comoLimpo({leituras, comPasso("", n, passo), "", ""});
}

TEST_P(Varrimento, LeituraQueFalha)
{
    const Sessao &s = GetParam();
    const std::size_t lidas = contar(contadas, "read");
    for (std::size_t n = 1; n <= lidas; n++) {
        const std::string ate = s.entrada.substr(0, bytesDasPrimeiras(contadas, "read", n - 1));
        const Resultado cortado = correrLimpo(s, ate);
        for (char passo : {'E', 'X', 'Y'}) {
            if (!existe(passo))
                continue;
            SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(lidas) +
                         " fails: " + passo);
            Resultado r = correr(s, s.entrada, {comPasso(s.leituras, n, passo), "", "", ""});
            EXPECT_EQ(r.saida, cortado.saida);
            EXPECT_EQ(r.erro, T_ERRO_LER + razao(EIO) + "\n");
            EXPECT_EQ(r.estado, 1);
            EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
        }
    }
}

TEST_P(Varrimento, EscritaQueFalha)
{
    const Sessao &s = GetParam();
    const struct {
        char passo;
        int erro;
    } falhas[] = {{'N', ENOSPC}, {'P', EPIPE}, {'R', EPERM}, {'X', EIO}, {'Y', EIO}, {'0', EIO}};
    /* also with every read first answering EAGAIN, since the wait after it
     * must not come once the output has failed */
    for (const std::string &leituras : {s.leituras, std::string("a*")}) {
        const std::vector<Chamada> semFalha =
            chamadas(correr(s, s.entrada, {leituras, "", "", ""}).registo);
        const std::size_t escritas = contar(semFalha, "write");
        for (std::size_t n = 1; n <= escritas; n++) {
            const std::string antes =
                limpo.saida.substr(0, bytesDasPrimeiras(semFalha, "write", n - 1));
            for (const auto &falha : falhas) {
                if (!existe(falha.passo))
                    continue;
                SCOPED_TRACE("reads " + leituras + ", write " + std::to_string(n) + " of " +
                             std::to_string(escritas) + " fails: " + razao(falha.erro));
                Resultado r =
                    correr(s, s.entrada, {leituras, comPasso("", n, falha.passo), "", ""});
                EXPECT_EQ(r.saida, antes);
                EXPECT_EQ(r.erro, T_ERRO_ESCREVER + razao(falha.erro) + "\n");
                EXPECT_EQ(r.estado, 1);
                EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
                std::vector<Chamada> todas = chamadas(r.registo);
                ASSERT_FALSE(todas.empty());
                /* the failed write is the last call but for the error line */
                while (!todas.empty() &&
                       (todas.back().tipo == "error" || todas.back().tipo == "check"))
                    todas.pop_back();
                ASSERT_FALSE(todas.empty());
                EXPECT_EQ(todas.back().tipo, "write") << r.registo;
                EXPECT_EQ(todas.back().resultado, falha.passo == '0' ? 0 : -1) << r.registo;
            }
        }
    }
}

TEST_P(Varrimento, EsperaQueFalha)
{
    const Sessao &s = GetParam();
    const std::vector<Chamada> semFalha =
        chamadas(correr(s, s.entrada, {"a*", "a*", "", ""}).registo);
    ASSERT_GT(contar(semFalha, "wait"), 0u);
    const struct {
        char passo;
        int erro;
    } falhas[] = {{'R', EPERM}, {'B', EBADF}, {'X', EIO}, {'Y', EIO}, {'0', EIO}};
    std::size_t n = 0, lidos = 0, escritos = 0;
    for (const Chamada &c : semFalha) {
        if (c.tipo == "read" || c.tipo == "write")
            (c.tipo == "read" ? lidos : escritos) += c.resultado > 0 ? (std::size_t)c.resultado : 0;
        if (c.tipo != "wait")
            continue;
        n++;
        const bool daEntrada = c.fd == 0;
        const std::string antes = daEntrada ? correrLimpo(s, s.entrada.substr(0, lidos)).saida
                                            : limpo.saida.substr(0, escritos);
        for (const auto &falha : falhas) {
            if (!existe(falha.passo))
                continue;
            SCOPED_TRACE("wait " + std::to_string(n) + (daEntrada ? " for input" : " for output") +
                         " fails: " + falha.passo);
            Resultado r = correr(s, s.entrada, {"a*", "a*", comPasso("", n, falha.passo), ""});
            EXPECT_EQ(r.saida, antes);
            EXPECT_EQ(r.erro,
                      (daEntrada ? T_ERRO_LER : T_ERRO_ESCREVER) + razao(falha.erro) + "\n");
            EXPECT_EQ(r.estado, 1);
            EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
            /* the failed wait (after the EINTR a Y step begins with) is
             * neither made again nor taken as "ready" */
            const std::size_t falhada = n + (falha.passo == 'Y' ? 1 : 0);
            std::size_t esperas = 0;
            for (const Chamada &depois : chamadas(r.registo)) {
                if (depois.tipo == "wait" && ++esperas > falhada) {
                    EXPECT_NE(depois.fd, c.fd) << r.registo;
                }
                if (esperas >= falhada && depois.fd == c.fd && depois.tipo != "wait") {
                    ADD_FAILURE() << "a call on the descriptor after its wait failed:\n"
                                  << r.registo;
                    break;
                }
            }
        }
    }
}

TEST_P(Varrimento, SaidaEmBuffersInteiros)
{
    /* at most one write per 64 KiB of output, plus one per read of the
     * input (the output goes out before each) and one per load of the level
     * file (its search line goes out before the file is opened) */
    const std::size_t kib64 = 65536;
    const std::string procura = T_PROCURA;
    std::size_t cargas = 0;
    for (std::size_t p = limpo.saida.find(procura); p != std::string::npos;
         p = limpo.saida.find(procura, p + 1))
        cargas++;
    const std::size_t limite =
        (limpo.saida.size() + kib64 - 1) / kib64 + contar(contadas, "read") + cargas;
    EXPECT_LE(contar(contadas, "write"), limite);
}

INSTANTIATE_TEST_SUITE_P(Sessoes, Varrimento, ::testing::ValuesIn(sessoes),
                         [](const ::testing::TestParamInfo<Sessao> &caso) {
                             return std::string(caso.param.nome);
                         });

/*
 * Every call the loader makes on the level file made to fail in turn,
 * whatever calls it uses: the open first, then its reads (natively its line
 * reads, on the web build the runner's reads of a line each), and the close
 * last, each with EMFILE, EACCES, EIO, EINTR and no errno.  A failed open or line read is answered
 * as a level file that cannot be read (a folder in its place): the open
 * error line, the record not configured and neither level touched.  A
 * failed close loses nothing that was read.  None of them is a fault of the
 * console, so the status stays 0.
 */
TEST(Falhas, FicheiroQueFalha)
{
    /* one load: a failed one leaves the rest of the input to the menu,
     * where it loads nothing more */
    const Sessao s = {"carga", COM_FICHEIRO, "E.T..S.M\n.M.S..T.G\n", "3 4 right 2 9", ""};
    const Resultado limpo = correrLimpo(s, s.entrada);
    Sessao pasta = s;
    pasta.ficheiro = DIRETORIO;
    const Resultado naoLido = correrLimpo(pasta, s.entrada);
    ASSERT_NE(naoLido.saida, limpo.saida);
    /* a read that really fails (a folder's) is logged with its errno, not as the end */
    const std::string lidoDaPasta = correr(pasta, s.entrada, {}).registo;
    EXPECT_NE(lidoDaPasta.find(" -1 " + std::to_string(EISDIR) + "\n"), std::string::npos)
        << lidoDaPasta;
    const std::vector<Chamada> contadas = chamadas(correr(s, s.entrada, {}).registo);
    std::vector<std::string> tipos;
    for (const Chamada &c : contadas)
        if (c.tipo.compare(0, 1, "f") == 0)
            tipos.push_back(c.tipo);
    ASSERT_GE(tipos.size(), 3u) << "an open, a read and a close at least";
    EXPECT_EQ(tipos.front(), "fopen");
    EXPECT_EQ(tipos.back(), "fclose");
    for (std::size_t n = 1; n <= tipos.size(); n++) {
        for (char passo : {'M', 'A', 'E', 'i', 'X'}) {
            if (!existe(passo))
                continue;
            SCOPED_TRACE(tipos[n - 1] + " " + std::to_string(n) + " fails: " + passo);
            Resultado r = correr(s, s.entrada, {"", "", "", "", comPasso("", n, passo)});
            EXPECT_EQ(r.saida, tipos[n - 1] == "fclose" ? limpo.saida : naoLido.saida);
            EXPECT_EQ(r.erro, "");
            EXPECT_EQ(r.estado, 0);
            EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
            EXPECT_EQ(contar(chamadas(r.registo), "fclose"), tipos[n - 1] == "fopen" ? 0u : 1u)
                << "a file that opened is closed, whatever failed";
        }
    }
}

/* The log's lines of the console's own calls: reads, writes, waits and the error line. */
std::string chamadasDaConsola(const std::string &registo)
{
    std::istringstream linhas(registo);
    std::string linha, delas;
    while (std::getline(linhas, linha)) {
        const std::string tipo = linha.substr(0, linha.find(' '));
        if (tipo == "read" || tipo == "write" || tipo == "wait" || tipo == "check" ||
            tipo == "error")
            delas += linha + "\n";
    }
    return delas;
}

/* A run of the native build, though the web build is the one under test. */
Resultado correrNativo(const Sessao &s, const std::string &entrada, const Agendas &agendas)
{
    const std::string web = variavel("BRELVINA_JOGO_WEB");
    unsetenv("BRELVINA_JOGO_WEB");
    Resultado r = correr(s, entrada, agendas);
    setenv("BRELVINA_JOGO_WEB", web.c_str(), 1);
    return r;
}

/*
 * The runner's fault layer and the native library give the same log, call
 * for call (what each asked, gave and failed with, the errno and the result
 * columns too), for the same schedules of the console's calls, short counts
 * of every kind among them.  Two kinds of record only one layer writes, and
 * chamadasDaConsola leaves them out:
 *   - reopen, the native console's own open of standard error anew through
 *     /proc: the runner makes the same open in Node, before any WASI call,
 *     where its fault layer does not see it, at a number of Node's;
 *   - fgets natively and fread under the runner, a line's read of the
 *     level file: the sessions have none, and Falhas.MesmoFicheiroNasDuasCamadas
 *     compares those calls, a line's read with a line's read.
 * Run for the web build only, where there are two.
 */
TEST(Falhas, MesmoRegistoNasDuasCamadas)
{
    const Sessao s = {"jogo", SEM_FICHEIRO, "", "1 E.TS.G 2 S.T 4 right 2 right 1 7 9\n", ""};
    /* failures whose reasons are worded alike on the two C libraries */
    const Agendas casos[] = {
        {"h*", "h*"},          {"1*", "1*"},     {"ia.", "a.i"}, {"", "N"},
        {"P", ".N", "", ".1"}, {"a*", "", "h*"}, {"", "a", "B"},
    };
    for (const Agendas &agendas : casos) {
        SCOPED_TRACE("reads " + agendas.leituras + ", writes " + agendas.escritas + ", waits " +
                     agendas.esperas + ", error line " + agendas.erros);
        const Resultado nativo = correrNativo(s, s.entrada, agendas);
        const Resultado daWeb = correr(s, s.entrada, agendas);
        EXPECT_EQ(chamadasDaConsola(daWeb.registo), chamadasDaConsola(nativo.registo));
        EXPECT_EQ(daWeb.estado, nativo.estado);
        EXPECT_NE(nativo.registo, "");
    }
}

/*
 * The level file's calls as both layers log them: a line's read is a line
 * (natively an fgets, under the runner a read of one line at the most),
 * with what it gave and its errno, beside the open and the close.
 */
std::string chamadasDoFicheiro(const std::string &registo)
{
    std::istringstream linhas(registo);
    std::string tipo, delas;
    int fd, erro;
    long pedido, resultado;
    while (linhas >> tipo >> fd >> pedido >> resultado >> erro) {
        if (tipo == "fgets" || tipo == "fread")
            tipo = "linha";
        if (tipo == "fopen" || tipo == "linha" || tipo == "fclose")
            delas += tipo + " " + std::to_string(resultado) + " " + std::to_string(erro) + "\n";
    }
    return delas;
}

/*
 * The same schedule on the level file falls on the same calls on both
 * builds, so a step fails the same line's read, or the close, as natively:
 * on a file of two lines, one of a line past the bound, one of a line of
 * exactly the bound, and one of a single line.  Left out: a file whose last
 * line has no line feed (under the runner its last line's read is followed
 * by one more, which finds the end), and a 0 step, a line's read that finds
 * the end, after which each C library goes its own way: the WASI one keeps
 * the end, and reads no more; natively the library gave it without the
 * real read, and the next line's read reads the file's first.
 */
TEST(Falhas, MesmoFicheiroNasDuasCamadas)
{
    if (!web())
        GTEST_SKIP() << "the web build's fault layer against the native library: on the web build";
    const std::string ficheiros[] = {
        "E.T..S.M\n.M.S..T.G\n",
        repetir("E", 1) + repetir(".", 149) + "\nT.G\n",
        repetir("E", 1) + repetir(".", MAX_SALAS - 1) + "\nTG\n",
        "ETG\n",
    };
    for (const std::string &conteudo : ficheiros) {
        for (const char *agenda : {"", ".E", "..E", "...E", ".M", "..A"}) {
            SCOPED_TRACE(std::to_string(conteudo.size()) + " bytes, steps " + agenda);
            const Sessao s = {"linhas", COM_FICHEIRO, conteudo, "3 9\n", ""};
            const Agendas agendas("", "", "", "", agenda);
            const Resultado nativo = correrNativo(s, s.entrada, agendas);
            const Resultado daWeb = correr(s, s.entrada, agendas);
            EXPECT_EQ(chamadasDoFicheiro(daWeb.registo), chamadasDoFicheiro(nativo.registo));
            EXPECT_EQ(daWeb.saida, nativo.saida);
            EXPECT_NE(chamadasDoFicheiro(nativo.registo), "");
        }
    }
}

/*
 * A FIFO with no writer as the level file, when the write that shows the
 * search line fails: the loader must not open it, since the open would wait
 * for ever.  The first write is the menu; the second the search line.
 */
TEST(Falhas, FicheiroNaoAbertoDepoisDeASaidaFalhar)
{
    const Sessao s = {"fifo", FIFO, "", "3\n9\n", ""};
    Resultado r = correr(s, s.entrada, {"", ".P", "", ""});
    EXPECT_EQ(r.saida, T_MENU);
    EXPECT_EQ(r.erro, T_ERRO_ESCREVER + razao(EPIPE) + "\n");
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
}

/*
 * The lines about a failed run go out only when standard error can take
 * them now: a check comes first, then the writes, made again after EINTR and
 * after a short write.  A standard error that is not ready, would block, or
 * fails loses the line and every line after it, and the run ends with
 * status 1 all the same.  The error descriptor's schedule steps the check
 * first, then the writes.  That it is never waited for, nor asked again
 * once it refused a line, the library checks at every call; how many looks
 * a line takes is the console's own affair.  A check that fails with EPERM,
 * as a seccomp filter answers, is the end of the line too: a console that
 * looked again would write it here, or spin where the filter stays.
 */
TEST(Falhas, LinhaDeErroNuncaEspera)
{
    const std::string escrita = T_ERRO_ESCREVER + razao(ENOSPC) + "\n";
    const std::string ambas =
        T_ERRO_LER + razao(EIO) + "\n" + T_ERRO_ESCREVER + razao(EPIPE) + "\n";
    const struct {
        const char *leituras, *escritas; /* the failure the lines are about */
        const char *erros;
        std::string linhas;
    } casos[] = {
        {"", "N", "", escrita},
        {"", "N", "i", escrita},
        {"", "N", ".i", escrita},
        {"", "N", ".1*", escrita},
        {"", "N", "1", escrita},
        {"", "N", "0", ""},
        {"", "N", "E", ""},
        {"", "N", "R", ""},
        {"", "N", "R*", ""},
        {"", "N", "X", ""},
        {"", "N", ".a", ""},
        {"", "N", ".B", ""},
        {"", "N", ".0", ""},
        {"", "N", ".X", ""},
        /* a read and then a write fail: two lines, unless the first is refused */
        {"E", ".P", "", ambas},
        {"E", ".P", "0", ""},
        {"E", ".P", ".a", ""},
    };
    for (const auto &caso : casos) {
        if (std::strchr(caso.erros, 'X') != nullptr && !existe('X'))
            continue;
        SCOPED_TRACE(std::string("reads ") + caso.leituras + ", writes " + caso.escritas +
                     ", error line " + caso.erros);
        const Sessao s = {"erro", SEM_FICHEIRO, "", "5 9\n", ""};
        Resultado r = correr(s, s.entrada, {caso.leituras, caso.escritas, "", caso.erros});
        EXPECT_EQ(r.erro, caso.linhas);
        EXPECT_EQ(r.estado, 1) << "-1: the run did not end within its limit";
        EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
    }
}

/* A standard error for the run below, which it cannot take a line now. */
struct ErroQueNaoAceita {
    const char *nome;
    int naoBloqueante; /* a pipe opened non-blocking */
    int terminal;      /* a terminal whose output is stopped, not a pipe */
    int semEntrada;    /* standard input closed: the line's own description is fd 0 */
};

/* A pipe filled to the brim, which nobody reads; the filler's size. */
std::size_t encher(int fd)
{
    const int modo = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, modo | O_NONBLOCK);
    const std::string enchimento(4096, 'x');
    std::size_t cheio = 0;
    for (ssize_t n; (n = write(fd, enchimento.data(), enchimento.size())) > 0;)
        cheio += (std::size_t)n;
    fcntl(fd, F_SETFL, modo);
    return cheio;
}

std::string lerTudoSemEsperar(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string lido;
    char bytes[4096];
    for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;)
        lido.append(bytes, (std::size_t)n);
    return lido;
}

/*
 * The same on real descriptors: standard output a full device, standard
 * error a pipe already full that nobody reads, blocking or not, or a
 * terminal whose output is stopped (Ctrl-S).  The run ends at once with
 * status 1, nothing reaches standard error, and the library sees no wait.
 * So too when the look before the line finds room that is gone by the write
 * (another writer filled the pipe in between: here the look is answered
 * "ready" at once): the write does not wait either, also when standard
 * input is closed and the description opened for the line takes its
 * number, 0.
 */
TEST(Falhas, ErroQueNaoPodeEsperar)
{
    const ErroQueNaoAceita casos[] = {
        {"non-blocking pipe", 1, 0, 0},
        {"blocking pipe", 0, 0, 0},
        {"blocking pipe, standard input closed", 0, 0, 1},
        {"stopped terminal", 0, 1, 0},
    };
    for (const char *olhar : {"", "1"})
        for (const ErroQueNaoAceita &caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (*olhar != '\0' ? ", looked at as ready" : ""));
            int leitura = -1, escrita = -1;
            std::size_t cheio = 0;
            if (caso.terminal) {
                ASSERT_EQ(openpty(&leitura, &escrita, nullptr, nullptr, nullptr), 0);
                fcntl(leitura, F_SETFD, FD_CLOEXEC);
                fcntl(escrita, F_SETFD, FD_CLOEXEC);
                ASSERT_EQ(tcflow(escrita, TCOOFF), 0);
            } else {
                int tubo[2];
                ASSERT_EQ(pipe2(tubo, O_CLOEXEC | (caso.naoBloqueante ? O_NONBLOCK : 0)), 0);
                leitura = tubo[0];
                escrita = tubo[1];
                cheio = encher(escrita);
                ASSERT_GT(cheio, 0u);
            }
            Corrida c;
            c.entrada = "5 9\n";
            c.de = caso.semEntrada ? ENTRADA_FECHADA : DO_FICHEIRO;
            c.para = CHEIA;
            c.erros = escrita;
            c.limite = 10;
            c.arranque.preload = {BRELVINA_FALHAS};
            c.arranque.ambiente = {"BRELVINA_FALHAS_REGISTO=registo",
                                   std::string("BRELVINA_FALHAS_ERROS=") + olhar};
            Resultado r = testes::correr(c);
            if (caso.terminal)
                tcflow(escrita, TCOON);
            close(escrita);
            EXPECT_EQ(r.estado, 1) << "-1: the run waited until its limit";
            EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
            EXPECT_EQ(r.registo.find("wait"), std::string::npos) << r.registo;
            EXPECT_EQ(lerTudoSemEsperar(leitura), repetir("x", cheio))
                << "only the filler: the line was dropped";
            close(leitura);
        }
}

/* ---- Where the error line goes ------------------------------------------ */

/* What standard error is, for the run below. */
enum ObjetoDoErro {
    TUBO,                /* a pipe */
    TERMINAL,            /* a pty's terminal side */
    MESTRE,              /* a pty's master side: a write reaches its terminal */
    TTY_DE_OUTRO,        /* /dev/tty opened on one terminal; the game's own is another */
    TERMINAL_SO_LEITURA, /* a terminal opened read-only */
    TUBO_SO_LEITURA,     /* a pipe's reading end */
    SOCKET,              /* a blocking Unix socket, read by the test */
    SOCKET_CHEIO,        /* a blocking Unix socket that nobody reads, full */
    DISPOSITIVO_CHEIO,   /* /dev/full */
    DISPOSITIVO_NULO,    /* /dev/null */
};

/* A terminal pair that passes bytes as they are, both ends closed on exec. */
void terminalCru(int &mestre, int &terminal)
{
    mestre = terminal = -1;
    if (openpty(&mestre, &terminal, nullptr, nullptr, nullptr) != 0)
        return;
    termios modo{};
    tcgetattr(terminal, &modo);
    cfmakeraw(&modo);
    tcsetattr(terminal, TCSANOW, &modo);
    fcntl(mestre, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
}

/* Standard error for the run, where the line should arrive, and the rest. */
struct ErroDaCorrida {
    int jogo = -1;              /* the game's standard error */
    int leitor = -1;            /* where the line arrives, if anywhere */
    int outroLeitor = -1;       /* the game's own terminal, for TTY_DE_OUTRO */
    int terminalDoJogo = -1;    /* its controlling terminal, for TTY_DE_OUTRO */
    int terminalDoTty = -1;     /* the terminal /dev/tty is opened on */
    std::size_t enchimento = 0; /* bytes put there before the run */
    std::vector<int> fechar;
};

ErroDaCorrida prepararErro(ObjetoDoErro objeto)
{
    ErroDaCorrida e;
    int par[2] = {-1, -1};
    switch (objeto) {
    case TUBO:
    case TUBO_SO_LEITURA:
        if (pipe2(par, O_CLOEXEC) != 0)
            break;
        e.jogo = objeto == TUBO ? par[1] : par[0];
        e.leitor = par[0];
        e.fechar = {par[0], par[1]};
        break;
    case TERMINAL:
    case MESTRE:
    case TERMINAL_SO_LEITURA:
        terminalCru(par[0], par[1]);
        e.leitor = objeto == MESTRE ? par[1] : par[0];
        e.jogo = objeto == MESTRE ? par[0] : par[1];
        e.fechar = {par[0], par[1]};
        if (objeto == TERMINAL_SO_LEITURA) {
            e.jogo = open(ptsname(par[0]), O_RDONLY | O_NOCTTY | O_CLOEXEC);
            e.fechar.push_back(e.jogo);
        }
        break;
    case TTY_DE_OUTRO:
        terminalCru(e.leitor, e.terminalDoTty);
        terminalCru(e.outroLeitor, e.terminalDoJogo);
        e.fechar = {e.leitor, e.terminalDoTty, e.outroLeitor, e.terminalDoJogo};
        break;
    case SOCKET:
    case SOCKET_CHEIO:
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0)
            break;
        e.jogo = par[0];
        e.leitor = par[1];
        if (objeto == SOCKET_CHEIO)
            e.enchimento = encher(par[0]);
        e.fechar = {par[0], par[1]};
        break;
    case DISPOSITIVO_CHEIO:
    case DISPOSITIVO_NULO:
        e.jogo =
            open(objeto == DISPOSITIVO_CHEIO ? "/dev/full" : "/dev/null", O_WRONLY | O_CLOEXEC);
        e.fechar = {e.jogo};
        break;
    }
    return e;
}

/*
 * The run with /dev/tty as standard error: a process of a session of its
 * own, whose controlling terminal is the first terminal, opens /dev/tty
 * there; the game it starts is in another session, whose controlling
 * terminal is the second.  Returns the game's exit status.
 */
int correrComTtyDeOutro(Corrida c, const ErroDaCorrida &e)
{
    pid_t intermedio = fork();
    if (intermedio == 0) {
        if (setsid() < 0 || ioctl(e.terminalDoTty, TIOCSCTTY, 0) != 0)
            _exit(125);
        c.erros = open("/dev/tty", O_WRONLY | O_CLOEXEC);
        if (c.erros < 0)
            _exit(125);
        c.arranque.terminal = e.terminalDoJogo;
        const int estado = testes::correr(c).estado;
        _exit(estado < 0 ? 124 : estado);
    }
    int estado = 0;
    if (intermedio < 0 || waitpid(intermedio, &estado, 0) != intermedio || !WIFEXITED(estado))
        return -1;
    return WEXITSTATUS(estado);
}

/* A run whose output is a full disk, with this standard error, under the fault library. */
Corrida corridaComLinhaDeErro(int erros)
{
    Corrida c;
    c.entrada = "5 9\n";
    c.para = CHEIA;
    c.erros = erros;
    c.limite = 10;
    c.arranque.preload = {BRELVINA_FALHAS};
    return c;
}

/*
 * The error line reaches the object standard error names, through a
 * description that may write to it, or nobody; it never waits.  A pipe and
 * a terminal are opened anew, non-blocking, through /proc: the same object
 * with the same rights.  A pty master is not (that open would make a new
 * pair), nor /dev/tty (it would open the game's own terminal, not the one
 * standard error was opened on), nor a terminal or pipe open only for
 * reading (the line would get a right fd 2 never had): the line goes
 * through fd 2 itself, and is refused by a read-only one.  A socket gets a
 * send that does not wait: filled between the look and the line (the look
 * answered "ready"), it loses the line at once.  Other devices are written
 * as they are, never opened anew.
 */
TEST(Falhas, LinhaDeErroChegaAoQueOErroNomeia)
{
    const std::string linha = T_ERRO_ESCREVER + razao(ENOSPC) + "\n";
    const struct {
        const char *nome;
        ObjetoDoErro objeto;
        const char *olhar;     /* the look's step: "" the real one, "1" ready */
        int chega;             /* 1: the line arrives */
        int reaberto;          /* 1: opened anew for the line */
        const char *foraDoWeb; /* why the web build cannot meet it, or null */
    } casos[] = {
        {"pipe", TUBO, "", 1, 1, nullptr},
        {"terminal", TERMINAL, "", 1, 1, nullptr},
        {"pty master", MESTRE, "", 1, 0, nullptr},
        {"/dev/tty of another terminal", TTY_DE_OUTRO, "", 1, 0, nullptr},
        {"read-only terminal", TERMINAL_SO_LEITURA, "", 0, 0, nullptr},
        {"read-only pipe", TUBO_SO_LEITURA, "1", 0, 0, nullptr},
        {"full socket", SOCKET_CHEIO, "1", 0, 0,
         "Node has no send that does not wait: a full socket holds the runner's line"},
        {"/dev/full", DISPOSITIVO_CHEIO, "", 0, 0, nullptr},
        {"/dev/null", DISPOSITIVO_NULO, "", 0, 0, nullptr},
    };
    for (const auto &caso : casos) {
        if (web() && caso.foraDoWeb != nullptr)
            continue;
        SCOPED_TRACE(caso.nome);
        ErroDaCorrida e = prepararErro(caso.objeto);
        ASSERT_TRUE(e.jogo >= 0 || caso.objeto == TTY_DE_OUTRO);
        Corrida c = corridaComLinhaDeErro(e.jogo);
        c.arranque.ambiente = {std::string("BRELVINA_FALHAS_ERROS=") + caso.olhar};
        Resultado r{};
        if (caso.objeto == TTY_DE_OUTRO) {
            r.estado = correrComTtyDeOutro(c, e);
        } else {
            c.arranque.ambiente.push_back("BRELVINA_FALHAS_REGISTO=registo");
            r = testes::correr(c);
        }
        EXPECT_EQ(r.estado, 1) << "-1: the run waited until its limit";
        EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
        if (!web() && caso.objeto != TTY_DE_OUTRO) {
            /* the runner's fault layer does not see the runner's own opens */
            EXPECT_EQ(r.registo.find("reopen") != std::string::npos, caso.reaberto == 1)
                << r.registo;
        }
        if (e.leitor >= 0) {
            EXPECT_EQ(lerTudoSemEsperar(e.leitor),
                      repetir("x", e.enchimento) + (caso.chega ? linha : ""));
        }
        if (e.outroLeitor >= 0) {
            EXPECT_EQ(lerTudoSemEsperar(e.outroLeitor), "") << "the game's own terminal";
        }
        for (int fd : e.fechar)
            if (fd >= 0)
                close(fd);
    }
}

/*
 * Which terminals stand for another one, by the device number that fstat
 * tells of standard error (the fault library puts each on a real terminal):
 * /dev/tty, /dev/console and /dev/ptmx (5, 0 to 2) and /dev/tty0 (4, 0) are
 * written as they are; any other terminal, a virtual console such as
 * /dev/tty1 (4, 1) or a pty (136, 5), is opened anew.  The line arrives
 * either way.  The runner's rule is the same table, in its unit tests.
 */
TEST(Falhas, TerminaisQueValemPorOutro)
{
    if (web())
        GTEST_SKIP() << "the fault library cannot tell Node's fstat another device number";
    const struct {
        const char *dispositivo;
        int reaberto;
    } casos[] = {{"5:0", 0}, {"5:1", 0},  {"5:2", 0},   {"4:0", 0},
                 {"4:1", 1}, {"4:63", 1}, {"136:5", 1}, {"5:3", 1}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.dispositivo);
        ErroDaCorrida e = prepararErro(TERMINAL);
        ASSERT_GE(e.jogo, 0);
        Corrida c = corridaComLinhaDeErro(e.jogo);
        c.arranque.ambiente = {std::string("BRELVINA_FALHAS_DISPOSITIVO=") + caso.dispositivo,
                               "BRELVINA_FALHAS_REGISTO=registo"};
        const Resultado r = testes::correr(c);
        EXPECT_EQ(r.estado, 1);
        EXPECT_EQ(r.registo.find("reopen") != std::string::npos, caso.reaberto == 1) << r.registo;
        EXPECT_EQ(lerTudoSemEsperar(e.leitor), T_ERRO_ESCREVER + razao(ENOSPC) + "\n");
        for (int fd : e.fechar)
            close(fd);
    }
}

/*
 * A run that fails both to read and to write says both, in two lines, each
 * whole, however standard error is reached: a pipe opened anew, a pipe
 * whose open anew fails (no descriptor left, or a device that cannot be
 * opened) and is then written itself, not sent to and not closed after the
 * first line, and a socket, sent both.
 */
TEST(Falhas, DuasLinhasDeErro)
{
    const struct {
        const char *nome;
        ObjetoDoErro objeto;
        const char *reabrir; /* the open anew's step */
    } casos[] = {
        {"pipe", TUBO, ""},
        {"pipe, no descriptor left", TUBO, "M"},
        {"pipe, an open that fails", TUBO, "E"},
        {"socket", SOCKET, ""},
    };
    for (const auto &caso : casos) {
        if (web() && *caso.reabrir != '\0')
            continue; /* the runner opens standard error anew in Node, where no fault reaches */
        SCOPED_TRACE(caso.nome);
        ErroDaCorrida e = prepararErro(caso.objeto);
        ASSERT_GE(e.jogo, 0);
        Corrida c;
        c.entrada = "5 9\n";
        c.erros = e.jogo;
        c.limite = 10;
        c.arranque.preload = {BRELVINA_FALHAS};
        c.arranque.ambiente = {"BRELVINA_FALHAS_LER=E", "BRELVINA_FALHAS_ESCREVER=.N",
                               std::string("BRELVINA_FALHAS_REABRIR=") + caso.reabrir,
                               "BRELVINA_FALHAS_REGISTO=registo"};
        const Resultado r = testes::correr(c);
        EXPECT_EQ(r.estado, 1);
        EXPECT_EQ(r.registo.find("violacao"), std::string::npos) << r.registo;
        if (!web()) {
            EXPECT_EQ(r.registo.find("reopen 2 0 -1") != std::string::npos, *caso.reabrir != '\0')
                << r.registo;
        }
        EXPECT_EQ(lerTudoSemEsperar(e.leitor),
                  T_ERRO_LER + razao(EIO) + "\n" + T_ERRO_ESCREVER + razao(ENOSPC) + "\n")
            << r.registo;
        for (int fd : e.fechar)
            close(fd);
    }
}

/*
 * The library's log never takes a standard descriptor: with standard error
 * closed, the error line about a full disk is lost (EBADF), and nothing of
 * it reaches the log.
 */
TEST(Falhas, RegistoForaDosDescritoresPadrao)
{
    Corrida c;
    c.entrada = "5 9\n";
    c.para = CHEIA;
    c.semErros = 1;
    c.limite = 10;
    c.arranque.preload = {BRELVINA_FALHAS};
    c.arranque.ambiente = {"BRELVINA_FALHAS_REGISTO=registo"};
    Resultado r = testes::correr(c);
    EXPECT_EQ(r.estado, 1);
    EXPECT_NE(r.registo.find("check 2 0 -1 " + std::to_string(EBADF)), std::string::npos)
        << r.registo;
    EXPECT_EQ(r.registo.find("brelvina:"), std::string::npos) << r.registo;
}

/*
 * A schedule longer than the library holds is refused, not cut short; one
 * as long as it holds is taken whole.
 */
TEST(Falhas, AgendaLongaDemaisRecusada)
{
    const Sessao s = {"longa", SEM_FICHEIRO, "", "9\n", ""};
    Resultado r = correr(s, s.entrada, {std::string(FALHAS_PASSOS, '.'), "", "", ""});
    EXPECT_EQ(r.estado, 125);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erro, "falhas: a schedule is longer than this library holds\n");
    r = correr(s, s.entrada, {std::string(FALHAS_PASSOS - 2, '.') + "E", "", "", ""});
    EXPECT_EQ(r.estado, 0) << r.erro;
    EXPECT_EQ(r.saida, T_MENU T_SAIR);
}

} // namespace
