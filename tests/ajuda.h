// SPDX-License-Identifier: BSD-2-Clause
/*
 * What the tests share: the game's texts, written once; scratch folders and
 * files; which build of the game a test plays; and one run of it in a fresh
 * working directory.
 *
 * The build played is read from the environment, so that one test program
 * plays the native build, the Windows build under wine, and the native
 * build with a library preloaded, alike:
 *
 *   BRELVINA_JOGO_WINDOWS  a Windows build to play instead, under wine with
 *                          the prefix "wine" beside it; its text mode writes
 *                          every line feed as CR LF
 *   BRELVINA_PRELOAD_JOGO  a library preloaded into the game alone
 */
#ifndef BRELVINA_TESTES_AJUDA_H
#define BRELVINA_TESTES_AJUDA_H

#include "Consola.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/* ---- The game's texts --------------------------------------------------- */

#define MENU                                                                                       \
    "\n****** Jogo da Brelvina ******\n"                                                           \
    "1 - Configurar nivel 1\n"                                                                     \
    "2 - Configurar nivel 2\n"                                                                     \
    "3 - Ler niveis a partir de ficheiro\n"                                                        \
    "4 - Jogar\n"                                                                                  \
    "5 - Ver pontuacoes\n"                                                                         \
    "9 - Sair\n"                                                                                   \
    "*********************************\n"                                                          \
    "> "
#define FIM_DO_MENU "*********************************\n> "
#define INVALIDA "Op\xE7\xE3o inv\xE1lida! Tente novamente.\n"
#define SAIR "Saindo do jogo.\n"

#define CFG1 "Configurar nivel 1. Insira o layout das salas (ex: E..T.S.G): "
#define CFG2 "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): "
#define OK1 "Nivel 1 configurado com sucesso!\n"
#define OK2 "Nivel 2 configurado com sucesso!\n"
#define VALIDO "Os niveis estao configurados corretamente.\n"
#define UMA_ENTRADA "\nErro: Os niveis 1 e 2 juntos devem conter apenas um 'E' (Entrada).\n"
#define AVISO                                                                                      \
    "\nErro: Os niveis 1 e 2 juntos devem conter pelo menos um 'E' (Entrada), um 'T' (Tesouro) "   \
    "e um 'G' (Meta).\n"                                                                           \
    "Por favor, configure os niveis novamente.\n"
#define LONGO "Erro: O layout deve ter no maximo 99 salas.\n"

#define PONTOS "Pontuacoes nao armazenadas permanentemente neste exemplo.\n"
#define NAO_CONFIG "Erro: Os niveis ainda nao foram configurados.\n"
#define SEM_ENTRADA "Erro: Nao foi poss\xEDvel encontrar a posi\xE7\xE3o inicial (E).\n"
#define MOVIMENTO "Movimento (formato: 'right #' ou 'left #'): "
#define TURNO(nivel, salas, posicao, coletados, total)                                             \
    "\nNivel " #nivel ": " salas "\nPosicao: " #posicao " | Tesouros: " #coletados "/" #total      \
    "\n" MOVIMENTO
#define DIRECAO "Direcao invalida! Use 'right #' ou 'left #'.\n"
#define CASAS "Numero de casas invalido! Use 'right #' ou 'left #'.\n"
#define FORA "Movimento invalido! Fora dos limites do nivel.\n"
#define TESOURO "Voce encontrou um tesouro!\n"
#define MINA "Voce caiu em uma mina! Fim do jogo.\n"
#define ESCADA "Escada encontrada! Mudando de nivel.\n"
#define ENTROU(nivel) "Voce entrou no nivel " #nivel "!\n"
#define SEM_ESCADA "Erro: Escada nao encontrada no outro nivel!\n"
#define CEDO "Voce precisa coletar todos os tesouros antes de alcancar a meta.\n"
#define VITORIA "Parabens! Voce conseguiu completar o jogo com todos os tesouros.\n"

