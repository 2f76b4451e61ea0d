// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console of Jogo da Brelvina.
 *
 * The rules that a program driving the game over pipes relies on live here
 * and nowhere else: tokens are separated by whitespace; buffered output is
 * written out before every read, so no prompt is ever left in a buffer while
 * the game waits; once the input has ended it stays ended; and a descriptor
 * that fails stops the input instead of throwing, so that the run can say
 * what went wrong and exit with status 1.  Once the output has failed
 * nothing is read or waited for again, the line about it included.
 *
 * The file reads from the descriptors up: the platform's calls, the state
 * record, the two buffers, tokens, and the run's end.
 */
#include "Consola.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

/* ===========================================================================
 * The platform
 *
 * Every call into the operating system, every test of errno and every retry
 * is in this section; the rest of the console sees bytes, an end, or an
 * error number.  errno is cleared before each call and copied right after
 * it.
 * ========================================================================= */

/*
 * The error number of a call that failed.  errno is cleared before each
 * call, so a failure that leaves it untouched, as no kernel does but an
 * interposed library or another C library may, shows as 0: it is taken as
 * an input/output error, never as success or as the end of the input.
 */
static int erroDaChamada() { return errno != 0 ? errno : EIO; }

/*
 * How the error line reaches the object standard error names: through the
 * descriptor itself, through a description opened for the line alone
 * (aberto 1: it is closed after the line), or, for a socket, by a send
 * that does not wait (enviar 1).
 */
struct DestinoDaLinha {
    int fd;
    int aberto;
    int enviar;
};

#if defined(_WIN32)
#include <io.h>

/*
 * Windows: the descriptors stay in text mode, so a line end is CR LF on both
 * sides of the console, as in every other Windows program.  _read and _write
 * take an unsigned int count, and their descriptors never ask to wait.
 */
static unsigned int medidaWindows(std::size_t tamanho)
{
    return tamanho < (std::size_t)INT_MAX ? (unsigned int)tamanho : (unsigned int)INT_MAX;
}

static long lerDescritor(int fd, char *bytes, std::size_t tamanho, int &erro)
{
    errno = 0;
    int lidos = _read(fd, bytes, medidaWindows(tamanho));
    if (lidos < 0)
        erro = erroDaChamada();
    return lidos;
}

static long escreverDescritor(int fd, const char *bytes, std::size_t tamanho, int, int &erro)
{
    errno = 0;
    int escritos = _write(fd, bytes, medidaWindows(tamanho));
    if (escritos < 0)
        erro = erroDaChamada();
    return escritos;
}

/* Never reached: no Windows descriptor answers "try again". */
static int esperarDescritor(int, int, int &erro)
{
    erro = EIO;
    return 0;
}

/*
 * A Windows descriptor cannot be asked whether a write would wait, nor
 * opened anew, so the error line is written; a console or a file takes it
 * at once.
 */
static int prontoJa(int) { return 1; }

static DestinoDaLinha destinoDaLinha(int fd) { return {fd, 0, 0}; }

static void fecharDescritor(int fd) { _close(fd); }

#else
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

/*
 * A socket's send that does not wait, where the system has one.  The
 * WebAssembly module leaves its error line to the runner that plays it,
 * which knows the descriptor's kind: it asks the host nothing of sockets.
 */
#if defined(MSG_DONTWAIT) && !defined(__wasi__)
#define ENVIO_SEM_ESPERA 1
#else
#define ENVIO_SEM_ESPERA 0
#endif

static long lerDescritor(int fd, char *bytes, std::size_t tamanho, int &erro)
{
    errno = 0;
    ssize_t lidos = read(fd, bytes, tamanho);
    if (lidos < 0)
        erro = erroDaChamada();
    return (long)lidos;
}

/*
 * A write, or for a socket with enviar 1 a send that does not wait: a
 * socket cannot be opened anew without waits of its own, as a pipe can.
 */
