// Field layouts: the print file a table of layouts makes from a box's label data, byte for byte,
// and what a printer then receives.
#include "EtiquetaFixture.h"
#include "labels/EtiquetaSql.h"
#include "labels/PortaImpressora.h"
#include "labels/Texto.h"
#include "db/Query.h"
#include "devices/PastaTrabalho.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>

using namespace korva;
using namespace korva::test;

namespace {

class GeradorLayoutTest : public EtiquetaFixture {
protected:
    // Lines of the layout over the built-in label data (with some values changed), as the
    // print file holds them.
    QByteArray arquivo(double idLayout, const QVariantMap &outros = {})
    {
        db::Query base(dataModule->Database1, QString::fromUtf8(labels::sql::Q_CarneComOssoPadrao));
        QVariantMap v = dadosCaixa();
        for (auto it = outros.cbegin(); it != outros.cend(); ++it)
            v[it.key()] = it.value();
        const auto vincula = [&](db::Query &q) {
            for (auto it = v.cbegin(); it != v.cend(); ++it)
                q.bind(it.key(), it.value());
        };
        vincula(base);
        base.open();
        labels::GeradorLayout g(dataModule->Database1);
        const QString caminho = labels::ArquivoEtiqueta();
        labels::GravarArquivoEtiqueta(caminho, g.gera(idLayout, base, vincula, labels::GeradorLayout::SemCampos::LinhaVazia));
        return ler(caminho);
    }
};

struct Caso {
    const char *nome;
    std::vector<Campo> campos;
    QVariantMap outros;
    QByteArray esperado;
};

TEST_F(GeradorLayoutTest, LayoutsDeCamposGeramOArquivoExato)
{
    const QVariant nulo;
    const std::vector<Caso> casos = {
        {"cada tipo com seu formato, cortado ao tamanho",
         {{1, 1, "C", "CX", nulo, 4}, {1, 2, "V", "DESCRICAO", nulo, 10}, {1, 3, "V", "PESO", "990D000", 8},
          {1, 4, "V", "DATA_PRODUCAO", "DD/MM/YYYY", 10}},
         {},
         "CX  PICANHA BO12,345  31/01/2024\r\n"},
        {"vírgula decimal e ponto nos milhares, qualquer que seja o servidor",
         {{1, 1, "V", "PESO", "9G999G990D00", 12}, {1, 2, "C", "|", nulo, 1}, {1, 3, "V", "NUMERO_LOTE", "0000", 4}},
         {{QStringLiteral("PESO"), 1234.567}},
         "1.234,57    |0077\r\n"},
        {"constante cortada, constante vazia e valor nulo não ocupam lugar",
         {{1, 1, "C", "ABCDEFGH", nulo, 3}, {1, 2, "C", "", nulo, 5}, {1, 3, "V", "FAX_EMPRESA", nulo, 6},
          {1, 4, "C", "X", nulo, 1}},
         {},
         "ABCX\r\n"},
        {"aspas e cedilha numa constante",
         {{1, 1, "C", QStringLiteral("D'ÁGUA ç"), nulo, 10}, {1, 2, "C", "'", nulo, 1}},
         {},
         QByteArray("D'\xC1GUA \xE7  '\r\n")},
        {"dois registros: a data na linha do seu registro",
         {{1, 1, "C", "L1", nulo, 2}, {1, 2, "V", "CODIGO_BARRA", nulo, 30}, {2, 1, "V", "DATA_VALIDADE", "DD/MM/YY", 8},
          {2, 2, "V", "CODIGO_PRODUTO", nulo, 6}},
         {},
         "L1123456780017890012345324013100\r\n01/03/24" + QByteArray::number(codigoProduto).rightJustified(6, '0')
             + "\r\n"},
        {"nome da coluna em outra caixa", {{1, 1, "V", "descricao", nulo, 7}}, {}, "PICANHA\r\n"},
        {"sem campos: uma linha vazia", {}, {}, "\r\n"},
        {"pesos com três casas exatas: bruto e líquido cortados a uma casa",
         {{1, 1, "V", "PESO_BRUTO", "990D0", 6}, {1, 2, "V", "PESO_LIQUIDO", "990D0", 6}, {1, 3, "V", "CODIGO_BARRA", nulo, 30}},
         {{QStringLiteral("PESO"), 0.1 + 0.2}, {QStringLiteral("PESO_BRUTO"), 1.1 + 2.2 - 0.05},
          {QStringLiteral("PESO_LIQUIDO"), 0.1 + 0.2}},
         "3,2   0,3   123456780017890000300324013100\r\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(arquivo(layout(c.campos), c.outros), c.esperado);
    }
}

TEST_F(GeradorLayoutTest, VariasLinhasDeDadosEColunaDeTipoSemSuporte)
{
    // A money column adds nothing and the other fields close up; each row of the data gives its lines.
    const double id = layout({{1, 1, "V", "N", "00", 2}, {1, 2, "V", "VALOR", "990D00", 6}, {1, 3, "V", "T", QVariant(), 2},
                              {2, 1, "C", "--", QVariant(), 2}});
    db::Query base(dataModule->Database1,
                   QStringLiteral("SELECT * FROM (VALUES (1, CAST(12.5 AS money), 'A'), (2, CAST(3 AS money), 'B')) "
                                  "AS v(\"N\", \"VALOR\", \"T\") ORDER BY 1"));
    base.open();
    labels::GeradorLayout g(dataModule->Database1);
    EXPECT_EQ(g.gera(id, base, {}, labels::GeradorLayout::SemCampos::LinhaVazia),
              (QStringList{QStringLiteral("01A"), QStringLiteral("--"), QStringLiteral("02B"), QStringLiteral("--")}));
}

TEST_F(GeradorLayoutTest, CampoNuncaViraSqlEACanarioFicaIntacto)
{
    sql(QStringLiteral("CREATE TABLE IF NOT EXISTS public.canario (x int)"));
    sql(QStringLiteral("DELETE FROM public.canario"));
    sql(QStringLiteral("INSERT INTO public.canario VALUES (1)"));
    const std::vector<std::pair<Campo, QString>> hostis = {
        {{1, 1, "C", QStringLiteral("'; DROP TABLE public.canario; --"), QVariant(), 40}, QStringLiteral("'; DROP TABLE public.canario; --")},
        {{1, 1, "C", QStringLiteral("x' || (SELECT count(*) FROM public.canario) || '"), QVariant(), 60},
         QStringLiteral("x' || (SELECT count(*) FROM public.canario) || '")},
        {{1, 1, "V", QStringLiteral("PESO"), QStringLiteral("990') || (SELECT 'z"), 10}, QString()},
    };
    for (const auto &[campo, linha] : hostis) {
        SCOPED_TRACE(campo.conteudo.toString().toStdString());
        const double id = layout({campo});
        // A constant prints as written; a hostile format is only a (strange) format model.
        const QByteArray saida = arquivo(id);
        if (!linha.isEmpty()) {
            EXPECT_EQ(saida, labels::ParaCp1252(linha) + "\r\n");
        }
        EXPECT_FALSE(saida.contains('z'));
    }
    // A name that is no column of the data is refused before anything runs.
    EXPECT_THROW(arquivo(layout({{1, 1, "V", QStringLiteral("PESO\" FROM public.canario; DROP TABLE public.canario; --"),
                                  QVariant(), 5}})),
                 labels::ErroEtiqueta);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.canario")).toInt(), 1);
}

// The print file reaches each kind of port as one line and CR LF, in the plants' code page.
TEST_F(GeradorLayoutTest, ArquivoDeTresLinhasChegaComoUmaLinha)
{
    const QString arq = labels::ArquivoEtiqueta();
    {
        QFile f(arq);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("^XA^FO10,10\r\n^FDA\xE7o^FS\r\n^XZ\r\n");
    }
    ImpressoraTcp rede(ImpressoraTcp::Modo::Normal);
    ImpressoraSerial pts;
    QTemporaryDir spool;
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=%1;COM2=%2;LPT2=%3")
                                                        .arg(rede.endereco(), pts.porta(), spool.path()));
    const QByteArray esperado("^XA^FO10,10^FDA\xE7o^FS^XZ\r\n");
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
    EXPECT_EQ(rede.trabalhos(), QList<QByteArray>{esperado});
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("COM2")), 0);
    EXPECT_EQ(pts.ler(esperado.size()), esperado);
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT2")), 0);
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT2")), 0);
    const QStringList jobs = QDir(spool.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(jobs.size(), 2);   // one new file per job, no temporary left behind
    for (const QString &j : jobs)
        EXPECT_EQ(ler(spool.filePath(j)), esperado);
    // "tsprn" in lower case is a file of that name (in the work folder), not the system's printer.
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("tsprn")), 0);
    EXPECT_EQ(ler(devices::PastaTrabalho() + QStringLiteral("tsprn")), esperado);
    // Suppressed: nothing is sent.
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1"), true), 0);
    EXPECT_EQ(rede.trabalhos().size(), 1);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).empty());
}

