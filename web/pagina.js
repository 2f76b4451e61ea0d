// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page of Jogo da Brelvina: the game's WebAssembly module in a real
 * terminal (xterm.js), with a terminal's cooked mode in front of it, and the
 * level file as a panel beside it.
 *
 * The game's bytes are ISO-8859-1 both ways: each byte it writes is the
 * character of that code, and each character typed is the byte of its code,
 * or "?" beyond 0xFF.  What the game writes goes to the terminal in slices,
 * and the game gives way to the page between them, so the page keeps
 * answering while a long session streams; what is typed or pasted is taken
 * in slices too.  Nothing of a run is kept but the terminal's scrollback.
 */

import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';
import {
    CamadaWasi,
    EntradaDaConsola,
    ERRNO,
    ErroWasi,
    ficheiroDeBytes,
    SaidaDaConsola,
} from './wasi.js';

const NOME_DO_FICHEIRO = 'brelvina.cfg';
/* the loader reads two lines of at most MAX_SALAS bytes each, and no more */
const LIDOS_DO_FICHEIRO = 2 * MAX_SALAS;
const GUARDADO = 'brelvina.cfg'; /* local storage: the panel's bytes, as ISO-8859-1 */
const GUARDADO_EXISTE = 'brelvina.cfg.existe'; /* "0" once emptied into "no file" */
const FATIA_MS = 25; /* the longest the game runs before the page is given a turn */
const BYTES_POR_FATIA = 2048; /* the most the terminal is given to parse at once */
const ESCRITAS_PENDENTES = 32; /* slices the terminal may hold before the game waits */
const TECLADO_POR_FATIA = 16384; /* the most typed characters taken in one task */
/* a typed line's most characters, its line feed aside, as a Linux terminal's (MAX_CANON) */
const MAX_LINHA = 4095;
const ESTADO_INTERROMPIDO = 130; /* 128 + SIGINT, as a shell tells a run Ctrl-C ended */

/* ---- Bytes and characters ------------------------------------------------ */

function deIso(bytes) {
    let texto = '';
    for (let i = 0; i < bytes.length; i += 8192)
        texto += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return texto;
}

/*
 * The character each byte shows as on the screen: its own ISO-8859-1
 * character, but for the controls, which a terminal would run.  A line feed
 * is a new line; the other C0 controls and DEL show as their signs of
 * Unicode's Control Pictures (ESC as ␛), and the C1 controls, 0x80 to 0x9F,
 * as the replacement character, as a UTF-8 terminal shows them.  So no byte
 * of the game's, of a level file's or typed, can colour the terminal, move
 * its cursor, retitle it or make a link: it is only ever shown.
 */
const NO_ECRA = Uint16Array.from({ length: 256 }, (_, byte) => {
    if (byte === 0x0a) return byte;
    if (byte < 0x20) return 0x2400 + byte;
    if (byte === 0x7f) return 0x2421;
    if (byte >= 0x80 && byte < 0xa0) return 0xfffd;
    return byte;
});

function paraOEcra(bytes) {
    let texto = '';
    for (let i = 0; i < bytes.length; i += 8192)
        texto += String.fromCharCode.apply(
            null,
            Array.from(bytes.subarray(i, i + 8192), (b) => NO_ECRA[b]),
        );
    return texto;
}

const INTERROGACAO = '?'.charCodeAt(0);
const INTERRUPCAO = '\x03'; /* Ctrl-C */

/* The byte a character is typed as. */
function byteDe(c) {
    const codigo = c.codePointAt(0);
    return codigo <= 0xff ? codigo : INTERROGACAO;
}

function paraIso(texto) {
    return Uint8Array.from(Array.from(texto, byteDe));
}

function deBase64(texto) {
    return Uint8Array.from(atob(texto.trim()), (c) => c.charCodeAt(0));
}

/* ---- The level file's panel -------------------------------------------------- */

/*
 * The file option 3 opens: the panel's bytes, or none at all.  A file
 * loaded from the disk keeps its bytes as they are until the text is edited.
 * The panel holds only the bytes the game can read, LIDOS_DO_FICHEIRO: a
 * larger file is cut there, which the game cannot tell, and the panel says
 * so; only its first bytes are ever read from the disk, so a file of any
 * size loads at once.
 */
