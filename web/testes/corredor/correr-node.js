// SPDX-License-Identifier: BSD-2-Clause
/*
 * brelvina-wasi.js: the game's WebAssembly module played under Node on the
 * standard input, output and error of the script brelvina-wasi, in its
 * working directory, exiting with the game's status, so that a player, a
 * pipe or a test sees what the native brelvina gives them.  The script and
 * the module, brelvina.wasm, stand beside it.
 *
 * Node covers up two things of the process it starts in: it puts /dev/null
 * on a standard descriptor that was closed, and it sets the signals it was
 * started with ignored back to their default (SIGPIPE alone it ignores).
 * So the script looks first, and says what it saw: the game's descriptors
 * that are open (BRELVINA_WASI_ABERTOS, "0 1 2" when all are), handed to
 * Node as 3, 4 and 5, and the signals ignored at the start
 * (BRELVINA_WASI_IGNORADOS, the kernel's mask).  Node's own 0, 1 and 2 are
 * /dev/null, so its restoring of a terminal at its exit cannot fail on a
 * terminal that hung up.  Started by hand, without the script, the runner
 * uses Node's own 0, 1 and 2.
 *
 * Every call is made at once and may block, as the native game's do: a read
 * waits in the kernel for the player.  A descriptor that answers "try
 * again" gets AGAIN, and the game's wait for it sleeps a little here, since
 * Node has no call that waits for a descriptor outside its event loop.
 */
import {
    closeSync,
    constants,
    fstatSync,
    openSync,
    readFileSync,
    readSync,
    realpathSync,
    writeSync,
} from 'node:fs';
import { constants as doSistemaOperativo } from 'node:os';
import { dirname, join } from 'node:path';
import { isatty } from 'node:tty';
import {
    CamadaWasi,
    EntradaDaConsola,
    ERRNO,
    ErroWasi,
    Fechado,
    FicheiroDeLeitura,
    SaidaDaConsola,
} from '../../wasi.js';
import { errnoDoNode } from './erros.js';
import { armarFalhas } from './falhas.js';
import { ehMultiplexador } from './terminais.js';

const MAIOR_LEITURA = 1 << 16; /* as the native console's buffer */
const PAUSA_MS = 10; /* the sleep of a wait for a descriptor that said "try again" */

/* ---- What the script saw ----------------------------------------------- */

const pelaScript = process.env.BRELVINA_WASI_ABERTOS !== undefined;
const abertos = pelaScript
    ? process.env.BRELVINA_WASI_ABERTOS.trim().split(/\s+/)
    : ['0', '1', '2'];
const mascaraIgnorados = BigInt(`0x${process.env.BRELVINA_WASI_IGNORADOS || '0'}`);
const ignorado = (sinal) =>
    ((mascaraIgnorados >> BigInt(doSistemaOperativo.signals[sinal] - 1)) & 1n) === 1n;

/* Node's descriptor for the game's standard descriptor fd, or -1 when closed. */
function doSistema(fd) {
    if (!abertos.includes(String(fd))) return -1;
    return pelaScript ? fd + 3 : fd;
}

/*
 * The signals as the native game has them.  One ignored at the start stays
 * ignored for the game; Node sets them all back to their default, and can
 * only answer one with nothing.  One not ignored has its default action,
 * as natively: Node's own for SIGUSR1 would open its debugger on a port,
 * through which any local program could run code as the player, and Node
 * ignores SIGXFSZ; a listener added and removed gives back the default.
 * SIGPIPE, which Node ignores too, ends the run at the write to a reader
 * gone, as natively (morrerPorSigpipe).  SIGSEGV, SIGILL and SIGFPE are left
 * to Node, whose WebAssembly catches its own traps with them.
 */
const SINAIS = [
    'SIGHUP',
    'SIGINT',
    'SIGQUIT',
    'SIGTERM',
    'SIGUSR1',
    'SIGUSR2',
    'SIGALRM',
    'SIGVTALRM',
    'SIGPROF',
    'SIGTTOU',
    'SIGTTIN',
    'SIGXFSZ',
    'SIGTSTP',
    'SIGPWR',
    'SIGSTKFLT',
    'SIGSYS',
    'SIGTRAP',
    'SIGIO',
    'SIGBUS',
    'SIGABRT',
].filter((sinal) => doSistemaOperativo.signals[sinal] !== undefined); /* this system's */
const nada = () => {};
function porOmissao(sinal) {
    process.on(sinal, nada);
    process.off(sinal, nada); /* the last listener gone, the default is back */
}
for (const sinal of SINAIS) {
    if (ignorado(sinal)) process.on(sinal, nada);
    else if (sinal === 'SIGUSR1' || sinal === 'SIGXFSZ') porOmissao(sinal);
}

function morrerPorSigpipe() {
    porOmissao('SIGPIPE');
    process.kill(process.pid, 'SIGPIPE');
}

/* ---- Node's calls, with their failures as WASI errnos ------------------- */

function doNode(chamada) {
    try {
        return chamada();
    } catch (erro) {
        if (erro.code === 'EPIPE' && !ignorado('SIGPIPE')) morrerPorSigpipe();
        throw new ErroWasi(errnoDoNode(erro.code));
    }
}

/*
 * Whether fd is this process's controlling terminal and the process is not
 * in its foreground group, as /proc/self/stat tells: the terminal's device
 * (tty_nr), the process's group and the terminal's foreground group.
 */
