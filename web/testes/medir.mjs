// SPDX-License-Identifier: BSD-2-Clause
/*
 * What the page costs a player: brelvina.html, the page a player opens, in
 * a browser driven from outside as a player drives it (the level file
 * typed into its panel, sessions pasted into the terminal, the end of a
 * run read off the page), through the drivers of condutores.mjs.  Prints,
 * never judges:
 *   - its task time while idle at a prompt for 10 s, as a share of a core
 *     (Chromium, whose protocol alone tells it);
 *   - for each pasted session: the game's output in MB/s, from the paste
 *     to its last line on the screen, beside the native game's and the
 *     module's under Node (the runner) for the same session, and beside
 *     the terminal's own pace: xterm.js with the page's options, given the
 *     same text directly; the longest task the page ran (where the browser
 *     tells its long tasks, those over 50 ms) and the longest stretch in
 *     which a timer asking for a turn every 5 ms waited;
 *   - beside each session's MB/s, the page's pace as a share of the
 *     terminal's own;
 *   - its JavaScript heap after a garbage collection, before the sessions
 *     and after the last one (Chromium);
 *   - where the time of the last session goes, in the page and in xterm.js
 *     alone, each shown once more under the profiler (Chromium): the
 *     seconds of the game, of each of the page's modules, of xterm.js, of
 *     the browser's own work and of its idling (perfil.mjs).
 *
 *   node medir.mjs BROWSER PAGE NODE_MODULES NATIVE RUNNER LEVEL_FILE SESSION...
 *
 * BROWSER is chromium, firefox or webkit.
 */
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { paraOEcra } from '../bytes.js';
import { scriptDaPagina } from '../empacotar.mjs';
import { abrirNavegador } from './condutores.mjs';
import { emLinha, ondeNaPagina, ondeSozinho, somarPartes } from './perfil.mjs';

const [nome, pagina, modulos, nativo, corredor, ficheiro, ...sessoes] = process.argv.slice(2);
const casa = mkdtempSync(join(tmpdir(), 'brelvina-medir-'));
process.on('exit', () => rmSync(casa, { recursive: true, force: true }));
const PARADO_MS = 10000;
/* The most characters handed to the page in one message of the driver's. */
const PARTE = 1 << 23;

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

/* Waits until the page's expression is true, or the page's value is not null. */
async function quando(p, corpo) {
    for (;;) {
        const valor = await p.avaliar(corpo);
        if (valor !== null && valor !== false) return valor;
        await esperar(100);
    }
}

/* A prompt at the end of the terminal's text, as the screen reader's rows show it. */
const NO_PROMPT = `return [...document.querySelectorAll('.xterm-accessibility-tree > div')]
    .map((linha) => linha.textContent.trim()).filter((linha) => linha !== '')
    .pop()?.startsWith('>') ?? false;`;

/* A program's run of a session, in the level file's folder: its output and seconds. */
function correrPrograma(programa, sessao) {
    const inicio = process.hrtime.bigint();
    const feito = spawnSync(programa, [], {
        cwd: dirname(ficheiro),
        input: readFileSync(sessao),
        maxBuffer: 1 << 30,
    });
    return { saida: feito.stdout, segundos: Number(process.hrtime.bigint() - inicio) / 1e9 };
}

/* Text handed to the page as window.dadoAoTeste, in parts no message is too large for. */
async function entregar(p, texto) {
    await p.avaliar('window.partesDoTeste = [];');
    for (let i = 0; i < texto.length; i += PARTE)
        await p.avaliar(`window.partesDoTeste.push(${JSON.stringify(texto.slice(i, i + PARTE))});`);
    await p.avaliar(
        'window.dadoAoTeste = window.partesDoTeste.join(""); window.partesDoTeste = [];',
    );
}

