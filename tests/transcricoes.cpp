// SPDX-License-Identifier: BSD-2-Clause
/*
 * Transcripts: the built game run as a player runs it, in a fresh working
 * directory with or without a level file, its standard input given whole and
 * its standard output and exit status compared byte for byte.
 *
 * Every row of the table below is one run.  The expected output is spelled
 * out with the game's texts, so a row reads like the screen it stands for.
 */
#include "Brelvina.h"

#include "correr.h"
#include "pastas.h"
#include "textos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

using namespace testes;

namespace {

/* A turn's screen, for layouts too long to spell out in a row. */
std::string turno(int nivel, const std::string &salas, int posicao, int coletados, int total)
{
    return "\nNivel " + std::to_string(nivel) + ": " + salas +
           "\nPosicao: " + std::to_string(posicao) + " | Tesouros: " + std::to_string(coletados) +
           "/" + std::to_string(total) + "\n" T_MOVIMENTO;
}

/* ---- The table ------------------------------------------------------- */

struct Transcricao {
    const char *nome;
    FicheiroDeNiveis ficheiro;
    std::string conteudo; /* the level file's bytes, with COM_FICHEIRO */
    std::string entrada;
    std::string saida;             /* with exit status 0 */
    std::string saidaWindows = ""; /* where the Windows build differs; its LFs are written as
                                      CR LF, as for every row */
};

// Rows are laid out by hand, a turn of a game to a line.  Layouts at the
// level's bound are sized from MAX_SALAS, as the game's own bound is.
// clang-format off
const std::vector<Transcricao> transcricoes = {
    /* -- The menu -- */
    {"sair", SEM_FICHEIRO, "", "9\n", T_MENU T_SAIR},
    {"opcoes_fora_do_menu", SEM_FICHEIRO, "", "0\n6\n7\n8\n-1\n10\n9\n",
     T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA
     T_MENU T_INVALIDA T_MENU T_SAIR},
    {"opcoes_lidas_como_numeros_numa_linha", SEM_FICHEIRO, "", "05 +5 9",
     T_MENU T_PONTOS T_MENU T_PONTOS T_MENU T_SAIR},
    {"nao_numeros_tomados_inteiros", SEM_FICHEIRO, "", "abc - +-3 x4 9\n",
     T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_SAIR},
    {"numeros_fora_do_alcance", SEM_FICHEIRO, "",
     "99999999999 -99999999999 4294967301 99999999999999999999999999 9\n",
     T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_SAIR},
    {"espacos_de_todos_os_tipos", SEM_FICHEIRO, "", " \n\r\v\f\t5\t\v\f\r\n 9",
     T_MENU T_PONTOS T_MENU T_SAIR},
    {"byte_01_antes_do_numero", SEM_FICHEIRO, "", "\x01" "5 9", T_MENU T_INVALIDA T_MENU T_SAIR},
    {"numero_seguido_de_outros_caracteres", SEM_FICHEIRO, "", "5A 5: 5@ 9",
     T_MENU T_PONTOS T_MENU T_INVALIDA T_MENU T_PONTOS T_MENU T_INVALIDA T_MENU T_PONTOS
     T_MENU T_INVALIDA T_MENU T_SAIR},
    {"pontuacao_antes_dos_digitos_nao_e_numero", SEM_FICHEIRO, "", "#5 ,5 .5 9",
     T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_INVALIDA T_MENU T_SAIR},
    {"nada_depois_de_sair", SEM_FICHEIRO, "", "9 5 5\n", T_MENU T_SAIR},
    {"fim_sem_opcao", SEM_FICHEIRO, "", "", T_MENU "\n"},
    {"fim_depois_de_espacos_de_todos_os_tipos", SEM_FICHEIRO, "", "5 \n\r\v\f\t ",
     T_MENU T_PONTOS T_MENU "\n"},
    {"fim_depois_de_nao_numero", SEM_FICHEIRO, "", "abc", T_MENU T_INVALIDA T_MENU "\n"},

    /* -- Level entry and validation -- */
    {"par_valido", SEM_FICHEIRO, "", "1\nE..T.S.G\n2\n..S.T.M\n9\n",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_SAIR},
    {"entrada_em_cada_nivel", SEM_FICHEIRO, "", "1 E.T.S 2 E.S.G 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_UMA_ENTRADA T_AVISO T_MENU T_SAIR},
    {"duas_entradas_sem_tesouro_nem_meta", SEM_FICHEIRO, "", "2 EE 9",
     T_MENU T_CFG2 T_OK2 T_UMA_ENTRADA T_AVISO T_MENU T_SAIR},
    /* no treasure, though a byte above 'T' stands where one might */
    {"sem_tesouro_com_byte_acima_de_t", SEM_FICHEIRO, "", "2 ExG 9",
     T_MENU T_CFG2 T_OK2 T_AVISO T_MENU T_SAIR},
    {"sem_tesouro", SEM_FICHEIRO, "", "1 E...G 2 ..S.. 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_AVISO T_MENU T_SAIR},
    {"entrada_so_no_nivel_2", SEM_FICHEIRO, "", "1 ..T.S 2 E.S.G 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_SAIR},
    {"nivel_2_sozinho", SEM_FICHEIRO, "", "2 ..S.G 2 ETG 9",
     T_MENU T_CFG2 T_OK2 T_AVISO T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_SAIR},
    {"minusculas_nao_contam", SEM_FICHEIRO, "", "2 e.t.g 9",
     T_MENU T_CFG2 T_OK2 T_AVISO T_MENU T_SAIR},
    {"layout_termina_no_espaco", SEM_FICHEIRO, "", "1\nE..T.S.G 2\nETG\n9\n",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_UMA_ENTRADA T_AVISO T_MENU T_SAIR},
    /* The bound the game is made to, written out once: 99 rooms are a
     * level, 100 are refused. */
    {"layouts_de_99_e_100_salas", SEM_FICHEIRO, "",
     "1 E" + std::string(97, '.') + "G 1 " + std::string(100, 'T') + " 2 T 4",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG1 "Erro: O layout deve ter no maximo 99 salas.\n" T_MENU
     T_CFG2 T_OK2 T_VALIDO T_MENU + turno(1, "E" + std::string(97, '.') + "G", 0, 0, 1) + "\n"},
    {"layout_no_limite_guardado_inteiro", SEM_FICHEIRO, "",
     "1 E" + std::string(MAX_SALAS - 2, 'T') + "G 2 . 4",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU +
     turno(1, "E" + std::string(MAX_SALAS - 2, 'T') + "G", 0, 0, MAX_SALAS - 2) + "\n"},
    {"layouts_alem_do_limite_recusados_nos_dois_niveis", SEM_FICHEIRO, "",
     "1 E.T 2 G 2 " + std::string(MAX_SALAS + 1, 'T') + " 1 " + std::string(MAX_SALAS + 1, 'T') +
     " 1 " + std::string(5000, 'E') + " 4 right 2\n",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_CFG2 + longo() +
     T_MENU T_CFG1 + longo() + T_MENU T_CFG1 + longo() + T_MENU
     T_TURNO(1, "E.T", 0, 0, 1) T_TESOURO T_TURNO(1, "E..", 2, 1, 1) "\n"},
    {"nada_do_layout_mais_longo_fica_depois_de_outro", SEM_FICHEIRO, "",
     "1 E" + std::string(MAX_SALAS - 2, 'T') + "G 1 E" + std::string(MAX_SALAS - 3, '.') +
     "G 2 T 4",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU +
     turno(1, "E" + std::string(MAX_SALAS - 3, '.') + "G", 0, 0, 1) + "\n"},
    {"fim_no_layout", SEM_FICHEIRO, "", "1\n", T_MENU T_CFG1 "\n"},
    {"byte_zero_conta_so_o_que_vem_antes", SEM_FICHEIRO, "", "1 ETG\0TTT 2 . 4 right 1 right 1 9"s,
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "ETG", 0, 0, 1) T_TESOURO T_TURNO(1, "E.G", 1, 1, 1) T_VITORIA T_MENU T_SAIR},
    {"byte_zero_conta_para_o_limite", SEM_FICHEIRO, "",
     "1 T\0"s + std::string(MAX_SALAS - 1, '.') + " 9",
     T_MENU T_CFG1 + longo() + T_MENU T_SAIR},
    {"bytes_01_e_ff_sao_salas_como_outras", SEM_FICHEIRO, "",
     "1 \xFF" "E\x01TG 2 . 4 right 2 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "\xFF" "E\x01TG", 1, 0, 1) T_TESOURO           /* right 2 */
     T_TURNO(1, "\xFF" "E\x01.G", 3, 1, 1) T_VITORIA           /* right 1 */
     T_MENU T_SAIR},

    /* -- The game -- */
    {"jogo_nao_configurado", SEM_FICHEIRO, "", "4 9", T_MENU T_NAO_CONFIG T_MENU T_SAIR},
    {"jogo_sem_entrada_no_nivel_1", SEM_FICHEIRO, "", "1 ..T.S 2 E.S.G 4 4 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_SEM_ENTRADA T_MENU T_SEM_ENTRADA
     T_MENU T_SAIR},
    {"jogo_completo", SEM_FICHEIRO, "",
     "1 E.TSMG 2 .S.T 4 right 2 right 3 right 1 left 2 right 2 up 1 left 2 left -2 9\n",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "E.TSMG", 0, 0, 2) T_TESOURO                 /* right 2 */
     T_TURNO(1, "E..SMG", 2, 1, 2) T_CEDO                    /* right 3, over stairs and mine */
     T_TURNO(1, "E..SMG", 5, 1, 2) T_FORA T_CEDO             /* right 1, one past the end */
     T_TURNO(1, "E..SMG", 5, 1, 2) T_ESCADA T_ENTROU(2)      /* left 2 */
     T_TURNO(2, ".S.T", 1, 1, 2) T_TESOURO                   /* right 2 */
     T_TURNO(2, ".S..", 3, 2, 2) T_DIRECAO                   /* up 1 */
     T_TURNO(2, ".S..", 3, 2, 2) T_ESCADA T_ENTROU(1)        /* left 2 */
     T_TURNO(1, "E..SMG", 3, 2, 2) T_VITORIA                 /* left -2, over the mine */
     T_MENU T_SAIR},
    {"tesouro_revisitado_nao_conta", SEM_FICHEIRO, "",
     "1 ET.G 2 . 4 right 1 right 1 left 1 right 2 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "ET.G", 0, 0, 1) T_TESOURO                   /* right 1 */
     T_TURNO(1, "E..G", 1, 1, 1)                             /* right 1 */
     T_TURNO(1, "E..G", 2, 1, 1)                             /* left 1, back on the treasure room */
     T_TURNO(1, "E..G", 1, 1, 1) T_VITORIA                   /* right 2 */
     T_MENU T_SAIR},
    {"mina_mesmo_com_todos_os_tesouros", SEM_FICHEIRO, "", "1 ETMG 2 . 4 right 1 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "ETMG", 0, 0, 1) T_TESOURO                   /* right 1 */
     T_TURNO(1, "E.MG", 1, 1, 1) T_MINA                      /* right 1 */
     T_MENU T_SAIR},
    {"escada_sem_par_no_outro_nivel", SEM_FICHEIRO, "",
     "1 ES.TG 2 x 4 right 1 left 0 right 2 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "ES.TG", 0, 0, 1) T_ESCADA T_SEM_ESCADA      /* right 1 */
     T_TURNO(1, "ES.TG", 1, 0, 1) T_ESCADA T_SEM_ESCADA      /* left 0 */
     T_TURNO(1, "ES.TG", 1, 0, 1) T_TESOURO                  /* right 2 */
     T_TURNO(1, "ES..G", 3, 1, 1) T_VITORIA                  /* right 1 */
     T_MENU T_SAIR},
    {"escadas_para_a_primeira_do_outro_nivel", SEM_FICHEIRO, "",
     "1 ESTG 2 S.S 4 right 1 right 2 left 5 foo 1 right 1 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "ESTG", 0, 0, 1) T_ESCADA T_ENTROU(2)        /* right 1 */
     T_TURNO(2, "S.S", 0, 0, 1) T_ESCADA T_ENTROU(1)         /* right 2 */
     T_TURNO(1, "ESTG", 1, 0, 1) T_FORA T_ESCADA T_ENTROU(2) /* left 5 */
     T_TURNO(2, "S.S", 0, 0, 1) T_DIRECAO T_ESCADA T_ENTROU(1) /* foo 1 */
     T_TURNO(1, "ESTG", 1, 0, 1) T_TESOURO                   /* right 1 */
     T_TURNO(1, "ES.G", 2, 1, 1) T_VITORIA                   /* right 1 */
     T_MENU T_SAIR},
    {"ultima_entrada_e_total_zero", SEM_FICHEIRO, "", "1 ET 2 G 1 E.E.G 4 right 2 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_CFG1 T_OK1 T_MENU
     T_TURNO(1, "E.E.G", 2, 0, 0) T_VITORIA                  /* right 2 */
     T_MENU T_SAIR},
    {"nivel_de_uma_sala_e_fim_no_jogo", SEM_FICHEIRO, "",
     "1 E 2 TG 4 right 1 left 1 right 0 left 0",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "E", 0, 0, 1) T_FORA                         /* right 1 */
     T_TURNO(1, "E", 0, 0, 1) T_FORA                         /* left 1 */
     T_TURNO(1, "E", 0, 0, 1)                                /* right 0 */
     T_TURNO(1, "E", 0, 0, 1)                                /* left 0 */
     T_TURNO(1, "E", 0, 0, 1) "\n"},                         /* the input ends */
    {"dois_jogos_seguidos", SEM_FICHEIRO, "", "1 ETG 2 . 4 right 1 right 1 4 right 1 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "ETG", 0, 0, 1) T_TESOURO T_TURNO(1, "E.G", 1, 1, 1) T_VITORIA T_MENU
     T_TURNO(1, "ETG", 0, 0, 1) T_TESOURO T_TURNO(1, "E.G", 1, 1, 1) T_VITORIA T_MENU T_SAIR},
    {"movimentos_recusados", SEM_FICHEIRO, "",
     "1 E..TG 2 . 4 left 1 right 5 right 99999999999 left -99999999999 right -2147483648 "
     "left 2147483647 right abc up xyz rightrightright 1 Right 1 right",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU +
     repetir(T_TURNO(1, "E..TG", 0, 0, 1) T_FORA, 6) +       /* left 1 ... left 2147483647 */
     T_TURNO(1, "E..TG", 0, 0, 1) T_CASAS +                  /* right abc */
     repetir(T_TURNO(1, "E..TG", 0, 0, 1) T_DIRECAO, 3) +    /* up xyz ... Right 1 */
     T_TURNO(1, "E..TG", 0, 0, 1) "\n"},                     /* right, and the input ends */
    {"contagens_de_dois_digitos", SEM_FICHEIRO, "", "1 T.........G.E 2 . 4 left 12 right 10 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "T.........G.E", 12, 0, 1) T_TESOURO         /* left 12 */
     T_TURNO(1, "..........G.E", 0, 1, 1) T_VITORIA          /* right 10 */
     T_MENU T_SAIR},
    {"contagem_seguida_de_outros_caracteres", SEM_FICHEIRO, "",
     "1 E.T.G 2 . 4 right 2: 1 left #5 right 1A 1 right 0@ 1 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "E.T.G", 0, 0, 1) T_TESOURO                  /* right 2 */
     T_TURNO(1, "E...G", 2, 1, 1) T_DIRECAO                  /* : 1 */
     T_TURNO(1, "E...G", 2, 1, 1) T_CASAS                    /* left #5 */
     T_TURNO(1, "E...G", 2, 1, 1)                            /* right 1 */
     T_TURNO(1, "E...G", 3, 1, 1) T_DIRECAO                  /* A 1 */
     T_TURNO(1, "E...G", 3, 1, 1)                            /* right 0 */
     T_TURNO(1, "E...G", 3, 1, 1) T_DIRECAO                  /* @ 1 */
     T_TURNO(1, "E...G", 3, 1, 1) T_VITORIA                  /* right 1 */
     T_MENU T_SAIR},
    {"palavras_perto_de_right_e_left", SEM_FICHEIRO, "",
     "1 E.TG 2 . 4 righx 1 zzzzz 1 lefx 1 abcd 1 leftx 1 rightx 1 righ 1 lef 1 right 2 right 1 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU +
     repetir(T_TURNO(1, "E.TG", 0, 0, 1) T_DIRECAO, 8) +     /* righx ... lef */
     T_TURNO(1, "E.TG", 0, 0, 1) T_TESOURO                   /* right 2 */
     T_TURNO(1, "E..G", 2, 1, 1) T_VITORIA                   /* right 1 */
     T_MENU T_SAIR},

    /* -- The level file -- */
    {"ficheiro_valido", COM_FICHEIRO, "E.T..S.M\n.M.S..T.G\n",
     "3 4 right 2 right 3 right 3 right 2 9",
     T_MENU T_PROCURA T_LIDOS T_MENU
     T_TURNO(1, "E.T..S.M", 0, 0, 2) T_TESOURO               /* right 2 */
     T_TURNO(1, "E....S.M", 2, 1, 2) T_ESCADA T_ENTROU(2)    /* right 3 */
     T_TURNO(2, ".M.S..T.G", 3, 1, 2) T_TESOURO              /* right 3 */
     T_TURNO(2, ".M.S....G", 6, 2, 2) T_VITORIA              /* right 2 */
     T_MENU T_SAIR},
    {"ficheiro_com_duas_entradas", COM_FICHEIRO, "E.T\nE.G\n", "3 4 9",
     T_MENU T_PROCURA T_UMA_ENTRADA T_AVISO T_MENU T_NAO_CONFIG T_MENU T_SAIR},
    {"sem_ficheiro_depois_de_configurado", SEM_FICHEIRO, "", "1 ETG 2 . 3 4 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_PROCURA T_ERRO_ABRIR
     T_MENU T_NAO_CONFIG T_MENU T_SAIR},
    {"ficheiro_que_e_uma_pasta", DIRETORIO, "", "1 ETG 2 . 3 4 9",
     T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_PROCURA T_ERRO_ABRIR
     T_MENU T_NAO_CONFIG T_MENU T_SAIR},
    {"uma_linha_configura_no_inicio", COM_FICHEIRO, "ETG", "3 9",
     T_MENU T_PROCURA T_LIDOS T_MENU T_SAIR},
    {"ficheiro_vazio_no_inicio", COM_FICHEIRO, "", "3 9", T_MENU T_PROCURA T_AVISO T_MENU T_SAIR},
    {"ficheiro_de_duas_linhas_vazias", COM_FICHEIRO, "\n\n", "3 9",
     T_MENU T_PROCURA T_AVISO T_MENU T_SAIR},
    {"ficheiro_vazio_depois_da_consola", COM_FICHEIRO, "", "2 ETG 3 9",
     T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU T_PROCURA T_LIDOS T_MENU T_SAIR},
    {"nivel_1_do_ficheiro_julgado_com_o_2_da_consola", COM_FICHEIRO, "E.TS\nxx\n",
     "3 2 SG 4 right 2 right 1 right 1 9",
     T_MENU T_PROCURA T_AVISO T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU
     T_TURNO(1, "E.TS", 0, 0, 1) T_TESOURO                   /* right 2 */
     T_TURNO(1, "E..S", 2, 1, 1) T_ESCADA T_ENTROU(2)        /* right 1 */
     T_TURNO(2, "SG", 0, 1, 1) T_VITORIA                     /* right 1 */
     T_MENU T_SAIR},
    {"espaco_e_bytes_de_todo_o_valor_sao_salas", COM_FICHEIRO, "E\xE9T\x01 \nG\n", "3 4",
     T_MENU T_PROCURA T_LIDOS T_MENU T_TURNO(1, "E\xE9T\x01 ", 0, 0, 1) "\n"},
    {"ficheiro_com_fins_de_linha_crlf", COM_FICHEIRO, "ETS\r\nSG\r\n",
     "3 4 right 1 right 1 right 1 9",
     T_MENU T_PROCURA T_LIDOS T_MENU
     T_TURNO(1, "ETS", 0, 0, 1) T_TESOURO                    /* right 1 */
     T_TURNO(1, "E.S", 1, 1, 1) T_ESCADA T_ENTROU(2)         /* right 1 */
     T_TURNO(2, "SG", 0, 1, 1) T_VITORIA                     /* right 1 */
     T_MENU T_SAIR},
    /* Only a CR goes with the line feed: any other byte before it stays. */
    {"tab_antes_do_fim_de_linha_fica", COM_FICHEIRO, "E.T\t\n..G\n", "3 4",
     T_MENU T_PROCURA T_LIDOS T_MENU T_TURNO(1, "E.T\t", 0, 0, 1) "\n"},
    {"byte_alto_antes_do_crlf_fica", COM_FICHEIRO, "ET\t\xE9\r\nG\n", "3 4 right 1 right 1",
     T_MENU T_PROCURA T_LIDOS T_MENU
     T_TURNO(1, "ET\t\xE9", 0, 0, 1) T_TESOURO               /* right 1 */
     T_TURNO(1, "E.\t\xE9", 1, 1, 1)                         /* right 1 */
     T_TURNO(1, "E.\t\xE9", 2, 1, 1) "\n"},                  /* the input ends */
    /* A CR at the level's bound is a room; Windows' text mode has already
     * made CR LF a line feed there, so its level 2 is still to be read. */
    {"cr_no_limite_do_nivel", COM_FICHEIRO, "E" + std::string(MAX_SALAS - 2, '.') + "\r\nTG\n",
     "3 9",
     T_MENU T_PROCURA T_AVISO T_MENU T_SAIR,
     T_MENU T_PROCURA T_LIDOS T_MENU T_SAIR},
};
// clang-format on
/* Names a row in the test log by its name alone. */
void PrintTo(const Transcricao &t, std::ostream *os) { *os << t.nome; }

/* ---- Running one row --------------------------------------------------- */

/* Runs one row as a player would: standard input from the file, whole. */
Resultado correrJogo(const Transcricao &t)
{
    Corrida c;
    c.ficheiro = t.ficheiro;
    c.conteudo = t.conteudo;
    c.entrada = t.entrada;
    c.limite = windows() || web() ? 120 : 20;
    return correr(c);
}

class Transcricoes : public ::testing::TestWithParam<Transcricao> {};

TEST_P(Transcricoes, SaidaExata)
{
    const Transcricao &t = GetParam();
    const std::string &esperada = windows() && !t.saidaWindows.empty() ? t.saidaWindows : t.saida;
    Resultado r = correrJogo(t);
    EXPECT_EQ(r.saida, comoEscrito(esperada)) << relato(r);
    EXPECT_EQ(r.estado, 0) << relato(r);
}

INSTANTIATE_TEST_SUITE_P(Jogo, Transcricoes, ::testing::ValuesIn(transcricoes),
                         [](const ::testing::TestParamInfo<Transcricao> &caso) {
                             return std::string(caso.param.nome);
                         });

/*
 * Long inputs, each run finishing within its time limit: a million options
 * off the menu, and a game of a million refused moves cut off by the end of
 * the input.  The output is compared whole, a repeated screen at a time,
 * without spelling out all of it.  How fast they go is the benchmark's to
 * say.
 */
void correrLongo(const std::string &entrada, const std::string &repetido, std::size_t vezes,
                 const std::string &inicio, const std::string &fim)
{
    Transcricao t{"longo", SEM_FICHEIRO, "", entrada, ""};
    Resultado r = correrJogo(t);
    ASSERT_EQ(r.estado, 0) << relato(r);
    const std::string &saida = r.saida;
    const std::string comeco = comoEscrito(inicio);
    const std::string meio = comoEscrito(repetido);
    const std::string final = comoEscrito(fim);
    ASSERT_EQ(saida.size(), comeco.size() + meio.size() * vezes + final.size()) << relato(r);
    EXPECT_EQ(saida.compare(0, comeco.size(), comeco), 0);
    std::size_t diferentes = 0, primeira = 0;
    for (std::size_t i = 0; i < vezes; i++)
        if (saida.compare(comeco.size() + i * meio.size(), meio.size(), meio) != 0 &&
            diferentes++ == 0)
            primeira = i;
    EXPECT_EQ(diferentes, 0u) << "the first screen that differs is number " << primeira;
    EXPECT_EQ(saida.compare(saida.size() - final.size(), final.size(), final), 0);
}

TEST(Longos, MilhaoDeOpcoesForaDoMenu)
{
    const std::size_t vezes = 1000000;
    correrLongo(repetir("0\n", vezes) + "9\n", T_MENU T_INVALIDA, vezes, "", T_MENU T_SAIR);
}

TEST(Longos, JogoDeUmMilhaoDeMovimentosRecusados)
{
    const std::size_t vezes = 1000000;
    correrLongo("1 E.T 2 G 4 " + repetir("left 1\n", vezes), T_TURNO(1, "E.T", 0, 0, 1) T_FORA,
                vezes, T_MENU T_CFG1 T_OK1 T_MENU T_CFG2 T_OK2 T_VALIDO T_MENU,
                T_TURNO(1, "E.T", 0, 0, 1) "\n");
}

/*
 * A layout of 2^31 + 16 bytes, streamed through a pipe: the console counts
 * a word's length up to INT_MAX and no further, so the layout is refused as
 * too long, and the menu comes back.  A pipe carries it in seconds; the
 * limit is for a sanitized build on a busy machine.
 */
TEST(PosixLongos, LayoutMaiorQueIntMax)
{
    PastaTemporaria pasta;
    ASSERT_FALSE(pasta.caminho().empty());
    int tubo[2];
    ASSERT_EQ(pipe2(tubo, O_CLOEXEC), 0);
    const std::string ficheiroSaida = pasta.caminho() + "/saida";
    int saida = open(ficheiroSaida.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(saida, 0);
    Arranque arranque;
    arranque.pasta = pasta.caminho();
    arranque.descritores[0] = tubo[0];
    arranque.descritores[1] = saida;
    arranque.descritores[2] = saida;
    pid_t pid = arrancar(arranque);
    ASSERT_GT(pid, 0);
    close(tubo[0]);
    close(saida);
    std::signal(SIGPIPE, SIG_IGN); /* a game that died shows as EPIPE here */
    const unsigned long long tamanho = (1ull << 31) + 16;
    std::string pedaco(1 << 20, 'T');
    auto escreverTodo = [&](const char *bytes, std::size_t n) {
        while (n > 0) {
            ssize_t escritos = write(tubo[1], bytes, n);
            if (escritos <= 0)
                return false;
            bytes += escritos;
            n -= (std::size_t)escritos;
        }
        return true;
    };
    bool entregue = escreverTodo("1 ", 2);
    for (unsigned long long enviados = 0; entregue && enviados < tamanho;) {
        std::size_t n =
            (std::size_t)std::min<unsigned long long>(pedaco.size(), tamanho - enviados);
        entregue = escreverTodo(pedaco.data(), n);
        enviados += n;
    }
    entregue = entregue && escreverTodo(" 9\n", 3);
    close(tubo[1]);
    EXPECT_TRUE(entregue) << "the game stopped reading";
    EXPECT_EQ(terminar(pid, 600).estado, 0);
    EXPECT_EQ(lerFicheiro(ficheiroSaida), T_MENU T_CFG1 + longo() + T_MENU T_SAIR);
}

/* ---- Faults of the console, and what surrounds the game ----------------- */

/*
 * Runs that a whole standard input cannot show: a standard input or output
 * that is closed, a directory, a full disk, a reader that went away, and a
 * limit on open files.  What reaches standard output and error, and the
 * exit status, are compared exactly.
 */
struct Falha {
    const char *nome;
    Entrada de;
    Saida para;
    int ignorarSigpipe;
    int limiteDeFicheiros;
    FicheiroDeNiveis ficheiro;
    std::string conteudo;
    std::string entrada;
    std::string saida;
    std::string erro;
    int estado;
};

// clang-format off
const std::vector<Falha> falhas = {
    /* -- Input that cannot be read: the line feed, a line on standard error, status 1 -- */
    {"entrada_fechada", ENTRADA_FECHADA, PARA_FICHEIRO, 0, 0, SEM_FICHEIRO, "", "",
     T_MENU "\n", T_ERRO_LER + razao(EBADF) + "\n", 1},
    {"entrada_e_uma_pasta", DE_UMA_PASTA, PARA_FICHEIRO, 0, 0, SEM_FICHEIRO, "", "",
     T_MENU "\n", T_ERRO_LER + razao(EISDIR) + "\n", 1},
    /* -- Output that cannot be written: the input stops, a line on standard error, status 1 -- */
    {"saida_cheia", DO_FICHEIRO, CHEIA, 0, 0, SEM_FICHEIRO, "", "5 9\n",
     "", T_ERRO_ESCREVER + razao(ENOSPC) + "\n", 1},
    {"saida_cheia_numa_sessao_de_megabytes", DO_FICHEIRO, CHEIA, 0, 0, SEM_FICHEIRO, "",
     repetir("5\n", 4000000) + "9\n",
     "", T_ERRO_ESCREVER + razao(ENOSPC) + "\n", 1},
    {"saida_fechada", DO_FICHEIRO, SAIDA_FECHADA, 0, 0, SEM_FICHEIRO, "", "5 9\n",
     "", T_ERRO_ESCREVER + razao(EBADF) + "\n", 1},
    {"leitor_foi_embora_com_sigpipe_ignorado", DO_FICHEIRO, LEITOR_DE_UM_BYTE, 1, 0, SEM_FICHEIRO,
     "", repetir("5\n", 1000000) + "9\n",
     "\n", T_ERRO_ESCREVER + razao(EPIPE) + "\n", 1},
    {"leitor_foi_embora_morte_por_sigpipe", DO_FICHEIRO, LEITOR_DE_UM_BYTE, 0, 0, SEM_FICHEIRO,
     "", repetir("5\n", 1000000) + "9\n",
     "\n", "", 128 + SIGPIPE},
    /* -- The level file is closed after every load -- */
    {"milhares_de_leituras_com_poucos_ficheiros_abertos", DO_FICHEIRO, PARA_FICHEIRO, 0, 16,
     COM_FICHEIRO, "ETG\n", repetir("3\n", 3000) + "9\n",
     T_MENU + repetir(T_PROCURA T_LIDOS T_MENU, 3000) + T_SAIR, "", 0},
};
// clang-format on
void PrintTo(const Falha &f, std::ostream *os) { *os << f.nome; }

class PosixFalhas : public ::testing::TestWithParam<Falha> {};

TEST_P(PosixFalhas, SaidaErroEEstado)
{
    const Falha &f = GetParam();
    Corrida c;
    c.ficheiro = f.ficheiro;
    c.conteudo = f.conteudo;
    c.entrada = f.entrada;
    c.de = f.de;
    c.para = f.para;
    c.arranque.ignorarSigpipe = f.ignorarSigpipe;
    c.arranque.limiteDeFicheiros = f.limiteDeFicheiros;
    Resultado r = correr(c);
    EXPECT_EQ(r.saida, f.saida);
    EXPECT_EQ(r.erro, f.erro);
    EXPECT_EQ(r.estado, f.estado);
}

INSTANTIATE_TEST_SUITE_P(Consola, PosixFalhas, ::testing::ValuesIn(falhas),
                         [](const ::testing::TestParamInfo<Falha> &caso) {
                             return std::string(caso.param.nome);
                         });

} // namespace
