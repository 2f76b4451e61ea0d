// SPDX-License-Identifier: BSD-2-Clause
/*
 * The main menu of Jogo da Brelvina.
 *
 * The menu keeps no game state of its own; it reads an option and hands it
 * to the game module, over and over, until the player leaves.
 */
#include "Menu.h"

#include "Brelvina.h"
#include "Consola.h"

/* Shows the main menu and its prompt. */
static void mostrarMenu()
{
    escrever("\n****** Jogo da Brelvina ******\n"
             "1 - Configurar nivel 1\n"
             "2 - Configurar nivel 2\n"
             "3 - Ler niveis a partir de ficheiro\n"
             "4 - Jogar\n"
             "5 - Ver pontuacoes\n"
             "9 - Sair\n"
             "*********************************\n"
             "> ");
}

/* Carries out one option; returns 0 once the player has chosen to leave. */
static int executarOpcao(int opcao)
{
    switch (opcao) {
    case 1:
        configBrelvina1();
        break;
    case 2:
        configBrelvina2();
        break;
    case 3:
        lerNiveisDeFicheiro();
        break;
    case 4:
        jogarBrelvina();
        break;
    case 5:
        mostrarPontuacoes();
        break;
    case 9:
        escrever("Saindo do jogo.\n");
        return 0;
    default:
        escrever("Op\xE7\xE3o inv\xE1lida! Tente novamente.\n");
        break;
    }
    return 1;
}

/*
 * A token that is not a number is an option off the menu, like 0.  At the
 * end of the input the answer still on screen gets its line end, so a shell
 * prompt does not follow on the same line.
 */
int correrMenu()
{
    int continuar = 1;
    while (continuar) {
        mostrarMenu();
        int opcao = 0;
        Leitura lida = lerInteiro(opcao);
        if (lida == FIM)
            break;
        if (lida == NAO_NUMERO)
            opcao = 0;
        continuar = executarOpcao(opcao) && !entradaTerminou();
    }
    if (entradaTerminou())
        escrever("\n");
    return fecharConsola();
}
