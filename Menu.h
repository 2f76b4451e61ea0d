// SPDX-License-Identifier: BSD-2-Clause
/*
 * The main menu of Jogo da Brelvina: it shows the options, reads one and
 * hands it to the game module, until the player leaves.  It keeps no game
 * state of its own.
 */
#ifndef MENU_H
#define MENU_H

/*
 * Shows the menu and carries out options on the console as it is tied now,
 * until the player chooses 9 or the input ends.  Returns the exit status,
 * which is 1 only when the console itself failed.
 */
int correrMenu();

#endif
