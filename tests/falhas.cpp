// SPDX-License-Identifier: BSD-2-Clause
/*
 * Faults made to order for the console's calls; falhas.h says what the
 * schedules mean and what is checked.
 */
#include "falhas.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

using FnLer = ssize_t (*)(int, void *, size_t);
using FnEscrever = ssize_t (*)(int, const void *, size_t);
using FnSelect = int (*)(int, fd_set *, fd_set *, fd_set *, timeval *);
using FnPoll = int (*)(pollfd *, nfds_t, int);

/* The C library's own calls, found once. */
struct Reais {
    FnLer ler;
    FnEscrever escrever;
    FnSelect select;
    FnPoll poll;
};

Reais &reais()
{
    static Reais r = {
        reinterpret_cast<FnLer>(dlsym(RTLD_NEXT, "read")),
        reinterpret_cast<FnEscrever>(dlsym(RTLD_NEXT, "write")),
        reinterpret_cast<FnSelect>(dlsym(RTLD_NEXT, "select")),
        reinterpret_cast<FnPoll>(dlsym(RTLD_NEXT, "poll")),
    };
    return r;
}

const std::size_t PASSOS = 8192;

/* One kind of call's schedule and where it stands. */
struct Agenda {
    char passos[PASSOS];
    std::size_t passo;
    int interrompida; /* the EINTR or EAGAIN of this step was given */
};

struct Estado {
    int armado;
    int entrada;
    int saida;
    Agenda leituras;
    Agenda escritas;
    Agenda esperas;
    int prontoPendente; /* an EAGAIN was given: the next wait is answered */
    int entradaParada;  /* the input ended or failed */
    int saidaFalhou;
    int erroDuro;
    const char *violacao;
    int registo; /* the log's descriptor, or -1 */
    unsigned int chamadas;
};

Estado estado = {0, -1, -1, {}, {}, {}, 0, 0, 0, 0, nullptr, -1, 0};

void definirAgenda(Agenda &agenda, const char *passos)
{
    std::memset(&agenda, 0, sizeof agenda);
    if (passos != nullptr)
        std::snprintf(agenda.passos, sizeof agenda.passos, "%s", passos);
}

/*
 * The step for this call.  An EINTR or EAGAIN step is given once, and the
 * call made again after it is the real one; a starred step never ends.
 */
char proximoPasso(Agenda &agenda)
{
    std::size_t comprimento = std::strlen(agenda.passos);
    if (agenda.passo >= comprimento)
        return '.';
    char passo = agenda.passos[agenda.passo];
    const int estrela = agenda.passos[agenda.passo + 1] == '*';
    const int interrompe = passo == 'i' || passo == 'a';
    if (interrompe && !agenda.interrompida) {
        agenda.interrompida = 1;
        return passo;
    }
    agenda.interrompida = 0;
    if (!estrela)
        agenda.passo++;
    return interrompe ? '.' : passo;
}

