// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game module's operations run in-process, with the console tied to
 * scratch files and the record put back to its start between cases, for
 * what only the record shows: the layouts and treasure counts stored, the
 * configured flag, and the levels a game leaves as they were.  What the
 * player sees of the same rules is in the transcripts.
 */
#include "Brelvina.h"

#include "Consola.h"
#include "na_consola.h"
#include "pastas.h"
#include "textos.h"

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

void definir(Nivel &nivel, const char *salas, int tesouros)
{
    std::strcpy(nivel.salas, salas);
    nivel.tesouros = tesouros;
}

/* ---- Level entry --------------------------------------------------------- */

TEST_F(Modulo, TesourosContadosAoDefinirONivel)
{
    const struct {
        const char *layout;
        int tesouros;
    } casos[] = {{"T.T..T", 3}, {"...TTT", 3}, {"abc123t", 0}, {"TTTT", 4}, {".", 0}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.layout);
        digitar(caso.layout);
        configBrelvina1();
        EXPECT_STREQ(brelvina.nivel1.salas, caso.layout);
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
    EXPECT_EQ(escrito(), CFG2);
    EXPECT_STREQ(brelvina.nivel2.salas, "ETG");
    EXPECT_EQ(brelvina.isConfig, 1);
    EXPECT_EQ(entradaTerminou(), 1);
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
    EXPECT_EQ(escrito(), CFG2 OK2 UMA_ENTRADA AVISO);
    EXPECT_STREQ(brelvina.nivel1.salas, "TT.E");
    EXPECT_EQ(brelvina.nivel1.tesouros, 2);
    EXPECT_STREQ(brelvina.nivel2.salas, "E.T");
    EXPECT_EQ(brelvina.nivel2.tesouros, 1);
    EXPECT_EQ(brelvina.isConfig, 0);
}

/* ---- The game ------------------------------------------------------------ */

TEST_F(Modulo, JogoNaoMudaORegisto)
{
    definir(brelvina.nivel1, "ETS.M", 1);
    definir(brelvina.nivel2, "TSG", 1);
    brelvina.isConfig = 1;
    Brelvina antes = brelvina;
    digitar("right 1 right 1 right 1 left 2 right 2");
    jogarBrelvina();
    std::string jogo = escrito();
    EXPECT_NE(jogo.find(VITORIA), std::string::npos) << jogo;
    EXPECT_EQ(std::memcmp(&antes, &brelvina, sizeof brelvina), 0);
    EXPECT_EQ(entradaTerminou(), 0);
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

TEST_F(NaPastaNova, OQueAsDuasLeiturasDao)
{
    const std::string l98 = std::string(97, 'T') + "E";
    const std::string l99 = "E" + std::string(98, '.');
    const std::string l150 = "E" + std::string(98, '.') + "G" + std::string(49, 'T') + "G";
    /* Before every load: level 1 "..T", level 2 "..G", configured, and a
     * stale count of 7 on level 2 that a load must put right. */
    const CasoFicheiro casos[] = {
        {"primeira de 98", l98 + "\nG.S\n", l98, 97, "G.S", 0, 1},
        {"primeira de 99", l99 + "\nTG\n", l99, 0, "", 0, 0},
        {"primeira de 150", l150 + "\nxx\n", l150.substr(0, 99), 0, l150.substr(99), 49, 1},
        {"segunda de mais de 99", "E\n" + std::string(120, 'T') + "G\n", "E", 0,
         std::string(99, 'T'), 99, 0},
        {"so uma linha", "ET\n", "ET", 1, "..G", 0, 1},
        {"so uma linha sem fim", "E.T", "E.T", 1, "..G", 0, 1},
        {"so uma linha de 99", l99, l99, 0, "..G", 0, 0},
        {"vazio", "", "..T", 1, "..G", 0, 0},
        {"linha vazia", "\nETG\n", "", 0, "ETG", 1, 1},
        {"espacos ficam", "E T\t \nG.T  \n", "E T\t ", 1, "G.T  ", 1, 1},
        {"byte zero", "E\0TT\nGT\n"s, "E", 0, "GT", 1, 1},
        {"CR no limite de 99", l98 + "\r\n", l98 + "\r", 97, "", 0, 0},
        {"CR no meio", "E\rT\nG\n", "E\rT", 1, "G", 0, 1},
        {"so o CR sai", "E.T\t\r\nG\xE9\r\n", "E.T\t", 1, "G\xE9", 0, 1},
        {"duas entradas", "E\nETG\n", "E", 0, "ETG", 1, 0},
        /* not opened, or not read: nothing touched, not even a count */
        {"sem ficheiro", SEM, "..T", 1, "..G", 7, 0},
        {"pasta", PASTA, "..T", 1, "..G", 7, 0},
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
        escrito();
        EXPECT_EQ(brelvina.nivel1.salas, caso.nivel1);
        EXPECT_EQ(brelvina.nivel1.tesouros, caso.tesouros1);
        EXPECT_EQ(brelvina.nivel2.salas, caso.nivel2);
        EXPECT_EQ(brelvina.nivel2.tesouros, caso.tesouros2);
        EXPECT_EQ(brelvina.isConfig, caso.isConfig);
    }
}

TEST_F(NaPastaNova, NuncaEscritoEFechadoDepoisDeLer)
{
    const std::string conteudo = "ETG\nS\nresto\n";
    gravarFicheiro("brelvina.cfg", conteudo);
    for (int i = 0; i < 3; i++)
        lerNiveisDeFicheiro();
    EXPECT_EQ(lerFicheiro("brelvina.cfg"), conteudo);
    EXPECT_EQ(brelvina.isConfig, 1);
}

} // namespace
