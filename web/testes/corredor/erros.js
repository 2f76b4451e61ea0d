// SPDX-License-Identifier: BSD-2-Clause
/*
 * The WASI errno that a failed call of Node's stands for, by the code of
 * Node's error (its system's errno name), so that the game says the reason
 * the native game says; any other code is EIO.
 */
import { ERRNO } from '../../wasi.js';

const ERROS = {
    EINVAL: ERRNO.INVAL,
    EFBIG: ERRNO.FBIG,
    ENOTCONN: ERRNO.NOTCONN,
    ECONNRESET: ERRNO.CONNRESET,
    EAGAIN: ERRNO.AGAIN,
    EWOULDBLOCK: ERRNO.AGAIN,
    EBADF: ERRNO.BADF,
    EINTR: ERRNO.INTR,
    EISDIR: ERRNO.ISDIR,
    ENOENT: ERRNO.NOENT,
    EACCES: ERRNO.ACCES,
    EPERM: ERRNO.PERM,
    EMFILE: ERRNO.MFILE,
    ENOSPC: ERRNO.NOSPC,
    EPIPE: ERRNO.PIPE,
};

export const errnoDoNode = (codigo) => ERROS[codigo] ?? ERRNO.IO;