int erroDoPasso(char passo)
{
    switch (passo) {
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

int ehParaEsperar(int erro) { return erro == EINTR || erro == EAGAIN || erro == EWOULDBLOCK; }

/* What a result means for the promises that follow. */
void notarLeitura(long resultado, int erro)
{
    if (resultado == 0 || (resultado < 0 && !ehParaEsperar(erro)))
        estado.entradaParada = 1;
    if (resultado < 0 && !ehParaEsperar(erro))
        estado.erroDuro = 1;
}

void notarEscrita(long resultado, int erro)
{
    if (resultado < 0 && !ehParaEsperar(erro)) {
        estado.saidaFalhou = 1;
        estado.erroDuro = 1;
    }
}

/*
 * Gives a step that fails before the real call, as the call's result:
 * -1 with errno set, or 0 when the real call is to be made.
 */
int falharAntes(char passo, int &erro)
{
    erro = erroDoPasso(passo);
    if (passo == 'i')
        erro = EINTR;
    if (passo == 'a') {
        erro = EAGAIN;
        estado.prontoPendente = 1;
    }
    return erro != 0;
}

/* A wait on the watched descriptors: checked, perhaps interrupted or answered. */
int esperaVigiada(int paraEntrada, int &erro)
{
    if (estado.saidaFalhou)
        violar("espera depois de uma escrita falhar");
    else if (paraEntrada && estado.entradaParada)
        violar("espera pela entrada depois de ela parar");
    char passo = proximoPasso(estado.esperas);
    erro = 0;
    if (passo == 'i') {
        erro = EINTR;
        return -1;
    }
    if (estado.prontoPendente) {
        estado.prontoPendente = 0;
        return 1;
    }
    return 0;
}

/*
 * One watched read or write: its step of the schedule, the real call on
 * what the step leaves of the count, and the log line.
 */
template <typename Real>
ssize_t chamar(const char *tipo, int fd, std::size_t tamanho, Agenda &agenda,
               void (*notar)(long, int), Real real)
{
    char passo = proximoPasso(agenda);
    int erro = 0;
    ssize_t resultado = -1;
    if (!falharAntes(passo, erro)) {
        if (passo == 'z')
            errno = EAGAIN;
        resultado = real(medida(passo, tamanho));
        erro = resultado < 0 ? errno : 0;
    }
    notar(resultado, erro);
    registar(tipo, fd, tamanho, resultado, erro);
    if (resultado < 0)
        errno = erro;
    return resultado;
}

void armarPeloAmbiente() __attribute__((constructor));

void armarPeloAmbiente()
{
    const char *registo = std::getenv("BRELVINA_FALHAS_REGISTO");
    const char *leituras = std::getenv("BRELVINA_FALHAS_LER");
    const char *escritas = std::getenv("BRELVINA_FALHAS_ESCREVER");
    const char *esperas = std::getenv("BRELVINA_FALHAS_ESPERAR");
    if (registo == nullptr && leituras == nullptr && escritas == nullptr && esperas == nullptr)
        return;
    falhasArmar(0, 1, leituras, escritas, esperas);
    if (registo != nullptr)
        estado.registo = open(registo, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

} // namespace

void falhasArmar(int entrada, int saida, const char *leituras, const char *escritas,
                 const char *esperas)
{
    reais();
    estado.entrada = entrada;
    estado.saida = saida;
    definirAgenda(estado.leituras, leituras);
    definirAgenda(estado.escritas, escritas);
    definirAgenda(estado.esperas, esperas);
    estado.prontoPendente = 0;
    estado.entradaParada = 0;
    estado.saidaFalhou = 0;
    estado.erroDuro = 0;
    estado.violacao = nullptr;
    estado.chamadas = 0;
    estado.armado = 1;
}

void falhasDesarmar() { estado.armado = 0; }

int falhasErroDuro() { return estado.erroDuro; }

const char *falhasViolacao() { return estado.violacao; }

/* ---- The calls themselves ------------------------------------------------ */

extern "C" ssize_t read(int fd, void *bytes, size_t tamanho)
{
    if (!estado.armado || fd != estado.entrada)
        return reais().ler(fd, bytes, tamanho);
    estado.chamadas++;
    if (estado.saidaFalhou)
        violar("leitura depois de uma escrita falhar");
    else if (estado.entradaParada)
        violar("leitura depois de a entrada parar");
    return chamar("read", fd, tamanho, estado.leituras, notarLeitura,
                  [&](std::size_t n) { return reais().ler(fd, bytes, n); });
}

extern "C" ssize_t write(int fd, const void *bytes, size_t tamanho)
{
    if (!estado.armado || fd != estado.saida)
        return reais().escrever(fd, bytes, tamanho);
    estado.chamadas++;
    if (estado.saidaFalhou)
        violar("escrita depois de uma escrita falhar");
    return chamar("write", fd, tamanho, estado.escritas, notarEscrita,
                  [&](std::size_t n) { return reais().escrever(fd, bytes, n); });
}

extern "C" int select(int nfds, fd_set *leitura, fd_set *escrita, fd_set *excecao, timeval *limite)
{
    const int entrada = estado.armado && estado.entrada >= 0 && estado.entrada < nfds &&
                        leitura != nullptr && FD_ISSET(estado.entrada, leitura);
    const int saida = estado.armado && estado.saida >= 0 && estado.saida < nfds &&
                      escrita != nullptr && FD_ISSET(estado.saida, escrita);
    if (!entrada && !saida)
        return reais().select(nfds, leitura, escrita, excecao, limite);
    int erro = 0;
    int resposta = esperaVigiada(entrada, erro);
    if (resposta == 0)
        resposta = reais().select(nfds, leitura, escrita, excecao, limite);
    else if (resposta < 0)
        errno = erro;
    registar("wait", entrada ? estado.entrada : estado.saida, 0, resposta, erro);
    return resposta;
}

/* The C library declares poll's array as written only, which it is not. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
extern "C" int poll(pollfd *fds, nfds_t n, int limite)
{
    int vigiado = -1;
    for (nfds_t i = 0; i < n && estado.armado; i++)
        if (fds[i].fd == estado.entrada || fds[i].fd == estado.saida)
            vigiado = (int)i;
    if (vigiado < 0 || limite == 0)
        return reais().poll(fds, n, limite);
    int erro = 0;
    int resposta = esperaVigiada(fds[vigiado].fd == estado.entrada, erro);
    if (resposta == 0) {
        resposta = reais().poll(fds, n, limite);
    } else if (resposta > 0) {
        for (nfds_t i = 0; i < n; i++)
            fds[i].revents = 0;
        fds[vigiado].revents = fds[vigiado].events;
    } else {
        errno = erro;
    }
    registar("wait", fds[vigiado].fd, 0, resposta, erro);
    return resposta;
}
