// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page's modules on their own, with plain fakes of the terminal, of the
 * page's elements and of the browser's storage: the bytes as the screen
 * shows them, the cooked mode, the pace of the screen, the screen reader's
 * voice, and the level file's panel.  The whole page, in the three
 * browsers, is navegadores.mjs.
 */
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
    Aparencia,
    CORES_DO_TERMINAL,
    GUARDADA,
    LETRA_MAIOR,
    LETRA_MENOR,
    LETRA_NORMAL,
} from '../../aparencia.js';
import { deIso, NO_ECRA, paraIso, paraOEcra, paraOTerminal } from '../../bytes.js';
import { INTERRUPCAO, MAX_LINHA, ModoCozinhado, TECLADO_POR_FATIA } from '../../cozinhado.js';
import { Historia, LINHAS_NA_HISTORIA } from '../../editor.js';
import { fazerLigacao, lerLigacao } from '../../ligacao.js';
import {
    GUARDADO,
    GUARDADO_ANTIGO,
    GUARDADO_ANTIGO_EXISTE,
    PainelDoFicheiro,
} from '../../painel.js';
import { CALMA_MS, FATIA_MS, LIMITE_POR_MOSTRAR, PEDACO, Ritmo, TORRENTE } from '../../ritmo.js';
import { TECLAS_DO_TOQUE, TecladoDeToque } from '../../toque.js';
import { CORTADA, nomeDaSessao, Transcricao } from '../../transcricao.js';
import { DEMASIADO, ESPERA_MS, LINHAS_DITAS, Voz } from '../../voz.js';
import { ERRNO, ErroWasi } from '../../wasi.js';

const iso = (texto) => new Uint8Array(Buffer.from(texto, 'latin1'));
/* Text drawn for the terminal as the screen reads it: its signs' reverse video aside. */
const semEstilo = (texto) => texto.replaceAll('\x1b[7m', '').replaceAll('\x1b[27m', '');

describe('bytes', () => {
    test('a byte shows as itself, or as cat -v shows a control', () => {
        const casos = [
            ['E.T\nG', 'E.T\nG'],
            ['\x1b[31m', '^[[31m'],
            ['\x07\x00\x09\r', '^G^@^I^M'],
            ['\x7f', '^?'],
            ['\x9b\x80\x9f', 'M-^[M-^@M-^_'],
            ['\xa0\xe7\xff', '\xa0\xe7\xff'],
        ];
        for (const [bytes, ecra] of casos) assert.equal(paraOEcra(iso(bytes)), ecra);
        /* every byte, each its ISO-8859-1 character or its sign */
        const todos = Uint8Array.from({ length: 256 }, (_, byte) => byte);
        assert.equal(paraOEcra(todos), NO_ECRA.join(''));
    });

    test("on the terminal a sign is drawn in reverse video, the page's own, its cells the sign's", () => {
        const bytes = iso('a\x07b\x9b\xe7\n');
        assert.equal(paraOTerminal(bytes), 'a\x1b[7m^G\x1b[27mb\x1b[7mM-^[\x1b[27m\xe7\n');
        assert.equal(semEstilo(paraOTerminal(bytes)), paraOEcra(bytes));
        const eco = [];
        const modo = new ModoCozinhado({ mostrar: (e) => eco.push(e), interromper: () => {} });
        for (const tecla of ['\tx', '\x1b[D', '\x7f']) modo.teclado(tecla);
        assert.deepEqual(eco, ['\x1b[7m^I\x1b[27mx', '\b', '\b\bx  \b\b\b']);
    });

    test('a character is typed as its ISO-8859-1 byte; beyond, one "?"', () => {
        assert.equal(deIso(paraIso('ção')), 'ção');
        assert.deepEqual([...paraIso('a😀b€')], [97, 63, 98, 63]);
    });

    test('runs of plain bytes longer than a piece of the decoding come out whole', () => {
        const simples = Array.from({ length: 20000 }, (_, i) => {
            const b = 0x20 + (i % 0xc0);
            return b < 0x7f ? b : b + 0x21; /* past DEL and the C1 controls */
        }).map((b) => Math.min(b, 0xff));
        const bytes = Uint8Array.from(simples);
        assert.equal(paraOEcra(bytes), Buffer.from(bytes).toString('latin1'));
        assert.equal(deIso(bytes), Buffer.from(bytes).toString('latin1'));
    });
});

/* The cooked mode of a run, its echo gathered, each later task run when asked. */
function cozinhado(historia = new Historia()) {
    const f = { eco: '', interrupcoes: 0, cortes: 0, tarefas: [] };
    f.modo = new ModoCozinhado({
        historia,
        /* the echo as the screen reads it: its signs' reverse video aside (see bytes) */
        mostrar: (eco) => {
            f.eco += semEstilo(eco);
        },
        interromper: () => f.interrupcoes++,
        avisarCorte: () => f.cortes++,
        agendar: (tarefa) => f.tarefas.push(tarefa),
    });
    f.correrTarefas = () => {
        while (f.tarefas.length > 0) f.tarefas.shift()();
    };
    /* every line the game would read, as text, 4096 bytes a read, each to its line feed */
    f.linhas = () => {
        const lidas = [];
        while (!f.modo.prontos.vazia) lidas.push(...deIso(f.modo.ler(4096)).split(/(?<=\n)/));
        return lidas;
    };
    return f;
}