class PainelDoFicheiro {
    constructor(amostra) {
        this.texto = document.getElementById('nivel');
        this.texto.maxLength = LIDOS_DO_FICHEIRO;
        this.estado = document.getElementById('estado-do-ficheiro');
        this.cortado = 0; /* the size of the file last cut, or 0 */
        this.guardou = true; /* whether the browser kept the panel for the next visit */
        const guardado = this.guardado();
        this.bytes = guardado === undefined ? amostra : guardado;
        this.mostrar();
        this.texto.addEventListener('input', () => this.definir(paraIso(this.texto.value)));
        const escolha = document.getElementById('escolher-ficheiro');
        document.getElementById('carregar').addEventListener('click', () => escolha.click());
        escolha.addEventListener('change', async () => {
            if (escolha.files.length > 0) await this.carregar(escolha.files[0]);
            escolha.value = '';
        });
        document
            .getElementById('sem-ficheiro')
            .addEventListener('click', () => this.definir(null, true));
        document
            .getElementById('amostra')
            .addEventListener('click', () => this.definir(amostra, true));
    }

    /* The bytes kept from an earlier visit, null for "no file", or undefined. */
    guardado() {
        try {
            if (localStorage.getItem(GUARDADO_EXISTE) === '0') return null;
            const texto = localStorage.getItem(GUARDADO);
            return texto === null ? undefined : paraIso(texto).subarray(0, LIDOS_DO_FICHEIRO);
        } catch {
            this.guardou = false; /* a browser that keeps nothing for a file:// page */
            return undefined;
        }
    }

    /* A file from the disk: its first bytes, as many as the game reads. */
    async carregar(ficheiro) {
        const bytes = new Uint8Array(await ficheiro.slice(0, LIDOS_DO_FICHEIRO).arrayBuffer());
        this.definir(bytes, true, ficheiro.size > LIDOS_DO_FICHEIRO ? ficheiro.size : 0);
    }

    definir(bytes, mostrar = false, cortado = 0) {
        this.bytes = bytes;
        this.cortado = cortado;
        try {
            localStorage.setItem(GUARDADO_EXISTE, bytes === null ? '0' : '1');
            localStorage.setItem(GUARDADO, bytes === null ? '' : deIso(bytes));
            this.guardou = true;
        } catch {
            this.guardou = false; /* storage full or refused: kept for this visit only */
        }
        if (mostrar) this.mostrar();
        else this.descrever();
    }

    mostrar() {
        this.texto.value = this.bytes === null ? '' : deIso(this.bytes);
        this.descrever();
    }

    descrever() {
        const frases = [];
        if (this.bytes === null) {
            frases.push('Sem ficheiro: a opção 3 não o encontra.');
        } else {
            const linhas = this.bytes.filter((b) => b === 10).length;
            frases.push(
                `${NOME_DO_FICHEIRO}: ${this.bytes.length} bytes, ${linhas} fins de linha.`,
            );
        }
        if (this.cortado > 0)
            frases.push(
                `O ficheiro carregado tem ${this.cortado} bytes; o jogo só lê os primeiros ` +
                    `${LIDOS_DO_FICHEIRO}, e só esses ficam no painel.`,
            );
        if (!this.guardou)
            frases.push(
                'O navegador não guardou o painel: ao abrir a página de novo, ' +
                    'ele não estará aqui.',
            );
        this.estado.textContent = frases.join(' ');
    }

    /* The file as option 3 opens it: a copy of the bytes at that moment. */
    abrir() {
        if (this.bytes === null) throw new ErroWasi(ERRNO.NOENT);
        return ficheiroDeBytes(this.bytes.slice());
    }
}

/* ---- The terminal's cooked mode ---------------------------------------------- */

/*
 * The line being typed: at most MAX_LINHA bytes, as a Linux terminal holds
 * in cooked mode, so neither the line nor its echo grows without bound
 * however much is pasted: what is typed past it is dropped, unechoed.
 */
class Linha {
    constructor() {
        this.bytes = new Uint8Array(MAX_LINHA);
        this.tamanho = 0;
    }

    /* Adds a byte; says whether there was room for it. */
    juntar(byte) {
        if (this.tamanho === MAX_LINHA) return false;
        this.bytes[this.tamanho++] = byte;
        return true;
    }

    /* Takes the last byte away; says whether there was one. */
    apagar() {
        if (this.tamanho === 0) return false;
        this.tamanho--;
        return true;
    }

    /* The line's bytes, with a line feed if fimDeLinha, and an empty line to go on with. */
    tirar(fimDeLinha = false) {
        const bytes = new Uint8Array(this.tamanho + (fimDeLinha ? 1 : 0));
        bytes.set(this.bytes.subarray(0, this.tamanho));
        if (fimDeLinha) bytes[this.tamanho] = 10;
        this.tamanho = 0;
        return bytes;
    }
}

/*
 * What the player types, as a terminal in cooked mode takes it: echoed as
 * typed, edited with Backspace and Ctrl-U, and given to the game a line at
 * a time with its line feed.  Ctrl-D sends the line as it stands; on an
 * empty line it is the end of the input.  Ctrl-C is the interrupt: it ends
 * the run, through interromper.  A paste of many lines is typed ahead, each
 * waiting for the game to read it, and is taken TECLADO_POR_FATIA
 * characters to a task, so the page answers while a large one goes in.
 */
