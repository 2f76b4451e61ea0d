// SPDX-License-Identifier: BSD-2-Clause
/*
 * The WASI calls of Jogo da Brelvina's WebAssembly module: the eleven the
 * game imports, and nothing more.  One module, for the page and for the
 * Node runner alike; importing it does nothing but define what it exports.
 *
 * CamadaWasi keeps a table of descriptors, each an object of a small class
 * for its kind: the console's input, the console's output or error, a
 * read-only file, the one folder the game sees, and a closed descriptor.
 * It answers each WASI import with one method of the same name, and every
 * call on a descriptor asks its object, whatever its number or kind: the
 * layer holds no list of kinds, and a new kind is a new class.  A host
 * gives the three standard descriptors as such objects, and opens files by
 * name; what each call of an object answers:
 *
 *   tipo               its WASI filetype, for fd_fdstat_get
 *   ler(quantos)       the next bytes, at most quantos: a Uint8Array, empty
 *                      at the end of the input
 *   escrever(bytes)    how many of the bytes were taken, from the first:
 *                      all, or fewer (a short write), and the game writes
 *                      the rest again; bytes is a view of the game's
 *                      memory, good only during the call, so a host that
 *                      keeps them copies them
 *   fechar()           nothing
 *   procurar(deslocamento, de)
 *                      the new offset, a BigInt, after a seek from de (0
 *                      the start, 1 here, 2 the end)
 *   mudarFlags(flags)  nothing: the game's fdflags, for fd_fdstat_set_flags
 *   nomeDaPasta()      the name a preopened folder is known by
 *   abrir(nome, oflags)
 *                      the descriptor of a file of this folder opened by
 *                      name
 *   aguardar(escrita)  after a read or write answered AGAIN, waits until it
 *                      is worth trying again: true, or false when it came
 *                      back with nothing ready
 *   prontoJa(escrita)  whether a write (or read) would be taken now,
 *                      without waiting
 *
 * Fechado, a number with nothing behind it, answers every one with EBADF,
 * and every other kind inherits what it does not answer itself from it or
 * from Aberto, what is open: so a call a kind cannot make is EBADF, but
 * for a seek (ESPIPE, as a pipe answers) and a read of a folder (EISDIR).
 *
 * A call that fails throws an ErroWasi with the errno it fails with; any
 * other exception of a host is taken as EIO, so nothing a host throws ever
 * leaves the layer.  ler and escrever may give a Promise instead, when the
 * answer must be waited for: the module is built with Asyncify around
 * fd_read and fd_write, so the game's call unwinds, the Promise settles, and
 * the call is made again from where it stood.  No other call may wait.
 *
 * No descriptor of today's kinds seeks.  The game reads its level file
 * once, front to back, and closes it; the C library's fclose then tries to
 * seek back over what it read ahead, which an answer of ESPIPE, as a pipe
 * gives, lets be, and the game sees no difference.
 */

/* WASI's own numbers, as wasi_snapshot_preview1 defines them. */
export const ERRNO = {
    SUCESSO: 0,
    ACCES: 2,
    AGAIN: 6,
    BADF: 8,
    CONNRESET: 15,
    FBIG: 22,
    INTR: 27,
    INVAL: 28,
    IO: 29,
    ISDIR: 31,
    MFILE: 33,
    NOENT: 44,
    NOSPC: 51,
    NOSYS: 52,
    NOTCONN: 53,
    PERM: 63,
    PIPE: 64,
    SPIPE: 70,
};

/* A call of a descriptor or a host that fails with this errno. */
export class ErroWasi extends Error {
    constructor(errno) {
        super(`WASI errno ${errno}`);
        this.errno = errno;
    }
}

const TIPO_DISPOSITIVO = 2; /* filetype character_device */
const TIPO_DIRETORIO = 3;
const TIPO_FICHEIRO = 4;
const O_CREAT = 1; /* oflags */
const O_TRUNC = 8;

/* ---- Descriptors ------------------------------------------------------- */

function falhar(errno) {
    throw new ErroWasi(errno);
}

/* A number with nothing behind it: every call on it is EBADF. */
export class Fechado {
    get tipo() {
        return falhar(ERRNO.BADF);
    }

    ler() {
        return falhar(ERRNO.BADF);
    }

    escrever() {
        return falhar(ERRNO.BADF);
    }

    fechar() {
        falhar(ERRNO.BADF);
    }

