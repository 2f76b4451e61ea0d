// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game module of Jogo da Brelvina.
 *
 * It reads top-down in the order a player meets things: the game record,
 * the rule that judges a pair of levels, level entry at the console, the
 * level file, and last the game itself.  What the player types and sees goes
 * through the console's calls (Consola.h); the level file is read with the
 * standard library's fopen and fgets.
 */
#include "Brelvina.h"

#include "Consola.h"

#include <climits>
#include <cstdio>
#include <cstring>

/* ===========================================================================
 * The game record
 * ========================================================================= */

Brelvina brelvina;

/* Sets a level's treasure count from its layout as it now stands. */
static void recontarTesouros(Nivel &nivel)
{
    nivel.tesouros = 0;
    for (const char *sala = nivel.salas; *sala != '\0'; sala++)
        if (*sala == SALA_TESOURO)
            nivel.tesouros++;
}

/* ===========================================================================
 * Validation of the pair
 * ========================================================================= */

/*
 * Judges the two layouts together: valid with exactly one entrance, at least
 * one treasure and at least one goal, wherever they stand.  Says so itself
 * only when there is more than one entrance.
 */
int validarAmbosNiveis()
{
    int temEntrada = 0;
    int temTesouro = 0;
    int temMeta = 0;
    int totalEntrada = 0;
    const char *layouts[] = {brelvina.nivel1.salas, brelvina.nivel2.salas};
    for (const char *layout : layouts) {
        for (const char *sala = layout; *sala != '\0'; sala++) {
            if (*sala == SALA_ENTRADA) {
                temEntrada = 1;
                totalEntrada++;
            } else if (*sala == SALA_TESOURO) {
                temTesouro = 1;
            } else if (*sala == SALA_META) {
                temMeta = 1;
            }
        }
    }
    if (totalEntrada > 1) {
        escrever("\nErro: Os niveis 1 e 2 juntos devem conter apenas um 'E' (Entrada).\n");
        return 0;
    }
    return temEntrada && temTesouro && temMeta;
}

/*
 * Validates the pair and marks the record configured or not; on a refusal it
 * prints the notice that both the console and the level file share.
 * Returns the verdict, so the caller can print its own success line.
 */
static int julgarNiveis()
{
    if (validarAmbosNiveis() != 0) {
        brelvina.isConfig = 1;
        return 1;
    }
    escrever("\nErro: Os niveis 1 e 2 juntos devem conter pelo menos um 'E' (Entrada), "
             "um 'T' (Tesouro) e um 'G' (Meta).\n");
    escrever("Por favor, configure os niveis novamente.\n");
    brelvina.isConfig = 0;
    return 0;
}

/* ===========================================================================
 * Level entry at the console
 * ========================================================================= */

/*
 * Reads one layout typed at the console into a level and recounts its
 * treasures.  A layout too long for a level is refused whole and the level
 * keeps what it had.  Returns 1 when the layout was stored.
 */
static int lerLayout(Nivel &nivel)
{
    char layout[MAX_SALAS + 1];
    int comprimento = 0;
    if (lerPalavra(layout, (int)sizeof layout, comprimento) == FIM)
        return 0;
    if (comprimento > MAX_SALAS) {
        escrever("Erro: O layout deve ter no maximo ");
        escreverNumero(MAX_SALAS);
        escrever(" salas.\n");
        return 0;
    }
    std::memcpy(nivel.salas, layout, (std::size_t)comprimento + 1);
    recontarTesouros(nivel);
    return 1;
}

/*
 * What entering either level does: its prompt, the layout read and counted,
 * its success line.  Returns 1 when the layout was stored.
 */
static int configurarNivel(Nivel &nivel, const char *pedido, const char *sucesso)
{
    escrever(pedido);
    if (!lerLayout(nivel))
        return 0;
    escrever(sucesso);
    return 1;
}

/* Level 1 typed at the console; the pair is not judged again. */
void configBrelvina1()
{
    configurarNivel(brelvina.nivel1,
                    "Configurar nivel 1. Insira o layout das salas (ex: E..T.S.G): ",
                    "Nivel 1 configurado com sucesso!\n");
}

/* Level 2 typed at the console, then the pair judged. */
void configBrelvina2()
{
    if (!configurarNivel(brelvina.nivel2,
                         "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): ",
                         "Nivel 2 configurado com sucesso!\n"))
        return;
    if (julgarNiveis())
        escrever("Os niveis estao configurados corretamente.\n");
}

/* ===========================================================================
 * The level file
 * ========================================================================= */

/* Writes one of the loader's lines, which all name the file. */
static void escreverComNome(const char *antes, const char *nomeFicheiro, const char *depois)
{
    escrever(antes);
    escrever(nomeFicheiro);
    escrever(depois);
}

