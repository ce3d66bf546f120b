// Telling a keyboard-emulating reader's scans from the operator's keys by the time between key
// events, and the queue that keeps the scans for the read.
#include "forms/LeituraTeclado.h"
#include "forms/WindowOperator.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using korva::forms::ClassificadorLeitura;
using korva::forms::FilaLeituras;

namespace {

// One key: a character, or the end of a scan (Enter) when `c` is 0, or another key when it is '^'.
struct Tecla {
    char c;
    qint64 instante;
};

// The codes the classifier sees in a stream of keys, and how many Enters were the operator's.
struct Visto {
    std::vector<QString> codigos;
    int entersDoOperador = 0;
};

Visto classifica(const std::vector<Tecla> &teclas, qint64 intervalo = 40)
{
    ClassificadorLeitura c(intervalo);
    Visto v;
    for (const Tecla &t : teclas) {
        if (t.c == 0) {
            if (const std::optional<QString> codigo = c.fim(t.instante))
                v.codigos.push_back(*codigo);
            else
                ++v.entersDoOperador;
        } else if (t.c == '^') {
            c.outra();
        } else {
            c.caractere(QChar::fromLatin1(t.c), t.instante);
        }
    }
    return v;
}

TEST(ClassificadorLeitura, TellsScansFromTheOperatorsKeysByTheirTiming)
{
    const struct {
        const char *caso;
        std::vector<Tecla> teclas;
        std::vector<QString> codigos;
        int entersDoOperador;
    } casos[] = {
        {"a scan: characters and Enter 5 ms apart", {{'1', 1000}, {'2', 1005}, {'3', 1010}, {0, 1015}}, {"123"}, 0},
        {"gaps exactly at the limit are a scan", {{'1', 1000}, {'2', 1040}, {0, 1080}}, {"12"}, 0},
        {"Enter one millisecond too late is the operator's", {{'1', 1000}, {'2', 1005}, {0, 1046}}, {}, 1},
        {"a lone Enter is the operator's", {{0, 5000}}, {}, 1},
        {"one character and Enter at once is no scan", {{'7', 1000}, {0, 1003}}, {}, 1},
        {"a slow character starts the scan over", {{'9', 1000}, {'1', 2000}, {'2', 2005}, {0, 2010}}, {"12"}, 0},
        {"two scans back to back, then the operator's Enter",
         {{'1', 100}, {'2', 105}, {0, 110}, {'3', 130}, {'4', 135}, {0, 140}, {0, 2000}}, {"12", "34"}, 1},
        {"another key in the middle spoils the scan", {{'1', 100}, {'2', 105}, {'^', 107}, {'3', 110}, {0, 115}}, {}, 1},
        {"a clock going back is no scan", {{'1', 1000}, {'2', 990}, {0, 995}}, {}, 1},
        {"the Enter after a scan's Enter is the operator's", {{'1', 100}, {'2', 105}, {0, 110}, {0, 112}}, {"12"}, 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Visto v = classifica(c.teclas);
        EXPECT_EQ(v.codigos, c.codigos);
        EXPECT_EQ(v.entersDoOperador, c.entersDoOperador);
    }
    // The gap is a setting: a slower reader at 60 ms is a scan with a 70 ms limit only.
    const std::vector<Tecla> lento{{'1', 0}, {'2', 60}, {'3', 120}, {0, 180}};
    EXPECT_TRUE(classifica(lento, 40).codigos.empty());
    EXPECT_EQ(classifica(lento, 70).codigos, std::vector<QString>{QStringLiteral("123")});
}

TEST(ClassificadorLeitura, GapSettingFallsBackToTheDefault)
{
    EXPECT_EQ(korva::forms::IntervaloLeitorTeclado(QStringLiteral(" 25 ")), 25);
    for (const char *ruim : {"", "0", "-5", "abc", "12ms"})
        EXPECT_EQ(korva::forms::IntervaloLeitorTeclado(QString::fromLatin1(ruim)), ClassificadorLeitura::kIntervaloPadrao) << ruim;
}

TEST(FilaLeituras, KeepsCodesInOrder)
{
    FilaLeituras fila;
    for (const char *c : {"10000106", "10000204", "10000406"})
        fila.enfileira(QString::fromLatin1(c));
    EXPECT_EQ(fila.tamanho(), 3);
    EXPECT_EQ(fila.proxima(), QStringLiteral("10000106"));
    EXPECT_EQ(fila.proxima(), QStringLiteral("10000204"));
    fila.enfileira(QStringLiteral("10000601"));   // a scan made while the others are read
    EXPECT_EQ(fila.proxima(), QStringLiteral("10000406"));
    EXPECT_EQ(fila.proxima(), QStringLiteral("10000601"));
    EXPECT_EQ(fila.proxima(), std::nullopt);
    EXPECT_TRUE(fila.vazia());
}

// A standard message box of the real operator: a scan typed while it is open is queued and
// does not press its OK; the operator's Enter does.
TEST(FiltroLeitor, AScanDoesNotAnswerAStandardBoxAndIsQueued)
{
    FilaLeituras::atual().limpa();
    korva::forms::WindowOperator real;
    bool abertaAposLeitura = false, fechadaPeloEnter = false;
    QTimer::singleShot(0, [&] {
        QWidget *caixa = QApplication::activeModalWidget();
        if (!caixa) {
            ADD_FAILURE() << "no box open";
            return;
        }
        const auto tecla = [&](int codigo, const QString &texto, qint64 instante) {
            QWidget *alvo = QApplication::focusWidget() ? QApplication::focusWidget() : caixa;
            QKeyEvent e(QEvent::KeyPress, codigo, Qt::NoModifier, texto);
            e.setTimestamp(quint64(instante));
            QApplication::sendEvent(alvo, &e);
        };
        qint64 t = 1000;
        for (const QChar c : QStringLiteral("10000106")) {
            tecla(c.unicode(), QString(c), t);
            t += 5;
        }
        tecla(Qt::Key_Return, QStringLiteral("\r"), t);
        abertaAposLeitura = caixa->isVisible();
        tecla(Qt::Key_Return, QStringLiteral("\r"), t + 2000);
        fechadaPeloEnter = !caixa->isVisible();
        if (caixa->isVisible())
            QMetaObject::invokeMethod(caixa, "reject", Qt::QueuedConnection);
    });
    real.message(korva::forms::Operator::Icon::Information, QStringLiteral("Aviso"), QStringLiteral("Carga liberada"));
    EXPECT_TRUE(abertaAposLeitura);
    EXPECT_TRUE(fechadaPeloEnter);
    EXPECT_EQ(FilaLeituras::atual().proxima(), QStringLiteral("10000106"));
    EXPECT_TRUE(FilaLeituras::atual().vazia());
}

} // namespace
