// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game module's operations run in-process, with the console tied to
 * string buffers and the record put back to its start between cases, so a
 * case can look straight at the record as well as at what was written.
 */
#include "Brelvina.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

/* A descriptor on an unnamed scratch file, as the game would be given one. */
class Descritor {
public:
    Descritor() : ficheiro(std::tmpfile()) {}
    ~Descritor() { std::fclose(ficheiro); }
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

class Modulo : public ::testing::Test {
protected:
    Descritor entrada;
    Descritor saida;

    void SetUp() override
    {
        reiniciarBrelvina();
        digitar("");
    }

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

/* The treasure rooms of a layout, counted here independently of the game. */
int contarTesouros(const char *salas)
{
    int tesouros = 0;
    for (const char *c = salas; *c; c++)
        tesouros += *c == 'T';
    return tesouros;
}

void definir(Nivel &nivel, const char *salas)
{
    std::strcpy(nivel.salas, salas);
    nivel.tesouros = contarTesouros(salas);
}

const char *const UMA_ENTRADA =
    "\nErro: Os niveis 1 e 2 juntos devem conter apenas um 'E' (Entrada).\n";
const char *const AVISO = "\nErro: Os niveis 1 e 2 juntos devem conter pelo menos um 'E' "
                          "(Entrada), um 'T' (Tesouro) e um 'G' (Meta).\n"
                          "Por favor, configure os niveis novamente.\n";

/* ---- Console reads ------------------------------------------------------- */

struct CasoInteiro {
    const char *digitado;
    Leitura leitura;
    int numero;
    const char *depois; /* the next word left in the input */
};

TEST_F(Modulo, InteiroLidoComoUmaLeituraFormatada)
{
    const CasoInteiro casos[] = {
        {"04", LIDO, 4, "<fim>"},
        {"+4 x", LIDO, 4, "x"},
        {"  \n\t-7\n", LIDO, -7, "<fim>"},
        {"4abc 5", LIDO, 4, "abc"},
        {"2147483647", LIDO, INT_MAX, "<fim>"},
        {"-2147483648", LIDO, INT_MIN, "<fim>"},
        {"2147483648", LIDO, INT_MAX, "<fim>"},
        {"99999999999999999999999999 z", LIDO, INT_MAX, "z"},
        {"-99999999999", LIDO, INT_MIN, "<fim>"},
        {"abc 5", NAO_NUMERO, 0, "5"},
        {"- 3", NAO_NUMERO, 0, "3"},
        {"+-3 y", NAO_NUMERO, 0, "y"},
        {"x4", NAO_NUMERO, 0, "<fim>"},
        {"-", NAO_NUMERO, 0, "<fim>"},
        {"", FIM, 0, "<fim>"},
        {" \n\r\v\f\t ", FIM, 0, "<fim>"},
    };
    for (const CasoInteiro &caso : casos) {
        SCOPED_TRACE(caso.digitado);
        digitar(caso.digitado);
        int numero = 0;
        EXPECT_EQ(lerInteiro(numero), caso.leitura);
        EXPECT_EQ(numero, caso.numero);
        EXPECT_EQ(proximaPalavra(), caso.depois);
        EXPECT_EQ(escrito(), "");
    }
}

TEST_F(Modulo, PalavraQueNaoCabeDizOSeuComprimento)
{
    digitar("  direcaocomprida\nright\n");
    char direcao[10];
    int comprimento = 0;
    ASSERT_EQ(lerPalavra(direcao, (int)sizeof direcao, comprimento), LIDO);
    EXPECT_EQ(comprimento, 15);
    EXPECT_EQ(std::strlen(direcao), 9u);
    ASSERT_EQ(lerPalavra(direcao, (int)sizeof direcao, comprimento), LIDO);
    EXPECT_EQ(comprimento, 5);
    EXPECT_STREQ(direcao, "right");
    EXPECT_EQ(entradaTerminou(), 0);
    EXPECT_EQ(lerPalavra(direcao, (int)sizeof direcao, comprimento), FIM);
    EXPECT_EQ(entradaTerminou(), 1);
}

TEST_F(Modulo, SaidaSaiInteiraEEmOrdem)
{
    /* small pieces across the buffer's end, and one piece larger than it */
    std::string esperado;
    for (int i = 0; i < 20000; i++) {
        escrever("abcdefg");
        esperado += "abcdefg";
    }
    std::string grande(200000, 'x');
    escreverBytes(grande.data(), grande.size());
    escreverNumero(-2147483647 - 1);
    EXPECT_EQ(escrito(), esperado + grande + "-2147483648");
}

TEST_F(Modulo, EntradaTerminadaFicaTerminada)
{
    /* a regular file read at its end gives nothing, but may grow later */
    digitar("5");
    int opcao = 0;
    ASSERT_EQ(lerInteiro(opcao), LIDO);
    EXPECT_EQ(lerInteiro(opcao), FIM);
    ASSERT_EQ(pwrite(entrada.fd(), " 7", 2, 1), 2);
    EXPECT_EQ(lerInteiro(opcao), FIM);
    EXPECT_EQ(proximaPalavra(), "<fim>");
}

TEST_F(Modulo, EntradaAosBocadosLidaComoInteira)
{
    /* a pipe that carries the input one byte per write, against the file */
    const std::string sessao = "1 E.TS.G 2 S.T 4 right 3 right 2 left 2 left 1 right 3 " +
                               std::string(70000, ' ') + "rightrightright 1 right 9";
    digitar(sessao);
    correrMenu();
    const std::string inteira = escrito();

    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    std::thread escritor([&] {
        for (char c : sessao)
            if (write(tubo[1], &c, 1) != 1)
                break;
        close(tubo[1]);
    });
    reiniciarBrelvina();
    ligarConsola(tubo[0], saida.fd());
    correrMenu();
    escritor.join();
    close(tubo[0]);
    EXPECT_EQ(escrito(), inteira);
    EXPECT_NE(inteira.find("Parabens!"), std::string::npos);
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

TEST_F(Modulo, LayoutDe99SalasGuardadoInteiro)
{
    std::string layout = "E" + std::string(97, 'T') + "G";
    digitar(layout);
    configBrelvina2();
    EXPECT_EQ(brelvina.nivel2.salas, layout);
    EXPECT_EQ(brelvina.nivel2.tesouros, 97);
    EXPECT_EQ(brelvina.isConfig, 1);
}

TEST_F(Modulo, LimiteDoLayoutDosDoisLados)
{
    for (int salas : {97, 98, 99, 100}) {
        SCOPED_TRACE(salas);
        reiniciarBrelvina();
        definir(brelvina.nivel1, "E.T");
        const std::string layout = std::string((std::size_t)salas - 1, 'T') + "G";
        digitar(layout + " 5");
        configBrelvina1();
        const bool cabe = salas <= 99;
        EXPECT_EQ(brelvina.nivel1.salas, cabe ? layout : "E.T");
        EXPECT_EQ(brelvina.nivel1.tesouros, cabe ? salas - 1 : 1);
        EXPECT_EQ(escrito().find("no maximo 99 salas") == std::string::npos, cabe);
        int opcao = 0;
        EXPECT_EQ(lerInteiro(opcao), LIDO);
        EXPECT_EQ(opcao, 5);
    }
}

TEST_F(Modulo, LayoutCompridoDemaisDeixaONivelComoEstava)
{
    definir(brelvina.nivel1, "E.T");
    definir(brelvina.nivel2, "G");
    brelvina.isConfig = 1;
    digitar(std::string(100, 'T') + " 5");
    configBrelvina2();
    EXPECT_EQ(escrito(), "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): "
                         "Erro: O layout deve ter no maximo 99 salas.\n");
    EXPECT_STREQ(brelvina.nivel2.salas, "G");
    EXPECT_EQ(brelvina.nivel2.tesouros, 0);
    EXPECT_EQ(brelvina.isConfig, 1);
    int opcao = 0;
    EXPECT_EQ(lerInteiro(opcao), LIDO);
    EXPECT_EQ(opcao, 5);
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
    std::string pasta;
    std::string antes;

    void SetUp() override
    {
        Modulo::SetUp();
        char modelo[] = "/tmp/brelvina-ficheiro-XXXXXX";
        ASSERT_NE(mkdtemp(modelo), nullptr);
        pasta = modelo;
        char atual[4096];
        ASSERT_NE(getcwd(atual, sizeof atual), nullptr);
        antes = atual;
        ASSERT_EQ(chdir(pasta.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(antes.c_str()), 0);
        std::system(("rm -rf '" + pasta + "'").c_str());
    }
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
        std::system("rm -rf brelvina.cfg");
        if (caso.conteudo == PASTA)
            ASSERT_EQ(mkdir("brelvina.cfg", 0755), 0);
        else if (caso.conteudo != SEM)
            std::ofstream("brelvina.cfg", std::ios::binary) << caso.conteudo;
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
    std::ofstream("brelvina.cfg", std::ios::binary) << conteudo;
    for (int i = 0; i < 3; i++)
        lerNiveisDeFicheiro();
    std::ifstream lido("brelvina.cfg", std::ios::binary);
    std::ostringstream bytes;
    bytes << lido.rdbuf();
    EXPECT_EQ(bytes.str(), conteudo);
    EXPECT_EQ(brelvina.isConfig, 1);
}

} // namespace
