// SPDX-License-Identifier: BSD-2-Clause
/*
 * A terminal's cooked mode, in front of the game: what the player types is
 * echoed as typed, edited as in a line editor (editor.js: the arrows, Home,
 * End, Delete, Backspace, Ctrl-U, and the lines sent before with up and
 * down), and sent to the game a line at a time with its line feed, whole,
 * wherever the cursor stands.  Ctrl-D sends the line as it
 * stands; on an empty line it is the end of the input.  Ctrl-C is the
 * interrupt.  A paste of many lines is typed ahead, each line waiting for
 * the game to read it.  Nothing here knows the terminal: the echo goes to
 * the mostrar it is given.
 */
import { byteDe, FIM_DE_LINHA } from './bytes.js';
import { Historia, LinhaEditada, MAX_LINHA } from './editor.js';

export { MAX_LINHA };

/*
 * The most typed characters taken in one task, so the page answers while a
 * large paste goes in: a slice of this size takes some 2 ms.  Once a read
 * took every whole line waiting, slices of 16 KiB could not keep the game
 * fed, a task apart each: a pasted session of a million turns showed in
 * 4.9 s, 1.2 s of them idle, in Chromium, and in 7.0 s in WebKit; in
 * slices of 64 KiB, in 4.4 and 5.7 s (medir.mjs).
 */
export const TECLADO_POR_FATIA = 65536;
export const INTERRUPCAO = '\x03'; /* Ctrl-C */
const ESC = '\x1b';

/*
 * The keys of the line editor, by the sequence the terminal sends for each
 * (xterm.js's, in its normal and its application cursor modes, and the
 * vt220 forms of Home, End and Delete).  Any other key's sequence gives
 * the game nothing.
 */
const TECLAS = {
    '\x1b[D': 'esquerda',
    '\x1bOD': 'esquerda',
    '\x1b[C': 'direita',
    '\x1bOC': 'direita',
    '\x1b[A': 'anterior',
    '\x1bOA': 'anterior',
    '\x1b[B': 'seguinte',
    '\x1bOB': 'seguinte',
    '\x1b[H': 'inicio',
    '\x1bOH': 'inicio',
    '\x1b[1~': 'inicio',
    '\x1b[7~': 'inicio',
    '\x1b[F': 'fim',
    '\x1bOF': 'fim',
    '\x1b[4~': 'fim',
    '\x1b[8~': 'fim',
    '\x1b[3~': 'apagarSob',
};

/*
 * The lines ready for the game, first in first out: each step costs the
 * same however many wait, a million pasted lines among them (an index
 * moves; the array is cut only once half of it is taken).
 */
class Fila {
    constructor() {
        this.itens = [];
        this.inicio = 0;
    }

    get vazia() {
        return this.inicio === this.itens.length;
    }

    porNoFim(item) {
        this.itens.push(item);
    }

    primeiro() {
        return this.itens[this.inicio];
    }

    trocarPrimeiro(item) {
        this.itens[this.inicio] = item;
    }

    tirar() {
        const item = this.itens[this.inicio];
        this.itens[this.inicio++] = undefined;
        if (this.inicio >= 1024 && 2 * this.inicio >= this.itens.length) {
            this.itens = this.itens.slice(this.inicio);
            this.inicio = 0;
        }
        return item;
    }
}

/*
 * The cooked mode of one run.  mostrar(eco) shows the echo of what was
 * typed; interromper() ends the run at Ctrl-C; avisarCorte() says that a
 * line was cut at MAX_LINHA, once for each line cut.  agendar(f) runs f in
 * a later task.  historia is the page's Historia, which outlives the run:
 * every line sent goes in it, and the arrow keys walk it.  aoEnviar(bytes)
 * is told each line sent, as the game gets it.
 */
export class ModoCozinhado {
    constructor({
        mostrar,
        interromper,
        avisarCorte = () => {},
        agendar = (f) => setTimeout(f, 0),
        historia = new Historia(),
        aoEnviar = () => {},
    }) {
        this.linha = new LinhaEditada();
        this.prontos = new Fila(); /* Uint8Arrays for the game; an empty one is the end */
        this.leitor = null;
        this.ativo = true;
        this.cortada = false; /* this line has lost bytes past MAX_LINHA */
        this.porTomar = []; /* typed text and keys not yet taken, in order */
        this.metade = ''; /* the first half of a character whose second is to come */
        this.historia = historia;
        this.naHistoria = -1; /* the line of the history shown, or -1: the one being typed */
        this.rascunho = null; /* the line being typed, while the history is walked */
        this.mostrar = mostrar;
        this.interromper = interromper;
        this.avisarCorte = avisarCorte;
        this.agendar = agendar;
        this.aoEnviar = aoEnviar;
    }

    /*
     * Text from the terminal.  A key of the line editor (an arrow, Home,
     * End, Delete) comes as its escape sequence, and any other key's gives
     * the game nothing; pasted text (colado) is text whatever it starts
     * with.  A character whose halves come one at a time is taken once
     * both have.
     */
    teclado(dados, colado = false) {
        if (!this.ativo) return;
        if (!colado && dados.startsWith(ESC)) {
            if (TECLAS[dados] !== undefined) this.porNaFila({ tecla: TECLAS[dados] });
            return;
        }
        /* a character given in two halves (Firefox sends an emoji's so) is one */
        dados = this.metade + dados;
        this.metade = /[\ud800-\udbff]$/.test(dados) ? dados.slice(-1) : '';
        if (this.metade !== '') dados = dados.slice(0, -1);
        if (dados === '') return;
        /* the interrupt drops what was typed ahead, as a terminal's does */
        if (dados === INTERRUPCAO) this.porTomar = [];
        this.porNaFila(dados);
    }

