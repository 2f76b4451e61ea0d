// SPDX-License-Identifier: BSD-2-Clause
/*
 * poll as macOS has it, preloaded into the game on Linux: macOS's poll does
 * not support devices, so for a terminal it answers POLLNVAL at once, and
 * counts the descriptor as ready.  A console that trusts poll there shows no
 * prompt before it waits, or spins while it waits.
 */
#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>

extern "C" int poll(pollfd *fds, nfds_t n, int limite)
{
    int dispositivos = 0;
    for (nfds_t i = 0; i < n; i++) {
        struct stat estado;
        fds[i].revents = 0;
        if (fds[i].fd >= 0 && fstat(fds[i].fd, &estado) == 0 && S_ISCHR(estado.st_mode)) {
            fds[i].revents = POLLNVAL;
            dispositivos++;
        }
    }
    if (dispositivos > 0)
        return dispositivos;
    using FnPoll = int (*)(pollfd *, nfds_t, int);
    static FnPoll real = reinterpret_cast<FnPoll>(dlsym(RTLD_NEXT, "poll"));
    return real(fds, n, limite);
}
