// SPDX-License-Identifier: BSD-2-Clause
/*
 * The WASI layer on its own, under small WebAssembly modules written for
 * it (testes/wasm, built with Asyncify as the game is): chamadas exports
 * each import as it is, so that a test makes one call at a time on a
 * memory it lays out; eco reads a line, writes it back and exits;
 * armadilha reads, then traps.  The
 * folder of the built modules is BRELVINA_WASM_DE_TESTE.
 */
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import * as wasi from '../../wasi.js';
import {
    CamadaWasi,
    EntradaDaConsola,
    ERRNO,
    ErroWasi,
    Fechado,
    FicheiroDeLeitura,
    ficheiroDeBytes,
    Pasta,
    SaidaDaConsola,
} from '../../wasi.js';

const pasta = process.env.BRELVINA_WASM_DE_TESTE;
const modulo = (nome) => new WebAssembly.Module(readFileSync(join(pasta, `${nome}.wasm`)));
const CHAMADAS = modulo('chamadas');
const ECO = modulo('eco');
const ARMADILHA = modulo('armadilha');

/* Where the tests lay out their calls' arguments in the module's memory. */
const IOVS = 0x100;
const CONTA = 0x80;
const DADOS = 0x400;
const NOME = 0x300;
const NOVO = 0x90;

/* A console of fakes: what was written, and the bytes to read. */
function consola({ ler = () => new Uint8Array(0), escrever = (b) => b.length } = {}) {
    const escrito = [];
    return {
        escrito,
        descritores: [
            new EntradaDaConsola({ ler }),
            new SaidaDaConsola({
                escrever(bytes) {
                    const n = escrever(bytes);
                    if (Number.isInteger(n) && n > 0) escrito.push(...bytes.subarray(0, n));
                    return n;
                },
            }),
            new SaidaDaConsola({ escrever: (b) => b.length }),
        ],
    };
}

/* The layer on chamadas, and the calls as the module makes them. */
async function camada(hospedeiro) {
    const c = new CamadaWasi({ abrir: () => ficheiroDeBytes(new Uint8Array(0)), ...hospedeiro });
    const { exports } = await c.instanciar(CHAMADAS);
    const m = () => new DataView(exports.memory.buffer);
    const b = () => new Uint8Array(exports.memory.buffer);
    /* iovecs of these lengths, their buffers one after another from DADOS */
    const vetores = (...tamanhos) => {
        let onde = DADOS;
        tamanhos.forEach((t, i) => {
            m().setUint32(IOVS + 8 * i, onde, true);
            m().setUint32(IOVS + 8 * i + 4, t, true);
            onde += t;
        });
        return tamanhos.length;
    };
    return {
        x: exports,
        m,
        b,
        escrever(fd, texto, ...partes) {
            const bytes = Buffer.from(texto, 'latin1');
            const n = vetores(...(partes.length ? partes : [bytes.length]));
            b().set(bytes, DADOS);
            return exports.fd_write(fd, IOVS, n, CONTA);
        },
        ler(fd, ...tamanhos) {
            return exports.fd_read(fd, IOVS, vetores(...tamanhos), CONTA);
        },
        conta: () => m().getUint32(CONTA, true),
        dados: (n) => Buffer.from(b().slice(DADOS, DADOS + n)).toString('latin1'),
        abrir(nome, oflags = 0) {
            b().set(Buffer.from(nome, 'latin1'), NOME);
            return exports.path_open(3, 0, NOME, nome.length, oflags, 0n, 0n, 0, NOVO);
        },
        novo: () => m().getUint32(NOVO, true),
    };
}

const deTexto = (texto) => new Uint8Array(Buffer.from(texto, 'latin1'));
const deBytes = (lista) => Buffer.from(lista).toString('latin1');

