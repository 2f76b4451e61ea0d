// SPDX-License-Identifier: BSD-2-Clause
/*
 * Faults made to order for the console's reads, writes and waits (Linux).
 *
 * falhas.cpp defines read, write and select in front of the C library's
 * (and open, to know the error descriptor opened anew for its line, fstat,
 * to tell another device number of it, and send, which writes the line to
 * a socket):
 * preloaded into the game (LD_PRELOAD), or linked into the fuzz target.  It
 * watches three descriptors, the console's input, output and errors; each
 * call on them takes the next step of the schedule for its kind (reads,
 * writes, waits, and the calls on the error descriptor: the check that it
 * can take a line now, a select with a time limit of zero, and the writes
 * of the line), and every other call is the C library's own.  It defines
 * fopen, fgets, ferror and fclose too, and watches the level file,
 * "brelvina.cfg", the same way: its open, each line read and its close take
 * the steps of a fifth schedule.  A level file call that fails gives NULL
 * (or EOF for the close, which still lets the file go), a line read that
 * fails is an error of the stream for ferror, and 0 is an open that finds
 * no file or a line read that finds the end.
 *
 * A schedule is a string with one letter per call, in order; a letter
 * followed by '*' is the step of every call from there on:
 *
 *   .          the real call
 *   1          a read or write on at most 1 byte (a short count); a wait
 *              answered "ready" at once, without the real call
 *   h          a read or write on a part of the count that varies per call;
 *              a wait as with 1
 *   i          EINTR first, then the real call when it is made again
 *   a          a read or write: EAGAIN first, and the next wait on that
 *              descriptor answers "ready" at once; then the real call.  A
 *              wait: it fails with EAGAIN
 *   z          errno left at EAGAIN, then the real call (or, for a wait, the
 *              answer "ready" an EAGAIN step promised it)
 *   0          the call returns 0 and is not made: a read finds the end of
 *              the input, a write takes nothing, and a wait with no time
 *              limit says that nothing is ready, which POSIX never promises
 *              but a broken kernel or a seccomp filter can do
 *   E N P B R  the call fails with EIO, ENOSPC, EPIPE, EBADF or EPERM
 *   M A        the call fails with EMFILE or EACCES
 *   X          the call fails with -1 and leaves errno at 0, as no kernel
 *              does but an interposed library or another C library may
 *   Y          EINTR first; then, made again, the call fails with -1 and
 *              leaves errno as it stands: the EINTR of the first, unless
 *              the console cleared errno before the call
 *
 * A schedule holds at most FALHAS_PASSOS - 1 letters; a longer one is
 * refused.  Whatever it is given, the library checks the console's promises
 * as calls come:
 *   - nothing is read, written or waited for once a write has failed, but
 *     for the lines on the error descriptor;
 *   - the input is neither read nor waited for once it has ended or failed;
 *   - the error descriptor is never waited for, only checked, and once it
 *     has refused a line (a check that is not ready or fails, a write that
 *     fails, takes nothing or answers EAGAIN) nothing more is asked of it;
 *   - a read or write answered EAGAIN is followed by a wait on its
 *     descriptor before the next call of its kind: anything else spins;
 *   - the level file is not opened again before it is closed, nor once a
 *     write has failed;
 *   - poll is never called: on macOS it answers POLLNVAL for a terminal;
 *   - select is never asked of more descriptors than a set holds
 *     (FD_SETSIZE): the kernel would read bits past the caller's set.
 * The first broken promise is kept, and logged.
 *
 * Preloaded, the environment gives the schedules and a log, with standard
 * input, output and error as the watched descriptors:
 *
 *   BRELVINA_FALHAS_LER, BRELVINA_FALHAS_ESCREVER, BRELVINA_FALHAS_ESPERAR,
 *   BRELVINA_FALHAS_ERROS, BRELVINA_FALHAS_FICHEIRO
 *                            the five schedules
 *   BRELVINA_FALHAS_REGISTO  a file that gets one line per watched call,
 *                            "read|write|wait|check|error|reopen|fopen|fgets|
 *                            fclose FD COUNT RESULT ERRNO" (check, error and
 *                            reopen are the calls on the error descriptor:
 *                            reopen its open anew through /proc, whose
 *                            RESULT is the new descriptor),
 *                            with the errno of a real call that failed, and
 *                            a line "violacao: ..." for a broken promise
 *
 *   BRELVINA_FALHAS_DISPOSITIVO
 *                            MAJOR:MINOR, the device number fstat tells of
 *                            the error descriptor, whatever it is
 *   BRELVINA_FALHAS_REABRIR  a letter of the schedules (E, M, ...): the error
 *                            descriptor's open anew through /proc fails with
 *                            its errno, logged as a reopen whose RESULT is -1
 *
 * A schedule too long for the library ends the run at once with a message
 * on standard error and status 125.
 */
#ifndef BRELVINA_TESTES_FALHAS_H
#define BRELVINA_TESTES_FALHAS_H

#include <cstddef>

/* The room of a schedule, its terminating zero included. */
const std::size_t FALHAS_PASSOS = 8192;

/* The five schedules of a run; a null one is all real calls. */
struct AgendasDeFalhas {
    const char *leituras;
    const char *escritas;
    const char *esperas;
    const char *erros;
    const char *ficheiro;
};

/*
 * Watches these descriptors from now on, with these schedules.  Returns 1,
 * or 0, watching nothing, when a schedule is longer than the library holds.
 */
int falhasArmar(int entrada, int saida, int erros, const AgendasDeFalhas &agendas);
/* Stops watching. */
void falhasDesarmar();
/* 1 when a read, write or wait has failed for good since falhasArmar. */
int falhasErroDuro();
/* The first promise broken since falhasArmar, or null. */
const char *falhasViolacao();
/* How many waits on the input or the output since falhasArmar. */
unsigned int falhasEsperas();

#endif
