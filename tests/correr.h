// SPDX-License-Identifier: BSD-2-Clause
/*
 * Running the built game as a player's shell would: fork and exec with an
 * argument vector, the standard descriptors and the environment set up in
 * the child, and no shell in between.
 *
 * Which build is played is read from the environment, so that one test
 * program plays the native build and the Windows build under wine alike:
 *
 *   BRELVINA_JOGO_WINDOWS  a Windows build to play instead, under wine with
 *                          the prefix "wine" beside it, quiet, with its menu
 *                          builder off and without TMPDIR; its text mode
 *                          writes every line feed as CR LF
 *   BRELVINA_JOGO_WEB      the web build's Node runner, brelvina-wasi, to
 *                          play instead; it writes what the native game does,
 *                          and makes the faults of the preloaded library
 *                          itself, from the same environment, so nothing is
 *                          preloaded into it
 */
#ifndef BRELVINA_TESTES_CORRER_H
#define BRELVINA_TESTES_CORRER_H

#include "pastas.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testes {

/* ---- Which build ----------------------------------------------------------- */

inline std::string variavel(const char *nome)
{
    const char *valor = std::getenv(nome);
    return valor != nullptr ? valor : "";
}

inline bool windows() { return !variavel("BRELVINA_JOGO_WINDOWS").empty(); }

inline bool web() { return !variavel("BRELVINA_JOGO_WEB").empty(); }

/* The bytes the game writes for a text: on Windows each LF as CR LF. */
inline std::string comoEscrito(const std::string &texto)
{
    if (!windows())
        return texto;
    std::string escrito;
    for (char c : texto) {
        if (c == '\n')
            escrito += '\r';
        escrito += c;
    }
    return escrito;
}

/*
 * The reason an error line gives for erro: the C library's own words, and
 * on the web build those of the WASI C library, which words two of them
 * otherwise.
 */
inline std::string razao(int erro)
{
    if (web() && erro == EIO)
        return "I/O error";
    if (web() && erro == EMFILE)
        return "No file descriptors available";
    return std::strerror(erro);
}

/* ---- Starting the game ----------------------------------------------------- */

/* How a game is started. */
struct Arranque {
    std::string pasta = "/";           /* its working directory */
    int descritores[3] = {-1, -1, -1}; /* its standard input, output and error; -1 closed */
    std::vector<std::string> ambiente; /* NAME=value, added to the test's own */
    std::vector<std::string> preload;  /* libraries preloaded into the game */
    int ignorarSigpipe = 0;            /* as a shell's trap "" PIPE leaves it */
    std::vector<int> ignorados;        /* signals ignored, as a background job's */
    std::vector<int> bloqueados;       /* signals blocked, as a parent may leave them */
    int limiteDeFicheiros = 0;         /* as ulimit -n sets it, when not 0 */
    int terminal = -1;    /* when not -1, the controlling terminal of a session of its own */
    int segundoPlano = 0; /* with terminal: the game a background job of that session */
};

/*
 * In the child, the leader of a session that holds its terminal: the game
 * goes on in a process group of its own, behind the leader's, which is the
 * terminal's foreground group, as a shell's job started with & is; the
 * leader gives its descriptors up and ends as the game ends, by the same
 * status or signal.
 */
inline void emSegundoPlano()
{
    const pid_t jogo = fork();
    if (jogo < 0)
        _exit(126);
    if (jogo == 0) {
        setpgid(0, 0);
        return;
    }
    for (int fd = 0; fd < 3; fd++)
        close(fd);
    int estado = 0;
    while (waitpid(jogo, &estado, 0) < 0)
        if (errno != EINTR)
            _exit(126);
    if (WIFSIGNALED(estado)) {
        std::signal(WTERMSIG(estado), SIG_DFL);
        kill(getpid(), WTERMSIG(estado));
    }
    _exit(WIFEXITED(estado) ? WEXITSTATUS(estado) : 126);
}

/*
 * Starts the game and returns its process.  Everything it is given is
 * prepared before the fork, so that the child only moves descriptors, sets
 * its signal and limit, changes folder and execs.  SIGPIPE is at its
 * default unless asked otherwise, whatever the test process does with it.
 */