describe('fd_write', () => {
    test('writes the iovecs joined, and counts what the host took', async () => {
        const c = consola();
        const l = await camada(c);
        assert.equal(l.escrever(1, 'abcdef', 2, 0, 4), ERRNO.SUCESSO);
        assert.equal(l.conta(), 6);
        assert.equal(deBytes(c.escrito), 'abcdef');
    });

    test('a short write is a short write', async () => {
        const c = consola({ escrever: (b) => Math.min(b.length, 2) });
        const l = await camada(c);
        assert.equal(l.escrever(1, 'abcdef'), ERRNO.SUCESSO);
        assert.equal(l.conta(), 2);
        assert.equal(deBytes(c.escrito), 'ab');
    });

    test("a host's errno is the call's; anything else it throws or answers is EIO", async () => {
        const casos = [
            [() => new ErroWasi(ERRNO.PIPE), ERRNO.PIPE],
            [() => new Error('not WASI'), ERRNO.IO],
        ];
        for (const [erro, errno] of casos) {
            const l = await camada(
                consola({
                    escrever: () => {
                        throw erro();
                    },
                }),
            );
            assert.equal(l.escrever(1, 'x'), errno);
        }
        for (const resposta of [-1, 2, 0.5, 'x']) {
            const l = await camada(consola({ escrever: () => resposta }));
            assert.equal(l.escrever(1, 'x'), ERRNO.IO, String(resposta));
        }
    });

    test('standard input and the folder cannot be written', async () => {
        const l = await camada(consola());
        assert.equal(l.escrever(0, 'x'), ERRNO.BADF);
        assert.equal(l.escrever(3, 'x'), ERRNO.BADF);
        assert.equal(l.escrever(99, 'x'), ERRNO.BADF);
    });
});

describe('fd_read', () => {
    test('fills the iovecs in order, and says how much', async () => {
        const l = await camada(consola({ ler: () => deTexto('abcde') }));
        assert.equal(l.ler(0, 2, 8), ERRNO.SUCESSO);
        assert.equal(l.conta(), 5);
        assert.equal(l.dados(5), 'abcde');
    });

    test('asks the host for what the iovecs hold, no more', async () => {
        const pedidos = [];
        const l = await camada(
            consola({
                ler: (n) => {
                    pedidos.push(n);
                    return deTexto('xy');
                },
            }),
        );
        assert.equal(l.ler(0, 3, 4), ERRNO.SUCESSO);
        assert.deepEqual(pedidos, [7]);
        assert.equal(l.conta(), 2);
    });

    test('a read after the memory grew lands in its new buffer', async () => {
        const lidos = ['ab', 'cd'];
        const l = await camada(consola({ ler: () => deTexto(lidos.shift()) }));
        assert.equal(l.ler(0, 4), ERRNO.SUCESSO);
        l.x.memory.grow(1);
        assert.equal(l.ler(0, 4), ERRNO.SUCESSO);
        assert.equal(l.conta(), 2);
        assert.equal(l.dados(2), 'cd');
    });

    test('the end of the input reads nothing; what is not bytes is EIO', async () => {
        const l = await camada(consola());
        assert.equal(l.ler(0, 8), ERRNO.SUCESSO);
        assert.equal(l.conta(), 0);
        const outra = await camada(consola({ ler: () => 'abc' }));
        assert.equal(outra.ler(0, 8), ERRNO.IO);
    });

    test('the output cannot be read, the folder is a folder', async () => {
        const l = await camada(consola());
        assert.equal(l.ler(1, 8), ERRNO.BADF);
        assert.equal(l.ler(3, 8), ERRNO.ISDIR);
    });
});

