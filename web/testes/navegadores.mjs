// SPDX-License-Identifier: BSD-2-Clause
/*
 * brelvina.html in a real browser, opened from the disk as a player opens
 * it, and played from the keyboard, through the drivers of condutores.mjs.
 *
 *   node navegadores.mjs BROWSER PAGE RUNNER NODE_MODULES OUTPUT_FOLDER
 *
 * BROWSER is chromium, firefox or webkit.
 * Each numbered run below, and each small screen after them, is a scenario
 * of its own, on a page opened afresh: a scenario ends at its first failing
 * step, which is named, and the scenarios after it still run, in this
 * browser.  First the page's own words: the terminal's accessible name in
 * Portuguese, its focus outline, and the help that says how a game and a
 * run end.  Then the runs:
 *   1. with the sample level file in the panel: both levels typed, a game
 *      won, an option off the menu (its accents), the score notice, the
 *      level file loaded, and 9; the page says the run ended, the focus
 *      stays in the terminal, and an Enter then starts nothing; the page
 *      fits its window, and its height stays as the run ends;
 *   2. "Recomeçar", from the keyboard: the panel emptied into "no file",
 *      from the keyboard, option 3 and its open error, and Ctrl-D at the
 *      menu, which ends the input;
 *   3. the page opened again: a level file of escape sequences loaded and
 *      its level shown, the sequences as visible signs that act in no way;
 *      Ctrl-C ends the run;
 *   4. a line typed past the terminal's width and edited back, an emoji
 *      typed (one "?"), an IME's commit and an emoji inserted at once after
 *      it (in that order; Chromium), 7, a pasted line longer than a
 *      terminal's line holds (the page says it was cut), Ctrl-C with a word
 *      selected (a copy: the run goes on), a paste that starts with ESC
 *      (typed text), and the button Parar, which ends the run;
 *   5. a 50 MB level file loaded from the disk: the panel keeps what the
 *      game reads, and says so; then the browser's storage, full, is told.
 *   6. what a screen reader hears: the page's voice alone, an answer said
 *      within 300 ms of its being painted; a game of 1,500 turns pasted,
 *      after which the terminal's rows are a list again;
 *   7. the line editor with a keyboard's keys: a line mended in its middle,
 *      the line before recalled with the up arrow, in the run and the next,
 *      a wrapped line edited at its start;
 *   8. a run whose reads throw: it ends, said on the terminal and in the
 *      page's status, and Recomeçar plays again;
 *   9. a paste on a screen scrolled back brings the terminal to its end;
 *  10. the page opened by a link that brings a level file, which option 3
 *      reads, and Copiar ligação;
 *  11. the session saved as a text file (Chromium, Firefox);
 *  12. the touch pad, on a touch screen 360 px wide (Chromium) or shown by
 *      its control: its buttons' size, taps that type, Tab to each;
 *  13. the letter's size, larger, kept and normal again; a dark page and
 *      forced colours (Chromium, Firefox);
 *  14. a reload asks first when the run was typed in, and only then
 *      (Chromium, Firefox).
 * Then the page on small screens, each with a short game: a phone
 * (Chromium's device emulation, its answers inserted with no key, as an
 * on-screen keyboard inserts them, and then lines inserted in one text, as
 * dictation inserts them) and 200% zoom in Chromium, a narrow
 * window in Firefox and WebKit; the page must not scroll sideways, and the
 * prompt must stay in view.
 * The page played is brelvina.html itself, the page a player opens: the
 * test reads what a player sees (the terminal's rows on its screen, the
 * page's notice of a run's end, the panel's words), and the game's bytes
 * through a recorder of its own put in the page from outside before the
 * page's script runs (in WebKit, whose driver cannot, once the page is
 * open, and the run it began is then begun again).  What the game wrote
 * in each run must be, byte for byte, what the Node runner writes for the
 * same input; the terminal's screen must end as that output with each
 * answer echoed after its prompt, the accents shown, after "Recomeçar"
 * too; and the page, opened again, must keep the panel as it was left.  The driver must see no request
 * but the page's own.  Screenshots of the escape-sequence level and of
 * each small screen are saved in OUTPUT_FOLDER.
 *
 * Exits 0 when all holds, 1 when not, and 77 when the browser is missing
 * (1 with BRELVINA_EXIGIR_FERRAMENTAS set).
 */
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { paraOEcra } from '../bytes.js';
import { abrirNavegador } from './condutores.mjs';

const [navegador, pagina, corredor, modulos, pastaDeSaida] = process.argv.slice(2);
const ESPERA_MS = 30000;

/* ---- What the test brings to the page ----------------------------------------- */

/*
 * The test's own recorder of the bytes the game writes, put in the page
 * from outside before the page's script runs: it wraps the WebAssembly
 * instantiation the page makes for each run, and copies what each write
 * of the game's to standard output or error hands over (the page takes
 * every write whole).  A write made again as Asyncify winds the stack back
 * is the same write, and is not copied twice.  With falharALeitura set,
 * the next run's reads throw, as a failing call of the page's would.  The
 * page a player opens carries nothing of it.
 */
const GRAVADOR = `(() => {
    const escritos = [];
    const REENROLANDO = 2;
    window.gravadorDoTeste = {
        saida: () => escritos.map((b) => String.fromCharCode(b)).join(''),
        falharALeitura: false,
    };
    const instanciar = WebAssembly.instantiate;
    WebAssembly.instantiate = function (modulo, importacoes) {
        const wasi = importacoes && importacoes.wasi_snapshot_preview1;
        let instancia = null;
        if (wasi && window.gravadorDoTeste.falharALeitura)
            wasi.fd_read = () => {
                throw new Error('uma falha de teste');
            };
        if (wasi && wasi.fd_write) {
            const fdWrite = wasi.fd_write;
            wasi.fd_write = (fd, iovs, n, nEscritos) => {
                if (instancia && (fd === 1 || fd === 2) &&
                    instancia.exports.asyncify_get_state() !== REENROLANDO) {
                    const m = new DataView(instancia.exports.memory.buffer);
                    const b = new Uint8Array(instancia.exports.memory.buffer);
                    for (let i = 0; i < n; i++) {
                        const onde = m.getUint32(iovs + 8 * i, true);
                        const quantos = m.getUint32(iovs + 8 * i + 4, true);
                        for (const byte of b.subarray(onde, onde + quantos)) escritos.push(byte);
                    }
                }
                return fdWrite(fd, iovs, n, nEscritos);
            };
        }
        return instanciar.call(this, modulo, importacoes).then((feita) => {
            instancia = feita instanceof WebAssembly.Instance ? feita : feita.instance;
            return feita;
        });
    };
})();`;

/* The terminal's width in columns, as its screen and its cells measure: an expression. */
const COLUNAS = `(() => {
    const medida = document.querySelector('.xterm-char-measure-element');
    const celula = medida.getBoundingClientRect().width / medida.textContent.length;
    return Math.round(document.querySelector('.xterm-screen').getBoundingClientRect().width / celula);
})()`;

/*
 * The terminal's text as the page shows it, an expression: the rows on its
 * screen, each row a long line wrapped at (one the terminal's full width;
 * the game's own lines are shorter) joined to the next.
 */
const ECRA = `(() => {
    const colunas = ${COLUNAS};
    const linhas = [];
    let continua = false;
    for (const fila of document.querySelectorAll('.xterm-rows > div')) {
        const texto = fila.textContent.replace(/\\s+$/, '');
        if (continua) linhas[linhas.length - 1] += texto;
        else linhas.push(texto);
        continua = texto.length === colunas;
    }
    return linhas.join('\\n');
})()`;
const LER_ECRA = `return ${ECRA}`;

