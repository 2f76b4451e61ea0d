// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page's script as esbuild bundles it: construir.mjs puts it in the
 * page, and the benchmark bundles it again, with a source map, to name the
 * module each sample of its profile fell in.  Both ask here, so the bytes
 * the benchmark maps are the very bytes the page carries.
 */
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const fontes = dirname(fileURLToPath(import.meta.url));

/* The entry's bundle: esbuild's output files (the script, and its map when asked for). */
export async function empacotar(modulos, entrada, opcoes) {
    const { build } = await import(join(modulos, 'esbuild', 'lib', 'main.js'));
    const feito = await build({
        entryPoints: [join(fontes, entrada)],
        bundle: true,
        write: false,
        minify: true,
        legalComments: 'none',
        nodePaths: [modulos],
        logLevel: 'warning',
        outdir: 'saida',
        ...opcoes,
    });
    return feito.outputFiles;
}

/*
 * The most rooms a level has, as the game's header defines it, once: the
 * page's panel needs it.  A header that no longer says it so stops the
 * build with a sentence, not a null.
 */
export function maxSalas() {
    const cabecalho = join(fontes, '..', 'Brelvina.h');
    const definicao = /\b(?:constexpr|const)\s+int\s+MAX_SALAS\s*=\s*(\d+)\s*;/.exec(
        readFileSync(cabecalho, 'utf8'),
    );
    if (definicao === null) {
        console.error(`the page's bundle: no "const int MAX_SALAS = N;" in ${cabecalho}`);
        process.exit(1);
    }
    return definicao[1];
}

/*
 * The page's script, as it goes between <script> and </script>; with
 * mapa, also its source map (esbuild's JSON, sources relative to saida/).
 */
export async function scriptDaPagina(modulos, { mapa = false } = {}) {
    const saidas = await empacotar(modulos, 'entrada.js', {
        format: 'iife',
        platform: 'browser',
        target: 'es2020',
        define: { MAX_SALAS: maxSalas() },
        ...(mapa ? { sourcemap: 'external' } : {}),
    });
    const script = saidas.find((f) => f.path.endsWith('.js'));
    const json = saidas.find((f) => f.path.endsWith('.map'));
    const texto = script.text.trim().replace(/<\/script/gi, '<\\/script');
    return { texto, mapa: json ? JSON.parse(json.text) : null };
}
