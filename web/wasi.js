// SPDX-License-Identifier: BSD-2-Clause
/*
 * The WASI calls of Jogo da Brelvina's WebAssembly module: the eleven the
 * game imports, and nothing more.  One file, for the page and for the Node
 * runner alike; each gives it a host, the object that does the real work:
 *
 *   ler(fd, quantos)        the next bytes of standard input (fd 0): a
 *                           Uint8Array (empty at the end of the input), a
 *                           number that is a WASI errno, or a Promise of
 *                           either, when the bytes must be waited for
 *   escrever(fd, bytes)     standard output (1) or error (2): undefined, a
 *                           WASI errno, or a Promise, to let the host breathe;
 *                           bytes may be a view of the game's memory, good
 *                           only during the call, so a host that keeps them
 *                           copies them
 *   abrir(nome)             the file the game opens by that name, for
 *                           reading: an object { ler(quantos), fechar() }
 *                           that answers as ler does, or a WASI errno
 *   esperar(fd, escrita)    called when a read or write answered AGAIN,
 *                           before the game tries again (the Node runner
 *                           sleeps there a little); may be left out
 *
 * A host may wait only where it returns a Promise: the module is built with
 * Asyncify around fd_read and fd_write, so the game's call unwinds, the
 * Promise settles, and the call is made again from where it stood.
 */

/* WASI's own numbers, as wasi_snapshot_preview1 defines them. */
export const ERRNO = {
    SUCESSO: 0,
    ACCES: 2,
    AGAIN: 6,
    BADF: 8,
    INVAL: 28,
    IO: 29,
    ISDIR: 31,
    MFILE: 33,
    NOENT: 44,
    NOSPC: 51,
    NOSYS: 52,
    PIPE: 64,
    SPIPE: 70,
};

const TIPO_DISPOSITIVO = 2; /* filetype character_device */
const TIPO_DIRETORIO = 3;
const TIPO_FICHEIRO = 4;
const O_CREAT = 1;
const O_TRUNC = 8;
const TODOS_OS_DIREITOS = 0x1fffffffn;
const PREABERTO = 3; /* the working directory, the one folder the game sees */
const EVENTO_LER = 1;
const EVENTO_ESCREVER = 2;

/* How the game ended: thrown by proc_exit through the module's stack. */
export class Saida extends Error {
    constructor(estado) {
        super(`exit ${estado}`);
        this.estado = estado;
    }
}

/* Asyncify's state while it winds the stack back, as wasm-opt numbers it. */
const REENROLANDO = 2;
const DADOS_ASYNCIFY = 16384; /* bytes kept for the stack unwound at a wait */

/*
 * Runs the module to its end and gives its exit status.  modulo is a
 * WebAssembly.Module of the game; the host is as told above.
 */