/* A paste, as the browser hands one to the page: an event with the text. */
const colar = (p, texto) =>
    p.avaliar(`
        const colagem = new Event('paste', { bubbles: true, cancelable: true });
        Object.defineProperty(colagem, 'clipboardData', {
            value: { getData: () => ${JSON.stringify(texto)} },
        });
        document.querySelector('.xterm-helper-textarea').dispatchEvent(colagem);`);

/* ---- What the page shows ---------------------------------------------------- */

/* The most characters a typed line holds, as a Linux terminal's (MAX_CANON less one). */
const MAX_LINHA = 4095;

/* A step that failed: its scenario ends there, and the next one begins. */
class PassoFalhado extends Error {}

let falhas = 0;
function verificar(condicao, o_que, detalhe = '') {
    console.log(`${condicao ? 'ok' : 'not ok'} - ${navegador}: ${o_que}`);
    if (condicao) return;
    falhas++;
    if (detalhe)
        console.log(
            detalhe
                .split('\n')
                .map((l) => `# ${l}`)
                .join('\n'),
        );
    throw new PassoFalhado(o_que);
}

/*
 * One scenario, on a page opened afresh: it stops at its first failing step
 * (or a wait that ran out), which is named, and whatever it failed at, the
 * scenarios after it still run, since none needs what another left.
 */
async function cenario(nome, corpo) {
    try {
        await corpo();
    } catch (erro) {
        if (!(erro instanceof PassoFalhado)) {
            falhas++;
            console.log(`not ok - ${navegador}: ${nome}: ${erro.message}`);
            console.log(String(erro.stack ?? erro).replace(/^/gm, '# '));
        }
        console.log(`# ${navegador}: the scenario "${nome}" ended at that step`);
    }
}

async function esperarQue(pagina_, corpo, o_que) {
    const ate = Date.now() + ESPERA_MS;
    for (;;) {
        if (await pagina_.avaliar(corpo)) return;
        if (Date.now() > ate) throw new Error(`no ${o_que} after ${ESPERA_MS / 1000} s`);
        await new Promise((r) => setTimeout(r, 50));
    }
}

/* Waits until the game has written more than depois characters, ending in a prompt. */
function esperarPrompt(p, depois, o_que, prompts = ['> ']) {
    const noFim = prompts.map((f) => `s.endsWith(${JSON.stringify(f)})`).join(' || ');
    return esperarQue(
        p,
        `const s = window.gravadorDoTeste.saida(); return s.length > ${depois} && (${noFim});`,
        o_que,
    );
}

/*
 * A level file whose first line holds a link (OSC 8), a title (OSC 0) and a
 * colour by the 8-bit CSI, between the rooms E, T and G, and how its first
 * line shows: ESC, BEL and the CSI as cat -v shows them, in characters
 * every font has.
 */
const NIVEL_DE_ESCAPES = 'E\x1b]8;;https://example.invalid\x1b\\T\x1b]0;titulo\x07\x9b31mG\n.\n';
const NIVEL_DE_ESCAPES_NO_ECRA = 'E^[]8;;https://example.invalid^[\\T^[]0;titulo^GM-^[31mG';

/* The game's output so far, as ISO-8859-1 characters. */
const saidaDoJogo = (p) => p.avaliar('return window.gravadorDoTeste.saida()');

/*
 * Plays answers, each typed once its prompt ends what the game has written,
 * and gives the screen they make: the output with each answer echoed.
 */
async function responder(p, inicio, respostas, digitar = (r) => p.teclar(r)) {
    let ecra = '';
    let lido = inicio;
    for (const resposta of respostas) {
        await esperarPrompt(p, lido, `prompt before "${resposta}"`, ['> ', ': ']);
        const saida = await saidaDoJogo(p);
        ecra += `${saida.slice(lido) + resposta}\n`;
        lido = saida.length;
        await digitar(resposta);
        await p.tecla('Enter');
    }
    return { ecra, lido };
}

/* What the Node runner writes for this input, in a folder with or without the sample. */
function esperado(entrada, comFicheiro) {
    const pasta = mkdtempSync(join(tmpdir(), 'brelvina-esperado-'));
    try {
        if (comFicheiro) writeFileSync(join(pasta, 'brelvina.cfg'), comFicheiro);
        return execFileSync(corredor, [], {
            cwd: pasta,
            input: Buffer.from(entrada, 'latin1'),
        }).toString('latin1');
    } finally {
        rmSync(pasta, { recursive: true, force: true });
    }
}

function semEspacosNoFim(texto) {
    return texto
        .split('\n')
        .map((l) => l.trimEnd())
        .join('\n')
        .trimEnd();
}

/* ---- The runs ------------------------------------------------------------------- */

const URL_DA_PAGINA = pathToFileURL(pagina).href;
/* The run's state, as the page tells it: its notice shows once the run has ended. */
const TERMINOU = '!document.getElementById("fim-do-jogo").hidden';
const estadoDoJogo = (p) => p.avaliar(`return ${TERMINOU} ? "terminou" : "a jogar"`);
const focado = (p) => p.avaliar('return document.activeElement.id');
const noTerminal = (p) =>
    p.avaliar('return document.activeElement.classList.contains("xterm-helper-textarea")');
const esperarFim = (p, o_que) => esperarQue(p, `return ${TERMINOU}`, o_que);
const dormir = (ms) => new Promise((r) => setTimeout(r, ms));

/* The text of the page's element of that id. */
const textoDe = (p, id) =>
    p.avaliar(`return document.getElementById(${JSON.stringify(id)}).textContent`);

/* The level file's panel set to texto, as the player edits it. */
const escreverNoPainel = (p, texto) =>
    p.avaliar(`
        const painel = document.getElementById('nivel');
        painel.value = ${JSON.stringify(texto)};
        painel.dispatchEvent(new Event('input'));`);

async function abrirPagina(p, endereco = URL_DA_PAGINA) {
    await p.abrir(endereco);
    await esperarQue(
        p,
        "return !!window.gravadorDoTeste && window.gravadorDoTeste.saida().endsWith('> ')",
        'game on the page',
    );
}

/* The page as a player sees it: in Portuguese, the terminal's focus shown. */
async function verAPagina(p) {
    const nome = await p.avaliar(
        'return document.querySelector(".xterm-helper-textarea").getAttribute("aria-label")',
    );
    verificar(
        nome.startsWith('Terminal do jogo'),
        "the terminal's accessible name is Portuguese",
        nome,
    );
    const contorno = await p.avaliar(
        'return getComputedStyle(document.getElementById("terminal")).outlineStyle',
    );
    verificar(contorno === 'solid', 'the focused terminal has a visible outline', contorno);
    const ajuda = await textoDe(p, 'ajuda');
    verificar(
        ['mina', 'meta', 'opção 9 do menu', 'Ctrl-D', 'Ctrl-C', 'Parar'].every((t) =>
            ajuda.includes(t),
        ),
        'the help says how a game and a run end',
        ajuda,
    );
}

/* A control as the test names it: its id, or its kind and text; the page itself, "body". */
const NOME_DO_CONTROLO = `(e) => e === document.body || e === null ? 'body'
    : e.id || (e.tagName.toLowerCase() + ':' + e.textContent.trim())`;

/*
 * Every control the page shows a player, those that Tab reaches from the
 * terminal, pressed until the focus leaves the last of them, and whether
 * Shift-Tab then takes it back to the terminal: a control added to the page
 * is in the first list without a change here.
 */
