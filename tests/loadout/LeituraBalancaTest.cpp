// The scale's state machine without a screen: frames and ticks in, figures, lamp and
// confirmation requests out.
#include "loadout/pesagem/LeituraBalanca.h"

#include "devices/PastaTrabalho.h"
#include "host/Seams.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva::loadout;
using korva::devices::TParametrizacaoPeriferico;

namespace {

const QDateTime t0(QDate(2026, 3, 2), QTime(10, 0));

// The demo's serial scale: STX, S stable / M moving, 7 digits with 3 decimals, CR.
TParametrizacaoPeriferico generica()
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.Balanca = QStringLiteral("GENERICA");
    p.balancaComunicacao = QStringLiteral("S");
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.CaracterEstab = QStringLiteral("S");
    p.CaracterOsc = QStringLiteral("M");
    p.PosicoesInicioEstab = 2;
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 7;
    p.NumeroDecimais = 3;
    p.UtilizaEstabilizacaoBalanca = 1;
    p.id_parametro_balanca_item = 7;
    return p;
}

ContextoPesagem contexto()
{
    ContextoPesagem c;
    c.pesagemAtiva = true;
    c.produtoCarregado = true;
    c.produtoInformado = true;
    c.codigoProduto = 1001;
    c.lote = 5;
    c.valorTara = 0.5;
    c.LIMITE_PESO = 2;
    c.modoBalanca = true;
    c.temLinhaProducao = true;
    return c;
}

QByteArray quadro(char estab, double kg)
{
    return '\x02' + QByteArray(1, estab) + QByteArray::number(qRound64(kg * 1000)).rightJustified(7, '0') + '\r';
}

// A scale reading with its clock: each frame one tenth of a second after the previous one.
struct Balanca {
    explicit Balanca(TParametrizacaoPeriferico p = generica())
    {
        l.Configurar(p);
        l.Nova_Pesagem = true;
    }
    const MostradorBalanca &envia(const QByteArray &q)
    {
        agora = agora.addMSecs(100);
        return l.ProcessarLeituraBalanca(q, ctx, agora);
    }
    // Sends the frame n times; how many of them asked for the automatic confirmation.
    int confirmacoes(const QByteArray &q, int n)
    {
        int pedidos = 0;
        for (int i = 0; i < n; ++i)
            pedidos += envia(q).confirmarAgora ? 1 : 0;
        return pedidos;
    }
    LeituraBalanca l;
    ContextoPesagem ctx = contexto();
    QDateTime agora = t0;
};

} // namespace

// Counting equal readings: with 3 checks the fourth identical frame is the first stable one,
// and it lights the lamp with its gross and net.
TEST(LeituraBalanca, FourthIdenticalFrameIsTheFirstStable)
{
    TParametrizacaoPeriferico p = generica();
    p.UtilizaEstabilizacaoBalanca = 0;
    p.QuantidadeVerificacaoPeso = 3;
    Balanca b(p);
    for (int i = 1; i <= 4; ++i) {
        const MostradorBalanca &m = b.envia(quadro('M', 12.345));
        EXPECT_EQ(m.LedConfirma, i == 4) << "frame " << i;
        EXPECT_EQ(m.B_ConfirmaHabilitado, i == 4) << "frame " << i;
        EXPECT_EQ(m.Label22, QStringLiteral("12,345"));
        EXPECT_EQ(m.Label24, QStringLiteral("11,845"));
    }
    EXPECT_EQ(b.l.peso_bruto_estabilizado, 12.345);
    EXPECT_DOUBLE_EQ(b.l.peso_liquido_estabilizado, 11.845);
    // The frames behind the weight are the four equal ones, from this scale.
    const auto quadros = b.l.quadrosDoPeso();
    ASSERT_EQ(quadros.size(), 4);
    EXPECT_EQ(quadros.last().bytes, quadro('M', 12.345));
    EXPECT_EQ(quadros.last().idParametroBalancaItem, 7);
    EXPECT_EQ(quadros.last().peso, 12.345);
}

