// SPDX-License-Identifier: BSD-2-Clause
/*
 * Faults made to order for brelvina-wasi, as the native game's tests make
 * them with their preloaded fault library (tests/falhas.h tells it whole):
 * the same schedules, read from the same environment, the same log, and the
 * same promises of the console checked as calls come.  Here the faults are
 * answered by the host, in the WASI calls themselves: each call on the
 * game's standard descriptors, each wait and each look at them, and each
 * call on the level file takes the next step of its schedule.
 *
 *   BRELVINA_FALHAS_LER, _ESCREVER, _ESPERAR, _ERROS, _FICHEIRO
 *       the schedules of the reads of standard input, the writes of
 *       standard output, the waits on either, the calls on standard error
 *       (the look that asks whether it can take a line now, then the
 *       writes), and the level file's open, reads and close
 *   BRELVINA_FALHAS_REGISTO
 *       a file that gets a line a watched call, "TYPE FD COUNT RESULT
 *       ERRNO", with Linux's errno numbers, and "violacao: ..." for a
 *       broken promise
 *
 * A letter a call:
 *   .  the real call          1  a count of 1; a wait answered "ready"
 *   h  a count that varies    i  EINTR first, then the real call
 *   a  EAGAIN first, and the next wait "ready" at once; then the real call
 *   0  a read that finds the end, a write that takes nothing, a wait that
 *      comes back with nothing ready
 *   E N P B R M A             EIO ENOSPC EPIPE EBADF EPERM EMFILE EACCES
 * and a letter followed by '*' stands for every call from there on.
 *
 * Three letters of the native library cannot be on WASI: X and Y, a call
 * that fails and leaves errno at 0 or as an earlier call left it (a WASI
 * call that fails returns its errno), are taken as E; and z, errno left at
 * EAGAIN before a real call (the host has no errno of the game's to leave),
 * is the real call.
 *
 * The level file's calls are logged as fopen, fread and fclose, with -1 for
 * the descriptor: the layer numbers a file once the host has opened it.
 * The native game's loader reads its file a line at a time (fgets, of at
 * most the game's line), where the C library under the module reads its
 * buffer's worth: so each read of the file here gives one line at the
 * most, the rest kept for the next, and a schedule's steps fall on the
 * same calls as natively, a line's read on a line's read.
 */
import { openSync, writeSync } from 'node:fs';
import { FIM_DE_LINHA } from '../../bytes.js';
import { ERRNO, ErroWasi } from '../../wasi.js';

/* The room of a schedule, its terminating zero included, as natively. */
const FALHAS_PASSOS = 8192;
const FICHEIRO_DE_NIVEIS = 'brelvina.cfg';

/* The errno a letter fails with before the real call, or 0. */
const ERRO_DO_PASSO = {
    i: ERRNO.INTR,
    a: ERRNO.AGAIN,
    E: ERRNO.IO,
    X: ERRNO.IO,
    Y: ERRNO.IO,
    N: ERRNO.NOSPC,
    P: ERRNO.PIPE,
    B: ERRNO.BADF,
    R: ERRNO.PERM,
    M: ERRNO.MFILE,
    A: ERRNO.ACCES,
};

/* Linux's number for a WASI errno, for the log the tests read. */
const ERRNO_LINUX = {
    [ERRNO.SUCESSO]: 0,
    [ERRNO.PERM]: 1,
    [ERRNO.NOENT]: 2,
    [ERRNO.INTR]: 4,
    [ERRNO.IO]: 5,
    [ERRNO.BADF]: 9,
    [ERRNO.AGAIN]: 11,
    [ERRNO.ACCES]: 13,
    [ERRNO.ISDIR]: 21,
    [ERRNO.MFILE]: 24,
    [ERRNO.NOSPC]: 28,
    [ERRNO.PIPE]: 32,
};

/* One kind of call's schedule and where it stands. */
class Passos {
    constructor(letras = '') {
        this.letras = letras;
        this.passo = 0;
        this.interrompida = false;
    }

    /*
     * The step for this call.  An EINTR step, and for reads and writes an
     * EAGAIN step, is given once, and the call made again after it is the
     * real one; a starred step never ends.
     */
    proximo(eEspera) {
        const passo = this.letras[this.passo];
        if (passo === undefined) return '.';
        const estrela = this.letras[this.passo + 1] === '*';
        const repete = passo === 'i' || (passo === 'a' && !eEspera);
        if (repete && !this.interrompida) {
            this.interrompida = true;
            return passo;
        }
        this.interrompida = false;
        if (!estrela) this.passo++;
        return repete ? '.' : passo;
    }
}

