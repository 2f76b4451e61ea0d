// SPDX-License-Identifier: BSD-2-Clause
/*
 * The runner's fault layer on its own, over a host of fakes: each promise
 * it checks is broken on purpose and must be logged, each step of a
 * schedule answers as the native library's does, and the log says what
 * each call asked, gave and failed with.  That the two layers log the same
 * for a whole run is shown by the sweep (Falhas.MesmoRegistoNasDuasCamadas).
 */
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import {
    EntradaDaConsola,
    ERRNO,
    ErroWasi,
    FicheiroDeLeitura,
    ficheiroDeBytes,
    SaidaDaConsola,
} from '../../wasi.js';
import { armarFalhas } from '../corredor/falhas.js';

const pasta = mkdtempSync(join(tmpdir(), 'brelvina-falhas-'));
after(() => rmSync(pasta, { recursive: true, force: true }));
let registos = 0;

/*
 * The host's descriptors and file behind the layer, armed with these
 * schedules; the log is read back with registo().
 */
function armar(agendas = {}, { ler = () => new Uint8Array([65, 66]), pronto = true } = {}) {
    const registo = join(pasta, `registo${registos++}`);
    const ambiente = { BRELVINA_FALHAS_REGISTO: registo };
    for (const [nome, letras] of Object.entries(agendas))
        ambiente[`BRELVINA_FALHAS_${nome}`] = letras;
    const hospedeiro = {
        descritores: [
            new EntradaDaConsola({ ler, aguardar: () => pronto }),
            new SaidaDaConsola({ escrever: (b) => b.length, aguardar: () => pronto }),
            new SaidaDaConsola({ escrever: (b) => b.length, prontoJa: () => pronto }),
        ],
        abrir: () => ficheiroDeBytes(new Uint8Array([69, 10])),
    };
    const { descritores, abrir } = armarFalhas(hospedeiro, ambiente);
    const [entrada, saida, erros] = descritores;
    const linhas = () => {
        try {
            return readFileSync(registo, 'utf8').trimEnd().split('\n');
        } catch {
            return [];
        }
    };
    return { entrada, saida, erros, abrir, registo: linhas };
}

/* The errno a call threw, or 0. */
function errno(chamada) {
    try {
        chamada();
        return 0;
    } catch (erro) {
        return erro instanceof ErroWasi ? erro.errno : -1;
    }
}

const violacoes = (f) => f.registo().filter((l) => l.startsWith('violacao: '));
const um = new Uint8Array([120]);

