// SPDX-License-Identifier: BSD-2-Clause
/*
 * Jogo da Brelvina: two levels, each a single row of rooms, and a player who
 * jumps left and right collecting every treasure on the way to the goal.
 *
 * This header holds the game record and the operations of the game module.
 * What the player types and sees goes through the console (Consola.h); the
 * level file is read with the standard library.
 */
#ifndef BRELVINA_H
#define BRELVINA_H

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

/* ---------------------------------------------------------------------------
 * The game module's operations, in the order the source defines them
 * ------------------------------------------------------------------------- */

int validarAmbosNiveis();
void configBrelvina1();
void configBrelvina2();
void lerNiveisDeFicheiro();
int verificarLimites(const Nivel &nivel, int posicao);
void jogarBrelvina();
void mostrarPontuacoes();

#endif