const passageiro = (erro) => erro === ERRNO.INTR || erro === ERRNO.AGAIN;

/*
 * A descriptor with some of its calls watched: those in vigiadas; every
 * other call, and every field, is the real descriptor's own, as it is, so a
 * call this layer does not know passes through unchanged.
 */
function vigiar(real, vigiadas) {
    return new Proxy(real, {
        get(alvo, nome) {
            if (Object.hasOwn(vigiadas, nome)) return vigiadas[nome];
            const valor = Reflect.get(alvo, nome, alvo);
            return typeof valor === 'function' ? valor.bind(alvo) : valor;
        },
    });
}

/* A real call: its value, or the errno it threw. */
function real(chamada) {
    try {
        return { valor: chamada(), erro: 0 };
    } catch (e) {
        return { valor: null, erro: e instanceof ErroWasi ? e.errno : ERRNO.IO };
    }
}

const contarBytes = (valor) => valor.length;
const contarEscritos = (valor) => valor;

/*
 * The faults of one run, over the host's descriptors and files: the five
 * schedules, what the run has done so far (for the promises it must keep),
 * and the log, a descriptor of Node's or -1.
 */
class Falhas {
    constructor(hospedeiro, letras, registo, linhaMaisLonga) {
        this.hospedeiro = hospedeiro;
        this.linhaMaisLonga = linhaMaisLonga;
        [this.leituras, this.escritas, this.esperas, this.linhasDeErro, this.ficheiro] = letras.map(
            (l) => new Passos(l),
        );
        this.registo = registo;
        /* a watched descriptor owes a wait after EAGAIN */
        this.vigiados = {
            0: { prontoPendente: false, esperaDevida: false },
            1: { prontoPendente: false, esperaDevida: false },
        };
        this.entradaParada = false;
        this.errosRecusados = false;
        this.saidaFalhou = false;
        this.aberto = false;
        this.chamadas = 0;
    }

    escreverNoRegisto(linha) {
        if (this.registo >= 0) writeSync(this.registo, linha);
    }

    registar(tipo, fd, pedido, resultado, erro) {
        this.escreverNoRegisto(
            `${tipo} ${fd} ${pedido} ${resultado} ${ERRNO_LINUX[erro] ?? erro}\n`,
        );
    }

    /* A broken promise goes in the log, where the tests look for it. */
    violar(promessa) {
        this.escreverNoRegisto(`violacao: ${promessa}\n`);
    }

    /* The count a short step leaves of tamanho. */
    medida(passo, tamanho) {
        if (tamanho === 0) return 0;
        if (passo === '1') return 1;
        if (passo === 'h') return 1 + ((Math.imul(this.chamadas, 2654435761) >>> 0) % tamanho);
        return tamanho;
    }

    /*
     * One watched read or write: its step of the schedule, the real call on
     * what the step leaves of the count, the log line, and what it means for
     * the promises that follow (notar).  chamada(n) makes the real call on n
     * bytes and gives its value; contar(valor) says how many bytes it moved.
     */
    chamar({ tipo, fd, tamanho, passos, vigiado, notar, chamada, contar, nada }) {
        this.chamadas++;
        if (vigiado?.esperaDevida)
            this.violar('EAGAIN sem espera antes da chamada seguinte: a consola gira');
        const passo = passos.proximo(false);
        let erro = ERRO_DO_PASSO[passo] ?? 0;
        if (passo === 'a' && vigiado) vigiado.prontoPendente = true;
        let valor = nada;
        if (erro === 0 && passo !== '0')
            ({ valor, erro } = real(() => chamada(this.medida(passo, tamanho))));
        const resultado = erro !== 0 ? -1 : contar(valor);
        if (vigiado) vigiado.esperaDevida = erro === ERRNO.AGAIN;
        notar(resultado, tamanho, erro);
        this.registar(tipo, fd, tamanho, resultado, erro);
        if (erro !== 0) throw new ErroWasi(erro);
        return valor;
    }

    notarLeitura(resultado, _tamanho, erro) {
        if (resultado === 0 || (resultado < 0 && !passageiro(erro))) this.entradaParada = true;
    }

    /* A write that takes nothing of a count is a failure to the console. */
    notarEscrita(resultado, tamanho, erro) {
        if ((resultado < 0 && !passageiro(erro)) || (resultado === 0 && tamanho > 0))
            this.saidaFalhou = true;
    }

    /* A line the error descriptor did not take whole is the last. */
    notarLinhaDeErro(resultado, tamanho, erro) {
        if ((resultado < 0 && erro !== ERRNO.INTR) || (resultado === 0 && tamanho > 0))
            this.errosRecusados = true;
    }