#define PROCURA "Procurando pelo ficheiro 'brelvina.cfg'...\n"
#define ERRO_ABRIR "Erro ao abrir o ficheiro 'brelvina.cfg'!\n"
#define LIDOS "Os niveis foram lidos e configurados corretamente a partir de 'brelvina.cfg'.\n"

/* On standard error, before the reason. */
#define ERRO_LER "brelvina: erro ao ler a entrada: "
#define ERRO_ESCREVER "brelvina: erro ao escrever a saida: "

namespace ajuda {

/* ---- Scratch folders and files ------------------------------------------ */

/* A fresh folder under TMPDIR (or /tmp), removed with all it holds. */
class PastaTemporaria {
public:
    PastaTemporaria()
    {
        const char *base = std::getenv("TMPDIR");
        std::string modelo = std::string(base != nullptr ? base : "/tmp") + "/brelvina-XXXXXX";
        std::vector<char> nome(modelo.begin(), modelo.end());
        nome.push_back('\0');
        if (mkdtemp(nome.data()) != nullptr)
            pasta = nome.data();
    }
    ~PastaTemporaria()
    {
        std::error_code ignorado;
        if (!pasta.empty())
            std::filesystem::remove_all(pasta, ignorado);
    }
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;

    /* Empty when no folder could be made. */
    const std::string &caminho() const { return pasta; }

private:
    std::string pasta;
};

inline std::string lerTudo(const std::string &caminho)
{
    std::ifstream ficheiro(caminho, std::ios::binary);
    std::ostringstream todo;
    todo << ficheiro.rdbuf();
    return todo.str();
}

inline void escreverTudo(const std::string &caminho, const std::string &bytes)
{
    std::ofstream ficheiro(caminho, std::ios::binary);
    ficheiro << bytes;
}

inline std::string repetir(const std::string &texto, std::size_t vezes)
{
    std::string todo;
    todo.reserve(texto.size() * vezes);
    for (std::size_t i = 0; i < vezes; i++)
        todo += texto;
    return todo;
}

/* The treasure rooms of a layout, counted here independently of the game. */
inline int contarTesouros(const char *salas)
{
    int tesouros = 0;
    for (const char *c = salas; *c; c++)
        tesouros += *c == 'T';
    return tesouros;
}

/* ---- The game played ---------------------------------------------------- */

inline std::string variavel(const char *nome)
{
    const char *valor = std::getenv(nome);
    return valor != nullptr ? valor : "";
}

inline bool windows() { return !variavel("BRELVINA_JOGO_WINDOWS").empty(); }

/* The game's executable. */
inline std::string executavel()
{
    return windows() ? variavel("BRELVINA_JOGO_WINDOWS") : BRELVINA_JOGO;
}

/* What runs it, if not the system itself; wine is told to stay quiet. */
inline std::string emulador()
{
    if (!windows())
        return "";
    const std::string exe = executavel();
    const std::string pasta = exe.substr(0, exe.find_last_of('/') + 1);
    setenv("WINEPREFIX", (pasta + "wine").c_str(), 0);
    setenv("WINEDEBUG", "-all", 0);
    return "wine";
}

/* The library preloaded into the game, if any. */
inline std::string preload() { return variavel("BRELVINA_PRELOAD_JOGO"); }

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

/* ---- One run in a fresh working directory -------------------------------- */

/* What the working directory holds as "brelvina.cfg" when the game starts. */
enum Ficheiro { SEM_FICHEIRO, COM_FICHEIRO, DIRETORIO, FIFO };

/* What a run left behind. */
struct Resultado {
    std::string saida;   /* the file "saida" */
    std::string erro;    /* the file "erro" */
    int estado;          /* the shell's exit status, or the file "estado" where there is one */
    std::string registo; /* the file "registo", which a preloaded library may write */
};

/*
 * Runs a shell command in a fresh working directory that holds the file
 * "entrada" and, as asked, a level file.  $JOGO in the command stands for
 * the game, run under its emulator where there is one, with the preloaded
 * library and with the environment given as NAME=value words.  The command
 * may not hold a single quote, and nothing may take longer than limite
 * seconds.
 */
inline Resultado correrNaPasta(Ficheiro ficheiro, const std::string &conteudo,
                               const std::string &entrada, const std::string &comando, int limite,
                               const std::vector<std::string> &ambiente = {},
                               const std::string &biblioteca = preload())
{
    PastaTemporaria temporaria;
    const std::string &pasta = temporaria.caminho();
    if (pasta.empty())
        return {"", "", -1, ""};
    escreverTudo(pasta + "/entrada", entrada);
    if (ficheiro == COM_FICHEIRO)
        escreverTudo(pasta + "/brelvina.cfg", conteudo);
    else if (ficheiro == DIRETORIO)
        mkdir((pasta + "/brelvina.cfg").c_str(), 0755);
    else if (ficheiro == FIFO)
        mkfifo((pasta + "/brelvina.cfg").c_str(), 0644);
    std::string jogo = "\"" + executavel() + "\"";
    if (!emulador().empty())
        jogo = "\"" + emulador() + "\" " + jogo;
    std::string variaveis;
    for (const std::string &v : ambiente)
        variaveis += " \"" + v + "\"";
    if (!biblioteca.empty())
        variaveis += " \"LD_PRELOAD=" + biblioteca + "\"";
    if (!variaveis.empty())
        jogo = "env" + variaveis + " " + jogo;
    std::string corpo = comando;
    for (std::size_t p = corpo.find("$JOGO"); p != std::string::npos;
         p = corpo.find("$JOGO", p + jogo.size()))
        corpo.replace(p, 5, jogo);
    std::string linha =
        "cd '" + pasta + "' && timeout " + std::to_string(limite) + " sh -c '" + corpo + "'";
    /* The game must meet SIGPIPE as a player's shell gives it. */
    std::signal(SIGPIPE, SIG_DFL);
    int estado = std::system(linha.c_str());
    Resultado r = {lerTudo(pasta + "/saida"), lerTudo(pasta + "/erro"),
                   WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, lerTudo(pasta + "/registo")};
    std::string estadoEscrito = lerTudo(pasta + "/estado");
    if (!estadoEscrito.empty())
        r.estado = std::atoi(estadoEscrito.c_str());
    return r;
}

/* ---- The console on scratch files, in-process ---------------------------- */

/* A descriptor on an unnamed scratch file, as the game would be given one. */
class Descritor {
public:
    Descritor() : ficheiro(std::tmpfile()) {}
    ~Descritor() { std::fclose(ficheiro); }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    int fd() const { return fileno(ficheiro); }

