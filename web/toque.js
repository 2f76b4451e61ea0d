// SPDX-License-Identifier: BSD-2-Clause
/*
 * The touch pad, for a phone or a tablet: a row of large buttons under the
 * terminal that type into the line as a keyboard's keys would, so a move
 * is three taps (right, a digit, Enviar) on no keyboard layout.  Each
 * button's data-tecla names what it types (TECLAS_DO_TOQUE): never more
 * than a keyboard could send.  The page shows the pad where the main
 * pointer is coarse (a finger), and a control shows or hides it anywhere.
 */

/* What each button types: a digit, a move's word and its space, Backspace, Enter, the up arrow. */
export const TECLAS_DO_TOQUE = {
    ...Object.fromEntries(Array.from({ length: 10 }, (_, d) => [String(d), String(d)])),
    left: 'left ',
    right: 'right ',
    apagar: '\x7f',
    enviar: '\r',
    anterior: '\x1b[A',
};

/*
 * elementos: botoes, the pad's buttons, each with its data-tecla; mostrar,
 * the control that shows or hides it; pad, the pad's own element, whose
 * data-mostrar, "sim" or "nao", overrides what the pointer chose.
 * teclar(texto) types, as the terminal's keys do; visivel() tells whether
 * the pad is shown now.
 */
export class TecladoDeToque {
    constructor(
        { botoes, mostrar, pad },
        teclar,
        visivel = () => getComputedStyle(pad).display !== 'none',
    ) {
        for (const botao of botoes) {
            const texto = TECLAS_DO_TOQUE[botao.dataset.tecla];
            if (texto !== undefined) botao.addEventListener('click', () => teclar(texto));
        }
        mostrar.setAttribute('aria-pressed', String(visivel()));
        mostrar.addEventListener('click', () => {
            pad.dataset.mostrar = visivel() ? 'nao' : 'sim';
            mostrar.setAttribute('aria-pressed', String(visivel()));
        });
    }
}