    /* A wait's answer by its step: 1 or 0, or -1 and its errno. */
    responderEspera(passo, pronto, chamada) {
        const erro = ERRO_DO_PASSO[passo] ?? 0;
        if (passo === '0') return { resposta: 0, erro: 0 };
        if (passo === '1' || passo === 'h' || (erro === 0 && pronto))
            return { resposta: 1, erro: 0 };
        if (erro !== 0) return { resposta: -1, erro };
        const { valor, erro: falhou } = real(chamada);
        return falhou !== 0 ? { resposta: -1, erro: falhou } : { resposta: valor ? 1 : 0, erro: 0 };
    }

    /* A wait on the input or the output, after it answered AGAIN. */
    aguardar(fd, chamada) {
        const vigiado = this.vigiados[fd];
        if (this.saidaFalhou) this.violar('espera depois de uma escrita falhar');
        else if (fd === 0 && this.entradaParada)
            this.violar('espera pela entrada depois de ela parar');
        vigiado.esperaDevida = false;
        const prometido = vigiado.prontoPendente;
        vigiado.prontoPendente = false;
        const { resposta, erro } = this.responderEspera(
            this.esperas.proximo(true),
            prometido,
            chamada,
        );
        if (!(resposta > 0 || (resposta < 0 && erro === ERRNO.INTR))) {
            if (fd === 0) this.entradaParada = true;
            else this.saidaFalhou = true;
        }
        this.registar('wait', fd, 0, resposta, erro);
        if (resposta < 0) throw new ErroWasi(erro);
        return resposta > 0;
    }

    verificarErros() {
        if (this.errosRecusados)
            this.violar('linha de erro depois de o descritor de erros a recusar');
    }

    /* The game's standard input, its reads and waits watched. */
    entrada(descritor) {
        return vigiar(descritor, {
            ler: (quantos) => {
                if (this.saidaFalhou) this.violar('leitura depois de uma escrita falhar');
                else if (this.entradaParada) this.violar('leitura depois de a entrada parar');
                return this.chamar({
                    tipo: 'read',
                    fd: 0,
                    tamanho: quantos,
                    passos: this.leituras,
                    vigiado: this.vigiados[0],
                    notar: (...a) => this.notarLeitura(...a),
                    chamada: (n) => descritor.ler(n),
                    contar: contarBytes,
                    nada: new Uint8Array(0),
                });
            },
            aguardar: (escrita) => this.aguardar(0, () => descritor.aguardar(escrita)),
        });
    }

    /* The game's standard output, its writes and waits watched. */
    saida(descritor) {
        return vigiar(descritor, {
            escrever: (bytes) => {
                if (this.saidaFalhou) this.violar('escrita depois de uma escrita falhar');
                return this.chamar({
                    tipo: 'write',
                    fd: 1,
                    tamanho: bytes.length,
                    passos: this.escritas,
                    vigiado: this.vigiados[1],
                    notar: (...a) => this.notarEscrita(...a),
                    chamada: (n) => descritor.escrever(bytes.subarray(0, n)),
                    contar: contarEscritos,
                    nada: 0,
                });
            },
            aguardar: (escrita) => this.aguardar(1, () => descritor.aguardar(escrita)),
        });
    }

    /* The game's standard error: the look before a line, and the line, watched. */
    erros(descritor) {
        return vigiar(descritor, {
            escrever: (bytes) => {
                this.verificarErros();
                return this.chamar({
                    tipo: 'error',
                    fd: 2,
                    tamanho: bytes.length,
                    passos: this.linhasDeErro,
                    vigiado: null,
                    notar: (...a) => this.notarLinhaDeErro(...a),
                    chamada: (n) => descritor.escrever(bytes.subarray(0, n)),
                    contar: contarEscritos,
                    nada: 0,
                });
            },
            aguardar: (escrita) => {
                this.violar('espera pelo descritor de erros');
                return descritor.aguardar(escrita);
            },
            /* The look before a line: its step comes from the error line's schedule. */
            prontoJa: (escrita) => {
                this.verificarErros();
                const { resposta, erro } = this.responderEspera(
                    this.linhasDeErro.proximo(true),
                    false,
                    () => descritor.prontoJa(escrita),
                );
                if (resposta === 0 || (resposta < 0 && erro !== ERRNO.INTR))
                    this.errosRecusados = true;
                this.registar('check', 2, 0, resposta, erro);
                if (resposta < 0) throw new ErroWasi(erro);
                return resposta > 0;
            },
        });
    }