describe('the cooked mode', () => {
    test('a line at a time, echoed, edited with Backspace and Ctrl-U', () => {
        const f = cozinhado();
        f.modo.teclado('4\r');
        f.modo.teclado('rigx\x7fht 2\r');
        f.modo.teclado('lixo\x15left 1\n');
        assert.deepEqual(f.linhas(), ['4\n', 'right 2\n', 'left 1\n']);
        assert.equal(f.eco, '4\r\nrigx\b \bht 2\r\nlixo\b \b\b \b\b \b\b \bleft 1\r\n');
    });

    test('Ctrl-D sends the line as it stands; on an empty line it is the end', () => {
        const f = cozinhado();
        f.modo.teclado('12\x04\x04');
        assert.deepEqual(f.linhas(), ['12', '']);
    });

    test("Backspace erases a sign's every cell", () => {
        const vazio = cozinhado();
        vazio.modo.teclado('\x7f\x7f5\r');
        assert.deepEqual(vazio.linhas(), ['5\n'], 'Backspace on an empty line erases nothing');
        assert.equal(vazio.eco, '5\r\n', 'nor the prompt before it');
        const latin = cozinhado();
        latin.modo.teclado('\xff\xa0\x7f\xe7\r');
        assert.deepEqual(latin.linhas(), ['\xff\xe7\n'], 'ÿ and ç as their bytes');
        assert.equal(latin.eco, '\xff\xa0\b \b\xe7\r\n', 'a no-break space is one cell');
        const f = cozinhado();
        f.modo.teclado('a\t\x7f\x7f');
        assert.equal(f.eco, 'a^I\b \b\b \b\b \b');
        f.modo.teclado('\r');
        assert.deepEqual(f.linhas(), ['\n']);
    });

    test("a key's escape sequence gives nothing; a paste is typed text, whatever it starts with", () => {
        const f = cozinhado();
        f.modo.teclado('\x1b[A');
        /* as typed, the ESC itself is a control, which the line takes no more than any */
        f.modo.teclado('\x1b5\r9\r', true);
        f.modo.teclado('5\x1b\r', true);
        assert.deepEqual(f.linhas(), ['5\n', '9\n', '5\n']);
    });

    test("a paste's line ends, CR LF among them, are each one Enter", () => {
        const f = cozinhado();
        f.modo.colar('1\r\n2\n3\r4\r\n');
        assert.deepEqual(f.linhas(), ['1\n', '2\n', '3\n', '4\n']);
    });

    test('Ctrl-C echoes ^C, drops what waits, ends the run and takes nothing more', () => {
        const f = cozinhado();
        f.modo.teclado(`${'5\r'.repeat(TECLADO_POR_FATIA)}`);
        f.modo.teclado(INTERRUPCAO);
        f.correrTarefas();
        f.modo.teclado('9\r');
        assert.equal(f.interrupcoes, 1);
        assert.ok(f.eco.endsWith('^C'));
        assert.equal(f.linhas().length, TECLADO_POR_FATIA / 2, 'only the first slice went in');
    });

    test('a line holds MAX_LINHA bytes; the rest is dropped unechoed, said once a line', () => {
        const f = cozinhado();
        f.modo.teclado(`${'z'.repeat(MAX_LINHA + 10)}\r${'y'.repeat(MAX_LINHA + 1)}\r`, true);
        f.correrTarefas();
        const [primeira, segunda] = f.linhas();
        assert.equal(primeira, `${'z'.repeat(MAX_LINHA)}\n`);
        assert.equal(segunda, `${'y'.repeat(MAX_LINHA)}\n`);
        assert.equal(f.cortes, 2);
        assert.equal(f.eco.length, 2 * MAX_LINHA + 4);
    });

    test('an emoji given in its two halves, as Firefox gives it, is one "?"', () => {
        const f = cozinhado();
        f.modo.teclado('a\ud83d');
        f.modo.teclado('\ude00b\r');
        assert.deepEqual(f.linhas(), ['a?b\n']);
        assert.equal(f.eco, 'a?b\r\n');
    });

    test('a long paste goes in a slice a task, an emoji never split between two', () => {
        const f = cozinhado();
        /* short lines, so that the emoji, whose first half ends the first slice, is seen */
        const linhas = `${'x'.repeat(99)}\r`.repeat(Math.floor(TECLADO_POR_FATIA / 100));
        const antes = 'x'.repeat(TECLADO_POR_FATIA - 1 - linhas.length);
        f.modo.teclado(`${linhas}${antes}😀b\r`, true);
        assert.equal(f.tarefas.length, 1, 'the rest waits for a later task');
        f.correrTarefas();
        assert.equal(f.linhas().pop(), `${antes}?b\n`);
        assert.ok(f.eco.endsWith(`${antes}?b\r\n`));
    });

    test('a read takes at most what was asked, and waits for a line when none is ready', async () => {
        const f = cozinhado();
        f.modo.teclado('abcdef\r');
        assert.equal(deIso(f.modo.ler(4)), 'abcd');
        assert.equal(deIso(f.modo.ler(4)), 'ef\n');
        const lida = f.modo.ler(10);
        assert.ok(lida instanceof Promise);
        f.modo.teclado('7\r');
        assert.equal(deIso(await lida), '7\n');
    });

    test('a million lines typed ahead cost the same each, first or last', () => {
        const f = cozinhado();
        const N = 1000000;
        for (let i = 0; i < N; i++) f.modo.enviar(iso('5\n'));
        let lidas = 0;
        while (!f.modo.prontos.vazia) {
            f.modo.ler(2); /* one line a read */
            lidas++;
        }
        assert.equal(lidas, N);
        assert.ok(f.modo.prontos.itens.length < 2048, 'the taken lines are let go');
    });

    /* what was typed ahead, and the size of a read → what each read gives */
    const LEITURAS = [
        [
            'lines typed ahead come whole, as many as fit',
            'abc\rdefg\rhi\r',
            9,
            ['abc\ndefg\n', 'hi\n'],
        ],
        [
            'a line longer than a read comes a part at a time',
            'abcdef\rg\r',
            4,
            ['abcd', 'ef\n', 'g\n'],
        ],
        ['a line Ctrl-D sent goes on in the next, as in the stream', 'ab\x04cd\r', 99, ['abcd\n']],
        ['the end of the input comes in a read of its own', 'ab\r\x04x\r', 99, ['ab\n', '', 'x\n']],
    ];
    for (const [nome, digitado, quantos, leituras] of LEITURAS)
        test(nome, () => {
            const f = cozinhado();
            f.modo.teclado(digitado);
            const lidas = [];
            while (!f.modo.prontos.vazia) lidas.push(deIso(f.modo.ler(quantos)));
            assert.deepEqual(lidas, leituras);
        });
});