class ModoCozinhado {
    constructor(interromper) {
        this.linha = new Linha();
        this.prontos = []; /* Uint8Arrays for the game; an empty one is the end */
        this.leitor = null;
        this.ativo = true;
        this.interromper = interromper;
        this.porTomar = ''; /* typed text not yet taken */
    }

    teclado(dados) {
        if (!this.ativo || dados.startsWith('\x1b'))
            return; /* arrows and other keys of their own: no byte for the game */
        /* the interrupt drops what was typed ahead, as a terminal's does */
        if (dados === INTERRUPCAO) this.porTomar = '';
        const aEspera = this.porTomar !== '';
        this.porTomar += dados;
        if (!aEspera) this.tomar();
    }

    /* Takes a slice of what was typed, and leaves the rest for a later task. */
    tomar() {
        if (this.porTomar === '') return; /* dropped by an interrupt meanwhile */
        let fim = Math.min(TECLADO_POR_FATIA, this.porTomar.length);
        if (fim < this.porTomar.length && /[\ud800-\udbff]/.test(this.porTomar[fim - 1])) fim++;
        const fatia = this.porTomar.slice(0, fim);
        this.porTomar = this.porTomar.slice(fim);
        mostrar(this.editar(fatia), mostrarCursor);
        if (this.porTomar !== '') setTimeout(() => this.tomar(), 0);
    }

    /* The line edited by typed characters; gives their echo. */
    editar(texto) {
        let eco = '';
        for (const c of texto) {
            if (!this.ativo) break;
            if (c === '\r' || c === '\n') {
                eco += '\r\n';
                this.enviar(this.linha.tirar(true));
            } else if (c === '\x7f' || c === '\b') {
                if (this.linha.apagar()) eco += '\b \b';
            } else if (c === '\x15') {
                eco += '\b \b'.repeat(this.linha.tirar().length);
            } else if (c === '\x04') {
                this.enviar(this.linha.tirar());
            } else if (c === INTERRUPCAO) {
                eco += '^C';
                this.parar();
                this.interromper();
            } else if (c >= ' ' || c === '\t') {
                const byte = byteDe(c);
                if (this.linha.juntar(byte)) eco += String.fromCharCode(NO_ECRA[byte]);
            }
        }
        return eco;
    }

    /* No more input: the run is over. */
    parar() {
        this.ativo = false;
        this.porTomar = '';
    }

    enviar(bytes) {
        this.prontos.push(bytes);
        if (this.leitor !== null) {
            const leitor = this.leitor;
            this.leitor = null;
            leitor();
        }
    }

    /* The game's read: what is ready, or a Promise of it. */
    ler(quantos) {
        if (this.prontos.length === 0)
            return new Promise((pronto) => {
                this.leitor = () => pronto(this.ler(quantos));
            });
        const primeiro = this.prontos[0];
        if (primeiro.length <= quantos) {
            this.prontos.shift();
            return primeiro;
        }
        this.prontos[0] = primeiro.subarray(quantos);
        return primeiro.subarray(0, quantos);
    }
}

/* ---- The terminal -------------------------------------------------------------- */

/* Its words a screen reader says, in the page's language. */
Terminal.strings.promptLabel = 'Terminal do jogo: escreva aqui as respostas';
Terminal.strings.tooMuchOutput =
    'Demasiado texto para ler de uma vez: percorra as linhas do terminal para o ler.';
const terminal = new Terminal({
    convertEol: true,
    screenReaderMode: true,
    scrollback: 5000,
    cursorBlink: false /* a blinking cursor keeps the page at work while the player thinks */,
    fontSize: 15,
    /* no escape reaches the terminal, so it makes no link; one would open nothing */
    linkHandler: { activate() {} },
});
const ajuste = new FitAddon();
terminal.loadAddon(ajuste);
const caixa = document.getElementById('terminal');
terminal.open(caixa);
/* Tab leaves the terminal, so the page can be used from the keyboard alone. */
terminal.attachCustomKeyEventHandler((evento) => evento.key !== 'Tab');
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

/*
 * Text that comes with no key pressed: an on-screen keyboard's word,
 * dictation, an emoji picker.  In screen-reader mode the terminal leaves
 * such input to the textarea, for the screen reader to read, and sends the
 * game nothing; so it is sent here, as if typed.  Text that came with a key
 * (a keyboard's, or a phone's "composition" key, 229) the terminal takes
 * itself, from the key.
 */
function receberTextoSemTecla() {
    const area = terminal.textarea;
    let comTecla = false;
    area.addEventListener('keydown', () => {
        comTecla = true;
    });
    area.addEventListener('keyup', () => {
        comTecla = false;
    });
    area.addEventListener('input', (evento) => {
        const daTecla = comTecla;
        comTecla = false;
        if (daTecla || evento.isComposing) return;
        if (evento.inputType === 'insertText' && evento.data) terminal.input(evento.data);
        else if (evento.inputType === 'insertLineBreak' || evento.inputType === 'insertParagraph')
            terminal.input('\r');
    });
}
receberTextoSemTecla();

