// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game's texts, written once for every test: a row of expected output
 * reads like the screen it stands for.  Each name begins with T_, so that
 * none can stand for a name of the game's own headers.
 */
#ifndef BRELVINA_TESTES_TEXTOS_H
#define BRELVINA_TESTES_TEXTOS_H

#include "Brelvina.h"

#include <string>

// String literals, kept as macros so that the compiler joins neighbours into one expected screen,
// with + needed only where a std::string such as longo() comes between. Line feeds are plain LF
// here, and the transcripts pass them through comoEscrito for the Windows build. The menu ends in
// "> " without a line feed, so a run whose input ends there expects a "\n" after it.
#define T_MENU                                                                                     \
    "\n****** Jogo da Brelvina ******\n"                                                           \
    "1 - Configurar nivel 1\n"                                                                     \
    "2 - Configurar nivel 2\n"                                                                     \
    "3 - Ler niveis a partir de ficheiro\n"                                                        \
    "4 - Jogar\n"                                                                                  \
    "5 - Ver pontuacoes\n"                                                                         \
    "9 - Sair\n"                                                                                   \
    "*********************************\n"                                                          \
    "> "
// Repeats the tail of T_MENU, so a change to one has to be made to the other.
#define T_FIM_DO_MENU "*********************************\n> "
// Accented letters are single Latin-1 bytes, not UTF-8. A hex escape takes in every hex digit
// after it, so a text with a digit or a to f next would need its literal split there.
#define T_INVALIDA "Op\xE7\xE3o inv\xE1lida! Tente novamente.\n"
#define T_SAIR "Saindo do jogo.\n"

#define T_CFG1 "Configurar nivel 1. Insira o layout das salas (ex: E..T.S.G): "
#define T_CFG2 "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): "
#define T_OK1 "Nivel 1 configurado com sucesso!\n"
#define T_OK2 "Nivel 2 configurado com sucesso!\n"
#define T_VALIDO "Os niveis estao configurados corretamente.\n"
// Rows expect T_AVISO straight after this, even when the levels hold a treasure and a goal.
#define T_UMA_ENTRADA "\nErro: Os niveis 1 e 2 juntos devem conter apenas um 'E' (Entrada).\n"
#define T_AVISO                                                                                    \
    "\nErro: Os niveis 1 e 2 juntos devem conter pelo menos um 'E' (Entrada), um 'T' (Tesouro) "   \
    "e um 'G' (Meta).\n"                                                                           \
    "Por favor, configure os niveis novamente.\n"

#define T_PONTOS "Pontuacoes nao armazenadas permanentemente neste exemplo.\n"
#define T_NAO_CONFIG "Erro: Os niveis ainda nao foram configurados.\n"
#define T_SEM_ENTRADA "Erro: Nao foi poss\xEDvel encontrar a posi\xE7\xE3o inicial (E).\n"
#define T_MOVIMENTO "Movimento (formato: 'right #' ou 'left #'): "
// The # operator turns the arguments into text as they are spelled, so numbers must be plain
// digits: a variable would show its name. Only salas is a string literal. T_TURNO(1, "E.T", 2, 0,
// 1) gives "Nivel 1: E.T", then "Posicao: 2 | Tesouros: 0/1" and the prompt.
#define T_TURNO(nivel, salas, posicao, coletados, total)                                           \
    "\nNivel " #nivel ": " salas "\nPosicao: " #posicao " | Tesouros: " #coletados "/" #total      \
    "\n" T_MOVIMENTO
#define T_DIRECAO "Direcao invalida! Use 'right #' ou 'left #'.\n"
// Expected only after a good direction: "right abc" gives this, "up xyz" gives T_DIRECAO.
#define T_CASAS "Numero de casas invalido! Use 'right #' ou 'left #'.\n"
#define T_FORA "Movimento invalido! Fora dos limites do nivel.\n"
#define T_TESOURO "Voce encontrou um tesouro!\n"
#define T_MINA "Voce caiu em uma mina! Fim do jogo.\n"
#define T_ESCADA "Escada encontrada! Mudando de nivel.\n"
#define T_ENTROU(nivel) "Voce entrou no nivel " #nivel "!\n"
#define T_SEM_ESCADA "Erro: Escada nao encontrada no outro nivel!\n"
#define T_CEDO "Voce precisa coletar todos os tesouros antes de alcancar a meta.\n"
#define T_VITORIA "Parabens! Voce conseguiu completar o jogo com todos os tesouros.\n"

#define T_PROCURA "Procurando pelo ficheiro 'brelvina.cfg'...\n"
#define T_ERRO_ABRIR "Erro ao abrir o ficheiro 'brelvina.cfg'!\n"
#define T_LIDOS "Os niveis foram lidos e configurados corretamente a partir de 'brelvina.cfg'.\n"

/* On standard error, before the reason. */
#define T_ERRO_LER "brelvina: erro ao ler a entrada: "
#define T_ERRO_ESCREVER "brelvina: erro ao escrever a saida: "

namespace testes {

/* A text, or an input, said vezes times over. */
inline std::string repetir(const std::string &texto, std::size_t vezes)
{
    std::string todo;
    // Room for the whole result at once, as the long runs repeat a text a million times: 7 bytes
    // of "left 1\n" make 7,000,000.
    todo.reserve(texto.size() * vezes);
    for (std::size_t i = 0; i < vezes; i++)
        todo += texto;
    return todo;
}

/* A typed layout longer than a level holds, refused; written from the bound. */
inline std::string longo()
{
    // A layout of exactly MAX_SALAS rooms is still accepted, and one more gets this text.
    return "Erro: O layout deve ter no maximo " + std::to_string(MAX_SALAS) + " salas.\n";
}

} // namespace testes

#endif