describe('descriptors', () => {
    test('the folder is 3, named "."; a file opened takes the lowest free number', async () => {
        const abertos = [];
        const l = await camada({
            ...consola(),
            abrir: (nome) => {
                abertos.push(nome);
                return ficheiroDeBytes(deTexto('E.T\nG\n'));
            },
        });
        assert.equal(l.x.fd_prestat_get(3, NOVO), ERRNO.SUCESSO);
        assert.equal(l.m().getUint32(NOVO + 4, true), 1);
        assert.equal(l.x.fd_prestat_dir_name(3, NOME, 1), ERRNO.SUCESSO);
        assert.equal(l.b()[NOME], '.'.charCodeAt(0));
        assert.equal(l.x.fd_prestat_get(4, NOVO), ERRNO.BADF);
        assert.equal(l.abrir('brelvina.cfg'), ERRNO.SUCESSO);
        assert.equal(l.novo(), 4);
        assert.equal(l.abrir('outro'), ERRNO.SUCESSO);
        assert.equal(l.novo(), 5);
        assert.deepEqual(abertos, ['brelvina.cfg', 'outro']);
        assert.equal(l.x.fd_close(4), ERRNO.SUCESSO);
        assert.equal(l.x.fd_close(4), ERRNO.BADF, 'closed twice');
        assert.equal(l.abrir('brelvina.cfg'), ERRNO.SUCESSO);
        assert.equal(l.novo(), 4, 'the number is taken again');
    });

    test('a file reads in parts, to its end', async () => {
        const l = await camada({ ...consola(), abrir: () => ficheiroDeBytes(deTexto('E.T\nG\n')) });
        l.abrir('brelvina.cfg');
        const lido = [];
        for (let i = 0; i < 4; i++) {
            assert.equal(l.ler(4, 4), ERRNO.SUCESSO);
            lido.push(l.dados(l.conta()));
        }
        assert.deepEqual(lido, ['E.T\n', 'G\n', '', '']);
        assert.equal(l.escrever(4, 'x'), ERRNO.BADF);
    });

    test('a closed standard descriptor stays closed, its number is not reused', async () => {
        const l = await camada(consola());
        assert.equal(l.x.fd_close(1), ERRNO.SUCESSO);
        assert.equal(l.escrever(1, 'x'), ERRNO.BADF);
        assert.equal(l.x.fd_close(1), ERRNO.BADF);
        assert.equal(l.abrir('brelvina.cfg'), ERRNO.SUCESSO);
        assert.equal(l.novo(), 4);
    });

    test("path_open: only the folder opens, only to read, and the host's answer is its", async () => {
        const casos = [
            [() => ficheiroDeBytes(new Uint8Array(0)), 1, ERRNO.ACCES] /* O_CREAT */,
            [() => ficheiroDeBytes(new Uint8Array(0)), 8, ERRNO.ACCES] /* O_TRUNC */,
            [
                () => {
                    throw new ErroWasi(ERRNO.NOENT);
                },
                0,
                ERRNO.NOENT,
            ],
            [() => ({ ler: () => new Uint8Array(0) }), 0, ERRNO.IO],
            [() => Promise.resolve(ficheiroDeBytes(new Uint8Array(0))), 0, ERRNO.IO],
        ];
        for (const [abrir, oflags, errno] of casos) {
            const l = await camada({ ...consola(), abrir });
            assert.equal(l.abrir('brelvina.cfg', oflags), errno);
        }
        const l = await camada(consola());
        l.b().set(deTexto('x'), NOME);
        assert.equal(l.x.path_open(0, 0, NOME, 1, 0, 0n, 0n, 0, NOVO), ERRNO.BADF);
    });

    test('a close that fails frees the number all the same', async () => {
        const l = await camada({
            ...consola(),
            abrir: () =>
                new FicheiroDeLeitura({
                    ler: () => new Uint8Array(0),
                    fechar: () => {
                        throw new ErroWasi(ERRNO.IO);
                    },
                }),
        });
        l.abrir('brelvina.cfg');
        assert.equal(l.x.fd_close(4), ERRNO.IO);
        assert.equal(l.abrir('brelvina.cfg'), ERRNO.SUCESSO);
        assert.equal(l.novo(), 4);
    });

    test('a descriptor that seeks gives the game its offset; a bad offset is EIO', async () => {
        for (const [onde, errno] of [
            [12n, ERRNO.SUCESSO],
            [-1n, ERRNO.IO],
            [3, ERRNO.IO],
        ]) {
            class Procuravel extends FicheiroDeLeitura {
                procurar(deslocamento, de) {
                    assert.deepEqual([deslocamento, de], [-3n, 1]);
                    return onde;
                }
            }
            const l = await camada({
                ...consola(),
                abrir: () => new Procuravel({ ler: () => deTexto('') }),
            });
            l.abrir('brelvina.cfg');
            assert.equal(l.x.fd_seek(4, -3n, 1, NOVO), errno, String(onde));
            if (errno === ERRNO.SUCESSO) assert.equal(l.m().getBigUint64(NOVO, true), 12n);
        }
    });

    test('no descriptor seeks: ESPIPE for an open one, EBADF for a closed one', async () => {
        const l = await camada(consola());
        l.abrir('brelvina.cfg');
        for (const fd of [0, 1, 2, 3, 4]) assert.equal(l.x.fd_seek(fd, -3n, 1, NOVO), ERRNO.SPIPE);
        assert.equal(l.x.fd_seek(9, 0n, 0, NOVO), ERRNO.BADF);
    });

    test("fd_fdstat_get: each descriptor's kind", async () => {
        const l = await camada(consola());
        l.abrir('brelvina.cfg');
        const tipos = [0, 1, 2, 3, 4].map((fd) => {
            assert.equal(l.x.fd_fdstat_get(fd, NOVO), ERRNO.SUCESSO);
            return l.b()[NOVO];
        });
        assert.deepEqual(tipos, [2, 2, 2, 3, 4]); /* devices, the folder, the file */
        assert.equal(l.x.fd_fdstat_get(7, NOVO), ERRNO.BADF);
    });
});

