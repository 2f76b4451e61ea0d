// SPDX-License-Identifier: BSD-2-Clause
/*
 * The console in-process, tied to three scratch files: what the player
 * types is put in one, and what the game writes, and says on its error
 * descriptor, is read back from the other two.  For the tests that look at the console's
 * buffers and descriptors, or at the game record, which no run can show.
 */
#ifndef BRELVINA_TESTES_NA_CONSOLA_H
#define BRELVINA_TESTES_NA_CONSOLA_H

#include "Consola.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace testes {

/* A descriptor on an unnamed scratch file, as the game would be given one. */
class Descritor {
public:
    Descritor() : ficheiro(std::tmpfile()) {}
    ~Descritor() { std::fclose(ficheiro); }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    int fd() const { return fileno(ficheiro); }

    /* Replaces the contents and goes back to the start. */
    void definir(const std::string &bytes)
    {
        ASSERT_EQ(ftruncate(fd(), 0), 0);
        ASSERT_EQ(pwrite(fd(), bytes.data(), bytes.size(), 0), (ssize_t)bytes.size());
        ASSERT_EQ(lseek(fd(), 0, SEEK_SET), 0);
    }

    std::string conteudo() const
    {
        std::string bytes;
        char pedaco[65536];
        ssize_t n;
        for (off_t onde = 0; (n = pread(fd(), pedaco, sizeof pedaco, onde)) > 0; onde += n)
            bytes.append(pedaco, (std::size_t)n);
        return bytes;
    }

private:
    std::FILE *ficheiro;
};

/* A case with the console tied to scratch files: input, output and errors. */
class NaConsola : public ::testing::Test {
protected:
    Descritor entrada;
    Descritor saida;
    Descritor erros;

    void SetUp() override { digitar(""); }

    /* What the player types from now on. */
    void digitar(const std::string &texto)
    {
        entrada.definir(texto);
        saida.definir("");
        erros.definir("");
        ligarConsola(entrada.fd(), saida.fd(), erros.fd());
    }

    /* What has been written since the last look. */
    std::string escrito()
    {
        podeEsperar(); /* writes out what is buffered */
        std::string texto = saida.conteudo();
        saida.definir("");
        return texto;
    }

    /* The next word left in the input, or "<fim>". */
    std::string proximaPalavra()
    {
        char palavra[64];
        int comprimento = 0;
        if (lerPalavra(palavra, (int)sizeof palavra, comprimento) == FIM)
            return "<fim>";
        return palavra;
    }
};

} // namespace testes

#endif
