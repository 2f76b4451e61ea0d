// SPDX-License-Identifier: BSD-2-Clause
/*
 * The three browsers behind one small face, for the page's tests and its
 * benchmark.  No one driver speaks to all three as Debian ships them:
 * puppeteer-core drives Chromium over its DevTools protocol, and Firefox
 * over WebDriver BiDi, which Firefox speaks itself (Debian 12 has no
 * geckodriver for classic WebDriver); WebKit has only its own WebDriver
 * server, WebKitWebDriver, which selenium-webdriver speaks to.  The
 * programs are found on the PATH by programas.mjs, which names the Debian
 * package of one missing.
 *
 *   abrirNavegador(nome, modulos, { antesDaPagina })
 *
 * nome is chromium, firefox or webkit; modulos the folder of the npm
 * modules; antesDaPagina, if given, a script put in each page before the
 * page's own script runs.  The face: avaliar runs a function's body in the
 * page and gives its value; teclar types text, tecla presses a named key,
 * possibly with Ctrl; the rest as named below.
 */
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { OPCOES_DO_CHROMIUM, precisa } from './programas.mjs';

/* Each browser's program, by the name programas.mjs finds it by. */
export const PROGRAMAS = { chromium: 'chromium', firefox: 'firefox', webkit: 'WebKitWebDriver' };

const ESPERA_MS = 30000;

/*
 * Each browser's own home, and its own folders for cache, configuration and
 * data (WebKit's renderer keeps a shader cache in the cache folder): every
 * program started here gets them, so nothing is left in the player's.
 */
function casaPropria() {
    const casa = mkdtempSync(join(tmpdir(), 'brelvina-navegador-'));
    process.on('exit', () => rmSync(casa, { recursive: true, force: true }));
    const ambiente = {
        ...process.env,
        HOME: casa,
        XDG_CACHE_HOME: join(casa, 'cache'),
        XDG_CONFIG_HOME: join(casa, 'config'),
        XDG_DATA_HOME: join(casa, 'data'),
        XDG_STATE_HOME: join(casa, 'state'),
    };
    return { casa, ambiente };
}

/*
 * The browser nome's page, driven (a missing browser ends the run, as
 * precisa says).  opcoes: antesDaPagina, a script run in every page before
 * its own; media, the media features its system has, as [{ name, value }]
 * (Chromium's emulation, Firefox's preferences; WebKit's driver has
 * neither, and takes none).
 */
export function abrirNavegador(nome, modulos, opcoes = {}) {
    if (!(nome in PROGRAMAS)) throw new Error(`unknown browser ${nome}`);
    precisa(PROGRAMAS[nome]);
    const requerer = createRequire(join(modulos, 'x.js'));
    const lugar = casaPropria();
    return nome === 'webkit'
        ? abrirComWebDriver(requerer, lugar, opcoes)
        : abrirComPuppeteer(nome, requerer, lugar, opcoes);
}

/*
 * Firefox's preferences that set a media feature, which its driver cannot
 * emulate on an open page: a browser started with them has it for good.
 */
const MEDIA_DO_FIREFOX = {
    'prefers-color-scheme: dark': { 'layout.css.prefers-color-scheme.content-override': 0 },
    'forced-colors: active': { 'browser.display.document_color_use': 2 },
};

/* The preferences for media features ([{ name, value }]); an unknown one is an error. */
function preferenciasDeMedia(media) {
    const preferencias = {};
    for (const { name, value } of media) {
        const chave = `${name}: ${value}`;
        if (!(chave in MEDIA_DO_FIREFOX))
            throw new Error(`no preference of Firefox's sets ${chave}`);
        Object.assign(preferencias, MEDIA_DO_FIREFOX[chave]);
    }
    return preferencias;
}

