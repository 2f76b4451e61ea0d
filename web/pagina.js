// SPDX-License-Identifier: BSD-2-Clause
/*
 * The page of Jogo da Brelvina, wired: the game's WebAssembly module in a
 * real terminal, with a terminal's cooked mode in front of it
 * (cozinhado.js), the screen kept at the terminal's pace (ritmo.js), what
 * the game writes said to a screen reader (voz.js), kept as the session's
 * text (transcricao.js), the level file as a panel beside it (painel.js),
 * the touch pad (toque.js) and the player's size and colours
 * (aparencia.js).  Pagina is given everything it works on: the terminal,
 * the page's elements, the storage, the module and the browser's few calls
 * it makes, so that its wiring is tested on fakes; entrada.js builds them.
 * Nothing of a run is kept but the terminal's scrollback, the lines sent
 * and the session's text.
 */
import { Aparencia } from './aparencia.js';
import { paraIso } from './bytes.js';
import { INTERRUPCAO, MAX_LINHA, ModoCozinhado } from './cozinhado.js';
import { Historia } from './editor.js';
import { lerLigacao } from './ligacao.js';
import { PainelDoFicheiro } from './painel.js';
import { Ritmo } from './ritmo.js';
import { TecladoDeToque } from './toque.js';
import { nomeDaSessao, Transcricao } from './transcricao.js';
import { Voz } from './voz.js';
import { CamadaWasi, EntradaDaConsola, SaidaDaConsola } from './wasi.js';

const ESTADO_INTERROMPIDO = 130; /* 128 + SIGINT, as a shell tells a run Ctrl-C ended */

/*
 * Keys the page keeps from the terminal.  Tab leaves it, so the page can be
 * used from the keyboard alone.  Ctrl-C with text selected is the copy a
 * player expects: the browser's copy event then takes the selection (the
 * terminal answers it), and the run goes on; with nothing selected, Ctrl-C
 * is the interrupt.
 */
function teclaDaPagina(evento, selecionado) {
    if (evento.key === 'Tab') return true;
    const copia =
        evento.ctrlKey && !evento.altKey && !evento.metaKey && evento.key.toLowerCase() === 'c';
    return copia && selecionado;
}

/*
 * Text that comes with no key pressed: an on-screen keyboard's word or
 * paste, dictation ("new line" among it), an emoji picker, by the kind of
 * its input event.
 */
const TEXTO_INSERIDO = {
    insertText: (evento) => evento.data,
    insertReplacementText: (evento) => evento.dataTransfer?.getData('text/plain') ?? evento.data,
    insertFromDrop: (evento) => evento.dataTransfer?.getData('text/plain'),
    insertLineBreak: () => '\r',
    insertParagraph: () => '\r',
};

/*
 * terminal is xterm's Terminal, open in the box e.terminal, and ajuste its
 * fit addon; e the page's elements, by the names entrada.js gives them;
 * armazenamento the browser's localStorage, or null; modulo the game's
 * WebAssembly.Module; amostra the sample level file's bytes; lidos the
 * bytes the game reads of a level file; endereco and fragmento the page's
 * address and its fragment; the browser's calls: copiar(texto) to the
 * clipboard, guardarFicheiro(partes, nome) to save a text, observarTamanho(f)
 * to hear of the box's changes of size, focado() the element with the
 * focus, visivel(elemento) whether an element is shown, aoSair(f) to
 * hear of the page's unloading (beforeunload), agendar(f) for a later task, forcadas the MediaQueryList of forced colours and
 * coresDoSistema() the system's colours.
 */
export class Pagina {
    constructor(d) {
        Object.assign(this, d);
        this.modo = null;
        this.emCurso = false; /* a run is on */
        this.digitouNaCorrida = false; /* the player has typed in it */
        this.aEsperar = []; /* input waiting for an IME's commit, in order */
        this.composicaoPorEnviar = false;
        this.historia = new Historia(); /* the lines sent, which the arrows walk, run after run */
        this.transcricao = new Transcricao(); /* what the screen showed, for Guardar a sessão */
        this.voz = new Voz(d.e.voz);
        this.modoDeLeitor(true);
        this.ritmo = new Ritmo(d.terminal, { jorro: (torrente) => this.modoDeLeitor(!torrente) });
        this.prepararTerminal();
        this.receberEntrada();
        this.prepararPainel();
        new Aparencia({
            terminal: d.terminal,
            ajustar: () => this.ajustar(),
            botoes: d.e.letra,
            armazenamento: d.armazenamento,
            forcadas: d.forcadas,
            coresDoSistema: d.coresDoSistema,
        });
        new TecladoDeToque(
            d.e.toque,
            (texto) =>
                this.porOrdem(() => {
                    this.terminal.scrollToBottom();
                    this.digitar(texto);
                    this.mostrarCursor();
                }),
            () => d.visivel(d.e.toque.pad),
        );
        d.e.guardarSessao.addEventListener('click', () =>
            this.guardarFicheiro(this.transcricao.partes(), nomeDaSessao(new Date())),
        );
        d.e.parar.addEventListener('click', () => {
            this.terminal.focus();
            this.modo.teclado(INTERRUPCAO);
        });
        /* a reload or a closed tab, with a run on that the player typed in, asks first */
        d.aoSair((evento) => {
            if (!this.emCurso || !this.digitouNaCorrida) return;
            evento.preventDefault();
            evento.returnValue = '';
        });
        d.e.recomecar.addEventListener('click', () => {
            this.ritmo.mostrar('\r\n');
            this.terminal.focus();
            this.jogar();
        });
    }

