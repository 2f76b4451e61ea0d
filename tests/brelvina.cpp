// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game module's operations run in-process, with the console tied to
 * scratch files and the record put back to its start between cases, for
 * what only the record shows: the layout and the treasure count each level
 * holds, and the configured flag.  What the player sees of the same rules
 * (the messages, the layouts a game shows, the game itself) is in the
 * transcripts.
 */
#include "Brelvina.h"

#include "na_consola.h"
#include "pastas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using namespace testes;

namespace {

/* The record as it is at program start. */
void recomecar() { brelvina = Brelvina(); }

class Modulo : public NaConsola {
protected:
    void SetUp() override
    {
        recomecar();
        NaConsola::SetUp();
    }
};

void definir(Nivel &nivel, const std::string &salas, int tesouros)
{
    std::strcpy(nivel.salas, salas.c_str());
    nivel.tesouros = tesouros;
}

/* ---- Level entry --------------------------------------------------------- */

TEST_F(Modulo, TesourosContadosAoDefinirONivel)
{
    const struct {
        std::string layout;
        int tesouros;
    } casos[] = {{"T.T..T", 3}, {"...TTT", 3}, {"abc123t", 0},
                 {"TTTT", 4},   {".", 0},      {std::string(MAX_SALAS, 'T'), MAX_SALAS}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.layout);
        digitar(caso.layout);
        configBrelvina1();
        EXPECT_EQ(brelvina.nivel1.salas, caso.layout);
        EXPECT_EQ(brelvina.nivel1.tesouros, caso.tesouros);
        EXPECT_EQ(brelvina.nivel2.tesouros, 0);
    }
}

TEST_F(Modulo, FimDaEntradaNoLayoutNaoGuardaNada)
{
    definir(brelvina.nivel2, "ETG", 1);
    brelvina.isConfig = 1;
    digitar("  \n");
    configBrelvina2();
    EXPECT_STREQ(brelvina.nivel2.salas, "ETG");
    EXPECT_EQ(brelvina.nivel2.tesouros, 1);
    EXPECT_EQ(brelvina.isConfig, 1);
}

/* How the configured flag moves as levels are typed, one step at a time. */
struct Passo {
    int nivel; /* 1 or 2: which level is typed */
    const char *layout;
    int isConfig; /* afterwards */
};

TEST_F(Modulo, MarcaDeConfiguradoSegueONivel2)
{
    const std::vector<std::vector<Passo>> sequencias = {
        {{1, "E..T.S.G", 0}, {2, "..S.T.M", 1}, {1, "....", 1}, {1, "EEEE", 1}, {2, "G", 0}},
        {{1, "....", 0}, {2, "..T.G", 0}, {1, "E..", 0}, {2, "..T.G", 1}},
        {{2, "ETG", 1}, {2, "ETGE", 0}, {2, "ETG", 1}, {1, "E", 1}},
    };
    for (const std::vector<Passo> &sequencia : sequencias) {
        recomecar();
        for (const Passo &passo : sequencia) {
            SCOPED_TRACE(passo.layout);
            digitar(passo.layout);
            passo.nivel == 1 ? configBrelvina1() : configBrelvina2();
            EXPECT_EQ(brelvina.isConfig, passo.isConfig);
        }
    }
}

TEST_F(Modulo, ParRecusadoGuardaLayoutsEContagens)
{
    digitar("TT.E");
    configBrelvina1();
    digitar("E.T");
    configBrelvina2();
    EXPECT_STREQ(brelvina.nivel1.salas, "TT.E");
    EXPECT_EQ(brelvina.nivel1.tesouros, 2);
    EXPECT_STREQ(brelvina.nivel2.salas, "E.T");
    EXPECT_EQ(brelvina.nivel2.tesouros, 1);
    EXPECT_EQ(brelvina.isConfig, 0);
}

/* ---- The level file ------------------------------------------------------ */

/* Each case runs in a fresh working directory of its own. */
class NaPastaNova : public Modulo {
protected:
    PastaTemporaria pasta;
    std::filesystem::path antes;

