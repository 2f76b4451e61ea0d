// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page's wiring, Pagina, on fakes of the terminal, of the page's
 * elements and of the browser's calls, and a small game module of the WASI
 * layer's tests (eco: it reads once, writes back what it read, and exits
 * with status 3; armadilha: it reads, then traps).  What the page's own
 * modules do is pagina.test.mjs's; the page in browsers, navegadores.mjs.
 */
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { MAX_LINHA } from '../../editor.js';
import { Pagina } from '../../pagina.js';

const modulo = (nome) =>
    new WebAssembly.Module(readFileSync(join(process.env.BRELVINA_WASM_DE_TESTE, `${nome}.wasm`)));
const ECO = modulo('eco');
const ARMADILHA = modulo('armadilha');
/* the screen's writes are made at the end of a task: after it */
const depoisDoEcra = () => new Promise((feito) => setTimeout(feito, 10));

/* An element: its listeners, fired by disparar; its attributes. */
function elemento(campos = {}) {
    const ouvintes = {};
    const atributos = {};
    return {
        hidden: false,
        textContent: '',
        value: '',
        dataset: {},
        atributos,
        ...campos,
        addEventListener: (nome, f) => {
            ouvintes[nome] = [...(ouvintes[nome] ?? []), f];
        },
        disparar(nome, evento = {}) {
            for (const f of ouvintes[nome] ?? [])
                f({ preventDefault() {}, stopPropagation() {}, ...evento });
        },
        click() {
            this.disparar('click');
        },
        setAttribute: (nome, valor) => {
            atributos[nome] = valor;
        },
        scrollIntoView() {},
    };
}

/* The page on fakes, the game module given; tarefas are the later tasks asked for. */
function montar(jogo = ECO, { focado = null } = {}) {
    const f = {
        tarefas: [],
        focos: 0,
        tamanhos: [],
        escrito: '',
        regioes: [elemento(), elemento()],
    };
    f.terminal = {
        options: {},
        textarea: elemento(),
        selecionado: false,
        write: (texto, feito) => {
            f.escrito += texto;
            feito?.();
        },
        attachCustomKeyEventHandler: (tecla) => {
            f.tecla = tecla;
        },
        hasSelection: () => f.terminal.selecionado,
        onData: (dados) => {
            f.dados = dados;
        },
        focus: () => f.focos++,
        resize: (colunas, linhas) => f.tamanhos.push([colunas, linhas]),
        scrollToBottom() {},
    };
    f.proposta = { cols: 80, rows: 24 };
    const caixa = elemento({ querySelectorAll: () => f.regioes });
    f.e = {
        terminal: caixa,
        voz: elemento(),
        aviso: elemento({ hidden: true }),
        estadoDoJogo: elemento(),
        recomecar: elemento(),
        parar: elemento(),
        linhaCortada: elemento({ hidden: true }),
        guardarSessao: elemento(),
        letra: { menor: elemento(), maior: elemento(), normal: elemento() },
        toque: { botoes: [], mostrar: elemento(), pad: elemento() },
        painel: Object.fromEntries(
            [
                'texto',
                'estado',
                'escolha',
                'carregar',
                'semFicheiro',
                'amostra',
                'copiarLigacao',
                'ligacao',
            ].map((n) => [n, elemento({ files: [] })]),
        ),
    };
    f.pagina = new Pagina({
        terminal: f.terminal,
        ajuste: { proposeDimensions: () => f.proposta },
        e: f.e,
        armazenamento: null,
        modulo: jogo,
        amostra: new Uint8Array(Buffer.from('ETG\n.\n')),
        lidos: 198,
        endereco: 'file:///brelvina.html',
        fragmento: '',
        copiar: async () => {},
        guardarFicheiro: () => {},
        observarTamanho: (ouvir) => {
            f.aoMudarDeTamanho = ouvir;
        },
        focado: () => (focado === 'parar' ? f.e.parar : focado),
        visivel: () => false,
        aoSair: (ouvir) => {
            f.aoSair = ouvir;
        },
        agendar: (tarefa) => f.tarefas.push(tarefa),
        forcadas: null,
        coresDoSistema: () => ({}),
    });
    f.correrTarefas = () => {
        while (f.tarefas.length > 0) f.tarefas.shift()();
    };
    return f;
}