    /* Pasted text: typed, its line ends, CR LF among them, each an Enter. */
    colar(texto) {
        this.teclado(texto.replaceAll('\r\n', '\r'), true);
    }

    porNaFila(entrada) {
        const aEspera = this.porTomar.length > 0;
        this.porTomar.push(entrada);
        if (!aEspera) this.tomar();
    }

    /* Takes a slice of what was typed, and leaves the rest for a later task. */
    tomar() {
        let eco = '';
        let resto = TECLADO_POR_FATIA;
        while (this.porTomar.length > 0 && resto > 0 && this.ativo) {
            const entrada = this.porTomar[0];
            if (typeof entrada !== 'string') {
                this.porTomar.shift();
                eco += this.editarComTecla(entrada.tecla);
                resto--;
                continue;
            }
            let fim = Math.min(resto, entrada.length);
            if (fim < entrada.length && /[\ud800-\udbff]/.test(entrada[fim - 1])) fim++;
            eco += this.editar(entrada.slice(0, fim));
            if (fim < entrada.length) this.porTomar[0] = entrada.slice(fim);
            else this.porTomar.shift();
            resto -= fim;
        }
        this.mostrar(eco);
        if (this.porTomar.length > 0 && this.ativo) this.agendar(() => this.tomar());
    }

    /* The line edited by typed characters; gives their echo. */
    editar(texto) {
        let eco = '';
        for (const c of texto) {
            if (!this.ativo) break;
            if (c === '\r' || c === '\n') {
                eco += `${this.linha.fim()}\r\n`;
                this.enviar(this.linha.tirar(true));
            } else if (c === '\x7f' || c === '\b') {
                eco += this.linha.apagarAntes();
            } else if (c === '\x15') {
                eco += this.linha.apagarTudo();
            } else if (c === '\x04') {
                eco += this.linha.fim();
                this.enviar(this.linha.tirar());
            } else if (c === INTERRUPCAO) {
                eco += `${this.linha.fim()}^C`;
                this.parar();
                this.interromper();
            } else if (c >= ' ' || c === '\t') {
                eco += this.acrescentar(byteDe(c));
            }
        }
        return eco;
    }

    /* A typed byte into the line, at the cursor: its echo, or nothing once the line is full. */
    acrescentar(byte) {
        const eco = this.linha.inserir(byte);
        if (eco !== null) return eco;
        if (!this.cortada) this.avisarCorte();
        this.cortada = true;
        return '';
    }

    /* A key of the line editor: the cursor moved, a byte erased, or a line of the history. */
    editarComTecla(tecla) {
        if (tecla === 'anterior') return this.andarNaHistoria(1);
        if (tecla === 'seguinte') return this.andarNaHistoria(-1);
        return this.linha[tecla]();
    }

    /*
     * One line back (passo 1) or on (-1) in the history: it replaces the
     * line being typed, which comes back past the newest.
     */
    andarNaHistoria(passo) {
        const destino = this.naHistoria + passo;
        if (destino < -1 || (destino >= 0 && this.historia.linha(destino) === null)) return '';
        if (this.naHistoria === -1) this.rascunho = this.linha.copia();
        this.naHistoria = destino;
        return this.linha.trocar(destino === -1 ? this.rascunho : this.historia.linha(destino));
    }

    /* No more input: the run is over. */
    parar() {
        this.ativo = false;
        this.porTomar = [];
    }

    enviar(bytes) {
        this.cortada = false;
        this.naHistoria = -1;
        this.historia.guardar(
            bytes,
            bytes.length - (bytes[bytes.length - 1] === FIM_DE_LINHA ? 1 : 0),
        );
        this.aoEnviar(bytes);
        this.prontos.porNoFim(bytes);
        if (this.leitor !== null) {
            const leitor = this.leitor;
            this.leitor = null;
            leitor();
        }
    }

    /*
     * The game's read: the lines ready, as many whole as fit in quantos (a
     * longer one comes a part at a time), or a Promise of the first.  The
     * end of the input comes in a read of its own, as a terminal gives it.
     * A terminal's read gives one line; the game takes its input as one
     * stream of bytes, to which lines read together are the same, and a
     * paste costs the page a read a buffer instead of a read a line: a
     * pasted session of 100,000 turns showed at 22 MB/s in Chromium, one
     * line a read at 17 (medir.mjs), where each read cost the WASI layer,
     * and the game a write of its output before it.
     */
    ler(quantos) {
        if (this.prontos.vazia)
            return new Promise((pronto) => {
                this.leitor = () => pronto(this.ler(quantos));
            });
        const primeiro = this.prontos.primeiro();
        if (primeiro.length > quantos) {
            this.prontos.trocarPrimeiro(primeiro.subarray(quantos));
            return primeiro.subarray(0, quantos);
        }
        this.prontos.tirar();
        if (primeiro.length === 0) return primeiro;
        return this.juntarProntas(primeiro, quantos);
    }

    /* A line taken, with the whole lines after it that fit in quantos, short of the end. */
    juntarProntas(primeira, quantos) {
        const linhas = [primeira];
        let total = primeira.length;
        while (!this.prontos.vazia) {
            const seguinte = this.prontos.primeiro();
            if (seguinte.length === 0 || total + seguinte.length > quantos) break;
            linhas.push(this.prontos.tirar());
            total += seguinte.length;
        }
        if (linhas.length === 1) return primeira;
        const juntas = new Uint8Array(total);
        let onde = 0;
        for (const linha of linhas) {
            juntas.set(linha, onde);
            onde += linha.length;
        }
        return juntas;
    }
}