/*
 * Text for the terminal, in slices: the terminal parses each write whole
 * before the page gets its next turn.  feito is called once the last slice
 * is on screen.
 */
let pendentes = 0;
function mostrar(texto, feito = () => {}) {
    if (texto === '') {
        feito();
        return;
    }
    for (let i = 0; i < texto.length; i += BYTES_POR_FATIA) {
        const ultima = i + BYTES_POR_FATIA >= texto.length;
        pendentes++;
        terminal.write(texto.slice(i, i + BYTES_POR_FATIA), () => {
            pendentes--;
            if (ultima) feito();
        });
    }
}

/* The prompt in view while the player types, a phone's keyboard open or not. */
function mostrarCursor() {
    terminal.textarea.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

/* ---- The run ------------------------------------------------------------------ */

const painel = new PainelDoFicheiro(
    deBase64(document.getElementById('amostra-base64').textContent),
);
const modulo = new WebAssembly.Module(deBase64(document.getElementById('modulo').textContent));
const aviso = document.getElementById('fim-do-jogo');
const recomecar = document.getElementById('recomecar');
const parar = document.getElementById('parar');
let modo = null;
/*
 * The build for the page's tests (PAGINA_DE_TESTE, set by construir.mjs)
 * keeps every byte the runs wrote, and the run's state, for the scripts
 * that drive it; the page a player opens keeps neither, and has no hook.
 */
const saida = [];
let estado = 'a jogar';

terminal.onData((dados) => modo?.teclado(dados));

/*
 * What the game writes: to the terminal, and the game gives way to the page
 * whenever it has run for a slice of time or the terminal has much still to
 * show.
 */
let desde = performance.now();
function escrever(bytes) {
    const copia = bytes.slice();
    if (PAGINA_DE_TESTE) saida.push(copia);
    let escrito;
    const mostrado = new Promise((resolver) => {
        escrito = resolver;
    });
    mostrar(paraOEcra(copia), escrito);
    if (pendentes < ESCRITAS_PENDENTES && performance.now() - desde < FATIA_MS) return copia.length;
    return (pendentes >= ESCRITAS_PENDENTES ? mostrado : new Promise((r) => setTimeout(r, 0))).then(
        () => {
            desde = performance.now();
            return copia.length;
        },
    );
}

/*
 * One run of the game, to its end: the game's own, or the interrupt's
 * (Ctrl-C, or the button Parar).  Its end takes no key: the focus stays
 * where the player left it, and Recomeçar is the next stop of Tab.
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
    modo = new ModoCozinhado(interromper);
    aviso.hidden = true;
    parar.hidden = false;
    estado = 'a jogar';
    desde = performance.now();
    const camada = new CamadaWasi({
        descritores: [
            new EntradaDaConsola({ ler: (quantos) => modo.ler(quantos) }),
            new SaidaDaConsola({ escrever }),
            new SaidaDaConsola({ escrever }),
        ],
        abrir(nome) {
            if (nome !== NOME_DO_FICHEIRO) throw new ErroWasi(ERRNO.NOENT);
            return painel.abrir();
        },
    });
    const fim = await camada.correr(modulo, parada);
    modo.parar();
    estado = 'terminou';
    document.getElementById('estado-do-jogo').textContent = interrompido
        ? `O jogo foi interrompido, com o estado de saída ${fim}.`
        : `O jogo terminou, com o estado de saída ${fim}.`;
    if (document.activeElement === parar) terminal.focus();
    parar.hidden = true;
    aviso.hidden = false;
}

parar.addEventListener('click', () => {
    terminal.focus();
    modo.teclado(INTERRUPCAO);
});

recomecar.addEventListener('click', () => {
    terminal.write('\r\n');
    terminal.focus();
    jogar();
});

/* The screen's text, a line of the game's to a line, however it wrapped. */
function ecra() {
    const linhas = [];
    const visivel = terminal.buffer.active;
    for (let i = 0; i < visivel.length; i++) {
        const linha = visivel.getLine(i);
        const texto = linha.translateToString(true);
        if (linha.isWrapped && linhas.length > 0) linhas[linhas.length - 1] += texto;
        else linhas.push(texto);
    }
    return linhas.join('\n');
}

if (PAGINA_DE_TESTE)
    window.jogoDaBrelvina = {
        estado: () => estado,
        saida: () => saida.map(deIso).join(''),
        ecra,
        colar: (texto) => terminal.paste(texto),
        colunas: () => terminal.cols,
    };

terminal.focus();
jogar();