/* A page of xterm.js alone, with the page's options, that shows a text given to it. */
function paginaDoTerminal() {
    const pasta = join(casa, 'terminal');
    mkdirSync(pasta, { recursive: true });
    copyFileSync(join(modulos, '@xterm', 'xterm', 'lib', 'xterm.js'), join(pasta, 'xterm.js'));
    copyFileSync(join(modulos, '@xterm', 'xterm', 'css', 'xterm.css'), join(pasta, 'xterm.css'));
    writeFileSync(
        join(pasta, 'terminal.html'),
        `<!DOCTYPE html><link rel="stylesheet" href="xterm.css"><div id="t" style="height:70vh"></div>
<script src="xterm.js"></script><script>
const terminal = new Terminal({ convertEol: true, screenReaderMode: true, scrollback: 5000,
    cursorBlink: false, fontSize: 15 });
terminal.open(document.getElementById('t'));
</script>`,
    );
    return pathToFileURL(join(pasta, 'terminal.html')).href;
}

/* The seconds xterm.js alone takes to show the text given to the page. */
async function mostrarEntregue(p) {
    await p.avaliar(`window.segundosDoTeste = null;
        const inicio = performance.now();
        terminal.write(window.dadoAoTeste, () => {
            window.segundosDoTeste = (performance.now() - inicio) / 1000;
        });
        window.dadoAoTeste = undefined;`);
    return quando(p, 'return window.segundosDoTeste;');
}

/* The seconds xterm.js alone takes to show the text. */
async function mostrarDireto(p, texto) {
    await entregar(p, texto);
    return mostrarEntregue(p);
}

/*
 * A session pasted as the browser delivers a paste, in a task of its own,
 * with the page's clock read from the paste to the game's last line on the
 * screen and the page's notice of the end; the result is
 * window.medidaDoTeste once it is there.
 */
const COLAR_E_MEDIR = `
    window.medidaDoTeste = null;
    (async () => {
        let longa = null;
        let observador = null;
        if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
            longa = 0;
            observador = new PerformanceObserver((lista) => {
                for (const tarefa of lista.getEntries()) longa = Math.max(longa, tarefa.duration);
            });
            observador.observe({ type: 'longtask' });
        }
        await new Promise((r) => setTimeout(r, 100));
        let pior = 0;
        const inicio = performance.now();
        let antes = inicio;
        const relogio = setInterval(() => {
            const agora = performance.now();
            pior = Math.max(pior, agora - antes);
            antes = agora;
        }, 5);
        setTimeout(() => {
            const colagem = new Event('paste', { bubbles: true, cancelable: true });
            const texto = window.dadoAoTeste;
            window.dadoAoTeste = undefined;
            Object.defineProperty(colagem, 'clipboardData', { value: { getData: () => texto } });
            document.querySelector('.xterm-helper-textarea').dispatchEvent(colagem);
        }, 0);
        const fim = document.getElementById('fim-do-jogo');
        const ultima = () =>
            [...document.querySelectorAll('.xterm-rows > div')]
                .map((linha) => linha.textContent.trim())
                .filter((linha) => linha !== '')
                .pop();
        while (fim.hidden || ultima() !== '> Saindo do jogo.')
            await new Promise((r) => setTimeout(r, 5));
        const segundos = (performance.now() - inicio) / 1000;
        clearInterval(relogio);
        await new Promise((r) => setTimeout(r, 100));
        observador?.disconnect();
        window.medidaDoTeste = { segundos, pior, longa };
    })();`;

/* The session given to the page pasted, and what COLAR_E_MEDIR measured of it. */
async function colarEntregue(p) {
    await p.avaliar(COLAR_E_MEDIR);
    return quando(p, 'return window.medidaDoTeste;');
}

/* The session pasted, and what COLAR_E_MEDIR measured of it. */
async function colar(p, entrada) {
    await entregar(p, entrada);
    return colarEntregue(p);
}

/* A new run, from the page's own button, once its end is over. */
async function recomecar(p) {
    await p.clicar('#recomecar');
    await quando(p, "return document.getElementById('fim-do-jogo').hidden;");
    await esperar(200);
}

/*
 * Where the time of a run went, where the browser profiles (Chromium):
 * the text given to the page first, then mostrar() shows it once more with
 * the profiler on, apart from the runs measured, which it would slow.
 */
async function perfilar(p, titulo, onde, texto, mostrar) {
    await entregar(p, texto);
    const parar = await p.perfilar();
    if (parar === null) return;
    await mostrar();
    console.log(`${titulo}: ${emLinha(somarPartes(await parar(), onde))}`);
}