async function percorrerComTab(p) {
    const controlos = await p.avaliar(`
        const nome = ${NOME_DO_CONTROLO};
        return [...document.querySelectorAll('button, textarea, input, select, summary, a[href]')]
            .filter((e) => !e.classList.contains('xterm-helper-textarea'))
            .filter((e) => e.getClientRects().length > 0 && !e.disabled)
            .filter((e) => getComputedStyle(e).visibility !== 'hidden')
            .map(nome);`);
    const visitados = [];
    for (let i = 0; i < controlos.length + 3; i++) {
        await p.tecla('Tab');
        if (await noTerminal(p)) break;
        const nome = await p.avaliar(`return (${NOME_DO_CONTROLO})(document.activeElement)`);
        if (nome === 'body') break;
        visitados.push(nome);
    }
    for (let i = 0; i < visitados.length + 3 && !(await noTerminal(p)); i++) await p.shiftTab();
    return { visitados, controlos };
}

/*
 * The page's height, its content's: more than the window's, or a change of
 * it as a run ends, brings a scrollbar, which WebKitGTK draws at a cost.
 */
const ALTURA = 'return document.body.getBoundingClientRect().height';

/* Runs 1 and 2: a whole session, then Recomeçar, the panel emptied, Ctrl-D. */
async function sessoesDoTeclado(p) {
    await abrirPagina(p);
    await verAPagina(p);
    const amostra = await p.avaliar('return document.getElementById("nivel").value');

    /* 1: a whole session, with the sample in the panel */
    const respostas1 = ['1', 'ETG', '2', '.', '4', 'right 1', 'right 1', '7', '5', '3', '9'];
    const alturaNoJogo = await p.avaliar(ALTURA);
    const um = await responder(p, 0, respostas1);
    await esperarFim(p, 'end of run 1');
    const alturaNoFim = await p.avaliar(ALTURA);
    const janela = await p.avaliar('return document.documentElement.clientHeight');
    verificar(
        alturaNoFim === alturaNoJogo && alturaNoFim <= janela,
        'the page fits the window, and keeps its height when the run ends',
        `${alturaNoJogo} px in the run, ${alturaNoFim} px at its end, the window ${janela} px`,
    );
    const saida1 = await saidaDoJogo(p);
    const esperado1 = esperado(`${respostas1.join('\n')}\n`, Buffer.from(amostra, 'latin1'));
    verificar(
        saida1 === esperado1,
        'run 1 writes what the runner writes',
        `${saida1}\n---\n${esperado1}`,
    );
    verificar(
        saida1.includes('Opção inválida! Tente novamente.\n'),
        'the accented message is ISO-8859-1',
    );
    const aviso = await p.avaliar('return !document.getElementById("fim-do-jogo").hidden');
    verificar(aviso && (await noTerminal(p)), 'the page says the run ended; the focus stays');
    /* an Enter meant for the game, just after its end, starts nothing */
    await p.tecla('Enter');
    await dormir(300);
    const depois = await saidaDoJogo(p);
    verificar(
        (await estadoDoJogo(p)) === 'terminou' && depois === saida1,
        'an Enter after the end does not restart the run',
    );
    await p.tecla('Tab');
    verificar((await focado(p)) === 'recomecar', 'Tab reaches Recomeçar', await focado(p));

    /* 2: Recomeçar, the panel emptied, the open error and Ctrl-D, all by keyboard */
    await p.tecla('Enter');
    await esperarQue(p, `return window.gravadorDoTeste.saida().length > ${saida1.length}`, 'run 2');
    /* the panel emptied from the keyboard: Tab to its button, Enter, and back */
    let passos = 0;
    while ((await focado(p)) !== 'sem-ficheiro' && passos++ < 20) await p.tecla('Tab');
    await p.tecla('Enter');
    while (!(await noTerminal(p)) && passos-- > 0) await p.shiftTab();
    verificar(await noTerminal(p), 'Shift-Tab goes back to the terminal');
    const dois = await responder(p, saida1.length, ['3']);
    await esperarPrompt(p, dois.lido, 'menu after the open error');
    await p.tecla('d', true);
    await esperarFim(p, 'end of run 2');
    const saida2 = (await saidaDoJogo(p)).slice(saida1.length);
    const esperado2 = esperado('3\n', null);
    verificar(
        saida2 === esperado2,
        'run 2 writes what the runner writes',
        `${saida2}\n---\n${esperado2}`,
    );
    verificar(
        saida2.includes("Erro ao abrir o ficheiro 'brelvina.cfg'!"),
        'no file gives the open error',
    );

    /* the screen: both runs, each answer echoed after its prompt */
    const ecra1 = um.ecra + saida1.slice(um.lido);
    const ecra = `${ecra1}\n${dois.ecra}${saida2.slice(dois.lido - saida1.length)}`;
    /* the screen, once the terminal has drawn all of it (a few frames at most) */
    const todo = semEspacosNoFim(ecra).split('\n');
    let visto = [];
    for (const ate = Date.now() + ESPERA_MS; Date.now() < ate; await dormir(50)) {
        visto = semEspacosNoFim(await p.avaliar(LER_ECRA)).split('\n');
        if (todo.slice(-visto.length).join('\n') === visto.join('\n')) break;
    }
    verificar(
        visto.length > 10 && todo.slice(-visto.length).join('\n') === visto.join('\n'),
        'the terminal shows both runs, the end of the second on its screen',
        `${visto.join('\n')}\n---\n${todo.slice(-visto.length).join('\n')}`,
    );
}

/*
 * Run 3, the page opened again: the panel as it was left ("no file"), then a level file
 * of escape sequences, shown as signs that act in no way (no link, no
 * colour, no title), however the terminal is clicked; Ctrl-C ends the run.
 */
async function sessaoDeEscapes(p) {
    await abrirPagina(p);
    await p.clicar('#sem-ficheiro');
    await abrirPagina(p);
    const guardado = await textoDe(p, 'estado-do-ficheiro');
    verificar(guardado.startsWith('Sem ficheiro'), 'the panel is kept between visits', guardado);
    await escreverNoPainel(p, NIVEL_DE_ESCAPES);
    const { lido } = await responder(p, 0, ['3', '4']);
    /* the terminal shows what the game wrote a moment later: the screen is waited for */
    const linhaComEscapes = `Nivel 1: ${NIVEL_DE_ESCAPES_NO_ECRA}`;
    await esperarQue(
        p,
        `return ${ECRA}.includes(${JSON.stringify(linhaComEscapes)})`,
        'the turn of the level of escapes',
    ).catch(() => {});
    const vistoComEscapes = await p.avaliar(LER_ECRA);
    verificar(
        vistoComEscapes.includes(linhaComEscapes),
        'the level of escape sequences shows as signs',
        vistoComEscapes,
    );
    await p.clicar('#terminal');
    const ligacoes = await p.avaliar(
        'return document.querySelectorAll("#terminal a, #terminal [style*=underline]").length',
    );
    verificar(ligacoes === 0, 'the terminal holds no link', String(ligacoes));
    await esperarPrompt(p, lido, 'the turn prompt', [': ']);
    mkdirSync(pastaDeSaida, { recursive: true });
    await p.fotografar(join(pastaDeSaida, `${navegador}-escapes.png`));
    await p.tecla('c', true);
    await esperarFim(p, 'end of run 3, by Ctrl-C');
    const fim = await textoDe(p, 'estado-do-jogo');
    verificar(
        fim === 'O jogo foi interrompido, com o estado de saída 130.',
        'Ctrl-C interrupts the run',
        fim,
    );
    /* the screen shows it once the terminal has drawn its next frame */
    await esperarQue(p, `return ${ULTIMA_LINHA}.endsWith(': ^C')`, 'the echo of ^C').catch(
        () => {},
    );
    const ultima = await p.avaliar(`return ${ULTIMA_LINHA}`);
    verificar(ultima.endsWith(': ^C'), 'the interrupt is echoed as ^C', ultima);
}

