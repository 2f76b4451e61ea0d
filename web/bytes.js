// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game's bytes and the page's characters.  The game speaks ISO-8859-1
 * both ways: each byte it writes is the character of that code, and each
 * character typed is the byte of its code, or "?" beyond 0xFF.
 *
 * On the screen a byte is only ever shown, never run: a line feed is a new
 * line, and every other control shows as cat -v shows it, in characters
 * every font has: the C0 controls as ^ and a letter (ESC as ^[, TAB as ^I),
 * DEL as ^?, and the C1 controls, 0x80 to 0x9F, as M- and their C0 sign
 * (the 8-bit CSI, 0x9B, as M-^[).  So no byte of the game's, of a level
 * file's or typed, can colour the terminal, move its cursor, retitle it or
 * make a link.
 */

export const FIM_DE_LINHA = 0x0a;
const INTERROGACAO = '?'.charCodeAt(0);

/* The characters each byte shows as: itself, or its sign. */
export const NO_ECRA = Array.from({ length: 256 }, (_, byte) => {
    if (byte === FIM_DE_LINHA) return '\n';
    if (byte < 0x20) return `^${String.fromCharCode(byte + 0x40)}`;
    if (byte === 0x7f) return '^?';
    if (byte >= 0x80 && byte < 0xa0) return `M-^${String.fromCharCode(byte - 0x80 + 0x40)}`;
    return String.fromCharCode(byte);
});

/* Whether a byte shows as itself. */
const simples = (byte) => byte === FIM_DE_LINHA || (byte >= 0x20 && byte < 0x7f) || byte >= 0xa0;

/*
 * What each byte is drawn as on the terminal: a sign in reverse video, as
 * less draws them, so that "^G" cannot be taken for the two letters typed.
 * The reverse video is the page's own SGR 7 and 27 around the sign, never
 * a byte of the game's; its cells are the sign's.
 */
const INVERSO = '\x1b[7m';
const DIREITO = '\x1b[27m';
export const NO_TERMINAL = NO_ECRA.map((sinal, byte) =>
    simples(byte) ? sinal : `${INVERSO}${sinal}${DIREITO}`,
);

/*
 * A run of bytes that show as themselves, as characters.  windows-1252,
 * which the browsers decode natively, is ISO-8859-1 but for 0x80 to 0x9F,
 * and those never show as themselves.  A turn's 120 bytes are decoded so
 * in 70 ns under Node, and in 370 ns by deIso, a character a byte: in a
 * pasted session of a million turns, bytes.js took Chromium 0.41 to 0.43 s
 * of the page's 7.4 so, 0.57 to 0.63 s by deIso (medir.mjs's profile).
 * Marked pure, so that a bundle that draws nothing (the runner's) leaves
 * it out.
 */
const SIMPLES = /* @__PURE__ */ new TextDecoder('windows-1252');

/* The bytes as the screen shows them; runs of plain bytes are decoded whole. */
export function paraOEcra(bytes, sinais = NO_ECRA) {
    let texto = '';
    let inicio = 0;
    for (let i = 0; i < bytes.length; i++) {
        if (simples(bytes[i])) continue;
        texto += SIMPLES.decode(bytes.subarray(inicio, i)) + sinais[bytes[i]];
        inicio = i + 1;
    }
    return texto + SIMPLES.decode(bytes.subarray(inicio));
}

/* The bytes as they are drawn on the terminal, their signs in reverse video. */
export const paraOTerminal = (bytes) => paraOEcra(bytes, NO_TERMINAL);

/* The bytes as ISO-8859-1 characters, one each. */
export function deIso(bytes) {
    let texto = '';
    for (let i = 0; i < bytes.length; i += 8192)
        texto += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return texto;
}

/* The byte a character is typed as. */
export function byteDe(c) {
    const codigo = c.codePointAt(0);
    return codigo <= 0xff ? codigo : INTERROGACAO;
}

/* A text as the bytes it is typed as: one a character, an emoji's two halves one "?". */
export function paraIso(texto) {
    return Uint8Array.from(Array.from(texto, byteDe));
}

export function deBase64(texto) {
    return Uint8Array.from(atob(texto.trim()), (c) => c.charCodeAt(0));
}