    /* ---- The terminal ---------------------------------------------------------- */

    /*
     * The terminal's screen-reader mode: its rows as a list a reader walks,
     * and the text box left to the reader as the player types.  Its own live
     * region is put to silence, since the page's voice says the game's text
     * sooner; and the mode is put away while a torrent lasts (see ritmo.js),
     * and back, rows and all, once the torrent is over.
     */
    modoDeLeitor(ligado) {
        this.terminal.options.screenReaderMode = ligado;
        for (const regiao of this.e.terminal.querySelectorAll('.xterm [aria-live]')) {
            regiao.setAttribute('aria-live', 'off');
            regiao.setAttribute('aria-hidden', 'true');
        }
    }

    prepararTerminal() {
        const terminal = this.terminal;
        terminal.attachCustomKeyEventHandler(
            (evento) => !teclaDaPagina(evento, terminal.hasSelection()),
        );
        /* a phone's Enter key says it sends the line */
        terminal.textarea.enterKeyHint = 'send';
        /*
         * Reverse wraparound: the echo's Backspace goes back over the end of a
         * row a long line wrapped at, so editing it erases what the game will
         * not get.  The page's own mode, once: no byte of the game's can reach
         * the terminal as a control, to set it or clear it.
         */
        terminal.write('\x1b[?45h');
        /* the terminal takes the width and height its box has, however narrow */
        this.observarTamanho(() => this.ajustar());
        this.ajustar();
    }

    ajustar() {
        const proposta = this.ajuste.proposeDimensions();
        if (proposta !== undefined && !Number.isNaN(proposta.cols))
            this.terminal.resize(proposta.cols, proposta.rows);
    }

    /* The prompt in view while the player types, a phone's keyboard open or not. */
    mostrarCursor() {
        this.terminal.textarea.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }

    /* ---- Input ------------------------------------------------------------------ */

    /*
     * Input for the game, in the order it was typed.  The terminal sends an
     * IME's commit from a later task, after the composition has ended; text
     * inserted in between (an emoji picked at once) waits for it, and so does
     * whatever comes after that text, keys included.
     */
    porOrdem(entregar) {
        if (this.composicaoPorEnviar || this.aEsperar.length > 0) this.aEsperar.push(entregar);
        else entregar();
    }

    soltarEntrada() {
        this.composicaoPorEnviar = false;
        for (const esperou of this.aEsperar.splice(0)) esperou();
    }

    /*
     * The player's input for the game: what the voice said is done with.
     * Text the page takes itself (a paste, an on-screen keyboard's,
     * dictation) brings the terminal to its end, as a typed key does, so that
     * the answer is seen where the player scrolled back.
     */
    digitar(dados, colado) {
        this.voz.calar();
        this.digitouNaCorrida = true;
        if (colado) {
            this.terminal.scrollToBottom();
            this.modo?.colar(dados);
        } else this.modo?.teclado(dados);
    }

    receberEntrada() {
        const { terminal } = this;
        /*
         * A paste is typed text, whatever it starts with, and the page takes
         * it from the browser itself: the terminal's own paste hands it on as
         * it hands on a key's escape sequence, and copies and converts the
         * whole text in one task (190 ms for a 7 MB paste), where the cooked
         * mode takes it a slice a task.
         */
        this.e.terminal.addEventListener(
            'paste',
            (evento) => {
                evento.preventDefault();
                evento.stopPropagation();
                const texto = evento.clipboardData?.getData('text/plain') ?? '';
                this.porOrdem(() => this.digitar(texto, true));
            },
            true,
        );
        terminal.textarea.addEventListener('compositionend', () => {
            this.composicaoPorEnviar = true;
            /* a commit the terminal finds empty sends nothing: the wait ends all the same */
            this.agendar(() => this.agendar(() => this.soltarEntrada()));
        });
        terminal.onData((dados) => {
            if (this.composicaoPorEnviar) {
                this.digitar(dados);
                this.soltarEntrada();
            } else this.porOrdem(() => this.digitar(dados));
        });
        this.receberTextoSemTecla();
    }