TEST_F(GeradorLayoutTest, ArquivoVazioOuAusenteNadaEnvia)
{
    ImpressoraTcp rede(ImpressoraTcp::Modo::Normal);
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + rede.endereco());
    const QString arq = labels::ArquivoEtiqueta();
    labels::GravarArquivoEtiqueta(arq, {QString()});   // a layout without fields: one empty line
    EXPECT_EQ(ler(arq), QByteArray("\r\n"));
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
    QFile::remove(arq);
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
    EXPECT_TRUE(rede.trabalhos().isEmpty());
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).empty());
    // A print file that cannot be read: its message, and nothing of it goes out.
    QDir().mkpath(arq);
    EXPECT_NE(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
    const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, QStringLiteral("Problemas ao acessar o arquivo de impressão \"%1\"!").arg(arq));
    EXPECT_EQ(m[0].size, 18);
    EXPECT_TRUE(rede.trabalhos().isEmpty());
    QDir().rmdir(arq);
}

// A printer that is off, stops taking data or drops the link mid-job: its message (size 18), the
// file stays, and sending it again to a working printer delivers the whole label.
TEST_F(GeradorLayoutTest, FalhasDaImpressoraDeRede)
{
    const QString arq = labels::ArquivoEtiqueta();
    labels::GravarArquivoEtiqueta(arq, {QStringLiteral("^XA^FDCAIXA 1^FS^XZ")});
    struct Falha {
        const char *nome;
        std::function<QString()> alvo;
        QString mensagem;
    };
    std::unique_ptr<ImpressoraTcp> parada, cai;
    const std::vector<Falha> falhas = {
        {"desligada", [] { return ImpressoraTcp::recusada(); }, QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !")},
        {"não lê",
         [&] {
             parada = std::make_unique<ImpressoraTcp>(ImpressoraTcp::Modo::Parada);
             return parada->endereco();
         },
         QStringLiteral("Problemas ao enviar dados para a impressora !")},
        {"cai no meio",
         [&] {
             cai = std::make_unique<ImpressoraTcp>(ImpressoraTcp::Modo::Cai);
             return cai->endereco();
         },
         QStringLiteral("Problemas ao enviar dados para a impressora !")},
    };
    for (const Falha &f : falhas) {
        SCOPED_TRACE(f.nome);
        op.calls.clear();
        ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + f.alvo());
        EXPECT_NE(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
        const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, f.mensagem);
        EXPECT_EQ(m[0].size, 18);
        EXPECT_TRUE(QFile::exists(arq));
        ImpressoraTcp boa(ImpressoraTcp::Modo::Normal);
        ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + boa.endereco());
        EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
        EXPECT_EQ(boa.trabalhos(), QList<QByteArray>{QByteArray("^XA^FDCAIXA 1^FS^XZ\r\n")});
    }
}

