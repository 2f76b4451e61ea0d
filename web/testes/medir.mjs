// SPDX-License-Identifier: BSD-2-Clause
/*
 * What the page costs a player: brelvina.html, the page a player opens, in
 * headless Chromium, driven from outside as a player drives it (the level
 * file typed into its panel, sessions pasted into the terminal, the end of
 * a run read off the page).  Prints, never judges:
 *   - its task time while idle at a prompt for 10 s, as a share of a core;
 *   - for each pasted session: the game's output in MB/s, from the paste
 *     to its last line on the screen, beside the native game's and the
 *     module's under Node (the runner) for the same session, and beside
 *     the terminal's own pace: xterm.js with the page's options, given the
 *     same text directly; the longest task the page ran (Chromium's long
 *     tasks, those over 50 ms) and the longest stretch in which a timer
 *     asking for a turn every 5 ms waited;
 *   - its JavaScript heap after a garbage collection, before the sessions
 *     and after the last one.
 *
 *   node medir.mjs PAGE NODE_MODULES NATIVE RUNNER LEVEL_FILE SESSION...
 */
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { paraOEcra } from '../bytes.js';
import { OPCOES_DO_CHROMIUM, precisa } from './programas.mjs';

const [pagina, modulos, nativo, corredor, ficheiro, ...sessoes] = process.argv.slice(2);
const puppeteer = createRequire(join(modulos, 'x.js'))('puppeteer-core');
const casa = mkdtempSync(join(tmpdir(), 'brelvina-medir-'));
const PARADO_MS = 10000;

/* A prompt at the end of the terminal's text, as the screen reader's rows show it. */
const noPrompt = () =>
    [...document.querySelectorAll('.xterm-accessibility-tree > div')]
        .map((linha) => linha.textContent.trim())
        .filter((linha) => linha !== '')
        .pop()
        ?.startsWith('>');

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
window.mostrar = (texto) => new Promise((feito) => {
    const inicio = performance.now();
    terminal.write(texto, () => feito((performance.now() - inicio) / 1000));
});
</script>`,
    );
    return pathToFileURL(join(pasta, 'terminal.html')).href;
}

/*
 * The seconds xterm.js alone takes to show the text, handed to its page in
 * parts first, so that no one message to the browser is too large.
 */
async function mostrarDireto(texto) {
    const terminal = await navegador.newPage();
    await terminal.goto(paginaDoTerminal());
    await terminal.evaluate(() => {
        window.partes = [];
    });
    for (let i = 0; i < texto.length; i += 1 << 23)
        await terminal.evaluate(
            (parte) => window.partes.push(parte),
            texto.slice(i, i + (1 << 23)),
        );
    const segundos = await terminal.evaluate(() => window.mostrar(window.partes.join('')));
    await terminal.close();
    return segundos;
}

const mbs = (bytes, segundos) => `${(bytes / 1e6 / segundos).toFixed(2)} MB/s`;

const navegador = await puppeteer.launch({
    executablePath: precisa('chromium'),
    headless: true,
    userDataDir: join(casa, 'perfil'),
    env: { ...process.env, HOME: casa },
    args: OPCOES_DO_CHROMIUM,
});
try {
    const aba = await navegador.newPage();
    const cdp = await aba.createCDPSession();
    await aba.setViewport({ width: 1280, height: 900 });
    await aba.goto(pathToFileURL(pagina).href);
    await aba.waitForFunction(noPrompt);
    const nivel = readFileSync(ficheiro).toString('latin1');
    await aba.evaluate((texto) => {
        const painel = document.getElementById('nivel');
        painel.value = texto;
        painel.dispatchEvent(new Event('input'));
    }, nivel);

    const monte = async () => {
        await cdp.send('HeapProfiler.collectGarbage');
        return (await aba.metrics()).JSHeapUsedSize / 1e6;
    };
    const antes = await monte();

    const tarefas0 = (await aba.metrics()).TaskDuration;
    await new Promise((r) => setTimeout(r, PARADO_MS));
    const parado = ((await aba.metrics()).TaskDuration - tarefas0) / (PARADO_MS / 1000);
    const parte = (parado * 100).toFixed(2);
    console.log(`page   idle at a prompt for ${PARADO_MS / 1000} s: ${parte}% of a core`);

    for (const [i, sessao] of sessoes.entries()) {
        if (i > 0) {
            await aba.click('#recomecar');
            await aba.waitForFunction(
                () => document.getElementById('fim-do-jogo').hidden && !!document.activeElement,
            );
            await aba.focus('.xterm-helper-textarea');
        }
        const entrada = readFileSync(sessao).toString('latin1');
        /* the text handed over first, in a task of its own: the handing is the driver's cost */
        await aba.evaluate((texto) => {
            window.colagemDoBanco = texto;
        }, entrada);
        const medido = await aba.evaluate(async () => {
            let longa = 0;
            const observador = new PerformanceObserver((lista) => {
                for (const tarefa of lista.getEntries()) longa = Math.max(longa, tarefa.duration);
            });
            observador.observe({ type: 'longtask' });
            await new Promise((r) => setTimeout(r, 100));
            let pior = 0;
            const inicio = performance.now();
            let antes = inicio;
            const relogio = setInterval(() => {
                const agora = performance.now();
                pior = Math.max(pior, agora - antes);
                antes = agora;
            }, 5);
            /* the paste as the browser delivers it, in a task of its own */
            setTimeout(() => {
                const colagem = new DataTransfer();
                colagem.setData('text/plain', window.colagemDoBanco);
                window.colagemDoBanco = undefined;
                document.querySelector('.xterm-helper-textarea').dispatchEvent(
                    new ClipboardEvent('paste', {
                        clipboardData: colagem,
                        bubbles: true,
                        cancelable: true,
                    }),
                );
            }, 0);
            /* the end: the page's notice, and the game's last line on the screen */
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
            observador.disconnect();
            return { segundos, pior, longa };
        });
        const turnos = entrada.split('\n').filter((l) => /^(right|left|up) /.test(l)).length;
        const longa = medido.longa > 0 ? `${medido.longa.toFixed(0)} ms` : 'none over 50 ms';
        const doNativo = correrPrograma(nativo, sessao);
        const bytes = doNativo.saida.length;
        console.log(
            `page   ${(entrada.length / 1e6).toFixed(2)} MB pasted, ${turnos} turns, ` +
                `${(bytes / 1e6).toFixed(2)} MB written: ${medido.segundos.toFixed(2)} s, ` +
                `${mbs(bytes, medido.segundos)}; longest task ${longa}; ` +
                `longest wait of a 5 ms timer ${medido.pior.toFixed(0)} ms`,
        );
        const doCorredor = correrPrograma(corredor, sessao);
        const direto = await mostrarDireto(paraOEcra(doNativo.saida));
        console.log(
            `       the same output: native ${mbs(bytes, doNativo.segundos)}, ` +
                `under Node ${mbs(bytes, doCorredor.segundos)}, ` +
                `xterm.js given it directly ${mbs(bytes, direto)} (${direto.toFixed(2)} s)`,
        );
    }
    console.log(
        `page   JavaScript heap after a collection: ${antes.toFixed(1)} MB before the ` +
            `sessions, ${(await monte()).toFixed(1)} MB after the last`,
    );
} finally {
    await navegador.close();
    rmSync(casa, { recursive: true, force: true });
}