    /*
     * In screen-reader mode the terminal leaves text that comes with no key
     * to the textarea, for the screen reader to read, and sends the game
     * nothing; so the page takes it, whole, from the event that announces it
     * (the input event that follows has no text for a line break), and types
     * it, in its order (porOrdem).  Text that came with a key (a
     * keyboard's, or a phone's "composition" key, 229) the terminal takes
     * itself, from the key.
     */
    receberTextoSemTecla() {
        const area = this.terminal.textarea;
        let comTecla = false;
        /* the events of one key press come in its task: a key's text is the key's */
        area.addEventListener('keydown', () => {
            comTecla = true;
            this.agendar(() => {
                comTecla = false;
            });
        });
        area.addEventListener('keyup', () => {
            comTecla = false;
        });
        area.addEventListener('beforeinput', (evento) => {
            /*
             * While an IME's commit is still to come, text inserted goes into
             * the text box, as the browser puts it: the terminal's commit
             * takes what the box holds from the composition on, the next
             * composition's word too, so it comes in its place among them.
             * Taken here, it came after both words.
             */
            if (comTecla || evento.isComposing || this.composicaoPorEnviar) return;
            const texto = TEXTO_INSERIDO[evento.inputType]?.(evento);
            if (!texto) return;
            evento.preventDefault();
            this.porOrdem(() => this.digitar(texto, true));
        });
    }

    /* ---- The run ---------------------------------------------------------------- */

    prepararPainel() {
        this.painel = new PainelDoFicheiro({
            elementos: this.e.painel,
            armazenamento: this.armazenamento,
            amostra: this.amostra,
            endereco: this.endereco,
            copiar: this.copiar,
            lidos: this.lidos,
        });
        /* a page opened by a link that brings a level file: the panel takes it, or says why not */
        this.painel.receberLigacao(lerLigacao(this.fragmento, this.lidos));
    }

    /* What the game writes: to the screen, at the terminal's pace, to the voice and to the session's text. */
    escrever(bytes) {
        this.transcricao.juntar(bytes);
        this.voz.ouvir(bytes);
        return this.ritmo.escrever(bytes);
    }

    /*
     * One run of the game, to its end: the game's own, the interrupt's
     * (Ctrl-C, or the button Parar), or a failure's (a trap of the module, a
     * call of the page's that threw), which the terminal and the page's
     * status say, with the error's words for the player to report.  Its end
     * takes no key: the focus stays where the player left it, and Recomeçar
     * is the next stop of Tab.  Gives the run's end, once it has come.
     */
    async jogar() {
        const { e } = this;
        let interrompido = false;
        let interromper;
        const parada = new Promise((resolver) => {
            interromper = () => {
                interrompido = true;
                resolver(ESTADO_INTERROMPIDO);
            };
        });
        this.modo = new ModoCozinhado({
            mostrar: (eco) => this.ritmo.mostrar(eco, () => this.mostrarCursor()),
            interromper,
            historia: this.historia,
            aoEnviar: (bytes) => this.transcricao.juntar(bytes),
            avisarCorte() {
                e.linhaCortada.textContent =
                    `Uma linha tinha mais de ${MAX_LINHA} caracteres: o jogo recebeu só os ` +
                    `primeiros ${MAX_LINHA}, como num terminal.`;
                e.linhaCortada.hidden = false;
            },
        });
        e.aviso.hidden = true;
        e.linhaCortada.hidden = true;
        e.parar.hidden = false;
        this.emCurso = true;
        this.digitouNaCorrida = false;
        const escrever = (bytes) => this.escrever(bytes);
        const modo = this.modo;
        const camada = new CamadaWasi({
            descritores: [
                new EntradaDaConsola({ ler: (quantos) => modo.ler(quantos) }),
                new SaidaDaConsola({ escrever }),
                new SaidaDaConsola({ escrever }),
            ],
            abrir: (nome) => this.painel.abrir(nome),
        });
        let fim = null;
        let falha = null;
        try {
            fim = await camada.correr(this.modulo, parada);
        } catch (erro) {
            falha = erro; /* the module trapped, or a call of the page's failed: the run is over */
        }
        modo.parar();
        this.emCurso = false;
        if (falha !== null) this.ritmo.mostrar('\r\nO jogo parou com um erro.\r\n');
        const estado =
            falha !== null
                ? `O jogo parou com um erro: ${falha?.message ?? falha}`
                : interrompido
                  ? `O jogo foi interrompido, com o estado de saída ${fim}.`
                  : `O jogo terminou, com o estado de saída ${fim}.`;
        e.estadoDoJogo.textContent = estado;
        this.transcricao.juntar(paraIso(`\n[${estado}]\n`));
        if (this.focado() === e.parar) this.terminal.focus();
        e.parar.hidden = true;
        e.aviso.hidden = false;
        /* on a phone the notice is below the terminal, out of view: it comes into view */
        e.aviso.scrollIntoView({ block: 'nearest' });
        return estado;
    }
}