/* The keys as xterm.js sends them. */
const K = {
    esq: '\x1b[D',
    dir: '\x1b[C',
    cima: '\x1b[A',
    baixo: '\x1b[B',
    inicio: '\x1b[H',
    fim: '\x1b[F',
    del: '\x1b[3~',
    bs: '\x7f',
};

describe('the line editor', () => {
    /* keys typed one at a time, as a terminal sends them: the lines sent, and the echo */
    const casos = [
        [
            'the cursor moves, and text goes in where it is',
            ['rigt', K.esq, 'h', '\r'],
            ['right'],
            'rigt\bht\bt\r\n',
        ],
        [
            'Enter sends the whole line, wherever the cursor',
            ['left 2', K.inicio, '\r'],
            ['left 2'],
            'left 2\b\b\b\b\b\bleft 2\r\n',
        ],
        ['Home and End', ['ab', K.inicio, 'x', K.fim, 'y\r'], ['xaby'], 'ab\b\bxab\b\baby\r\n'],
        [
            'Backspace erases before the cursor, what follows moves back',
            ['abc', K.esq, K.bs, '\r'],
            ['ac'],
            'abc\b\bc \b\bc\r\n',
        ],
        [
            'Delete erases under the cursor',
            ['abc', K.esq, K.esq, K.del, '\r'],
            ['ac'],
            'abc\b\bc \b\bc\r\n',
        ],
        [
            'a sign of several cells is one step of the cursor',
            ['a\tb', K.esq, K.esq, K.bs, '\r'],
            ['\tb'],
            'a^Ib\b\b\b\b^Ib \b\b\b\b^Ib\r\n',
        ],
        [
            'at the ends the keys do nothing',
            [K.esq, K.bs, K.del, 'a', K.dir, K.del, '\r'],
            ['a'],
            'a\r\n',
        ],
        [
            'Ctrl-U erases the whole line, wherever the cursor',
            ['abc', K.esq, K.esq, '\x15x\r'],
            ['x'],
            'abc\b\bbc\b \b\b \b\b \bx\r\n',
        ],
        ['another key gives nothing', ['a', '\x1b[5~', '\x1b[15~', 'b\r'], ['ab'], 'ab\r\n'],
    ];
    for (const [nome, teclas, linhas, eco] of casos)
        test(nome, () => {
            const f = cozinhado();
            for (const t of teclas) f.modo.teclado(t);
            assert.deepEqual(
                f.linhas().map((l) => l.replace(/\n$/, '')),
                linhas,
            );
            assert.equal(f.eco, eco);
        });

    test('up and down walk the lines sent, newest first, and give back the line being typed', () => {
        const historia = new Historia();
        const f = cozinhado(historia);
        for (const t of ['4\r', 'right 3\r', '\r', 'right 3\r', 'left 1\r']) f.modo.teclado(t);
        f.linhas();
        f.eco = '';
        f.modo.teclado('ri');
        for (const t of [K.cima, K.cima, K.cima, K.cima, K.cima]) f.modo.teclado(t);
        f.modo.teclado(K.baixo);
        f.modo.teclado('\r');
        assert.deepEqual(f.linhas(), ['right 3\n'], 'empty lines and repeats are not kept');
        assert.equal(f.eco.startsWith('ri\b \b\b \bleft 1'), true, f.eco);
        /* a new run, the same history: down past the newest gives back the draft */
        const g = cozinhado(historia);
        g.modo.teclado('x');
        g.modo.teclado(K.cima);
        g.modo.teclado(K.baixo);
        g.modo.teclado('\r');
        assert.deepEqual(g.linhas(), ['x\n']);
        assert.equal(g.eco, 'x\b \bright 3\b \b\b \b\b \b\b \b\b \b\b \b\b \bx\r\n');
    });

    test('the history keeps its last LINHAS_NA_HISTORIA lines, pasted ones too, each cut at MAX_LINHA', () => {
        const historia = new Historia();
        const f = cozinhado(historia);
        f.modo.colar(Array.from({ length: 250 }, (_, i) => `${i}\r`).join(''));
        f.correrTarefas();
        assert.equal(deIso(historia.linha(0)), '249');
        assert.equal(deIso(historia.linha(LINHAS_NA_HISTORIA - 1)), `${250 - LINHAS_NA_HISTORIA}`);
        assert.equal(historia.linha(LINHAS_NA_HISTORIA), null);
        f.modo.colar(`${'z'.repeat(MAX_LINHA + 50)}\r`);
        f.correrTarefas();
        assert.equal(historia.linha(0).length, MAX_LINHA);
    });

    test('a line of the history past the bound of a full line is not typed past it', () => {
        const f = cozinhado();
        f.modo.teclado(`${'a'.repeat(MAX_LINHA)}\r`, true);
        f.correrTarefas();
        f.linhas();
        f.modo.teclado(K.cima);
        f.modo.teclado('b\r');
        assert.deepEqual(f.linhas(), [`${'a'.repeat(MAX_LINHA)}\n`]);
        assert.equal(f.cortes, 1);
    });
});