inline pid_t arrancar(const Arranque &arranque)
{
    std::vector<std::string> argumentos;
    std::vector<std::string> ambiente;
    for (char **v = environ; *v != nullptr; v++)
        ambiente.push_back(*v);
    if (windows()) {
        const std::string exe = variavel("BRELVINA_JOGO_WINDOWS");
        const std::string pasta = exe.substr(0, exe.find_last_of('/') + 1);
        argumentos = {"wine", exe};
        ambiente.push_back("WINEPREFIX=" + pasta + "wine");
        ambiente.push_back("WINEDEBUG=-all");
        ambiente.push_back("WINEDLLOVERRIDES=winemenubuilder.exe=d"); /* nothing in the home */
        /* wine 10 aborts when TMPDIR is set; the folder its server keeps in
         * /tmp instead is removed once the Windows tests are done */
        ambiente.erase(
            std::remove_if(ambiente.begin(), ambiente.end(),
                           [](const std::string &v) { return v.rfind("TMPDIR=", 0) == 0; }),
            ambiente.end());
    } else if (web()) {
        argumentos = {variavel("BRELVINA_JOGO_WEB")};
    } else {
        argumentos = {BRELVINA_JOGO};
    }
    for (const std::string &v : arranque.ambiente)
        ambiente.push_back(v);
    std::string bibliotecas;
    for (const std::string &b : web() ? std::vector<std::string>() : arranque.preload)
        bibliotecas += (bibliotecas.empty() ? "" : ":") + b;
    if (!bibliotecas.empty())
        ambiente.push_back("LD_PRELOAD=" + bibliotecas);
    std::vector<char *> argv, envp;
    for (std::string &a : argumentos)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string &v : ambiente)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);
    /* the web build's Node holds some twenty descriptors of its own before
     * the game opens one: a limit on open files is raised by as many for it */
    const int DESCRITORES_DO_NODE = 24;
    const rlim_t ficheiros = (rlim_t)arranque.limiteDeFicheiros + (web() ? DESCRITORES_DO_NODE : 0);
    const rlimit limite = {ficheiros, ficheiros};

    pid_t pid = fork();
    if (pid != 0)
        return pid;
    /* first out of the way of 0, 1 and 2, then into them */
    int altos[3];
    for (int i = 0; i < 3; i++)
        altos[i] = arranque.descritores[i] < 0 ? -1 : fcntl(arranque.descritores[i], F_DUPFD, 10);
    for (int i = 0; i < 3; i++) {
        if (altos[i] < 0)
            close(i);
        else
            dup2(altos[i], i);
    }
    for (int fd : altos)
        if (fd >= 0)
            close(fd);
    if (arranque.terminal >= 0 && (setsid() < 0 || ioctl(arranque.terminal, TIOCSCTTY, 0) != 0))
        _exit(126);
    if (arranque.terminal >= 0 && arranque.segundoPlano)
        emSegundoPlano();
    std::signal(SIGPIPE, arranque.ignorarSigpipe ? SIG_IGN : SIG_DFL);
    for (int sinal : arranque.ignorados)
        std::signal(sinal, SIG_IGN);
    sigset_t bloqueio;
    sigemptyset(&bloqueio);
    for (int sinal : arranque.bloqueados)
        sigaddset(&bloqueio, sinal);
    sigprocmask(SIG_BLOCK, &bloqueio, nullptr);
    if (arranque.limiteDeFicheiros > 0)
        setrlimit(RLIMIT_NOFILE, &limite);
    if (chdir(arranque.pasta.c_str()) != 0)
        _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

/* How a game ended: its exit status (128 + a signal; -1 past the limit) and its cpu. */
struct Fim {
    int estado;
    double cpu;
};