function emSegundoPlano(fd) {
    try {
        const estado = readFileSync('/proc/self/stat', 'latin1');
        /* past the command's name, in parentheses: state, ppid, pgrp, session, tty_nr, tpgid */
        const campos = estado.slice(estado.lastIndexOf(')') + 2).split(' ');
        const [grupo, , terminal, daFrente] = campos.slice(2, 6).map(Number);
        return isatty(fd) && terminal === Number(fstatSync(fd).rdev) && daFrente !== grupo;
    } catch {
        return false;
    }
}

/*
 * A read of a real descriptor: the bytes, empty at the end.  A background
 * process that reads its terminal with SIGTTIN ignored gets EIO from the
 * kernel; here SIGTTIN is caught (see SINAIS), and a caught one would make
 * the kernel stop the read and start it again for ever.  So the runner
 * answers EIO itself, as the kernel answers the game natively.
 */
function lerDe(fd, quantos) {
    if (ignorado('SIGTTIN') && emSegundoPlano(fd)) throw new ErroWasi(ERRNO.IO);
    const destino = Buffer.alloc(Math.min(quantos, MAIOR_LEITURA));
    return doNode(() => destino.subarray(0, readSync(fd, destino, 0, destino.length, null)));
}

/* One write: how many bytes it took, which may be fewer than all. */
function escreverEm(fd, bytes) {
    return doNode(() => writeSync(fd, bytes, 0, bytes.length));
}

/* A descriptor's wait, which Node cannot make: a short sleep, then a try. */
const pausa = new Int32Array(new SharedArrayBuffer(4));
function aguardar() {
    Atomics.wait(pausa, 0, 0, PAUSA_MS);
    return true;
}

/*
 * The error line must never wait, and Node cannot ask a descriptor whether
 * it can take bytes now.  So, as natively, a pipe or a terminal gets the
 * line through a non-blocking description of its own, opened anew through
 * /proc (its flags are its own; those of the descriptor the game was given
 * stay as they were): a line it cannot take at once is answered AGAIN, and
 * lost.  Only where that open gives the same object with the same right to
 * write: not for a descriptor open only for reading, nor for a terminal
 * that stands for another (/dev/tty, the console, /dev/ptmx, which a pty
 * master shows as its device).  Any other device, a file and a socket are
 * written as they are; Node has no send that does not wait.
 */
function semEspera(fd) {
    try {
        if (reabreIgual(fd, fstatSync(fd)))
            return openSync(
                `/proc/self/fd/${fd}`,
                constants.O_WRONLY | constants.O_NONBLOCK | constants.O_NOCTTY,
            );
    } catch {
        /* no /proc, or a pipe whose reader is gone: the descriptor itself */
    }
    return fd;
}

/*
 * Whether opening the descriptor anew through /proc gives the same object
 * with the same right to write, as the native console's reabreIgual: a pipe
 * or FIFO, or a terminal that stands for itself alone, on a descriptor open
 * for writing.
 */
function reabreIgual(fd, estado) {
    if (!podeEscrever(fd)) return false;
    if (estado.isFIFO()) return true;
    return estado.isCharacterDevice() && !ehMultiplexador(estado.rdev) && isatty(fd);
}

/* Whether the descriptor's own access mode allows writing, as /proc tells. */
function podeEscrever(fd) {
    const info = readFileSync(`/proc/self/fdinfo/${fd}`, 'latin1');
    const bandeiras = /^flags:\s*([0-7]+)/m.exec(info);
    return bandeiras !== null && (Number.parseInt(bandeiras[1], 8) & 3) !== constants.O_RDONLY;
}

/* ---- The host ---------------------------------------------------------------- */

function entrada() {
    const fd = doSistema(0);
    if (fd < 0) return new Fechado();
    return new EntradaDaConsola({ ler: (quantos) => lerDe(fd, quantos), aguardar });
}

function saida() {
    const fd = doSistema(1);
    if (fd < 0) return new Fechado();
    return new SaidaDaConsola({ escrever: (bytes) => escreverEm(fd, bytes), aguardar });
}

function erros() {
    const fd = doSistema(2);
    if (fd < 0) return new Fechado();
    let linha = -1;
    return new SaidaDaConsola({
        escrever(bytes) {
            if (linha < 0) linha = semEspera(fd);
            return escreverEm(linha, bytes);
        },
    });
}

function abrir(nome) {
    const fd = doNode(() => openSync(nome, 'r'));
    return new FicheiroDeLeitura({
        ler: (quantos) => lerDe(fd, quantos),
        fechar: () => doNode(() => closeSync(fd)),
    });
}

/* The runner's own fault, which no game makes: said where the game's errors go. */
function falhaDoCorredor(erro) {
    const fd = doSistema(2);
    try {
        if (fd >= 0) writeSync(fd, `brelvina-wasi: ${erro?.message ?? erro}\n`);
    } catch {
        /* nowhere left to say it */
    }
    process.exit(70);
}

async function correr() {
    const aqui = dirname(realpathSync(process.argv[1]));
    const modulo = new WebAssembly.Module(readFileSync(join(aqui, 'brelvina.wasm')));
    /* MAX_SALAS, the game's bound, is put in by the bundler (construir.mjs) */
    const hospedeiro = armarFalhas(
        { descritores: [entrada(), saida(), erros()], abrir },
        process.env,
        { linhaMaisLonga: MAX_SALAS },
    );
    process.exit(await new CamadaWasi(hospedeiro).correr(modulo));
}

correr().catch(falhaDoCorredor);
