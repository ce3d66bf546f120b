// The plate dialog: its mask, and the open weighing it finds for a load.
#include "host/HostFixture.h"
#include "loads/TF_ExpedicaoPlaca.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <optional>
#include <vector>

using namespace korva;
using korva::test::TestDatabase;

namespace {

// Each case types its keys into a fresh dialog's mask edit and checks two things: the text the
// mask keeps, and whether the mask counts that text as complete. For example, "abc1234" becomes
// "ABC 1234" and is complete. "ABCD123" keeps "ABC D12" and is incomplete, because the fourth
// position will not hold a letter.
TEST(TF_ExpedicaoPlacaMaskTest, ThreeLettersASpaceADigitALetterOrDigitAndTwoDigits)
{
    // One case: the characters typed, the text expected in the edit afterwards, and the expected
    // acceptable-input state.
    struct Case {
        const char *typed;
        QString text;
        bool complete;
    };
    const Case cases[] = {
        {"abc1234", QStringLiteral("ABC 1234"), true},
        {"abc1d23", QStringLiteral("ABC 1D23"), true},
        {"ABC 1D23", QStringLiteral("ABC 1D23"), true},
        {"ABC123456", QStringLiteral("ABC 1234"), true},   // eight characters at most
        {"1BC1234", QStringLiteral(" 1B12"), false},        // a digit never takes a letter's place
        {"ABCD123", QStringLiteral("ABC D12"), false},      // nor a letter the first digit's
    };
    for (const Case &c : cases) {
        // A new dialog per case, so no text left by an earlier case reaches the mask.
        loads::TF_ExpedicaoPlaca dlg(1);
        // keyClicks sends one key event per character. The mask therefore judges each character as
        // it is typed, unlike setText, which the later tests use.
        QTest::keyClicks(dlg.MaskEdit1, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg.MaskEdit1->text(), c.text) << c.typed;
        EXPECT_EQ(dlg.MaskEdit1->hasAcceptableInput(), c.complete) << c.typed;
    }
}

// The fixture writes weighings and loads of company 77 into the test database. The dialog is then
// asked which weighing a plate's load should take.
class TF_ExpedicaoPlacaTest : public korva::test::HostFixture {
protected:
    // Whether a weighing is already tied to a load: to none, to the load under test, or to a
    // separate load created for it.
    enum class Uso { Livre, EsteRomaneio, OutroRomaneio };
    // One weighing row to insert. By default it has a tare of 850, no gross weight, is not
    // cancelled and is free.
    struct Pesagem {
        int horas;   // created this many hours before now
        QVariant tara = 850.0;
        QVariant bruto = QVariant();
        int cancelado = 0;
        Uso uso = Uso::Livre;
    };

    void SetUp() override
    {
        HostFixture::SetUp();
        // ON CONFLICT DO NOTHING lets SetUp run before every test without failing once company 77
        // exists.
        sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (77, 'Frigorífico Placa') "
                           "ON CONFLICT DO NOTHING"));
        // The database's own clock is read once. Every creation time in the test is then an offset
        // from the same reference, not from the test machine's clock.
        agora = sql(QStringLiteral("SELECT localtimestamp::text")).toString();
    }

    // Creates a load of company 77 and returns its sequence number as text. A null weighing id is
    // written as SQL NULL, so the load starts with no weighing.
    QString novoRomaneio(const QVariant &idPesagem = QVariant())
    {
        return sql(QStringLiteral("INSERT INTO KORVA_VEN.ROMANEIO (CODIGO_EMPRESA, ID_PESAGEM) VALUES (77, %1) "
                                  "RETURNING SEQUENCIAL_ROMANEIO")
                       .arg(idPesagem.isNull() ? QStringLiteral("NULL") : idPesagem.toString()))
            .toString();
    }

    // Inserts the weighings of one plate in order; returns their numbers.
    std::vector<QString> pesagens(const QString &placa, const std::vector<Pesagem> &lista, const QString &romaneio)
    {
        std::vector<QString> ids;
        for (const Pesagem &p : lista) {
            // A null QVariant is written as SQL NULL, so a case can leave the tare or gross weight
            // empty. For example, tara QVariant() leaves TARA null, while 0.0 writes a zero.
            const auto num = [](const QVariant &v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); };
            // The creation time is agora minus horas hours. For example, horas 73 puts the
            // weighing 73 hours before the captured time, just outside three days.
            const QString id = sql(QStringLiteral(
                "INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA, PESO_BRUTO, CANCELADO, DATA_CRIACAO) "
                "VALUES (77, '%1', %2, %3, %4, '%5'::timestamp - interval '%6 hours') RETURNING ID_PESAGEM")
                                   .arg(placa, num(p.tara), num(p.bruto)).arg(p.cancelado).arg(agora).arg(p.horas))
                                   .toString();
            // EsteRomaneio links the weighing to the given load. OutroRomaneio creates another
            // load that holds it.
            if (p.uso == Uso::EsteRomaneio)
                sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = %1 WHERE SEQUENCIAL_ROMANEIO = %2").arg(id, romaneio));
            else if (p.uso == Uso::OutroRomaneio)
                novoRomaneio(id);
            ids.push_back(id);
        }
        return ids;
    }

    QString agora;
};

