// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game module of Jogo da Brelvina.
 *
 * It reads top-down in the order a player meets things: the console through
 * which everything is typed and shown, the game record, the rule that judges
 * a pair of levels, level entry at the console, the level file, and last the
 * game itself.
 */
#include "Brelvina.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

/* ===========================================================================
 * Console layer
 *
 * Every byte the game reads or writes passes through here, so the rules that
 * matter to a program driving the game over pipes live in one spot: tokens
 * are separated by whitespace; buffered output is written out exactly when
 * the game is about to wait for input that is not there yet; once the input
 * has ended it stays ended; and a descriptor that fails ends the input
 * instead of throwing, so the run can say what went wrong and exit.
 * ========================================================================= */

/* ---- The platform's own reads and writes -------------------------------- */

/*
 * The only lines that differ between platforms.  On Windows the descriptors
 * stay in text mode, so a line end is CR LF on both sides of the console, as
 * in every other Windows program, and they never ask the caller to wait.
 */
#if defined(_WIN32)
#include <io.h>

namespace {

long lerDescritor(int fd, char *bytes, std::size_t tamanho)
{
    return _read(fd, bytes, (unsigned)tamanho);
}

long escreverDescritor(int fd, const char *bytes, std::size_t tamanho)
{
    return _write(fd, bytes, (unsigned)tamanho);
}

int esperarEntrada(int) { return 0; }
int esperarSaida(int) { return 0; }

/* Windows cannot tell without reading, so a read always counts as a wait. */
int entradaPronta(int) { return 0; }

} // namespace
#else
#include <poll.h>
#include <unistd.h>

