// Scale frames: the generic parser, the network frame cutting, the fixed routines' frames, the
// scale file's line and the serial packet splitter. Pure code, fed text and bytes.
#include "devices/QuadrosBalanca.h"
#include "devices/SeparadorPacotes.h"
#include "devices/TBalanca.h"

#include <gtest/gtest.h>

using namespace korva::devices;

namespace {

const QChar STX(2);
const QChar CR(13);

// The demo's serial frame: STX, stability character (S stable, M moving), 7 digits, CR.
TBalanca parserDemo()
{
    TBalanca b;
    b.PosicaoCaracterEstabilizacao = 2;
    b.CaracterPesoEstavel = QStringLiteral("S");
    b.PosicaoInicioPeso = 3;
    b.TamanhoPeso = 7;
    b.CasasDecimaisPeso = 3;
    b.UtilizaEstabilizacaoBalanca = 1;
    return b;
}

QString quadro(const char *meio)
{
    return STX + QString::fromLatin1(meio) + CR;
}

} // namespace

TEST(NumerosDaPlanta, DecimalCommaOnly)
{
    struct Caso {
        const char *texto;
        std::optional<double> valor;
    } casos[] = {
        {"12,345", 12.345}, {" 0012345 ", 12345.0}, {"-3", -3.0}, {"12.345", std::nullopt}, {"1.234,5", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {"1e5", std::nullopt}, {"inf", std::nullopt}, {"12,3,4", std::nullopt},
        {"-", std::nullopt}, {"1-2", std::nullopt},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(numeroBrasileiro(QString::fromLatin1(c.texto)), c.valor);
        EXPECT_EQ(TestaReal(QString::fromLatin1(c.texto)), c.valor.has_value());
    }
    EXPECT_EQ(formataPeso(12.345, 3), QStringLiteral("12,345"));
    EXPECT_EQ(formataPeso(0, 3), QStringLiteral("0,000"));
    EXPECT_EQ(formataPeso(5.5, 3, 3), QStringLiteral("005,500"));
    EXPECT_EQ(formataPeso(-1.2, 3), QStringLiteral("-1,200"));
    EXPECT_EQ(formataPeso(-0.0001, 3), QStringLiteral("0,000"));
    EXPECT_EQ(formataPeso(35, 2, 3), QStringLiteral("035,00"));
}

TEST(TBalanca, WeightFieldReading)
{
    struct Caso {
        const char *campo;
        std::optional<double> peso;
    } casos[] = {
        {"0012.345", 12.345},   // the full stop goes, the digits are divided by 1000
        {"0012,345", 12.345},   // a comma likewise
        {"    1234", 1.234},    // leading blanks
        {"-0001200", -1.2},     // below zero
        {"0012345", std::nullopt},   // one character short: the frame ended early
        {"12.3.45", std::nullopt}, {"12 345", std::nullopt}, {"0012A45", std::nullopt}, {"       ", std::nullopt},
        {"1,2.3,4", std::nullopt},
    };
    TBalanca b = parserDemo();
    b.TamanhoPeso = 8;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(b.LerPeso(QStringLiteral("\x02S") + QString::fromLatin1(c.campo) + CR), c.peso);
    }
    // Carriage returns and line feeds do not count for the weight's position, they do for the
    // stability character's.
    b.TamanhoPeso = 7;
    EXPECT_EQ(b.LerPeso(QStringLiteral("\r\n\x02S0001500")), 1.5);
    EXPECT_EQ(b.LerCaracterEstabilizacao(QStringLiteral("\r\x02S")), QStringLiteral("\x02"));
    EXPECT_EQ(b.LerCaracterEstabilizacao(QStringLiteral("\x02")), QString());
}

