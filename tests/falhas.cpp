// SPDX-License-Identifier: BSD-2-Clause
/*
 * Faults made to order for the console's calls; falhas.h says what the
 * schedules mean and what is checked.
 */
#include "falhas.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using FnLer = ssize_t (*)(int, void *, size_t);
using FnEscrever = ssize_t (*)(int, const void *, size_t);
using FnSelect = int (*)(int, fd_set *, fd_set *, fd_set *, timeval *);
using FnPoll = int (*)(pollfd *, nfds_t, int);
using FnAbrir = FILE *(*)(const char *, const char *);
using FnLinha = char *(*)(char *, int, FILE *);
using FnFechar = int (*)(FILE *);
using FnAbrirDescritor = int (*)(const char *, int, ...);
using FnEnviar = ssize_t (*)(int, const void *, size_t, int);
using FnEstado = int (*)(int, struct stat *);

/* The C library's own calls, found once. */
struct Reais {
    FnLer ler;
    FnEscrever escrever;
    FnSelect select;
    FnPoll poll;
    FnAbrir abrir;
    FnLinha linha;
    FnFechar fechar;
    FnFechar erroDoFicheiro;
    FnAbrirDescritor abrirDescritor;
    FnEnviar enviar;
    FnEstado estado;
};

template <typename Fn> Fn real(const char *nome)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, nome));
}

Reais &reais()
{
    static Reais r = {
        real<FnLer>("read"),      real<FnEscrever>("write"), real<FnSelect>("select"),
        real<FnPoll>("poll"),     real<FnAbrir>("fopen"),    real<FnLinha>("fgets"),
        real<FnFechar>("fclose"), real<FnFechar>("ferror"),  real<FnAbrirDescritor>("open"),
        real<FnEnviar>("send"),   real<FnEstado>("fstat"),
    };
    return r;
}

/* The level file, the one file the game opens, by the name it opens it by. */
const char *const FICHEIRO_DE_NIVEIS = "brelvina.cfg";

/* One kind of call's schedule and where it stands. */
struct Passos {
    char letras[FALHAS_PASSOS];
    std::size_t passo;
    int interrompida; /* the EINTR or EAGAIN of this step was given */
};

/* What a descriptor that may be waited on owes between its calls. */
struct Vigiado {
    int fd;
    int prontoPendente; /* an EAGAIN step promised its next wait "ready" */
    int esperaDevida;   /* a call was answered EAGAIN and not waited for since */
};

/* Everything the library knows of a run; nothing is watched until armed. */
struct Estado {
    int armado = 0;
    Vigiado entrada = {-1, 0, 0};
    Vigiado saida = {-1, 0, 0};
    int erros = -1;
    int outrosErros = -1; /* the error descriptor opened anew, for its line */
    Passos leituras = {};
    Passos escritas = {};
    Passos esperas = {};
    Passos linhasDeErro = {};
    Passos ficheiro = {};   /* the level file's open, line reads and close */
    FILE *aberto = nullptr; /* the level file while the game has it open */
    int linhaFalhou = 0;    /* a line read of it failed: ferror must say so */
    int entradaParada = 0;  /* the input ended or failed */
    int errosRecusados = 0; /* the error descriptor failed, was not ready or said EAGAIN */
    int saidaFalhou = 0;
    int erroDuro = 0;
    const char *violacao = nullptr;
    int registo = -1; /* the log's descriptor, or -1 */
    unsigned int chamadas = 0;
    unsigned int esperasFeitas = 0; /* waits on the input or the output */
    int outroDispositivo = 0;       /* fstat of the error descriptor tells dispositivo */
    dev_t dispositivo = 0;
    int erroAoReabrir = 0; /* the errno its open anew fails with, or 0 */
};

Estado estado;

int definirPassos(Passos &passos, const char *letras)
{
    std::memset(&passos, 0, sizeof passos);
    if (letras == nullptr)
        return 1;
    if (std::strlen(letras) >= sizeof passos.letras)
        return 0;
    std::strcpy(passos.letras, letras);
    return 1;
}

