// SPDX-License-Identifier: BSD-2-Clause
/*
 * Where a page's time went, from a profile of Chromium's sampling profiler
 * (the protocol's Profiler.Profile): each sample's time is given to what
 * it fell in, and the figures are summed by a part a reader can name:
 *
 *   - a module of the page's script, named by its file (ritmo.js, wasi.js,
 *     xterm.js, ...), found through the source map of the bundle that the
 *     page carries in one line of its own;
 *   - the game, for a sample in the WebAssembly module;
 *   - the browser's own work (the profiler's "(program)": style, layout,
 *     paint, and the tasks' own cost), its garbage collection, and idle.
 *
 * A sample in the browser's built-in functions (a string's slice, a
 * typed array's set) goes to the JavaScript that called it.
 */
import { basename } from 'node:path';

const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

/* The numbers of one segment of a source map's mappings, in base-64 VLQ. */
function numerosVlq(segmento) {
    const numeros = [];
    let valor = 0;
    let deslocamento = 0;
    for (const c of segmento) {
        const digito = BASE64.indexOf(c);
        valor += (digito & 31) << deslocamento;
        if (digito & 32) deslocamento += 5;
        else {
            numeros.push(valor & 1 ? -(valor >>> 1) : valor >>> 1);
            valor = 0;
            deslocamento = 0;
        }
    }
    return numeros;
}

/*
 * For each line of the bundle, its segments as [column, source], in order
 * of column: the source a position falls in is that of the last segment
 * at or before it.
 */
export function linhasDoMapa(mapa) {
    let fonte = 0;
    return mapa.mappings.split(';').map((linha) => {
        let coluna = 0;
        const segmentos = [];
        for (const segmento of linha.split(',')) {
            if (segmento === '') continue;
            const [dColuna, dFonte] = numerosVlq(segmento);
            coluna += dColuna;
            if (dFonte !== undefined) fonte += dFonte;
            segmentos.push([coluna, fonte]);
        }
        return segmentos;
    });
}

/* The source of the bundle's position (line and column from 0), or null. */
export function fonteEm(linhas, mapa, linha, coluna) {
    const segmentos = linhas[linha] ?? [];
    let baixo = 0;
    let alto = segmentos.length - 1;
    let achado = null;
    while (baixo <= alto) {
        const meio = (baixo + alto) >> 1;
        if (segmentos[meio][0] <= coluna) {
            achado = segmentos[meio][1];
            baixo = meio + 1;
        } else alto = meio - 1;
    }
    return achado === null ? null : mapa.sources[achado];
}

/* The name the figures give a source file: xterm.js's own, or its file name. */
function nomeDaFonte(fonte) {
    const pacote = /node_modules\/@xterm\/([^/]+)\//.exec(fonte);
    if (pacote) return pacote[1] === 'xterm' ? 'xterm.js' : pacote[1];
    return basename(fonte);
}

/* The name of a frame outside the page's script: its file's, or the driver's. */
function nomeDoUrl(url) {
    if (!url.startsWith('file:')) return "the driver's scripts";
    return nomeDaFonte(new URL(url).pathname);
}

/* onde for xterm.js alone, on a page of its own. */
export const ondeSozinho = (quadro) => nomeDoUrl(quadro.url);

const PARTES_DO_NAVEGADOR = {
    '(program)': "the browser's own work",
    '(garbage collector)': 'garbage collection',
    '(idle)': 'idle',
};

/*
 * The part each of the profile's nodes is given to.  onde(callFrame) names
 * the part of a frame of JavaScript by its url and position, or null for
 * one it cannot place, which then goes to its caller's.
 */
function partesDosNos(perfil, onde) {
    const pais = new Map();
    for (const no of perfil.nodes) for (const filho of no.children ?? []) pais.set(filho, no.id);
    const porId = new Map(perfil.nodes.map((no) => [no.id, no]));
    const propria = (no) => {
        const quadro = no.callFrame;
        if (PARTES_DO_NAVEGADOR[quadro.functionName])
            return PARTES_DO_NAVEGADOR[quadro.functionName];
        if (quadro.url.startsWith('wasm://')) return 'the game (WebAssembly)';
        return quadro.url === '' ? null : onde(quadro);
    };
    const partes = new Map();
    const parteDe = (id) => {
        if (partes.has(id)) return partes.get(id);
        const no = porId.get(id);
        const pai = pais.get(id);
        const parte = propria(no) ?? (pai === undefined ? 'unplaced' : parteDe(pai));
        partes.set(id, parte);
        return parte;
    };
    for (const no of perfil.nodes) parteDe(no.id);
    return partes;
}

/*
 * The seconds of each part, largest first: each sample has the time up to
 * the next one (the last, the mean).
 */
export function somarPartes(perfil, onde) {
    const partes = partesDosNos(perfil, onde);
    const { samples, timeDeltas } = perfil;
    const media = (perfil.endTime - perfil.startTime) / Math.max(samples.length, 1);
    const somas = new Map();
    for (let i = 0; i < samples.length; i++) {
        const us = i + 1 < timeDeltas.length ? timeDeltas[i + 1] : media;
        const parte = partes.get(samples[i]);
        somas.set(parte, (somas.get(parte) ?? 0) + us / 1e6);
    }
    return [...somas].sort((a, b) => b[1] - a[1]);
}

/*
 * onde for a page whose script is the bundle script, placed in html: a
 * frame's position there is the document's (line and column from 0), so
 * the script's own start is taken off before the map is asked.  A frame
 * of another file is named by its file.
 */
export function ondeNaPagina(html, urlDaPagina, script, mapa) {
    const inicio = html.indexOf(script);
    if (inicio < 0) throw new Error('the page does not carry the script its map was made for');
    const antes = html.slice(0, inicio);
    const linha0 = antes.split('\n').length - 1;
    const coluna0 = inicio - (antes.lastIndexOf('\n') + 1);
    const linhas = linhasDoMapa(mapa);
    return (quadro) => {
        if (quadro.url !== urlDaPagina) return nomeDoUrl(quadro.url);
        const linha = quadro.lineNumber - linha0;
        const coluna = linha === 0 ? quadro.columnNumber - coluna0 : quadro.columnNumber;
        const fonte = linha < 0 ? null : fonteEm(linhas, mapa, linha, coluna);
        return fonte === null ? 'the page outside its script' : nomeDaFonte(fonte);
    };
}

/* A part under this share of the busy time is counted in "the rest". */
const PARTE_MINIMA = 0.01;

/*
 * The parts as one line of figures: the busy time and its parts, each with
 * its share of it, then the time idle.
 */
export function emLinha(somas) {
    const ocupadas = somas.filter(([parte]) => parte !== 'idle');
    const ocupado = ocupadas.reduce((soma, [, s]) => soma + s, 0);
    const parado = somas.find(([parte]) => parte === 'idle')?.[1] ?? 0;
    const grandes = ocupadas.filter(([, s]) => s >= ocupado * PARTE_MINIMA);
    const resto = ocupado - grandes.reduce((soma, [, s]) => soma + s, 0);
    const partes = resto > 0 ? [...grandes, ['the rest', resto]] : grandes;
    const figuras = partes.map(
        ([parte, s]) => `${parte} ${s.toFixed(2)} s (${((s / ocupado) * 100).toFixed(0)}%)`,
    );
    return `busy ${ocupado.toFixed(2)} s: ${figuras.join(', ')}; idle ${parado.toFixed(2)} s`;
}
