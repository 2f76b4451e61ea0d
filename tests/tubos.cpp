// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game driven over pipes by a program that waits for each prompt before
 * it answers, as bots and teachers' scripts do.  A prompt left in a buffer
 * would stall such a driver for ever; here it fails the test after a time.
 */
#include "jogo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int ESPERA_MS = 10000;

struct Jogo {
    pid_t pid;
    int escrita; /* the game's standard input */
    int leitura; /* the game's standard output */
    int erro;    /* the game's standard error */
    std::string visto;
};

/*
 * Starts the game in the working directory pasta, its output and errors on
 * pipes.  Its standard input is the descriptor entrada when one is given,
 * else a pipe whose write end is kept in jogo.escrita.
 */
void iniciar(Jogo &jogo, const char *pasta = "/", int entrada = -1)
{
    int tubo[2] = {-1, -1};
    int saida[2];
    int erro[2];
    if (entrada < 0) {
        ASSERT_EQ(pipe(tubo), 0);
        entrada = tubo[0];
    }
    ASSERT_EQ(pipe(saida), 0);
    ASSERT_EQ(pipe(erro), 0);
    const std::string executavel = jogo::executavel();
    const std::string emulador = jogo::emulador();
    jogo.pid = fork();
    ASSERT_GE(jogo.pid, 0);
    if (jogo.pid == 0) {
        dup2(entrada, 0);
        dup2(saida[1], 1);
        dup2(erro[1], 2);
        for (int fd : {entrada, tubo[1], saida[0], saida[1], erro[0], erro[1]})
            if (fd > 2)
                close(fd);
        if (chdir(pasta) != 0)
            _exit(126);
        if (!emulador.empty())
            execlp(emulador.c_str(), emulador.c_str(), executavel.c_str(), (char *)nullptr);
        else
            execl(executavel.c_str(), executavel.c_str(), (char *)nullptr);
        _exit(127);
    }
    if (tubo[1] >= 0)
        close(tubo[0]);
    close(saida[1]);
    close(erro[1]);
    jogo.escrita = tubo[1];
    jogo.leitura = saida[0];
    jogo.erro = erro[0];
}

/* Everything the descriptor gives until its end, within the time limit. */
std::string lerAteAoFim(int fd)
{
    std::string tudo;
    char bytes[4096];
    pollfd pfd = {fd, POLLIN, 0};
    ssize_t n;
    while (poll(&pfd, 1, ESPERA_MS) > 0 && (n = read(fd, bytes, sizeof bytes)) > 0)
        tudo.append(bytes, (size_t)n);
    return tudo;
}

/* Waits for the game to end; gives its exit status, or -1 past the limit. */
int terminar(Jogo &jogo)
{
    for (int i = 0; i < ESPERA_MS / 10; i++) {
        int estado = 0;
        if (waitpid(jogo.pid, &estado, WNOHANG) == jogo.pid)
            return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
        usleep(10000);
    }
    kill(jogo.pid, SIGKILL);
    waitpid(jogo.pid, nullptr, 0);
    return -1;
}

/* Reads the game's output until it ends with texto; false on a time-out. */
bool esperar(Jogo &jogo, const std::string &textoEscrito)
{
    const std::string texto = jogo::comoEscrito(textoEscrito);
    jogo.visto.clear();
    while (jogo.visto.size() < texto.size() ||
           jogo.visto.compare(jogo.visto.size() - texto.size(), texto.size(), texto) != 0) {
        pollfd pfd = {jogo.leitura, POLLIN, 0};
        if (poll(&pfd, 1, ESPERA_MS) <= 0)
            return false;
        char bytes[4096];
        ssize_t n = read(jogo.leitura, bytes, sizeof bytes);
        if (n <= 0)
            return false;
        jogo.visto.append(bytes, (size_t)n);
    }
    return true;
}

void responder(Jogo &jogo, const std::string &resposta)
{
    ASSERT_EQ(write(jogo.escrita, resposta.data(), resposta.size()), (ssize_t)resposta.size());
}

const char *const MENU = "*********************************\n> ";
const char *const MOVIMENTO = "Movimento (formato: 'right #' ou 'left #'): ";