    procurar() {
        return falhar(ERRNO.BADF);
    }

    mudarFlags() {
        falhar(ERRNO.BADF);
    }

    nomeDaPasta() {
        return falhar(ERRNO.BADF);
    }

    abrir() {
        return falhar(ERRNO.BADF);
    }

    aguardar() {
        return falhar(ERRNO.BADF);
    }

    prontoJa() {
        return falhar(ERRNO.BADF);
    }
}

/*
 * What is open: it closes, takes the game's flags (its descriptors are the
 * host's, so they change nothing), seeks as a pipe does (ESPIPE), and is
 * never waited for.  It is no folder: nomeDaPasta and abrir stay EBADF.
 */
class Aberto extends Fechado {
    fechar() {}

    procurar() {
        return falhar(ERRNO.SPIPE);
    }

    mudarFlags() {}

    aguardar() {
        return true;
    }

    prontoJa() {
        return true;
    }
}

/*
 * The console's input or output, whatever the host has behind it: aguardar
 * and prontoJa are the host's, where it can answer them (a host whose calls
 * never answer AGAIN need give neither).
 */
class DaConsola extends Aberto {
    constructor({ aguardar, prontoJa }) {
        super();
        if (aguardar) this.aguardar = aguardar;
        if (prontoJa) this.prontoJa = prontoJa;
    }

    get tipo() {
        return TIPO_DISPOSITIVO;
    }
}

/* The console's input: ler is the host's; a write is EBADF. */
export class EntradaDaConsola extends DaConsola {
    constructor(chamadas) {
        super(chamadas);
        this.ler = chamadas.ler;
    }
}

/* The console's output, or its error descriptor: escrever is the host's. */
export class SaidaDaConsola extends DaConsola {
    constructor(chamadas) {
        super(chamadas);
        this.escrever = chamadas.escrever;
    }
}

/* A file opened for reading: ler and fechar are the host's. */
export class FicheiroDeLeitura extends Aberto {
    constructor({ ler, fechar = () => {} }) {
        super();
        this.ler = ler;
        this.fechar = fechar;
    }

    get tipo() {
        return TIPO_FICHEIRO;
    }
}

/* A file's bytes, held whole, as a read-only file. */
export function ficheiroDeBytes(bytes) {
    let onde = 0;
    return new FicheiroDeLeitura({
        ler(quantos) {
            const parte = bytes.subarray(onde, onde + quantos);
            onde += parte.length;
            return parte;
        },
    });
}

/*
 * The working directory, the one folder the game sees, known as ".", where
 * it opens files by name through the host's abrir, to read them only.
 */
export class Pasta extends Aberto {
    constructor(abrir) {
        super();
        this.abrirNoHospedeiro = abrir;
    }

    get tipo() {
        return TIPO_DIRETORIO;
    }

    ler() {
        return falhar(ERRNO.ISDIR);
    }

    nomeDaPasta() {
        return '.';
    }

    abrir(nome, oflags) {
        if (oflags & (O_CREAT | O_TRUNC)) return falhar(ERRNO.ACCES); /* the game only ever reads */
        return this.abrirNoHospedeiro(nome);
    }
}

const FECHADO = new Fechado();
const PREABERTO = 3; /* the working directory's number */

/* ---- The layer ------------------------------------------------------------ */

/* How the game ended: thrown by proc_exit through the module's stack. */
class FimDoJogo extends Error {
    constructor(estado) {
        super(`exit ${estado}`);
        this.estado = estado;
    }
}

/* The calls every descriptor answers (see the top of this file). */
const CHAMADAS_DE_DESCRITOR = [
    'ler',
    'escrever',
    'fechar',
    'procurar',
    'mudarFlags',
    'nomeDaPasta',
    'abrir',
    'aguardar',
    'prontoJa',
];

/* Whether what a host gave is a descriptor: it answers every call. */
function eDescritor(valor) {
    return (
        typeof valor === 'object' &&
        valor !== null &&
        CHAMADAS_DE_DESCRITOR.every((nome) => typeof valor[nome] === 'function')
    );
}

/* The errno a call that threw stands for. */
function errnoDe(erro) {
    return erro instanceof ErroWasi ? erro.errno : ERRNO.IO;
}

/*
 * Makes a call of a descriptor and gives what depois makes of its answer,
 * or the errno it failed with; a Promise of that when the call gave one.
 */
