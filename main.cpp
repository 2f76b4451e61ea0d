// SPDX-License-Identifier: BSD-2-Clause
/*
 * Jogo da Brelvina: the console on standard input and output, and the menu.
 * Command-line arguments are ignored: the game has no options.
 */
#include "Consola.h"
#include "Menu.h"

int main()
{
    ligarConsola(0, 1, 2); /* standard input, output and error */
    return correrMenu();
}
