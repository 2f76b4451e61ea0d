// SPDX-License-Identifier: BSD-2-Clause
/*
 * The module's test runner, brelvina-wasi, as the tests start it and as it
 * may be started otherwise: by hand, without its script (Node's own
 * standard descriptors are then the game's), and with its module missing,
 * a fault of the runner's own, which it says on standard error with status
 * 70.  BRELVINA_WASI names the built runner.
 */
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { ehMultiplexador } from '../corredor/terminais.js';

const corredor = process.env.BRELVINA_WASI;
const pasta = mkdtempSync(join(tmpdir(), 'brelvina-corredor-'));
after(() => rmSync(pasta, { recursive: true, force: true }));
const SESSAO = '5\n9\n';

const correr = (programa, argumentos, cwd = pasta) =>
    spawnSync(programa, argumentos, { cwd, input: SESSAO, encoding: 'latin1', env: {} });

test('started by hand, without its script, it plays as through it', () => {
    const peloScript = correr(corredor, []);
    const aMao = correr(process.execPath, [`${corredor}.js`]);
    assert.equal(peloScript.status, 0);
    assert.match(peloScript.stdout, /Saindo do jogo\.\n$/);
    assert.equal(aMao.stdout, peloScript.stdout);
    assert.equal(aMao.status, 0);
});

test('its module missing, it says so on standard error, with status 70', () => {
    const sem = mkdtempSync(join(pasta, 'sem-modulo-'));
    for (const nome of ['brelvina-wasi', 'brelvina-wasi.js'])
        copyFileSync(join(dirname(corredor), nome), join(sem, nome));
    const r = correr(join(sem, 'brelvina-wasi'), []);
    assert.equal(r.status, 70);
    assert.equal(r.stdout, '');
    assert.match(r.stderr, /^brelvina-wasi: .*brelvina\.wasm/);
});

/* Linux's st_rdev for a major and a minor number, as makedev makes it. */
const dispositivo = (maior, menor) =>
    (menor & 0xff) | ((maior & 0xfff) << 8) | ((menor & ~0xff) << 12);

test('the terminals that stand for another are those the native console names', () => {
    const casos = [
        [5, 0, true] /* /dev/tty */,
        [5, 1, true] /* /dev/console */,
        [5, 2, true] /* /dev/ptmx, a pty master's device */,
        [4, 0, true] /* /dev/tty0 */,
        [4, 1, false] /* /dev/tty1, a virtual console of its own */,
        [4, 63, false],
        [136, 5, false] /* a pty */,
        [136, 300, false] /* a pty past the first 256 */,
        [5, 3, false],
    ];
    for (const [maior, menor, outro] of casos)
        assert.equal(ehMultiplexador(dispositivo(maior, menor)), outro, `${maior}:${menor}`);
});