function responder(chamada, depois) {
    try {
        const resposta = chamada();
        if (resposta instanceof Promise) return resposta.then(depois, errnoDe);
        return depois(resposta);
    } catch (erro) {
        return errnoDe(erro);
    }
}

/* The same for a call that may not wait: a Promise there is a host's fault. */
function responderJa(chamada, depois) {
    return responder(() => {
        const resposta = chamada();
        return resposta instanceof Promise ? falhar(ERRNO.IO) : resposta;
    }, depois);
}

/* Asyncify's state while it winds the stack back, as wasm-opt numbers it. */
const REENROLANDO = 2;
const DADOS_ASYNCIFY = 16384; /* bytes kept for the stack unwound at a wait */
const TODOS_OS_DIREITOS = 0x1fffffffn;
const EVENTO_RELOGIO = 0;
const EVENTO_LER = 1;
const EVENTO_ESCREVER = 2;
const TAMANHO_DA_PAGINA = 65536;

const tamanhoDe = (lista) => lista.reduce((soma, [, tamanho]) => soma + tamanho, 0);

/*
 * The WASI layer of one run.  The host gives descritores, the game's
 * standard input, output and error, and abrir(nome), which opens a file of
 * the working directory by name for reading: a FicheiroDeLeitura, or it
 * throws an ErroWasi.  Each WASI import is the method of its name, on the
 * memory of the instance the layer made.
 */
export class CamadaWasi {
    constructor({ descritores, abrir }) {
        this.tabela = [...descritores, new Pasta(abrir)];
        this.instancia = null;
        this.vistasDe = null; /* the memory's buffer that dados and octetos see */
        this.dados = null;
        this.octetos = null;
        this.dadosAsyncify = 0;
        this.pendente = null; /* the Promise the game waits on */
        this.respostaPendente = 0;
    }

    /*
     * The views of the module's memory, made anew only when its buffer is:
     * a growing memory gives a new one, and the old views then see nothing.
     * Made anew at every call, they had the layer take Chromium 1.29 s of
     * a pasted session of a million turns; kept, 0.95 to 1.11 s (medir.mjs's
     * profile).
     */
    vistas() {
        const buffer = this.instancia.exports.memory.buffer;
        if (this.vistasDe !== buffer) {
            this.vistasDe = buffer;
            this.dados = new DataView(buffer);
            this.octetos = new Uint8Array(buffer);
        }
        return this;
    }

    memoria() {
        return this.vistas().dados;
    }

    bytes() {
        return this.vistas().octetos;
    }

    descritor(fd) {
        return this.tabela[fd] ?? FECHADO;
    }

    /* The iovecs of a call, as [address, length] pairs. */
    vetores(iovs, quantos) {
        const m = this.memoria();
        const lista = [];
        for (let i = 0; i < quantos; i++)
            lista.push([m.getUint32(iovs + 8 * i, true), m.getUint32(iovs + 8 * i + 4, true)]);
        return lista;
    }

    /* Copies what a read gave into the iovecs, as much as they hold. */
    entregar(lido, lista, nLidos) {
        if (!(lido instanceof Uint8Array)) return ERRNO.IO;
        let feito = 0;
        for (const [endereco, tamanho] of lista) {
            const parte = lido.subarray(feito, feito + tamanho);
            this.bytes().set(parte, endereco);
            feito += parte.length;
            if (parte.length < tamanho) break;
        }
        this.memoria().setUint32(nLidos, feito, true);
        return ERRNO.SUCESSO;
    }

    fd_read(fd, iovs, quantos, nLidos) {
        const lista = this.vetores(iovs, quantos);
        return responder(
            () => this.descritor(fd).ler(tamanhoDe(lista)),
            (lido) => this.entregar(lido, lista, nLidos),
        );
    }

    /* The bytes of the iovecs, as one array. */
    bytesDosVetores(lista) {
        const bytes = this.bytes();
        if (lista.length === 1) return bytes.subarray(lista[0][0], lista[0][0] + lista[0][1]);
        const todos = new Uint8Array(tamanhoDe(lista));
        let onde = 0;
        for (const [endereco, tamanho] of lista) {
            todos.set(bytes.subarray(endereco, endereco + tamanho), onde);
            onde += tamanho;
        }
        return todos;
    }