/* A terminal that shows what it is written when told to, and the page's tasks and clock. */
function ritmo() {
    const f = { escrito: [], feitos: [], tarefas: [], esperas: [], jorros: [], agora: 0 };
    f.ritmo = new Ritmo(
        {
            write: (texto, feito) => {
                f.escrito.push(texto);
                f.feitos.push(feito);
            },
        },
        {
            agendar: (t) => f.tarefas.push(t),
            esperar: (t, ms) => f.esperas.push({ t, ate: f.agora + ms }),
            agora: () => f.agora,
            jorro: (sim) => f.jorros.push(sim),
        },
    );
    /* the clock moves on to the end of the first wait asked for, and that wait ends */
    f.esperarUma = () => {
        const { t, ate } = f.esperas.shift();
        f.agora = Math.max(f.agora, ate);
        t();
    };
    f.tarefas.correr = () => {
        while (f.tarefas.length > 0) f.tarefas.shift()();
    };
    f.mostrarTudo = () => {
        while (f.feitos.length > 0) f.feitos.shift()();
    };
    return f;
}

describe('the pace of the screen', () => {
    test("a task's writes reach the terminal in one, in order, echo and game alike", () => {
        const f = ritmo();
        assert.equal(f.ritmo.escrever(iso('Nivel 1: E\n')), 11);
        let mostrado = false;
        f.ritmo.mostrar('right 1\r\n', () => {
            mostrado = true;
        });
        assert.equal(f.ritmo.escrever(iso('\x1b]0;x\x07')), 6);
        assert.deepEqual(f.escrito, []);
        f.tarefas.correr();
        assert.deepEqual(f.escrito, [
            'Nivel 1: E\nright 1\r\n\x1b[7m^[\x1b[27m]0;x\x1b[7m^G\x1b[27m',
        ]);
        assert.equal(mostrado, false);
        f.mostrarTudo();
        assert.equal(mostrado, true);
    });

    test('an echo of nothing writes nothing, and its callback comes at the end of the task', () => {
        const f = ritmo();
        let mostrado = 0;
        f.ritmo.mostrar('', () => mostrado++);
        assert.equal(mostrado, 0);
        f.tarefas.correr();
        assert.deepEqual([f.escrito, mostrado], [[], 1]);
    });

    test('a long text goes in pieces, for the terminal to give way between them', () => {
        const f = ritmo();
        let mostrado = 0;
        f.ritmo.mostrar('x'.repeat(2 * PEDACO + 5), () => mostrado++);
        f.tarefas.correr();
        assert.deepEqual(
            f.escrito.map((t) => t.length),
            [PEDACO, PEDACO, 5],
        );
        f.feitos[0]();
        f.feitos[1]();
        assert.equal(mostrado, 0, 'shown once the last piece is');
        f.feitos[2]();
        assert.equal(mostrado, 1);
    });

    test('the game waits once it has run its slice of time, and goes on after a task', async () => {
        const f = ritmo();
        f.agora = FATIA_MS;
        const escrita = f.ritmo.escrever(iso('x'));
        assert.ok(escrita instanceof Promise);
        f.tarefas.correr();
        assert.equal(await escrita, 1);
        assert.equal(f.ritmo.escrever(iso('y')), 1, 'a new slice');
    });

    test('the game waits while the terminal has much to show, until it has shown it', async () => {
        const f = ritmo();
        const muito = new Uint8Array(LIMITE_POR_MOSTRAR).fill(65);
        const escrita = f.ritmo.escrever(muito);
        assert.ok(escrita instanceof Promise);
        f.tarefas.correr();
        let acabou = false;
        escrita.then(() => {
            acabou = true;
        });
        await null;
        assert.equal(acabou, false, 'the terminal has not shown it yet');
        f.mostrarTudo();
        await null;
        assert.equal(acabou, false, "not in the terminal's task");
        f.tarefas.correr();
        assert.equal(await escrita, LIMITE_POR_MOSTRAR);
    });

    test('a torrent is told when written, and over once all is shown and a calm has passed', () => {
        const f = ritmo();
        f.ritmo.mostrar('x'.repeat(TORRENTE - 1));
        f.tarefas.correr();
        f.mostrarTudo();
        assert.deepEqual(f.jorros, [], 'a long menu is no torrent');
        f.ritmo.mostrar('x'.repeat(TORRENTE));
        f.tarefas.correr();
        assert.deepEqual(f.jorros, [true]);
        f.mostrarTudo();
        f.agora += CALMA_MS / 2;
        f.ritmo.mostrar('y');
        f.tarefas.correr();
        f.mostrarTudo();
        f.esperarUma();
        assert.deepEqual(f.jorros, [true], 'text came within the calm');
        f.esperarUma();
        assert.deepEqual(f.jorros, [true, false]);
        assert.deepEqual(f.esperas, []);
    });

    test('a second torrent is told again, and over again, whatever was written last', () => {
        const f = ritmo();
        for (const ultimo of ['eco\r\n', '']) {
            f.ritmo.mostrar('x'.repeat(TORRENTE));
            if (ultimo !== '') f.ritmo.mostrar(ultimo);
            f.tarefas.correr();
            f.mostrarTudo();
            f.agora += CALMA_MS;
            f.esperarUma();
        }
        assert.deepEqual(f.jorros, [true, false, true, false]);
    });

    test('once all is shown nothing is kept: every callback and waiting game let go', async () => {
        const f = ritmo();
        let chamado = 0;
        f.ritmo.mostrar('x'.repeat(2 * PEDACO), () => chamado++);
        const escrita = f.ritmo.escrever(new Uint8Array(LIMITE_POR_MOSTRAR).fill(65));
        f.tarefas.correr();
        assert.deepEqual(
            f.escrito.map((t) => t.length),
            [PEDACO, PEDACO, ...Array(LIMITE_POR_MOSTRAR / PEDACO).fill(PEDACO)],
        );
        f.mostrarTudo();
        f.tarefas.correr();
        assert.equal(await escrita, LIMITE_POR_MOSTRAR);
        assert.equal(chamado, 1, 'a text of whole pieces calls back once');
        assert.deepEqual([f.ritmo.feitos, f.ritmo.esperas, f.ritmo.porMostrar], [[], [], 0]);
    });
});