static long escreverDescritor(int fd, const char *bytes, std::size_t tamanho, int enviar, int &erro)
{
    errno = 0;
#if ENVIO_SEM_ESPERA
    ssize_t escritos = enviar ? send(fd, bytes, tamanho, MSG_DONTWAIT) : write(fd, bytes, tamanho);
#else
    (void)enviar;
    ssize_t escritos = write(fd, bytes, tamanho);
#endif
    if (escritos < 0)
        erro = erroDaChamada();
    return (long)escritos;
}

/*
 * One select on a descriptor, for reading or for writing: a wait without a
 * time limit (espera 1), or a look that does not wait at all (espera 0).
 * select, because macOS's poll answers POLLNVAL for a terminal, which would
 * make a wait return at once and the game spin.  Only the descriptor's own
 * bit is set.  Returns what select returns, with erro set when it fails; a
 * descriptor that select cannot hold fails with EBADF.
 */
static int selecionar(int fd, int paraEscrever, int espera, int &erro)
{
    if (fd < 0 || fd >= FD_SETSIZE) {
        erro = EBADF;
        return -1;
    }
    fd_set conjunto;
    FD_ZERO(&conjunto);
    FD_SET(fd, &conjunto);
    timeval agora = {0, 0};
    errno = 0;
    int prontos = select(fd + 1, paraEscrever ? nullptr : &conjunto,
                         paraEscrever ? &conjunto : nullptr, nullptr, espera ? nullptr : &agora);
    if (prontos < 0)
        erro = erroDaChamada();
    return prontos;
}

/*
 * Waits until a non-blocking descriptor can be read (or written), so that
 * the player sees no difference.  1 when it is worth trying again; 0, with
 * erro set, when it cannot wait: a failed select gives its own errno, and
 * one that returns with nothing ready, which it must not do without a time
 * limit, gives EIO.
 */
static int esperarDescritor(int fd, int paraEscrever, int &erro)
{
    for (;;) {
        int prontos = selecionar(fd, paraEscrever, 1, erro);
        if (prontos > 0)
            return 1;
        if (prontos == 0)
            erro = EIO;
        if (erro != EINTR)
            return 0;
    }
}

/*
 * 1 when the descriptor can take bytes now.  A blocking descriptor that
 * cannot (a pipe nobody reads, a terminal whose output is stopped) would
 * hold a write for ever, as a non-blocking one answers EAGAIN.
 */
static int prontoJa(int fd)
{
    for (;;) {
        int erro = 0;
        int prontos = selecionar(fd, 1, 0, erro);
        if (prontos >= 0)
            return prontos > 0;
        if (erro != EINTR)
            return 0;
    }
}

#if defined(__linux__)
#include <fcntl.h>
#include <sys/sysmacros.h>

/*
 * Terminals that stand for another one, chosen when they are opened:
 * /dev/tty (the opener's controlling terminal), /dev/console and /dev/tty0
 * (the current console), and /dev/ptmx, which a pty master also shows as
 * its device, and whose open makes a new pair.  Opened anew, they may name
 * another terminal than standard error's, or a new one nobody reads.
 */
static int ehMultiplexador(dev_t dispositivo)
{
    const unsigned int maior = major(dispositivo), menor = minor(dispositivo);
    return (maior == 5 && menor <= 2) || (maior == 4 && menor == 0);
}

/*
 * 1 when opening the descriptor anew through /proc gives the same object
 * with the same right to write: a pipe or FIFO, or a terminal that stands
 * for itself alone, on a descriptor open for writing.  Any other device is
 * never opened anew, since an open may do something of its own there (a
 * tape rewinds); a file never makes a write wait.
 */
static int reabreIgual(int fd, const struct stat &estado)
{
    const int modo = fcntl(fd, F_GETFL);
    if (modo < 0 || (modo & O_ACCMODE) == O_RDONLY)
        return 0;
    if (S_ISFIFO(estado.st_mode))
        return 1;
    return S_ISCHR(estado.st_mode) && !ehMultiplexador(estado.st_rdev) && isatty(fd);
}

/*
 * Linux lets a pipe or a terminal be opened anew through /proc, as a
 * description of its own, with flags of its own: non-blocking there, while
 * the descriptor the game was given keeps its flags, which it shares with
 * whoever else holds it.  Elsewhere the descriptor itself, as it is.
 */