/* The last line of the terminal's text, once it is texto or the wait is over. */
const ULTIMA_LINHA = `${ECRA}.trimEnd().split('\\n').pop()`;
async function ultimaLinha(p, texto) {
    await esperarQue(
        p,
        `return ${ULTIMA_LINHA} === ${JSON.stringify(texto)}`,
        `the last line ${JSON.stringify(texto.slice(0, 20))}...`,
    ).catch(() => {});
    return p.avaliar(`return ${ULTIMA_LINHA}`);
}

/*
 * A line typed past the terminal's width, edited back with Backspace and
 * Ctrl-U: the screen keeps only what the game will get.
 */
async function editarLinhaLonga(p) {
    const colunas = await p.avaliar(`return ${COLUNAS}`);
    await p.teclar('y'.repeat(colunas + 3));
    await ultimaLinha(p, `> ${'y'.repeat(colunas + 3)}`);
    for (let i = 0; i < 8; i++) await p.tecla('Backspace');
    const recuado = await ultimaLinha(p, `> ${'y'.repeat(colunas - 5)}`);
    verificar(
        recuado === `> ${'y'.repeat(colunas - 5)}`,
        'Backspace erases back over the wrap',
        recuado,
    );
    await p.teclar('y'.repeat(10));
    await p.tecla('u', true);
    const apagado = await ultimaLinha(p, '>');
    verificar(apagado === '>', 'Ctrl-U erases a wrapped line whole', apagado);
    /* an emoji typed with a key is one character, one "?" for the game;
     * WebKit's driver types no character beyond 16 bits, so not there */
    if (navegador === 'webkit') return;
    await p.teclar('a😀b');
    const comEmoji = await ultimaLinha(p, '> a?b');
    verificar(comEmoji === '> a?b', 'an emoji typed is one "?"', comEmoji);
    await p.tecla('u', true);
    await ultimaLinha(p, '>');
    if (navegador !== 'chromium') return;
    await p.compor('ç', '😀');
    const composto = await ultimaLinha(p, '> ç?');
    verificar(
        composto === '> ç?',
        "an IME's commit and the text after it keep their order",
        composto,
    );
    await p.tecla('u', true);
    await ultimaLinha(p, '>');
    /* a word, an emoji and a word, within a millisecond: in their order, round after round */
    const voltas = [];
    for (let volta = 0; volta < 6; volta++) {
        await p.compor('E.T', '😀', 'x');
        voltas.push(await ultimaLinha(p, '> E.T?x'));
        await p.tecla('u', true);
        await ultimaLinha(p, '>');
    }
    verificar(
        voltas.every((v) => v === '> E.T?x'),
        'two IME words and an emoji between them keep their order',
        voltas.join('\n'),
    );
}

/*
 * A pasted line longer than a terminal's line holds: the rest is dropped,
 * and not echoed.  Gives the line the game gets.
 */
async function colarLinhaLonga(p) {
    const antes = (await saidaDoJogo(p)).length;
    await colar(p, `${'z'.repeat(MAX_LINHA + 1000)}\r`);
    await esperarPrompt(p, antes, 'the menu after the long line');
    /* the line's echo is longer than the screen: its last row shows where it ended */
    const eco = `> ${'z'.repeat(MAX_LINHA)}`;
    const FILAS_DE_Z = `[...document.querySelectorAll('.xterm-rows > div')]
        .map((f) => f.textContent.trimEnd()).filter((f) => /^z+$/.test(f))`;
    await esperarQue(
        p,
        `return (${FILAS_DE_Z}.pop() ?? '').length === (${eco.length} % ${COLUNAS} || ${COLUNAS})`,
        'the end of the long line on the screen',
    ).catch(() => {});
    const { filas, colunas } = await p.avaliar(
        `return { filas: ${FILAS_DE_Z}, colunas: ${COLUNAS} }`,
    );
    const ultimaDeZ = filas.pop() ?? '';
    verificar(
        ultimaDeZ.length === (eco.length % colunas || colunas),
        `a typed line holds ${MAX_LINHA} characters, and the rest is not echoed`,
        `its last row ${ultimaDeZ.length} of ${colunas} columns`,
    );
    const corte = await p.avaliar(`
        const aviso = document.getElementById('linha-cortada');
        return aviso.hidden ? '' : aviso.textContent;`);
    verificar(corte.includes(`${MAX_LINHA}`), 'the page says the line was cut', corte);
    return `${'z'.repeat(MAX_LINHA)}\n`;
}

/*
 * Ctrl-C with text of the terminal selected (a word, double-clicked) copies
 * it and leaves the run alone; then a paste that starts with ESC is typed
 * text all the same: the game gets its line.  Gives the lines the game got.
 */
async function copiarEColarEscape(p) {
    await p.duploClique('.xterm-screen');
    await dormir(200); /* the selection is drawn at the next frame */
    const selecionado = await p.avaliar(
        'return document.querySelectorAll(".xterm-selection div").length > 0',
    );
    await p.tecla('c', true);
    await dormir(200);
    const jogo = await estadoDoJogo(p);
    verificar(
        selecionado && jogo === 'a jogar',
        'Ctrl-C with a selection copies it, and the run goes on',
        `selection ${selecionado}, run ${jogo}`,
    );
    const antes = (await saidaDoJogo(p)).length;
    await colar(p, '\x1b5\r');
    await esperarPrompt(p, antes, 'the menu after a paste that starts with ESC');
    const depois = (await saidaDoJogo(p)).slice(antes);
    verificar(
        depois.startsWith('Pontuacoes'),
        'a paste that starts with ESC is typed text',
        depois.slice(0, 80),
    );
    return '5\n';
}

/*
 * Run 4, on a page opened afresh, ended by the button Parar: the game got
 * the lines as they were left, and the focus is back in the terminal.
 */
async function sessaoParada(p) {
    await abrirPagina(p);
    const inicio = 0;
    await editarLinhaLonga(p);
    const menu = (await saidaDoJogo(p)).length;
    await p.teclar('7');
    await p.tecla('Enter');
    await esperarPrompt(p, menu, 'the menu after 7');
    const entrada = `7\n${await colarLinhaLonga(p)}${await copiarEColarEscape(p)}`;
    const escrito = (await saidaDoJogo(p)).length;
    await p.clicar('#parar');
    await esperarFim(p, 'end of run 4, by Parar');
    const saida4 = (await saidaDoJogo(p)).slice(inicio);
    const esperado4 = esperado(entrada, null);
    verificar(
        esperado4.startsWith(saida4) && saida4.length >= escrito - inicio,
        'the game got the lines as they were left',
        `${saida4}\n---\n${esperado4}`,
    );
    const fim = await textoDe(p, 'estado-do-jogo');
    verificar(fim.includes('interrompido'), 'Parar interrupts the run', fim);
    verificar(await noTerminal(p), 'after Parar the focus is back in the terminal');
}

/*
 * Run 5, begun by a click on Recomeçar once the page's first run has
 * ended: a 50 MB level file loaded from the disk.  The panel keeps the
 * bytes the game reads and says the file is larger, and option 3 then
 * answers as the runner does with the whole file.  Then the browser's
 * storage is filled, and an edit of the panel says it was not kept.
 */
