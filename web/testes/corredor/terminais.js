// SPDX-License-Identifier: BSD-2-Clause
/*
 * The terminals that stand for another one, chosen when they are opened,
 * by their device number as Linux gives it (st_rdev), as the native
 * console names them: /dev/tty, /dev/console and /dev/ptmx (5, 0 to 2) and
 * /dev/tty0 (4, 0).  Opened anew, they may name another terminal than the
 * one standard error was, or a new one nobody reads.
 */

/* Linux's device numbers: the major and minor parts of st_rdev. */
export const maior = (rdev) => Number((BigInt(rdev) >> 8n) & 0xfffn);
export const menor = (rdev) => Number((BigInt(rdev) & 0xffn) | ((BigInt(rdev) >> 12n) & ~0xffn));

export const ehMultiplexador = (rdev) =>
    (maior(rdev) === 5 && menor(rdev) <= 2) || (maior(rdev) === 4 && menor(rdev) === 0);
