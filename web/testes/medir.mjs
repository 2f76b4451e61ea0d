// SPDX-License-Identifier: BSD-2-Clause
/*
 * What the page costs a player: brelvina.html, the page a player opens, in
 * headless Chromium, driven from outside as a player drives it (the level
 * file typed into its panel, sessions pasted into the terminal, the end of
 * a run read off the page).  Prints, never judges:
 *   - its task time while idle at a prompt for 10 s, as a share of a core;
 *   - for each pasted session, the time until the run ends, the longest
 *     task the page ran (Chromium's long tasks, those over 50 ms) and the
 *     longest stretch in which a timer asking for a turn every 5 ms waited;
 *   - its JavaScript heap after a garbage collection, before the sessions
 *     and after the last one.
 *
 *   node medir.mjs PAGE NODE_MODULES LEVEL_FILE SESSION...
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { OPCOES_DO_CHROMIUM, precisa } from './programas.mjs';

const [pagina, modulos, ficheiro, ...sessoes] = process.argv.slice(2);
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
            const fim = document.getElementById('fim-do-jogo');
            while (fim.hidden) await new Promise((r) => setTimeout(r, 5));
            const segundos = (performance.now() - inicio) / 1000;
            clearInterval(relogio);
            await new Promise((r) => setTimeout(r, 100));
            observador.disconnect();
            return { segundos, pior, longa };
        });
        const turnos = entrada.split('\n').filter((l) => /^(right|left|up) /.test(l)).length;
        const longa = medido.longa > 0 ? `${medido.longa.toFixed(0)} ms` : 'none over 50 ms';
        console.log(
            `page   ${(entrada.length / 1e6).toFixed(2)} MB pasted, ${turnos} turns: ` +
                `${medido.segundos.toFixed(2)} s; longest task ${longa}; ` +
                `longest wait of a 5 ms timer ${medido.pior.toFixed(0)} ms`,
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