/* A voice and its live region, each wait run when asked. */
function voz() {
    const f = { regiao: { textContent: '' }, esperas: [] };
    f.voz = new Voz(f.regiao, { esperar: (t, ms) => f.esperas.push({ t, ms }) });
    f.esperarTudo = () => {
        while (f.esperas.length > 0) f.esperas.shift().t();
    };
    return f;
}

describe("the screen reader's voice", () => {
    test('what the game writes is said together, ESPERA_MS after its first write', () => {
        const f = voz();
        f.voz.ouvir(iso('Nivel 1: E\x1b[31m\n'));
        f.voz.ouvir(iso('> '));
        assert.equal(f.regiao.textContent, '');
        assert.deepEqual(
            f.esperas.map((e) => e.ms),
            [ESPERA_MS],
        );
        f.esperarTudo();
        assert.equal(f.regiao.textContent, 'Nivel 1: E^[[31m\n> ');
        f.voz.ouvir(iso('mais\n'));
        f.esperarTudo();
        assert.equal(
            f.regiao.textContent,
            'Nivel 1: E^[[31m\n> mais\n',
            'kept until the player types',
        );
        f.voz.calar();
        assert.equal(f.regiao.textContent, '');
    });

    test('past LINHAS_DITAS lines it says there is too much, until the player types', () => {
        const f = voz();
        const linhas = (n) => Array.from({ length: n }, (_, i) => `${i}\n`).join('');
        f.voz.ouvir(iso(linhas(LINHAS_DITAS)));
        f.esperarTudo();
        assert.equal(f.regiao.textContent, linhas(LINHAS_DITAS), 'as many as the bound, all said');
        f.voz.calar();
        f.voz.ouvir(iso(linhas(50)));
        f.voz.ouvir(iso('> '));
        f.esperarTudo();
        assert.equal(f.regiao.textContent, linhas(LINHAS_DITAS) + DEMASIADO);
        f.voz.calar();
        f.voz.ouvir(iso('> '));
        f.esperarTudo();
        assert.equal(f.regiao.textContent, '> ');
    });

    test('the lines are counted over every write since the player typed, a line feed first too', () => {
        const f = voz();
        for (let i = 0; i < LINHAS_DITAS; i++) f.voz.ouvir(iso(`${i}\n`));
        f.voz.ouvir(iso('> '));
        f.esperarTudo();
        assert.ok(f.regiao.textContent.endsWith(`${LINHAS_DITAS - 1}\n${DEMASIADO}`));
        f.voz.calar();
        f.voz.ouvir(iso(`\n${'a\n'.repeat(LINHAS_DITAS - 1)}`));
        f.voz.ouvir(iso('> '));
        f.esperarTudo();
        assert.equal(f.regiao.textContent, `\n${'a\n'.repeat(LINHAS_DITAS - 1)}${DEMASIADO}`);
    });
});

/* The page's elements, as the panel uses them. */
function elemento(campos = {}) {
    const ouvintes = {};
    return {
        value: '',
        textContent: '',
        files: [],
        ...campos,
        addEventListener: (nome, f) => {
            ouvintes[nome] = f;
        },
        disparar: (nome) => ouvintes[nome]?.(),
        click() {
            ouvintes.click?.();
        },
    };
}

/* A browser's storage, that may be full or refuse. */
function armazenamento(itens = {}) {
    return {
        itens,
        cheio: false,
        getItem: (k) => (k in itens ? itens[k] : null),
        setItem(k, v) {
            if (this.cheio) throw new Error('QuotaExceededError');
            itens[k] = String(v);
        },
    };
}

const AMOSTRA = iso('E.T..S.M\n.M.S..T.G\n');

function painel(guardado = armazenamento(), { copiar = async () => {} } = {}) {
    const e = {
        texto: elemento(),
        estado: elemento(),
        escolha: elemento(),
        carregar: elemento(),
        semFicheiro: elemento(),
        amostra: elemento(),
        copiarLigacao: elemento(),
        ligacao: elemento({ hidden: true }),
    };
    const p = new PainelDoFicheiro({
        elementos: e,
        armazenamento: guardado,
        amostra: AMOSTRA,
        lidos: 198,
        endereco: 'file:///jogo/brelvina.html',
        copiar,
    });
    return { p, e, guardado };
}

/* A file from the disk, as a File is: its size when chosen, and a read that may fail. */
const ficheiro = (nome, bytes, { falha = null, tamanho = bytes.length } = {}) => ({
    name: nome,
    size: tamanho,
    slice: (a, b) => ({
        arrayBuffer: async () => {
            if (falha) throw falha;
            return bytes.slice(a, b).buffer;
        },
    }),
});

