// SPDX-License-Identifier: BSD-2-Clause
/*
 * The pace of the screen: what the game writes and what the player's typing
 * echoes reach the terminal in order, in few large writes, and the game
 * waits only when the terminal has much still to show or the game has had
 * its slice of the page's time.
 *
 * The game writes some 86 bytes a turn.  Handed to the terminal one by one,
 * each write costs the terminal a parse and a callback, and a game that
 * waited on them stopped every few turns: the page showed 0.2 to 0.5 MB/s.
 * Gathered in this task and written once at its end, they cost one.  With
 * the torrent below, a pasted session of 100,000 turns (15 MB written) shows
 * at 12.7, 7.1 and 9.5 MB/s in headless Chromium, Firefox and WebKit, where
 * xterm.js given the same text directly shows 14.8, 7.1 and 12.5 MB/s
 * (bench/bench.sh; doc/desenvolvimento.md has the rest).
 */
import { paraOTerminal } from './bytes.js';

/* The longest the game runs before the page is given a turn, in ms. */
export const FATIA_MS = 25;
/* Characters handed to the terminal and not yet shown, past which the game waits. */
export const LIMITE_POR_MOSTRAR = 1 << 20;
/*
 * The most characters in one write: the terminal parses a write whole
 * before it looks at the clock, so a write of a megabyte held the page for
 * 90 ms, and one of 32 KiB, the first of a run, before the browser has
 * compiled the terminal's parser, 52 to 56 ms in Chromium; in pieces of
 * this size no task is over 50 ms, at the same MB/s.
 */
export const PEDACO = 1 << 13;
/*
 * Characters written and not yet shown past which the output is a torrent:
 * a pasted session of a thousand turns or more (a turn writes some 86, a
 * menu some 500).  While one lasts the page puts the terminal's
 * accessibility tree away: xterm.js tells it of every character it prints,
 * which cost Firefox 40% of the stream (a pasted session of 100,000 turns
 * showed at 4.45 MB/s with the tree, at 7.5 without).
 */
export const TORRENTE = 1 << 16;
/* How long the terminal has had all shown and nothing new when a torrent is over, in ms. */
export const CALMA_MS = 100;

/*
 * terminal is anything with write(texto, feito), as xterm's Terminal:
 * feito is called once the text is parsed.  agendar(f) runs f in a later
 * task, esperar(f, ms) after ms, agora() tells the time in ms.  jorro(sim)
 * is told when a torrent begins (true) and when it is over (false).
 */
export class Ritmo {
    constructor(
        terminal,
        {
            agendar = (f) => setTimeout(f, 0),
            esperar = (f, ms) => setTimeout(f, ms),
            agora = () => performance.now(),
            jorro = () => {},
        } = {},
    ) {
        this.terminal = terminal;
        this.agendar = agendar;
        this.esperar = esperar;
        this.agora = agora;
        this.jorro = jorro;
        this.texto = ''; /* gathered in this task, for its end */
        this.feitos = []; /* called once that text is shown */
        this.marcado = false; /* its end is asked for */
        this.porMostrar = 0; /* written and not yet shown */
        this.esperas = []; /* games waiting for the terminal */
        this.desde = agora(); /* when the game last got its turn */
        this.jorrando = false; /* a torrent is on */
        this.escrita = agora(); /* when text last went to the terminal */
        this.calmaMarcada = false; /* a look at whether the torrent is over is asked for */
    }

    /* Text for the screen, at the end of this task; feito, if given, once it is shown. */
    mostrar(texto, feito) {
        this.texto += texto;
        if (feito) this.feitos.push(feito);
        if (!this.marcado) {
            this.marcado = true;
            this.agendar(() => this.descarregar());
        }
    }

    /* This task's text, in one write. */
    descarregar() {
        this.marcado = false;
        const { texto, feitos } = this;
        this.texto = '';
        this.feitos = [];
        if (texto === '') {
            for (const feito of feitos) feito();
            return;
        }
        this.porMostrar += texto.length;
        this.escrita = this.agora();
        if (!this.jorrando && this.porMostrar >= TORRENTE) {
            this.jorrando = true;
            this.jorro(true);
        }
        for (let i = 0; i < texto.length; i += PEDACO) {
            const pedaco = texto.slice(i, i + PEDACO);
            const ultimo = i + PEDACO >= texto.length;
            this.terminal.write(pedaco, () => {
                this.porMostrar -= pedaco.length;
                if (ultimo) for (const feito of feitos) feito();
                if (this.porMostrar < LIMITE_POR_MOSTRAR) this.soltar();
                if (this.porMostrar === 0 && this.jorrando) this.esperarCalma();
            });
        }
    }

    /* The torrent is over once the terminal has had all shown, and nothing new, for CALMA_MS. */
    esperarCalma() {
        if (this.calmaMarcada) return;
        this.calmaMarcada = true;
        this.esperar(() => {
            this.calmaMarcada = false;
            if (this.porMostrar > 0) return; /* the write that ends it asks again */
            if (this.texto !== '' || this.agora() - this.escrita < CALMA_MS) this.esperarCalma();
            else {
                this.jorrando = false;
                this.jorro(false);
            }
        }, CALMA_MS);
    }

    /*
     * The game goes on in a task of its own: called from the terminal's
     * callback, it ran in the terminal's task, after the terminal's own
     * 12 ms of parsing, and made tasks of 50 to 80 ms.
     */
    soltar() {
        if (this.esperas.length === 0) return;
        const esperas = this.esperas;
        this.esperas = [];
        this.agendar(() => {
            for (const continuar of esperas) continuar();
        });
    }

    /*
     * A write of the game's: taken whole, and drawn as the terminal draws
     * bytes (bytes.js).  It answers at once, or, when the terminal has
     * LIMITE_POR_MOSTRAR to show or the game has run FATIA_MS, with a
     * Promise that settles once the page has had its turn.
     */
    escrever(bytes) {
        const n = bytes.length;
        this.mostrar(paraOTerminal(bytes));
        const cheio = this.porMostrar + this.texto.length >= LIMITE_POR_MOSTRAR;
        if (!cheio && this.agora() - this.desde < FATIA_MS) return n;
        return new Promise((continuar) => {
            const retomar = () => {
                this.desde = this.agora();
                continuar(n);
            };
            if (cheio) this.esperas.push(retomar);
            else this.agendar(retomar);
        });
    }
}
