// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page of Jogo da Brelvina: the game's WebAssembly module in a real
 * terminal (xterm.js), with a terminal's cooked mode in front of it
 * (cozinhado.js), the screen kept at the terminal's pace (ritmo.js), what
 * the game writes said to a screen reader (voz.js), and the level file as
 * a panel beside it (painel.js).  This module builds the
 * terminal, wires the page and starts the first run; nothing of a run is
 * kept but the terminal's scrollback.
 */

import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';
import { Aparencia } from './aparencia.js';
import { deBase64, paraOEcra, paraOTerminal, semEstilo } from './bytes.js';
import { INTERRUPCAO, MAX_LINHA, ModoCozinhado } from './cozinhado.js';
import { Historia } from './editor.js';
import { lerLigacao } from './ligacao.js';
import { PainelDoFicheiro } from './painel.js';
import { Ritmo } from './ritmo.js';
import { TecladoDeToque } from './toque.js';
import { nomeDaSessao, Transcricao } from './transcricao.js';
import { Voz } from './voz.js';
import { CamadaWasi, EntradaDaConsola, SaidaDaConsola } from './wasi.js';

const ESTADO_INTERROMPIDO = 130; /* 128 + SIGINT, as a shell tells a run Ctrl-C ended */
const porId = (id) => document.getElementById(id);

/* ---- The terminal -------------------------------------------------------------- */

/* The name a screen reader gives it, in the page's language. */
Terminal.strings.promptLabel = 'Terminal do jogo: escreva aqui as respostas';
const terminal = new Terminal({
    convertEol: true,
    scrollback: 5000,
    cursorBlink: false /* a blinking cursor keeps the page at work while the player thinks */,
    /* no escape reaches the terminal, so it makes no link; one would open nothing */
    linkHandler: { activate() {} },
});
const ajuste = new FitAddon();
terminal.loadAddon(ajuste);
const caixa = porId('terminal');
terminal.open(caixa);
const voz = new Voz(porId('voz'));

/*
 * The terminal's screen-reader mode: its rows as a list a reader walks,
 * and the text box left to the reader as the player types.  Its own live
 * region is put to silence, since the page's voice says the game's text
 * sooner; and the mode is put away while a torrent lasts (see ritmo.js),
 * and back, rows and all, once the torrent is over.
 */
function modoDeLeitor(ligado) {
    terminal.options.screenReaderMode = ligado;
    for (const regiao of caixa.querySelectorAll('.xterm [aria-live]')) {
        regiao.setAttribute('aria-live', 'off');
        regiao.setAttribute('aria-hidden', 'true');
    }
}
modoDeLeitor(true);
const ritmo = new Ritmo(terminal, { jorro: (torrente) => modoDeLeitor(!torrente) });
let modo = null;
/* the lines sent in this visit, which the arrow keys walk, run after run */
const historia = new Historia();
/* what the screen showed in this visit, for Guardar a sessão */
const transcricao = new Transcricao();

/*
 * Keys the page keeps from the terminal.  Tab leaves it, so the page can be
 * used from the keyboard alone.  Ctrl-C with text selected is the copy a
 * player expects: the browser's copy event then takes the selection (the
 * terminal answers it), and the run goes on; with nothing selected, Ctrl-C
 * is the interrupt.
 */
function teclaDaPagina(evento) {
    if (evento.key === 'Tab') return true;
    const copia =
        evento.ctrlKey && !evento.altKey && !evento.metaKey && evento.key.toLowerCase() === 'c';
    return copia && terminal.hasSelection();
}
terminal.attachCustomKeyEventHandler((evento) => !teclaDaPagina(evento));
/* a phone's Enter key says it sends the line */
terminal.textarea.enterKeyHint = 'send';
/*
 * Reverse wraparound: the echo's Backspace goes back over the end of a row
 * a long line wrapped at, so editing it erases what the game will not get.
 * The page's own mode, once: no byte of the game's can reach the terminal
 * as a control, to set it or clear it.
 */
terminal.write('\x1b[?45h');

/* The terminal takes the width and height its box has, however narrow. */
function ajustar() {
    const proposta = ajuste.proposeDimensions();
    if (proposta !== undefined && !Number.isNaN(proposta.cols))
        terminal.resize(proposta.cols, proposta.rows);
}
new ResizeObserver(ajustar).observe(caixa);
ajustar();

/* The browser's storage, or null where it refuses it to a file:// page. */
const armazenamento = (() => {
    try {
        return localStorage;
    } catch {
        return null;
    }
})();

/*
 * The system's colours, as CSS names them, read off an element of the page
 * that shows them: what the terminal takes in forced colours.
 */
