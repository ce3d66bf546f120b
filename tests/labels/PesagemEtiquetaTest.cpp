// The label of a weighed box through the real detail screen: made with the weighing, sent only
// once the weighing committed, and a printer that fails leaves the weighing kept and the label to
// reprint.
#include "PesagemFixture.h"

#include "db/DbError.h"
#include "devices/PastaTrabalho.h"
#include "labels/PortaImpressora.h"

#include <QFile>
#include <QLineEdit>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

class PesagemEtiquetaTest : public korva::test::PesagemFixture {
protected:
    // The job the print file makes: its lines joined, then CR LF.
    static QByteArray jobDoArquivo()
    {
        QFile f(devices::PastaTrabalho() + QStringLiteral("etiqueta.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return "<sem etiqueta.txt>";
        QByteArray b = f.readAll();
        b.replace("\r\n", "");
        return b + "\r\n";
    }
    // A loopback port nothing listens on: a printer that is off.
    static QString impressoraDesligada()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t l = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
        ::close(s);
        return QStringLiteral("socket://127.0.0.1:%1").arg(ntohs(a.sin_port));
    }
    QString numeroCaixaVinculada()
    {
        return planta.sql(QStringLiteral("SELECT max(l.NUMERO_CAIXA) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                                         "WHERE l.SEQUENCIAL_ITEM_PEDIDO = $1"), {item}).toString();
    }
};

// A weighing whose commit is refused (a deferred check of the link) made its label and registered
// its read, yet nothing reaches the printer. The next weighing's label goes out after its commit
// (another connection already sees the link when the printer takes the job), byte for byte the
// print file, with the box's number and barcode.
TEST_F(PesagemEtiquetaTest, LabelGoesOutOnlyOnceTheWeighingCommitted)
{
    planta.sql(QStringLiteral("CREATE FUNCTION public.recusa_vinculo() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'vínculo recusado no commit'; END $$"));
    planta.sql(QStringLiteral("CREATE CONSTRAINT TRIGGER recusa_vinculo AFTER INSERT ON KORVA_VEN.ITEM_PEDIDO_LOTE "
                              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.recusa_vinculo()"));
    ScriptedOperator op;
    auto tela = abreBalanca();
    int vinculosAoImprimir = -1;
    {
        labels::EscutaEnvios escuta([&](const QByteArray &) { vinculosAoImprimir = linksDoPedido(); });
        EXPECT_THROW(confirma(*tela, 21.5), db::DbError);
        EXPECT_EQ(caixasProduzidas(), 0);
        EXPECT_EQ(linksDoPedido(), 0);
        EXPECT_TRUE(QFile::exists(devices::PastaTrabalho() + QStringLiteral("etiqueta.txt"))) << "the label was made";
        EXPECT_TRUE(trabalhosImpressos().isEmpty());
        EXPECT_EQ(vinculosAoImprimir, -1);

        planta.sql(QStringLiteral("DROP TRIGGER recusa_vinculo ON KORVA_VEN.ITEM_PEDIDO_LOTE"));
        ASSERT_TRUE(confirma(*tela, 21.5));
    }
    EXPECT_EQ(vinculosAoImprimir, 1) << "sent after the commit";
    const QList<QByteArray> jobs = trabalhosImpressos();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0], jobDoArquivo());
    const QString caixa = numeroCaixaVinculada();
    ASSERT_EQ(caixa.size(), 8);
    // the label's box number: the box's 8 digits and the line's plant code; its barcode begins so
    EXPECT_TRUE(jobs[0].startsWith("^XA^FO20,20^A0N,40^FD" + caixa.toLatin1() + "007^FS^FO20,80^BY2^BCN,80^FD"
                                   + caixa.toLatin1() + "007"))
        << jobs[0].constData();
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).empty());
}

// A printer that is off when the weighing's label goes out: the weighing stays committed with its
// link, the operator reads the printer's message (size 18), etiqueta.txt stays, and once the
// printer is back "Última Etiqueta" delivers the whole label, which "Ver Etiqueta" then shows.
TEST_F(PesagemEtiquetaTest, PrinterFailureKeepsTheWeighingAndTheReprintDelivers)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    mapaPortas = QStringLiteral("LPT1=") + impressoraDesligada();
    ASSERT_TRUE(confirma(*tela, 20.0));
    EXPECT_EQ(linksDoPedido(), 1);
    const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !"));
    EXPECT_EQ(m[0].size, 18);
    EXPECT_TRUE(tela->ultimaEtiqueta().isEmpty()) << "nothing was sent";
    EXPECT_TRUE(QFile::exists(devices::PastaTrabalho() + QStringLiteral("etiqueta.txt")));

    mapaPortas = QStringLiteral("LPT1=") + impressora;
    tela->NumEdit2->setText(QStringLiteral("1,000"));
    tela->B_UltimaEtiqueta->setEnabled(true);
    tela->B_UltimaEtiqueta->click();
    const QList<QByteArray> jobs = trabalhosImpressos();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0], jobDoArquivo());
    EXPECT_TRUE(jobs[0].contains(numeroCaixaVinculada().toLatin1() + "007"));
    EXPECT_TRUE(jobs[0].endsWith("^FS^XZ\r\n"));
    EXPECT_EQ(tela->ultimaEtiqueta(), jobs[0]);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size(), 1u);
}

} // namespace
