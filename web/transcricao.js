// SPDX-License-Identifier: BSD-2-Clause
/*
 * The session as text, for the player to keep ("Guardar a sessão"): what
 * the screen showed since the page opened, not cut at the terminal's
 * scrollback.  The game's text as the screen shows it (its accented
 * letters, a control byte as its sign), each line the player sent, and
 * each run's end; the newest LIMITE_DA_TRANSCRICAO bytes of it, as UTF-8, at
 * most, and where older text was dropped the file's first line says so.
 * It is kept in the page's memory alone, and goes nowhere but the file.
 */

/* The most bytes of UTF-8 the session's text keeps: the newest. */
export const LIMITE_DA_TRANSCRICAO = 16 * 1024 * 1024;
/* Text is gathered into pieces of this many characters, so that dropping the oldest costs little. */
export const PECA = 1 << 16;
export const CORTADA =
    'O texto mais antigo da sessão foi descartado: este ficheiro guarda a parte mais recente.\n';

/*
 * How many bytes a text takes in UTF-8, as the browser's own encoder
 * counts them into a room kept for it: a text of ISO-8859-1 characters
 * takes two at most for each.  Counted so, a million turns' text costs
 * 7 ms; counted a character at a time in JavaScript, 370.
 */
const codificador = new TextEncoder();
let sala = new Uint8Array(0);
function emUtf8(texto) {
    if (sala.length < 2 * texto.length) sala = new Uint8Array(4 * texto.length);
    return codificador.encodeInto(texto, sala).written;
}

export class Transcricao {
    constructor(limite = LIMITE_DA_TRANSCRICAO) {
        this.limite = limite;
        this.pecas = []; /* [texto, bytes] of the older text, oldest first */
        this.inicio = 0; /* the first piece still kept */
        this.atual = ''; /* the newest text, not yet a piece: under PECA characters */
        this.bytes = 0; /* what the kept pieces take in UTF-8 */
        this.cortada = false;
    }

    /*
     * Text as the screen showed it, added to the session's.  A turn's text
     * is some 86 characters: they are gathered, and measured once a piece,
     * which also makes the piece one string where the additions made a
     * chain of them, so the page's memory holds a few thousand strings, not
     * one a write (a pasted session of 100,000 turns showed at 0.57 of
     * xterm.js's pace with a string a write kept, at 0.75 without).
     */
    juntar(texto) {
        this.atual += texto;
        if (this.atual.length < PECA) return;
        const bytes = emUtf8(this.atual);
        this.pecas.push([this.atual, bytes]);
        this.bytes += bytes;
        this.atual = '';
        if (this.bytes > this.limite - 2 * PECA) this.largarAntigas();
    }

    /*
     * The oldest pieces let go, whole, until the kept ones and the newest
     * text, of 2 * PECA bytes at most, are within the limit: so the file
     * keeps the newest limite bytes at most, and some pieces' worth less at
     * the least.  A piece cut to fit would cost a copy of it at each write
     * past the limit.
     */
    largarAntigas() {
        this.cortada = true;
        while (this.bytes > this.limite - 2 * PECA && this.inicio < this.pecas.length) {
            this.bytes -= this.pecas[this.inicio][1];
            this.pecas[this.inicio++] = undefined;
        }
        if (this.inicio >= 1024 && 2 * this.inicio >= this.pecas.length) {
            this.pecas = this.pecas.slice(this.inicio);
            this.inicio = 0;
        }
    }

    /* The session's text, in the parts the file is made of: its first line first where cut. */
    partes() {
        const guardadas = this.pecas.slice(this.inicio).map(([texto]) => texto);
        return [...(this.cortada ? [CORTADA] : []), ...guardadas, this.atual];
    }
}

/* The file's name, with the day it is saved on: brelvina-sessao-AAAA-MM-DD.txt. */
export function nomeDaSessao(data) {
    const dois = (n) => String(n).padStart(2, '0');
    return `brelvina-sessao-${data.getFullYear()}-${dois(data.getMonth() + 1)}-${dois(data.getDate())}.txt`;
}
