/*
 * The game driven over pipes by a program that waits for each prompt before
 * it answers, as bots and teachers' scripts do.  A prompt left in a buffer
 * would stall such a driver for ever; here it fails the test after a time.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int ESPERA_MS = 10000;

struct Jogo {
    pid_t pid;
    int escrita; /* the game's standard input */
    int leitura; /* the game's standard output */
    std::string visto;
};

void iniciar(Jogo &jogo)
{
    int entrada[2];
    int saida[2];
    ASSERT_EQ(pipe(entrada), 0);
    ASSERT_EQ(pipe(saida), 0);
    jogo.pid = fork();
    ASSERT_GE(jogo.pid, 0);
    if (jogo.pid == 0) {
        dup2(entrada[0], 0);
        dup2(saida[1], 1);
        close(entrada[0]);
        close(entrada[1]);
        close(saida[0]);
        close(saida[1]);
        chdir("/"); /* no level file to find */
        execl(BRELVINA_JOGO, BRELVINA_JOGO, (char *)nullptr);
        _exit(127);
    }
    close(entrada[0]);
    close(saida[1]);
    jogo.escrita = entrada[1];
    jogo.leitura = saida[0];
}

/* Reads the game's output until it ends with texto; false on a time-out. */
bool esperar(Jogo &jogo, const std::string &texto)
{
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
    int estado = 0;
    ASSERT_EQ(waitpid(jogo.pid, &estado, 0), jogo.pid);
    EXPECT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    close(jogo.leitura);
}

} // namespace