    fd_write(fd, iovs, quantos, nEscritos) {
        const todos = this.bytesDosVetores(this.vetores(iovs, quantos));
        return responder(
            () => this.descritor(fd).escrever(todos),
            (escritos) => {
                if (!Number.isInteger(escritos) || escritos < 0 || escritos > todos.length)
                    return ERRNO.IO;
                this.memoria().setUint32(nEscritos, escritos, true);
                return ERRNO.SUCESSO;
            },
        );
    }

    fd_fdstat_get(fd, estado) {
        return responderJa(
            () => this.descritor(fd).tipo,
            (tipo) => {
                const m = this.memoria();
                m.setUint8(estado, tipo);
                m.setUint16(estado + 2, 0, true);
                m.setBigUint64(estado + 8, TODOS_OS_DIREITOS, true);
                m.setBigUint64(estado + 16, TODOS_OS_DIREITOS, true);
                return ERRNO.SUCESSO;
            },
        );
    }

    fd_fdstat_set_flags(fd, flags) {
        return responderJa(
            () => this.descritor(fd).mudarFlags(flags),
            () => ERRNO.SUCESSO,
        );
    }

    /* The name of a preopened folder, in the bytes the game reads it in. */
    nomeDaPasta(fd) {
        return new TextEncoder().encode(this.descritor(fd).nomeDaPasta());
    }

    fd_prestat_get(fd, estado) {
        return responderJa(
            () => this.nomeDaPasta(fd),
            (nome) => {
                this.memoria().setUint8(estado, 0); /* a directory */
                this.memoria().setUint32(estado + 4, nome.length, true);
                return ERRNO.SUCESSO;
            },
        );
    }

    fd_prestat_dir_name(fd, caminho, tamanho) {
        return responderJa(
            () => this.nomeDaPasta(fd),
            (nome) => {
                if (tamanho < nome.length) return ERRNO.INVAL;
                this.bytes().set(nome, caminho);
                return ERRNO.SUCESSO;
            },
        );
    }

    /* The lowest free number past the folder's, as POSIX gives them. */
    numeroLivre() {
        let fd = PREABERTO + 1;
        while (this.tabela[fd] !== undefined) fd++;
        return fd;
    }

    path_open(dirFd, _flagsDir, caminho, tamanho, oflags, _direitos, _herdados, _fdflags, fdNovo) {
        const nome = new TextDecoder('latin1').decode(
            this.bytes().slice(caminho, caminho + tamanho),
        );
        return responderJa(
            () => this.descritor(dirFd).abrir(nome, oflags),
            (ficheiro) => {
                if (!eDescritor(ficheiro)) return ERRNO.IO;
                const fd = this.numeroLivre();
                this.tabela[fd] = ficheiro;
                this.memoria().setUint32(fdNovo, fd, true);
                return ERRNO.SUCESSO;
            },
        );
    }

    /* The number is free again whatever the close answers, as in POSIX. */
    fd_close(fd) {
        const aberto = this.descritor(fd);
        if (aberto !== FECHADO && fd > PREABERTO) delete this.tabela[fd];
        else if (aberto !== FECHADO) this.tabela[fd] = FECHADO;
        return responderJa(
            () => aberto.fechar(),
            () => ERRNO.SUCESSO,
        );
    }

    fd_seek(fd, deslocamento, de, novo) {
        return responderJa(
            () => this.descritor(fd).procurar(deslocamento, de),
            (onde) => {
                if (typeof onde !== 'bigint' || onde < 0n) return ERRNO.IO;
                this.memoria().setBigUint64(novo, onde, true);
                return ERRNO.SUCESSO;
            },
        );
    }