TEST(LeituraBalanca, WhatAStableFrameOffers)
{
    struct Caso {
        const char *nome;
        double bruto, tara, limite;
        bool automatico;
        bool lampada, pedido;
    } casos[] = {
        {"net exactly 1.000 refused", 2.500, 1.5, 0, false, false, false},
        {"net 1.001 offered", 2.501, 1.5, 0, false, true, false},
        {"automatic asks once", 12.0, 0.5, 2, true, true, true},
        {"stable light load never offered", 1.9, 0, 2, true, false, false},
        {"empty scale", 0, 0, 0, true, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Balanca b;
        b.ctx.valorTara = c.tara;
        b.ctx.LIMITE_PESO = c.limite;
        b.ctx.pesaAutomatico = c.automatico;
        const MostradorBalanca m = b.envia(quadro('S', c.bruto));
        EXPECT_EQ(m.LedConfirma, c.lampada);
        EXPECT_EQ(m.confirmarAgora, c.pedido);
        EXPECT_EQ(b.l.Nova_Pesagem, !c.pedido);
    }
}

// After an automatic confirmation the same load is not offered again until the scale shows 0
// or less than LIMITE_PESO; a stable light load re-arms, an unstable reading of the load does
// not; nothing re-arms while a confirmation runs.
TEST(LeituraBalanca, NoSecondConfirmationBeforeUnloading)
{
    Balanca b;
    b.ctx.pesaAutomatico = true;
    EXPECT_EQ(b.confirmacoes(quadro('S', 12.0), 1), 1);
    EXPECT_EQ(b.confirmacoes(quadro('S', 12.0), 5), 0);
    EXPECT_EQ(b.confirmacoes(quadro('M', 12.3), 2), 0);
    EXPECT_EQ(b.confirmacoes(quadro('S', 12.0), 2), 0);
    // Unloaded while a confirmation runs: its dialogs let frames through, they re-arm nothing.
    b.l.inicioConfirmacao();
    b.ctx.pesagemAtiva = false;
    EXPECT_EQ(b.confirmacoes(quadro('S', 0), 2), 0);
    EXPECT_EQ(b.confirmacoes(quadro('M', 0), 2), 0);
    b.ctx.pesagemAtiva = true;
    EXPECT_EQ(b.confirmacoes(quadro('S', 12.0), 2), 0);
    EXPECT_FALSE(b.l.Nova_Pesagem);
    EXPECT_TRUE(b.l.fimConfirmacao(true).mostrarPesoConfirmado);
    // A light stable load re-arms without being offered; then the next load is.
    EXPECT_EQ(b.confirmacoes(quadro('S', 1.5), 3), 0);
    EXPECT_TRUE(b.l.Nova_Pesagem);
    EXPECT_EQ(b.confirmacoes(quadro('S', 12.0), 3), 1);
    // An empty scale, moving, re-arms as well.
    EXPECT_EQ(b.confirmacoes(quadro('M', 0), 1), 0);
    EXPECT_EQ(b.confirmacoes(quadro('S', 12.0), 1), 1);
}

// Drifting, moving and garbage frames never confirm and never crash; garbage leaves what was
// shown as it was.
TEST(LeituraBalanca, DriftingUnstableAndGarbageNeverConfirm)
{
    Balanca b;
    b.ctx.pesaAutomatico = true;
    int pedidos = 0;
    for (int i = 0; i < 200; ++i)   // drifting: stable frames, never the same weight twice in a row
        pedidos += b.envia(quadro('M', 10.0 + i * 0.013)).confirmarAgora;
    QRandomGenerator aleatorio(42);
    for (int i = 0; i < 2000; ++i) {
        QByteArray lixo(int(aleatorio.bounded(0, 40)), '\0');
        for (char &c : lixo)
            c = char(aleatorio.bounded(256));
        if (i % 3 == 0)
            lixo.prepend("\x02S");   // looks like a stable frame, weight field garbage
        pedidos += b.envia(lixo).confirmarAgora;
    }
    EXPECT_EQ(pedidos, 0);
    // Counting scale: garbage between equal frames neither counts nor resets.
    TParametrizacaoPeriferico p = generica();
    p.UtilizaEstabilizacaoBalanca = 0;
    p.QuantidadeVerificacaoPeso = 3;
    Balanca c(p);
    c.envia(quadro('M', 8.0));
    c.envia(quadro('M', 8.0));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(c.envia("\x02M00#0000\r").LedConfirma);
    EXPECT_EQ(c.l.objBalanca.QuantidadeVezesPesoVerificado, 1);
    EXPECT_EQ(c.l.mostrador().Label22, QStringLiteral("8,000"));
    EXPECT_FALSE(c.envia(quadro('M', 8.0)).LedConfirma);
    EXPECT_TRUE(c.envia(quadro('M', 8.0)).LedConfirma);
}

// A disconnect under a stable weight forgets the readings and never re-arms: the same weight
// after reconnecting is not confirmed again until the scale is unloaded.
TEST(LeituraBalanca, DisconnectUnderAStableWeight)
{
    Balanca b;
    b.ctx.pesaAutomatico = true;
    EXPECT_EQ(b.confirmacoes(quadro('S', 20.125), 2), 1);
    const MostradorBalanca &m = b.l.Invalida(MotivoInvalidacao::Desconexao);
    EXPECT_FALSE(m.LedConfirma);
    EXPECT_FALSE(b.l.Nova_Pesagem);
    b.l.Invalida(MotivoInvalidacao::Reabertura);
    EXPECT_EQ(b.confirmacoes(quadro('S', 20.125), 5), 0);
    EXPECT_EQ(b.confirmacoes(quadro('S', 0), 1), 0);
    EXPECT_EQ(b.confirmacoes(quadro('S', 20.125), 1), 1);

    // A weight offered for a manual confirmation is withdrawn by the disconnect.
    Balanca manual;
    EXPECT_TRUE(manual.envia(quadro('S', 20.125)).LedConfirma);
    EXPECT_TRUE(manual.l.pesoValido(manual.agora));
    manual.l.Invalida(MotivoInvalidacao::Desconexao);
    EXPECT_FALSE(manual.l.pesoValido(manual.agora));
    EXPECT_TRUE(manual.l.quadrosDoPeso().isEmpty());
}

// A weight serves only within the window after the last frame that confirmed it.
TEST(LeituraBalanca, StaleWeight)
{
    struct Caso {
        const char *nome;
        qint64 janela;
        int desabEstabilizacao;
        qint64 depois;
        bool valido;
    } casos[] = {
        {"within the window", 2000, 0, 2000, true},
        {"past the window", 2000, 0, 2001, false},
        {"window off", 0, 0, 3600 * 1000, true},
        {"manual without stabilisation", 2000, 1, 3600 * 1000, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Balanca b;
        b.l.setJanelaMs(c.janela);
        b.ctx.DESAB_ESTABILIZACAO_PESAGEM = c.desabEstabilizacao;
        // Without stabilisation the frames are read the TOLEDO way: stable reading 2 after 'S'.
        const QByteArray q = c.desabEstabilizacao ? QByteArray("\x02xS 020125\r") : quadro('S', 20.125);
        ASSERT_TRUE(b.envia(q).LedConfirma);
        const QDateTime ultimo = b.agora;
        EXPECT_EQ(b.l.pesoValido(ultimo.addMSecs(c.depois)), c.valido);
        const MostradorBalanca &m = b.l.VerificaValidade(ultimo.addMSecs(c.depois));
        EXPECT_EQ(m.LedConfirma, c.valido);
        EXPECT_EQ(m.B_ConfirmaHabilitado, c.valido);
    }
    // Every stable frame of the same weight keeps it fresh.
    Balanca b;
    for (int i = 0; i < 50; ++i)
        b.envia(quadro('S', 20.125));
    EXPECT_TRUE(b.l.pesoValido(b.agora.addMSecs(1500)));
}

// F6 off puts the lamp out and clears the figures; F6 on does not offer the load still on the
// scale again.
TEST(LeituraBalanca, F6OffAndOnDoesNotReArm)
{
    Balanca b;
    b.ctx.pesaAutomatico = true;
    EXPECT_EQ(b.confirmacoes(quadro('S', 15.0), 1), 1);
    EXPECT_FALSE(b.l.B_DesativaClick(true));
    EXPECT_FALSE(b.l.mostrador().LedConfirma);
    EXPECT_EQ(b.l.mostrador().Label22, QString());
    b.ctx.pesagemAtiva = false;
    EXPECT_EQ(b.confirmacoes(quadro('S', 15.0), 3), 0);
    EXPECT_TRUE(b.l.B_DesativaClick(false));
    EXPECT_EQ(b.l.mostrador().Label22, QStringLiteral("0,0"));
    b.ctx.pesagemAtiva = true;
    EXPECT_EQ(b.confirmacoes(quadro('S', 15.0), 5), 0);
    // Unloading while weighing was off still counts.
    b.ctx.pesagemAtiva = false;
    b.envia(quadro('S', 0));
    b.ctx.pesagemAtiva = true;
    EXPECT_EQ(b.confirmacoes(quadro('S', 15.0), 1), 1);
}

// TOLEDO, DIGITRON and LIDER: three (LIDER two) equal stable readings; a short TOLEDO field
// shows nothing stable; the oscillation marker puts the lamp out.
TEST(LeituraBalanca, FixedRoutines)
{
    struct Caso {
        const char *modelo;
        int posPeso, tamanho, posEstab;
        QByteArray estavel, oscilando;
        int leiturasAteLampada;
        const char *mostrado;
    } casos[] = {
        {"TOLEDO", 0, 0, 0, "\x02xE 012345\r", "\x02xO 012000\r", 3, "12,345"},
        {"DIGITRON", 3, 7, 2, "\x02""E0012345\r", "\x02O0012000\r", 3, "12,345"},
        {"LIDER", 4, 6, 2, "\x02""E 12,345\r", "\x02O 12,000\r", 2, "012,345"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        TParametrizacaoPeriferico p = generica();
        p.TipoRotinaBalanca = QStringLiteral("F");
        p.Balanca = QString::fromLatin1(c.modelo);
        p.CaracterEstab = QStringLiteral("E");
        p.CaracterOsc = QStringLiteral("O");
        p.PosicoesInicioPeso = c.posPeso;
        p.TamanhoString = c.tamanho;
        p.PosicoesInicioEstab = c.posEstab;
        Balanca b(p);
        b.ctx.pesaAutomatico = true;
        int pedidos = 0;
        for (int i = 1; i <= c.leiturasAteLampada; ++i) {
            const MostradorBalanca &m = b.envia(c.estavel);
            EXPECT_EQ(m.LedConfirma, i == c.leiturasAteLampada) << i;
            EXPECT_EQ(m.Label22, QString::fromLatin1(c.mostrado));
            pedidos += m.confirmarAgora;
        }
        EXPECT_EQ(pedidos, 1);
        EXPECT_EQ(b.l.peso_bruto_estabilizado, 12.345);
        EXPECT_EQ(b.confirmacoes(c.estavel, 6), 0);
        EXPECT_FALSE(b.envia(c.oscilando).LedConfirma);
        // Unloaded (a stable 0), then the same load again is offered.
        b.envia(QByteArray(c.estavel).replace("12345", "00000").replace("12,345", "00,000"));
        EXPECT_TRUE(b.l.Nova_Pesagem);
        EXPECT_EQ(b.confirmacoes(c.estavel, c.leiturasAteLampada), 1);
    }
    // TOLEDO: fewer than 7 characters after the stability character is no stable reading.
    TParametrizacaoPeriferico p = generica();
    p.TipoRotinaBalanca = QStringLiteral("F");
    p.Balanca = QStringLiteral("TOLEDO");
    p.CaracterEstab = QStringLiteral("E");
    Balanca t(p);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(t.envia("\x02xE 01234\r").LedConfirma);
    EXPECT_EQ(t.l.mostrador().Label22, QStringLiteral("0,0"));
}

// The file-fed scale switched on with 35 kg already on it never offers that load; once the
// scale went below LIMITE_PESO three equal readings do (net = W - valorTara).
TEST(LeituraBalanca, FileFedScaleSwitchedOnUnderALoad)
{
    Balanca b;
    b.l.setArquivoBalanca(true);
    b.ctx.pesaAutomatico = true;
    b.ctx.valorTara = 0.75;
    b.l.Liga();
    const auto tick = [&](const char *linha) {
        b.agora = b.agora.addMSecs(500);
        return b.l.ComPortTavrinTimer(QString::fromLatin1(linha), b.ctx, b.agora);
    };
    for (int i = 0; i < 6; ++i) {
        const MostradorBalanca &m = tick("PB 000350");
        EXPECT_FALSE(m.LedConfirma);
        EXPECT_FALSE(m.confirmarArquivo);
        EXPECT_EQ(m.Label22, QStringLiteral("035,00"));
    }
    tick("PB 000000");
    EXPECT_FALSE(tick("PB 000350").LedConfirma);
    EXPECT_FALSE(tick("PB 000350").LedConfirma);
    const MostradorBalanca m = tick("PB 000350");
    EXPECT_TRUE(m.LedConfirma);
    EXPECT_TRUE(m.confirmarArquivo);
    EXPECT_EQ(m.Label24, QStringLiteral("034,25"));
    EXPECT_DOUBLE_EQ(b.l.peso_liquido_estabilizado, 34.25);
    // Readings 0.1 kg apart are not equal.
    b.l.Liga();
    tick("PB 000000");
    tick("PB 000350");
    tick("PB 000351");
    EXPECT_FALSE(tick("PB 000350").LedConfirma);
    // No tick without a lot or a product, nor when the file is missing.
    b.ctx.lote = 0;
    EXPECT_FALSE(tick("PB 000350").LedConfirma);
}

// The freshness window: the workstation row's, unless this machine overrides it by its
// environment or, else, by its work folder's expedicao.ini; an override that is no usable
// number is passed over.
TEST(LeituraBalanca, FreshnessWindowRowAndOverrides)
{
    struct Caso {
        const char *nome;
        bool linha;
        qint64 janelaLinha;
        const char *ambiente;
        const char *ini;
        qint64 janela;
    } casos[] = {
        {"the row's window", true, 750, nullptr, nullptr, 750},
        {"the row turns the rule off", true, 0, nullptr, nullptr, 0},
        {"no row: two seconds", false, 0, nullptr, nullptr, 2000},
        {"environment over the row", true, 750, "0", nullptr, 0},
        {"ini over the row", true, 750, nullptr, "3000", 3000},
        {"environment over the ini", true, 750, "400", "3000", 400},
        {"unusable overrides passed over", true, 750, "x", "-5", 750},
        {"unusable environment, ini taken", true, 750, " ", "1200", 1200},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir cache;
        ASSERT_TRUE(cache.isValid());
        QHash<QString, QString> ambiente{{QStringLiteral("XDG_CACHE_HOME"), cache.path()}};
        if (c.ambiente)
            ambiente.insert(QStringLiteral("KORVA_JANELA_PESO_MS"), QString::fromLatin1(c.ambiente));
        korva::host::Workstation::current().environment = [&ambiente](const QString &nome) { return ambiente.value(nome); };
        if (c.ini)
            ASSERT_TRUE(korva::devices::GravarIniTrabalho(QStringLiteral("expedicao.ini"), QStringLiteral("Balanca"),
                                                          QStringLiteral("JanelaPesoMs"), QString::fromLatin1(c.ini)));
        TParametrizacaoPeriferico p = generica();
        p.Parametrizado = c.linha;
        p.JanelaPesoMs = c.janelaLinha;
        EXPECT_EQ(janelaPesoMs(p), c.janela);
        korva::host::Workstation::reset();
    }
}
