// SPDX-License-Identifier: BSD-2-Clause
/*
 * The game's texts, written once for every test: a row of expected output
 * reads like the screen it stands for.
 */
#ifndef BRELVINA_TESTES_TEXTOS_H
#define BRELVINA_TESTES_TEXTOS_H

#define MENU                                                                                       \
    "\n****** Jogo da Brelvina ******\n"                                                           \
    "1 - Configurar nivel 1\n"                                                                     \
    "2 - Configurar nivel 2\n"                                                                     \
    "3 - Ler niveis a partir de ficheiro\n"                                                        \
    "4 - Jogar\n"                                                                                  \
    "5 - Ver pontuacoes\n"                                                                         \
    "9 - Sair\n"                                                                                   \
    "*********************************\n"                                                          \
    "> "
#define FIM_DO_MENU "*********************************\n> "
#define INVALIDA "Op\xE7\xE3o inv\xE1lida! Tente novamente.\n"
#define SAIR "Saindo do jogo.\n"

#define CFG1 "Configurar nivel 1. Insira o layout das salas (ex: E..T.S.G): "
#define CFG2 "Configurar nivel 2. Insira o layout das salas (ex: E..T.S.G): "
#define OK1 "Nivel 1 configurado com sucesso!\n"
#define OK2 "Nivel 2 configurado com sucesso!\n"
#define VALIDO "Os niveis estao configurados corretamente.\n"
#define UMA_ENTRADA "\nErro: Os niveis 1 e 2 juntos devem conter apenas um 'E' (Entrada).\n"
#define AVISO                                                                                      \
    "\nErro: Os niveis 1 e 2 juntos devem conter pelo menos um 'E' (Entrada), um 'T' (Tesouro) "   \
    "e um 'G' (Meta).\n"                                                                           \
    "Por favor, configure os niveis novamente.\n"
#define LONGO "Erro: O layout deve ter no maximo 99 salas.\n"

#define PONTOS "Pontuacoes nao armazenadas permanentemente neste exemplo.\n"
#define NAO_CONFIG "Erro: Os niveis ainda nao foram configurados.\n"
#define SEM_ENTRADA "Erro: Nao foi poss\xEDvel encontrar a posi\xE7\xE3o inicial (E).\n"
#define MOVIMENTO "Movimento (formato: 'right #' ou 'left #'): "
#define TURNO(nivel, salas, posicao, coletados, total)                                             \
    "\nNivel " #nivel ": " salas "\nPosicao: " #posicao " | Tesouros: " #coletados "/" #total      \
    "\n" MOVIMENTO
#define DIRECAO "Direcao invalida! Use 'right #' ou 'left #'.\n"
#define CASAS "Numero de casas invalido! Use 'right #' ou 'left #'.\n"
#define FORA "Movimento invalido! Fora dos limites do nivel.\n"
#define TESOURO "Voce encontrou um tesouro!\n"
#define MINA "Voce caiu em uma mina! Fim do jogo.\n"
#define ESCADA "Escada encontrada! Mudando de nivel.\n"
#define ENTROU(nivel) "Voce entrou no nivel " #nivel "!\n"
#define SEM_ESCADA "Erro: Escada nao encontrada no outro nivel!\n"
#define CEDO "Voce precisa coletar todos os tesouros antes de alcancar a meta.\n"
#define VITORIA "Parabens! Voce conseguiu completar o jogo com todos os tesouros.\n"

#define PROCURA "Procurando pelo ficheiro 'brelvina.cfg'...\n"
#define ERRO_ABRIR "Erro ao abrir o ficheiro 'brelvina.cfg'!\n"
#define LIDOS "Os niveis foram lidos e configurados corretamente a partir de 'brelvina.cfg'.\n"

/* On standard error, before the reason. */
#define ERRO_LER "brelvina: erro ao ler a entrada: "
#define ERRO_ESCREVER "brelvina: erro ao escrever a saida: "

#endif