async function sessaoDoFicheiroGrande(p) {
    await abrirPagina(p);
    await p.tecla('d', true);
    await esperarFim(p, 'the end of the first run, by Ctrl-D');
    const pasta = mkdtempSync(join(tmpdir(), 'brelvina-grande-'));
    try {
        const cabeca = Buffer.from('E.T.G\n..\n');
        const grande = Buffer.alloc(50 * 1024 * 1024, 'x');
        cabeca.copy(grande);
        const caminho = join(pasta, 'brelvina.cfg');
        writeFileSync(caminho, grande);
        await p.carregarFicheiro(caminho);
        await esperarQue(
            p,
            'return document.getElementById("estado-do-ficheiro").textContent.includes("52428800")',
            'the panel with the large file',
        ).catch(() => {});
        const painel = await p.avaliar(`return {
            estado: document.getElementById('estado-do-ficheiro').textContent,
            texto: document.getElementById('nivel').value }`);
        const lidos = grande.subarray(0, painel.texto.length).toString('latin1');
        verificar(
            painel.estado.includes('tem 52428800 bytes') &&
                painel.texto.length < 1000 &&
                painel.texto === lidos,
            'a large file keeps in the panel its bytes the game reads, and says so',
            JSON.stringify({ ...painel, texto: painel.texto.slice(0, 40) }),
        );
        const inicio = (await saidaDoJogo(p)).length;
        await p.clicar('#recomecar');
        const { lido } = await responder(p, inicio, ['3']);
        await esperarPrompt(p, lido, 'the menu after option 3');
        await p.tecla('d', true);
        await esperarFim(p, 'end of run 5');
        const saida5 = (await saidaDoJogo(p)).slice(inicio);
        const esperado5 = esperado('3\n', grande);
        verificar(
            saida5 === esperado5,
            'option 3 reads the panel as the runner reads the whole file',
            `${saida5}\n---\n${esperado5}`,
        );
    } finally {
        rmSync(pasta, { recursive: true, force: true });
    }
    const guardou = await p.avaliar(`
        const painel = document.getElementById('nivel');
        painel.value = '';
        painel.dispatchEvent(new Event('input'));
        let n = 0;
        for (let tamanho = 1 << 20; tamanho >= 1 && n < 200; ) {
            try {
                localStorage.setItem('lastro' + n, 'x'.repeat(tamanho));
                n++;
            } catch {
                tamanho >>= 1;
            }
        }
        painel.value = 'E.T.G\\n..S..T..M..G\\n';
        painel.dispatchEvent(new Event('input'));
        for (let i = 0; i <= n; i++) localStorage.removeItem('lastro' + i);
        return document.getElementById('estado-do-ficheiro').textContent;`);
    verificar(guardou.includes('não guardou'), 'full storage is said plainly', guardou);
}

/*
 * A phone, 200% zoom or a narrow window: the page never scrolls sideways,
 * the terminal is narrower than 80 columns and the panel goes below it,
 * the prompt stays in view, and a short game plays as the runner plays it.
 * On the phone the answers are inserted as an on-screen keyboard inserts
 * them, with no key.
 */
const NIVEL_CURTO = 'E.T.G\n..\n'; /* a game won in two moves */
async function sessaoEstreita(p, forma) {
    await p.estreitar(forma);
    await abrirPagina(p);
    await escreverNoPainel(p, NIVEL_CURTO);
    if (forma === 'telefone') await p.tocar('#terminal');
    else await p.clicar('#terminal');
    const respostas = ['3', '4', 'right 2', 'right 2', '9'];
    const digitar = forma === 'telefone' ? (r) => p.inserir(r) : (r) => p.teclar(r);
    await responder(p, 0, respostas, digitar);
    await esperarFim(p, `end of the ${forma} run`);
    const vista =
        await p.avaliar(`const r = document.getElementById('recomecar').getBoundingClientRect();
        const altura = window.visualViewport ? visualViewport.height : innerHeight;
        return { topo: r.top, fundo: r.bottom, altura };`);
    verificar(
        vista.topo >= 0 && vista.fundo <= vista.altura,
        `${forma}: the end's notice and Recomeçar come into view`,
        JSON.stringify(vista),
    );
    const saida = await saidaDoJogo(p);
    const esperadoAqui = esperado(`${respostas.join('\n')}\n`, Buffer.from(NIVEL_CURTO));
    verificar(
        saida === esperadoAqui,
        `${forma}: the run writes what the runner writes`,
        `${saida}\n---\n${esperadoAqui}`,
    );
    const medidas = await p.avaliar(`
        const caixa = (id) => document.getElementById(id).getBoundingClientRect();
        return {
            largura: innerWidth,
            conteudo: document.documentElement.scrollWidth,
            colunas: ${COLUNAS},
            terminal: caixa('terminal').width,
            painelAbaixo: caixa('ficheiro').top >= caixa('terminal').bottom,
            fonte: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
        };`);
    const texto = JSON.stringify(medidas);
    verificar(medidas.conteudo <= medidas.largura, `${forma}: no sideways scroll`, texto);
    verificar(
        medidas.colunas < 80 && medidas.terminal >= 0.8 * medidas.largura,
        `${forma}: the terminal takes the width it has`,
        texto,
    );
    verificar(medidas.painelAbaixo, `${forma}: the panel is below the terminal`, texto);
    verificar(medidas.fonte >= 14, `${forma}: the font stays readable`, texto);
    /* the prompt in view while typing: Recomeçar, then a line typed */
    await p.clicar('#recomecar');
    await esperarPrompt(p, saida.length, 'the menu again');
    await digitar('5');
    await dormir(200);
    const cursor = await p.avaliar(`
        const r = document.querySelector('.xterm-helper-textarea').getBoundingClientRect();
        const altura = window.visualViewport ? visualViewport.height : innerHeight;
        return { topo: r.top, fundo: r.bottom, altura };`);
    verificar(
        cursor.topo >= 0 && cursor.fundo <= cursor.altura,
        `${forma}: the prompt is in view while typing`,
        JSON.stringify(cursor),
    );
    await p.fotografar(join(pastaDeSaida, `${navegador}-${forma}.png`));
    if (forma !== 'telefone') return;
    /* text inserted with line breaks in it, as an on-screen keyboard's paste or
     * dictation inserts it: each line an answer of its own, in order */
    await p.inserir('\n5\n9\n');
    await esperarFim(p, 'the end of the run of inserted lines');
    const depois = (await saidaDoJogo(p)).slice(saida.length);
    verificar(
        depois.split('Pontuacoes').length === 3 && depois.endsWith('Saindo do jogo.\n'),
        'inserted text with line breaks is typed a line at a time',
        depois,
    );
}

/* ---- What a screen reader hears ------------------------------------------------- */

/*
 * Installs, in the page, the times at which the marca first shows in the
 * terminal's rows (painted) and in the page's voice (said), as
 * window.leitorDoTeste.
 */
const OUVIR_O_LEITOR = (marca) => `
    const marca = ${JSON.stringify(marca)};
    const visto = { pintado: null, dito: null };
    window.leitorDoTeste = visto;
    const texto = (e) => (e ? e.textContent.replace(/\u00a0/g, ' ') : '');
    new MutationObserver(() => {
        const agora = performance.now();
        if (visto.pintado === null && texto(document.querySelector('.xterm-rows')).includes(marca))
            visto.pintado = agora;
        if (visto.dito === null && texto(document.getElementById('voz')).includes(marca))
            visto.dito = agora;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`;