describe('the level file panel', () => {
    test('starts with the sample, and option 3 opens a copy of what it holds', () => {
        const { p, e } = painel();
        assert.equal(e.texto.value, deIso(AMOSTRA));
        assert.equal(e.texto.maxLength, 198);
        const aberto = p.abrir('brelvina.cfg');
        e.texto.value = 'mudou';
        e.texto.disparar('input');
        assert.equal(deIso(aberto.ler(100)), deIso(AMOSTRA));
        assert.throws(
            () => p.abrir('outro'),
            (erro) => erro.errno === ERRNO.NOENT,
        );
    });

    test('"no file" gives the open error, and is kept as such', () => {
        const { p, e, guardado } = painel();
        e.semFicheiro.click();
        assert.throws(() => p.abrir('brelvina.cfg'), ErroWasi);
        assert.match(e.estado.textContent, /^Sem ficheiro/);
        const outro = painel(guardado);
        assert.match(outro.e.estado.textContent, /^Sem ficheiro/);
    });

    test('what it keeps is one item, written in one step: a full storage keeps the old', () => {
        const { e, guardado } = painel();
        e.semFicheiro.click();
        guardado.cheio = true;
        e.texto.value = 'E.T.G\n';
        e.texto.disparar('input');
        assert.match(e.estado.textContent, /não guardou/);
        assert.deepEqual(Object.keys(guardado.itens), [GUARDADO]);
        const depois = painel(guardado);
        assert.match(depois.e.estado.textContent, /^Sem ficheiro/, 'the old panel, whole');
    });

    test('a file from the disk keeps the bytes the game reads, and says when it was cut', async () => {
        const { p, e } = painel();
        const grande = new Uint8Array(5000).fill(120);
        grande.set(iso('E.T.G\n'));
        await p.carregar(ficheiro('grande.cfg', grande));
        assert.equal(e.texto.value.length, 198);
        assert.match(e.estado.textContent, /tem 5000 bytes/);
        assert.equal(p.abrir('brelvina.cfg').ler(1000).length, 198);
    });

    test('a folder, a file gone, a file refused: said, and the panel kept as it was', async () => {
        const casos = [
            ficheiro('pasta', new Uint8Array(0), { falha: new Error('NotFoundError') }),
            ficheiro('recusado', new Uint8Array(0), { falha: new Error('NotReadableError') }),
            ficheiro('foi-se.cfg', new Uint8Array(0), { tamanho: 20 }),
            ficheiro('cortado.cfg', iso('E.T'), { tamanho: 20 }),
        ];
        for (const f of casos) {
            const { p, e } = painel();
            await p.carregar(f);
            assert.equal(e.texto.value, deIso(AMOSTRA), f.name);
            assert.match(e.estado.textContent, new RegExp(`Não foi possível ler ${f.name}`));
            assert.equal(deIso(p.abrir('brelvina.cfg').ler(100)), deIso(AMOSTRA));
        }
        const { p, e } = painel();
        await p.carregar(ficheiro('vazio.cfg', new Uint8Array(0)));
        assert.equal(e.texto.value, '', 'an empty file is a file');
    });

    test('a line that holds a control byte is said as the terminal shows it', () => {
        const { p, e } = painel();
        e.texto.value = 'E\x1b]0;t\x07T\n..\nG\x9b\n';
        e.texto.disparar('input');
        assert.match(
            e.estado.textContent,
            /Tem bytes de controlo, que o terminal mostra assim: linha 1: E\^\[\]0;t\^GT; linha 3: GM-\^\[\.$/,
        );
        p.definir(AMOSTRA, true);
        assert.doesNotMatch(e.estado.textContent, /controlo/);
    });

    test('a kept panel of any form is read, or said: the new item, the old two, a broken one', () => {
        const casos = [
            [{ [GUARDADO]: JSON.stringify({ existe: false }) }, null, /^Sem ficheiro/],
            [
                { [GUARDADO_ANTIGO]: 'E.T\nG\n', [GUARDADO_ANTIGO_EXISTE]: '1' },
                'E.T\nG\n',
                /6 bytes/,
            ],
            [{ [GUARDADO_ANTIGO]: '', [GUARDADO_ANTIGO_EXISTE]: '0' }, null, /^Sem ficheiro/],
            [
                { [GUARDADO]: '{"bytes": ' },
                deIso(AMOSTRA),
                /não se pôde ler: o painel tem o exemplo/,
            ],
            [{ [GUARDADO]: '[1, 2]' }, deIso(AMOSTRA), /não se pôde ler: o painel tem o exemplo/],
            [{}, deIso(AMOSTRA), /^brelvina\.cfg: 19 bytes/],
        ];
        for (const [itens, texto, frase] of casos) {
            const { p, e } = painel(armazenamento({ ...itens }));
            assert.equal(e.texto.value, texto ?? '', JSON.stringify(itens));
            assert.match(e.estado.textContent, frase, JSON.stringify(itens));
            assert.doesNotMatch(e.estado.textContent, /não guardou/, JSON.stringify(itens));
            if (texto === null) assert.throws(() => p.abrir('brelvina.cfg'), ErroWasi);
        }
    });

    test('a browser that keeps nothing is said, and the panel works for the visit', () => {
        const restaurado = painel(
            armazenamento({ [GUARDADO]: JSON.stringify({ existe: true, bytes: 'E.T\nG\xe7\n' }) }),
        );
        assert.equal(
            restaurado.e.texto.value,
            'E.T\nG\xe7\n',
            'a kept panel comes back, bytes and all',
        );
        assert.equal(restaurado.e.estado.textContent, 'brelvina.cfg: 7 bytes, 2 fins de linha.');
        const { p, e } = painel(null);
        assert.match(e.estado.textContent, /não guardou/);
        assert.equal(deIso(p.abrir('brelvina.cfg').ler(100)), deIso(AMOSTRA));
    });

    test('its buttons: Carregar opens the choice, a choice is read each time, none is nothing', async () => {
        const { p, e } = painel();
        let escolhas = 0;
        e.escolha.click = () => escolhas++;
        e.carregar.click();
        assert.equal(escolhas, 1);
        const casos = [
            [iso('E'), 'brelvina.cfg: 1 bytes, 0 fins de linha.'],
            [new Uint8Array(198).fill(46), 'brelvina.cfg: 198 bytes, 0 fins de linha.'],
        ];
        for (const [bytes, frase] of casos) {
            for (let vez = 0; vez < 2; vez++) {
                e.texto.value = 'outro';
                e.texto.disparar('input');
                e.escolha.files = [ficheiro('n.cfg', bytes)];
                e.escolha.value = 'n.cfg';
                await e.escolha.disparar('change');
                assert.equal(e.texto.value, deIso(bytes), `chosen ${vez + 1} times`);
                assert.equal(e.estado.textContent, frase);
                assert.equal(e.escolha.value, '', 'the same file can be chosen again');
            }
        }
        e.escolha.files = [];
        await e.escolha.disparar('change');
        assert.equal(e.texto.value, '.'.repeat(198), 'an emptied choice changes nothing');
        e.amostra.click();
        assert.equal(e.texto.value, deIso(AMOSTRA));
        assert.equal(e.estado.textContent, 'brelvina.cfg: 19 bytes, 2 fins de linha.');
        assert.equal(deIso(p.abrir('brelvina.cfg').ler(100)), deIso(AMOSTRA));
    });
});

describe('the level file by a link', () => {
    test('a link made of a file brings that file back, byte for byte', () => {
        const casos = [
            AMOSTRA,
            iso('E\x1b]0;t\x07T\r\n..#?&=%\xe7\n'),
            iso(''),
            new Uint8Array(198).fill(71),
        ];
        for (const bytes of casos) {
            const ligacao = fazerLigacao('file:///x/brelvina.html#velho', bytes);
            assert.ok(ligacao.startsWith('file:///x/brelvina.html#ficheiro='), ligacao);
            assert.deepEqual(lerLigacao(new URL(ligacao).hash, 198), { bytes });
        }
    });

    test('what a link cannot bring is said, and nothing else is a file', () => {
        assert.equal(lerLigacao('', 198), null);
        assert.equal(lerLigacao('#outra', 198), null);
        assert.match(lerLigacao('#ficheiro=%E0%A4%A', 198).frase, /não se pôde ler/);
        assert.match(
            lerLigacao(`#ficheiro=${'x'.repeat(199)}`, 198).frase,
            /199 bytes.*guarda 198/,
        );
    });

    test('the panel takes what a link brings as typed, or says why not and keeps what it had', () => {
        const { p, e, guardado } = painel();
        p.receberLigacao(lerLigacao(`#ficheiro=${encodeURIComponent('E.T\x1b.G\n..\n')}`, 198));
        assert.equal(e.texto.value, 'E.T\x1b.G\n..\n');
        assert.match(e.estado.textContent, /veio da ligação que abriu a página/);
        assert.match(e.estado.textContent, /linha 1: E\.T\^\[\.G/, 'its control bytes as signs');
        assert.match(guardado.itens[GUARDADO], /E\.T/, 'kept as typed text is');
        const outro = painel();
        outro.p.receberLigacao(lerLigacao('#ficheiro=%ZZ', 198));
        assert.equal(outro.e.texto.value, deIso(AMOSTRA));
        assert.match(outro.e.estado.textContent, /não se pôde ler: o painel ficou como estava/);
        outro.p.receberLigacao(null);
        assert.match(outro.e.estado.textContent, /não se pôde ler/, 'no link, nothing said anew');
    });

    test('Copiar ligação: the link on the clipboard, or in the box where the browser refuses', async () => {
        const copiados = [];
        const { e } = painel(armazenamento(), { copiar: async (t) => copiados.push(t) });
        await e.copiarLigacao.disparar('click');
        assert.deepEqual(copiados, [fazerLigacao('file:///jogo/brelvina.html', AMOSTRA)]);
        assert.match(e.estado.textContent, /foi copiada/);
        assert.equal(e.ligacao.hidden, true);
        const recusado = painel(armazenamento(), {
            copiar: async () => {
                throw new Error('NotAllowedError');
            },
        });
        await recusado.e.copiarLigacao.disparar('click');
        assert.equal(recusado.e.ligacao.hidden, false);
        assert.equal(recusado.e.ligacao.value, fazerLigacao('file:///jogo/brelvina.html', AMOSTRA));
        assert.match(recusado.e.estado.textContent, /não deixou copiar/);
        recusado.e.semFicheiro.click();
        await recusado.e.copiarLigacao.disparar('click');
        assert.match(recusado.e.estado.textContent, /Sem ficheiro não há ligação/);
        assert.equal(recusado.e.ligacao.hidden, true);
    });
});

describe("the session's text", () => {
    const texto = (t) => t.partes().join('');

    test('it holds all that was shown, in order, as the screen shows it, while under the limit', () => {
        const t = new Transcricao();
        t.juntar(iso('> '));
        t.juntar(iso('right 3\n'));
        t.juntar(iso('Op\xe7\xe3o inv\xe1lida! \x1b[31m\n'));
        assert.equal(texto(t), '> right 3\nOp\xe7\xe3o inv\xe1lida! ^[[31m\n');
    });

    test('past the limit it keeps the newest text, its UTF-8 within the limit, and says so first', () => {
        const limite = 8 * 65536;
        const t = new Transcricao(limite);
        let tudo = '';
        for (let i = 0; i < 60000; i++) {
            const parte = `${i} \xe7\xe3 \x07 turno\n`;
            t.juntar(iso(parte));
            tudo += parte;
        }
        const [primeira, ...resto] = t.partes();
        const guardado = resto.join('');
        assert.equal(primeira, CORTADA);
        assert.ok(paraOEcra(iso(tudo)).endsWith(guardado), 'the newest, whole');
        const bytes = Buffer.byteLength(guardado, 'utf8');
        assert.ok(bytes <= limite && bytes >= limite - 1, `${bytes} bytes of ${limite}`);
        assert.equal(t.anel.length, limite, 'its room grew to the limit, no further');
        const grande = new Transcricao(4 << 20);
        grande.juntar(iso('a'.repeat(3 << 20)));
        grande.juntar(iso('fim\n'));
        assert.equal(grande.anel.length, 4 << 20, 'its room grows as the bytes come');
        assert.equal(grande.partes().join('').length, (3 << 20) + 4);
        const anel = new Transcricao(16);
        anel.juntar(iso('0123456789'));
        anel.juntar(iso('abcdefghij'));
        assert.deepEqual(
            anel.partes(),
            [CORTADA, '456789abcdefghij'],
            "a write across the ring's end",
        );
        const uma = new Transcricao(16);
        uma.juntar(iso('0123456789abcdefXYZ'));
        assert.deepEqual(
            uma.partes(),
            [CORTADA, '3456789abcdefXYZ'],
            'a write larger than the room',
        );
    });

    test("the file's name has the day it is saved on", () => {
        assert.equal(nomeDaSessao(new Date(2027, 0, 4, 23, 59)), 'brelvina-sessao-2027-01-04.txt');
    });

    test('the cooked mode tells each line sent, as the game gets it', () => {
        const enviadas = [];
        const modo = new ModoCozinhado({
            mostrar: () => {},
            interromper: () => {},
            aoEnviar: (bytes) => enviadas.push(deIso(bytes)),
        });
        modo.teclado('4\rab\x04');
        assert.deepEqual(enviadas, ['4\n', 'ab']);
    });
});

describe('the touch pad', () => {
    test('each button types what a key would, into the same line; the control shows and hides it', () => {
        const botoes = ['right', '3', 'apagar', '2', 'enviar', 'anterior', 'outro'].map((tecla) =>
            elemento({ dataset: { tecla } }),
        );
        const atributos = {};
        const mostrar = { ...elemento(), setAttribute: (n, v) => (atributos[n] = v) };
        const pad = { dataset: {} };
        let visivel = false;
        const f = cozinhado();
        new TecladoDeToque(
            { botoes, mostrar, pad },
            (texto) => f.modo.teclado(texto),
            () => visivel,
        );
        for (const botao of botoes) botao.click();
        assert.deepEqual(f.linhas(), ['right 2\n']);
        assert.ok(f.eco.endsWith('\r\nright 2'), 'the up arrow recalls the line sent');
        assert.equal(atributos['aria-pressed'], 'false');
        mostrar.click();
        assert.equal(pad.dataset.mostrar, 'sim');
        visivel = true;
        mostrar.click();
        assert.equal(pad.dataset.mostrar, 'nao');
        assert.deepEqual(
            Object.values(TECLAS_DO_TOQUE).filter((t) => t.length > 1 && !t.startsWith('\x1b[')),
            ['left ', 'right '],
            'nothing a keyboard could not type',
        );
    });
});

describe("the player's size and colours", () => {
    /* a terminal's options, the controls, and the forced colours' query, all fakes */
    function aparencia(itens = {}, forcadas = null) {
        const f = { terminal: { options: {} }, ajustes: 0, guardado: armazenamento(itens) };
        f.botoes = { menor: elemento(), maior: elemento(), normal: elemento() };
        f.a = new Aparencia({
            terminal: f.terminal,
            ajustar: () => f.ajustes++,
            botoes: f.botoes,
            armazenamento: f.guardado,
            forcadas,
            coresDoSistema: () => ({
                texto: 'rgb(255, 255, 0)',
                fundo: 'rgb(0, 0, 0)',
                destaque: 'rgb(0, 255, 255)',
                textoDestacado: 'rgb(0, 0, 0)',
            }),
        });
        return f;
    }

    test('the letter size: smaller, larger, back to normal, within bounds, refitted and kept', () => {
        const f = aparencia();
        assert.equal(f.terminal.options.fontSize, LETRA_NORMAL);
        f.botoes.maior.click();
        assert.equal(f.terminal.options.fontSize, LETRA_NORMAL + 2);
        assert.equal(f.guardado.itens[GUARDADA], String(LETRA_NORMAL + 2));
        for (let i = 0; i < 20; i++) f.botoes.maior.click();
        assert.equal(f.terminal.options.fontSize, LETRA_MAIOR);
        for (let i = 0; i < 20; i++) f.botoes.menor.click();
        assert.equal(f.terminal.options.fontSize, LETRA_MENOR);
        assert.equal(aparencia(f.guardado.itens).terminal.options.fontSize, LETRA_MENOR, 'kept');
        f.botoes.normal.click();
        assert.equal(f.terminal.options.fontSize, LETRA_NORMAL);
        assert.equal(f.ajustes, 1 + 1 + 20 + 20 + 1, 'refitted at each change');
        for (const guardada of ['99', 'x', '12.5'])
            assert.equal(
                aparencia({ [GUARDADA]: guardada }).terminal.options.fontSize,
                LETRA_NORMAL,
            );
    });

    test("in forced colours the terminal takes the system's, and follows their change", () => {
        const ouvintes = [];
        const forcadas = { matches: false, addEventListener: (_, f) => ouvintes.push(f) };
        const f = aparencia({}, forcadas);
        assert.equal(f.terminal.options.theme, undefined, "xterm.js's own, untouched");
        forcadas.matches = true;
        for (const ouvir of ouvintes) ouvir();
        assert.deepEqual(f.terminal.options.theme, {
            foreground: 'rgb(255, 255, 0)',
            background: 'rgb(0, 0, 0)',
            cursor: 'rgb(255, 255, 0)',
            cursorAccent: 'rgb(0, 0, 0)',
            selectionBackground: 'rgb(0, 255, 255)',
            selectionForeground: 'rgb(0, 0, 0)',
        });
        forcadas.matches = false;
        for (const ouvir of ouvintes) ouvir();
        assert.deepEqual(f.terminal.options.theme, CORES_DO_TERMINAL, 'and back');
    });
});