async function abrirComPuppeteer(
    nome,
    requerer,
    { casa, ambiente },
    { antesDaPagina, media = [] },
) {
    const puppeteer = requerer('puppeteer-core');
    /* what the page saves goes there, with no question asked */
    const descargas = join(casa, 'descargas');
    const navegadorAberto = await puppeteer.launch({
        browser: nome === 'firefox' ? 'firefox' : 'chrome',
        executablePath: precisa(PROGRAMAS[nome]),
        headless: true,
        userDataDir: join(casa, 'perfil'),
        env: ambiente,
        args: nome === 'chromium' ? OPCOES_DO_CHROMIUM : [],
        downloadBehavior: { policy: 'allow', downloadPath: descargas },
        extraPrefsFirefox: {
            'browser.download.dir': descargas,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            ...preferenciasDeMedia(nome === 'firefox' ? media : []),
        },
    });
    const aba = await navegadorAberto.newPage();
    if (antesDaPagina) await aba.evaluateOnNewDocument(antesDaPagina);
    const pedidos = [];
    aba.on('request', (pedido) => pedidos.push(pedido.url()));
    /* a question the page asks (leaving a run typed in) is accepted, and kept */
    const perguntas = [];
    aba.on('dialog', async (pergunta) => {
        perguntas.push(pergunta.type());
        await pergunta.accept();
    });
    await aba.setViewport({ width: 1280, height: 900 });
    /* Chromium's protocol takes any media feature; Puppeteer's own call checks
     * them against a list without forced-colors */
    if (nome === 'chromium' && media.length > 0) {
        const cdp = await aba.createCDPSession();
        await cdp.send('Emulation.setEmulatedMedia', { features: media });
    }
    return {
        descargas,
        perguntas: async () => perguntas,
        pedidos: async () => pedidos,
        abrir: (url) => aba.goto(url),
        avaliar: (corpo) => aba.evaluate(new Function(corpo)),
        teclar: (texto) => aba.keyboard.type(texto),
        async tecla(nomeDaTecla, comCtrl = false) {
            if (comCtrl) await aba.keyboard.down('Control');
            await aba.keyboard.press(nomeDaTecla);
            if (comCtrl) await aba.keyboard.up('Control');
        },
        async shiftTab() {
            await aba.keyboard.down('Shift');
            await aba.keyboard.press('Tab');
            await aba.keyboard.up('Shift');
        },
        clicar: (seletor) => aba.click(seletor),
        duploClique: (seletor) => aba.click(seletor, { count: 2 }),
        /* a phone (Chromium's device emulation: its screen, touch and
         * pointer), a touch screen 360 px wide, a 1280x900 window at 200%
         * zoom, or a window 320 px wide, the narrowest the page is made for */
        async estreitar(forma) {
            const { KnownDevices } = requerer('puppeteer-core');
            if (forma === 'telefone') await aba.emulate(KnownDevices['Pixel 5']);
            else if (forma === 'toque')
                await aba.setViewport({
                    width: 360,
                    height: 740,
                    isMobile: true,
                    hasTouch: true,
                    deviceScaleFactor: 2,
                });
            else if (forma === 'zoom')
                await aba.setViewport({ width: 640, height: 450, deviceScaleFactor: 2 });
            else await aba.setViewport({ width: 320, height: 640 });
        },
        /* text as an on-screen keyboard or dictation inserts it: no key */
        inserir: (texto) => aba.keyboard.sendCharacter(texto),
        /* an IME's composition committed, text inserted at once after it, and
         * another composition committed after that, where given (Chromium's
         * protocol alone has them) */
        async compor(texto, depois, outraComposicao) {
            const cdp = await aba.createCDPSession();
            const compor = (t) =>
                cdp.send('Input.imeSetComposition', {
                    text: t,
                    selectionStart: t.length,
                    selectionEnd: t.length,
                });
            await compor(texto);
            const envios = [
                cdp.send('Input.insertText', { text: texto }),
                cdp.send('Input.insertText', { text: depois }),
            ];
            if (outraComposicao !== undefined)
                envios.push(
                    compor(outraComposicao),
                    cdp.send('Input.insertText', { text: outraComposicao }),
                );
            await Promise.all(envios);
            await cdp.detach();
        },
        /* the JavaScript heap in MB after a collection (Chromium's protocol alone has it) */
        async monte() {
            if (nome !== 'chromium') return null;
            const cdp = await aba.createCDPSession();
            await cdp.send('HeapProfiler.collectGarbage');
            await cdp.detach();
            return (await aba.metrics()).JSHeapUsedSize / 1e6;
        },
        /*
         * The profiler on, sampling every 500 µs; the call it returns stops
         * it and gives its profile, as the protocol words it (Chromium's
         * alone).
         */
        async perfilar() {
            if (nome !== 'chromium') return null;
            const cdp = await aba.createCDPSession();
            await cdp.send('Profiler.enable');
            await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
            await cdp.send('Profiler.start');
            return async () => {
                const { profile } = await cdp.send('Profiler.stop');
                await cdp.detach();
                return profile;
            };
        },
        /* the page's task time so far in s (Chromium's alone) */
        async tarefas() {
            return nome === 'chromium' ? (await aba.metrics()).TaskDuration : null;
        },
        tocar: (seletor) => aba.tap(seletor),
        carregarFicheiro: async (caminho) =>
            (await aba.$('#escolher-ficheiro')).uploadFile(caminho),
        fotografar: (ficheiro) => aba.screenshot({ path: ficheiro }),
        fechar: () => navegadorAberto.close(),
    };
}

/* A port on the loopback that nothing holds now, for the WebDriver server. */
function portaLivre() {
    return new Promise((pronto) => {
        const servidor = createServer();
        servidor.listen(0, '127.0.0.1', () => {
            const { port } = servidor.address();
            servidor.close(() => pronto(port));
        });
    });
}