/* The live regions a screen reader hears on the page: their ids or classes. */
const REGIOES_OUVIDAS = `return [...document.querySelectorAll('[aria-live]')]
    .filter((e) => e.getAttribute('aria-live') !== 'off' && !e.closest('[aria-hidden="true"]'))
    .map((e) => e.id || e.className);`;

/* The bench's level and a game of some turns on it, that ends with 9 (bench/bench.sh). */
const NIVEL_DO_TORRENTE = 'E..T..S..G\n..S..T..M.\n';
const sessaoDeTurnos = (voltas) =>
    `3\n4\nright 3\n${'right 6\nright 5\nup 1\nleft 6\nright 3\nright 0\nleft 3\n'.repeat(voltas)}` +
    'right 3\nright 3\nleft 3\nright 3\n9\n';

/*
 * Run 6, what a screen reader hears: the page's voice is the one live region
 * it hears; an answer's text is said within 300 ms of its being painted,
 * without the answer's echo; and after a pasted game of 1,500 turns (a
 * torrent, 130 kB written) the terminal's rows are a list to walk again,
 * its live region still silent, and keys still type.
 */
async function sessaoDoLeitor(p) {
    await abrirPagina(p);
    const regioes = await p.avaliar(REGIOES_OUVIDAS);
    verificar(regioes.join() === 'voz', 'the live region heard is the voice alone', regioes.join());
    const marca = 'Pontuacoes nao armazenadas permanentemente neste exemplo.';
    await p.avaliar(OUVIR_O_LEITOR(marca));
    const { lido } = await responder(p, 0, ['5']);
    await esperarPrompt(p, lido, 'the menu after the scores');
    await esperarQue(p, 'return window.leitorDoTeste.dito !== null', 'the voice');
    await dormir(300);
    const { pintado, dito } = await p.avaliar('return window.leitorDoTeste');
    const dita = await textoDe(p, 'voz');
    verificar(
        pintado !== null && dito - pintado <= 300,
        'an answer is said within 300 ms of its being painted',
        `painted at ${pintado} ms, said at ${dito} ms`,
    );
    verificar(
        dita.startsWith(marca) && dita.endsWith('> '),
        'the voice says the answer to its prompt, and not the echo',
        dita,
    );

    /* the level file is read at option 3, after the scores: the run's whole output */
    await escreverNoPainel(p, NIVEL_DO_TORRENTE);
    const sessao = sessaoDeTurnos(214);
    const completo = esperado(`5\n${sessao}`, Buffer.from(NIVEL_DO_TORRENTE));
    const antesDoNove = completo.slice(0, completo.lastIndexOf('> ') + 2);
    await colar(p, sessao.slice(0, -2));
    await esperarQue(
        p,
        `return window.gravadorDoTeste.saida().length >= ${antesDoNove.length}`,
        'the pasted game',
    );
    const ARVORE = `const filas = [...document.querySelectorAll('.xterm-accessibility-tree > div')]
        .map((f) => f.textContent.trim()).filter((f) => f !== '');
        return filas.length > 0 && filas.pop() === '>';`;
    await esperarQue(p, ARVORE, "the terminal's rows as a list");
    const depois = await p.avaliar(REGIOES_OUVIDAS);
    verificar(
        depois.join() === 'voz',
        'after a torrent, the terminal is a list again, its live region silent',
        depois.join(),
    );
    await p.teclar('9');
    await p.tecla('Enter');
    await esperarFim(p, 'the end of the pasted game');
    const saida = await saidaDoJogo(p);
    verificar(
        saida === completo,
        'the pasted game, then 9 typed, writes what the runner writes',
        `${saida.length} characters, the runner's ${completo.length}`,
    );
}

/*
 * Run 7, the line editor with a keyboard's keys: a line mended in its
 * middle (Home, Delete), sent whole from wherever the cursor stands; the
 * line sent before recalled with the up arrow, in the run and in the next,
 * after Recomeçar; a line that wraps edited at its start, its echo true on
 * both rows.  The game gets each line as the screen shows it.
 */
async function sessaoDoEditor(p) {
    await abrirPagina(p);
    const colunas = await p.avaliar(`return ${COLUNAS}`);
    let lido = (await saidaDoJogo(p)).length;
    const enviar = async (o_que) => {
        await p.tecla('Enter');
        await esperarPrompt(p, lido, o_que);
        lido = (await saidaDoJogo(p)).length;
    };
    await p.teclar('x5');
    await p.tecla('ArrowLeft');
    await p.tecla('ArrowLeft');
    await p.tecla('Delete');
    await p.tecla('End');
    await p.tecla('ArrowLeft');
    await enviar('the menu after the mended line');
    await p.tecla('ArrowUp');
    const lembrada = await ultimaLinha(p, '> 5');
    verificar(lembrada === '> 5', 'the up arrow recalls the line sent', lembrada);
    await enviar('the menu after the recalled line');
    const longa = 'a'.repeat(colunas + 5);
    await p.teclar(longa);
    await p.tecla('Home');
    await p.teclar('9');
    const editada = await ultimaLinha(p, `> 9${longa}`);
    verificar(editada === `> 9${longa}`, 'a wrapped line edited at its start shows true', editada);
    await p.tecla('End');
    await p.tecla('Enter');
    await esperarFim(p, 'the end of the run, by 9');
    const saida = await saidaDoJogo(p);
    const esperada = esperado(`5\n5\n9${longa}\n`, null);
    verificar(saida === esperada, 'the game got the lines as the screen showed them', saida);
    await p.clicar('#recomecar');
    await esperarPrompt(p, saida.length, 'the next run');
    await p.clicar('#terminal');
    await p.tecla('ArrowUp');
    await p.tecla('ArrowUp');
    const outra = await ultimaLinha(p, '> 5');
    verificar(outra === '> 5', 'the history outlives the run', outra);
}

/*
 * Run 8, a run that fails: its first read throws, as a call of the page's
 * may.  The run ends as the interrupt ends one, said on the terminal and in
 * the page's status with the error's words; Parar is hidden; and Recomeçar
 * starts a run that plays.
 */
async function sessaoQueFalha(p) {
    await abrirPagina(p);
    await p.tecla('d', true);
    await esperarFim(p, 'the end of the first run, by Ctrl-D');
    await p.avaliar('window.gravadorDoTeste.falharALeitura = true');
    await p.clicar('#recomecar');
    await esperarQue(p, `return ${TERMINOU}`, 'the end of the run that failed');
    const estado = await textoDe(p, 'estado-do-jogo');
    verificar(
        estado.startsWith('O jogo parou com um erro') && estado.includes('uma falha de teste'),
        "a run that fails is said, with the error's words",
        estado,
    );
    const parar = await p.avaliar('return document.getElementById("parar").hidden');
    verificar(parar, 'Parar is hidden once the run has failed');
    const dito = await ultimaLinha(p, 'O jogo parou com um erro.');
    verificar(dito === 'O jogo parou com um erro.', 'the terminal says so', dito);
    await p.avaliar('window.gravadorDoTeste.falharALeitura = false');
    const antes = (await saidaDoJogo(p)).length;
    await p.clicar('#recomecar');
    await esperarPrompt(p, antes, 'the run after the failure');
    await p.clicar('#terminal');
    await p.teclar('9');
    await p.tecla('Enter');
    await esperarFim(p, 'the end of the run after the failure');
    const fim = await textoDe(p, 'estado-do-jogo');
    verificar(fim === 'O jogo terminou, com o estado de saída 0.', 'Recomeçar plays again', fim);
}

/*
 * Run 9, the screen scrolled back: a paste, input the page takes itself,
 * brings the terminal to its end, as a typed key does.
 */