namespace {

long lerDescritor(int fd, char *bytes, std::size_t tamanho)
{
    return (long)read(fd, bytes, tamanho);
}

long escreverDescritor(int fd, const char *bytes, std::size_t tamanho)
{
    return (long)write(fd, bytes, tamanho);
}

/*
 * A non-blocking descriptor answers "try again" instead of waiting; these
 * wait until it is ready, so the player sees no difference.  1 when it is
 * worth trying again.
 */
int esperarDescritor(int fd, short evento)
{
    pollfd pfd = {fd, evento, 0};
    int n;
    do
        n = poll(&pfd, 1, -1);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

int esperarEntrada(int fd) { return esperarDescritor(fd, POLLIN); }
int esperarSaida(int fd) { return esperarDescritor(fd, POLLOUT); }

/* 1 when a read would not wait: input, its end or an error is already there. */
int entradaPronta(int fd)
{
    pollfd pfd = {fd, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0;
}

} // namespace
#endif

/* ---- The console record ------------------------------------------------- */

Consola consola;

namespace {

const int FIM_DE_ENTRADA = -1;

/* 1 for an error that only asks the caller to wait and try again. */
int ehParaEsperar(int erro) { return erro == EAGAIN || erro == EWOULDBLOCK; }

/* No more input is taken: what is buffered is dropped, nothing more is read. */
void pararEntrada()
{
    consola.semMaisEntrada = 1;
    consola.inicio = consola.fim;
}

/*
 * Writes bytes to the output descriptor, all of them.  A write that fails
 * for good is remembered, and the input stops, since no answer to it could
 * be seen any more.
 */
void escreverTudo(const char *bytes, std::size_t tamanho)
{
    while (tamanho > 0 && consola.erroEscrita == 0) {
        long escritos = escreverDescritor(consola.saida, bytes, tamanho);
        if (escritos > 0) {
            bytes += escritos;
            tamanho -= (std::size_t)escritos;
            continue;
        }
        if (escritos < 0 && errno == EINTR)
            continue;
        if (escritos < 0 && ehParaEsperar(errno) && esperarSaida(consola.saida))
            continue;
        consola.erroEscrita = escritos < 0 ? errno : EIO;
        pararEntrada();
    }
}

/*
 * Fills the empty input buffer with what the next read gives.  When that
 * read may wait for the player, the output goes out first; when input is
 * already there, it can keep gathering.  The end of the input, and any read
 * that fails for good, leaves the input ended for the rest of the run: on a
 * terminal a second Ctrl-D must not be asked for.
 */
void encherEntrada()
{
    if (!entradaPronta(consola.entrada))
        descarregarSaida();
    while (!consola.semMaisEntrada) {
        long lidos = lerDescritor(consola.entrada, consola.entradaLida, sizeof consola.entradaLida);
        if (lidos > 0) {
            consola.inicio = 0;
            consola.fim = (std::size_t)lidos;
            return;
        }
        if (lidos < 0 && errno == EINTR)
            continue;
        if (lidos < 0 && ehParaEsperar(errno)) {
            descarregarSaida();
            if (esperarEntrada(consola.entrada))
                continue;
        }
        if (lidos < 0)
            consola.erroLeitura = errno;
        pararEntrada();
    }
}

/* ---- Tokens ------------------------------------------------------------- */

/* The whitespace of a formatted read: blank, tab, and line and page ends. */
int ehEspaco(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int ehDigito(int c) { return c >= '0' && c <= '9'; }

} // namespace

/*
 * The next input byte once the buffer is empty: it reads more, or ends.
 * Outside the unnamed namespace so that no compiler folds this rare path
 * into espreitar below, which must stay small enough to inline.
 */
int espreitarAlemDoBuffer()
{
    if (!consola.semMaisEntrada)
        encherEntrada();
    if (consola.inicio == consola.fim)
        return FIM_DE_ENTRADA;
    return (unsigned char)consola.entradaLida[consola.inicio];
}

namespace {

/*
 * Looks at the next input byte without taking it; it may wait for one.  It
 * runs for every byte typed, so the common case is kept this short.
 */
inline int espreitar()
{
    if (consola.inicio != consola.fim)
        return (unsigned char)consola.entradaLida[consola.inicio];
    return espreitarAlemDoBuffer();
}

/* Takes the byte that espreitar showed. */
void avancar() { consola.inicio++; }

/* Skips whitespace and shows the first byte of the next token, if any. */
int saltarEspacos()
{
    int c = espreitar();
    while (c != FIM_DE_ENTRADA && ehEspaco(c)) {
        avancar();
        c = espreitar();
    }
    return c;
}

/* Takes the rest of the current token, whatever it holds. */
void descartarToken()
{
    int c = espreitar();
    while (c != FIM_DE_ENTRADA && !ehEspaco(c)) {
        avancar();
        c = espreitar();
    }
}

/* Writes one line to standard error: what could not be done, and why. */
void relatarErro(const char *oQue, int erro)
{
    char linha[256];
    int n = std::snprintf(linha, sizeof linha, "brelvina: %s: %s\n", oQue, std::strerror(erro));
    if (n > 0)
        escreverDescritor(2, linha,
                          (std::size_t)n < sizeof linha ? (std::size_t)n : sizeof linha - 1);
}

} // namespace

/* ---- Tying the console to descriptors ----------------------------------- */

void usarConsolaPadrao() { ligarConsola(0, 1); }

/* Reads from entrada and writes to saida, as at the start of a run. */
void ligarConsola(int entrada, int saida)
{
    consola.entrada = entrada;
    consola.saida = saida;
    consola.terminou = 0;
    consola.semMaisEntrada = 0;
    consola.erroLeitura = 0;
    consola.erroEscrita = 0;
    consola.inicio = 0;
    consola.fim = 0;
    consola.usados = 0;
}

/* Writes out the buffered output so that it can be seen. */
void descarregarSaida()
{
    if (consola.usados == 0)
        return;
    escreverTudo(consola.saidaPendente, consola.usados);
    consola.usados = 0;
}

int fecharConsola()
{
    descarregarSaida();
    if (consola.erroLeitura != 0)
        relatarErro("erro ao ler a entrada", consola.erroLeitura);
    if (consola.erroEscrita != 0)
        relatarErro("erro ao escrever a saida", consola.erroEscrita);
    return consola.erroLeitura != 0 || consola.erroEscrita != 0;
}

/* ---- Writing ------------------------------------------------------------ */

/*
 * Writes bytes that do not fit in what is left of the output buffer: they
 * fill it, it goes out, and the rest starts it anew, so that every write
 * but the last before a wait is a whole buffer.
 */
void escreverComEspaco(const char *bytes, std::size_t tamanho)
{
    std::size_t cabem = sizeof consola.saidaPendente - consola.usados;
    std::memcpy(consola.saidaPendente + consola.usados, bytes, cabem);
    consola.usados += cabem;
    descarregarSaida();
    bytes += cabem;
    tamanho -= cabem;
    if (tamanho >= sizeof consola.saidaPendente) {
        escreverTudo(bytes, tamanho);
        return;
    }
    std::memcpy(consola.saidaPendente, bytes, tamanho);
    consola.usados = tamanho;
}

/* Writes a number in decimal; the game's are small, so this is a short loop. */
void escreverNumero(int numero)
{
    char digitos[12];
    char *fim = digitos + sizeof digitos;
    char *primeiro = fim;
    unsigned int resto = numero < 0 ? 0u - (unsigned int)numero : (unsigned int)numero;
    do {
        *--primeiro = (char)('0' + resto % 10);
        resto /= 10;
    } while (resto != 0);
    if (numero < 0)
        *--primeiro = '-';
    escreverBytes(primeiro, (std::size_t)(fim - primeiro));
}

/* ---- Reading ------------------------------------------------------------ */

/*
 * Reads an optional sign and the longest run of digits after it, leaving
 * whatever follows for the next read.  A number beyond the range of an int
 * saturates at its limit, which no menu option or room index reaches.  A
 * token that does not start with a number is taken whole.
 */
Leitura lerInteiro(int &numero)
{
    int c = saltarEspacos();
    if (c == FIM_DE_ENTRADA) {
        consola.terminou = 1;
        return FIM;
    }
    int negativo = 0;
    if (c == '+' || c == '-') {
        negativo = c == '-';
        avancar();
        c = espreitar();
    }
    if (!ehDigito(c)) {
        descartarToken();
        return NAO_NUMERO;
    }
    const long long limite = (long long)INT_MAX + 1;
    long long valor = 0;
    while (ehDigito(c)) {
        valor = valor * 10 + (c - '0');
        if (valor > limite)
            valor = limite;
        avancar();
        c = espreitar();
    }
    if (negativo)
        numero = (int)-valor;
    else
        numero = valor > INT_MAX ? INT_MAX : (int)valor;
    return LIDO;
}

/* Reads a word up to the next whitespace; see the header for what fits. */
Leitura lerPalavra(char *destino, int capacidade, int &comprimento)
{
    int c = saltarEspacos();
    if (c == FIM_DE_ENTRADA) {
        consola.terminou = 1;
        return FIM;
    }
    int n = 0;
    while (c != FIM_DE_ENTRADA && !ehEspaco(c)) {
        if (n < capacidade - 1)
            destino[n] = (char)c;
        if (n < INT_MAX)
            n++;
        avancar();
        c = espreitar();
    }
    destino[n < capacidade - 1 ? n : capacidade - 1] = '\0';
    comprimento = n;
    return LIDO;
}

int entradaTerminou() { return consola.terminou; }

/* ===========================================================================
 * The game record
 * ========================================================================= */

Brelvina brelvina;

void reiniciarBrelvina() { brelvina = Brelvina(); }

namespace {

/* Sets a level's treasure count from its layout as it now stands. */
void recontarTesouros(Nivel &nivel)
{
    nivel.tesouros = 0;
    for (const char *sala = nivel.salas; *sala != '\0'; sala++)
        if (*sala == SALA_TESOURO)
            nivel.tesouros++;
}

} // namespace

/* ===========================================================================
 * Validation of the pair
 * ========================================================================= */

/*
 * Judges the two layouts together: valid with exactly one entrance, at least
 * one treasure and at least one goal, wherever they stand.  Says so itself
 * only when there is more than one entrance.
 */
int validarAmbosNiveis()
{
    int temEntrada = 0;
    int temTesouro = 0;
    int temMeta = 0;
    int totalEntrada = 0;
    const char *layouts[] = {brelvina.nivel1.salas, brelvina.nivel2.salas};
    for (const char *layout : layouts) {
        for (const char *sala = layout; *sala != '\0'; sala++) {
            if (*sala == SALA_ENTRADA) {
                temEntrada = 1;
                totalEntrada++;
            } else if (*sala == SALA_TESOURO) {
                temTesouro = 1;
            } else if (*sala == SALA_META) {
                temMeta = 1;
            }
        }
    }
    if (totalEntrada > 1) {
        escrever("\nErro: Os niveis 1 e 2 juntos devem conter apenas um 'E' (Entrada).\n");
        return 0;
    }
    return temEntrada && temTesouro && temMeta;
}

namespace {

/*
 * Validates the pair and marks the record configured or not; on a refusal it
 * prints the notice that both the console and the level file share.
 * Returns the verdict, so the caller can print its own success line.
 */
int julgarNiveis()
{
    if (validarAmbosNiveis() != 0) {
        brelvina.isConfig = 1;
        return 1;
    }
    escrever("\nErro: Os niveis 1 e 2 juntos devem conter pelo menos um 'E' (Entrada), "
             "um 'T' (Tesouro) e um 'G' (Meta).\n");
    escrever("Por favor, configure os niveis novamente.\n");
    brelvina.isConfig = 0;
    return 0;
}

/* ===========================================================================
 * Level entry at the console
 * ========================================================================= */

/*
 * Reads one layout typed at the console into a level and recounts its
 * treasures.  A layout too long for a level is refused whole and the level
 * keeps what it had.  Returns 1 when the layout was stored.
 */
int lerLayout(Nivel &nivel)
{
    char layout[MAX_SALAS + 1];
    int comprimento = 0;
    if (lerPalavra(layout, (int)sizeof layout, comprimento) == FIM)
        return 0;
    if (comprimento > MAX_SALAS) {
        escrever("Erro: O layout deve ter no maximo 99 salas.\n");
        return 0;
    }
    std::memcpy(nivel.salas, layout, comprimento + 1);
    recontarTesouros(nivel);
    return 1;
}

} // namespace

/* Level 1 typed at the console; the pair is not judged again. */
void configBrelvina1()
{
    escrever("Configurar nivel 1. Insira o layout das salas (ex: E..T.S.G): ");
    if (!lerLayout(brelvina.nivel1))
        return;
    escrever("Nivel 1 configurado com sucesso!\n");
}

/* Level 2 typed at the console, then the pair judged. */
void configBrelvina2()
{
    escrever("Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): ");
    if (!lerLayout(brelvina.nivel2))
        return;
    escrever("Nivel 2 configurado com sucesso!\n");
    if (julgarNiveis())
        escrever("Os niveis estao configurados corretamente.\n");
}

/* ===========================================================================
 * The level file
 * ========================================================================= */

namespace {

/* Writes one of the loader's lines, which all name the file. */
void escreverComNome(const char *antes, const char *nomeFicheiro, const char *depois)
{
    escrever(antes);
    escrever(nomeFicheiro);
    escrever(depois);
}

/*
 * Ends a layout at its first line feed.  A carriage return just before it
 * goes too, so a file saved with CRLF line ends loads like one with LF.
 */
void cortarFimDeLinha(char *salas)
{
    char *fim = std::strchr(salas, '\n');
    if (fim == nullptr)
        return;
    if (fim > salas && fim[-1] == '\r')
        fim--;
    *fim = '\0';
}

/*
 * Reads the file's next line into a level: at most 99 bytes, up to and
 * including a line feed.  At the end of the file the level keeps what it
 * had; either way its treasures are counted anew.
 */
void lerLinha(std::FILE *file, Nivel &nivel)
{
    if (std::fgets(nivel.salas, (int)sizeof nivel.salas, file) != nullptr)
        cortarFimDeLinha(nivel.salas);
    recontarTesouros(nivel);
}

} // namespace

/*
 * Loads both levels from the level file in the working directory, then
 * judges the pair.  The lines are read into copies of the levels first, so
 * that a file that opens but cannot be read leaves the record as it was.
 */
void lerNiveisDeFicheiro()
{
    const char *const nomeFicheiro = "brelvina.cfg";
    escreverComNome("Procurando pelo ficheiro '", nomeFicheiro, "'...\n");
    /* Opening can wait, for a FIFO or a slow disk: show what the game looks for. */
    descarregarSaida();
    std::FILE *file = std::fopen(nomeFicheiro, "r");
    Nivel lido1 = brelvina.nivel1;
    Nivel lido2 = brelvina.nivel2;
    int lidos = 0;
    if (file != nullptr) {
        lerLinha(file, lido1);
        lerLinha(file, lido2);
        lidos = !std::ferror(file);
        std::fclose(file);
    }
    if (!lidos) {
        escreverComNome("Erro ao abrir o ficheiro '", nomeFicheiro, "'!\n");
        brelvina.isConfig = 0;
        return;
    }
    brelvina.nivel1 = lido1;
    brelvina.nivel2 = lido2;
    if (julgarNiveis())
        escreverComNome("Os niveis foram lidos e configurados corretamente a partir de '",
                        nomeFicheiro, "'.\n");
}

/* ===========================================================================
 * The game
 * ========================================================================= */

namespace {

/*
 * One game in progress.  It plays on copies of the two levels, taken when it
 * starts, so the treasures it collects leave the record as it was configured
 * and the next game can be won again.
 */
struct Jogo {
    Nivel niveis[2];
    int jogoAtivo;
    int nivelAtual;
    int posicaoAtual;
    int tesourosColetados;
    int totalTesouros;
};

/* The level being played. */
Nivel &nivelDe(Jogo &jogo, int numero) { return jogo.niveis[numero - 1]; }

/* Index of a room symbol's first or last room in a level, or -1. */
int primeiraSala(const Nivel &nivel, char simbolo)
{
    const char *sala = std::strchr(nivel.salas, simbolo);
    return sala == nullptr ? -1 : (int)(sala - nivel.salas);
}

int ultimaSala(const Nivel &nivel, char simbolo)
{
    const char *sala = std::strrchr(nivel.salas, simbolo);
    return sala == nullptr ? -1 : (int)(sala - nivel.salas);
}

/* Shows the level being played, the position and the tally, then asks. */
void mostrarEstado(Jogo &jogo)
{
    escrever("\nNivel ");
    escreverNumero(jogo.nivelAtual);
    escrever(": ");
    escrever(nivelDe(jogo, jogo.nivelAtual).salas);
    escrever("\nPosicao: ");
    escreverNumero(jogo.posicaoAtual);
    escrever(" | Tesouros: ");
    escreverNumero(jogo.tesourosColetados);
    escrever("/");
    escreverNumero(jogo.totalTesouros);
    escrever("\nMovimento (formato: 'right #' ou 'left #'): ");
}

/* +1 for "right", -1 for "left", 0 for any other word; letter case counts. */
int sentidoDe(const char *direcao, int comprimento)
{
    if (comprimento == 5 && std::memcmp(direcao, "right", 5) == 0)
        return 1;
    if (comprimento == 4 && std::memcmp(direcao, "left", 4) == 0)
        return -1;
    return 0;
}

/* The room a jump reaches; a jump beyond the range of an int stops at it. */
int alvoDoSalto(int posicao, int sentido, int casas)
{
    long long alvo = posicao + sentido * (long long)casas;
    if (alvo > INT_MAX)
        return INT_MAX;
    if (alvo < INT_MIN)
        return INT_MIN;
    return (int)alvo;
}

/*
 * Reads one move, a direction word and a number of rooms, and works out its
 * target.  A word or a count that makes no move is answered here and leaves
 * the target on the current room.  Returns 0 when the input ended first.
 */
int lerMovimento(const Jogo &jogo, int &novaPosicao)
{
    char direcao[10];
    int comprimento = 0;
    int casas = 0;
    if (lerPalavra(direcao, (int)sizeof direcao, comprimento) == FIM)
        return 0;
    Leitura lida = lerInteiro(casas);
    if (lida == FIM)
        return 0;
    novaPosicao = jogo.posicaoAtual;
    int sentido = sentidoDe(direcao, comprimento);
    if (sentido == 0)
        escrever("Direcao invalida! Use 'right #' ou 'left #'.\n");
    else if (lida == NAO_NUMERO)
        escrever("Numero de casas invalido! Use 'right #' ou 'left #'.\n");
    else
        novaPosicao = alvoDoSalto(jogo.posicaoAtual, sentido, casas);
    return 1;
}

/* Moves the player to the target when it is a room of the level. */
void moverJogador(Jogo &jogo, int novaPosicao)
{
    if (verificarLimites(nivelDe(jogo, jogo.nivelAtual), novaPosicao))
        jogo.posicaoAtual = novaPosicao;
    else
        escrever("Movimento invalido! Fora dos limites do nivel.\n");
}

/* Takes the player to the first stairs of the other level, if it has any. */
void usarEscada(Jogo &jogo)
{
    escrever("Escada encontrada! Mudando de nivel.\n");
    int outro = jogo.nivelAtual == 1 ? 2 : 1;
    const Nivel &proximoNivel = nivelDe(jogo, outro);
    int novaPosicaoEscada = primeiraSala(proximoNivel, SALA_ESCADA);
    if (novaPosicaoEscada == -1) {
        escrever("Erro: Escada nao encontrada no outro nivel!\n");
        return;
    }
    jogo.posicaoAtual = novaPosicaoEscada;
    jogo.nivelAtual = outro;
    escrever("Voce entrou no nivel ");
    escreverNumero(outro);
    escrever("!\n");
}

/* The room the player stands on takes effect, moved or not. */
void aplicarSala(Jogo &jogo)
{
    char &sala = nivelDe(jogo, jogo.nivelAtual).salas[jogo.posicaoAtual];
    switch (sala) {
    case SALA_TESOURO:
        escrever("Voce encontrou um tesouro!\n");
        jogo.tesourosColetados++;
        sala = SALA_VAZIA;
        break;
    case SALA_MINA:
        escrever("Voce caiu em uma mina! Fim do jogo.\n");
        jogo.jogoAtivo = 0;
        break;
    case SALA_ESCADA:
        usarEscada(jogo);
        break;
    case SALA_META:
        if (jogo.tesourosColetados == jogo.totalTesouros) {
            escrever("Parabens! Voce conseguiu completar o jogo com todos os tesouros.\n");
            jogo.jogoAtivo = 0;
        } else {
            escrever("Voce precisa coletar todos os tesouros antes de alcancar a meta.\n");
        }
        break;
    default:
        break;
    }
}

} // namespace

/* 1 when posicao is the index of a room of the level, else 0. */
int verificarLimites(const Nivel &nivel, int posicao)
{
    return posicao >= 0 && posicao < (int)std::strlen(nivel.salas);
}

/*
 * Plays one game from the last entrance of level 1 until a mine, or the goal
 * with every treasure, ends it.  Returns early when the input ends, since a
 * game has no other way out.
 */
void jogarBrelvina()
{
    if (!brelvina.isConfig) {
        escrever("Erro: Os niveis ainda nao foram configurados.\n");
        return;
    }
    Jogo jogo = {{brelvina.nivel1, brelvina.nivel2}, 1, 1, -1, 0, 0};
    jogo.totalTesouros = brelvina.nivel1.tesouros + brelvina.nivel2.tesouros;
    jogo.posicaoAtual = ultimaSala(jogo.niveis[0], SALA_ENTRADA);
    if (jogo.posicaoAtual == -1) {
        escrever("Erro: Nao foi poss\xEDvel encontrar a posi\xE7\xE3o inicial (E).\n");
        return;
    }
    while (jogo.jogoAtivo) {
        mostrarEstado(jogo);
        int novaPosicao = 0;
        if (!lerMovimento(jogo, novaPosicao))
            return;
        moverJogador(jogo, novaPosicao);
        aplicarSala(jogo);
    }
}

/* The score notice: scores are not kept. */
void mostrarPontuacoes()
{
    escrever("Pontuacoes nao armazenadas permanentemente neste exemplo.\n");
}
