// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page's entry, the one module that acts when loaded: it builds the
 * terminal (xterm.js) in its box, finds the page's elements and the
 * browser's calls, hands them to Pagina (pagina.js), and starts the first
 * run.
 */
import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';
import { deBase64 } from './bytes.js';
import { Pagina } from './pagina.js';

const porId = (id) => document.getElementById(id);

/* The name a screen reader gives the terminal, in the page's language. */
Terminal.strings.promptLabel = 'Terminal do jogo: escreva aqui as respostas';
const terminal = new Terminal({
    convertEol: true,
    scrollback: 5000,
    cursorBlink: false /* a blinking cursor keeps the page at work while the player thinks */,
    /* no escape reaches the terminal, so it makes no link; one would open nothing */
    linkHandler: { activate() {} },
});
const ajuste = new FitAddon();
terminal.loadAddon(ajuste);
terminal.open(porId('terminal'));

/* The browser's storage, or null where it refuses it to a file:// page. */
function armazenamento() {
    try {
        return localStorage;
    } catch {
        return null;
    }
}

/* The system's colours, as CSS names them, read off an element that shows them. */
function coresDoSistema() {
    const amostra = document.createElement('span');
    document.body.append(amostra);
    const ler = (cor) => {
        amostra.style.color = cor;
        return getComputedStyle(amostra).color;
    };
    const cores = {
        texto: ler('CanvasText'),
        fundo: ler('Canvas'),
        destaque: ler('Highlight'),
        textoDestacado: ler('HighlightText'),
    };
    amostra.remove();
    return cores;
}

/*
 * A text saved as a file: from a Blob, by a link the page makes and follows
 * at once, so it works from file:// and sends nothing anywhere.
 */
function guardarFicheiro(partes, nome) {
    const ligacao = document.createElement('a');
    ligacao.href = URL.createObjectURL(new Blob(partes, { type: 'text/plain;charset=utf-8' }));
    ligacao.download = nome;
    ligacao.click();
    setTimeout(() => URL.revokeObjectURL(ligacao.href), 60000);
}

const pagina = new Pagina({
    terminal,
    ajuste,
    e: {
        terminal: porId('terminal'),
        voz: porId('voz'),
        aviso: porId('fim-do-jogo'),
        estadoDoJogo: porId('estado-do-jogo'),
        recomecar: porId('recomecar'),
        parar: porId('parar'),
        linhaCortada: porId('linha-cortada'),
        guardarSessao: porId('guardar-sessao'),
        letra: {
            menor: porId('letra-menor'),
            maior: porId('letra-maior'),
            normal: porId('letra-normal'),
        },
        toque: {
            botoes: document.querySelectorAll('#toque button'),
            mostrar: porId('mostrar-toque'),
            pad: porId('toque'),
        },
        painel: {
            texto: porId('nivel'),
            estado: porId('estado-do-ficheiro'),
            escolha: porId('escolher-ficheiro'),
            carregar: porId('carregar'),
            semFicheiro: porId('sem-ficheiro'),
            amostra: porId('amostra'),
            copiarLigacao: porId('copiar-ligacao'),
            ligacao: porId('ligacao'),
        },
    },
    armazenamento: armazenamento(),
    modulo: new WebAssembly.Module(deBase64(porId('modulo').textContent)),
    amostra: deBase64(porId('amostra-base64').textContent),
    /*
     * the loader reads two lines of at most MAX_SALAS bytes each, and no more;
     * MAX_SALAS is the game's own bound, read from Brelvina.h and put in here
     * by the bundler (construir.mjs, its define)
     */
    lidos: 2 * MAX_SALAS,
    endereco: location.href,
    fragmento: location.hash,
    copiar: (texto) => navigator.clipboard.writeText(texto),
    guardarFicheiro,
    observarTamanho: (f) => new ResizeObserver(f).observe(porId('terminal')),
    focado: () => document.activeElement,
    visivel: (elemento) => getComputedStyle(elemento).display !== 'none',
    aoSair: (f) => addEventListener('beforeunload', f),
    agendar: (f) => setTimeout(f, 0),
    forcadas: matchMedia('(forced-colors: active)'),
    coresDoSistema,
});
terminal.focus();
pagina.jogar();
