// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console of Jogo da Brelvina: every byte the game and the menu read or
 * write passes through here.
 *
 * Input is one stream of whitespace-separated tokens.  Output is gathered in
 * a buffer and written out before every read of the input, so a prompt is
 * always on screen before the game can wait for its answer.  The end of the
 * input stays ended, and a descriptor that fails stops the input; nothing is
 * thrown, and fecharConsola tells the run's exit status.
 */
#ifndef CONSOLA_H
#define CONSOLA_H

#include <cstddef>
#include <cstring>

/* What a read of one token found. */
enum Leitura {
    LIDO,       /* a token was read */
    NAO_NUMERO, /* an integer was wanted and the token did not start with one */
    FIM         /* the input had ended before any token */
};

/* Reads the console from standard input and writes it to standard output. */
void usarConsolaPadrao();
/* Reads the console from one descriptor and writes it to another, afresh. */
void ligarConsola(int entrada, int saida);
/* Writes out whatever output is still buffered. */
void descarregarSaida();
/* 1 once the output could not be written: nothing said now can be seen. */
int saidaFalhou();
/* 1 once a read has found the input ended. */
int entradaTerminou();
/*
 * Writes out the last of the output and says on standard error why the run
 * could not read its input or write its output, if so.  Returns the exit
 * status: 0, or 1 after such a fault.
 */
int fecharConsola();

/* Reads one integer, as a formatted read does; out of range saturates. */
Leitura lerInteiro(int &numero);
/*
 * Reads one word into destino, which holds capacidade bytes: as much of the
 * word as fits, and a terminating zero.  comprimento is the length of the
 * whole word, so a caller can tell a word that did not fit.
 */
Leitura lerPalavra(char *destino, int capacidade, int &comprimento);

/* Writes a number in decimal. */
void escreverNumero(int numero);

/*
 * The output buffer and its fill, and nothing else of the console's state:
 * they are here, as putc's are in stdio, so that the common write below is
 * inlined wherever a text is written and the copy of a literal is a few
 * moves.  Only the console changes them.
 */
const std::size_t TAMANHO_SAIDA = 1 << 16;

struct SaidaPendente {
    std::size_t usados;
    char bytes[TAMANHO_SAIDA];
};

extern SaidaPendente saidaPendente;

/* Writes bytes that do not fit in what is left of the output buffer. */
void escreverAlemDoBuffer(const char *bytes, std::size_t tamanho);

/* Writes bytes as they stand. */
inline void escreverBytes(const char *bytes, std::size_t tamanho)
{
    if (tamanho > TAMANHO_SAIDA - saidaPendente.usados) {
        escreverAlemDoBuffer(bytes, tamanho);
        return;
    }
    std::memcpy(saidaPendente.bytes + saidaPendente.usados, bytes, tamanho);
    saidaPendente.usados += tamanho;
}

/* Writes a text; inline, so the length of a literal is known when compiled. */
inline void escrever(const char *texto) { escreverBytes(texto, std::strlen(texto)); }

#endif