/*
 * The step for this call.  An EINTR step, and for reads and writes an
 * EAGAIN step, is given once, and the call made again after it is the real
 * one; a Y step is an EINTR, and the call made again after it is the Y; a
 * starred step never ends.
 */
char proximoPasso(Passos &passos, int eEspera)
{
    if (passos.letras[passos.passo] == '\0')
        return '.';
    char passo = passos.letras[passos.passo];
    const int estrela = passos.letras[passos.passo + 1] == '*';
    const int repete = passo == 'i' || passo == 'Y' || (passo == 'a' && !eEspera);
    if (repete && !passos.interrompida) {
        passos.interrompida = 1;
        return passo == 'Y' ? 'i' : passo;
    }
    passos.interrompida = 0;
    if (!estrela)
        passos.passo++;
    return repete && passo != 'Y' ? '.' : passo;
}

/*
 * What the step X fails with: -1, and errno left at 0; and the step Y:
 * -1, and errno left as it stands.  No errno has these values, so here they
 * stand for those failures until errno is set.
 */
const int SEM_ERRNO = -1;
const int ERRNO_VELHO = -2;

/* errno as a failed call leaves it. */
int errnoDeixado(int erro)
{
    if (erro == SEM_ERRNO)
        return 0;
    return erro == ERRNO_VELHO ? errno : erro;
}

/* The errno a step fails with before the real call, or 0. */
int erroDoPasso(char passo)
{
    switch (passo) {
    case 'i':
        return EINTR;
    case 'a':
        return EAGAIN;
    case 'E':
        return EIO;
    case 'N':
        return ENOSPC;
    case 'P':
        return EPIPE;
    case 'B':
        return EBADF;
    case 'R':
        return EPERM;
    case 'X':
        return SEM_ERRNO;
    case 'Y':
        return ERRNO_VELHO;
    case 'M':
        return EMFILE;
    case 'A':
        return EACCES;
    default:
        return 0;
    }
}

/* The count a short step leaves of tamanho. */
std::size_t medida(char passo, std::size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    if (passo == '1')
        return 1;
    if (passo == 'h')
        return 1 + (std::size_t)(estado.chamadas * 2654435761u) % tamanho;
    return tamanho;
}

void registar(const char *tipo, int fd, std::size_t pedido, long resultado, int erro)
{
    if (estado.registo < 0)
        return;
    char linha[128];
    int n =
        std::snprintf(linha, sizeof linha, "%s %d %zu %ld %d\n", tipo, fd, pedido, resultado, erro);
    if (n > 0)
        reais().escrever(estado.registo, linha, (std::size_t)n);
}

void violar(const char *promessa)
{
    if (estado.violacao == nullptr)
        estado.violacao = promessa;
    if (estado.registo >= 0) {
        char linha[160];
        int n = std::snprintf(linha, sizeof linha, "violacao: %s\n", promessa);
        if (n > 0)
            reais().escrever(estado.registo, linha, (std::size_t)n);
    }
}

int ehPassageiro(int erro) { return erro == EINTR || erro == EAGAIN || erro == EWOULDBLOCK; }

int ehEagain(int erro) { return erro == EAGAIN || erro == EWOULDBLOCK; }

/* What a result means for the promises that follow. */
void notarLeitura(long resultado, std::size_t, int erro)
{
    if (resultado == 0 || (resultado < 0 && !ehPassageiro(erro)))
        estado.entradaParada = 1;
    if (resultado < 0 && !ehPassageiro(erro))
        estado.erroDuro = 1;
}

/* A write that takes nothing of a count is a failure to the console. */
void notarEscrita(long resultado, std::size_t tamanho, int erro)
{
    if ((resultado < 0 && !ehPassageiro(erro)) || (resultado == 0 && tamanho > 0)) {
        estado.saidaFalhou = 1;
        estado.erroDuro = 1;
    }
}

/*
 * A line the error descriptor did not take whole (it failed, took nothing,
 * or would block) is the last: a second try could wait.
 */
void notarLinhaDeErro(long resultado, std::size_t tamanho, int erro)
{
    if ((resultado < 0 && erro != EINTR) || (resultado == 0 && tamanho > 0))
        estado.errosRecusados = 1;
}