async function sessaoNoFimDoEcra(p) {
    await abrirPagina(p);
    const menus = '5\n'.repeat(20);
    await colar(p, menus);
    await esperarQue(
        p,
        "return window.gravadorDoTeste.saida().split('Pontuacoes').length === 21",
        'twenty menus',
    );
    const noFim = `return ${ECRA}.trimEnd().endsWith('>')`;
    await esperarQue(p, noFim, 'the prompt at the end of the screen');
    /* a wheel turned up (Chromium's terminal reads the older wheelDeltaY) */
    await p.avaliar(`const roda = new WheelEvent('wheel',
            { deltaY: -2000, deltaMode: 0, bubbles: true, cancelable: true });
        Object.defineProperty(roda, 'wheelDeltaY', { value: 2000 });
        document.querySelector('.xterm-screen').dispatchEvent(roda);`);
    await esperarQue(p, `return !${ECRA}.trimEnd().endsWith('>')`, 'the screen scrolled back');
    const antes = (await saidaDoJogo(p)).length;
    await colar(p, '5\n');
    await esperarPrompt(p, antes, 'the menu after the paste');
    await esperarQue(p, noFim, 'the prompt at the end of the screen').catch(() => {});
    verificar(await p.avaliar(noFim), 'a paste brings the terminal to its end');
}

/*
 * Run 10, a level file by a link: the page opened as
 * brelvina.html#ficheiro=TEXT has TEXT in its panel, says so, and option 3
 * reads it; Copiar ligação gives the link of the panel's file, on the
 * clipboard or, where the browser refuses, in the box under the panel.
 */
async function sessaoDaLigacao(p) {
    const nivel = 'E.T.G\n..\n';
    /* a query of its own, so that the page is loaded anew, not only its fragment changed */
    const ligacao = `${URL_DA_PAGINA}?ligacao#ficheiro=${encodeURIComponent(nivel)}`;
    await abrirPagina(p, ligacao);
    const painel = await p.avaliar('return document.getElementById("nivel").value');
    const estado = await textoDe(p, 'estado-do-ficheiro');
    verificar(
        painel === nivel && estado.includes('veio da ligação'),
        'a link brings its level file into the panel, and the panel says so',
        `${JSON.stringify(painel)}: ${estado}`,
    );
    const { lido } = await responder(p, 0, ['3']);
    await esperarPrompt(p, lido, 'the menu after option 3');
    await p.tecla('d', true);
    await esperarFim(p, 'the end of the run, by Ctrl-D');
    const saida = await saidaDoJogo(p);
    verificar(
        saida === esperado('3\n', Buffer.from(nivel, 'latin1')),
        "option 3 reads the link's file",
        saida,
    );
    await p.clicar('#copiar-ligacao');
    await esperarQue(
        p,
        'return /copiada|não deixou copiar/.test(document.getElementById("estado-do-ficheiro").textContent)',
        'the link copied, or shown',
    );
    const copia = await p.avaliar(`const caixa = document.getElementById('ligacao');
        return { mostrada: !caixa.hidden, valor: caixa.value,
            estado: document.getElementById('estado-do-ficheiro').textContent }`);
    verificar(
        copia.mostrada ? copia.valor === ligacao : copia.estado.includes('copiada'),
        "Copiar ligação gives the panel's link",
        JSON.stringify(copia),
    );
}

/*
 * Run 11, the session saved, in the browsers whose driver takes a download
 * (Chromium's and Firefox's): "Guardar a sessão" saves a UTF-8 text file,
 * brelvina-sessao-AAAA-MM-DD.txt, that holds what the screen showed: the
 * game's text with its accents, a control byte as its sign, each line
 * sent after its prompt, and the run's end.
 */
async function sessaoGuardada(p) {
    if (p.descargas === undefined) return; /* WebKit's driver takes no download */
    await abrirPagina(p);
    const { lido } = await responder(p, 0, ['5', '7']);
    await esperarPrompt(p, lido, 'the menu after 7');
    const antes = (await saidaDoJogo(p)).length;
    await colar(p, 'E\t\r');
    await esperarPrompt(p, antes, 'the menu after the pasted line');
    await p.tecla('c', true);
    await esperarFim(p, 'the end of the run, by Ctrl-C');
    await p.clicar('#guardar-sessao');
    let nomes = [];
    for (const ate = Date.now() + ESPERA_MS; Date.now() < ate; await dormir(100)) {
        nomes = (() => {
            try {
                return readdirSync(p.descargas);
            } catch {
                return [];
            }
        })();
        if (nomes.some((n) => /^brelvina-sessao-\d{4}-\d{2}-\d{2}\.txt$/.test(n))) break;
    }
    const nome = nomes.find((n) => /^brelvina-sessao-\d{4}-\d{2}-\d{2}\.txt$/.test(n));
    verificar(
        nome !== undefined,
        'the session is saved as brelvina-sessao-AAAA-MM-DD.txt',
        nomes.join(),
    );
    await dormir(200); /* the download's last bytes */
    const guardado = readFileSync(join(p.descargas, nome), 'utf8');
    const saida = await saidaDoJogo(p);
    const linhas = ['5\n', '7\n', 'E^I\n'];
    let esperadoNoFicheiro = '';
    let desde = 0;
    for (const linha of linhas) {
        const prompt = saida.indexOf('> ', desde) + 2;
        esperadoNoFicheiro += paraOEcra(Buffer.from(saida.slice(desde, prompt), 'latin1')) + linha;
        desde = prompt;
    }
    esperadoNoFicheiro += paraOEcra(Buffer.from(saida.slice(desde), 'latin1'));
    esperadoNoFicheiro += '\n[O jogo foi interrompido, com o estado de saída 130.]\n';
    verificar(
        guardado === esperadoNoFicheiro,
        'the file holds what the screen showed, the accents as UTF-8 and the lines sent',
        `${guardado}\n---\n${esperadoNoFicheiro}`,
    );
}

/*
 * Run 12, the touch pad: shown on a touch screen 360 px wide (Chromium's
 * emulation: a coarse pointer), hidden where the pointer is fine until its
 * control shows it; every button at least 44 by 44 pixels; a tap types as
 * a key, so 5 and Enviar give the scores; every button reached by Tab.
 */
async function sessaoDoToque(p) {
    const comToque = navegador === 'chromium';
    if (comToque) await p.estreitar('toque');
    await abrirPagina(p);
    const VISIVEL = 'return getComputedStyle(document.getElementById("toque")).display !== "none"';
    if (!comToque) {
        verificar(!(await p.avaliar(VISIVEL)), 'the pad is hidden where the pointer is fine');
        await p.clicar('#mostrar-toque');
    }
    verificar(await p.avaliar(VISIVEL), 'the pad is shown, by a coarse pointer or on request');
    const medidas =
        await p.avaliar(`return [...document.querySelectorAll('#toque button')].map((b) => {
        const r = b.getBoundingClientRect();
        return [b.textContent, Math.round(r.width), Math.round(r.height)];
    })`);
    verificar(
        medidas.length === 15 && medidas.every(([, l, a]) => l >= 44 && a >= 44),
        'every button of the pad is at least 44 by 44 pixels',
        JSON.stringify(medidas),
    );
    const tocar = (tecla) =>
        comToque
            ? p.tocar(`#toque [data-tecla="${tecla}"]`)
            : p.clicar(`#toque [data-tecla="${tecla}"]`);
    const antes = (await saidaDoJogo(p)).length;
    await tocar('5');
    await tocar('enviar');
    await esperarPrompt(p, antes, 'the menu after the pad');
    await tocar('anterior');
    /* (on a screen this narrow the menu's last row fills it, and reads as wrapped) */
    await esperarQue(p, `return ${ULTIMA_LINHA}.endsWith('> 5')`, 'the line recalled').catch(
        () => {},
    );
    const lembrada = await p.avaliar(`return ${ULTIMA_LINHA}`);
    verificar(lembrada.endsWith('> 5'), "the pad's up arrow recalls the line", lembrada);
    await tocar('apagar');
    await tocar('9');
    await tocar('enviar');
    await esperarFim(p, 'the end of the run, by 9 on the pad');
    const saida = await saidaDoJogo(p);
    verificar(saida === esperado('5\n9\n', null), 'the pad types as the keys do', saida);
    if (comToque) await p.fotografar(join(pastaDeSaida, `${navegador}-toque.png`));
    await percorrerAPagina(p);
}

