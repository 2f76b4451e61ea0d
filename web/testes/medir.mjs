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
 *     the terminal's own pace: xterm.js with the page's options and box,
 *     given the same text directly, in two ways (below); the longest task
 *     each ran (where the browser tells its long tasks, those over 50 ms)
 *     and the longest stretch in which a timer asking for a turn every
 *     5 ms waited in the page;
 *   - beside each session's MB/s, the page's pace as a share of the
 *     terminal's own in each way;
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
 *
 * xterm.js alone is given the text in two ways.  In one write, with the
 * page's options (its accessibility tree kept), it parses the whole text
 * in one task and draws nothing until that task is over: the tab is frozen
 * all the while (0.6 to 0.7 s for 100,000 turns in Chromium, some 6 s for
 * a million).  In the page's pieces (ritmo.js's PEDACO), handed over as
 * the page hands them, with its tree put away as the page puts it away
 * while a torrent lasts, it yields every 12 ms, as its write buffer does,
 * and the browser draws a frame there: the quickest the page could show
 * the text, since the page adds the game's work to the terminal's.
 *
 * Each figure is the median of VEZES rounds, each round a fresh page and
 * then a fresh page of xterm.js alone, so that one busy moment of the
 * machine (a figure moves by some 10% run to run) does not make it.
 */
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { paraOEcra } from '../bytes.js';
import { scriptDaPagina } from '../empacotar.mjs';
import { LIMITE_POR_MOSTRAR, PEDACO } from '../ritmo.js';
import { abrirNavegador } from './condutores.mjs';
import { emLinha, ondeNaPagina, ondeSozinho, somarPartes } from './perfil.mjs';

const [nome, pagina, modulos, nativo, corredor, ficheiro, ...sessoes] = process.argv.slice(2);
const casa = mkdtempSync(join(tmpdir(), 'brelvina-medir-'));
process.on('exit', () => rmSync(casa, { recursive: true, force: true }));
const PARADO_MS = 10000;
/* The most characters handed to the page in one message of the driver's. */
const PARTE = 1 << 23;
/* Rounds of every measure; each figure is their median. */
const VEZES = 3;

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

/*
 * The text given to xterm.js alone shown, in one write (pedaco 0) or in
 * writes of pedaco characters, with LIMITE_POR_MOSTRAR of them at most not
 * yet parsed, as the page keeps them (xterm.js throws away what is written
 * past 50 MB waiting), and what it measured: the seconds until the last
 * write is parsed, and the longest task.
 */
async function mostrarEntregue(p, pedaco) {
    await p.avaliar(`window.medidaDoTeste = null;
    (async () => {
        ${OBSERVAR_TAREFAS_LONGAS}
        const texto = window.dadoAoTeste;
        window.dadoAoTeste = undefined;
        terminal.options.screenReaderMode = ${pedaco === 0};
        await new Promise((r) => setTimeout(r, 100));
        const inicio = performance.now();
        await new Promise((feito) => {
            const tamanho = ${pedaco} || texto.length;
            let dados = 0;
            let porMostrar = 0;
            const escrever = () => {
                while (dados < texto.length && porMostrar < ${LIMITE_POR_MOSTRAR}) {
                    const parte = texto.slice(dados, dados + tamanho);
                    dados += parte.length;
                    porMostrar += parte.length;
                    const ultima = dados === texto.length;
                    terminal.write(parte, () => {
                        porMostrar -= parte.length;
                        if (ultima) feito();
                        else escrever();
                    });
                }
            };
            escrever();
        });
        const segundos = (performance.now() - inicio) / 1000;
        await new Promise((r) => setTimeout(r, 100));
        window.medidaDoTeste = { segundos, longa: longa() };
    })();`);
    return quando(p, 'return window.medidaDoTeste;');
}

/* The text shown by xterm.js alone, as mostrarEntregue shows it. */
async function mostrarDireto(p, texto, pedaco) {
    await entregar(p, texto);
    return mostrarEntregue(p, pedaco);
}

/*
 * A script's lines that start to watch the page's long tasks, where the
 * browser tells them: longa() then gives the longest so far in ms (0 for
 * none over 50 ms), or null where they are not told, and stops watching.
 */
const OBSERVAR_TAREFAS_LONGAS = `
        let maisLonga = null;
        let observador = null;
        if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
            maisLonga = 0;
            observador = new PerformanceObserver((lista) => {
                for (const tarefa of lista.getEntries())
                    maisLonga = Math.max(maisLonga, tarefa.duration);
            });
            observador.observe({ type: 'longtask' });
        }
        const longa = () => {
            observador?.disconnect();
            return maisLonga;
        };`;

/*
 * A session pasted as the browser delivers a paste, in a task of its own,
 * with the page's clock read from the paste to the game's last line on the
 * screen and the page's notice of the end; the result is
 * window.medidaDoTeste once it is there.
 */
