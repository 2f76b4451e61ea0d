// SPDX-License-Identifier: BSD-2-Clause
/*
 * The level file's panel: the file option 3 opens, as brelvina.cfg, at
 * the moment the game opens it.  The panel's bytes, or none at all ("no
 * file", which gives the open error).  A file loaded from the disk keeps
 * its bytes as they are until the text is edited.  The panel holds only
 * the bytes the game can read, lidos: of a larger file only
 * those are read from the disk, so a file of any size loads at once, and
 * the panel says it was cut.  A textarea shows a control byte as a box,
 * or as nothing, where no font has a sign for it: the panel says each line
 * that holds one as the terminal shows it, as cat -v does.  The browser
 * keeps the panel between visits,
 * in one item written in one step, so a visit finds the old panel or the
 * new one, never a mix.
 */
import { deIso, FIM_DE_LINHA, paraIso, paraOEcra } from './bytes.js';
import { fazerLigacao } from './ligacao.js';
import { ERRNO, ErroWasi, ficheiroDeBytes } from './wasi.js';

const NOME_DO_FICHEIRO = 'brelvina.cfg';
/* The item the browser keeps: {"existe": false} for no file, or the bytes as ISO-8859-1. */
export const GUARDADO = 'brelvina.cfg.painel';
/*
 * What earlier versions of the page kept, in two items: the bytes as
 * ISO-8859-1, and "0" in the second for no file.  Read where the one item
 * is not there, so a player's panel outlives the change.
 */
export const GUARDADO_ANTIGO = 'brelvina.cfg';
export const GUARDADO_ANTIGO_EXISTE = 'brelvina.cfg.existe';

/* Each line that holds a control byte, numbered from 1, as the terminal shows it. */
function linhasComControlos(bytes) {
    const vistas = paraOEcra(bytes).split('\n');
    const tais = deIso(bytes).split('\n');
    return vistas.flatMap((vista, i) => (vista === tais[i] ? [] : [`linha ${i + 1}: ${vista}`]));
}

/*
 * elementos: the page's texto (a textarea), estado (where the panel says
 * what it holds), escolha (a file input), the buttons carregar,
 * semFicheiro, amostra and copiarLigacao, and ligacao (a read-only text box,
 * hidden, where a link the browser would not copy is shown).
 * armazenamento is the browser's localStorage, or a stand-in; amostra the
 * sample file's bytes; lidos how many bytes of a file the game reads;
 * endereco the page's address, for its links; copiar(texto) puts a text on
 * the clipboard, or rejects.
 */
export class PainelDoFicheiro {
    constructor({ elementos, armazenamento, amostra, lidos, endereco = '', copiar }) {
        this.e = elementos;
        this.armazenamento = armazenamento;
        this.lidos = lidos;
        this.endereco = endereco;
        this.copiar = copiar;
        this.avisoDaLigacao = ''; /* what the panel says of a link, or '' */
        this.e.texto.maxLength = lidos;
        this.cortado = 0; /* the size of the file last cut, or 0 */
        this.ilegivel = ''; /* the name of a file that could not be read, or '' */
        this.guardou = true; /* whether the browser kept the panel for the next visit */
        this.guardadoIlegivel = false; /* what an earlier visit kept could not be read */
        const guardado = this.guardado();
        this.bytes = guardado === undefined ? amostra : guardado;
        this.mostrar();
        this.e.texto.addEventListener('input', () => this.definir(paraIso(this.e.texto.value)));
        this.e.carregar.addEventListener('click', () => this.e.escolha.click());
        this.e.escolha.addEventListener('change', async () => {
            const ficheiro = this.e.escolha.files[0];
            /* its size as it was chosen, before anything is awaited */
            if (ficheiro !== undefined) await this.carregar(ficheiro, ficheiro.size);
            this.e.escolha.value = '';
        });
        this.e.semFicheiro.addEventListener('click', () => this.definir(null, true));
        this.e.amostra.addEventListener('click', () => this.definir(amostra, true));
        this.e.copiarLigacao.addEventListener('click', () => this.copiarLigacao());
    }

    /* What the link the page was opened by brings (ligacao.js's lerLigacao): taken, or said. */
    receberLigacao(trazido) {
        if (trazido === null) return;
        if (trazido.bytes !== undefined) this.definir(trazido.bytes, true);
        this.avisoDaLigacao =
            trazido.bytes !== undefined
                ? 'O ficheiro veio da ligação que abriu a página.'
                : trazido.frase;
        this.descrever();
    }

    /* The link of the panel's file on the clipboard, or, refused, in the box to copy it from. */
    async copiarLigacao() {
        this.e.ligacao.hidden = true;
        if (this.bytes === null) {
            this.avisoDaLigacao = 'Sem ficheiro não há ligação a copiar.';
            this.descrever();
            return;
        }
        const ligacao = fazerLigacao(this.endereco, this.bytes);
        try {
            await this.copiar(ligacao);
            this.avisoDaLigacao =
                'A ligação deste ficheiro foi copiada: quem a abrir tem-no no painel.';
        } catch {
            this.e.ligacao.value = ligacao;
            this.e.ligacao.hidden = false;
            this.avisoDaLigacao =
                'O navegador não deixou copiar a ligação: está na caixa abaixo, para a copiar.';
        }
        this.descrever();
    }