    void SetUp() override
    {
        Modulo::SetUp();
        ASSERT_FALSE(pasta.caminho().empty());
        antes = std::filesystem::current_path();
        std::filesystem::current_path(pasta.caminho());
    }

    void TearDown() override { std::filesystem::current_path(antes); }
};

const char *const SEM = "<sem ficheiro>";
const char *const PASTA = "<pasta>";

struct CasoFicheiro {
    const char *nome;
    std::string conteudo; /* or SEM, or PASTA */
    std::string nivel1;
    int tesouros1;
    std::string nivel2;
    int tesouros2;
    int isConfig;
};

/*
 * Which bytes of the file each level gets, and its count: a line read takes
 * at most MAX_SALAS bytes, so a longer line runs on into level 2, and a
 * line of exactly MAX_SALAS leaves its line feed to be level 2.
 */
TEST_F(NaPastaNova, OQueAsDuasLeiturasDao)
{
    const int n = MAX_SALAS;
    const std::string quaseCheia = std::string(n - 2, 'T') + "E"; /* one short of the bound */
    const std::string cheia = "E" + std::string(n - 1, '.');      /* at the bound */
    const std::string alem = cheia + "G" + std::string(n / 2, 'T') + "G";
    /* Before every load: level 1 "..T", level 2 "..G", configured, and a
     * stale count of 7 on level 2 that a load must put right. */
    const CasoFicheiro casos[] = {
        {"first line one short of the bound", quaseCheia + "\nG.S\n", quaseCheia, n - 2, "G.S", 0,
         1},
        {"first line at the bound", cheia + "\nTG\n", cheia, 0, "", 0, 0},
        {"first line beyond the bound", alem + "\nxx\n", cheia, 0, alem.substr(n), n / 2, 1},
        {"second line beyond the bound", "E\n" + std::string(n + 20, 'T') + "G\n", "E", 0,
         std::string(n, 'T'), n, 0},
        {"one line", "ET\n", "ET", 1, "..G", 0, 1},
        {"one line without its line feed", "E.T", "E.T", 1, "..G", 0, 1},
        {"one line at the bound, no line feed", cheia, cheia, 0, "..G", 0, 0},
        {"empty file", "", "..T", 1, "..G", 0, 0},
        {"empty line", "\nETG\n", "", 0, "ETG", 1, 1},
        {"zero byte", "E\0TT\nGT\n"s, "E", 0, "GT", 1, 1},
        {"CR at the bound", quaseCheia + "\r\n", quaseCheia + "\r", n - 2, "", 0, 0},
        /* not opened, or not read: nothing touched, not even a count */
        {"no file", SEM, "..T", 1, "..G", 7, 0},
        {"a folder", PASTA, "..T", 1, "..G", 7, 0},
    };
    for (const CasoFicheiro &caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        definir(brelvina.nivel1, "..T", 1);
        definir(brelvina.nivel2, "..G", 7);
        brelvina.isConfig = 1;
        std::filesystem::remove_all("brelvina.cfg");
        if (caso.conteudo == PASTA) {
            ASSERT_EQ(mkdir("brelvina.cfg", 0755), 0);
        } else if (caso.conteudo != SEM)
            gravarFicheiro("brelvina.cfg", caso.conteudo);
        lerNiveisDeFicheiro();
        EXPECT_EQ(brelvina.nivel1.salas, caso.nivel1);
        EXPECT_EQ(brelvina.nivel1.tesouros, caso.tesouros1);
        EXPECT_EQ(brelvina.nivel2.salas, caso.nivel2);
        EXPECT_EQ(brelvina.nivel2.tesouros, caso.tesouros2);
        EXPECT_EQ(brelvina.isConfig, caso.isConfig);
    }
}

/* The level file is only read: a load leaves every byte of it as it was. */
TEST_F(NaPastaNova, FicheiroNuncaEscrito)
{
    const std::string conteudo = "ETG\nS\nresto\n";
    gravarFicheiro("brelvina.cfg", conteudo);
    for (int i = 0; i < 3; i++)
        lerNiveisDeFicheiro();
    EXPECT_EQ(lerFicheiro("brelvina.cfg"), conteudo);
    EXPECT_EQ(brelvina.isConfig, 1);
}

} // namespace
