// SPDX-License-Identifier: BSD-2-Clause
/*
 * The level file by a link, for a teacher to hand a class a pair of levels:
 * brelvina.html#ficheiro=TEXT, the file's text percent-encoded as
 * encodeURIComponent encodes it (each byte of the file a character of the
 * same code, as the panel holds it).  The text is data for the panel only:
 * it goes into the panel's text box as if typed there, never into the
 * page's markup or the terminal.
 */
import { deIso, paraIso } from './bytes.js';

const PREFIXO = '#ficheiro=';

/*
 * What a page's fragment (location.hash) brings: null when it brings no
 * file, { bytes } for a file the panel can take, or { frase } saying in
 * Portuguese why it was not taken, when it does not decode or is longer
 * than the lidos bytes the panel keeps.
 */
export function lerLigacao(fragmento, lidos) {
    if (!fragmento.startsWith(PREFIXO)) return null;
    let texto;
    try {
        texto = decodeURIComponent(fragmento.slice(PREFIXO.length));
    } catch {
        return {
            frase: 'A ligação que abriu a página traz um ficheiro que não se pôde ler: o painel ficou como estava.',
        };
    }
    const bytes = paraIso(texto);
    if (bytes.length > lidos)
        return {
            frase:
                `A ligação que abriu a página traz um ficheiro de ${bytes.length} bytes, e o ` +
                `painel guarda ${lidos}: o painel ficou como estava.`,
        };
    return { bytes };
}

/* The link of the page at endereco (its fragment aside) that brings these bytes. */
export function fazerLigacao(endereco, bytes) {
    const semFragmento = endereco.split('#')[0];
    return `${semFragmento}${PREFIXO}${encodeURIComponent(deIso(bytes))}`;
}
