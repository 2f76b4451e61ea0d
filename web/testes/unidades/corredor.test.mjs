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