/*
 * Run 13, the player's size and colours: the letter made larger, the
 * terminal refitted to fewer columns, the size kept for the next visit, and
 * made normal again; in Chromium and Firefox, in a browser of its own
 * whose system is so (Chromium's emulation, Firefox's preferences), a dark
 * page where the system is dark, and in forced colours the terminal's
 * text, background and cursor in the system's own.
 */
async function sessaoDaAparencia(p) {
    await abrirPagina(p);
    const LETRA =
        'return parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize)';
    const colunas = await p.avaliar(`return ${COLUNAS}`);
    await p.clicar('#letra-maior');
    await p.clicar('#letra-maior');
    await esperarQue(p, `return ${COLUNAS} < ${colunas}`, 'the terminal refitted').catch(() => {});
    const maior = { letra: await p.avaliar(LETRA), colunas: await p.avaliar(`return ${COLUNAS}`) };
    verificar(
        maior.letra === 19 && maior.colunas < colunas,
        'a larger letter, and the terminal refitted to fewer columns',
        JSON.stringify({ ...maior, antes: colunas }),
    );
    await abrirPagina(p);
    verificar((await p.avaliar(LETRA)) === 19, 'the letter size is kept for the next visit');
    await p.clicar('#letra-normal');
    verificar((await p.avaliar(LETRA)) === 15, 'and made normal again');
    if (navegador === 'webkit') return; /* its driver sets no media feature */
    await comMedia([{ name: 'prefers-color-scheme', value: 'dark' }], async (q) => {
        const fundo = await q.avaliar('return getComputedStyle(document.body).backgroundColor');
        verificar(fundo === 'rgb(28, 27, 25)', 'a dark page where the system is dark', fundo);
        await q.fotografar(join(pastaDeSaida, `${navegador}-escuro.png`));
    });
    await comMedia([{ name: 'forced-colors', value: 'active' }], async (q) => {
        const cores = await q.avaliar(`const amostra = document.createElement('span');
        document.body.append(amostra);
        const ler = (cor) => { amostra.style.color = cor; return getComputedStyle(amostra).color; };
        const sistema = { texto: ler('CanvasText'), fundo: ler('Canvas') };
        const linhas = getComputedStyle(document.querySelector('.xterm-rows')).color;
        const cursor = document.querySelector('.xterm-cursor');
        return { sistema, linhas, cursor: cursor ? getComputedStyle(cursor).backgroundColor : null };`);
        verificar(
            cores.linhas === cores.sistema.texto && cores.cursor === cores.sistema.texto,
            "in forced colours the terminal's text and cursor are the system's",
            JSON.stringify(cores),
        );
        await q.fotografar(join(pastaDeSaida, `${navegador}-contraste.png`));
    });
}

/*
 * corpo given the page, in a browser of its own whose system has these
 * media features, once the menu's prompt is on its screen.
 */
async function comMedia(media, corpo) {
    const q = await abrirNavegador(navegador, modulos, { antesDaPagina: GRAVADOR, media });
    try {
        await abrirPagina(q);
        await esperarQue(q, `return ${ULTIMA_LINHA} === '>'`, 'the prompt on the screen');
        await corpo(q);
    } finally {
        await q.fechar();
    }
}

/*
 * Run 14, leaving: a reload while a run is on that the player typed in
 * asks first (the browser's own question; a driver that tells questions,
 * Chromium's and Firefox's, tells it), and a reload of a run not typed in
 * asks nothing.
 */
async function sessaoAoSair(p) {
    if (p.perguntas === undefined) return; /* WebKit's driver tells no question */
    await abrirPagina(p);
    const antes = (await p.perguntas()).length; /* the scenarios before may have asked some */
    await abrirPagina(p);
    const semTeclar = (await p.perguntas()).slice(antes);
    verificar(
        semTeclar.length === 0,
        'a reload of a run not typed in asks nothing',
        semTeclar.join(),
    );
    await p.teclar('5');
    await abrirPagina(p);
    const perguntas = (await p.perguntas()).slice(antes);
    verificar(
        perguntas.length === 1 && perguntas[0] === 'beforeunload',
        'a reload of a run typed in asks first',
        perguntas.join(),
    );
}

/* Every control reached with Tab from the terminal, and back with Shift-Tab. */
async function percorrerAPagina(p) {
    await abrirPagina(p);
    await p.clicar('#terminal');
    const { visitados, controlos } = await percorrerComTab(p);
    const faltam = controlos.filter((c) => !visitados.includes(c));
    verificar(
        faltam.length === 0 && (await noTerminal(p)),
        'Tab reaches every control of the page, and Shift-Tab comes back to the terminal',
        `not reached: ${faltam.join(', ')}; reached: ${visitados.join(', ')}`,
    );
}

/* What the driver saw asked of the network in all the scenarios: the page alone. */
async function semPedidos(p) {
    const pedidos = (await p.pedidos()).filter(
        (u) => u.replace(/[?#].*/, '') !== URL_DA_PAGINA && !u.startsWith('data:'),
    );
    verificar(pedidos.length === 0, 'no request but the page itself', pedidos.join('\n'));
}

const CENARIOS = [
    ['runs 1 and 2, from the keyboard', sessoesDoTeclado],
    ['run 3, a level of escapes', sessaoDeEscapes],
    ['run 4, ended by Parar', sessaoParada],
    ['run 5, a large level file', sessaoDoFicheiroGrande],
    ['run 6, what a screen reader hears', sessaoDoLeitor],
    ['run 7, the line editor', sessaoDoEditor],
    ['run 8, a run that fails', sessaoQueFalha],
    ['run 9, a paste on a screen scrolled back', sessaoNoFimDoEcra],
    ['run 10, a level file by a link', sessaoDaLigacao],
    ['run 11, the session saved', sessaoGuardada],
    ['run 12, the touch pad', sessaoDoToque],
    ["run 13, the player's size and colours", sessaoDaAparencia],
    ['run 14, leaving', sessaoAoSair],
    ...(navegador === 'chromium' ? ['telefone', 'zoom'] : ['estreita']).map((forma) => [
        `a small screen: ${forma}`,
        (p) => sessaoEstreita(p, forma),
    ]),
    /* last but the requests, since a Tab past the page's last control leaves it for the browser */
    ['every control by Tab', percorrerAPagina],
    ['no request', semPedidos],
];

const p = await abrirNavegador(navegador, modulos, { antesDaPagina: GRAVADOR });
try {
    for (const [nome, corpo] of CENARIOS) await cenario(nome, () => corpo(p));
} finally {
    await p.fechar();
}
console.log(`${falhas === 0 ? 'passed' : 'FAILED'}: ${navegador}`);
process.exit(falhas === 0 ? 0 : 1);