describe('every promise the layer checks is seen when broken', () => {
    const casos = [
        [
            'EAGAIN sem espera antes da chamada seguinte: a consola gira',
            { LER: 'a' },
            (f) => {
                errno(() => f.entrada.ler(8));
                f.entrada.ler(8);
            },
        ],
        [
            'espera depois de uma escrita falhar',
            { ESCREVER: 'N' },
            (f) => {
                errno(() => f.saida.escrever(um));
                f.entrada.aguardar(false);
            },
        ],
        [
            'espera pela entrada depois de ela parar',
            { LER: '0' },
            (f) => {
                f.entrada.ler(8);
                f.entrada.aguardar(false);
            },
        ],
        [
            'linha de erro depois de o descritor de erros a recusar',
            { ERROS: '0' },
            (f) => {
                f.erros.prontoJa(true);
                f.erros.escrever(um);
            },
        ],
        [
            'leitura depois de uma escrita falhar',
            { ESCREVER: 'P' },
            (f) => {
                errno(() => f.saida.escrever(um));
                f.entrada.ler(8);
            },
        ],
        [
            'leitura depois de a entrada parar',
            { LER: 'E' },
            (f) => {
                errno(() => f.entrada.ler(8));
                f.entrada.ler(8);
            },
        ],
        [
            'escrita depois de uma escrita falhar',
            { ESCREVER: '0' },
            (f) => {
                f.saida.escrever(um);
                f.saida.escrever(um);
            },
        ],
        ['espera pelo descritor de erros', {}, (f) => f.erros.aguardar(true)],
        [
            'o ficheiro de niveis aberto de novo antes de fechado',
            {},
            (f) => {
                f.abrir('brelvina.cfg');
                f.abrir('brelvina.cfg');
            },
        ],
        [
            'o ficheiro de niveis aberto depois de uma escrita falhar',
            { ESCREVER: 'N' },
            (f) => {
                errno(() => f.saida.escrever(um));
                f.abrir('brelvina.cfg');
            },
        ],
    ];
    /* the other ways each promise is broken: by another failure, or another call after it */
    const outros = [
        [
            'espera pela entrada depois de ela parar',
            { LER: 'E' },
            (f) => {
                errno(() => f.entrada.ler(8));
                f.entrada.aguardar(false);
            },
        ],
        [
            'espera pela entrada depois de ela parar',
            { ESPERAR: '0' },
            (f) => {
                f.entrada.aguardar(false);
                f.entrada.aguardar(false);
            },
        ],
        [
            'leitura depois de uma escrita falhar',
            { ESCREVER: '0' },
            (f) => {
                f.saida.escrever(um);
                f.entrada.ler(8);
            },
        ],
        [
            'leitura depois de uma escrita falhar',
            { ESPERAR: '0' },
            (f) => {
                f.saida.aguardar(true);
                f.entrada.ler(8);
            },
        ],
        [
            'leitura depois de a entrada parar',
            { LER: '0' },
            (f) => {
                f.entrada.ler(8);
                f.entrada.ler(8);
            },
        ],
        [
            'escrita depois de uma escrita falhar',
            { ESCREVER: 'E' },
            (f) => {
                errno(() => f.saida.escrever(um));
                f.saida.escrever(um);
            },
        ],
        [
            'linha de erro depois de o descritor de erros a recusar',
            { ERROS: 'E' },
            (f) => {
                errno(() => f.erros.prontoJa(true));
                f.erros.escrever(um);
            },
        ],
        ...['.0', '.a', '.E'].map((letras) => [
            'linha de erro depois de o descritor de erros a recusar',
            { ERROS: letras },
            (f) => {
                f.erros.prontoJa(true);
                errno(() => f.erros.escrever(um));
                f.erros.escrever(um);
            },
        ]),
    ];
    for (const [promessa, agendas, quebrar] of [...casos, ...outros])
        test(`${promessa} (${JSON.stringify(agendas)})`, () => {
            const f = armar(agendas);
            quebrar(f);
            assert.deepEqual(violacoes(f), [`violacao: ${promessa}`]);
        });

    test('calls that keep every promise log none', () => {
        const f = armar({ LER: 'a', ESCREVER: 'i' });
        assert.equal(
            errno(() => f.entrada.ler(8)),
            ERRNO.AGAIN,
        );
        f.entrada.aguardar(false);
        f.entrada.ler(8);
        assert.equal(
            errno(() => f.saida.escrever(um)),
            ERRNO.INTR,
        );
        f.saida.escrever(um);
        const ficheiro = f.abrir('brelvina.cfg');
        ficheiro.fechar();
        f.abrir('brelvina.cfg');
        assert.deepEqual(violacoes(f), []);
    });
});

