// SPDX-License-Identifier: BSD-2-Clause
/*
 * What a screen reader says of the game: the page's own live region, fed
 * with what the game writes.  The terminal has one too, but refreshes it at
 * most once a second, so a prompt was heard a second after it was painted;
 * this one says the game's text a moment after it is written, however
 * fast the player answers.  As the terminal's reader does, it says at most
 * LINHAS_DITAS lines since the player last typed, then that there is too
 * much (a pasted session of a thousand turns is read on the terminal's
 * rows, not aloud), and the player's typing starts it anew.  What the
 * player types is the text box's, which the reader says itself.
 */
import { FIM_DE_LINHA, paraOEcra } from './bytes.js';

/* Lines said since the player last typed; past them, DEMASIADO. */
export const LINHAS_DITAS = 20;
/*
 * How long the text waits to be said, in ms: what the game writes for one
 * answer comes in a few writes, and is said together; a prompt is painted
 * within a frame or two of its write, and said within 300 ms of it.
 */
export const ESPERA_MS = 100;
export const DEMASIADO =
    'Demasiado texto para ler de uma vez: percorra as linhas do terminal para o ler.';

/*
 * regiao is the live region's element (its textContent is what is said);
 * esperar(f, ms) runs f after ms.
 */
export class Voz {
    constructor(regiao, { esperar = (f, ms) => setTimeout(f, ms) } = {}) {
        this.regiao = regiao;
        this.esperar = esperar;
        this.porDizer = '';
        this.linhas = 0; /* line ends heard since the player last typed */
        this.demasiado = false; /* past the bound: DEMASIADO is said */
        this.marcada = false; /* a saying is asked for */
    }

    /* Bytes the game wrote, to be said soon; past the bound, nothing, at no cost. */
    ouvir(bytes) {
        if (this.demasiado) return;
        let fim = 0;
        while (fim < bytes.length && this.linhas < LINHAS_DITAS)
            if (bytes[fim++] === FIM_DE_LINHA) this.linhas++;
        this.porDizer += paraOEcra(bytes.subarray(0, fim));
        if (fim < bytes.length) {
            this.porDizer += DEMASIADO;
            this.demasiado = true;
        }
        if (!this.marcada) {
            this.marcada = true;
            this.esperar(() => this.dizer(), ESPERA_MS);
        }
    }

    dizer() {
        this.marcada = false;
        this.regiao.textContent += this.porDizer;
        this.porDizer = '';
    }

    /* The player typed: what was said is done with, and the count starts anew. */
    calar() {
        this.regiao.textContent = '';
        this.porDizer = '';
        this.linhas = 0;
        this.demasiado = false;
    }
}
