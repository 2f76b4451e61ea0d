// SPDX-License-Identifier: BSD-2-Clause
/*
 * How the page keeps up with a long session: brelvina.html in headless
 * Chromium, the level file put in its panel, a whole session pasted into
 * the terminal at once.  Prints the time until the run ends, and the
 * longest stretch in which the page did not get a turn: a timer that asks
 * for a turn every 5 ms measures how late it came.
 *
 *   node medir.mjs PAGE NODE_MODULES LEVEL_FILE SESSION
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { OPCOES_DO_CHROMIUM, precisa } from './programas.mjs';

const [pagina, modulos, ficheiro, sessao] = process.argv.slice(2);
const puppeteer = createRequire(join(modulos, 'x.js'))('puppeteer-core');
const casa = mkdtempSync(join(tmpdir(), 'brelvina-medir-'));
const navegador = await puppeteer.launch({
    executablePath: precisa('chromium'),
    headless: true,
    userDataDir: join(casa, 'perfil'),
    env: { ...process.env, HOME: casa },
    args: OPCOES_DO_CHROMIUM,
});
try {
    const aba = await navegador.newPage();
    await aba.setViewport({ width: 1280, height: 900 });
    await aba.goto(pathToFileURL(pagina).href);
    await aba.waitForFunction(() => window.jogoDaBrelvina?.saida().endsWith('> '));
    const nivel = readFileSync(ficheiro).toString('latin1');
    const entrada = readFileSync(sessao).toString('latin1');
    const medido = await aba.evaluate(
        async (nivel, entrada) => {
            const painel = document.getElementById('nivel');
            painel.value = nivel;
            painel.dispatchEvent(new Event('input'));
            let pior = 0;
            const inicio = performance.now();
            let antes = inicio;
            const relogio = setInterval(() => {
                const agora = performance.now();
                pior = Math.max(pior, agora - antes);
                antes = agora;
            }, 5);
            window.jogoDaBrelvina.colar(entrada);
            while (window.jogoDaBrelvina.estado() !== 'terminou')
                await new Promise((r) => setTimeout(r, 5));
            const segundos = (performance.now() - inicio) / 1000;
            clearInterval(relogio);
            return { segundos, pior, bytes: window.jogoDaBrelvina.saida().length };
        },
        nivel,
        entrada,
    );
    const turnos = entrada.split('\n').filter((l) => /^(right|left|up) /.test(l)).length;
    console.log(
        `page   ${turnos} turns pasted: ${medido.segundos.toFixed(2)} s, ` +
            `${(medido.bytes / 1e6).toFixed(1)} MB out; ` +
            `longest stretch without a turn for the page: ${medido.pior.toFixed(0)} ms`,
    );
} finally {
    await navegador.close();
    rmSync(casa, { recursive: true, force: true });
}