/* WebKit has no headless mode of its own here: it runs on Xvfb. */
async function abrirComWebDriver(requerer, { ambiente }, { antesDaPagina }) {
    const [condutorDoWebKit, xvfbPrograma, miniBrowser] = [
        'WebKitWebDriver',
        'Xvfb',
        'MiniBrowser',
    ].map(precisa);
    const { Builder, By, Key } = requerer('selenium-webdriver');
    /* Xvfb picks a free display itself and says which on descriptor 3 */
    const xvfb = spawn(
        xvfbPrograma,
        ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'],
        {
            stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
            env: ambiente,
        },
    );
    const ecra = await new Promise((pronto, falhou) => {
        let dito = '';
        xvfb.stdio[3].on('data', (dados) => {
            dito += dados;
            if (dito.includes('\n')) pronto(dito.trim());
        });
        xvfb.on('exit', () => falhou(new Error('Xvfb did not start')));
    });
    const porta = await portaLivre();
    const servidor = spawn(condutorDoWebKit, [`--port=${porta}`, '--host=127.0.0.1'], {
        stdio: 'ignore',
        env: { ...ambiente, DISPLAY: `:${ecra}` },
    });
    const parar = () => {
        servidor.kill();
        xvfb.kill();
    };
    process.on('exit', parar);
    let condutor = null;
    for (let tentativa = 0; condutor === null && tentativa < 50; tentativa++) {
        try {
            condutor = await new Builder()
                .usingServer(`http://127.0.0.1:${porta}`)
                .withCapabilities({
                    browserName: 'MiniBrowser',
                    /* a question the page asks is accepted (its driver tells none) */
                    unhandledPromptBehavior: 'accept',
                    'webkitgtk:browserOptions': {
                        binary: miniBrowser,
                        args: ['--automation'],
                    },
                })
                .build();
        } catch {
            await new Promise((r) => setTimeout(r, 200));
        }
    }
    if (condutor === null) throw new Error('WebKitWebDriver did not start');
    await condutor.manage().window().setRect({ width: 1280, height: 900 });
    const ativo = () => condutor.switchTo().activeElement();
    const chaves = {
        Enter: Key.ENTER,
        Tab: Key.TAB,
        Backspace: Key.BACK_SPACE,
        Delete: Key.DELETE,
        Home: Key.HOME,
        End: Key.END,
        ArrowLeft: Key.ARROW_LEFT,
        ArrowRight: Key.ARROW_RIGHT,
        ArrowUp: Key.ARROW_UP,
        ArrowDown: Key.ARROW_DOWN,
    };
    return {
        /* WebKit's driver shows no requests: the page's own resource list
         * stands for them, and the page makes every request it would make
         * through it */
        pedidos: () =>
            condutor.executeScript(
                'return performance.getEntriesByType("resource").map((e) => e.name)',
            ),
        /* WebKit's driver has no script to run before a page's own: the
         * script goes in once the page is open, and the run it began is
         * stopped and begun again, so the script sees it from its start */
        async abrir(url) {
            await condutor.get(url);
            if (!antesDaPagina) return;
            await condutor.executeScript(antesDaPagina);
            await (await condutor.findElement(By.id('parar'))).click();
            const fim = await condutor.findElement(By.id('fim-do-jogo'));
            await condutor.wait(async () => await fim.isDisplayed(), ESPERA_MS);
            await (await condutor.findElement(By.id('recomecar'))).click();
        },
        avaliar: (corpo) => condutor.executeScript(corpo),
        teclar: async (texto) => (await ativo()).sendKeys(texto),
        async tecla(nomeDaTecla, comCtrl = false) {
            if (comCtrl)
                await condutor
                    .actions()
                    .keyDown(Key.CONTROL)
                    .sendKeys(chaves[nomeDaTecla] ?? nomeDaTecla)
                    .keyUp(Key.CONTROL)
                    .perform();
            else await (await ativo()).sendKeys(chaves[nomeDaTecla] ?? nomeDaTecla);
        },
        shiftTab: async () =>
            condutor.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform(),
        clicar: async (seletor) => (await condutor.findElement(By.css(seletor))).click(),
        duploClique: async (seletor) =>
            condutor
                .actions()
                .doubleClick(await condutor.findElement(By.css(seletor)))
                .perform(),
        carregarFicheiro: async (caminho) =>
            (await condutor.findElement(By.id('escolher-ficheiro'))).sendKeys(caminho),
        /* a narrow window, as narrow as MiniBrowser's goes (447 px here);
         * WebKit here has no device emulation */
        estreitar: () => condutor.manage().window().setRect({ width: 320, height: 640 }),
        monte: async () => null,
        tarefas: async () => null,
        perfilar: async () => null,
        fotografar: async (ficheiro) =>
            writeFileSync(ficheiro, Buffer.from(await condutor.takeScreenshot(), 'base64')),
        async fechar() {
            await condutor.quit();
            parar();
        },
    };
}
