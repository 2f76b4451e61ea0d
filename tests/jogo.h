// SPDX-License-Identifier: BSD-2-Clause
/*
 * Which build of the game the transcripts and the pipe tests play, read from
 * the environment so that one test program can play the native build and
 * the Windows build under wine alike:
 *
 *   BRELVINA_JOGO_WINDOWS  a Windows build to play instead of the native
 *                          one, under wine with the prefix "wine" beside it;
 *                          its text mode writes every line feed as CR LF and
 *                          reads the level file's CR LF as a line feed
 */
#ifndef BRELVINA_TESTES_JOGO_H
#define BRELVINA_TESTES_JOGO_H

#include <cstdlib>
#include <string>

namespace jogo {

inline std::string exeWindows()
{
    const char *valor = std::getenv("BRELVINA_JOGO_WINDOWS");
    return valor != nullptr ? valor : "";
}

inline bool windows() { return !exeWindows().empty(); }

/* The game's executable. */
inline std::string executavel() { return windows() ? exeWindows() : BRELVINA_JOGO; }

/* What runs it, if not the system itself; wine is told to stay quiet. */
inline std::string emulador()
{
    if (!windows())
        return "";
    const std::string exe = exeWindows();
    const std::string pasta = exe.substr(0, exe.find_last_of('/') + 1);
    setenv("WINEPREFIX", (pasta + "wine").c_str(), 0);
    setenv("WINEDEBUG", "-all", 0);
    return "wine";
}

/* The bytes the game writes for a text: on Windows each LF as CR LF. */
inline std::string comoEscrito(const std::string &texto)
{
    if (!windows())
        return texto;
    std::string escrito;
    for (char c : texto) {
        if (c == '\n')
            escrito += '\r';
        escrito += c;
    }
    return escrito;
}

} // namespace jogo

#endif
