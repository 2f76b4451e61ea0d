// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game driven over pipes and terminals by a program that waits for each
 * prompt before it answers, as bots and teachers' scripts do.  A prompt left
 * in a buffer would stall such a driver for ever; here it fails the test
 * after a time.
 */
#include "ajuda.h"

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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace ajuda;

namespace {

const int ESPERA_MS = 10000;

struct Jogo {
    pid_t pid;
    int escrita; /* where the test types: the game's standard input */
    int leitura; /* where the test reads the game's standard output */
    int erro;    /* the game's standard error */
    std::string visto;
};

/* How a game is started. */
struct Arranque {
    std::string pasta = "/";
    int terminal = -1;                /* a pty slave for standard input and output */
    int naoBloqueante = 0;            /* its input set O_NONBLOCK */
    std::vector<std::string> preload; /* libraries preloaded, besides the environment's */
    std::vector<std::string> ambiente;
};

/*
 * Starts the game in its working directory.  Its standard input is a pipe
 * (or the terminal), its output and errors are pipes (or the terminal).
 */
void iniciar(Jogo &jogo, const Arranque &arranque = Arranque())
{
    int entrada[2] = {-1, -1};
    int saida[2] = {-1, -1};
    int erro[2];
    if (arranque.terminal < 0) {
        ASSERT_EQ(pipe(entrada), 0);
        ASSERT_EQ(pipe(saida), 0);
    } else {
        entrada[0] = saida[1] = arranque.terminal;
    }
    ASSERT_EQ(pipe(erro), 0);
    if (arranque.naoBloqueante) {
        ASSERT_EQ(fcntl(entrada[0], F_SETFL, fcntl(entrada[0], F_GETFL) | O_NONBLOCK), 0);
    }
    std::string bibliotecas;
    std::vector<std::string> todas = arranque.preload;
    if (!preload().empty())
        todas.push_back(preload());
    for (const std::string &b : todas)
        bibliotecas += (bibliotecas.empty() ? "" : ":") + b;
    const std::string executavelJogo = executavel();
    const std::string emuladorJogo = emulador();
    jogo.pid = fork();
    ASSERT_GE(jogo.pid, 0);
    if (jogo.pid == 0) {
        dup2(entrada[0], 0);
        dup2(saida[1], 1);
        dup2(erro[1], 2);
        for (int fd : {entrada[0], entrada[1], saida[0], saida[1], erro[0], erro[1]})
            if (fd > 2)
                close(fd);
        for (const std::string &v : arranque.ambiente)
            putenv(const_cast<char *>(v.c_str()));
        if (!bibliotecas.empty())
            setenv("LD_PRELOAD", bibliotecas.c_str(), 1);
        if (chdir(arranque.pasta.c_str()) != 0)
            _exit(126);
        if (!emuladorJogo.empty())
            execlp(emuladorJogo.c_str(), emuladorJogo.c_str(), executavelJogo.c_str(),
                   (char *)nullptr);
        else
            execl(executavelJogo.c_str(), executavelJogo.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(erro[1]);
    jogo.erro = erro[0];
    if (arranque.terminal >= 0)
        return;
    close(entrada[0]);
    close(saida[1]);
    jogo.escrita = entrada[1];
    jogo.leitura = saida[0];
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

/* How a game ended: its exit status (-1 past the limit) and the cpu it used. */
struct Fim {
    int estado;
    double cpu;
};

Fim terminar(Jogo &jogo)
{
    for (int i = 0; i < ESPERA_MS / 10; i++) {
        int estado = 0;
        rusage uso{};
        if (wait4(jogo.pid, &estado, WNOHANG, &uso) == jogo.pid) {
            double cpu = (double)(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                         (double)(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
            return {WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado), cpu};
        }
        usleep(10000);
    }
    kill(jogo.pid, SIGKILL);
    waitpid(jogo.pid, nullptr, 0);
    return {-1, 0};
}

/* Reads the game's output until it ends with texto; false on a time-out. */
bool esperar(Jogo &jogo, const std::string &textoEscrito)
{
    const std::string texto = comoEscrito(textoEscrito);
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

TEST(Tubos, CadaPromptChegaAntesDeOJogoEsperar)
{
    Jogo jogo{};
    iniciar(jogo);
    const struct {
        const char *prompt;
        const char *resposta;
    } passos[] = {
        {FIM_DO_MENU, "7\n"},
        {FIM_DO_MENU, "1\n"},
        {"(ex: E..T.S.G): ", "E.T.S\n"},
        {FIM_DO_MENU, "2\n"},
        {"(ex: E..T.S.G): ", "..S.G\n"},
        {FIM_DO_MENU, "4\n"},
        {MOVIMENTO, "right 2\n"},
        {MOVIMENTO, "left 9\n"},
        {MOVIMENTO, "right 2\n"},
        {MOVIMENTO, "right 2\n"},
        {FIM_DO_MENU, "9\n"},
    };
    for (const auto &passo : passos) {
        SCOPED_TRACE(passo.resposta);
        bool chegou = esperar(jogo, passo.prompt);
        if (!chegou)
            kill(jogo.pid, SIGKILL);
        ASSERT_TRUE(chegou) << "no prompt after: " << jogo.visto;
        responder(jogo, passo.resposta);
    }
    EXPECT_TRUE(esperar(jogo, SAIR));
    close(jogo.escrita);
    EXPECT_EQ(terminar(jogo).estado, 0);
    close(jogo.leitura);
    close(jogo.erro);
}

/* ---- What only a POSIX descriptor can do -------------------------------- */

TEST(PosixTubos, ProcuraDoFicheiroAntesDeEsperarPorUmFifo)
{
    /* opening a FIFO waits for a writer: the player sees what for */
    PastaTemporaria pasta;
    const std::string fifo = pasta.caminho() + "/brelvina.cfg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Jogo jogo{};
    Arranque arranque;
    arranque.pasta = pasta.caminho();
    iniciar(jogo, arranque);
    ASSERT_TRUE(esperar(jogo, FIM_DO_MENU));
    responder(jogo, "3\n");
    bool viu = esperar(jogo, PROCURA);
    std::ofstream(fifo, std::ios::binary) << "ETG\n\n";
    ASSERT_TRUE(viu) << jogo.visto;
    ASSERT_TRUE(esperar(jogo, FIM_DO_MENU));
    EXPECT_EQ(jogo.visto.find(LIDOS), 0u);
    responder(jogo, "9\n");
    close(jogo.escrita);
    EXPECT_EQ(terminar(jogo).estado, 0);
}

TEST(PosixTubos, EntradaNaoBloqueanteCujaRespostaChegaTarde)
{
    /* the game's own end of the pipe is non-blocking, so its reads answer
     * EAGAIN while the answers are late: the fault library, with no
     * schedule, logs that they did, and the game must wait without spinning */
    PastaTemporaria pasta;
    const std::string registo = pasta.caminho() + "/registo";
    Jogo jogo{};
    Arranque arranque;
    arranque.naoBloqueante = 1;
    arranque.preload = {BRELVINA_FALHAS};
    arranque.ambiente = {"BRELVINA_FALHAS_REGISTO=" + registo};
    iniciar(jogo, arranque);
    ASSERT_TRUE(esperar(jogo, FIM_DO_MENU));
    usleep(500000);
    responder(jogo, "5\n");
    ASSERT_TRUE(esperar(jogo, FIM_DO_MENU));
    usleep(500000);
    responder(jogo, "9\n");
    EXPECT_TRUE(esperar(jogo, SAIR));
    close(jogo.escrita);
    Fim fim = terminar(jogo);
    EXPECT_EQ(fim.estado, 0);
    EXPECT_LT(fim.cpu, 0.5) << "the game spun while it waited a second";
    EXPECT_EQ(lerAteAoFim(jogo.erro), "");
    const std::string log = lerTudo(registo);
    EXPECT_NE(log.find(" -1 " + std::to_string(EAGAIN) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("wait 0 "), std::string::npos) << log;
    EXPECT_EQ(log.find("violacao"), std::string::npos) << log;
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

/*
 * A game on a pty: the test reads and types on the master.  The terminal
 * writes the game's line feeds as they are, so its texts read as on a pipe.
 */
struct Terminal {
    int mestre = -1;
    int escravo = -1;
    Terminal()
    {
        if (openpty(&mestre, &escravo, nullptr, nullptr, nullptr) != 0)
            return;
        fcntl(mestre, F_SETFD, FD_CLOEXEC);
        termios modo{};
        tcgetattr(escravo, &modo);
        modo.c_oflag &= ~(tcflag_t)OPOST;
        tcsetattr(escravo, TCSANOW, &modo);
    }
    ~Terminal()
    {
        if (mestre >= 0)
            close(mestre);
    }

    void iniciar(Jogo &jogo, Arranque arranque)
    {
        arranque.terminal = escravo;
        ::iniciar(jogo, arranque);
        close(escravo);
        escravo = -1;
        jogo.leitura = jogo.escrita = mestre;
    }
};

TEST(PosixTubos, TerminalQueDesaparece)
{
    /* the game waits in a read of a pty whose master is then closed: the
     * read fails with EIO (a read begun after the hang-up would see an end),
     * and so does the line feed written after it */
    Terminal terminal;
    ASSERT_GE(terminal.mestre, 0);
    Jogo jogo{};
    terminal.iniciar(jogo, Arranque());
    ASSERT_TRUE(esperar(jogo, FIM_DO_MENU));
    ASSERT_TRUE(esperarQueDurma(jogo.pid));
    close(terminal.mestre);
    terminal.mestre = -1;
    EXPECT_EQ(terminar(jogo).estado, 1);
    EXPECT_EQ(lerAteAoFim(jogo.erro), ERRO_LER + std::string(std::strerror(EIO)) + "\n" +
                                          ERRO_ESCREVER + std::strerror(EIO) + "\n");
}

/* ---- A terminal as macOS's poll sees it ----------------------------------- */

/* The game on a pty, with a poll that answers as macOS's preloaded. */
class PosixMacos : public ::testing::Test {
protected:
    Terminal terminal;
    Jogo jogo{};

    void iniciarComoMacos(int naoBloqueante)
    {
        ASSERT_GE(terminal.mestre, 0);
        Arranque arranque;
        arranque.preload = {BRELVINA_POLL_MACOS};
        arranque.naoBloqueante = naoBloqueante;
        terminal.iniciar(jogo, arranque);
    }
};

TEST_F(PosixMacos, MenuNoEcraAntesDeQualquerTecla)
{
    iniciarComoMacos(0);
    EXPECT_TRUE(esperar(jogo, FIM_DO_MENU)) << "on screen: " << jogo.visto;
    responder(jogo, "9\n");
    EXPECT_TRUE(esperar(jogo, SAIR));
    EXPECT_EQ(terminar(jogo).estado, 0);
}

TEST_F(PosixMacos, TerminalNaoBloqueanteEsperaSemGastar)
{
    iniciarComoMacos(1);
    ASSERT_TRUE(esperar(jogo, FIM_DO_MENU)) << "on screen: " << jogo.visto;
    sleep(2);
    responder(jogo, "5\n");
    EXPECT_TRUE(esperar(jogo, FIM_DO_MENU));
    responder(jogo, "9\n");
    EXPECT_TRUE(esperar(jogo, SAIR));
    Fim fim = terminar(jogo);
    EXPECT_EQ(fim.estado, 0);
    EXPECT_LT(fim.cpu, 0.5) << "the game spun while it waited two seconds";
}

} // namespace
