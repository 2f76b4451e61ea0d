// SPDX-License-Identifier: BSD-2-Clause
/*
 * The player's size and colours.  "Tamanho da letra" makes the terminal's
 * letters smaller, larger or as they were, kept between visits with the
 * panel's storage; the terminal is refitted to its box at each change.  In
 * the system's forced colours (Windows' high contrast) the terminal takes
 * the system's own, its text, background, cursor and selection, and again
 * whenever they change; otherwise its black and white.  The page's own
 * colours follow prefers-color-scheme in the style sheet.
 */

export const LETRA_NORMAL = 15; /* the terminal's letter size, in CSS pixels */
export const LETRA_MENOR = 10;
export const LETRA_MAIOR = 32;
const PASSO = 2;
/* The item the browser keeps: the letter size the player chose. */
export const GUARDADA = 'brelvina.letra';

/* The terminal's colours, where the system forces none: xterm.js's own. */
export const CORES_DO_TERMINAL = {
    foreground: '#ffffff',
    background: '#000000',
    cursor: '#ffffff',
};

/*
 * terminal is xterm's Terminal (its options); ajustar() refits it to its
 * box; botoes the controls menor, maior and normal; armazenamento the
 * browser's localStorage, or null; forcadas the MediaQueryList of
 * (forced-colors: active), or null; coresDoSistema() the system's colours
 * as CSS gives them: { texto, fundo, destaque, textoDestacado }.
 */
export class Aparencia {
    constructor({ terminal, ajustar, botoes, armazenamento, forcadas, coresDoSistema }) {
        this.terminal = terminal;
        this.ajustar = ajustar;
        this.armazenamento = armazenamento;
        this.forcadas = forcadas;
        this.coresDoSistema = coresDoSistema;
        this.letra = this.guardada();
        botoes.menor.addEventListener('click', () => this.mudar(this.letra - PASSO));
        botoes.maior.addEventListener('click', () => this.mudar(this.letra + PASSO));
        botoes.normal.addEventListener('click', () => this.mudar(LETRA_NORMAL));
        forcadas?.addEventListener('change', () => this.pintar());
        this.aplicar();
        this.pintar();
    }

    /* The size kept from an earlier visit, within the bounds, or the normal one. */
    guardada() {
        try {
            const n = Number(this.armazenamento.getItem(GUARDADA));
            if (Number.isInteger(n) && n >= LETRA_MENOR && n <= LETRA_MAIOR) return n;
        } catch {
            /* a browser that keeps nothing: the normal size */
        }
        return LETRA_NORMAL;
    }

    mudar(letra) {
        this.letra = Math.min(LETRA_MAIOR, Math.max(LETRA_MENOR, letra));
        try {
            this.armazenamento.setItem(GUARDADA, String(this.letra));
        } catch {
            /* kept for this visit only */
        }
        this.aplicar();
    }

    aplicar() {
        this.terminal.options.fontSize = this.letra;
        this.ajustar();
    }

    /*
     * The terminal's colours: the system's where it forces its own, and
     * xterm.js's own, untouched, where it does not (a theme set costs the
     * terminal's drawing some speed).
     */
    pintar() {
        if (!this.forcadas?.matches) {
            if (this.terminal.options.theme !== undefined)
                this.terminal.options.theme = CORES_DO_TERMINAL;
            return;
        }
        const { texto, fundo, destaque, textoDestacado } = this.coresDoSistema();
        this.terminal.options.theme = {
            foreground: texto,
            background: fundo,
            cursor: texto,
            cursorAccent: fundo,
            selectionBackground: destaque,
            selectionForeground: textoDestacado,
        };
    }
}