/*
 * Every kind of descriptor against every call the game makes on one, each
 * descriptor at number 0 of a layer of its own: what each answers, an
 * errno's name or what the call gave.  The kinds are read from what
 * wasi.js exports, so a new kind fails here until its row says what it
 * answers; the calls from the layer's imports, so a new call fails until
 * it has its column.
 */
describe('every kind against every call', () => {
    const NOME_DO_ERRNO = Object.fromEntries(Object.entries(ERRNO).map(([n, v]) => [v, n]));
    const ou = (errno, resposta) => (errno === ERRNO.SUCESSO ? resposta() : NOME_DO_ERRNO[errno]);
    /* One subscription on descriptor 0, with a clock of no time when olhar: a look. */
    const EVENTOS = 0x800;
    function esperar(l, olhar) {
        const m = l.m();
        m.setBigUint64(DADOS, 7n, true);
        m.setUint8(DADOS + 8, 1);
        m.setUint32(DADOS + 16, 0, true);
        m.setBigUint64(DADOS + 48, 9n, true);
        m.setUint8(DADOS + 48 + 8, 0);
        m.setBigUint64(DADOS + 48 + 24, 0n, true);
        const errno = l.x.poll_oneoff(DADOS, EVENTOS, olhar ? 2 : 1, CONTA);
        return ou(errno, () =>
            l.conta() === 0 ? 'nada' : l.b()[EVENTOS + 10] === 1 ? 'pronto' : 'relogio',
        );
    }
    const CHAMADAS = {
        fd_read: (l) => ou(l.ler(0, 4), () => `lidos ${l.conta()}`),
        fd_write: (l) => ou(l.escrever(0, 'ab'), () => `escritos ${l.conta()}`),
        fd_close: (l) => ou(l.x.fd_close(0), () => 'SUCESSO'),
        fd_seek: (l) =>
            ou(l.x.fd_seek(0, 1n, 0, NOVO), () => `em ${l.m().getBigUint64(NOVO, true)}`),
        fd_fdstat_get: (l) => ou(l.x.fd_fdstat_get(0, NOVO), () => `tipo ${l.b()[NOVO]}`),
        fd_fdstat_set_flags: (l) => ou(l.x.fd_fdstat_set_flags(0, 4), () => 'SUCESSO'),
        fd_prestat_get: (l) =>
            ou(l.x.fd_prestat_get(0, NOVO), () => `pasta de ${l.m().getUint32(NOVO + 4, true)}`),
        fd_prestat_dir_name: (l) =>
            ou(
                l.x.fd_prestat_dir_name(0, NOME, 8),
                () => `pasta ${deBytes(l.b().slice(NOME, NOME + 1))}`,
            ),
        path_open: (l) => {
            l.b().set(deTexto('brelvina.cfg'), NOME);
            const errno = l.x.path_open(0, 0, NOME, 12, 0, 0n, 0n, 0, NOVO);
            return ou(errno, () => `fd ${l.novo()}`);
        },
        poll_oneoff: (l) => `${esperar(l, true)}, ${esperar(l, false)}`,
    };
    const FEITOS = {
        Fechado: () => new Fechado(),
        EntradaDaConsola: () => new EntradaDaConsola({ ler: () => deTexto('ab') }),
        SaidaDaConsola: () => new SaidaDaConsola({ escrever: (b) => b.length }),
        FicheiroDeLeitura: () => new FicheiroDeLeitura({ ler: () => deTexto('ab') }),
        Pasta: () => new Pasta(() => ficheiroDeBytes(deTexto('E'))),
    };
    const ABERTO = { fd_close: 'SUCESSO', fd_seek: 'SPIPE', fd_fdstat_set_flags: 'SUCESSO' };
    const NAO_E_PASTA = { fd_prestat_get: 'BADF', fd_prestat_dir_name: 'BADF', path_open: 'BADF' };
    const PRONTO = { poll_oneoff: 'pronto, pronto' };
    const RESPOSTAS = {
        Fechado: {
            ...Object.fromEntries(Object.keys(CHAMADAS).map((c) => [c, 'BADF'])),
            poll_oneoff: 'BADF, BADF',
        },
        EntradaDaConsola: {
            fd_read: 'lidos 2',
            fd_write: 'BADF',
            fd_fdstat_get: 'tipo 2',
            ...ABERTO,
            ...NAO_E_PASTA,
            ...PRONTO,
        },
        SaidaDaConsola: {
            fd_read: 'BADF',
            fd_write: 'escritos 2',
            fd_fdstat_get: 'tipo 2',
            ...ABERTO,
            ...NAO_E_PASTA,
            ...PRONTO,
        },
        FicheiroDeLeitura: {
            fd_read: 'lidos 2',
            fd_write: 'BADF',
            fd_fdstat_get: 'tipo 4',
            ...ABERTO,
            ...NAO_E_PASTA,
            ...PRONTO,
        },
        Pasta: {
            fd_read: 'ISDIR',
            fd_write: 'BADF',
            fd_fdstat_get: 'tipo 3',
            fd_prestat_get: 'pasta de 1',
            fd_prestat_dir_name: 'pasta .',
            path_open: 'fd 4',
            ...ABERTO,
            ...PRONTO,
        },
    };
    /* Every class wasi.js exports that is a descriptor: Fechado and what extends it. */
    const tipos = Object.entries(wasi)
        .filter(([, v]) => v === Fechado || v?.prototype instanceof Fechado)
        .map(([nome]) => nome);

    test('the calls are the imports the game may make on a descriptor', () => {
        const camadaVazia = new CamadaWasi({ descritores: [], abrir: () => null });
        const importacoes = Object.keys(camadaVazia.importacoes().wasi_snapshot_preview1);
        assert.deepEqual(
            Object.keys(CHAMADAS).sort(),
            importacoes.filter((nome) => nome !== 'proc_exit').sort(),
        );
    });

    for (const tipo of tipos) {
        test(`${tipo} answers each call as its row says`, async () => {
            const respostas = {};
            for (const [chamada, fazer] of Object.entries(CHAMADAS)) {
                const feito = FEITOS[tipo];
                if (feito === undefined) break;
                const c = consola();
                c.descritores[0] = feito();
                respostas[chamada] = fazer(await camada(c));
            }
            assert.ok(FEITOS[tipo], `say how a test makes a ${tipo}, in FEITOS`);
            assert.deepEqual(
                respostas,
                RESPOSTAS[tipo],
                `say in RESPOSTAS what a ${tipo} answers to each call: now ${JSON.stringify(respostas)}`,
            );
        });
    }
});