/*
 * A wait that fails, or that comes back with nothing ready, is the end of
 * its descriptor for the console.
 */
void notarEspera(const Vigiado &vigiado, long resultado, int erro)
{
    if (resultado > 0 || (resultado < 0 && erro == EINTR))
        return;
    estado.erroDuro = 1;
    if (&vigiado == &estado.entrada)
        estado.entradaParada = 1;
    else
        estado.saidaFalhou = 1;
}

/*
 * One watched read or write: its step of the schedule, the real call on
 * what the step leaves of the count, and the log line.
 */
template <typename Real>
ssize_t chamar(const char *tipo, int fd, std::size_t tamanho, Passos &passos, Vigiado *vigiado,
               void (*notar)(long, std::size_t, int), Real real)
{
    estado.chamadas++;
    if (vigiado != nullptr && vigiado->esperaDevida)
        violar("EAGAIN sem espera antes da chamada seguinte: a consola gira");
    char passo = proximoPasso(passos, 0);
    int erro = erroDoPasso(passo);
    ssize_t resultado = -1;
    if (passo == 'a' && vigiado != nullptr)
        vigiado->prontoPendente = 1;
    if (passo == '0') {
        resultado = 0;
    } else if (erro == 0) {
        if (passo == 'z')
            errno = EAGAIN;
        resultado = real(medida(passo, tamanho));
        erro = resultado < 0 ? errno : 0;
    }
    if (vigiado != nullptr)
        vigiado->esperaDevida = resultado < 0 && ehEagain(erro);
    notar(resultado, tamanho, erro);
    registar(tipo, fd, tamanho, resultado, errnoDeixado(erro));
    if (resultado < 0)
        errno = errnoDeixado(erro);
    return resultado;
}

/*
 * A wait's answer by its step: 0 or 1 when the step gives it, -1 with erro
 * set when the step fails it, and the real call otherwise.  z leaves errno
 * at EAGAIN, as after a read or write.
 */
template <typename Real> int responderEspera(char passo, int pronto, int &erro, Real real)
{
    erro = erroDoPasso(passo);
    if (passo == 'z')
        errno = EAGAIN;
    if (passo == '0')
        return 0;
    if (passo == '1' || passo == 'h' || (erro == 0 && pronto))
        return 1;
    if (erro != 0)
        return -1;
    int resposta = real();
    erro = resposta < 0 ? errno : 0;
    return resposta;
}

/*
 * A wait on the input or the output: checked, then answered by its step,
 * by the ready answer an EAGAIN step promised it, or by the real call.
 */
template <typename Real> int esperar(Vigiado &vigiado, Real real)
{
    if (estado.saidaFalhou)
        violar("espera depois de uma escrita falhar");
    else if (&vigiado == &estado.entrada && estado.entradaParada)
        violar("espera pela entrada depois de ela parar");
    vigiado.esperaDevida = 0;
    estado.esperasFeitas++;
    const int prometido = vigiado.prontoPendente;
    vigiado.prontoPendente = 0;
    int erro = 0;
    int resposta = responderEspera(proximoPasso(estado.esperas, 1), prometido, erro, real);
    notarEspera(vigiado, resposta, erro);
    registar("wait", vigiado.fd, 0, resposta, errnoDeixado(erro));
    if (resposta < 0)
        errno = errnoDeixado(erro);
    return resposta;
}

/* A call on the error descriptor after it refused a line. */
void verificarErros()
{
    if (estado.errosRecusados)
        violar("linha de erro depois de o descritor de erros a recusar");
}

/*
 * The check that the error descriptor can take a line now: a select with a
 * time limit of zero, which takes its step from the error line's schedule.
 * An answer other than ready refuses the line.
 */
template <typename Real> int verificarProntoParaErros(Real real)
{
    verificarErros();
    int erro = 0;
    int resposta = responderEspera(proximoPasso(estado.linhasDeErro, 1), 0, erro, real);
    if (resposta == 0 || (resposta < 0 && erro != EINTR))
        estado.errosRecusados = 1;
    registar("check", estado.erros, 0, resposta, errnoDeixado(erro));
    if (resposta < 0)
        errno = errnoDeixado(erro);
    return resposta;
}

