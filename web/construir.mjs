// SPDX-License-Identifier: BSD-2-Clause
/*
 * Makes the web build's two products from the game's module:
 *
 *   brelvina.html  one file a player opens from the disk: the page, its
 *                  script and styles, the module and the sample level file,
 *                  all inside it, with a Content-Security-Policy that lets it
 *                  run its own script and nothing else
 *   brelvina-wasi  the Node runner: a shell script that starts
 *                  brelvina-wasi.js, which has the module's WASI layer
 *                  bundled in it; brelvina.wasm stands beside them
 *
 *   node construir.mjs MODULE SAMPLE OUTPUT_FOLDER NODE_MODULES LICENCE...
 *
 * The licences are shipped in the page's notice, each file as it stands.
 */
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { empacotar, maxSalas, scriptDaPagina } from './empacotar.mjs';

const [modulo, amostra, saida, modulos, ...licencas] = process.argv.slice(2);
const fontes = dirname(fileURLToPath(import.meta.url));
const MAX_SALAS = maxSalas();

function escapar(texto) {
    return texto.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

const estilos = [join(modulos, '@xterm', 'xterm', 'css', 'xterm.css'), join(fontes, 'estilo.css')]
    .map((f) => readFileSync(f, 'utf8'))
    .join('\n');
const avisos = licencas
    .map((f) => `==== ${basename(dirname(f))}/${basename(f)} ====\n\n${readFileSync(f, 'utf8')}`)
    .join('\n\n');
/*
 * The page: every placeholder of the template filled.  One page, the one a
 * player opens, which its tests play too.
 */
async function fazerPagina() {
    const { texto: script } = await scriptDaPagina(modulos);
    const partes = {
        '@HASH_DO_SCRIPT@': `'sha256-${createHash('sha256').update(script).digest('base64')}'`,
        '@ESTILOS@': estilos,
        '@LICENCAS@': escapar(avisos),
        '@MODULO@': readFileSync(modulo).toString('base64'),
        '@AMOSTRA@': readFileSync(amostra).toString('base64'),
        '@SCRIPT@': script,
    };
    let pagina = readFileSync(join(fontes, 'brelvina.html'), 'utf8');
    for (const [marca, texto] of Object.entries(partes)) pagina = pagina.split(marca).join(texto);
    return pagina;
}
const pagina = await fazerPagina();
writeFileSync(join(saida, 'brelvina.html'), pagina);

/* The runner: its shell script, its script for Node, and the module beside them. */
const [{ text: corredor }] = await empacotar(
    modulos,
    join('testes', 'corredor', 'correr-node.js'),
    {
        format: 'cjs',
        platform: 'node',
        target: 'node18',
        define: { MAX_SALAS },
    },
);
writeFileSync(join(saida, 'brelvina-wasi.js'), corredor);
copyFileSync(join(fontes, 'testes', 'corredor', 'brelvina-wasi.sh'), join(saida, 'brelvina-wasi'));
chmodSync(join(saida, 'brelvina-wasi'), 0o755);
if (join(saida, 'brelvina.wasm') !== modulo) copyFileSync(modulo, join(saida, 'brelvina.wasm'));
/* The sizes of the files as written: UTF-8 bytes, not characters. */
console.log(
    `brelvina.html: ${Buffer.byteLength(pagina)} bytes; brelvina-wasi.js: ${Buffer.byteLength(corredor)} bytes`,
);