describe('poll_oneoff', () => {
    /* One subscription for fd and kind (1 read, 2 write), and a clock of zero if olhar. */
    function subscrever(l, fd, tipo, olhar) {
        const m = l.m();
        m.setBigUint64(DADOS, 7n, true);
        m.setUint8(DADOS + 8, tipo);
        m.setUint32(DADOS + 16, fd, true);
        if (!olhar) return 1;
        m.setBigUint64(DADOS + 48, 9n, true);
        m.setUint8(DADOS + 48 + 8, 0);
        m.setBigUint64(DADOS + 48 + 24, 0n, true);
        return 2;
    }
    const SAIDAS = 0x800;
    const evento = (l) => ({
        n: l.m().getUint32(CONTA, true),
        dados: l.m().getBigUint64(SAIDAS, true),
        tipo: l.b()[SAIDAS + 10],
    });

    test('a look asks prontoJa: ready is the descriptor, not ready the clock', async () => {
        for (const pronto of [true, false]) {
            const c = consola();
            c.descritores[2] = new SaidaDaConsola({
                escrever: (b) => b.length,
                prontoJa: () => pronto,
            });
            const l = await camada(c);
            assert.equal(l.x.poll_oneoff(DADOS, SAIDAS, subscrever(l, 2, 2, true), CONTA), 0);
            assert.deepEqual(
                evento(l),
                pronto ? { n: 1, dados: 7n, tipo: 2 } : { n: 1, dados: 9n, tipo: 0 },
            );
        }
    });

    test('a wait asks aguardar; nothing ready is no event; a failure is its errno', async () => {
        const casos = [
            [() => true, { n: 1, dados: 7n, tipo: 1 }],
            [() => false, { n: 0 }],
        ];
        for (const [aguardar, esperado] of casos) {
            const c = consola();
            c.descritores[0] = new EntradaDaConsola({ ler: () => new Uint8Array(0), aguardar });
            const l = await camada(c);
            assert.equal(l.x.poll_oneoff(DADOS, SAIDAS, subscrever(l, 0, 1, false), CONTA), 0);
            const visto = evento(l);
            assert.deepEqual(esperado.n === 0 ? { n: visto.n } : visto, esperado);
        }
        const c = consola();
        c.descritores[0] = new EntradaDaConsola({
            ler: () => new Uint8Array(0),
            aguardar: () => {
                throw new ErroWasi(ERRNO.BADF);
            },
        });
        const l = await camada(c);
        assert.equal(l.x.poll_oneoff(DADOS, SAIDAS, subscrever(l, 0, 1, false), CONTA), ERRNO.BADF);
        assert.equal(l.x.poll_oneoff(DADOS, SAIDAS, subscrever(l, 8, 1, false), CONTA), ERRNO.BADF);
    });
});

