// SPDX-License-Identifier: BSD-2-Clause
/*
 * A terminal's cooked mode, in front of the game: what the player types is
 * echoed as typed, edited with Backspace and Ctrl-U, and given to the game
 * a line at a time with its line feed.  Ctrl-D sends the line as it
 * stands; on an empty line it is the end of the input.  Ctrl-C is the
 * interrupt.  A paste of many lines is typed ahead, each line waiting for
 * the game to read it.  Nothing here knows the terminal: the echo goes to
 * the mostrar it is given.
 */
import { byteDe, FIM_DE_LINHA, NO_ECRA } from './bytes.js';

/* A typed line's most bytes, its line feed aside, as a Linux terminal's (MAX_CANON). */
export const MAX_LINHA = 4095;
/* The most typed characters taken in one task, so the page answers while a large paste goes in. */
export const TECLADO_POR_FATIA = 16384;
export const INTERRUPCAO = '\x03'; /* Ctrl-C */
const ESC = '\x1b';

/* The echo that erases what a byte showed as. */
const apagarNoEcra = (byte) => '\b \b'.repeat(NO_ECRA[byte].length);

/*
 * The line being typed: at most MAX_LINHA bytes, so neither the line nor
 * its echo grows without bound however much is pasted.
 */
class Linha {
    constructor() {
        this.bytes = new Uint8Array(MAX_LINHA);
        this.tamanho = 0;
    }

    /* Adds a byte; says whether there was room for it. */
    acrescentar(byte) {
        if (this.tamanho === MAX_LINHA) return false;
        this.bytes[this.tamanho++] = byte;
        return true;
    }

    /* Takes the last byte away and gives it, or -1 when the line is empty. */
    apagar() {
        if (this.tamanho === 0) return -1;
        return this.bytes[--this.tamanho];
    }

    /* The line's bytes, with a line feed if fimDeLinha, and an empty line to go on with. */
    tirar(fimDeLinha = false) {
        const bytes = new Uint8Array(this.tamanho + (fimDeLinha ? 1 : 0));
        bytes.set(this.bytes.subarray(0, this.tamanho));
        if (fimDeLinha) bytes[this.tamanho] = FIM_DE_LINHA;
        this.tamanho = 0;
        return bytes;
    }
}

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
 * a later task.
 */
export class ModoCozinhado {
    constructor({
        mostrar,
        interromper,
        avisarCorte = () => {},
        agendar = (f) => setTimeout(f, 0),
    }) {
        this.linha = new Linha();
        this.prontos = new Fila(); /* Uint8Arrays for the game; an empty one is the end */
        this.leitor = null;
        this.ativo = true;
        this.cortada = false; /* this line has lost bytes past MAX_LINHA */
        this.porTomar = ''; /* typed text not yet taken */
        this.metade = ''; /* the first half of a character whose second is to come */
        this.mostrar = mostrar;
        this.interromper = interromper;
        this.avisarCorte = avisarCorte;
        this.agendar = agendar;
    }

    /*
     * Text from the terminal.  A key of its own (an arrow, a function key)
     * comes as an escape sequence and gives the game no byte; pasted text
     * (colado) is text whatever it starts with.  A character whose halves
     * come one at a time is taken once both have.
     */
    teclado(dados, colado = false) {
        if (!this.ativo || (!colado && dados.startsWith(ESC))) return;
        /* a character given in two halves (Firefox sends an emoji's so) is one */
        dados = this.metade + dados;
        this.metade = /[\ud800-\udbff]$/.test(dados) ? dados.slice(-1) : '';
        if (this.metade !== '') dados = dados.slice(0, -1);
        if (dados === '') return;
        /* the interrupt drops what was typed ahead, as a terminal's does */
        if (dados === INTERRUPCAO) this.porTomar = '';
        const aEspera = this.porTomar !== '';
        this.porTomar += dados;
        if (!aEspera) this.tomar();
    }

    /* Pasted text: typed, its line ends, CR LF among them, each an Enter. */
    colar(texto) {
        this.teclado(texto.replaceAll('\r\n', '\r'), true);
    }

    /* Takes a slice of what was typed, and leaves the rest for a later task. */
    tomar() {
        if (this.porTomar === '') return; /* dropped by an interrupt meanwhile */
        let fim = Math.min(TECLADO_POR_FATIA, this.porTomar.length);
        if (fim < this.porTomar.length && /[\ud800-\udbff]/.test(this.porTomar[fim - 1])) fim++;
        const fatia = this.porTomar.slice(0, fim);
        this.porTomar = this.porTomar.slice(fim);
        this.mostrar(this.editar(fatia));
        if (this.porTomar !== '') this.agendar(() => this.tomar());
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
                const byte = this.linha.apagar();
                if (byte >= 0) eco += apagarNoEcra(byte);
            } else if (c === '\x15') {
                for (const byte of this.linha.tirar()) eco += apagarNoEcra(byte);
            } else if (c === '\x04') {
                this.enviar(this.linha.tirar());
            } else if (c === INTERRUPCAO) {
                eco += '^C';
                this.parar();
                this.interromper();
            } else if (c >= ' ' || c === '\t') {
                eco += this.acrescentar(byteDe(c));
            }
        }
        return eco;
    }

    /* A typed byte into the line: its echo, or nothing once the line is full. */
    acrescentar(byte) {
        if (this.linha.acrescentar(byte)) return NO_ECRA[byte];
        if (!this.cortada) this.avisarCorte();
        this.cortada = true;
        return '';
    }

    /* No more input: the run is over. */
    parar() {
        this.ativo = false;
        this.porTomar = '';
    }

    enviar(bytes) {
        this.cortada = false;
        this.prontos.porNoFim(bytes);
        if (this.leitor !== null) {
            const leitor = this.leitor;
            this.leitor = null;
            leitor();
        }
    }

    /* The game's read: what is ready, or a Promise of it. */
    ler(quantos) {
        if (this.prontos.vazia)
            return new Promise((pronto) => {
                this.leitor = () => pronto(this.ler(quantos));
            });
        const primeiro = this.prontos.primeiro();
        if (primeiro.length <= quantos) return this.prontos.tirar();
        this.prontos.trocarPrimeiro(primeiro.subarray(quantos));
        return primeiro.subarray(0, quantos);
    }
}
