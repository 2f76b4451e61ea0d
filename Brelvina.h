// SPDX-License-Identifier: BSD-2-Clause
/*
 * Jogo da Brelvina: two levels, each a single row of rooms, and a player who
 * jumps left and right collecting every treasure on the way to the goal.
 *
 * This header holds the game record and the operations of the game module,
 * together with the small console layer through which the game and the menu
 * read and write everything.
 */
#ifndef BRELVINA_H
#define BRELVINA_H

#include <cstddef>
#include <cstring>

/* ---------------------------------------------------------------------------
 * The game record
 * ------------------------------------------------------------------------- */

/* Room symbols; every other character is an empty room. */
const char SALA_ENTRADA = 'E';
const char SALA_TESOURO = 'T';
const char SALA_META = 'G';
const char SALA_ESCADA = 'S';
const char SALA_MINA = 'M';
const char SALA_VAZIA = '.';

/* A layout holds at most this many rooms, plus its terminating zero. */
const int MAX_SALAS = 99;

/* One level: a zero-terminated row of rooms and its treasure count. */
struct Nivel {
    char salas[MAX_SALAS + 1];
    int tesouros;
};

/* The pair of levels a game is played on, and whether they passed validation. */
struct Brelvina {
    Nivel nivel1;
    Nivel nivel2;
    int isConfig;
};

/* The one game record; it starts all zero: empty levels, not configured. */
extern Brelvina brelvina;

/* Puts the record back as it is at program start (tests and the fuzzer). */
void reiniciarBrelvina();

/* ---------------------------------------------------------------------------
 * The game module's operations, in the order the menu offers them
 * ------------------------------------------------------------------------- */

int validarAmbosNiveis();
void configBrelvina1();
void configBrelvina2();
void lerNiveisDeFicheiro();
int verificarLimites(const Nivel &nivel, int posicao);
void jogarBrelvina();
void mostrarPontuacoes();

/* The menu loop, defined beside main; it returns the exit status. */
int correrMenu();

/* ---------------------------------------------------------------------------
 * Console layer
 *
 * Input is one stream of whitespace-separated tokens, read from a descriptor
 * into a buffer of the console's own.  Output is gathered in another buffer
 * and written out whenever the program is about to wait for input, so a
 * prompt is always on screen before the game blocks, while a scripted
 * session that has its answers waiting is not slowed by a write per token.
 * ------------------------------------------------------------------------- */

/* What a read of one token found. */
enum Leitura {
    LIDO,       /* a token was read */
    NAO_NUMERO, /* an integer was wanted and the token did not start with one */
    FIM         /* the input had ended before any token */
};

/* Reads the console from standard input and writes it to standard output. */
void usarConsolaPadrao();
/* Reads the console from one descriptor and writes it to another. */
void ligarConsola(int entrada, int saida);
/* Writes out whatever output is still buffered. */
void descarregarSaida();
/*
 * Writes out the last of the output and says on standard error why the run
 * could not read its input or write its output, if so.  Returns the exit
 * status: 0, or 1 after such a fault.
 */
int fecharConsola();

/*
 * The console's state.  Only the console layer reads or changes it; it is
 * declared here so that the common write below can be inlined wherever a
 * text is written, which makes the copy of a literal a few moves.
 */
const std::size_t TAMANHO_BUFFER = 1 << 16;

struct Consola {
    int entrada;             /* descriptor of the player's input */
    int saida;               /* descriptor of the game's output */
    int terminou;            /* a token read has found the input ended */
    int semMaisEntrada;      /* no byte will come again: end of input or a fault */
    int erroLeitura;         /* errno of the read that failed, or 0 */
    int erroEscrita;         /* errno of the write that failed, or 0 */
    std::size_t inicio, fim; /* the bytes read and not yet taken */
    std::size_t usados;      /* bytes waiting in saidaPendente */
    char entradaLida[TAMANHO_BUFFER];
    char saidaPendente[TAMANHO_BUFFER];
};

extern Consola consola;

/* Writes bytes that do not fit in what is left of the output buffer. */
void escreverComEspaco(const char *bytes, std::size_t tamanho);

/* Writes bytes as they stand; the game's texts go through escrever below. */
inline void escreverBytes(const char *bytes, std::size_t tamanho)
{
    if (tamanho > sizeof consola.saidaPendente - consola.usados) {
        escreverComEspaco(bytes, tamanho);
        return;
    }
    std::memcpy(consola.saidaPendente + consola.usados, bytes, tamanho);
    consola.usados += tamanho;
}

/* Writes a text; inline, so the length of a literal is known when compiled. */
inline void escrever(const char *texto) { escreverBytes(texto, std::strlen(texto)); }
void escreverNumero(int numero);

/* Reads one integer, as a formatted read does; out of range saturates. */
Leitura lerInteiro(int &numero);
/*
 * Reads one word into destino, which holds capacidade bytes: as much of the
 * word as fits, and a terminating zero.  comprimento is the length of the
 * whole word, so a caller can tell a word that did not fit.
 */
Leitura lerPalavra(char *destino, int capacidade, int &comprimento);
/* 1 once a read has found the input ended. */
int entradaTerminou();

#endif