    /* One call on the level file: its step, then the real call unless the step fails it. */
    passoDoFicheiro() {
        this.chamadas++;
        const passo = this.ficheiro.proximo(false);
        return { passo, erro: ERRO_DO_PASSO[passo] ?? 0 };
    }

    /*
     * The level file while the game has it: its reads, each of one line at
     * the most (to its line feed, and of linhaMaisLonga bytes at the most),
     * and its close, watched.  What a real read gave past the line waits for
     * the next read.
     */
    vigiarFicheiro(aberto) {
        let guardado = new Uint8Array(0);
        const linha = (quantos) => {
            const fim = guardado.indexOf(FIM_DE_LINHA);
            const n = Math.min(fim < 0 ? guardado.length : fim + 1, this.linhaMaisLonga, quantos);
            const parte = guardado.subarray(0, n);
            guardado = guardado.subarray(n);
            return parte;
        };
        return vigiar(aberto, {
            ler: (quantos) => {
                let { passo, erro } = this.passoDoFicheiro();
                let lido = new Uint8Array(0);
                if (erro === 0 && passo !== '0' && guardado.length === 0) {
                    const feita = real(() => aberto.ler(quantos));
                    erro = feita.erro;
                    if (erro === 0) guardado = feita.valor.slice();
                }
                if (erro === 0 && passo !== '0') lido = linha(quantos);
                this.registar('fread', -1, quantos, erro !== 0 ? -1 : lido.length, erro);
                if (erro !== 0) throw new ErroWasi(erro);
                return lido;
            },
            /* A close that fails still lets the file go, as POSIX's does. */
            fechar: () => {
                let { erro } = this.passoDoFicheiro();
                const fechado = real(() => aberto.fechar());
                this.aberto = false;
                erro ||= fechado.erro;
                this.registar('fclose', -1, 0, erro !== 0 ? -1 : 0, erro);
                if (erro !== 0) throw new ErroWasi(erro);
            },
        });
    }

    abrir(nome) {
        if (nome !== FICHEIRO_DE_NIVEIS) return this.hospedeiro.abrir(nome);
        if (this.aberto) this.violar('o ficheiro de niveis aberto de novo antes de fechado');
        if (this.saidaFalhou)
            this.violar('o ficheiro de niveis aberto depois de uma escrita falhar');
        let { passo, erro } = this.passoDoFicheiro();
        let aberto = null;
        if (erro === 0 && passo !== '0')
            ({ valor: aberto, erro } = real(() => this.hospedeiro.abrir(nome)));
        else erro ||= ERRNO.NOENT;
        this.registar('fopen', -1, 0, erro !== 0 ? -1 : 0, erro);
        if (erro !== 0) throw new ErroWasi(erro);
        this.aberto = true;
        return this.vigiarFicheiro(aberto);
    }

    /* The host as the WASI layer sees it: the same, with its calls watched. */
    vigiado() {
        const [entrada, saida, erros] = this.hospedeiro.descritores;
        return {
            descritores: [this.entrada(entrada), this.saida(saida), this.erros(erros)],
            abrir: (nome) => this.abrir(nome),
        };
    }
}

/* The log's descriptor, or -1 when none is asked for or it cannot be opened. */
function abrirRegisto(ficheiro) {
    if (ficheiro === undefined) return -1;
    try {
        return openSync(ficheiro, 'a');
    } catch {
        return -1;
    }
}

/*
 * Gives the host again with its calls watched, when the environment names a
 * schedule or a log; otherwise the host as it is.  A schedule longer than
 * the native library holds ends the run, as there, with status 125.
 * linhaMaisLonga is the most bytes the game's loader reads as one line.
 */
export function armarFalhas(hospedeiro, ambiente, { linhaMaisLonga = Infinity } = {}) {
    const nomes = ['LER', 'ESCREVER', 'ESPERAR', 'ERROS', 'FICHEIRO'];
    const letras = nomes.map((nome) => ambiente[`BRELVINA_FALHAS_${nome}`]);
    const ficheiroDoRegisto = ambiente.BRELVINA_FALHAS_REGISTO;
    if (ficheiroDoRegisto === undefined && letras.every((l) => l === undefined)) return hospedeiro;
    if (letras.some((l) => l !== undefined && l.length >= FALHAS_PASSOS)) {
        try {
            hospedeiro.descritores[2].escrever(
                Buffer.from('falhas: a schedule is longer than this library holds\n'),
            );
        } finally {
            process.exit(125);
        }
    }
    return new Falhas(
        hospedeiro,
        letras,
        abrirRegisto(ficheiroDoRegisto),
        linhaMaisLonga,
    ).vigiado();
}