/* Waits for the game, for limite seconds at the most; then it is killed. */
inline Fim terminar(pid_t pid, int limite)
{
    for (int i = 0; i < limite * 100; i++) {
        int estado = 0;
        rusage uso{};
        if (wait4(pid, &estado, WNOHANG, &uso) == pid) {
            double cpu = (double)(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                         (double)(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
            return {WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado), cpu};
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {-1, 0};
}

/* ---- One run in a fresh working directory ------------------------------------ */

/* What the working directory holds as "brelvina.cfg" when the game starts. */
enum FicheiroDeNiveis { SEM_FICHEIRO, COM_FICHEIRO, DIRETORIO, FIFO };

/* Where standard input comes from. */
enum Entrada { DO_FICHEIRO, ENTRADA_FECHADA, DE_UMA_PASTA };

/* Where standard output goes. */
enum Saida {
    PARA_FICHEIRO,
    SAIDA_FECHADA,
    CHEIA,            /* /dev/full */
    LEITOR_DE_UM_BYTE /* a pipe whose reader takes one byte and goes away */
};

/* One run, in a fresh directory of its own. */
struct Corrida {
    FicheiroDeNiveis ficheiro = SEM_FICHEIRO;
    std::string conteudo; /* the level file's bytes, with COM_FICHEIRO */
    std::string entrada;  /* standard input's bytes, with DO_FICHEIRO */
    Entrada de = DO_FICHEIRO;
    Saida para = PARA_FICHEIRO;
    int erros = -1;    /* a descriptor for standard error; -1 for a file */
    int semErros = 0;  /* standard error closed */
    int limite = 20;   /* seconds */
    Arranque arranque; /* its folder and descriptors are the run's own */
};

/* What a run left behind. */
struct Resultado {
    std::string saida;   /* what reached standard output */
    std::string erro;    /* what reached standard error, when it went to a file */
    int estado;          /* the exit status, 128 + a signal, or -1 past the limit */
    std::string registo; /* the file "registo", which a preloaded library may write */
};

/* How a run ended and what it said on standard error, for a failed test's log. */
inline std::string relato(const Resultado &r)
{
    return "\nexit status " + std::to_string(r.estado) + " (-1: killed at the time limit), " +
           "standard error:\n" + r.erro;
}

/* One start of the game in pasta, which holds the run's files already. */
inline Resultado correrEm(const Corrida &c, const std::string &pasta)
{
    Arranque arranque = c.arranque;
    arranque.pasta = pasta;
    int entrada = -1;
    if (c.de == DO_FICHEIRO)
        entrada = open((pasta + "/entrada").c_str(), O_RDONLY | O_CLOEXEC);
    else if (c.de == DE_UMA_PASTA)
        entrada = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int saida = -1;
    int tubo[2] = {-1, -1};
    if (c.para == PARA_FICHEIRO)
        saida = open((pasta + "/saida").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    else if (c.para == CHEIA)
        saida = open("/dev/full", O_WRONLY | O_CLOEXEC);
    else if (c.para == LEITOR_DE_UM_BYTE && pipe2(tubo, O_CLOEXEC) == 0)
        saida = tubo[1];
    int erro = c.erros;
    if (erro < 0 && !c.semErros)
        erro = open((pasta + "/erro").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    arranque.descritores[0] = entrada;
    arranque.descritores[1] = saida;
    arranque.descritores[2] = erro;

    pid_t pid = arrancar(arranque);
    for (int fd : {entrada, saida})
        if (fd >= 0)
            close(fd);
    if (c.erros < 0 && erro >= 0)
        close(erro);
    std::string lido;
    if (tubo[0] >= 0) {
        pollfd pfd = {tubo[0], POLLIN, 0};
        char byte;
        if (poll(&pfd, 1, c.limite * 1000) > 0 && read(tubo[0], &byte, 1) == 1)
            lido = byte;
        close(tubo[0]);
    }
    const int estado = pid < 0 ? -1 : terminar(pid, c.limite).estado;
    return {c.para == PARA_FICHEIRO ? lerFicheiro(pasta + "/saida") : lido,
            lerFicheiro(pasta + "/erro"), estado, lerFicheiro(pasta + "/registo")};
}

/*
 * Now and then (one start in a few thousand, with four to six at a
 * time), wine 8 ends with status 1 before the program it was given has
 * run: nothing on standard output or error, whatever the program, a
 * five-line one that writes a word included.  The game never ends so,
 * since it writes its menu before anything else and says on standard
 * error why a write failed: a start that ended so under wine is tried
 * again, and said.
 */
const int VEZES_SOB_O_WINE = 3;

inline bool wineNaoArrancou(const Corrida &c, const Resultado &r)
{
    return windows() && c.para == PARA_FICHEIRO && c.erros < 0 && !c.semErros && r.estado == 1 &&
           r.saida.empty() && r.erro.empty();
}

inline Resultado correr(const Corrida &c)
{
    PastaTemporaria temporaria;
    const std::string &pasta = temporaria.caminho();
    if (pasta.empty())
        return {"", "", -1, ""};
    gravarFicheiro(pasta + "/entrada", c.entrada);
    if (c.ficheiro == COM_FICHEIRO)
        gravarFicheiro(pasta + "/brelvina.cfg", c.conteudo);
    else if (c.ficheiro == DIRETORIO)
        mkdir((pasta + "/brelvina.cfg").c_str(), 0755);
    else if (c.ficheiro == FIFO)
        mkfifo((pasta + "/brelvina.cfg").c_str(), 0644);
    Resultado r = correrEm(c, pasta);
    for (int vez = 1; vez < VEZES_SOB_O_WINE && wineNaoArrancou(c, r); vez++) {
        std::fprintf(stderr, "wine ended with status 1 before the game ran: started again\n");
        r = correrEm(c, pasta);
    }
    return r;
}

} // namespace testes

#endif
