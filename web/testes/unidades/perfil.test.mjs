// SPDX-License-Identifier: BSD-2-Clause
/*
 * The benchmark's profile: each sample given to the module of the page's
 * script it fell in, through the bundle's source map, or to the game, the
 * browser's own work or idle; a built-in function's to its caller's.
 */
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { emLinha, fonteEm, linhasDoMapa, ondeNaPagina, somarPartes } from '../perfil.mjs';

/*
 * A bundle of two lines: on the first, columns 0 to 9 are ritmo.js's and
 * 10 on xterm.js's; on the second, from column 3, voz.js's.
 */
const MAPA = {
    sources: [
        '../web/ritmo.js',
        '../node_modules/@xterm/xterm/src/common/InputHandler.ts',
        '../web/voz.js',
    ],
    mappings: 'AAAA,UCAA;GCAA',
};

test('a position falls in the source of the last segment at or before it', () => {
    const linhas = linhasDoMapa(MAPA);
    const casos = [
        [0, 0, '../web/ritmo.js'],
        [0, 9, '../web/ritmo.js'],
        [0, 10, '../node_modules/@xterm/xterm/src/common/InputHandler.ts'],
        [0, 500, '../node_modules/@xterm/xterm/src/common/InputHandler.ts'],
        [1, 2, null],
        [1, 3, '../web/voz.js'],
        [7, 0, null],
    ];
    for (const [linha, coluna, fonte] of casos)
        assert.equal(fonteEm(linhas, MAPA, linha, coluna), fonte, `${linha}:${coluna}`);
});

test('the samples are summed by part, a built-in with its caller', () => {
    const URL_DA_PAGINA = 'file:///p/brelvina.html';
    const script = 'SCRIPT-OF-TWO\nLINES';
    /* the script starts on the page's third line, at its column 8 */
    const html = `<html>\n<body>\n<script>${script}</script>`;
    const quadro = (functionName, url, lineNumber, columnNumber) => ({
        functionName,
        url,
        lineNumber,
        columnNumber,
    });
    const perfil = {
        nodes: [
            { id: 1, callFrame: quadro('(root)', '', -1, -1), children: [2, 3, 4, 5, 7] },
            { id: 2, callFrame: quadro('(program)', '', -1, -1) },
            { id: 3, callFrame: quadro('(idle)', '', -1, -1) },
            { id: 4, callFrame: quadro('descarregar', URL_DA_PAGINA, 2, 8 + 4) },
            { id: 5, callFrame: quadro('print', URL_DA_PAGINA, 2, 8 + 12), children: [6] },
            { id: 6, callFrame: quadro('set', '', -1, -1) },
            { id: 7, callFrame: quadro('$main', 'wasm://wasm/abc', 0, 99) },
        ],
        samples: [2, 3, 3, 4, 5, 6, 6, 7],
        timeDeltas: [0, 1000, 1000, 1000, 1000, 1000, 1000, 1000],
        startTime: 0,
        endTime: 8000,
    };
    const somas = somarPartes(perfil, ondeNaPagina(html, URL_DA_PAGINA, script, MAPA));
    assert.deepEqual(Object.fromEntries(somas), {
        "the browser's own work": 0.001,
        idle: 0.002,
        'ritmo.js': 0.001,
        'xterm.js': 0.003,
        'the game (WebAssembly)': 0.001,
    });
    assert.equal(somas[0][0], 'xterm.js');
    assert.equal(
        emLinha(somas),
        "busy 0.01 s: xterm.js 0.00 s (50%), the browser's own work 0.00 s (17%), " +
            'ritmo.js 0.00 s (17%), the game (WebAssembly) 0.00 s (17%); idle 0.00 s',
    );
});
