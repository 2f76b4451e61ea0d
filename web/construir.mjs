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

const [modulo, amostra, saida, modulos, ...licencas] = process.argv.slice(2);
const fontes = dirname(fileURLToPath(import.meta.url));
const { build } = await import(join(modulos, 'esbuild', 'lib', 'main.js'));

async function empacotar(entrada, opcoes) {
    const feito = await build({
        entryPoints: [join(fontes, entrada)],
        bundle: true,
        write: false,
        minify: true,
        legalComments: 'none',
        nodePaths: [modulos],
        logLevel: 'warning',
        ...opcoes,
    });
    return feito.outputFiles[0].text;
}

function escapar(texto) {
    return texto.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/*
 * The most rooms a level has, as the game's header defines it, once: the
 * page's panel needs it.  A header that no longer says it so stops the
 * build with a sentence, not a null.
 */
function maxSalas() {
    const cabecalho = join(fontes, '..', 'Brelvina.h');
    const definicao = /\b(?:constexpr|const)\s+int\s+MAX_SALAS\s*=\s*(\d+)\s*;/.exec(
        readFileSync(cabecalho, 'utf8'),
    );
    if (definicao === null) {
        console.error(`construir.mjs: no "const int MAX_SALAS = N;" in ${cabecalho}`);
        process.exit(1);
    }
    return definicao[1];
}
const MAX_SALAS = maxSalas();

/*
 * The page: every placeholder of the template filled.  One page, the one a
 * player opens, which its tests play too.
 */
async function scriptDaPagina() {
    const script = await empacotar('entrada.js', {
        format: 'iife',
        platform: 'browser',
        target: 'es2020',
        define: { MAX_SALAS },
    });
    return script.trim().replace(/<\/script/gi, '<\\/script');
}
const estilos = [join(modulos, '@xterm', 'xterm', 'css', 'xterm.css'), join(fontes, 'estilo.css')]
    .map((f) => readFileSync(f, 'utf8'))
    .join('\n');
const avisos = licencas
    .map((f) => `==== ${basename(dirname(f))}/${basename(f)} ====\n\n${readFileSync(f, 'utf8')}`)
    .join('\n\n');
async function fazerPagina() {
    const script = await scriptDaPagina();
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
const corredor = await empacotar(join('testes', 'corredor', 'correr-node.js'), {
    format: 'cjs',
    platform: 'node',
    target: 'node18',
    define: { MAX_SALAS },
});
writeFileSync(join(saida, 'brelvina-wasi.js'), corredor);
copyFileSync(join(fontes, 'testes', 'corredor', 'brelvina-wasi.sh'), join(saida, 'brelvina-wasi'));
chmodSync(join(saida, 'brelvina-wasi'), 0o755);
if (join(saida, 'brelvina.wasm') !== modulo) copyFileSync(modulo, join(saida, 'brelvina.wasm'));
/* The sizes of the files as written: UTF-8 bytes, not characters. */
console.log(
    `brelvina.html: ${Buffer.byteLength(pagina)} bytes; brelvina-wasi.js: ${Buffer.byteLength(corredor)} bytes`,
);