describe('a run', () => {
    test('a read that waits on a Promise goes on where it stood; the exit is the status', async () => {
        const c = consola({
            ler: () => new Promise((r) => setTimeout(() => r(deTexto('ola\n')), 10)),
        });
        const estado = await new CamadaWasi({ ...c, abrir: () => null }).correr(ECO);
        assert.equal(estado, 3);
        assert.equal(deBytes(c.escrito), 'ola\n');
    });

    test("a stop from outside ends the run at its wait, with the stop's status", async () => {
        const c = consola({ ler: () => new Promise(() => {}) });
        const estado = await new CamadaWasi({ ...c, abrir: () => null }).correr(
            ECO,
            Promise.resolve(130),
        );
        assert.equal(estado, 130);
        assert.deepEqual(c.escrito, []);
    });

    test('a trap of the module ends the run in a rejection, after a wait too, never a status', async () => {
        for (const ler of [() => deTexto('x'), () => Promise.resolve(deTexto('x'))]) {
            const c = consola({ ler });
            await assert.rejects(
                new CamadaWasi({ ...c, abrir: () => null }).correr(ARMADILHA),
                WebAssembly.RuntimeError,
            );
        }
    });

    test("a Promise that fails is the call's errno", async () => {
        const c = consola({ ler: () => Promise.reject(new ErroWasi(ERRNO.INTR)) });
        assert.equal(await new CamadaWasi({ ...c, abrir: () => null }).correr(ECO), ERRNO.INTR);
    });
});