static DestinoDaLinha destinoDaLinha(int fd)
{
    struct stat estado;
    if (fstat(fd, &estado) != 0)
        return {fd, 0, 0};
    if (S_ISSOCK(estado.st_mode))
        return {fd, 0, 1};
    if (!reabreIgual(fd, estado))
        return {fd, 0, 0};
    char caminho[32];
    std::snprintf(caminho, sizeof caminho, "/proc/self/fd/%d", fd);
    const int proprio = open(caminho, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (proprio < 0)
        return {fd, 0, 0};
    return {proprio, 1, 0};
}
#else
/* No other system opens a descriptor anew as itself: the descriptor it is. */
static DestinoDaLinha destinoDaLinha(int fd)
{
#if ENVIO_SEM_ESPERA
    struct stat estado;
    if (fstat(fd, &estado) == 0 && S_ISSOCK(estado.st_mode))
        return {fd, 0, 1};
#endif
    return {fd, 0, 0};
}
#endif

static void fecharDescritor(int fd) { close(fd); }
#endif

/* 1 for an error that only asks the caller to wait and try again. */
static int pedeEspera(int erro) { return erro == EAGAIN || erro == EWOULDBLOCK; }

/*
 * One read that gives bytes, or 0 at the end of the input, or -1 with erro
 * set when the input cannot be read.  An interrupted read is made again, and
 * one that would block waits for the input first.
 */
static long lerDaPlataforma(int fd, char *bytes, std::size_t tamanho, int &erro)
{
    for (;;) {
        long lidos = lerDescritor(fd, bytes, tamanho, erro);
        if (lidos >= 0)
            return lidos;
        if (erro == EINTR)
            continue;
        if (pedeEspera(erro) && esperarDescritor(fd, 0, erro))
            continue;
        return -1;
    }
}

/*
 * Writes every byte, through short writes and interruptions, and, when
 * comEspera is 1, through a descriptor that would block; enviar 1 sends to
 * a socket without waiting.  Returns 0, or the error number of the write
 * that failed for good (EIO for a write that took nothing, EAGAIN for one
 * that would block and may not wait).
 */
static int escreverNaPlataforma(int fd, const char *bytes, std::size_t tamanho, int comEspera,
                                int enviar)
{
    while (tamanho > 0) {
        int erro = 0;
        long escritos = escreverDescritor(fd, bytes, tamanho, enviar, erro);
        if (escritos > 0) {
            bytes += escritos;
            tamanho -= (std::size_t)escritos;
            continue;
        }
        if (escritos == 0)
            return EIO;
        if (erro == EINTR)
            continue;
        if (comEspera && pedeEspera(erro) && esperarDescritor(fd, 1, erro))
            continue;
        return erro;
    }
    return 0;
}

/*
 * Writes bytes only if the descriptor takes them now: 0, or the error of a
 * look that found it unable to (EAGAIN) or of the write.  A look alone
 * leaves a window: another writer may fill the pipe, or the terminal be
 * stopped, between it and the write.  The write goes where destinoDaLinha
 * says, which closes that window where it can.
 */
static int escreverSemEsperar(int fd, const char *bytes, std::size_t tamanho)
{
    if (!prontoJa(fd))
        return EAGAIN;
    const DestinoDaLinha destino = destinoDaLinha(fd);
    int erro = escreverNaPlataforma(destino.fd, bytes, tamanho, 0, destino.enviar);
    if (destino.aberto)
        fecharDescritor(destino.fd);
    return erro;
}

/* ===========================================================================
 * The console's state
 * ========================================================================= */

const std::size_t TAMANHO_ENTRADA = 1 << 16;

struct Consola {
    int entrada;             /* descriptor of the player's input */
    int saida;               /* descriptor of the game's output */
    int erros;               /* descriptor told why a run failed */
    int terminou;            /* a token read has found the input ended */
    int semMaisEntrada;      /* no byte will come again: end of input or a fault */
    int erroLeitura;         /* errno of the read that failed, or 0 */
    int erroEscrita;         /* errno of the write that failed, or 0 */
    int errosRecusados;      /* the error descriptor refused a line: it gets no more */
    std::size_t inicio, fim; /* the bytes read and not yet taken */
    char bytes[TAMANHO_ENTRADA];
};

static Consola consola;
SaidaPendente saidaPendente;

/* Reads from entrada and writes to saida, as at the start of a run. */
void ligarConsola(int entrada, int saida, int erros)
{
    consola.entrada = entrada;
    consola.saida = saida;
    consola.erros = erros;
    consola.terminou = 0;
    consola.semMaisEntrada = 0;
    consola.erroLeitura = 0;
    consola.erroEscrita = 0;
    consola.errosRecusados = 0;
    consola.inicio = 0;
    consola.fim = 0;
    saidaPendente.usados = 0;
}

/* ===========================================================================
 * Output
 * ========================================================================= */

/* No more input is taken: what is buffered is dropped, nothing more is read. */
static void pararEntrada()
{
    consola.semMaisEntrada = 1;
    consola.inicio = consola.fim;
}

/*
 * Writes bytes to the output descriptor.  Once a write has failed nothing
 * more is written, and the input stops, since no answer to what the game
 * asks could be seen any more.
 */
static void escreverTudo(const char *bytes, std::size_t tamanho)
{
    if (consola.erroEscrita != 0)
        return;
    consola.erroEscrita = escreverNaPlataforma(consola.saida, bytes, tamanho, 1, 0);
    if (consola.erroEscrita != 0)
        pararEntrada();
}

/* Writes out the buffered output so that it can be seen. */
static void descarregarSaida()
{
    if (saidaPendente.usados == 0)
        return;
    escreverTudo(saidaPendente.bytes, saidaPendente.usados);
    saidaPendente.usados = 0;
}

/* 1 once the output could not be written: nothing said now can be seen. */
static int saidaFalhou() { return consola.erroEscrita != 0; }

int podeEsperar()
{
    descarregarSaida();
    return !saidaFalhou();
}

/*
 * Writes bytes that do not fit in what is left of the output buffer: they
 * fill it and it goes out.  A rest smaller than the buffer starts it anew,
 * so a run of small texts goes out in whole buffers; a rest of a buffer's
 * size or more goes out at once, in one write of its own.
 */
void escreverAlemDoBuffer(const char *bytes, std::size_t tamanho)
{
    std::size_t cabem = TAMANHO_SAIDA - saidaPendente.usados;
    std::memcpy(saidaPendente.bytes + saidaPendente.usados, bytes, cabem);
    saidaPendente.usados = TAMANHO_SAIDA;
    descarregarSaida();
    bytes += cabem;
    tamanho -= cabem;
    if (tamanho >= TAMANHO_SAIDA) {
        escreverTudo(bytes, tamanho);
        return;
    }
    std::memcpy(saidaPendente.bytes, bytes, tamanho);
    saidaPendente.usados = tamanho;
}

/*
 * Writes a number in decimal: straight into the output buffer where the
 * longest number fits, as it does but once a buffer.  Written apart and
 * then copied, as any other text, a number cost a call of memcpy, and the
 * compilers inlined the buffer's slow path around it, saving five
 * registers a call: a turn writes four numbers, and costs 73 instructions
 * less this way with libstdc++ (556), 94 with libc++ (615), as callgrind
 * counts them in bench/bench.sh.
 */
void escreverNumero(int numero)
{
    const std::size_t MAIS_LONGO = 11; /* "-2147483648" */
    if (TAMANHO_SAIDA - saidaPendente.usados >= MAIS_LONGO) {
        char *const onde = saidaPendente.bytes + saidaPendente.usados;
        saidaPendente.usados +=
            (std::size_t)(std::to_chars(onde, onde + MAIS_LONGO, numero).ptr - onde);
        return;
    }
    char digitos[MAIS_LONGO];
    std::to_chars_result escrito = std::to_chars(digitos, digitos + sizeof digitos, numero);
    escreverBytes(digitos, (std::size_t)(escrito.ptr - digitos));
}

/* ===========================================================================
 * Input
 * ========================================================================= */

/*
 * Fills the empty input buffer with what the next read gives.  The output
 * goes out first, every time: the read may wait for the player, who must see
 * the question.  A scripted session still writes whole buffers, since its
 * answers come in large reads.  The end of the input, and any read that
 * fails for good, leaves the input ended for the rest of the run: on a
 * terminal a second Ctrl-D must not be asked for.
 */
static void encherEntrada()
{
    descarregarSaida();
    if (consola.semMaisEntrada)
        return;
    int erro = 0;
    long lidos = lerDaPlataforma(consola.entrada, consola.bytes, sizeof consola.bytes, erro);
    if (lidos > 0) {
        consola.inicio = 0;
        consola.fim = (std::size_t)lidos;
        return;
    }
    if (lidos < 0)
        consola.erroLeitura = erro;
    pararEntrada();
}

/*
 * The refill stays out of line: folded into espreitar below, it makes
 * espreitar too large for clang to inline in the loops that take every byte
 * typed, and a turn then costs a call per byte.
 */
#if defined(__GNUC__)
#define FORA_DE_LINHA __attribute__((noinline))
#elif defined(_MSC_VER)
#define FORA_DE_LINHA __declspec(noinline)
#else
#define FORA_DE_LINHA
#endif

/* The next input byte once the buffer is empty: it reads more, or ends. */
FORA_DE_LINHA static int espreitarAlemDoBuffer()
{
    encherEntrada();
    if (consola.inicio == consola.fim)
        return FIM;
    return (unsigned char)consola.bytes[consola.inicio];
}

/* Looks at the next input byte without taking it, or FIM; it may wait. */
static inline int espreitar()
{
    if (consola.inicio != consola.fim)
        return (unsigned char)consola.bytes[consola.inicio];
    return espreitarAlemDoBuffer();
}

/* Takes the byte that espreitar showed. */
static void avancar() { consola.inicio++; }

/* The whitespace of a formatted read: blank, tab, and line and page ends. */
static int ehEspaco(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static int ehDigito(int c) { return c >= '0' && c <= '9'; }

/*
 * Takes bytes while they are whitespace (espacos 1) or while they are not
 * (espacos 0), and shows the first byte left, or the end of the input.
 */
static int saltar(int espacos)
{
    int c = espreitar();
    while (c != FIM && ehEspaco(c) == espacos) {
        avancar();
        c = espreitar();
    }
    return c;
}

/* Skips to the next token; at the end of the input, remembers it. */
static int inicioDoToken()
{
    int c = saltar(1);
    if (c == FIM)
        consola.terminou = 1;
    return c;
}

/*
 * Reads an optional sign and the longest run of digits after it, leaving
 * whatever follows for the next read.  A number beyond the range of an int
 * saturates at its limit, which no menu option or room index reaches.  A
 * token that does not start with a number is taken whole.
 */
Leitura lerInteiro(int &numero)
{
    int c = inicioDoToken();
    if (c == FIM)
        return FIM;
    int negativo = 0;
    if (c == '+' || c == '-') {
        negativo = c == '-';
        avancar();
        c = espreitar();
    }
    if (!ehDigito(c)) {
        saltar(0);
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
    int c = inicioDoToken();
    if (c == FIM)
        return FIM;
    int n = 0;
    while (c != FIM && !ehEspaco(c)) {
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
 * The end of a run
 * ========================================================================= */

/*
 * Writes one line to the error descriptor: what could not be done, and why.
 * The run is over by then, so nothing may wait: the line goes out only when
 * the descriptor can take it now, through short writes and interruptions,
 * and a descriptor that cannot, or fails, loses it and every line after it.
 * The run ends with status 1 all the same.
 */
static void relatarErro(const char *oQue, int erro)
{
    if (consola.errosRecusados)
        return;
    char linha[256];
    int n = std::snprintf(linha, sizeof linha, "brelvina: %s: %s\n", oQue, std::strerror(erro));
    if (n <= 0)
        return;
    std::size_t tamanho = (std::size_t)n < sizeof linha ? (std::size_t)n : sizeof linha - 1;
    if (escreverSemEsperar(consola.erros, linha, tamanho) != 0)
        consola.errosRecusados = 1;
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
