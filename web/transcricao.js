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

import { paraOEcra } from './bytes.js';

/* The most bytes of UTF-8 the session's text keeps: the newest. */
export const LIMITE_DA_TRANSCRICAO = 16 * 1024 * 1024;
/* The room the bytes start with; it doubles as they come, up to the limit. */
const SALA_INICIAL = 1 << 20;
export const CORTADA =
    'O texto mais antigo da sessão foi descartado: este ficheiro guarda a parte mais recente.\n';

/*
 * The session's bytes are kept as the game wrote them and the player sent
 * them, in a ring of LIMITE bytes at most, and made text only when the file
 * is saved.  Kept as text, a string each write, they cost the page's stream
 * 15% at a million turns in Chromium (the strings' making and their
 * collection); copied into one buffer, nothing measurable.  The text the
 * bytes make is longer where a byte is a sign or a letter past ASCII, so
 * the file is cut again, to the newest LIMITE bytes of its UTF-8.
 */
export class Transcricao {
    constructor(limite = LIMITE_DA_TRANSCRICAO) {
        this.limite = limite;
        this.anel = new Uint8Array(Math.min(SALA_INICIAL, limite));
        this.fim = 0; /* where the next byte goes */
        this.tamanho = 0; /* the bytes kept */
        this.cortada = false; /* older bytes were let go */
    }

    /* Bytes as the game wrote them, or a line as the player sent it, added to the session's. */
    juntar(bytes) {
        if (bytes.length >= this.limite) {
            bytes = bytes.subarray(bytes.length - this.limite);
            this.cortada = true;
        }
        this.crescer(this.tamanho + bytes.length);
        const sala = this.anel.length;
        /* (a view of a part is made only where the ring wraps: one a write would cost the stream) */
        if (this.fim + bytes.length <= sala) this.anel.set(bytes, this.fim);
        else {
            const primeira = sala - this.fim;
            this.anel.set(bytes.subarray(0, primeira), this.fim);
            this.anel.set(bytes.subarray(primeira), 0);
        }
        this.fim = (this.fim + bytes.length) % sala;
        if (this.tamanho + bytes.length > sala) this.cortada = true;
        this.tamanho = Math.min(sala, this.tamanho + bytes.length);
    }

    /* A room for preciso bytes, doubled while it is smaller and the limit allows. */
    crescer(preciso) {
        if (preciso <= this.anel.length || this.anel.length >= this.limite) return;
        let sala = this.anel.length;
        while (sala < preciso && sala < this.limite) sala = Math.min(2 * sala, this.limite);
        const maior = new Uint8Array(sala);
        maior.set(this.bytes());
        this.fim = this.tamanho;
        this.anel = maior;
    }

    /* The bytes kept, oldest first. */
    bytes() {
        const sala = this.anel.length;
        if (this.tamanho < sala) return this.anel.slice(0, this.tamanho);
        const todos = new Uint8Array(sala);
        todos.set(this.anel.subarray(this.fim));
        todos.set(this.anel.subarray(0, this.fim), sala - this.fim);
        return todos;
    }

    /*
     * The session's text, in the parts the file is made of: its first line
     * first where cut.  The text is cut at the first character from which
     * the rest, in UTF-8 (one byte or two each, as every character of it is
     * ISO-8859-1's), is within the limit.
     */
    partes() {
        const texto = paraOEcra(this.bytes());
        let inicio = texto.length;
        for (let bytes = 0; inicio > 0; inicio--) {
            bytes += texto.charCodeAt(inicio - 1) > 0x7f ? 2 : 1;
            if (bytes > this.limite) break;
        }
        if (inicio === 0 && !this.cortada) return [texto];
        return [CORTADA, texto.slice(inicio)];
    }
}

/* The file's name, with the day it is saved on: brelvina-sessao-AAAA-MM-DD.txt. */
export function nomeDaSessao(data) {
    const dois = (n) => String(n).padStart(2, '0');
    return `brelvina-sessao-${data.getFullYear()}-${dois(data.getMonth() + 1)}-${dois(data.getDate())}.txt`;
}