/*
 * The log, on a descriptor above the standard three: with one of them
 * closed, open would give its number, and the game would read, write or
 * check the log in its place.
 */
int abrirRegisto(const char *caminho)
{
    int fd = open(caminho, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || fd > 2)
        return fd;
    int alto = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return alto;
}

void armarPeloAmbiente() __attribute__((constructor));

void armarPeloAmbiente()
{
    const char *registo = std::getenv("BRELVINA_FALHAS_REGISTO");
    const AgendasDeFalhas agendas = {
        std::getenv("BRELVINA_FALHAS_LER"), std::getenv("BRELVINA_FALHAS_ESCREVER"),
        std::getenv("BRELVINA_FALHAS_ESPERAR"), std::getenv("BRELVINA_FALHAS_ERROS"),
        std::getenv("BRELVINA_FALHAS_FICHEIRO")};
    if (registo == nullptr && agendas.leituras == nullptr && agendas.escritas == nullptr &&
        agendas.esperas == nullptr && agendas.erros == nullptr && agendas.ficheiro == nullptr)
        return;
    if (!falhasArmar(0, 1, 2, agendas)) {
        static const char recusa[] = "falhas: a schedule is longer than this library holds\n";
        reais().escrever(2, recusa, sizeof recusa - 1);
        _exit(125);
    }
    if (registo != nullptr)
        estado.registo = abrirRegisto(registo);
    unsigned int maior = 0, menor = 0;
    const char *dispositivo = std::getenv("BRELVINA_FALHAS_DISPOSITIVO");
    if (dispositivo != nullptr && std::sscanf(dispositivo, "%u:%u", &maior, &menor) == 2) {
        estado.outroDispositivo = 1;
        estado.dispositivo = makedev(maior, menor);
    }
    const char *reabrir = std::getenv("BRELVINA_FALHAS_REABRIR");
    if (reabrir != nullptr)
        estado.erroAoReabrir = errnoDeixado(erroDoPasso(reabrir[0]));
}

} // namespace

int falhasArmar(int entrada, int saida, int erros, const AgendasDeFalhas &agendas)
{
    reais();
    estado.armado = 0;
    if (!definirPassos(estado.leituras, agendas.leituras) ||
        !definirPassos(estado.escritas, agendas.escritas) ||
        !definirPassos(estado.esperas, agendas.esperas) ||
        !definirPassos(estado.linhasDeErro, agendas.erros) ||
        !definirPassos(estado.ficheiro, agendas.ficheiro))
        return 0;
    estado.entrada = {entrada, 0, 0};
    estado.saida = {saida, 0, 0};
    estado.erros = erros;
    estado.outrosErros = -1;
    estado.entradaParada = 0;
    estado.errosRecusados = 0;
    estado.saidaFalhou = 0;
    estado.erroDuro = 0;
    estado.violacao = nullptr;
    estado.chamadas = 0;
    estado.esperasFeitas = 0;
    estado.aberto = nullptr;
    estado.linhaFalhou = 0;
    estado.armado = 1;
    return 1;
}

void falhasDesarmar() { estado.armado = 0; }

int falhasErroDuro() { return estado.erroDuro; }

const char *falhasViolacao() { return estado.violacao; }

unsigned int falhasEsperas() { return estado.esperasFeitas; }

/* ---- The calls themselves ------------------------------------------------ */

extern "C" ssize_t read(int fd, void *bytes, size_t tamanho)
{
    if (!estado.armado || fd != estado.entrada.fd)
        return reais().ler(fd, bytes, tamanho);
    if (estado.saidaFalhou)
        violar("leitura depois de uma escrita falhar");
    else if (estado.entradaParada)
        violar("leitura depois de a entrada parar");
    return chamar("read", fd, tamanho, estado.leituras, &estado.entrada, notarLeitura,
                  [&](std::size_t n) { return reais().ler(fd, bytes, n); });
}

