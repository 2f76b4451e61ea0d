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
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { CamadaWasi, EntradaDaConsola, ErroWasi, SaidaDaConsola } from '../../wasi.js';
import { errnoDoNode } from '../corredor/erros.js';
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

/*
 * What the runner's own tools say is theirs, not the game's: a sed and a
 * Node that speak on their standard error (as sed does where /proc is
 * missing, and Node with a warning) leave the game's standard error empty.
 */
test("the runner's own tools never speak on the game's standard error", () => {
    const ferramentas = mkdtempSync(join(pasta, 'ferramentas-'));
    const caminho = '/usr/local/bin:/usr/bin:/bin';
    for (const nome of ['sed', 'node']) {
        const real = spawnSync('sh', ['-c', `command -v ${nome}`], {
            encoding: 'utf8',
            env: { PATH: `${dirname(process.execPath)}:${caminho}` },
        }).stdout.trim();
        writeFileSync(
            join(ferramentas, nome),
            `#!/bin/sh\necho "${nome}: a word of its own" >&2\nexec "${real}" "$@"\n`,
            { mode: 0o755 },
        );
    }
    const r = spawnSync(corredor, [], {
        cwd: pasta,
        input: SESSAO,
        encoding: 'latin1',
        env: { PATH: `${ferramentas}:${caminho}` },
    });
    assert.equal(r.stderr, '');
    assert.match(r.stdout, /Saindo do jogo\.\n$/);
    assert.equal(r.status, 0);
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

/*
 * A read or write of the console that fails in Node, by its error's code,
 * reaches the game as the errno of the same meaning: the game module, the
 * one the runner plays, says the reason in the WASI C library's words.
 */
test("Node's failures reach the game with their meaning, on a read and on a write", async () => {
    const modulo = new WebAssembly.Module(readFileSync(join(dirname(corredor), 'brelvina.wasm')));
    const casos = [
        ['EACCES', /Permission denied/],
        ['ECONNRESET', /Connection reset/],
        ['EFBIG', /too large/],
        ['EMFILE', /file descriptors/],
        ['ENOTCONN', /not connected/],
        ['ENOSPC', /No space left/],
        ['EPIPE', /Broken pipe/],
        ['EXDEV', /I\/O error/] /* any other */,
    ];
    for (const [codigo, razao] of casos) {
        for (const lado of ['ler', 'escrever']) {
            const falhar = () => {
                throw new ErroWasi(errnoDoNode(codigo));
            };
            let erro = '';
            const camada = new CamadaWasi({
                descritores: [
                    new EntradaDaConsola({
                        ler: lado === 'ler' ? falhar : () => new Uint8Array(0),
                    }),
                    new SaidaDaConsola({
                        escrever: lado === 'escrever' ? falhar : (b) => b.length,
                    }),
                    new SaidaDaConsola({
                        escrever: (b) => {
                            erro += Buffer.from(b).toString('latin1');
                            return b.length;
                        },
                    }),
                ],
                abrir: () => {
                    throw new ErroWasi(errnoDoNode('ENOENT'));
                },
            });
            assert.equal(await camada.correr(modulo), 1, `${codigo} on a ${lado}`);
            const linha = lado === 'ler' ? 'erro ao ler a entrada' : 'erro ao escrever a saida';
            assert.match(erro, new RegExp(`^brelvina: ${linha}: `), `${codigo} on a ${lado}`);
            assert.match(erro, razao, `${codigo} on a ${lado}`);
        }
    }
});