TEST_F(TF_ExpedicaoPlacaTest, FindsTheTrucksOpenWeighing)
{
    struct Case {
        const char *name;
        std::vector<Pesagem> lista;
        // Index into lista of the weighing the dialog must return. nullopt means none.
        std::optional<size_t> vence;   // index of the weighing found
    };
    // Reading the cases: between the weighings 50 and 2 hours old, the older one wins. Of two
    // created 5 hours ago, the second inserted, which has the higher id, wins. A tare of 0 and a
    // null tare are both skipped, so index 2 is found. A gross weight of 0 still counts as open.
    const std::vector<Case> cases = {
        {"the first created wins", {{50}, {2}}, 0},
        {"created together: the highest number", {{5}, {5}}, 1},
        {"used by another load is skipped", {{10, 850.0, {}, 0, Uso::OutroRomaneio}, {2}}, 1},
        {"used by this load is found", {{10, 850.0, {}, 0, Uso::EsteRomaneio}, {2}}, 0},
        {"older than three days is skipped", {{73}, {71}}, 1},
        {"cancelled is skipped", {{10, 850.0, {}, 1}, {2}}, 1},
        {"no tare is skipped", {{10, 0.0}, {9, QVariant()}, {2}}, 2},
        {"gross weight taken is skipped, a zero one is not", {{10, 850.0, 15300.0}, {2, 850.0, 0.0}}, 1},
        {"nothing open", {{80}, {3, 850.0, 15300.0}}, std::nullopt},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A distinct plate per case ("TST 1001", "TST 1002", ...), so a case's lookup never
        // matches weighings inserted by earlier cases.
        const QString placa = QStringLiteral("TST %1").arg(1000 + ++n);
        const QString romaneio = novoRomaneio();
        const std::vector<QString> ids = pesagens(placa, c.lista, romaneio);
        // Every case also adds a free, open, one-hour-old weighing under plate "OUT 1234". It must
        // never be returned, whatever the case expects.
        pesagens(QStringLiteral("OUT 1234"), {{1}}, romaneio);   // another truck's weighing is never taken

        loads::TF_ExpedicaoPlaca dlg(romaneio.toDouble());
        dlg.MaskEdit1->setText(placa);
        // The handler runs while the dialog is modal. It checks that the plate edit has focus and
        // that Return alone both accepts and hides the dialog before execModal returns.
        op.onModal([&](QWidget *) {
            EXPECT_EQ(QApplication::focusWidget(), dlg.MaskEdit1);
            QTest::keyClick(dlg.MaskEdit1, Qt::Key_Return);
            EXPECT_FALSE(dlg.isVisible());
            return 0;
        });
        forms::Operator::current().execModal(&dlg);

        // Return is never a cancellation. pesagem_ok is true exactly when the case expects a
        // weighing.
        EXPECT_FALSE(dlg.cancelou);
        EXPECT_EQ(dlg.pesagem_ok, c.vence.has_value());
        if (c.vence) {
            // The ids come back from sql() as text, so both sides are compared as integers.
            EXPECT_EQ(dlg.id_pesagem.toLongLong(), ids[*c.vence].toLongLong());
        } else {
            EXPECT_TRUE(dlg.id_pesagem.isNull());
        }
    }
}

TEST_F(TF_ExpedicaoPlacaTest, CancelAndAnEmptyPlate)
{
    const QString romaneio = novoRomaneio();
    // A free, open weighing for "CAN 1234". Esc and closing are then shown to give up even though
    // a lookup would succeed.
    pesagens(QStringLiteral("CAN 1234"), {{1}}, romaneio);

    // Esc gives up even with a plate that has an open weighing.
    loads::TF_ExpedicaoPlaca esc(romaneio.toDouble());
    esc.MaskEdit1->setText(QStringLiteral("CAN 1234"));
    op.onModal([&](QWidget *) {
        QTest::keyClick(esc.MaskEdit1, Qt::Key_Escape);
        EXPECT_FALSE(esc.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&esc);
    EXPECT_TRUE(esc.cancelou);
    EXPECT_FALSE(esc.pesagem_ok);
    EXPECT_TRUE(esc.id_pesagem.isNull());

    // Closing the window is giving up too.
    loads::TF_ExpedicaoPlaca fechada(romaneio.toDouble());
    fechada.MaskEdit1->setText(QStringLiteral("CAN 1234"));
    // Closing the window from inside the modal loop must set cancelou the same way Esc does.
    op.onModal([&](QWidget *) { fechada.close(); return 0; });
    forms::Operator::current().execModal(&fechada);
    EXPECT_TRUE(fechada.cancelou);
    EXPECT_FALSE(fechada.pesagem_ok);

    // "&OK" on an empty plate just closes: no weighing, and not a cancellation.
    loads::TF_ExpedicaoPlaca vazia(romaneio.toDouble());
    // No plate is set here, so the mask edit is empty when OK is clicked.
    op.onModal([&](QWidget *) {
        vazia.B_OK->click();
        EXPECT_FALSE(vazia.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&vazia);
    EXPECT_FALSE(vazia.pesagem_ok);
    EXPECT_FALSE(vazia.cancelou);
    EXPECT_TRUE(vazia.id_pesagem.isNull());
}

} // namespace