extern "C" ssize_t write(int fd, const void *bytes, size_t tamanho)
{
    auto real = [&](std::size_t n) { return reais().escrever(fd, bytes, n); };
    if (estado.armado && fd == estado.saida.fd) {
        if (estado.saidaFalhou)
            violar("escrita depois de uma escrita falhar");
        return chamar("write", fd, tamanho, estado.escritas, &estado.saida, notarEscrita, real);
    }
    if (estado.armado && (fd == estado.erros || fd == estado.outrosErros)) {
        verificarErros();
        return chamar("error", fd, tamanho, estado.linhasDeErro, nullptr, notarLinhaDeErro, real);
    }
    return real(tamanho);
}

/*
 * The line on a socket as standard error, sent without a wait: the same
 * steps as its writes.
 */
extern "C" ssize_t send(int fd, const void *bytes, size_t tamanho, int opcoes)
{
    auto real = [&](std::size_t n) { return reais().enviar(fd, bytes, n, opcoes); };
    if (!estado.armado || fd != estado.erros)
        return real(tamanho);
    verificarErros();
    return chamar("error", fd, tamanho, estado.linhasDeErro, nullptr, notarLinhaDeErro, real);
}

extern "C" int select(int nfds, fd_set *leitura, fd_set *escrita, fd_set *excecao, timeval *limite)
{
    auto real = [&]() { return reais().select(nfds, leitura, escrita, excecao, limite); };
    if (estado.armado && nfds > FD_SETSIZE)
        violar("select sobre mais descritores do que um conjunto tem");
    auto pedido = [&](int fd, fd_set *conjunto) {
        return estado.armado && fd >= 0 && fd < nfds && conjunto != nullptr &&
               FD_ISSET(fd, conjunto);
    };
    const bool agora = limite != nullptr && limite->tv_sec == 0 && limite->tv_usec == 0;
    if (pedido(estado.erros, escrita) && agora && leitura == nullptr)
        return verificarProntoParaErros(real);
    if (pedido(estado.erros, leitura) || pedido(estado.erros, escrita))
        violar("espera pelo descritor de erros");
    if (pedido(estado.entrada.fd, leitura))
        return esperar(estado.entrada, real);
    if (pedido(estado.saida.fd, escrita))
        return esperar(estado.saida, real);
    return real();
}

/*
 * The error descriptor opened anew through /proc, as the console writes its
 * line there, is watched as the error descriptor itself.
 */
extern "C" int open(const char *caminho, int modo, ...)
{
    int permissoes = 0;
    if ((modo & O_CREAT) != 0 || (modo & O_TMPFILE) == O_TMPFILE) {
        va_list argumentos;
        va_start(argumentos, modo);
        permissoes = va_arg(argumentos, int);
        va_end(argumentos);
    }
    char proprio[32] = "";
    if (estado.armado && estado.erros >= 0)
        std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", estado.erros);
    const int reaberto = proprio[0] != '\0' && std::strcmp(caminho, proprio) == 0;
    if (reaberto && estado.erroAoReabrir != 0) {
        registar("reopen", estado.erros, 0, -1, estado.erroAoReabrir);
        errno = estado.erroAoReabrir;
        return -1;
    }
    const int fd = reais().abrirDescritor(caminho, modo, permissoes);
    if (reaberto && fd >= 0) {
        estado.outrosErros = fd;
        registar("reopen", estado.erros, 0, fd, 0);
    }
    return fd;
}

/*
 * The error descriptor's device number, as fstat tells it, is the one
 * BRELVINA_FALHAS_DISPOSITIVO names, where it names one: so a test can put
 * any terminal's number on a real terminal.
 */
extern "C" int fstat(int fd, struct stat *info)
{
    const int feito = reais().estado(fd, info);
    if (feito == 0 && estado.armado && estado.outroDispositivo && fd == estado.erros)
        info->st_rdev = estado.dispositivo;
    return feito;
}

/*
 * The console waits with select alone: poll answers POLLNVAL for a terminal
 * on macOS, so a console that called it would spin there.
 */
