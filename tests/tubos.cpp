// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game driven over pipes and terminals by a program that waits for each
 * prompt before it answers, as bots and teachers' scripts do.  A prompt left
 * in a buffer would stall such a driver for ever; here it fails the test
 * after a time.
 */
#include "correr.h"
#include "pastas.h"
#include "textos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace testes;

namespace {

const int ESPERA_MS = 10000;

/* A game being played: its process and the test's ends of its descriptors. */
struct Partida {
    pid_t pid;
    int escrita; /* where the test types: the game's standard input */
    int leitura; /* where the test reads the game's standard output */
    int erro;    /* the game's standard error */
    std::string visto;
};

/*
 * Starts the game on pipes: the test's ends are closed in the game, since
 * every pipe is made close-on-exec.  With a terminal, the pty slave is the
 * game's standard input and output instead.
 */
void iniciar(Partida &partida, Arranque arranque, int terminal = -1, int naoBloqueante = 0)
{
    int entrada[2] = {terminal, -1};
    int saida[2] = {-1, terminal};
    int erro[2];
    if (terminal < 0) {
        ASSERT_EQ(pipe2(entrada, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(saida, O_CLOEXEC), 0);
    }
    ASSERT_EQ(pipe2(erro, O_CLOEXEC), 0);
    if (naoBloqueante) {
        ASSERT_EQ(fcntl(entrada[0], F_SETFL, fcntl(entrada[0], F_GETFL) | O_NONBLOCK), 0);
    }
    arranque.descritores[0] = entrada[0];
    arranque.descritores[1] = saida[1];
    arranque.descritores[2] = erro[1];
    partida.pid = arrancar(arranque);
    ASSERT_GT(partida.pid, 0);
    close(erro[1]);
    partida.erro = erro[0];
    if (terminal >= 0)
        return;
    close(entrada[0]);
    close(saida[1]);
    partida.escrita = entrada[1];
    partida.leitura = saida[0];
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

/*
 * How a game that let a test down ended, and what it said on standard
 * error: it is killed first, if it still runs.
 */
std::string relato(Partida &partida)
{
    kill(partida.pid, SIGKILL);
    Resultado r;
    r.estado = terminar(partida.pid, ESPERA_MS / 1000).estado;
    fcntl(partida.erro, F_SETFL, fcntl(partida.erro, F_GETFL) | O_NONBLOCK);
    char bytes[4096];
    for (ssize_t n; (n = read(partida.erro, bytes, sizeof bytes)) > 0;)
        r.erro.append(bytes, (size_t)n);
    return testes::relato(r);
}

/* Reads the game's output until it ends with texto; false on a time-out. */
bool lerAte(Partida &partida, const std::string &textoEscrito)
{
    const std::string texto = comoEscrito(textoEscrito);
    partida.visto.clear();
    while (partida.visto.size() < texto.size() ||
           partida.visto.compare(partida.visto.size() - texto.size(), texto.size(), texto) != 0) {
        pollfd pfd = {partida.leitura, POLLIN, 0};
        if (poll(&pfd, 1, ESPERA_MS) <= 0)
            return false;
        char bytes[4096];
        ssize_t n = read(partida.leitura, bytes, sizeof bytes);
        if (n <= 0)
            return false;
        partida.visto.append(bytes, (size_t)n);
    }
    return true;
}

/* The end of a session: the game has said it leaves, and ends with status 0. */
void acabar(Partida &partida)
{
    EXPECT_TRUE(lerAte(partida, T_SAIR));
    close(partida.escrita);
    EXPECT_EQ(terminar(partida.pid, ESPERA_MS / 1000).estado, 0);
    close(partida.leitura);
    close(partida.erro);
}

void responder(Partida &partida, const std::string &resposta)
{
    ASSERT_EQ(write(partida.escrita, resposta.data(), resposta.size()), (ssize_t)resposta.size());
}

TEST(Tubos, CadaPromptChegaAntesDeOJogoEsperar)
{
    Partida partida{};
    iniciar(partida, Arranque());
    const struct {
        const char *prompt;
        const char *resposta;
    } passos[] = {
        {T_FIM_DO_MENU, "7\n"},     {T_FIM_DO_MENU, "1\n"},    {T_CFG1, "E.T.S\n"},
        {T_FIM_DO_MENU, "2\n"},     {T_CFG2, "..S.G\n"},       {T_FIM_DO_MENU, "4\n"},
        {T_MOVIMENTO, "right 2\n"}, {T_MOVIMENTO, "left 9\n"}, {T_MOVIMENTO, "right 2\n"},
        {T_MOVIMENTO, "right 2\n"}, {T_FIM_DO_MENU, "9\n"},
    };
    for (const auto &passo : passos) {
        SCOPED_TRACE(passo.resposta);
        ASSERT_TRUE(lerAte(partida, passo.prompt))
            << "no prompt after: " << partida.visto << relato(partida);
        responder(partida, passo.resposta);
    }
    acabar(partida);
}

/* ---- What only a POSIX descriptor can do -------------------------------- */

TEST(PosixTubos, ProcuraDoFicheiroAntesDeEsperarPorUmFifo)
{
    /* opening a FIFO waits for a writer: the player sees what for */
    PastaTemporaria pasta;
    const std::string fifo = pasta.caminho() + "/brelvina.cfg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Partida partida{};
    Arranque arranque;
    arranque.pasta = pasta.caminho();
    iniciar(partida, arranque);
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    responder(partida, "3\n");
    bool viu = lerAte(partida, T_PROCURA);
    std::ofstream(fifo, std::ios::binary) << "ETG\n\n";
    ASSERT_TRUE(viu) << partida.visto;
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    EXPECT_EQ(partida.visto.find(T_LIDOS), 0u);
    responder(partida, "9\n");
    close(partida.escrita);
    EXPECT_EQ(terminar(partida.pid, ESPERA_MS / 1000).estado, 0);
}

/*
 * Standard output a non-blocking pipe that its reader empties slowly, 4 KiB
 * a millisecond: the game's writes are cut short, then answered "try
 * again", and it waits and writes on from where the pipe stopped.  The
 * reader gets every byte once and in order, and the run ends.
 */
TEST(PosixTubos, SaidaNaoBloqueanteLidaDevagar)
{
    const std::size_t vezes = 20000;
    const std::string esperada = comoEscrito(
        T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU +
        repetir(T_TURNO(1, "E.T", 0, 0, 1) T_FORA, vezes) + T_TURNO(1, "E.T", 0, 0, 1) "\n");
    PastaTemporaria pasta;
    ASSERT_FALSE(pasta.caminho().empty());
    gravarFicheiro(pasta.caminho() + "/entrada", "1 E.T 2 G 4 " + repetir("left 1\n", vezes));
    int tubo[2];
    ASSERT_EQ(pipe2(tubo, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(fcntl(tubo[0], F_SETFL, fcntl(tubo[0], F_GETFL) & ~O_NONBLOCK), 0);
    Arranque arranque;
    arranque.pasta = pasta.caminho();
    arranque.descritores[0] = open((pasta.caminho() + "/entrada").c_str(), O_RDONLY | O_CLOEXEC);
    arranque.descritores[1] = tubo[1];
    arranque.descritores[2] =
        open((pasta.caminho() + "/erro").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const pid_t pid = arrancar(arranque);
    ASSERT_GT(pid, 0);
    for (int fd : {arranque.descritores[0], tubo[1], arranque.descritores[2]})
        close(fd);
    std::string lido;
    char bytes[4096];
    pollfd pfd = {tubo[0], POLLIN, 0};
    /* no more than the run should write: a game that wrote bytes again would go on */
    for (ssize_t n; lido.size() <= esperada.size() && poll(&pfd, 1, ESPERA_MS) > 0 &&
                    (n = read(tubo[0], bytes, sizeof bytes)) > 0;) {
        lido.append(bytes, (size_t)n);
        usleep(1000);
    }
    close(tubo[0]);
    Resultado r;
    r.estado = terminar(pid, ESPERA_MS / 1000).estado;
    r.erro = lerFicheiro(pasta.caminho() + "/erro");
    EXPECT_EQ(r.estado, 0) << relato(r);
    ASSERT_EQ(lido.size(), esperada.size()) << relato(r);
    const auto diferenca = std::mismatch(lido.begin(), lido.end(), esperada.begin());
    EXPECT_TRUE(diferenca.first == lido.end())
        << "the bytes differ from byte " << (diferenca.first - lido.begin());
}

/*
 * Signals ignored when the game starts, as a background job's SIGINT and
 * SIGQUIT and a nohup's SIGHUP are, stay ignored: a Ctrl-C meant for the
 * job in front does not end the game, nor a Ctrl-Z stop it.
 */
TEST(PosixTubos, SinaisIgnoradosAoComecarFicamIgnorados)
{
    std::vector<int> sinais = {SIGINT,  SIGQUIT, SIGHUP,    SIGTERM, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGPROF, SIGVTALRM, SIGTTOU, SIGTTIN, SIGXFSZ,
                               SIGTSTP, SIGSYS,  SIGTRAP,   SIGIO,   SIGABRT};
#if !defined(__SANITIZE_ADDRESS__)
    /* left out under AddressSanitizer, whose runtime takes SIGBUS for its own, ignored or not */
    sinais.push_back(SIGBUS);
#endif
#ifdef SIGPWR
    sinais.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    sinais.push_back(SIGSTKFLT);
#endif
    Partida partida{};
    Arranque arranque;
    arranque.ignorados = sinais;
    iniciar(partida, arranque);
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    for (int sinal : sinais)
        kill(partida.pid, sinal);
    responder(partida, "5\n");
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    responder(partida, "9\n");
    acabar(partida);
}

/*
 * A signal blocked when the game starts stays blocked for it: a SIGTERM
 * waits, and the session goes on.  The web build's runner cannot keep it
 * so (Node unblocks every signal as it starts): there the SIGTERM ends the
 * run, as the developers' guide's table of its differences says.
 */
TEST(PosixTubos, SinalBloqueadoAoComecar)
{
    Partida partida{};
    Arranque arranque;
    arranque.bloqueados = {SIGTERM};
    iniciar(partida, arranque);
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    kill(partida.pid, SIGTERM);
    if (web()) {
        EXPECT_EQ(terminar(partida.pid, ESPERA_MS / 1000).estado, 128 + SIGTERM);
        close(partida.escrita);
        close(partida.leitura);
        close(partida.erro);
        return;
    }
    responder(partida, "5\n");
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    responder(partida, "9\n");
    acabar(partida);
}

/*
 * A signal the game was not told to ignore does what it does to any
 * program: it ends the run, by that signal.  SIGUSR1 too, which opens no
 * debugger and no port, and SIGXFSZ.
 */
TEST(PosixTubos, SinalAcabaComoNumProgramaQualquer)
{
    for (int sinal : {SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGTERM}) {
        SCOPED_TRACE(strsignal(sinal));
        Partida partida{};
        iniciar(partida, Arranque());
        ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
        kill(partida.pid, sinal);
        EXPECT_EQ(terminar(partida.pid, ESPERA_MS / 1000).estado, 128 + sinal);
        close(partida.escrita);
        close(partida.leitura);
        close(partida.erro);
    }
}

/*
 * The game takes no setting from its environment, nor does anything it
 * runs on: Node's own variables, which would change it (a stack too small,
 * a heap of a megabyte, an option it does not know, a debugger), change
 * nothing of a session.
 */
TEST(Tubos, AmbienteNaoMudaOJogo)
{
    Arranque arranque;
    arranque.ambiente = {"NODE_OPTIONS=--stack-size=50 --max-old-space-size=1 --sem-tal-opcao",
                         "NODE_DEBUG=fs,net", "UV_THREADPOOL_SIZE=0"};
    Partida partida{};
    iniciar(partida, arranque);
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    responder(partida, "5\n9\n");
    acabar(partida);
}

/*
 * How far the game reads ahead of what it takes: one buffer, 64 KiB, and no
 * more.  A script that hands the same standard input to the game and then
 * to another program finds the rest of it there: the game that leaves at
 * its first answer has taken just the first 64 KiB of a larger file.
 */
TEST(PosixTubos, EntradaDeixadaAoProgramaSeguinte)
{
    const std::size_t lidos = 65536;
    PastaTemporaria pasta;
    ASSERT_FALSE(pasta.caminho().empty());
    const std::string ficheiro = pasta.caminho() + "/entrada";
    gravarFicheiro(ficheiro, "9\n" + std::string(3 * lidos, 'x'));
    Arranque arranque;
    arranque.pasta = pasta.caminho();
    arranque.descritores[0] = open(ficheiro.c_str(), O_RDONLY | O_CLOEXEC);
    arranque.descritores[1] = open("/dev/null", O_WRONLY | O_CLOEXEC);
    arranque.descritores[2] = arranque.descritores[1];
    const pid_t pid = arrancar(arranque);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(terminar(pid, ESPERA_MS / 1000).estado, 0);
    EXPECT_EQ(lseek(arranque.descritores[0], 0, SEEK_CUR), (off_t)lidos);
    close(arranque.descritores[0]);
    close(arranque.descritores[1]);
}

TEST(PosixTubos, EntradaNaoBloqueanteCujaRespostaChegaTarde)
{
    /* the game's own end of the pipe is non-blocking, so its reads answer
     * EAGAIN while the answers are late: the fault library, with no
     * schedule, logs that they did, and the game must wait without spinning */
    PastaTemporaria pasta;
    const std::string registo = pasta.caminho() + "/registo";
    Partida partida{};
    Arranque arranque;
    arranque.preload = {BRELVINA_FALHAS};
    arranque.ambiente = {"BRELVINA_FALHAS_REGISTO=" + registo};
    iniciar(partida, arranque, -1, 1);
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    usleep(500000);
    responder(partida, "5\n");
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    usleep(500000);
    responder(partida, "9\n");
    EXPECT_TRUE(lerAte(partida, T_SAIR));
    close(partida.escrita);
    Fim fim = terminar(partida.pid, ESPERA_MS / 1000);
    EXPECT_EQ(fim.estado, 0);
    EXPECT_LT(fim.cpu, 0.5) << "the game spun while it waited a second";
    EXPECT_EQ(lerAteAoFim(partida.erro), "");
    const std::string log = lerFicheiro(registo);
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
        fcntl(escravo, F_SETFD, FD_CLOEXEC);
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

    void iniciar(Partida &partida, const Arranque &arranque, int naoBloqueante = 0)
    {
        ::iniciar(partida, arranque, escravo, naoBloqueante);
        close(escravo);
        escravo = -1;
        partida.leitura = partida.escrita = mestre;
    }
};

TEST(PosixTubos, TerminalQueDesaparece)
{
    /* the game waits in a read of a pty whose master is then closed: the
     * read fails with EIO (a read begun after the hang-up would see an end),
     * and so does the line feed written after it */
    Terminal terminal;
    ASSERT_GE(terminal.mestre, 0);
    Partida partida{};
    terminal.iniciar(partida, Arranque());
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU)) << relato(partida);
    ASSERT_TRUE(esperarQueDurma(partida.pid));
    close(terminal.mestre);
    terminal.mestre = -1;
    EXPECT_EQ(terminar(partida.pid, ESPERA_MS / 1000).estado, 1);
    EXPECT_EQ(lerAteAoFim(partida.erro),
              T_ERRO_LER + razao(EIO) + "\n" + T_ERRO_ESCREVER + razao(EIO) + "\n");
}

/*
 * A game in the background of its terminal with SIGTTIN ignored, as a
 * shell's job started with & whose SIGTTIN was ignored: its read of the
 * terminal fails with EIO, so it says so and ends with status 1, where a
 * read that waited or tried again would never end.
 */
TEST(PosixTubos, LeituraEmSegundoPlanoFalha)
{
    Terminal terminal;
    ASSERT_GE(terminal.mestre, 0);
    Arranque arranque;
    arranque.terminal = terminal.escravo;
    arranque.segundoPlano = 1;
    arranque.ignorados = {SIGTTIN};
    Partida partida{};
    terminal.iniciar(partida, arranque);
    const Fim fim = terminar(partida.pid, ESPERA_MS / 1000);
    EXPECT_EQ(fim.estado, 1);
    EXPECT_EQ(lerAteAoFim(partida.erro), T_ERRO_LER + razao(EIO) + "\n");
}

TEST(PosixTubos, TerminalNaoBloqueanteEsperaSemGastar)
{
    /* a terminal whose descriptor is non-blocking answers EAGAIN while the
     * player thinks: the game waits for the key, spending no cpu on it */
    Terminal terminal;
    ASSERT_GE(terminal.mestre, 0);
    Partida partida{};
    terminal.iniciar(partida, Arranque(), 1);
    ASSERT_TRUE(lerAte(partida, T_FIM_DO_MENU))
        << "on screen: " << partida.visto << relato(partida);
    sleep(2);
    responder(partida, "5\n");
    EXPECT_TRUE(lerAte(partida, T_FIM_DO_MENU));
    responder(partida, "9\n");
    EXPECT_TRUE(lerAte(partida, T_SAIR));
    Fim fim = terminar(partida.pid, ESPERA_MS / 1000);
    EXPECT_EQ(fim.estado, 0);
    EXPECT_LT(fim.cpu, 0.5) << "the game spun while it waited two seconds";
}

} // namespace