const mbs = (bytes, segundos) => `${(bytes / 1e6 / segundos).toFixed(2)} MB/s`;

const p = await abrirNavegador(nome, modulos);
try {
    await p.abrir(pathToFileURL(pagina).href);
    await quando(p, NO_PROMPT);
    const nivel = readFileSync(ficheiro).toString('latin1');
    await p.avaliar(`const painel = document.getElementById('nivel');
        painel.value = ${JSON.stringify(nivel)};
        painel.dispatchEvent(new Event('input'));`);
    const antes = await p.monte();

    /* only where the browser tells its task time: elsewhere the wait would tell nothing */
    const tarefas0 = await p.tarefas();
    if (tarefas0 !== null) {
        await esperar(PARADO_MS);
        const parado = ((await p.tarefas()) - tarefas0) / (PARADO_MS / 1000);
        console.log(
            `page   idle at a prompt for ${PARADO_MS / 1000} s: ${(parado * 100).toFixed(2)}% of a core`,
        );
    }

    const medidas = [];
    for (const [i, sessao] of sessoes.entries()) {
        if (i > 0) await recomecar(p);
        const entrada = readFileSync(sessao).toString('latin1');
        const medido = await colar(p, entrada);
        const turnos = entrada.split('\n').filter((l) => /^(right|left|up) /.test(l)).length;
        const doNativo = correrPrograma(nativo, sessao);
        const bytes = doNativo.saida.length;
        const longa =
            medido.longa === null
                ? 'long tasks not told'
                : `longest task ${medido.longa > 0 ? `${medido.longa.toFixed(0)} ms` : 'none over 50 ms'}`;
        console.log(
            `page   ${(entrada.length / 1e6).toFixed(2)} MB pasted, ${turnos} turns, ` +
                `${(bytes / 1e6).toFixed(2)} MB written: ${medido.segundos.toFixed(2)} s, ` +
                `${mbs(bytes, medido.segundos)}; ${longa}; ` +
                `longest wait of a 5 ms timer ${medido.pior.toFixed(0)} ms`,
        );
        medidas.push({ sessao, doNativo, bytes, segundos: medido.segundos });
    }
    const ultima = readFileSync(sessoes[sessoes.length - 1]).toString('latin1');
    const html = readFileSync(pagina, 'utf8');
    const { texto, mapa } = await scriptDaPagina(modulos, { mapa: true });
    /* a page built from other sources (an older one, to compare) has no map here */
    if (html.includes(texto)) {
        await recomecar(p);
        await perfilar(
            p,
            "page   where the last session's time goes, profiled",
            ondeNaPagina(html, pathToFileURL(pagina).href, texto, mapa),
            ultima,
            () => colarEntregue(p),
        );
    } else console.log('page   not profiled: its script is not the one these sources bundle');
    const depois = await p.monte();
    if (antes !== null)
        console.log(
            `page   JavaScript heap after a collection: ${antes.toFixed(1)} MB before the ` +
                `sessions, ${depois.toFixed(1)} MB after the last`,
        );

    await p.abrir(paginaDoTerminal());
    for (const { sessao, doNativo, bytes, segundos } of medidas) {
        const doCorredor = correrPrograma(corredor, sessao);
        const direto = await mostrarDireto(p, paraOEcra(doNativo.saida));
        console.log(
            `${(bytes / 1e6).toFixed(2)} MB: native ${mbs(bytes, doNativo.segundos)}, ` +
                `under Node ${mbs(bytes, doCorredor.segundos)}, ` +
                `xterm.js given it directly ${mbs(bytes, direto)} (${direto.toFixed(2)} s); ` +
                `the page at ${(direto / segundos).toFixed(2)} of xterm.js's pace`,
        );
    }
    const { doNativo } = medidas[medidas.length - 1];
    await perfilar(
        p,
        "xterm.js alone, the last session's text, profiled",
        ondeSozinho,
        paraOEcra(doNativo.saida),
        () => mostrarEntregue(p),
    );
} finally {
    await p.fechar();
}