function coresDoSistema() {
    const amostra = document.createElement('span');
    document.body.append(amostra);
    const ler = (cor) => {
        amostra.style.color = cor;
        return getComputedStyle(amostra).color;
    };
    const cores = {
        texto: ler('CanvasText'),
        fundo: ler('Canvas'),
        destaque: ler('Highlight'),
        textoDestacado: ler('HighlightText'),
    };
    amostra.remove();
    return cores;
}
new Aparencia({
    terminal,
    ajustar,
    botoes: {
        menor: porId('letra-menor'),
        maior: porId('letra-maior'),
        normal: porId('letra-normal'),
    },
    armazenamento,
    forcadas: matchMedia('(forced-colors: active)'),
    coresDoSistema,
});

/*
 * A paste is typed text, whatever it starts with, and the page takes it
 * from the browser itself: the terminal's own paste hands it on as it
 * hands on a key's escape sequence, and copies and converts the whole text
 * in one task (190 ms for a 7 MB paste), where the cooked mode takes it a
 * slice a task.
 */
caixa.addEventListener(
    'paste',
    (evento) => {
        evento.preventDefault();
        evento.stopPropagation();
        const texto = evento.clipboardData?.getData('text/plain') ?? '';
        porOrdem(() => digitar(texto, true));
    },
    true,
);

/*
 * Input for the game, in the order it was typed.  The terminal sends an
 * IME's commit from a later task, after the composition has ended; text
 * inserted in between (an emoji picked at once) waits for it, and so does
 * whatever comes after that text, keys included.
 */
const aEsperar = [];
let composicaoPorEnviar = false;
function porOrdem(entregar) {
    if (composicaoPorEnviar || aEsperar.length > 0) aEsperar.push(entregar);
    else entregar();
}
/*
 * The player's input for the game: what the voice said is done with.  Text
 * the page takes itself (a paste, an on-screen keyboard's, dictation)
 * brings the terminal to its end, as a typed key does, so that the answer
 * is seen where the player scrolled back.
 */
function digitar(dados, colado) {
    voz.calar();
    if (colado) {
        terminal.scrollToBottom();
        modo?.colar(dados);
    } else modo?.teclado(dados);
}
function soltarEntrada() {
    composicaoPorEnviar = false;
    for (const esperou of aEsperar.splice(0)) esperou();
}
terminal.textarea.addEventListener('compositionend', () => {
    composicaoPorEnviar = true;
    /* a commit the terminal finds empty sends nothing: the wait ends all the same */
    setTimeout(() => setTimeout(soltarEntrada, 0), 0);
});
terminal.onData((dados) => {
    if (composicaoPorEnviar) {
        digitar(dados);
        soltarEntrada();
    } else porOrdem(() => digitar(dados));
});

/*
 * Text that comes with no key pressed: an on-screen keyboard's word or
 * paste, dictation ("new line" among it), an emoji picker.  In
 * screen-reader mode the terminal leaves such input to the textarea, for
 * the screen reader to read, and sends the game nothing; so the page takes
 * it, whole, from the event that announces it (the input event that
 * follows has no text for a line break), and types it, in its order
 * (porOrdem).  Text that came with a key (a keyboard's, or a phone's
 * "composition" key, 229) the terminal takes itself, from the key.
 */
const TEXTO_INSERIDO = {
    insertText: (evento) => evento.data,
    insertReplacementText: (evento) => evento.dataTransfer?.getData('text/plain') ?? evento.data,
    insertFromDrop: (evento) => evento.dataTransfer?.getData('text/plain'),
    insertLineBreak: () => '\r',
    insertParagraph: () => '\r',
};
function receberTextoSemTecla() {
    const area = terminal.textarea;
    let comTecla = false;
    /* the events of one key press come in its task: a key's text is the key's */
    area.addEventListener('keydown', () => {
        comTecla = true;
        setTimeout(() => {
            comTecla = false;
        }, 0);
    });
    area.addEventListener('keyup', () => {
        comTecla = false;
    });
    area.addEventListener('beforeinput', (evento) => {
        if (comTecla || evento.isComposing) return;
        const texto = TEXTO_INSERIDO[evento.inputType]?.(evento);
        if (!texto) return;
        evento.preventDefault();
        porOrdem(() => digitar(texto, true));
    });
}
receberTextoSemTecla();

/*
 * The touch pad types as the keys do, in the same order as any input; the
 * terminal comes to its end, as it does for a key.
 */
new TecladoDeToque(
    {
        botoes: document.querySelectorAll('#toque button'),
        mostrar: porId('mostrar-toque'),
        pad: porId('toque'),
    },
    (texto) =>
        porOrdem(() => {
            terminal.scrollToBottom();
            digitar(texto);
            mostrarCursor();
        }),
);

