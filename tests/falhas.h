// SPDX-License-Identifier: BSD-2-Clause
/*
 * Faults made to order for the console's reads, writes and waits (Linux).
 *
 * falhas.cpp defines read, write, select and poll in front of the C
 * library's: preloaded into the game (LD_PRELOAD), or linked into the fuzz
 * target.  On the two descriptors it watches, each call takes the next step
 * of the schedule for its kind; every other call is the C library's own.
 *
 * A schedule is a string with one letter per call, in order; a letter
 * followed by '*' is the step of every call from there on:
 *
 *   .          the real call
 *   1          the real call, on at most 1 byte (a short count)
 *   h          the real call, on a part of the count that varies per call
 *   i          EINTR first, then the real call when it is made again
 *   a          EAGAIN first, and the next wait answers "ready" at once; then
 *              the real call (reads and writes only)
 *   z          errno left at EAGAIN, then the real call
 *   E N P B R  the call fails with EIO, ENOSPC, EPIPE, EBADF or EPERM
 *
 * Whatever it is given, it checks the console's promises as calls come:
 * nothing is read, written or waited for once a write has failed, and the
 * input is neither read nor waited for once it has ended or failed.
 *
 * Preloaded, the environment gives the schedules and a log, with standard
 * input and output as the watched descriptors:
 *
 *   BRELVINA_FALHAS_LER, BRELVINA_FALHAS_ESCREVER, BRELVINA_FALHAS_ESPERAR
 *   BRELVINA_FALHAS_REGISTO  a file that gets one line per watched call,
 *                            "read|write|wait FD COUNT RESULT ERRNO", and a
 *                            line "violacao: ..." for a broken promise
 */
#ifndef BRELVINA_TESTES_FALHAS_H
#define BRELVINA_TESTES_FALHAS_H

/* Watches entrada and saida from now on, with these schedules (or null). */
void falhasArmar(int entrada, int saida, const char *leituras, const char *escritas,
                 const char *esperas);
/* Stops watching. */
void falhasDesarmar();
/* 1 when a read or a write has failed for good since falhasArmar. */
int falhasErroDuro();
/* The first promise broken since falhasArmar, or null. */
const char *falhasViolacao();

#endif
