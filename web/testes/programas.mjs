// SPDX-License-Identifier: BSD-2-Clause
/*
 * The programs the page's tests and its benchmark start, found where a
 * player's machine has them: each by its names on the PATH (MiniBrowser,
 * which is on no PATH, in WebKit's folder under /usr/lib), with the Debian
 * package that brings it, written here once.  A missing program is named
 * with its package; the test says SKIPPED, or fails where the tools are
 * required.
 */
import { accessSync, constants, readdirSync, readFileSync } from 'node:fs';
import { delimiter, join } from 'node:path';

/*
 * WebKit's driver is the package webkit2gtk-driver on Debian 12 and
 * webkitgtk-webdriver from Debian 13 on (the two names of its line in
 * .ci/pacotes): the one of the release that os-release describes.
 */
export function pacoteDoWebKit(osRelease) {
    return /^VERSION_CODENAME="?bookworm"?$/m.test(osRelease)
        ? 'webkit2gtk-driver'
        : 'webkitgtk-webdriver';
}

function lerOsRelease() {
    try {
        return readFileSync('/etc/os-release', 'utf8');
    } catch {
        return '';
    }
}

const PROGRAMAS = {
    chromium: { nomes: ['chromium', 'chromium-browser'], pacote: 'chromium' },
    firefox: { nomes: ['firefox-esr', 'firefox'], pacote: 'firefox-esr' },
    WebKitWebDriver: { nomes: ['WebKitWebDriver'], pacote: pacoteDoWebKit(lerOsRelease()) },
    Xvfb: { nomes: ['Xvfb'], pacote: 'xvfb' },
    MiniBrowser: { pasta: 'webkit2gtk-4.1', pacote: 'libwebkit2gtk-4.1-0' },
};

function executavel(caminho) {
    try {
        accessSync(caminho, constants.X_OK);
        return true;
    } catch {
        return false;
    }
}

/* WebKit's own folder in /usr/lib, under the machine's multiarch triplet. */
function naPastaDoWebKit(pasta) {
    let triplos = [];
    try {
        triplos = readdirSync('/usr/lib');
    } catch {
        return null;
    }
    for (const triplo of triplos) {
        const caminho = join('/usr/lib', triplo, pasta, 'MiniBrowser');
        if (executavel(caminho)) return caminho;
    }
    return null;
}

/* The program's path, or null; nome is a key of the table above. */
export function acharPrograma(nome) {
    const programa = PROGRAMAS[nome];
    if (programa.pasta) return naPastaDoWebKit(programa.pasta);
    for (const pasta of (process.env.PATH ?? '').split(delimiter).filter(Boolean))
        for (const n of programa.nomes) if (executavel(join(pasta, n))) return join(pasta, n);
    return null;
}

/*
 * The program's path; when it is missing, says so with its package and ends
 * the test: 77, which CTest reports as SKIPPED, or 1 with
 * BRELVINA_EXIGIR_FERRAMENTAS set.
 */
export function precisa(nome) {
    const caminho = acharPrograma(nome);
    if (caminho !== null) return caminho;
    const exigir = !!process.env.BRELVINA_EXIGIR_FERRAMENTAS;
    const pacote = PROGRAMAS[nome].pacote;
    console.log(`${exigir ? 'FAILED' : 'SKIPPED'}: ${nome} not found (Debian package ${pacote})`);
    process.exit(exigir ? 1 : 77);
}

/*
 * Chromium's flags for a test: no network of its own (its background
 * requests would be refused here, many at a time), and no sandbox when run
 * as root, which Chromium refuses to start without.
 */
export const OPCOES_DO_CHROMIUM = [
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
];
