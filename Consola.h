// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console of Jogo da Brelvina: every byte the player types and every
 * byte the game and the menu show pass through here.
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

/*
 * What a read of one token found.  FIM is also what the console's byte
 * stream gives once the input has ended, so it is no byte value.
 */
enum Leitura {
    FIM = -1,  /* the input had ended before any token */
    LIDO,      /* a token was read */
    NAO_NUMERO /* an integer was wanted and the token did not start with one */
};

/*
 * Reads the console from one descriptor, writes it to another and says why
 * a run failed on a third, afresh.
 */
void ligarConsola(int entrada, int saida, int erros);
/*
 * The console's part before the game does something that may wait outside
 * it (opening a FIFO, say): what is buffered goes out, so the player sees
 * what the game waits for.  1 when the run can go on; 0 once the output has
 * failed, since a wait then could hold a run that is already over.
 */
int podeEsperar();
/* 1 once a read has found the input ended. */
int entradaTerminou();
/*
 * Writes out the last of the output and says on the error descriptor why
 * the run could not read its input or write its output, if so, in a line
 * that is dropped rather than waited for.  Returns the exit status: 0, or 1
 * after such a fault.
 */
int fecharConsola();

/*
 * Reads one integer: an optional sign and digits, with whatever follows them
 * left for the next read; out of range saturates.  A token that does not
 * start with a number is taken whole, so the next read starts after it.
 */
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
 * The output buffer and its fill, and nothing else of the console's state,
 * are here, as putc's are in stdio, so that the common write below is
 * inlined wherever a text is written: the copy of a literal is then a few
 * moves, where a call out of line costs a turn 55-60% more instructions.
 * Only the console changes them.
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