extern "C" int poll(pollfd *fds, nfds_t n, int limite)
{
    if (estado.armado)
        violar("poll, que a consola nao chama");
    return reais().poll(fds, n, limite);
}

/* ---- The level file ------------------------------------------------------- */

namespace {

/* The step of the level file's next call, and the errno it fails with, or 0. */
int passoDoFicheiro(char &passo)
{
    estado.chamadas++;
    passo = proximoPasso(estado.ficheiro, 0);
    return erroDoPasso(passo);
}

/* A failed call of the level file leaves errno as its step says. */
void falharComo(int erro) { errno = errnoDeixado(erro); }

/*
 * 1 for the level file while the game has it open.  The library's own
 * state says so: the C library declares these streams never null, so a
 * stream is not compared with null here.
 */
int ehOFicheiroDeNiveis(FILE *ficheiro)
{
    return estado.armado && estado.aberto != nullptr && ficheiro == estado.aberto;
}

} // namespace

extern "C" FILE *fopen(const char *nome, const char *modo)
{
    if (!estado.armado || std::strcmp(nome, FICHEIRO_DE_NIVEIS) != 0)
        return reais().abrir(nome, modo);
    if (estado.aberto != nullptr)
        violar("o ficheiro de niveis aberto de novo antes de fechado");
    if (estado.saidaFalhou)
        violar("o ficheiro de niveis aberto depois de uma escrita falhar");
    char passo;
    int erro = passoDoFicheiro(passo);
    FILE *ficheiro = nullptr;
    if (erro == 0 && passo != '0')
        ficheiro = reais().abrir(nome, modo);
    else
        falharComo(erro != 0 ? erro : ENOENT);
    const int errnoDaAbertura = errno;
    estado.aberto = ficheiro;
    estado.linhaFalhou = 0;
    registar("fopen", ficheiro != nullptr ? fileno(ficheiro) : -1, 0, ficheiro != nullptr ? 0 : -1,
             ficheiro != nullptr ? 0 : errnoDaAbertura);
    errno = errnoDaAbertura;
    return ficheiro;
}

extern "C" char *fgets(char *linha, int tamanho, FILE *ficheiro)
{
    if (!ehOFicheiroDeNiveis(ficheiro))
        return reais().linha(linha, tamanho, ficheiro);
    char passo;
    int erro = passoDoFicheiro(passo);
    char *lida = nullptr;
    int falhou = erro != 0;
    if (falhou) {
        estado.linhaFalhou = 1;
        falharComo(erro);
    } else if (passo != '0') {
        errno = 0;
        lida = reais().linha(linha, tamanho, ficheiro);
        /* a real read that failed, as the stream says, is logged with its errno */
        falhou = lida == nullptr && reais().erroDoFicheiro(ficheiro) != 0;
        erro = falhou ? errno : 0;
    }
    const int errnoDaLeitura = errno;
    registar("fgets", fileno(ficheiro), (std::size_t)tamanho,
             lida != nullptr ? (long)std::strlen(lida)
             : falhou        ? -1
                             : 0,
             falhou ? errnoDeixado(erro) : 0);
    errno = errnoDaLeitura;
    return lida;
}

/* A line read that failed here is an error of the stream, as a real one is. */
extern "C" int ferror(FILE *ficheiro) noexcept
{
    const int real = reais().erroDoFicheiro(ficheiro);
    if (ehOFicheiroDeNiveis(ficheiro) && estado.linhaFalhou)
        return 1;
    return real;
}

/* A close that fails still lets the file go, as the C library's does. */
extern "C" int fclose(FILE *ficheiro)
{
    if (!ehOFicheiroDeNiveis(ficheiro))
        return reais().fechar(ficheiro);
    char passo;
    int erro = passoDoFicheiro(passo);
    const int fd = fileno(ficheiro);
    int resultado = reais().fechar(ficheiro);
    estado.aberto = nullptr;
    if (erro != 0) {
        resultado = EOF;
        falharComo(erro);
    }
    const int errnoDoFecho = errno;
    registar("fclose", fd, 0, resultado, resultado != 0 ? errnoDeixado(erro) : 0);
    errno = errnoDoFecho;
    return resultado;
}
