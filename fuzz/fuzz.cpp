// SPDX-License-Identifier: BSD-2-Clause
/*
 * Fuzzing the game module and the console: one input is one run, options,
 * levels, level file, games, and faults of the console's calls.
 *
 * An input may start with a fault schedule, and is then split into the
 * level file and standard input by a fixed rule:
 *
 *   "@" READS "/" WRITES "/" WAITS "/" ERRORS "/" FILE "\n"
 *                               schedules for the console's calls and the
 *                                level file's, as falhas.h spells them (the
 *                                later ones may be left out; '*' is dropped:
 *                                every schedule ends)
 *   "cfg\n" FILE "--\n" STDIN   brelvina.cfg holds FILE; "--\n" must start a
 *                                line (or come right after "cfg\n"); without
 *                                it everything is FILE and STDIN is empty
 *   "dir\n" STDIN               brelvina.cfg is a directory
 *   STDIN                       there is no brelvina.cfg
 *
 * The run takes place in a private temporary working directory, removed when
 * the fuzzer exits, with the record reset.  Standard input is a scratch file
 * given to the console as a descriptor, so the game's own descriptor reads
 * are fuzzed; the output and the error line go to /dev/null; the fault
 * library stands in front of all three.  The input is played by the game's
 * own menu, so the calls the schedules count are the game's.  Afterwards the
 * record must still hold what the rules allow, no promise of the console may
 * have been broken, and the run's status must be 1 exactly when a read,
 * write or wait failed for good.  An input whose schedule is longer than the
 * fault library holds is not run.  The fuzzer's own working directory is
 * given back after every run, so its corpus folders may be relative paths;
 * give -artifact_prefix an absolute folder to find crash files there.
 */
#include "Brelvina.h"

#include "Consola.h"
#include "Menu.h"
#include "falhas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const NOME = "brelvina.cfg";

void prepararFicheiro(const std::string &bytes)
{
    std::FILE *f = std::fopen(NOME, "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

/* Finds "--\n" at the start of a line of texto, at or after inicio. */
std::size_t separador(const std::string &texto, std::size_t inicio)
{
    for (std::size_t p = texto.find("--\n", inicio); p != std::string::npos;
         p = texto.find("--\n", p + 1))
        if (p == inicio || texto[p - 1] == '\n')
            return p;
    return std::string::npos;
}

/* The schedules, if the input starts with them; what follows is the rest. */
struct AgendasLidas {
    std::string leituras, escritas, esperas, erros, ficheiro;
};

std::string separarAgendas(const std::string &todo, AgendasLidas &agendas)
{
    agendas = AgendasLidas();
    if (todo.empty() || todo[0] != '@')
        return todo;
    std::size_t fim = todo.find('\n');
    if (fim == std::string::npos)
        fim = todo.size();
    std::string linha = todo.substr(1, fim - 1);
    linha.erase(std::remove(linha.begin(), linha.end(), '*'), linha.end());
    std::string *partes[] = {&agendas.leituras, &agendas.escritas, &agendas.esperas, &agendas.erros,
                             &agendas.ficheiro};
    const std::size_t ultima = sizeof partes / sizeof partes[0] - 1;
    std::size_t parte = 0;
    for (char c : linha) {
        if (c == '/' && parte < ultima)
            parte++;
        else
            *partes[parte] += c;
    }
    return fim < todo.size() ? todo.substr(fim + 1) : "";
}

/* Splits the input, lays out the working directory, gives standard input. */
std::string prepararPasta(const std::string &todo)
{
    std::remove(NOME);
    rmdir(NOME);
    if (todo.compare(0, 4, "dir\n") == 0) {
        mkdir(NOME, 0755);
        return todo.substr(4);
    }
    if (todo.compare(0, 4, "cfg\n") != 0)
        return todo;
    std::size_t p = separador(todo, 4);
    if (p == std::string::npos) {
        prepararFicheiro(todo.substr(4));
        return "";
    }
    prepararFicheiro(todo.substr(4, p - 4));
    return todo.substr(p + 3);
}

void verificarNivel(const Nivel &nivel)
{
    const void *fim = std::memchr(nivel.salas, '\0', sizeof nivel.salas);
    if (fim == nullptr)
        __builtin_trap();
    int tesouros = 0;
    for (const char *c = nivel.salas; *c; c++)
        tesouros += *c == SALA_TESOURO;
    if (tesouros != nivel.tesouros)
        __builtin_trap();
}

/* What must hold of the record after any run. */
void verificarRegisto()
{
    verificarNivel(brelvina.nivel1);
    verificarNivel(brelvina.nivel2);
    if (brelvina.isConfig != 0 && brelvina.isConfig != 1)
        __builtin_trap();
}

char pasta[4096]; /* the runs' working directory, under TMPDIR or /tmp */
int pastaDoFuzzer = -1;
std::FILE *entrada = nullptr; /* standard input of every run */
int saida = -1;               /* /dev/null, for the output */
int erros = -1;               /* /dev/null again, for the error line: its own descriptor */

void removerPasta()
{
    std::error_code ignorado;
    std::filesystem::remove_all(pasta, ignorado);
}

/* Puts the bytes a run will read in the scratch file, from its start. */
void prepararEntrada(const std::string &bytes)
{
    int fd = fileno(entrada);
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != (ssize_t)bytes.size() ||
        lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = std::getenv("TMPDIR");
    std::snprintf(pasta, sizeof pasta, "%s/brelvina-fuzz-XXXXXX", base != nullptr ? base : "/tmp");
    pastaDoFuzzer = open(".", O_RDONLY | O_DIRECTORY);
    entrada = std::tmpfile();
    saida = open("/dev/null", O_WRONLY);
    erros = open("/dev/null", O_WRONLY);
    if (pastaDoFuzzer < 0 || mkdtemp(pasta) == nullptr || entrada == nullptr || saida < 0 ||
        erros < 0)
        std::abort();
    std::atexit(removerPasta);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    if (chdir(pasta) != 0)
        std::abort();
    AgendasLidas agendas;
    std::string todo(reinterpret_cast<const char *>(dados), tamanho);
    prepararEntrada(prepararPasta(separarAgendas(todo, agendas)));
    brelvina = Brelvina();
    ligarConsola(fileno(entrada), saida, erros);
    if (!falhasArmar(fileno(entrada), saida, erros,
                     {agendas.leituras.c_str(), agendas.escritas.c_str(), agendas.esperas.c_str(),
                      agendas.erros.c_str(), agendas.ficheiro.c_str()})) {
        if (fchdir(pastaDoFuzzer) != 0)
            std::abort();
        return -1;
    }
    int estado = correrMenu();
    falhasDesarmar();
    if (falhasViolacao() != nullptr) {
        std::fprintf(stderr, "broken promise: %s\n", falhasViolacao());
        __builtin_trap();
    }
    if (estado != falhasErroDuro())
        __builtin_trap();
    verificarRegisto();
    if (fchdir(pastaDoFuzzer) != 0)
        std::abort();
    return 0;
}
