// SPDX-License-Identifier: BSD-2-Clause
/*
 * Scratch folders and files for the tests: a fresh folder under TMPDIR,
 * removed with all it holds, and whole files read and written.
 */
#ifndef BRELVINA_TESTES_PASTAS_H
#define BRELVINA_TESTES_PASTAS_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace testes {

/* A fresh folder under TMPDIR (or /tmp), removed with all it holds. */
class PastaTemporaria {
public:
    PastaTemporaria()
    {
        const char *base = std::getenv("TMPDIR");
        std::string modelo = std::string(base != nullptr ? base : "/tmp") + "/brelvina-XXXXXX";
        std::vector<char> nome(modelo.begin(), modelo.end());
        nome.push_back('\0');
        if (mkdtemp(nome.data()) != nullptr)
            pasta = nome.data();
    }
    ~PastaTemporaria()
    {
        std::error_code ignorado;
        if (!pasta.empty())
            std::filesystem::remove_all(pasta, ignorado);
    }
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;

    /* Empty when no folder could be made. */
    const std::string &caminho() const { return pasta; }

private:
    std::string pasta;
};

inline std::string lerFicheiro(const std::string &caminho)
{
    std::ifstream ficheiro(caminho, std::ios::binary);
    std::ostringstream todo;
    todo << ficheiro.rdbuf();
    return todo.str();
}

inline void gravarFicheiro(const std::string &caminho, const std::string &bytes)
{
    std::ofstream ficheiro(caminho, std::ios::binary);
    ficheiro << bytes;
}

} // namespace testes

#endif