export async function correrModulo(modulo, hospedeiro) {
    let instancia = null;
    let dadosAsyncify = 0;
    let pendente = null; /* the Promise the game waits on */
    let respostaPendente = 0;
    const abertos = new Map(); /* the game's fd of an open file -> the host's file */
    let proximoFd = PREABERTO + 1;

    const memoria = () => new DataView(instancia.exports.memory.buffer);
    const bytes = () => new Uint8Array(instancia.exports.memory.buffer);

    /* The iovecs of a call, as [address, length] pairs. */
    function vetores(iovs, quantos) {
        const m = memoria();
        const lista = [];
        for (let i = 0; i < quantos; i++)
            lista.push([m.getUint32(iovs + 8 * i, true), m.getUint32(iovs + 8 * i + 4, true)]);
        return lista;
    }

    /*
     * A call the game may have to wait on.  On its first call the work is
     * done; if the host gave a Promise, the stack unwinds to correrModulo,
     * which waits for it and winds the stack again, and the call, made again,
     * gives the answer the Promise settled with.
     */
    function podeEsperar(trabalho) {
        return (...argumentos) => {
            const asy = instancia.exports;
            if (asy.asyncify_get_state() === REENROLANDO) {
                asy.asyncify_stop_rewind();
                return respostaPendente;
            }
            const resposta = trabalho(...argumentos);
            if (!(resposta instanceof Promise))
                return resposta;
            pendente = resposta;
            const m = memoria();
            m.setUint32(dadosAsyncify, dadosAsyncify + 8, true);
            m.setUint32(dadosAsyncify + 4, dadosAsyncify + DADOS_ASYNCIFY, true);
            asy.asyncify_start_unwind(dadosAsyncify);
            return 0;
        };
    }

    /* Copies what a read gave into the iovecs, and says how much. */
    function entregar(lido, iovs, quantos, nLidos) {
        if (typeof lido === 'number')
            return lido;
        let feito = 0;
        for (const [endereco, tamanho] of vetores(iovs, quantos)) {
            const parte = lido.subarray(feito, feito + tamanho);
            bytes().set(parte, endereco);
            feito += parte.length;
            if (parte.length < tamanho)
                break;
        }
        memoria().setUint32(nLidos, feito, true);
        return ERRNO.SUCESSO;
    }

    function tamanhoPedido(iovs, quantos) {
        return vetores(iovs, quantos).reduce((soma, [, tamanho]) => soma + tamanho, 0);
    }

    function fdRead(fd, iovs, quantos, nLidos) {
        const ficheiro = abertos.get(fd);
        if (fd !== 0 && ficheiro === undefined)
            return ERRNO.BADF;
        const pedido = tamanhoPedido(iovs, quantos);
        const lido = fd === 0 ? hospedeiro.ler(0, pedido) : ficheiro.ler(pedido);
        if (lido instanceof Promise)
            return lido.then((pronto) => entregar(pronto, iovs, quantos, nLidos));
        return entregar(lido, iovs, quantos, nLidos);
    }

    function fdWrite(fd, iovs, quantos, nEscritos) {
        if (fd !== 1 && fd !== 2)
            return ERRNO.BADF;
        const lista = vetores(iovs, quantos);
        const total = lista.reduce((soma, [, tamanho]) => soma + tamanho, 0);
        let todos;
        if (lista.length === 1) {
            todos = bytes().subarray(lista[0][0], lista[0][0] + total);
        } else {
            todos = new Uint8Array(total);
            let onde = 0;
            for (const [endereco, tamanho] of lista) {
                todos.set(bytes().subarray(endereco, endereco + tamanho), onde);
                onde += tamanho;
            }
        }
        const feito = (erro) => {
            if (typeof erro === 'number')
                return erro;
            memoria().setUint32(nEscritos, total, true);
            return ERRNO.SUCESSO;
        };
        const resposta = hospedeiro.escrever(fd, todos);
        return resposta instanceof Promise ? resposta.then(feito) : feito(resposta);
    }

    function fdFdstatGet(fd, estado) {
        const m = memoria();
        let tipo;
        if (fd <= 2)
            tipo = TIPO_DISPOSITIVO;
        else if (fd === PREABERTO)
            tipo = TIPO_DIRETORIO;
        else if (abertos.has(fd))
            tipo = TIPO_FICHEIRO;
        else
            return ERRNO.BADF;
        m.setUint8(estado, tipo);
        m.setUint16(estado + 2, 0, true);
        m.setBigUint64(estado + 8, TODOS_OS_DIREITOS, true);
        m.setBigUint64(estado + 16, TODOS_OS_DIREITOS, true);
        return ERRNO.SUCESSO;
    }

    function fdPrestatGet(fd, estado) {
        if (fd !== PREABERTO)
            return ERRNO.BADF;
        memoria().setUint8(estado, 0); /* a directory */
        memoria().setUint32(estado + 4, 1, true);
        return ERRNO.SUCESSO;
    }

    function fdPrestatDirName(fd, caminho, tamanho) {
        if (fd !== PREABERTO)
            return ERRNO.BADF;
        if (tamanho < 1)
            return ERRNO.INVAL;
        memoria().setUint8(caminho, '.'.charCodeAt(0));
        return ERRNO.SUCESSO;
    }

    function pathOpen(dirFd, _flagsDir, caminho, tamanho, oflags, _direitos, _herdados, _fdflags, fdNovo) {
        if (dirFd !== PREABERTO)
            return ERRNO.BADF;
        if (oflags & (O_CREAT | O_TRUNC))
            return ERRNO.ACCES; /* the game only ever reads */
        const nome = new TextDecoder('latin1').decode(bytes().slice(caminho, caminho + tamanho));
        const ficheiro = hospedeiro.abrir(nome);
        if (typeof ficheiro === 'number')
            return ficheiro;
        const fd = proximoFd++;
        abertos.set(fd, ficheiro);
        memoria().setUint32(fdNovo, fd, true);
        return ERRNO.SUCESSO;
    }

    function fdClose(fd) {
        const ficheiro = abertos.get(fd);
        if (ficheiro === undefined)
            return ERRNO.BADF;
        abertos.delete(fd);
        return ficheiro.fechar() ?? ERRNO.SUCESSO;
    }

    function fdSeek(fd) {
        return fd <= PREABERTO || abertos.has(fd) ? ERRNO.SPIPE : ERRNO.BADF;
    }

    /*
     * The console waits with select, which wasi-libc makes a poll_oneoff:
     * standard error is asked whether it can take a line now (a clock of no
     * time at all rides along), and standard input or output, after they
     * answered AGAIN, whether they are ready.  Every descriptor here is
     * ready; before a real wait the host may pause (the Node runner does).
     */
    function pollOneoff(entradas, saidas, quantas, nEventos) {
        const m = memoria();
        const assinaturas = [];
        let agora = false;
        for (let i = 0; i < quantas; i++) {
            const s = entradas + 48 * i;
            const tipo = m.getUint8(s + 8);
            if (tipo === EVENTO_LER || tipo === EVENTO_ESCREVER)
                assinaturas.push([m.getBigUint64(s, true), tipo, m.getUint32(s + 16, true)]);
            else if (m.getBigUint64(s + 24, true) === 0n)
                agora = true;
        }
        for (const [, tipo, fd] of assinaturas)
            if (!agora)
                hospedeiro.esperar?.(fd, tipo === EVENTO_ESCREVER);
        assinaturas.forEach(([dados, tipo], i) => {
            const e = saidas + 32 * i;
            m.setBigUint64(e, dados, true);
            m.setUint16(e + 8, 0, true);
            m.setUint8(e + 10, tipo);
            m.setBigUint64(e + 16, 1n, true);
            m.setUint16(e + 24, 0, true);
        });
        m.setUint32(nEventos, assinaturas.length, true);
        return ERRNO.SUCESSO;
    }

    function procExit(estado) {
        throw new Saida(estado);
    }

    const importacoes = {
        wasi_snapshot_preview1: {
            fd_read: podeEsperar(fdRead),
            fd_write: podeEsperar(fdWrite),
            fd_close: fdClose,
            fd_seek: fdSeek,
            fd_fdstat_get: fdFdstatGet,
            fd_fdstat_set_flags: () => ERRNO.SUCESSO,
            fd_prestat_get: fdPrestatGet,
            fd_prestat_dir_name: fdPrestatDirName,
            path_open: pathOpen,
            poll_oneoff: pollOneoff,
            proc_exit: procExit,
        },
    };
    instancia = await WebAssembly.instantiate(modulo, importacoes);

    /* The unwound stack goes in a page of its own, past the game's memory. */
    dadosAsyncify = instancia.exports.memory.grow(1) * 65536;
    for (;;) {
        try {
            instancia.exports._start();
        } catch (erro) {
            if (erro instanceof Saida)
                return erro.estado;
            throw erro;
        }
        if (pendente === null)
            return 0;
        instancia.exports.asyncify_stop_unwind();
        respostaPendente = await pendente;
        pendente = null;
        instancia.exports.asyncify_start_rewind(dadosAsyncify);
    }
}