    /*
     * The console waits with select, which wasi-libc makes a poll_oneoff:
     * standard error is asked whether it can take a line now (a clock of no
     * time at all rides along), and standard input or output, after they
     * answered AGAIN, are waited for.  Each descriptor answers for itself;
     * one that fails fails the call.  A look that finds nothing ready gives
     * the clock's event, and a wait that comes back with nothing gives none.
     */
    poll_oneoff(entradas, saidas, quantas, nEventos) {
        const m = this.memoria();
        const pedidos = [];
        let relogio = null;
        for (let i = 0; i < quantas; i++) {
            const s = entradas + 48 * i;
            const dados = m.getBigUint64(s, true);
            const tipo = m.getUint8(s + 8);
            if (tipo === EVENTO_LER || tipo === EVENTO_ESCREVER)
                pedidos.push({ dados, tipo, fd: m.getUint32(s + 16, true) });
            else if (tipo === EVENTO_RELOGIO && m.getBigUint64(s + 24, true) === 0n)
                relogio = dados;
        }
        let prontos;
        try {
            prontos = pedidos.filter(({ tipo, fd }) => {
                const d = this.descritor(fd);
                const escrita = tipo === EVENTO_ESCREVER;
                return (relogio !== null ? d.prontoJa(escrita) : d.aguardar(escrita)) === true;
            });
        } catch (erro) {
            return errnoDe(erro);
        }
        const eventos = prontos.map(({ dados, tipo }) => [dados, tipo]);
        if (eventos.length === 0 && relogio !== null) eventos.push([relogio, EVENTO_RELOGIO]);
        eventos.forEach(([dados, tipo], i) => {
            const e = saidas + 32 * i;
            m.setBigUint64(e, dados, true);
            m.setUint16(e + 8, 0, true);
            m.setUint8(e + 10, tipo);
            m.setBigUint64(e + 16, tipo === EVENTO_RELOGIO ? 0n : 1n, true);
            m.setUint16(e + 24, 0, true);
        });
        m.setUint32(nEventos, eventos.length, true);
        return ERRNO.SUCESSO;
    }

    proc_exit(estado) {
        throw new FimDoJogo(estado);
    }

    /*
     * An import the game may have to wait on.  On its first call the work is
     * done; if it gave a Promise, the stack unwinds to correr, which waits
     * for it and winds the stack again, and the call, made again, gives the
     * answer the Promise settled with.
     */
    comAsyncify(trabalho) {
        return (...argumentos) => {
            const asy = this.instancia.exports;
            if (asy.asyncify_get_state() === REENROLANDO) {
                asy.asyncify_stop_rewind();
                return this.respostaPendente;
            }
            const resposta = trabalho(...argumentos);
            if (!(resposta instanceof Promise)) return resposta;
            this.pendente = resposta;
            const m = this.memoria();
            m.setUint32(this.dadosAsyncify, this.dadosAsyncify + 8, true);
            m.setUint32(this.dadosAsyncify + 4, this.dadosAsyncify + DADOS_ASYNCIFY, true);
            asy.asyncify_start_unwind(this.dadosAsyncify);
            return 0;
        };
    }

    /* The module's imports: every method above, the two that may wait through Asyncify. */
    importacoes() {
        const chamada =
            (nome) =>
            (...argumentos) =>
                this[nome](...argumentos);
        const imports = {};
        for (const nome of NOMES_DAS_IMPORTACOES) imports[nome] = chamada(nome);
        imports.fd_read = this.comAsyncify(chamada('fd_read'));
        imports.fd_write = this.comAsyncify(chamada('fd_write'));
        return { wasi_snapshot_preview1: imports };
    }

    /*
     * Instantiates the module on this layer; the unwound stack of a wait
     * goes in a page of its own, past the game's memory.
     */
    async instanciar(modulo) {
        this.instancia = await WebAssembly.instantiate(modulo, this.importacoes());
        this.dadosAsyncify = this.instancia.exports.memory.grow(1) * TAMANHO_DA_PAGINA;
        return this.instancia;
    }

    /*
     * Runs the module to its end and gives its exit status.  parada, if
     * given, is a Promise of the status the run ends with when it is stopped
     * from outside, as a signal ends a program: the game is dropped at its
     * next wait.
     */
    async correr(modulo, parada = new Promise(() => {})) {
        const deFora = parada.then((estado) => new FimDoJogo(estado));
        const { exports } = await this.instanciar(modulo);
        for (;;) {
            try {
                exports._start();
            } catch (erro) {
                if (erro instanceof FimDoJogo) return erro.estado;
                throw erro;
            }
            if (this.pendente === null) return 0;
            exports.asyncify_stop_unwind();
            this.respostaPendente = await Promise.race([this.pendente, deFora]);
            if (this.respostaPendente instanceof FimDoJogo) return this.respostaPendente.estado;
            this.pendente = null;
            exports.asyncify_start_rewind(this.dadosAsyncify);
        }
    }
}

/* The eleven WASI calls the game imports. */
const NOMES_DAS_IMPORTACOES = [
    'fd_read',
    'fd_write',
    'fd_close',
    'fd_seek',
    'fd_fdstat_get',
    'fd_fdstat_set_flags',
    'fd_prestat_get',
    'fd_prestat_dir_name',
    'path_open',
    'poll_oneoff',
    'proc_exit',
];