    /*
     * The bytes kept from an earlier visit, null for "no file", or
     * undefined: none kept, or what was kept cannot be read, which is said.
     */
    guardado() {
        let guardado;
        try {
            guardado = this.armazenamento.getItem(GUARDADO);
            if (guardado === null) return this.guardadoAntigo();
        } catch {
            this.guardou = false; /* a browser that keeps nothing for a file:// page */
            return undefined;
        }
        try {
            guardado = JSON.parse(guardado);
        } catch {
            guardado = undefined;
        }
        if (guardado?.existe === false) return null;
        if (typeof guardado?.bytes === 'string')
            return paraIso(guardado.bytes).subarray(0, this.lidos);
        this.guardadoIlegivel = true;
        return undefined;
    }

    /* What an earlier version of the page kept, in its two items, as guardado gives it. */
    guardadoAntigo() {
        if (this.armazenamento.getItem(GUARDADO_ANTIGO_EXISTE) === '0') return null;
        const texto = this.armazenamento.getItem(GUARDADO_ANTIGO);
        return texto === null ? undefined : paraIso(texto).subarray(0, this.lidos);
    }

    /*
     * A file from the disk: its first bytes, as many as the game reads.  One
     * that cannot be read (a folder, a file gone or refused) leaves the
     * panel as it was, and the panel says so.  So does a file that reads
     * fewer bytes than the size it had when chosen (tamanho): it is gone, or
     * was cut since; a browser may read a file gone as empty, saying nothing.
     */
    async carregar(ficheiro, tamanho = ficheiro.size) {
        let bytes = null;
        try {
            bytes = new Uint8Array(await ficheiro.slice(0, this.lidos).arrayBuffer());
        } catch {
            bytes = null;
        }
        if (bytes === null || bytes.length < Math.min(tamanho, this.lidos)) {
            this.ilegivel = ficheiro.name;
            this.descrever();
            return;
        }
        this.definir(bytes, true, ficheiro.size > this.lidos ? ficheiro.size : 0);
    }

    definir(bytes, mostrar = false, cortado = 0) {
        this.bytes = bytes;
        this.cortado = cortado;
        this.ilegivel = '';
        this.guardadoIlegivel = false;
        this.avisoDaLigacao = '';
        const guardado = bytes === null ? { existe: false } : { existe: true, bytes: deIso(bytes) };
        try {
            this.armazenamento.setItem(GUARDADO, JSON.stringify(guardado));
            this.guardou = true;
        } catch {
            this.guardou = false; /* storage full or refused: kept for this visit only */
        }
        if (mostrar) this.mostrar();
        else this.descrever();
    }

    mostrar() {
        this.e.texto.value = this.bytes === null ? '' : deIso(this.bytes);
        this.descrever();
    }

    descrever() {
        const frases = [];
        if (this.ilegivel !== '')
            frases.push(
                `Não foi possível ler ${this.ilegivel}: é uma pasta, já não existe ou não ` +
                    'se pode ler. O painel ficou como estava.',
            );
        if (this.bytes === null) {
            frases.push('Sem ficheiro: a opção 3 não o encontra.');
        } else {
            const linhas = this.bytes.filter((b) => b === FIM_DE_LINHA).length;
            frases.push(
                `${NOME_DO_FICHEIRO}: ${this.bytes.length} bytes, ${linhas} fins de linha.`,
            );
            const comControlos = linhasComControlos(this.bytes);
            if (comControlos.length > 0)
                frases.push(
                    `Tem bytes de controlo, que o terminal mostra assim: ${comControlos.join('; ')}.`,
                );
        }
        if (this.cortado > 0)
            frases.push(
                `O ficheiro carregado tem ${this.cortado} bytes; o jogo só lê os primeiros ` +
                    `${this.lidos}, e só esses ficam no painel.`,
            );
        if (this.avisoDaLigacao !== '') frases.push(this.avisoDaLigacao);
        if (this.guardadoIlegivel)
            frases.push(
                'O que o navegador guardou do painel numa visita anterior não se pôde ler: ' +
                    'o painel tem o exemplo.',
            );
        if (!this.guardou)
            frases.push(
                'O navegador não guardou o painel: ao abrir a página de novo, ' +
                    'ele não estará aqui.',
            );
        this.e.estado.textContent = frases.join(' ');
    }

    /* The file as option 3 opens it: a copy of the bytes at that moment. */
    abrir(nome) {
        if (nome !== NOME_DO_FICHEIRO || this.bytes === null) throw new ErroWasi(ERRNO.NOENT);
        return ficheiroDeBytes(this.bytes.slice());
    }
}
