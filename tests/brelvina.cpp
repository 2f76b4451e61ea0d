// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game module's operations run in-process, with the console tied to
 * scratch files and the record put back to its start between cases, so a
 * case can look straight at the record as well as at what was written.
 */
#include "Brelvina.h"

#include "Consola.h"
#include "ajuda.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using namespace ajuda;

namespace {

class Modulo : public NaConsola {
protected:
    void SetUp() override
    {
        reiniciarBrelvina();
        NaConsola::SetUp();
    }
};

void definir(Nivel &nivel, const char *salas)
{
    std::strcpy(nivel.salas, salas);
    nivel.tesouros = contarTesouros(salas);
}

/* ---- Validation ---------------------------------------------------------- */

struct CasoValidacao {
    const char *nivel1;
    const char *nivel2;
    int valido;
    const char *mensagem;
};

TEST_F(Modulo, ValidacaoDoPar)
{
    const CasoValidacao casos[] = {
        {"E..T.S.G", "..S.T.M", 1, ""},
        {"", "ETG", 1, ""},
        {"GTE", "", 1, ""},
        {"..T.S", "E.S.G", 1, ""},
        {"\xE9T\x01", "E G", 1, ""},
        {"E.T.S", "E.S.G", 0, UMA_ENTRADA},
        {"EE", "", 0, UMA_ENTRADA},
        {"ETGE", "", 0, UMA_ENTRADA},
        {"E...G", "..S..", 0, ""},
        {"", "..S.G", 0, ""},
        {"", "e.t.g", 0, ""},
        {"", "", 0, ""},
        {"ET", "SM", 0, ""},
    };
    for (const CasoValidacao &caso : casos) {
        SCOPED_TRACE(std::string(caso.nivel1) + " / " + caso.nivel2);
        reiniciarBrelvina();
        definir(brelvina.nivel1, caso.nivel1);
        definir(brelvina.nivel2, caso.nivel2);
        Brelvina antes = brelvina;
        EXPECT_EQ(validarAmbosNiveis(), caso.valido);
        EXPECT_EQ(escrito(), caso.mensagem);
        EXPECT_EQ(std::memcmp(&antes, &brelvina, sizeof brelvina), 0);
    }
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

/*
 * The 99-room bound of a typed layout, from both sides and for both levels:
 * what the level holds and counts afterwards, and what follows the layout
 * still waits in the input.  Every case starts from level 1 "E.T" and level
 * 2 "G", configured.
 */
struct CasoLimite {
    int nivel;
    std::string antes; /* typed into the level first, if not empty */
    std::string layout;
    bool guardado;
    int isConfig;
};

TEST_F(Modulo, LimiteDe99Salas)
{
    const std::string l99 = "E" + std::string(97, 'T') + "G";
    const CasoLimite casos[] = {
        {1, "", std::string(96, 'T') + "G", true, 1},
        {1, "", std::string(97, 'T') + "G", true, 1},
        {1, "", std::string(98, 'T') + "G", true, 1},
        {1, "", std::string(99, 'T') + "G", false, 1},
        {1, l99, std::string(97, '.') + "G", true, 1}, /* no room of the 99 shows through */
        {2, "", l99.substr(1), true, 1},
        {2, "", std::string(100, 'T'), false, 1},
        {2, "", std::string(5000, 'E'), false, 1},
    };
    for (const CasoLimite &caso : casos) {
        SCOPED_TRACE(std::to_string(caso.nivel) + ": " + std::to_string(caso.layout.size()));
        reiniciarBrelvina();
        definir(brelvina.nivel1, "E.T");
        definir(brelvina.nivel2, "G");
        brelvina.isConfig = 1;
        Nivel &nivel = caso.nivel == 1 ? brelvina.nivel1 : brelvina.nivel2;
        const std::string &pedido = caso.nivel == 1 ? CFG1 : CFG2;
        const std::string &sucesso = caso.nivel == 1 ? OK1 : OK2 VALIDO;
        if (!caso.antes.empty()) {
            digitar(caso.antes);
            caso.nivel == 1 ? configBrelvina1() : configBrelvina2();
        }
        const Nivel antes = nivel;
        digitar(caso.layout + " 5");
        caso.nivel == 1 ? configBrelvina1() : configBrelvina2();
        EXPECT_EQ(escrito(), pedido + (caso.guardado ? sucesso : LONGO));
        EXPECT_EQ(nivel.salas, caso.guardado ? caso.layout : std::string(antes.salas));
        EXPECT_EQ(nivel.tesouros, contarTesouros(nivel.salas));
        EXPECT_EQ(brelvina.isConfig, caso.isConfig);
        int opcao = 0;
        EXPECT_EQ(lerInteiro(opcao), LIDO);
        EXPECT_EQ(opcao, 5);
    }
}

TEST_F(Modulo, ByteZeroTerminaOLayoutDigitado)
{
    digitar("T\0TTx "s + std::string(97, '.'));
    configBrelvina1();
    EXPECT_STREQ(brelvina.nivel1.salas, "T");
    EXPECT_EQ(brelvina.nivel1.tesouros, 1);
    /* the bound counts the whole word, zero byte included */
    digitar("T\0"s + std::string(98, '.'));
    configBrelvina1();
    EXPECT_STREQ(brelvina.nivel1.salas, "T");
    EXPECT_NE(escrito().find("no maximo 99 salas"), std::string::npos);
}

TEST_F(Modulo, FimDaEntradaNoLayoutNaoGuardaNada)
{
    definir(brelvina.nivel2, "ETG");
    brelvina.isConfig = 1;
    digitar("  \n");
    configBrelvina2();
    EXPECT_EQ(escrito(), "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): ");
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
        reiniciarBrelvina();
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
    EXPECT_EQ(escrito(), "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): "
                         "Nivel 2 configurado com sucesso!\n"s +
                             UMA_ENTRADA + AVISO);
    EXPECT_STREQ(brelvina.nivel1.salas, "TT.E");
    EXPECT_EQ(brelvina.nivel1.tesouros, 2);
    EXPECT_STREQ(brelvina.nivel2.salas, "E.T");
    EXPECT_EQ(brelvina.nivel2.tesouros, 1);
    EXPECT_EQ(brelvina.isConfig, 0);
}

/* ---- The game ------------------------------------------------------------ */

TEST_F(Modulo, LimitesDoNivel)
{
    Nivel nivel{};
    definir(nivel, "E..T");
    const struct {
        int posicao;
        int dentro;
    } casos[] = {{INT_MIN, 0}, {-1, 0}, {0, 1}, {3, 1}, {4, 0}, {99, 0}, {INT_MAX, 0}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.posicao);
        EXPECT_EQ(verificarLimites(nivel, caso.posicao), caso.dentro);
    }
    Nivel vazio{};
    EXPECT_EQ(verificarLimites(vazio, 0), 0);
    EXPECT_EQ(escrito(), "");
}

TEST_F(Modulo, JogoNaoMudaORegisto)
{
    definir(brelvina.nivel1, "ETS.M");
    definir(brelvina.nivel2, "TSG");
    brelvina.isConfig = 1;
    Brelvina antes = brelvina;
    digitar("right 1 right 1 right 1 left 2 right 2");
    jogarBrelvina();
    std::string jogo = escrito();
    EXPECT_NE(jogo.find("Parabens!"), std::string::npos) << jogo;
    EXPECT_EQ(std::memcmp(&antes, &brelvina, sizeof brelvina), 0);
    EXPECT_EQ(entradaTerminou(), 0);
}

TEST_F(Modulo, PontuacoesEmQualquerEstado)
{
    const char *const linha = "Pontuacoes nao armazenadas permanentemente neste exemplo.\n";
    mostrarPontuacoes();
    EXPECT_EQ(escrito(), linha);
    definir(brelvina.nivel1, "ETG");
    brelvina.isConfig = 1;
    mostrarPontuacoes();
    EXPECT_EQ(escrito(), linha);
}

/* ---- The level file ------------------------------------------------------ */

/* Each case runs in a fresh working directory of its own. */
class Ficheiro : public Modulo {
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
    std::string nivel2;
    int isConfig;
};

TEST_F(Ficheiro, OQueAsDuasLeiturasDao)
{
    const std::string l98 = std::string(97, 'T') + "E";
    const std::string l99 = "E" + std::string(98, '.');
    const std::string l150 = "E" + std::string(98, '.') + "G" + std::string(49, 'T') + "G";
    /* Before every load: level 1 "..T", level 2 "..G", configured, and a
     * stale count on level 2 that a load must put right. */
    const CasoFicheiro casos[] = {
        {"duas linhas", "E.T\n.SG\nEEE\n", "E.T", ".SG", 1},
        {"primeira de 98", l98 + "\nG.S\n", l98, "G.S", 1},
        {"primeira de 99", l99 + "\nTG\n", l99, "", 0},
        {"primeira de 150", l150 + "\nxx\n", l150.substr(0, 99), l150.substr(99), 1},
        {"segunda de mais de 99", "E\n" + std::string(120, 'T') + "G\n", "E", std::string(99, 'T'),
         0},
        {"so uma linha", "ET\n", "ET", "..G", 1},
        {"so uma linha sem fim", "E.T", "E.T", "..G", 1},
        {"so uma linha de 99", l99, l99, "..G", 0},
        {"vazio", "", "..T", "..G", 0},
        {"linha vazia", "\nETG\n", "", "ETG", 1},
        {"espacos ficam", "E T\t \nG.T  \n", "E T\t ", "G.T  ", 1},
        {"byte zero", "E\0TT\nGT\n"s, "E", "GT", 1},
        {"CRLF", "E.T\r\n.SG\r\n", "E.T", ".SG", 1},
        {"CR no limite de 99", l98 + "\r\n", l98 + "\r", "", 0},
        {"CR no meio", "E\rT\nG\n", "E\rT", "G", 1},
        {"tab e byte alto no fim", "E.T\t\nG\xE9\n", "E.T\t", "G\xE9", 1},
        {"so o CR sai", "E.T\t\r\nG\xE9\r\n", "E.T\t", "G\xE9", 1},
        {"duas entradas", "E\nETG\n", "E", "ETG", 0},
        {"sem ficheiro", SEM, "..T", "..G", 0},
        {"pasta", PASTA, "..T", "..G", 0},
    };
    for (const CasoFicheiro &caso : casos) {
        SCOPED_TRACE(caso.nome);
        reiniciarBrelvina();
        definir(brelvina.nivel1, "..T");
        definir(brelvina.nivel2, "..G");
        brelvina.nivel2.tesouros = 7;
        brelvina.isConfig = 1;
        std::filesystem::remove_all("brelvina.cfg");
        if (caso.conteudo == PASTA) {
            ASSERT_EQ(mkdir("brelvina.cfg", 0755), 0);
        } else if (caso.conteudo != SEM)
            escreverTudo("brelvina.cfg", caso.conteudo);
        lerNiveisDeFicheiro();
        escrito();
        EXPECT_EQ(brelvina.nivel1.salas, caso.nivel1);
        EXPECT_EQ(brelvina.nivel2.salas, caso.nivel2);
        EXPECT_EQ(brelvina.isConfig, caso.isConfig);
        int naoAbriu = caso.conteudo == SEM || caso.conteudo == PASTA;
        for (const Nivel *nivel : {&brelvina.nivel1, &brelvina.nivel2}) {
            int tesouros = contarTesouros(nivel->salas);
            if (nivel == &brelvina.nivel2 && naoAbriu)
                tesouros = 7; /* not opened: nothing touched, not even a count */
            EXPECT_EQ(nivel->tesouros, tesouros);
        }
    }
}

TEST_F(Ficheiro, NuncaEscritoEFechadoDepoisDeLer)
{
    const std::string conteudo = "ETG\nS\nresto\n";
    escreverTudo("brelvina.cfg", conteudo);
    for (int i = 0; i < 3; i++)
        lerNiveisDeFicheiro();
    EXPECT_EQ(lerTudo("brelvina.cfg"), conteudo);
    EXPECT_EQ(brelvina.isConfig, 1);
}

} // namespace