describe("the page's wiring", () => {
    test("the terminal's own live region is silenced, at the start and after a torrent", () => {
        const f = montar();
        for (const r of f.regioes)
            assert.deepEqual(r.atributos, { 'aria-live': 'off', 'aria-hidden': 'true' });
        for (const r of f.regioes) r.atributos['aria-live'] = 'polite';
        f.pagina.ritmo.jorro(false);
        for (const r of f.regioes) assert.equal(r.atributos['aria-live'], 'off');
        assert.equal(f.terminal.options.screenReaderMode, true);
    });

    test('the terminal is fitted to its box, and again whenever the box changes size', () => {
        const f = montar();
        assert.deepEqual(f.tamanhos.at(-1), [80, 24]);
        f.proposta = { cols: 33, rows: 12 };
        f.aoMudarDeTamanho();
        assert.deepEqual(f.tamanhos.at(-1), [33, 12]);
    });

    test("with text selected Ctrl-C is the copy, every other key the game's; Tab is the page's", () => {
        const f = montar();
        const ctrlC = { key: 'c', ctrlKey: true };
        assert.equal(f.tecla(ctrlC), true, 'nothing selected: the interrupt, to the terminal');
        f.terminal.selecionado = true;
        assert.equal(f.tecla(ctrlC), false, 'the copy, kept from the terminal');
        for (const tecla of [
            { key: 'a' },
            { key: 'Enter' },
            { key: 'ArrowUp' },
            { key: 'd', ctrlKey: true },
        ])
            assert.equal(f.tecla(tecla), true, JSON.stringify(tecla));
        assert.equal(f.tecla({ key: 'Tab' }), false);
    });

    test("a run's end takes the focus from nobody but Parar", async () => {
        for (const [focado, focos] of [
            [null, 0],
            ['parar', 1],
        ]) {
            const f = montar(ECO, { focado });
            const fim = f.pagina.jogar();
            f.dados('ola\r');
            assert.equal(await fim, 'O jogo terminou, com o estado de saída 3.');
            assert.equal(f.focos, focos, String(focado));
            assert.deepEqual([f.e.aviso.hidden, f.e.parar.hidden], [false, true]);
            await depoisDoEcra();
            assert.match(f.escrito, /ola\r\nola\n$/, 'the echo, then what the game wrote back');
        }
    });

    test("text inserted while an IME's commit is to come is left to the commit; after it, taken", async () => {
        const f = montar();
        const fim = f.pagina.jogar();
        const inserir = (data) => {
            let tomado = false;
            f.terminal.textarea.disparar('beforeinput', {
                inputType: 'insertText',
                data,
                preventDefault: () => {
                    tomado = true;
                },
            });
            return tomado;
        };
        f.terminal.textarea.disparar('compositionend');
        assert.equal(inserir('x'), false, 'left in the text box, for the commit to carry');
        f.dados('\xe7x'); /* the commit, from a later task of the terminal's, with it */
        assert.equal(inserir('y'), true, 'no commit to come: the page takes it');
        f.dados('\r');
        f.correrTarefas();
        await fim;
        assert.match(f.pagina.transcricao.partes().join(''), /\xe7xy\n\xe7xy\n/);
    });

    test("a cut line's notice is not carried into the next run", async () => {
        const f = montar();
        const primeira = f.pagina.jogar();
        f.dados('z'.repeat(MAX_LINHA + 1));
        assert.equal(f.e.linhaCortada.hidden, false);
        f.dados('\x04\x04');
        await primeira;
        f.e.recomecar.click();
        assert.equal(f.e.linhaCortada.hidden, true);
        f.dados('\x04');
    });

    test('a run that fails is said, with its words, and ends as any run', async () => {
        const f = montar(ARMADILHA);
        const fim = f.pagina.jogar();
        f.dados('x\r');
        assert.match(await fim, /^O jogo parou com um erro: /);
        await depoisDoEcra();
        assert.match(f.escrito, /O jogo parou com um erro\.\r\n$/);
        assert.deepEqual([f.e.aviso.hidden, f.e.parar.hidden], [false, true]);
    });

    test('leaving asks first only while a run is on that the player typed in', async () => {
        const f = montar();
        const pergunta = () => {
            let perguntou = false;
            f.aoSair({
                preventDefault: () => {
                    perguntou = true;
                },
            });
            return perguntou;
        };
        const fim = f.pagina.jogar();
        assert.equal(pergunta(), false, 'nothing typed yet');
        f.dados('ol');
        assert.equal(pergunta(), true);
        f.dados('a\r');
        await fim;
        assert.equal(pergunta(), false, 'the run is over');
        f.e.recomecar.click();
        assert.equal(pergunta(), false, 'a new run, nothing typed in it');
        f.dados('\x04');
    });
});