/*
 * Ends a layout at its first line feed.  A carriage return just before it
 * goes too, so a file saved with CRLF line ends loads like one with LF.
 */
static void cortarFimDeLinha(char *salas)
{
    char *fim = std::strchr(salas, '\n');
    if (fim == nullptr)
        return;
    if (fim > salas && fim[-1] == '\r')
        fim--;
    *fim = '\0';
}

/*
 * Reads the file's next line into a level: at most MAX_SALAS bytes, up to
 * and including a line feed.  At the end of the file the level keeps what it
 * had; either way its treasures are counted anew.
 */
static void lerLinha(std::FILE *file, Nivel &nivel)
{
    if (std::fgets(nivel.salas, (int)sizeof nivel.salas, file) != nullptr)
        cortarFimDeLinha(nivel.salas);
    recontarTesouros(nivel);
}

/*
 * Loads both levels from the level file in the working directory, then
 * judges the pair.  The lines are read into copies of the levels first: a
 * file that opens but cannot be read (a directory, say) is answered as one
 * that cannot be opened, with both levels and their counts as they were and
 * the record marked not configured.
 */
void lerNiveisDeFicheiro()
{
    const char *const nomeFicheiro = "brelvina.cfg";
    escreverComNome("Procurando pelo ficheiro '", nomeFicheiro, "'...\n");
    /* opening can wait, for a FIFO or a slow disk */
    if (!podeEsperar())
        return;
    std::FILE *file = std::fopen(nomeFicheiro, "r");
    Nivel lido1 = brelvina.nivel1;
    Nivel lido2 = brelvina.nivel2;
    int lidos = 0;
    if (file != nullptr) {
        lerLinha(file, lido1);
        lerLinha(file, lido2);
        lidos = !std::ferror(file);
        std::fclose(file);
    }
    if (!lidos) {
        escreverComNome("Erro ao abrir o ficheiro '", nomeFicheiro, "'!\n");
        brelvina.isConfig = 0;
        return;
    }
    brelvina.nivel1 = lido1;
    brelvina.nivel2 = lido2;
    if (julgarNiveis())
        escreverComNome("Os niveis foram lidos e configurados corretamente a partir de '",
                        nomeFicheiro, "'.\n");
}

/* ===========================================================================
 * The game
 * ========================================================================= */

/*
 * One game in progress.  It plays on copies of the two levels, taken when it
 * starts, so the treasures it collects leave the record as it was configured
 * and the next game can be won again.
 */
struct Jogo {
    Nivel niveis[2];
    int jogoAtivo;
    int nivelAtual;
    int posicaoAtual;
    int tesourosColetados;
    int totalTesouros;
};

/* The game's copy of the level with that number, 1 or 2. */
static Nivel &nivelDe(Jogo &jogo, int numero) { return jogo.niveis[numero - 1]; }

/* Index of a room symbol's first or last room in a level, or -1. */
static int primeiraSala(const Nivel &nivel, char simbolo)
{
    const char *sala = std::strchr(nivel.salas, simbolo);
    return sala == nullptr ? -1 : (int)(sala - nivel.salas);
}

static int ultimaSala(const Nivel &nivel, char simbolo)
{
    const char *sala = std::strrchr(nivel.salas, simbolo);
    return sala == nullptr ? -1 : (int)(sala - nivel.salas);
}

/* Shows the level being played, the position and the tally, then asks. */
static void mostrarEstado(Jogo &jogo)
{
    escrever("\nNivel ");
    escreverNumero(jogo.nivelAtual);
    escrever(": ");
    escrever(nivelDe(jogo, jogo.nivelAtual).salas);
    escrever("\nPosicao: ");
    escreverNumero(jogo.posicaoAtual);
    escrever(" | Tesouros: ");
    escreverNumero(jogo.tesourosColetados);
    escrever("/");
    escreverNumero(jogo.totalTesouros);
    escrever("\nMovimento (formato: 'right #' ou 'left #'): ");
}

/* +1 for "right", -1 for "left", 0 for any other word; letter case counts. */
static int sentidoDe(const char *direcao, int comprimento)
{
    if (comprimento == 5 && std::memcmp(direcao, "right", 5) == 0)
        return 1;
    if (comprimento == 4 && std::memcmp(direcao, "left", 4) == 0)
        return -1;
    return 0;
}

/* The room a jump reaches; a jump beyond the range of an int stops at it. */
static int alvoDoSalto(int posicao, int sentido, int casas)
{
    long long alvo = posicao + sentido * (long long)casas;
    if (alvo > INT_MAX)
        return INT_MAX;
    if (alvo < INT_MIN)
        return INT_MIN;
    return (int)alvo;
}