describe('the steps, as the native library takes them', () => {
    test('0 on a read is the end of the input, not a byte', () => {
        const f = armar({ LER: '0' });
        assert.deepEqual(f.entrada.ler(8), new Uint8Array(0));
        assert.deepEqual(f.registo(), ['read 0 8 0 0']);
    });

    test('a: EAGAIN, the next wait ready at once, then the real calls again', () => {
        const f = armar({ LER: 'a' }, { pronto: false });
        assert.equal(
            errno(() => f.entrada.ler(8)),
            ERRNO.AGAIN,
        );
        assert.equal(f.entrada.aguardar(false), true, 'the promised wait');
        assert.deepEqual(f.entrada.ler(8), new Uint8Array([65, 66]));
        assert.equal(f.entrada.aguardar(false), false, 'a later wait is the real one');
        assert.deepEqual(f.registo(), [
            'read 0 8 -1 11',
            'wait 0 0 1 0',
            'read 0 8 2 0',
            'wait 0 0 0 0',
        ]);
    });

    test('1 and h count as natively; h varies with the calls made so far', () => {
        const pedidos = [];
        const f = armar(
            { LER: '1h*' },
            {
                ler: (n) => {
                    pedidos.push(n);
                    return new Uint8Array(n);
                },
            },
        );
        for (let i = 0; i < 4; i++) f.entrada.ler(1000);
        /* 1 + (calls made * 2654435761 mod 2^32) mod the count, calls counted from 1 */
        const h = (chamadas) => 1 + ((Math.imul(chamadas, 2654435761) >>> 0) % 1000);
        assert.deepEqual(pedidos, [1, h(2), h(3), h(4)]);
        assert.deepEqual(
            f.registo(),
            pedidos.map((n) => `read 0 1000 ${n} 0`),
        );
    });

    test("each failing letter logs -1 and Linux's errno, and throws the WASI one", () => {
        const letras = { E: [5, ERRNO.IO], N: [28, ERRNO.NOSPC], P: [32, ERRNO.PIPE] };
        for (const [letra, [linux, wasi]] of Object.entries(letras)) {
            const f = armar({ ESCREVER: letra });
            assert.equal(
                errno(() => f.saida.escrever(um)),
                wasi,
            );
            assert.deepEqual(f.registo(), [`write 1 1 -1 ${linux}`]);
        }
    });

    test('the look at standard error and its line take the error schedule in turn', () => {
        const f = armar({ ERROS: '.1' });
        assert.equal(f.erros.prontoJa(true), true);
        assert.equal(f.erros.escrever(new Uint8Array(5)), 1);
        assert.deepEqual(f.registo(), ['check 2 0 1 0', 'error 2 5 1 0']);
    });

    test('the level file: its open, reads and close, each a step, logged', () => {
        const f = armar({ FICHEIRO: '.1E' });
        const ficheiro = f.abrir('brelvina.cfg');
        assert.deepEqual(ficheiro.ler(1), new Uint8Array([69]));
        assert.equal(
            errno(() => ficheiro.ler(8)),
            ERRNO.IO,
        );
        ficheiro.fechar();
        assert.deepEqual(f.registo(), [
            'fopen -1 0 0 0',
            'fread -1 1 1 0',
            'fread -1 8 -1 5',
            'fclose -1 0 0 0',
        ]);
    });
});

describe('the level file and the log', () => {
    test('0 on a read of the file is its end; a failing close still lets it go', () => {
        const f = armar({ FICHEIRO: '.0E.' });
        const ficheiro = f.abrir('brelvina.cfg');
        assert.deepEqual(ficheiro.ler(8), new Uint8Array(0));
        assert.equal(
            errno(() => ficheiro.fechar()),
            ERRNO.IO,
        );
        f.abrir('brelvina.cfg');
        assert.deepEqual(f.registo(), [
            'fopen -1 0 0 0',
            'fread -1 8 0 0',
            'fclose -1 0 -1 5',
            'fopen -1 0 0 0',
        ]);
    });

    test('a log that cannot be opened is none: the schedules hold all the same', () => {
        const { descritores } = armarFalhas(
            {
                descritores: [
                    new EntradaDaConsola({ ler: () => um }),
                    new SaidaDaConsola({ escrever: (b) => b.length }),
                    new SaidaDaConsola({ escrever: (b) => b.length }),
                ],
                abrir: () => ficheiroDeBytes(um),
            },
            {
                BRELVINA_FALHAS_REGISTO: join(pasta, 'sem-pasta', 'registo'),
                BRELVINA_FALHAS_LER: 'E',
            },
        );
        assert.equal(
            errno(() => descritores[0].ler(8)),
            ERRNO.IO,
        );
        assert.deepEqual(descritores[0].ler(8), um);
    });
});

describe('delegation', () => {
    test('a call the layer does not know passes through to the real descriptor', () => {
        class Procuravel extends FicheiroDeLeitura {
            procurarAte(onde) {
                return `at ${onde} of ${this.nome}`;
            }
        }
        const registo = join(pasta, 'delegado');
        const { abrir } = armarFalhas(
            {
                descritores: [
                    new EntradaDaConsola({ ler: () => um }),
                    new SaidaDaConsola({ escrever: (b) => b.length }),
                    new SaidaDaConsola({ escrever: (b) => b.length }),
                ],
                abrir: () => Object.assign(new Procuravel({ ler: () => um }), { nome: 'cfg' }),
            },
            { BRELVINA_FALHAS_REGISTO: registo },
        );
        const ficheiro = abrir('brelvina.cfg');
        assert.ok(ficheiro instanceof FicheiroDeLeitura);
        assert.equal(ficheiro.procurarAte(3), 'at 3 of cfg');
        assert.deepEqual(ficheiro.ler(4), um);
    });
});