// Stability by counting: with 3 checks the fourth identical frame in a row is the first stable
// one; with 0 checks (and no stability character) nothing is ever stable unless the scale
// speaks the protocol in which every frame is stable.
TEST(TBalanca, StabilityByCountingAndProtocol)
{
    struct Caso {
        const char *nome;
        int utiliza, verificacoes;
        bool protocolo;
        std::vector<bool> estaveis;   // after each of five identical frames
    } casos[] = {
        {"three checks", 0, 3, false, {false, false, false, true, true}},
        {"no checks, no character", 0, 0, false, {false, false, false, false, false}},
        {"no checks, protocol", 0, 0, true, {true, true, true, true, true}},
        {"character, moving frames", 1, 0, false, {false, false, false, false, false}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TBalanca b = parserDemo();
        b.UtilizaEstabilizacaoBalanca = c.utiliza;
        b.QuantidadeVerificacoesPeso = c.verificacoes;
        b.UtilizaProtocoloPrt1 = c.protocolo;
        for (size_t i = 0; i < c.estaveis.size(); ++i) {
            ASSERT_TRUE(b.processarString(quadro("M0002500")));
            EXPECT_EQ(b.PesoEstavel(), c.estaveis[i]) << "frame " << i + 1;
            EXPECT_EQ(b.QuantidadeVezesPesoVerificado, int(i));
        }
    }
}

// Garbage, fragments and short frames are skipped: weight, stability and the count stay, so
// garbage never makes the last weight stable.
TEST(TBalanca, UnparsableFramesChangeNothing)
{
    TBalanca b = parserDemo();
    b.UtilizaEstabilizacaoBalanca = 0;
    b.QuantidadeVerificacoesPeso = 3;
    ASSERT_TRUE(b.processarString(quadro("M0002500")));
    ASSERT_TRUE(b.processarString(quadro("M0002500")));
    ASSERT_EQ(b.QuantidadeVezesPesoVerificado, 1);
    for (const QString &lixo : {quadro("M00#2500"), QString(), quadro("M"), QStringLiteral("\x02S00"), quadro("M  . . ")}) {
        SCOPED_TRACE(lixo.toLatin1().toHex().constData());
        EXPECT_FALSE(b.processarString(lixo));
        EXPECT_FALSE(b.StringProcessada());
        EXPECT_EQ(b.Peso(), 2.5);
        EXPECT_FALSE(b.PesoEstavel());
        EXPECT_EQ(b.QuantidadeVezesPesoVerificado, 1);
    }
    // A frame length set: shorter frames are skipped, longer ones cut.
    b.TamanhoBuffer = 10;
    EXPECT_FALSE(b.processarString(quadro("M000250")));
    EXPECT_TRUE(b.processarString(quadro("M0002500") + QStringLiteral("XYZ")));
    EXPECT_EQ(b.QuantidadeVezesPesoVerificado, 2);
}

// Network reads: a buffer "xx" + STX + 30 characters with no frame length gives the 25
// characters after STX and keeps the last 5; fed byte by byte it gives the same, once.
TEST(TBalanca, NetworkFrameCutting)
{
    const QString trinta = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    const QString texto = QStringLiteral("xx") + STX + trinta;
    {
        TBalanca b;
        b.CaracterInicioString = 2;
        EXPECT_EQ(b.geraStringLeitura(texto), trinta.left(25));
        EXPECT_EQ(b.bufferRecebido(), trinta.right(5));
        EXPECT_EQ(b.geraStringLeitura({}), std::nullopt);
    }
    {
        TBalanca b;
        b.CaracterInicioString = 2;
        QStringList quadros;
        for (const QChar c : texto)
            if (const auto q = b.geraStringLeitura(QString(c)))
                quadros.append(*q);
        EXPECT_EQ(quadros, QStringList{trinta.left(25)});
        EXPECT_EQ(b.bufferRecebido(), trinta.right(5));
    }
    {
        // Several frames in one read come out one by one; garbage without a start character
        // never grows the buffer past 200.
        TBalanca b;
        b.CaracterInicioString = 2;
        b.TamanhoBuffer = 9;
        const QString dois = STX + QStringLiteral("S0020125\r") + STX + QStringLiteral("S0020126\r");
        EXPECT_EQ(b.geraStringLeitura(dois), QStringLiteral("S0020125\r"));
        EXPECT_EQ(b.geraStringLeitura({}), QStringLiteral("S0020126\r"));
        EXPECT_EQ(b.geraStringLeitura({}), std::nullopt);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(b.geraStringLeitura(QStringLiteral("lixo sem inicio ")), std::nullopt);
        EXPECT_LE(b.bufferRecebido().size(), 200);
    }
}

TEST(RotinasFixas, RetornaValorKeepsTheLastCompleteFrame)
{
    const QChar i(u'['), f(u']');
    EXPECT_EQ(RetornaValor(i, f, QStringLiteral("x[1]y[22]z[3")), QStringLiteral("[22]"));
    EXPECT_EQ(RetornaValor(i, f, QStringLiteral("]x[1")), QString());
    EXPECT_EQ(RetornaValor(i, f, QStringLiteral("a]b[c]")), QStringLiteral("[c]"));
    EXPECT_EQ(RetornaValor(i, f, QString()), QString());
}

TEST(RotinasFixas, FramesOfEachModel)
{
    TParametrizacaoPeriferico p;
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.CaracterEstab = QStringLiteral("E");
    p.CaracterOsc = QStringLiteral("O");
    p.NumeroDecimais = 3;

    struct Caso {
        const char *nome;
        LeituraFixa (*ler)(const QString &, const TParametrizacaoPeriferico &);
        int posPeso, tamanho, posEstab;
        QString quadro;
        bool valido;
        std::optional<double> mostrado, estavel;
        bool oscilando;
    };
    const Caso casos[] = {
        // LIDER: positions from STX; weight trimmed, no decimal shift.
        {"lider stable", LerQuadroLider, 4, 6, 2, STX + QStringLiteral("E 12,50") + CR, true, 12.5, 12.5, false},
        {"lider moving", LerQuadroLider, 4, 6, 2, STX + QStringLiteral("O 12,40") + CR, true, 12.4, std::nullopt, true},
        {"lider garbage weight", LerQuadroLider, 4, 6, 2, STX + QStringLiteral("E 1x,50") + CR, true, std::nullopt,
         std::nullopt, false},
        {"lider no end", LerQuadroLider, 4, 6, 2, STX + QStringLiteral("E 12,50"), false, std::nullopt, std::nullopt, false},
        // TOLEDO: after STX and one more; 6 characters 2 after the marker.
        {"toledo stable", LerQuadroToledo, 0, 0, 0, STX + QStringLiteral("xE 012345") + CR, true, 12.345, 12.345, false},
        {"toledo moving", LerQuadroToledo, 0, 0, 0, STX + QStringLiteral("xO 012000") + CR, true, 12.0, std::nullopt, true},
        {"toledo short field", LerQuadroToledo, 0, 0, 0, STX + QStringLiteral("xE 01234") + CR, true, std::nullopt,
         std::nullopt, false},
        {"toledo end before start", LerQuadroToledo, 0, 0, 0, CR + QStringLiteral("xE 012345") + STX, false, std::nullopt,
         std::nullopt, false},
        // DIGITRON: from STX; digits only of the weight field.
        {"digitron stable", LerQuadroDigitron, 3, 7, 2, STX + QStringLiteral("E01.2345") + CR, true, 12.345, 12.345, false},
        {"digitron moving", LerQuadroDigitron, 3, 7, 2, STX + QStringLiteral("O01.2345") + CR, true, 12.345, std::nullopt,
         true},
        {"digitron short", LerQuadroDigitron, 3, 7, 2, STX + QStringLiteral("E01.23") + CR, true, std::nullopt,
         std::nullopt, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TParametrizacaoPeriferico q = p;
        q.PosicoesInicioPeso = c.posPeso;
        q.TamanhoString = c.tamanho;
        q.PosicoesInicioEstab = c.posEstab;
        const LeituraFixa l = c.ler(c.quadro, q);
        EXPECT_EQ(l.quadroValido, c.valido);
        EXPECT_EQ(l.pesoMostrado, c.mostrado);
        EXPECT_EQ(l.pesoEstavel, c.estavel);
        EXPECT_EQ(l.oscilando, c.oscilando);
    }
}

TEST(RotinasFixas, ScaleFileLine)
{
    EXPECT_EQ(PesoDoArquivo(QStringLiteral("PB 000350 kg")), 35.0);
    EXPECT_EQ(PesoDoArquivo(QStringLiteral("PB 000001")), 0.1);
    EXPECT_EQ(PesoDoArquivo(QStringLiteral("PB 0003")), std::nullopt);
    EXPECT_EQ(PesoDoArquivo(QStringLiteral("PB 00x350")), std::nullopt);
}

TEST(SeparadorPacotes, FramesWithTheirStartAndStop)
{
    SeparadorPacotes s;
    s.setInicio(QByteArray(1, '\x02'));
    s.setFim(QByteArray(1, '\r'));
    EXPECT_EQ(s.alimenta("lixo\x02S00"), QList<QByteArray>{});
    EXPECT_EQ(s.alimenta("20125\r\x02M00"), QList<QByteArray>{QByteArray("\x02S0020125\r")});
    EXPECT_EQ(s.alimenta("20000\r\x02S1\r"),
              (QList<QByteArray>{QByteArray("\x02M0020000\r"), QByteArray("\x02S1\r")}));
    // A stream that never stops is bounded.
    for (int i = 0; i < 100; ++i)
        s.alimenta(QByteArray(100, 'x').prepend('\x02'));
    EXPECT_EQ(s.alimenta("\r").size(), 1);
    // Without start and stop strings every chunk is a packet.
    SeparadorPacotes livre;
    EXPECT_EQ(livre.alimenta("abc"), QList<QByteArray>{QByteArray("abc")});
}