/* The prompt in view while the player types, a phone's keyboard open or not. */
function mostrarCursor() {
    terminal.textarea.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

/* ---- The run ------------------------------------------------------------------ */

const painel = new PainelDoFicheiro({
    elementos: {
        texto: porId('nivel'),
        estado: porId('estado-do-ficheiro'),
        escolha: porId('escolher-ficheiro'),
        carregar: porId('carregar'),
        semFicheiro: porId('sem-ficheiro'),
        amostra: porId('amostra'),
        copiarLigacao: porId('copiar-ligacao'),
        ligacao: porId('ligacao'),
    },
    armazenamento,
    amostra: deBase64(porId('amostra-base64').textContent),
    endereco: location.href,
    copiar: (texto) => navigator.clipboard.writeText(texto),
    /*
     * the loader reads two lines of at most MAX_SALAS bytes each, and no more;
     * MAX_SALAS is the game's own bound, read from Brelvina.h and put in here
     * by the bundler (construir.mjs, its define)
     */
    lidos: 2 * MAX_SALAS,
});
/* a page opened by a link that brings a level file: the panel takes it, or says why not */
painel.receberLigacao(lerLigacao(location.hash, 2 * MAX_SALAS));
const modulo = new WebAssembly.Module(deBase64(porId('modulo').textContent));
const aviso = porId('fim-do-jogo');
const recomecar = porId('recomecar');
const parar = porId('parar');
const linhaCortada = porId('linha-cortada');
/* What the game writes: to the screen, at the terminal's pace, to the voice and to the session's text. */
function escrever(bytes) {
    const texto = paraOTerminal(bytes);
    transcricao.juntar(semEstilo(texto));
    voz.ouvir(bytes);
    return ritmo.escrever(bytes, texto);
}

/*
 * One run of the game, to its end: the game's own, the interrupt's
 * (Ctrl-C, or the button Parar), or a failure's (a trap of the module, a
 * call of the page's that threw), which the terminal and the page's status
 * say, with the error's words for the player to report.  Its end takes no
 * key: the focus stays where the player left it, and Recomeçar is the next
 * stop of Tab.
 */
async function jogar() {
    let interrompido = false;
    let interromper;
    const parada = new Promise((resolver) => {
        interromper = () => {
            interrompido = true;
            resolver(ESTADO_INTERROMPIDO);
        };
    });
    modo = new ModoCozinhado({
        mostrar: (eco) => ritmo.mostrar(eco, mostrarCursor),
        interromper,
        historia,
        aoEnviar: (bytes) => transcricao.juntar(paraOEcra(bytes)),
        avisarCorte() {
            linhaCortada.textContent =
                `Uma linha tinha mais de ${MAX_LINHA} caracteres: o jogo recebeu só os ` +
                `primeiros ${MAX_LINHA}, como num terminal.`;
            linhaCortada.hidden = false;
        },
    });
    aviso.hidden = true;
    linhaCortada.hidden = true;
    parar.hidden = false;
    const camada = new CamadaWasi({
        descritores: [
            new EntradaDaConsola({ ler: (quantos) => modo.ler(quantos) }),
            new SaidaDaConsola({ escrever }),
            new SaidaDaConsola({ escrever }),
        ],
        abrir: (nome) => painel.abrir(nome),
    });
    let fim = null;
    let falha = null;
    try {
        fim = await camada.correr(modulo, parada);
    } catch (erro) {
        falha = erro; /* the module trapped, or a call of the page's failed: the run is over */
    }
    modo.parar();
    if (falha !== null) ritmo.mostrar('\r\nO jogo parou com um erro.\r\n');
    const estado =
        falha !== null
            ? `O jogo parou com um erro: ${falha?.message ?? falha}`
            : interrompido
              ? `O jogo foi interrompido, com o estado de saída ${fim}.`
              : `O jogo terminou, com o estado de saída ${fim}.`;
    porId('estado-do-jogo').textContent = estado;
    transcricao.juntar(`\n[${estado}]\n`);
    if (document.activeElement === parar) terminal.focus();
    parar.hidden = true;
    aviso.hidden = false;
    /* on a phone the notice is below the terminal, out of view: it comes into view */
    aviso.scrollIntoView({ block: 'nearest' });
}

/*
 * The session's text as a file the browser saves: from a Blob, by a link
 * the page makes and follows at once, so it works from file:// and sends
 * nothing anywhere.
 */
porId('guardar-sessao').addEventListener('click', () => {
    const ficheiro = new Blob(transcricao.partes(), { type: 'text/plain;charset=utf-8' });
    const ligacao = document.createElement('a');
    ligacao.href = URL.createObjectURL(ficheiro);
    ligacao.download = nomeDaSessao(new Date());
    ligacao.click();
    setTimeout(() => URL.revokeObjectURL(ligacao.href), 60000);
});

parar.addEventListener('click', () => {
    terminal.focus();
    modo.teclado(INTERRUPCAO);
});

recomecar.addEventListener('click', () => {
    ritmo.mostrar('\r\n');
    terminal.focus();
    jogar();
});

terminal.focus();
jogar();