// A printer behind a named pipe whose reader goes away in the middle of a job larger than the
// pipe: the field-label sender gives its message, the template sender its error, and the process
// goes on, even with SIGPIPE at its default (which ends a process that writes to such a pipe).
TEST_F(GeradorLayoutTest, PipeWhoseReaderLeavesGivesAnErrorNotSigpipe)
{
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath(QStringLiteral("impressora"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + fifo);
    struct sigaction padrao {}, anterior{};
    padrao.sa_handler = SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &padrao, &anterior), 0);
    struct Restaura {
        struct sigaction a;
        ~Restaura() { ::sigaction(SIGPIPE, &a, nullptr); }
    } restaura{anterior};

    // The reader takes nothing and leaves once the pipe is full: the sender is then waiting on it.
    const auto leitorQueSai = [&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return std::thread([fd] {
            const int capacidade = ::fcntl(fd, F_GETPIPE_SZ);
            int guardado = 0;
            for (int i = 0; i < 20000 && (::ioctl(fd, FIONREAD, &guardado) != 0 || guardado < capacidade); ++i)
                ::usleep(500);
            ::close(fd);
        });
    };
    const QString linha = QString(1000, QLatin1Char('Z'));
    const QString arq = labels::ArquivoEtiqueta();
    labels::GravarArquivoEtiqueta(arq, QStringList(300, linha));   // 300 kB, beyond the pipe

    std::thread leitor = leitorQueSai();
    EXPECT_NE(labels::EnviarArquivoImpressora(arq, QStringLiteral("LPT1")), 0);
    leitor.join();
    const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, QStringLiteral("Problemas ao enviar dados para a impressora !"));

    leitor = leitorQueSai();
    try {
        labels::EnviarTextoImpressora(QStringList(300, linha).join(QString()), QStringLiteral("LPT1"));
        ADD_FAILURE() << "the template sender said nothing";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Problemas ao abrir conexão com a porta LPT1 da impressora !");
    }
    leitor.join();
}

} // namespace
