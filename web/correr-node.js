// SPDX-License-Identifier: BSD-2-Clause
/*
 * brelvina-wasi: the game's WebAssembly module played under Node on the
 * process's own standard input, output and error, in its working directory,
 * exiting with the game's status: a player, a pipe or a test sees what the
 * native brelvina gives them.  The module, brelvina.wasm, stands beside it.
 *
 * Every call is made at once and may block, as the native game's do: a read
 * waits in the kernel for the player.  A descriptor that answers "try
 * again" gets AGAIN, and the game's wait for it sleeps a little here, since
 * Node has no call that waits for a descriptor without its event loop.
 */
import { readFileSync, readSync, writeSync, openSync, closeSync, realpathSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { correrModulo, ERRNO } from './wasi.js';

/* The WASI errno for a Node error's code. */
const ERROS = {
    EAGAIN: ERRNO.AGAIN,
    EWOULDBLOCK: ERRNO.AGAIN,
    EBADF: ERRNO.BADF,
    EISDIR: ERRNO.ISDIR,
    ENOENT: ERRNO.NOENT,
    EACCES: ERRNO.ACCES,
    EPERM: ERRNO.ACCES,
    EMFILE: ERRNO.MFILE,
    ENOSPC: ERRNO.NOSPC,
    EPIPE: ERRNO.PIPE,
};

function errnoDe(erro) {
    return ERROS[erro.code] ?? ERRNO.IO;
}

/* A read of a real descriptor: the bytes, empty at the end, or an errno. */
function lerDescritor(fd, quantos) {
    const destino = Buffer.alloc(Math.min(quantos, 1 << 16));
    try {
        return destino.subarray(0, readSync(fd, destino, 0, destino.length, null));
    } catch (erro) {
        return errnoDe(erro);
    }
}

const pausa = new Int32Array(new SharedArrayBuffer(4));

const hospedeiro = {
    ler: lerDescritor,
    escrever(fd, bytes) {
        try {
            for (let feito = 0; feito < bytes.length;)
                feito += writeSync(fd, bytes, feito, bytes.length - feito);
        } catch (erro) {
            return errnoDe(erro);
        }
        return undefined;
    },
    abrir(nome) {
        let fd;
        try {
            fd = openSync(nome, 'r');
        } catch (erro) {
            return errnoDe(erro);
        }
        return {
            ler: (quantos) => lerDescritor(fd, quantos),
            fechar() {
                closeSync(fd);
            },
        };
    },
    esperar() {
        Atomics.wait(pausa, 0, 0, 10);
    },
};

/* The module beside this script, wherever it was started from. */
const aqui = dirname(realpathSync(process.argv[1]));
const modulo = new WebAssembly.Module(readFileSync(join(aqui, 'brelvina.wasm')));
correrModulo(modulo, hospedeiro).then((estado) => {
    process.exitCode = estado;
});