TEST(Tubos, CadaPromptChegaAntesDeOJogoEsperar)
{
    Jogo jogo{};
    iniciar(jogo);
    const struct {
        const char *prompt;
        const char *resposta;
    } passos[] = {
        {MENU, "7\n"},
        {MENU, "1\n"},
        {"(ex: E..T.S.G): ", "E.T.S\n"},
        {MENU, "2\n"},
        {"(ex: E..T.S.G): ", "..S.G\n"},
        {MENU, "4\n"},
        {MOVIMENTO, "right 2\n"},
        {MOVIMENTO, "left 9\n"},
        {MOVIMENTO, "right 2\n"},
        {MOVIMENTO, "right 2\n"},
        {MENU, "9\n"},
    };
    for (const auto &passo : passos) {
        SCOPED_TRACE(passo.resposta);
        bool chegou = esperar(jogo, passo.prompt);
        if (!chegou)
            kill(jogo.pid, SIGKILL);
        ASSERT_TRUE(chegou) << "no prompt after: " << jogo.visto;
        responder(jogo, passo.resposta);
    }
    EXPECT_TRUE(esperar(jogo, "Saindo do jogo.\n"));
    close(jogo.escrita);
    EXPECT_EQ(terminar(jogo), 0);
    close(jogo.leitura);
    close(jogo.erro);
}

/* ---- What only a POSIX descriptor can do -------------------------------- */

/* A scratch working directory, removed afterwards. */
struct Pasta {
    std::string caminho;
    Pasta()
    {
        char modelo[] = "/tmp/brelvina-tubos-XXXXXX";
        caminho = mkdtemp(modelo) != nullptr ? modelo : "/nonexistent";
    }
    ~Pasta() { std::system(("rm -rf '" + caminho + "'").c_str()); }
};

TEST(PosixTubos, ProcuraDoFicheiroAntesDeEsperarPorUmFifo)
{
    /* opening a FIFO waits for a writer: the player sees what for */
    Pasta pasta;
    const std::string fifo = pasta.caminho + "/brelvina.cfg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Jogo jogo{};
    iniciar(jogo, pasta.caminho.c_str());
    ASSERT_TRUE(esperar(jogo, MENU));
    responder(jogo, "3\n");
    bool viu = esperar(jogo, "Procurando pelo ficheiro 'brelvina.cfg'...\n");
    std::ofstream(fifo, std::ios::binary) << "ETG\n\n";
    ASSERT_TRUE(viu) << jogo.visto;
    ASSERT_TRUE(esperar(jogo, MENU));
    EXPECT_EQ(jogo.visto.find("Os niveis foram lidos e configurados corretamente"), 0u);
    responder(jogo, "9\n");
    close(jogo.escrita);
    EXPECT_EQ(terminar(jogo), 0);
}

TEST(PosixTubos, EntradaNaoBloqueanteCujaRespostaChegaTarde)
{
    Jogo jogo{};
    iniciar(jogo);
    /* the flag is the pipe's own, so the game's end of it has it too */
    int tubo = jogo.escrita;
    ASSERT_EQ(fcntl(tubo, F_SETFL, fcntl(tubo, F_GETFL) | O_NONBLOCK), 0);
    ASSERT_TRUE(esperar(jogo, MENU));
    usleep(200000);
    responder(jogo, "5\n");
    ASSERT_TRUE(esperar(jogo, MENU));
    usleep(200000);
    responder(jogo, "9\n");
    EXPECT_TRUE(esperar(jogo, "Saindo do jogo.\n"));
    close(jogo.escrita);
    EXPECT_EQ(terminar(jogo), 0);
    EXPECT_EQ(lerAteAoFim(jogo.erro), "");
}

/*
 * Waits until the game sleeps, which after its prompt means it waits in its
 * read.  Linux tells the state of a process in /proc.
 */
bool esperarQueDurma(pid_t pid)
{
    const std::string estado = "/proc/" + std::to_string(pid) + "/stat";
    for (int seguidas = 0, i = 0; i < ESPERA_MS / 10; i++, usleep(10000)) {
        std::ifstream stat(estado);
        std::string pidLido, nome, letra;
        stat >> pidLido >> nome >> letra;
        seguidas = letra == "S" ? seguidas + 1 : 0;
        if (seguidas == 5)
            return true;
    }
    return false;
}

TEST(PosixTubos, TerminalQueDesaparece)
{
    /* the game waits in a read of a pty whose master is then closed: the
     * read fails with EIO (a read begun after the hang-up would see an end) */
    int mestre = -1;
    int escravo = -1;
    ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
    fcntl(mestre, F_SETFD, FD_CLOEXEC);
    Jogo jogo{};
    iniciar(jogo, "/", escravo);
    close(escravo);
    ASSERT_TRUE(esperar(jogo, MENU));
    ASSERT_TRUE(esperarQueDurma(jogo.pid));
    close(mestre);
    EXPECT_EQ(terminar(jogo), 1);
    EXPECT_EQ(lerAteAoFim(jogo.leitura), "\n");
    EXPECT_EQ(lerAteAoFim(jogo.erro),
              "brelvina: erro ao ler a entrada: " + std::string(std::strerror(EIO)) + "\n");
}

} // namespace
