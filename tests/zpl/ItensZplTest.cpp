// The drawn items a ZPL job yields, before painting: one table of jobs and what each draws.
#include "labels/zpl/Zpl.h"

#include <bit>
#include <gtest/gtest.h>

namespace korva::zpl {
namespace {

// Every character as wide as the font's width, so block wraps are exact in the table.
class MedidaFixa final : public MedidaTexto {
public:
    // Width is the character count times the font width; e.g. "carne" in a font 10 dots wide
    // measures 50. This keeps block wraps in the table independent of real fonts.
    double largura(const QString &texto, const Fonte &fonte) const override
    {
        return double(texto.size()) * fonte.largura;
    }
};

QString orientacao(Orientacao o)
{
    // The letter comes from the enum's integer value, so Orientacao must number N, R, I, B as 0 to
    // 3.
    return QStringLiteral("NRIB").mid(int(o), 1);
}

// std::visit needs an overload for every Item alternative, so a new alternative fails to compile
// until it gets a line format here.
struct Descreve {
    QString operator()(const Texto &t) const
    {
        QString s = QStringLiteral("texto %1,%2 %3 fonte %4 %5x%6 %7")
                        .arg(t.origem.x()).arg(t.origem.y())
                        .arg(t.referencia == Referencia::Topo ? QStringLiteral("topo") : QStringLiteral("base"))
                        .arg(t.fonte.nome).arg(t.fonte.altura).arg(t.fonte.largura).arg(orientacao(t.orientacao));
        if (t.reverso)
            s += QStringLiteral(" reverso");
        // Block parameters appear only on ^FB fields; e.g. ^FB100,3,0,C gives " bloco 100,3,C".
        if (t.bloco)
            s += QStringLiteral(" bloco %1,%2,%3").arg(t.parametrosBloco.largura).arg(t.parametrosBloco.maxLinhas)
                     .arg(t.parametrosBloco.justificacao);
        // Wrapped lines are joined with '|', e.g. [carne|bovina|desossada congelada].
        return s + QStringLiteral(" [") + t.linhas.join(QStringLiteral("|")) + QLatin1Char(']');
    }
    QString operator()(const Caixa &c) const
    {
        QString s = QStringLiteral("caixa %1,%2 %3x%4 e%5%6 r%7")
                        .arg(c.origem.x()).arg(c.origem.y()).arg(c.tamanho.width()).arg(c.tamanho.height())
                        .arg(c.espessura).arg(c.branca ? QStringLiteral(" branca") : QString()).arg(c.arredondamento);
        return c.reverso ? s + QStringLiteral(" reverso") : s;
    }
    QString operator()(const CodigoBarras &b) const
    {
        // Indexed by the Simbologia value, so this order must match the enum's.
        static const char *nomes[] = {"BC", "B2", "BE", "BQ"};
        QString s = QStringLiteral("%1 %2,%3 %4 m%5 r%6 h%7")
                        .arg(QLatin1String(nomes[int(b.simbologia)])).arg(b.origem.x()).arg(b.origem.y())
                        .arg(orientacao(b.orientacao)).arg(b.modulo).arg(b.razao).arg(b.altura);
        // QR codes show magnification and error correction, while other symbologies show
        // sem-legenda only when the human-readable line is off.
        if (b.simbologia == Simbologia::QrCode)
            s += QStringLiteral(" x%1 %2").arg(b.ampliacao).arg(b.correcao);
        else if (!b.interpretacao)
            s += QStringLiteral(" sem-legenda");
        return s + QStringLiteral(" [") + b.dados + QLatin1Char(']');
    }
    QString operator()(const Grafico &g) const
    {
        QString s = QStringLiteral("grafico %1,%2 %3x%4").arg(g.origem.x()).arg(g.origem.y())
                        .arg(g.larguraBytes * 8).arg(g.linhas);
        if (g.ampliacaoX != 1 || g.ampliacaoY != 1)
            s += QStringLiteral(" x%1,%2").arg(g.ampliacaoX).arg(g.ampliacaoY);
        // Images over 32 bytes are shown as a count of set bits, which keeps table lines short.
        // Smaller ones appear in hex, two digits per byte.
        if (g.bits.size() > 32) {   // a large image by its count of black dots
            int pretos = 0;
            for (char b : g.bits)
                pretos += std::popcount(static_cast<unsigned char>(b));
            return s + QStringLiteral(" [%1 pretos]").arg(pretos);
        }
        return s + QStringLiteral(" [") + QString::fromLatin1(g.bits.toHex()) + QLatin1Char(']');
    }
};

// Each label gives its size line, then its items in order, then its unknown commands. Unknown
// commands outside any label come last, marked "fora".
QStringList descreve(const Trabalho &t)
{
    QStringList l;
    for (const Etiqueta &e : t.etiquetas) {
        l << QStringLiteral("etiqueta %1x%2").arg(e.tamanho.width()).arg(e.tamanho.height());
        for (const Item &i : e.itens)
            l << std::visit(Descreve{}, i);
        for (const QString &d : e.desconhecidos)
            l << QStringLiteral("desconhecido ") + d;
    }
    for (const QString &d : t.desconhecidos)
        l << QStringLiteral("desconhecido fora ") + d;
    return l;
}

// One table row: the job's raw bytes, the expected lines, and the resolution, 203 dpi unless
// given.
struct Caso {
    const char *nome;
    QByteArray zpl;
    QStringList esperado;
    int dpi = 203;
};

class ItensZpl : public ::testing::TestWithParam<Caso> {};

// The joined lines are compared as single strings, so a failure shows both whole lists in one
// message.
TEST_P(ItensZpl, DesenhaOsItensDoTrabalho)
{
    const Caso &c = GetParam();
    MedidaFixa medida;
    Opcoes o;
    o.dpi = c.dpi;
    // Labels measure text through this MedidaFixa, so the expected wraps follow the
    // character-count rule above.
    o.medida = &medida;
    const QStringList obtido = descreve(interpretar(c.zpl, o));
    EXPECT_EQ(obtido.join(QLatin1Char('\n')).toStdString(), c.esperado.join(QLatin1Char('\n')).toStdString());
}

// The default label width is four inches in dots: 4 × 203 = 812 and 4 × 300 = 1200. In the
// long-field row, 2000 x's plus 1072 y's make the 3072-byte limit. Each nome becomes a test name
// below, so it must be unique and use only letters, digits and underscores.
const Caso kCasos[] = {
    {"origens_e_fontes",
     "^XA\r\n^FO10,20^A0N,30,25^FDCaixa^FS\r\n^CF0,40^FT50,100^FDPeso^FS\r\n^FO5,5^ADN,36,20^FDD^FS"
     "^FO5,50^AAR,20^FDA^FS^FO0,0^FDpadrao^FS\r\n^XZ\r\n",
     {"etiqueta 812x0", "texto 10,20 topo fonte 0 30x25 N [Caixa]", "texto 50,100 base fonte 0 40x40 N [Peso]",
      "texto 5,5 topo fonte D 36x20 N [D]", "texto 5,50 topo fonte A 18x10 R [A]",
      "texto 0,0 topo fonte 0 40x40 N [padrao]"}},
    {"origem_relativa_ao_lh_e_sem_fo",
     "^XA^LH30,40^FO10,10^FDa^FS^FDsem origem^FS^XZ",
     {"etiqueta 812x0", "texto 40,50 topo fonte A 9x5 N [a]", "texto 30,40 topo fonte A 9x5 N [sem origem]"}},
    {"bloco_quebra_palavras_e_o_excesso_fica_na_ultima_linha",
     "^XA^FO0,0^A0N,20,10^FB100,3,0,C^FDcarne bovina desossada congelada^FS^XZ",
     {"etiqueta 812x0", "texto 0,0 topo fonte 0 20x10 N bloco 100,3,C [carne|bovina|desossada congelada]"}},
    {"bloco_com_quebras_explicitas_e_palavra_maior_que_o_bloco",
     "^XA^FO0,0^A0N,20,10^FB50,5^FDLote 12\\&ABCDEFGHIJKL^FS^XZ",
     {"etiqueta 812x0", "texto 0,0 topo fonte 0 20x10 N bloco 50,5,L [Lote|12|ABCDE|FGHIJ|KL]"}},
    {"caixas_e_campo_reverso",
     "^XA^FO10,10^GB200,60,60^FS^FO20,20^FR^A0N,40^FDCORTE^FS^FO0,100^GB5,100^FS^FO0,0^GB0,0,3^FS"
     "^FO300,10^GB100,50,2,W,4^FR^FS^XZ",
     {"etiqueta 812x0", "caixa 10,10 200x60 e60 r0", "texto 20,20 topo fonte 0 40x40 N reverso [CORTE]",
      "caixa 0,100 5x100 e1 r0", "caixa 0,0 3x3 e3 r0", "caixa 300,10 100x50 e2 branca r4 reverso"}},
    {"utf8_com_ci28", QByteArray("^XA^CI28^FO0,0^FDOl\xC3\xA1 a\xC3\xA7\xC3\xA3o^FS^XZ"),
     {"etiqueta 812x0", QString::fromUtf8("texto 0,0 topo fonte A 9x5 N [Olá ação]")}},
    {"sem_ci_o_utf8_sai_na_pagina_850_como_na_impressora", QByteArray("^XA^FO0,0^FDOl\xC3\xA1^FS^XZ"),
     {"etiqueta 812x0", QString::fromUtf8("texto 0,0 topo fonte A 9x5 N [Ol├í]")}},
    {"windows_1252_com_ci27", QByteArray("^XA^CI27^FO0,0^FDOl\xE1 \x80^FS^XZ"),
     {"etiqueta 812x0", QString::fromUtf8("texto 0,0 topo fonte A 9x5 N [Olá €]")}},
    {"escapes_hexadecimais", "^XA^CI28^FO0,0^FH^FD_4Fl_C3_A1 _5F^FS^FO0,20^FD_41^FS^XZ",
     {"etiqueta 812x0", QString::fromUtf8("texto 0,0 topo fonte A 9x5 N [Olá _]"),
      "texto 0,20 topo fonte A 9x5 N [_41]"}},
    {"tamanho_da_etiqueta", "^XA^PW400^LL300^FO1,1^FDx^FS^XZ",
     {"etiqueta 400x300", "texto 1,1 topo fonte A 9x5 N [x]"}},
    {"largura_padrao_de_quatro_polegadas_a_300_dpi", "^XA^FO1,1^FDx^FS^XZ",
     {"etiqueta 1200x0", "texto 1,1 topo fonte A 9x5 N [x]"}, 300},
    {"varias_etiquetas_num_trabalho_mantem_o_estado_da_impressora",
     "^XA^CF0,30^PW500^FO0,0^FDum^FS^XZ\r\n^XA^FO0,0^FDdois^FS^XZ\r\n",
     {"etiqueta 500x0", "texto 0,0 topo fonte 0 30x30 N [um]", "etiqueta 500x0", "texto 0,0 topo fonte 0 30x30 N [dois]"}},
    {"comandos_desconhecidos_listados_e_os_de_configuracao_ignorados",
     "~SD20^XA^PR4^MD10^FO0,0^GFB,4,4,1,abcd^FS^XGR:LOGO.GRF,1,1^FS^ZZ^CI99^FO0,0^FDok^FS^XZ~JA",
     {"etiqueta 812x0", "grafico 0,0 80x80 [472 pretos]", "texto 0,0 topo fonte A 9x5 N [ok]",
      "desconhecido ^GFB,4,4,1,abcd", "desconhecido ^XGR:LOGO.GRF,1,1", "desconhecido ^ZZ", "desconhecido ^CI99",
      "desconhecido fora ~JA"}},
    {"codigos_de_barras",
     "^XA^BY3,2.5,80^FO10,10^BCN,,Y,N^FD>;1234>65678^FS^FO10,200^BCR,50,N^FDA>0B^FS"
     "^FO10,400^B2N,60^FD123456789^FS^FO10,500^B2N,60,Y,N,Y^FD12345678901^FS"
     "^FT10,700^BEN,70^FD7891234567895^FS^FO400,10^BQN,2,5^FDMA,https://x.y/1^FS^FO400,300^BQ^FDHM,B0003abc^FS^XZ",
     {"etiqueta 812x0", "BC 10,10 N m3 r2.5 h80 [12345678]", "BC 10,200 R m3 r2.5 h50 sem-legenda [A<B]",
      "B2 10,400 N m3 r2.5 h60 [0123456789]", "B2 10,500 N m3 r2.5 h60 [12345678901]",
      "BE 10,700 N m3 r2.5 h70 [7891234567895]", "BQ 400,10 N m3 r2.5 h80 x5 M [https://x.y/1]",
      "BQ 400,300 N m3 r2.5 h80 x2 H [abc]"}},
    {"ean13_com_menos_digitos_completa_com_zeros", "^XA^FO0,0^BE^FD12345^FS^XZ",
     {"etiqueta 812x0", "BE 0,0 N m2 r3 h10 [0000000123457]"}},
    {"campo_limitado_a_3072_bytes_como_na_impressora", "^XA^FO0,0^FD" + QByteArray(2000, 'x') + "^FD" + QByteArray(2000, 'y') + "^FS^XZ",
     {"etiqueta 812x0", "texto 0,0 topo fonte A 9x5 N [" + QString(2000, 'x') + QString(1072, 'y') + "]"}},
    {"graficos_em_hexa_comprimidos_e_z64",
     "^XA^FO10,20^GFA,4,4,2,F00F0FF0^FS^FO0,0^GFA,8,8,2,JF:,!^FS^FO0,40^GFA,4,4,2,:Z64:eJz7wM//AQAE/wH/:1a2b^FS^XZ",
     {"etiqueta 812x0", "grafico 10,20 16x2 [f00f0ff0]", "grafico 0,0 16x4 [ffffffff0000ffff]",
      "grafico 0,40 16x2 [f00f0ff0]"}},
    {"grafico_guardado_e_chamado_ampliado",
     "~DGR:LOGO.GRF,4,2,\r\nF00F\r\n0FF0\r\n^XA^FO5,5^XGR:LOGO.GRF,2,3^FS^XGLOGO^FS^XGR:NADA.GRF^FS^XZ",
     {"etiqueta 812x0", "grafico 5,5 16x2 x2,3 [f00f0ff0]", "grafico 0,0 16x2 [f00f0ff0]",
      "grafico 0,0 80x80 [472 pretos]", "desconhecido ^XGR:NADA.GRF"}},
    {"prefixo_trocado", "^XA^CC+^FO9,9+FO1,2+CD;+FDmais+FS+FO3;4+FDx+FS+XZ",
     {"etiqueta 812x0", "texto 1,2 topo fonte A 9x5 N [mais]", "texto 3,4 topo fonte A 9x5 N [x]"}},
};

// Each instance is named after its Caso::nome, e.g.
// Zpl/ItensZpl.DesenhaOsItensDoTrabalho/codigos_de_barras.
INSTANTIATE_TEST_SUITE_P(Zpl, ItensZpl, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace korva::zpl