    /* Replaces the contents and goes back to the start. */
    void definir(const std::string &bytes)
    {
        ASSERT_EQ(ftruncate(fd(), 0), 0);
        ASSERT_EQ(pwrite(fd(), bytes.data(), bytes.size(), 0), (ssize_t)bytes.size());
        ASSERT_EQ(lseek(fd(), 0, SEEK_SET), 0);
    }

    std::string conteudo() const
    {
        std::string bytes;
        char pedaco[65536];
        ssize_t n;
        for (off_t onde = 0; (n = pread(fd(), pedaco, sizeof pedaco, onde)) > 0; onde += n)
            bytes.append(pedaco, (std::size_t)n);
        return bytes;
    }

private:
    std::FILE *ficheiro;
};

/* A case with the console tied to two scratch files, input and output. */
class NaConsola : public ::testing::Test {
protected:
    Descritor entrada;
    Descritor saida;

    void SetUp() override { digitar(""); }

    /* What the player types from now on. */
    void digitar(const std::string &texto)
    {
        entrada.definir(texto);
        saida.definir("");
        ligarConsola(entrada.fd(), saida.fd());
    }

    /* What has been written since the last look. */
    std::string escrito()
    {
        descarregarSaida();
        std::string texto = saida.conteudo();
        saida.definir("");
        return texto;
    }

    /* The next word left in the input, or "<fim>". */
    std::string proximaPalavra()
    {
        char palavra[64];
        int comprimento = 0;
        if (lerPalavra(palavra, (int)sizeof palavra, comprimento) == FIM)
            return "<fim>";
        return palavra;
    }
};

} // namespace ajuda

#endif