/*
 * Reads one move, a direction word and a number of rooms, and works out its
 * target.  A word or a count that makes no move is answered here and leaves
 * the target on the current room.  Returns 0 when the input ended first.
 */
static int lerMovimento(const Jogo &jogo, int &novaPosicao)
{
    char direcao[10];
    int comprimento = 0;
    int casas = 0;
    if (lerPalavra(direcao, (int)sizeof direcao, comprimento) == FIM)
        return 0;
    Leitura lida = lerInteiro(casas);
    if (lida == FIM)
        return 0;
    novaPosicao = jogo.posicaoAtual;
    int sentido = sentidoDe(direcao, comprimento);
    if (sentido == 0)
        escrever("Direcao invalida! Use 'right #' ou 'left #'.\n");
    else if (lida == NAO_NUMERO)
        escrever("Numero de casas invalido! Use 'right #' ou 'left #'.\n");
    else
        novaPosicao = alvoDoSalto(jogo.posicaoAtual, sentido, casas);
    return 1;
}

/* Moves the player to the target when it is a room of the level. */
static void moverJogador(Jogo &jogo, int novaPosicao)
{
    if (verificarLimites(nivelDe(jogo, jogo.nivelAtual), novaPosicao))
        jogo.posicaoAtual = novaPosicao;
    else
        escrever("Movimento invalido! Fora dos limites do nivel.\n");
}

/* Takes the player to the first stairs of the other level, if it has any. */
static void usarEscada(Jogo &jogo)
{
    escrever("Escada encontrada! Mudando de nivel.\n");
    int outro = jogo.nivelAtual == 1 ? 2 : 1;
    const Nivel &proximoNivel = nivelDe(jogo, outro);
    int novaPosicaoEscada = primeiraSala(proximoNivel, SALA_ESCADA);
    if (novaPosicaoEscada == -1) {
        escrever("Erro: Escada nao encontrada no outro nivel!\n");
        return;
    }
    jogo.posicaoAtual = novaPosicaoEscada;
    jogo.nivelAtual = outro;
    escrever("Voce entrou no nivel ");
    escreverNumero(outro);
    escrever("!\n");
}

/* The room the player stands on takes effect, moved or not. */
static void aplicarSala(Jogo &jogo)
{
    char &sala = nivelDe(jogo, jogo.nivelAtual).salas[jogo.posicaoAtual];
    switch (sala) {
    case SALA_TESOURO:
        escrever("Voce encontrou um tesouro!\n");
        jogo.tesourosColetados++;
        sala = SALA_VAZIA;
        break;
    case SALA_MINA:
        escrever("Voce caiu em uma mina! Fim do jogo.\n");
        jogo.jogoAtivo = 0;
        break;
    case SALA_ESCADA:
        usarEscada(jogo);
        break;
    case SALA_META:
        if (jogo.tesourosColetados == jogo.totalTesouros) {
            escrever("Parabens! Voce conseguiu completar o jogo com todos os tesouros.\n");
            jogo.jogoAtivo = 0;
        } else {
            escrever("Voce precisa coletar todos os tesouros antes de alcancar a meta.\n");
        }
        break;
    default:
        break;
    }
}

/* 1 when posicao is the index of a room of the level, else 0. */
int verificarLimites(const Nivel &nivel, int posicao)
{
    return posicao >= 0 && posicao < (int)std::strlen(nivel.salas);
}

/*
 * Plays one game from the last entrance of level 1 until a mine, or the goal
 * with every treasure, ends it.  Returns early when the input ends, since a
 * game has no other way out.
 */
void jogarBrelvina()
{
    if (!brelvina.isConfig) {
        escrever("Erro: Os niveis ainda nao foram configurados.\n");
        return;
    }
    Jogo jogo;
    jogo.niveis[0] = brelvina.nivel1;
    jogo.niveis[1] = brelvina.nivel2;
    jogo.jogoAtivo = 1;
    jogo.nivelAtual = 1;
    jogo.posicaoAtual = ultimaSala(jogo.niveis[0], SALA_ENTRADA);
    jogo.tesourosColetados = 0;
    jogo.totalTesouros = brelvina.nivel1.tesouros + brelvina.nivel2.tesouros;
    if (jogo.posicaoAtual == -1) {
        escrever("Erro: Nao foi poss\xEDvel encontrar a posi\xE7\xE3o inicial (E).\n");
        return;
    }
    while (jogo.jogoAtivo) {
        mostrarEstado(jogo);
        int novaPosicao = 0;
        if (!lerMovimento(jogo, novaPosicao))
            return;
        moverJogador(jogo, novaPosicao);
        aplicarSala(jogo);
    }
}

/* The score notice: scores are not kept. */
void mostrarPontuacoes()
{
    escrever("Pontuacoes nao armazenadas permanentemente neste exemplo.\n");
}