const COLAR_E_MEDIR = `
    window.medidaDoTeste = null;
    (async () => {
        ${OBSERVAR_TAREFAS_LONGAS}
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
        window.medidaDoTeste = { segundos, pior, longa: longa() };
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
const mediana = (valores) => [...valores].sort((a, b) => a - b)[valores.length >> 1];
/* The longest of the rounds' longest tasks, in words; null where the browser does not tell them. */
function maisLonga(longas) {
    if (longas.includes(null)) return 'long tasks not told';
    const ms = Math.max(...longas);
    return `longest task ${ms > 0 ? `${ms.toFixed(0)} ms` : 'none over 50 ms'}`;
}
const segundosDe = (medidas) => mediana(medidas.map((m) => m.segundos));

/* The page opened afresh, at its first prompt, with the level file typed into its panel. */
async function abrirAPagina(p) {
    await p.abrir(pathToFileURL(pagina).href);
    await quando(p, NO_PROMPT);
    const nivel = readFileSync(ficheiro).toString('latin1');
    await p.avaliar(`const painel = document.getElementById('nivel');
        painel.value = ${JSON.stringify(nivel)};
        painel.dispatchEvent(new Event('input'));`);
}

/* Each session pasted into the page, one run after another: what each measured. */
async function rondaDaPagina(p, entradas) {
    const medidas = [];
    for (const [i, entrada] of entradas.entries()) {
        if (i > 0) await recomecar(p);
        medidas.push(await colar(p, entrada));
    }
    return medidas;
}

/* Each session's text given to xterm.js alone, in one write and in the page's pieces. */
async function rondaDoTerminal(p, textos) {
    await p.abrir(paginaDoTerminal());
    const medidas = [];
    for (const texto of textos)
        medidas.push({
            inteiro: await mostrarDireto(p, texto, 0),
            aosPedacos: await mostrarDireto(p, texto, PEDACO),
        });
    return medidas;
}

const entradas = sessoes.map((sessao) => readFileSync(sessao).toString('latin1'));
const doNativo = sessoes.map((sessao) => correrPrograma(nativo, sessao));
const doCorredor = sessoes.map((sessao) => correrPrograma(corredor, sessao));
const textos = doNativo.map(({ saida }) => paraOEcra(saida));
const p = await abrirNavegador(nome, modulos);
try {
    await abrirAPagina(p);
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

    const naPagina = sessoes.map(() => []);
    const noTerminal = sessoes.map(() => []);
    for (let ronda = 0; ronda < VEZES; ronda++) {
        if (ronda > 0) await abrirAPagina(p);
        for (const [i, medida] of (await rondaDaPagina(p, entradas)).entries())
            naPagina[i].push(medida);
        if (ronda === VEZES - 1) break; /* the profile and the heap are the page's, first */
        for (const [i, medida] of (await rondaDoTerminal(p, textos)).entries())
            noTerminal[i].push(medida);
    }

    const html = readFileSync(pagina, 'utf8');
    const { texto, mapa } = await scriptDaPagina(modulos, { mapa: true });
    /* a page built from other sources (an older one, to compare) has no map here */
    if (html.includes(texto)) {
        await recomecar(p);
        await perfilar(
            p,
            "page   where the last session's time goes, profiled",
            ondeNaPagina(html, pathToFileURL(pagina).href, texto, mapa),
            entradas[entradas.length - 1],
            () => colarEntregue(p),
        );
    } else console.log('page   not profiled: its script is not the one these sources bundle');
    const depois = await p.monte();
    if (antes !== null)
        console.log(
            `page   JavaScript heap after a collection: ${antes.toFixed(1)} MB before the ` +
                `sessions, ${depois.toFixed(1)} MB after the last`,
        );

    for (const [i, medida] of (await rondaDoTerminal(p, textos)).entries())
        noTerminal[i].push(medida);
    console.log(
        `each figure the median of ${VEZES} rounds, and each longest task the longest of them`,
    );
    for (const [i, entrada] of entradas.entries()) {
        const bytes = doNativo[i].saida.length;
        const turnos = entrada.split('\n').filter((l) => /^(right|left|up) /.test(l)).length;
        const segundos = segundosDe(naPagina[i]);
        const inteiro = noTerminal[i].map((m) => m.inteiro);
        const aosPedacos = noTerminal[i].map((m) => m.aosPedacos);
        const pior = Math.max(...naPagina[i].map((m) => m.pior));
        console.log(
            `page   ${(entrada.length / 1e6).toFixed(2)} MB pasted, ${turnos} turns, ` +
                `${(bytes / 1e6).toFixed(2)} MB written: ${segundos.toFixed(2)} s, ` +
                `${mbs(bytes, segundos)}; ${maisLonga(naPagina[i].map((m) => m.longa))}; ` +
                `longest wait of a 5 ms timer ${pior.toFixed(0)} ms`,
        );
        const terminal = (medidas, como) =>
            `xterm.js given it ${como} ${mbs(bytes, segundosDe(medidas))} ` +
            `(${segundosDe(medidas).toFixed(2)} s, ${maisLonga(medidas.map((m) => m.longa))})`;
        console.log(
            `${(bytes / 1e6).toFixed(2)} MB: native ${mbs(bytes, doNativo[i].segundos)}, ` +
                `under Node ${mbs(bytes, doCorredor[i].segundos)}, ` +
                `${terminal(inteiro, 'in one write')}, ${terminal(aosPedacos, "in the page's pieces")}; ` +
                `the page at ${(segundosDe(inteiro) / segundos).toFixed(2)} of xterm.js's pace ` +
                `in one write, ${(segundosDe(aosPedacos) / segundos).toFixed(2)} in the pieces`,
        );
    }
    await perfilar(
        p,
        "xterm.js alone, the last session's text in one write, profiled",
        ondeSozinho,
        textos[textos.length - 1],
        () => mostrarEntregue(p, 0),
    );
} finally {
    await p.fechar();
}
