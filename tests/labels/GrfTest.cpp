// Stored printer graphics: what a file is read as before it goes, the send of the ticked files
// (each on its own, logged), and the two dialogs.
#include "EtiquetaFixture.h"
#include "ScriptedOperator.h"
#include "devices/PastaTrabalho.h"
#include "host/U_KORVA.h"
#include "labels/TF_ExpedicaoNovoDetalheImpressora.h"
#include "labels/grf/AnaliseGrf.h"
#include "labels/grf/EnvioGrf.h"
#include "labels/grf/TF_ImpressaoEtiquetaInternaGRF.h"
#include "labels/grf/TF_ImpressaoEtiquetaInternaGRF_Enviar.h"
#include "labels/zpl/Zpl.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace korva;
using namespace korva::test;
using labels::grf::AnalisaArquivoGrf;

namespace {

// ---- Reading a file ------------------------------------------------------------------------

TEST(AnaliseGrfTest, GraphicsAreDecodedWithThePrintersCompression)
{
    // Each case pairs a file's bytes with the graphics expected from it, as "name WxH". The
    // expected sizes follow from the download's two numbers: total bytes and bytes per row. For
    // "~DGR:LOGO.GRF,4,2,…", width is 2 × 8 = 16 dots and height is 4 ÷ 2 = 2 rows, giving "16x2".
    // A name given without a device or extension, as in SELO, is expected back as "R:SELO.GRF".
    const struct {
        const char *nome;
        QByteArray arquivo;
        QStringList graficos;        // name and size in dots
        QByteArray bits;             // of the first graphic
    } casos[] = {
        {"plain hex", "~DGR:LOGO.GRF,4,2,FF00F00F", {"R:LOGO.GRF 16x2"}, QByteArray::fromHex("FF00F00F")},
        {"no device nor extension", "~DGSELO,2,1,A5 5A", {"R:SELO.GRF 8x2"}, QByteArray::fromHex("A55A")},
        {"compression: counts, fill white, fill black, repeat row", "~DGE:X.GRF,10,2,IFG0\r\n,\r\n:\r\n!\r\nHFH0",
         {"E:X.GRF 16x5"}, QByteArray::fromHex("FFF000000000FFFFFF00")},
        {"several, in ^XA…^XZ, rows on lines", "^XA\r\n~DGR:A.GRF,2,1,\r\nFF\r\n00\r\n~DGR:B.GRF,2,2,0FF0\r\n^XZ\r\n",
         {"R:A.GRF 8x2", "R:B.GRF 16x1"}, QByteArray::fromHex("FF00")},
    };
    // The cases are independent: each file is analysed from scratch, so nothing carries over from
    // one case to the next.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The analysis returns a refusal text (falha), a list of warnings (avisos) and the decoded
        // graphics, all from the raw bytes alone.
        const labels::grf::AnaliseGrf a = AnalisaArquivoGrf(c.arquivo);
        // A well-formed file must give neither a refusal nor a warning; the streamed text shows
        // which one was produced when it does.
        EXPECT_TRUE(a.falha.isEmpty()) << a.falha.toStdString();
        EXPECT_TRUE(a.avisos.isEmpty()) << a.avisos.join(QStringLiteral(" | ")).toStdString();
        QStringList graficos;
        // Each graphic is formatted as "name WxH", so one comparison checks names, sizes, count
        // and order together.
        for (const auto &g : a.graficos)
            graficos << QStringLiteral("%1 %2x%3").arg(g.nome).arg(g.pontos().width()).arg(g.pontos().height());
        EXPECT_EQ(graficos, c.graficos);
        // This is an assertion so that first() is never called on an empty list.
        ASSERT_FALSE(a.graficos.isEmpty());
        // The bits are compared as hex so that a mismatch prints readable digits.
        EXPECT_EQ(a.graficos.first().bits.toHex(), c.bits.toHex());
    }
}

TEST(AnaliseGrfTest, DataThatDoNotFillTheSizeRefuseTheFileSayingWhere)
{
    const struct {
        const char *nome;
        QByteArray arquivo;
        QString falha;
    } casos[] = {
        {"a byte short", "~DGR:LOGO.GRF,4,2,FF00F0", "~DG R:LOGO.GRF na linha 1: falta 1 byte nos dados (3 de 4)"},
        {"a byte long", "~DGR:LOGO.GRF,4,2,FF00F00F00", "~DG R:LOGO.GRF na linha 1: sobra 1 byte nos dados (5 de 4)"},
        {"rows short", "~DGR:LOGO.GRF,8,2,\r\n!\r\n", "~DG R:LOGO.GRF na linha 1: faltam 6 bytes nos dados (2 de 8)"},
        {"odd digits", "~DGR:LOGO.GRF,4,2,FF00F00", "~DG R:LOGO.GRF na linha 1: dados com número ímpar de dígitos (7 de 8)"},
        {"the second graphic", "~DGR:A.GRF,1,1,FF\r\n\r\n~DGR:B.GRF,2,1,FF",
         "~DG R:B.GRF na linha 3: falta 1 byte nos dados (1 de 2)"},
    };
    // Only the refusal text is checked here; graphics and warnings are not.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(AnalisaArquivoGrf(c.arquivo).falha, c.falha);
    }
}

// These files are not refused (falha stays empty); instead, the first warning names what was not
// checked. The send test below shows such a file going to the printer unchanged. For example,
// width 0 means 0 bytes per row, 5 bytes cannot be split into whole rows of 2, and "LOGOTIPO1" is
// 9 characters, one more than the 8 allowed.
TEST(AnaliseGrfTest, WhatIsNotRecognisedIsNamedAndLeftToBeSentAsItIs)
{
    const struct {
        const char *nome;
        QByteArray arquivo;
        QString aviso;
    } casos[] = {
        {"another download command", "~DYR:LOGO,A,G,4,,FF00F00F", "comando ~DY não reconhecido na linha 1"},
        {"Z64 data", "~DGR:LOGO.GRF,4,2,:Z64:eJz7/58BAAUAAf8=:1234", "~DG R:LOGO.GRF com dados codificados (Z64), não conferidos na linha 1"},
        {"width 0", "~DGR:LOGO.GRF,4,0,FF00F00F", "~DG R:LOGO.GRF com tamanho \"4\" e bytes por linha \"0\" na linha 1"},
        {"a partial row", "~DGR:LOGO.GRF,5,2,FF00F00F00", "~DG R:LOGO.GRF: 5 bytes não formam linhas inteiras de 2 na linha 1"},
        {"a foreign character", "~DGR:LOGO.GRF,4,2,\r\nFF00#F00F", "~DG R:LOGO.GRF com o caractere \"#\" nos dados na linha 2"},
        {"a long name", "~DGR:LOGOTIPO1.GRF,1,1,FF", "~DG com nome \"LOGOTIPO1\" de mais de 8 caracteres na linha 1"},
        {"binary", QByteArray("\x01\x02\xff", 3), "conteúdo binário, não é um arquivo de comandos da impressora"},
        {"empty", "", "arquivo vazio"},
        {"text outside commands", "LOGO\r\n~DGR:A.GRF,1,1,FF", "texto fora de um comando na linha 1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const labels::grf::AnaliseGrf a = AnalisaArquivoGrf(c.arquivo);
        EXPECT_TRUE(a.falha.isEmpty()) << a.falha.toStdString();
        // value(0) gives an empty string when there is no warning, so a missing warning fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(a.avisos.value(0), c.aviso);
    }
}

// A graphic read from its file is the one the preview draws where a label recalls it.
TEST(AnaliseGrfTest, AStoredGraphicPreviewsInsideTheLabelThatRecallsIt)
{
    // 8 bytes at 2 per row make 16 × 4 dots. Rows of AA (10101010) alternate with rows of 55
    // (01010101), which gives a checkerboard: the dot at (0,0) is set, so pixel index 1 appears
    // wherever x + y is even.
    const QByteArray arquivo = "~DGR:XADREZ.GRF,8,2,AAAA5555AAAA5555";
    const labels::grf::AnaliseGrf a = AnalisaArquivoGrf(arquivo);
    ASSERT_EQ(a.graficos.size(), 1);
    const QImage img = a.graficos.first().imagem();
    ASSERT_EQ(img.size(), QSize(16, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(img.pixelIndex(x, y), (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;

    // The download and the label share one graphics memory through opcoes. The download must be
    // interpreted first; otherwise ^XG in the next job has nothing stored to recall.
    zpl::MemoriaGraficos memoria;
    zpl::Opcoes opcoes;
    opcoes.memoria = &memoria;
    zpl::interpretar(arquivo, opcoes);
    // ^FO20,30 places the recalled graphic, and the check below expects that position as its
    // origin.
    const zpl::Trabalho t = zpl::interpretar("^XA^FO20,30^XGR:XADREZ.GRF,1,1^FS^XZ", opcoes);
    ASSERT_EQ(t.etiquetas.size(), 1);
    ASSERT_EQ(t.etiquetas[0].itens.size(), 1);
    // get_if yields null when the item holds another alternative, such as text, so the next
    // assertion catches that case.
    const auto *g = std::get_if<zpl::Grafico>(&t.etiquetas[0].itens[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->origem, QPoint(20, 30));
    // The preview draws the very bits the file analysis produced, not a second decoding of them.
    EXPECT_EQ(g->bits, a.graficos.first().bits);
}

// ---- Sending -------------------------------------------------------------------------------

class EnvioGrfTest : public EtiquetaFixture {
protected:
    // Clearing both tables makes the counts and log rows each test sees its own. ClientName
    // becomes the workstation name that appears in every log row.
    void SetUp() override
    {
        EtiquetaFixture::SetUp();
        sql(QStringLiteral("DELETE FROM KORVA_PCP.PACOTE_GRF"));
        sql(QStringLiteral("DELETE FROM KORVA.CLAUSULA_IN"));
        ambiente.insert(QStringLiteral("ClientName"), QStringLiteral("DOCA-GRF"));
    }

    // Inserts a package and returns its generated key as a double.
    double pacote(const QString &descricao)
    {
        return sql(QStringLiteral("INSERT INTO KORVA_PCP.PACOTE_GRF (DESCRICAO) VALUES ($1) RETURNING ID_PACOTE_GRF"), {descricao})
            .toDouble();
    }
    // Stores the content as UTF-8 text under the package and returns the new file's key.
    double arquivo(double pacote, const QString &nome, const QByteArray &conteudo)
    {
        return sql(QStringLiteral("INSERT INTO KORVA_PCP.ARQUIVOS_GRF (ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES ($1, $2, $3) "
                                  "RETURNING ID_ARQUIVOS_GRF"),
                   {pacote, nome, QString::fromUtf8(conteudo)})
            .toDouble();
    }
    // Joins the send log into "file/package/user/station/port" entries in insertion order.
    // coalesce turns "no rows" into '', which SkipEmptyParts then turns into an empty list.
    QStringList registros()
    {
        return sql(QStringLiteral("SELECT coalesce(string_agg(NOME_ARQUIVO || '/' || DESCRICAO_PACOTE || '/' || USUARIO_IMPRESSAO || '/' || "
                                  "ESTACAO_TRABALHO || '/' || PORTA_IMPRESSAO, ';' ORDER BY ID_ARQUIVOS_GRF_IMPRESSAO), '') "
                                  "FROM KORVA_PCP.ARQUIVOS_GRF_IMPRESSAO"))
            .toString()
            .split(u';', Qt::SkipEmptyParts);
    }
    // The log is expected to hold the session user in upper case, so the expected rows are built
    // from this value.
    QString usuario() { return sql(QStringLiteral("SELECT upper(session_user::text)")).toString(); }

    // bom decodes cleanly, curto is one byte short (3 of 4) and is refused, and estranho uses ~DY,
    // which only draws a warning.
    const QByteArray bom = "~DGR:LOGO.GRF,4,2,FF00F00F\r\n";
    const QByteArray curto = "~DGR:SELO.GRF,4,2,FF00F0\r\n";
    const QByteArray estranho = "~DYR:FONTE,B,T,3,,ABC";
};

TEST_F(EnvioGrfTest, EachFileGoesOnItsOwnAndOnlyWhatWentIsLogged)
{
    const double p = pacote(QStringLiteral("LOGOS"));
    arquivo(p, QStringLiteral("logo.grf"), bom);
    arquivo(p, QStringLiteral("selo.grf"), curto);
    arquivo(p, QStringLiteral("fonte.grf"), estranho);
    ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + impressora.endereco());
    ScriptedOperator op;

    // Each package entry is an id, a description and a tick; the files of the ticked packages come
    // back in the order the checks below rely on.
    QList<labels::grf::ArquivoGrf> arquivos = labels::grf::ArquivosDosPacotes(dataModule->Database1, {{p, QStringLiteral("LOGOS"), true}});
    ASSERT_EQ(arquivos.size(), 3);
    QStringList memo;
    // The result is 1 here, 2 below where both files fail, and 1 again on the retry: in each case
    // it matches the number of files that failed.
    EXPECT_EQ(labels::grf::EnviaArquivosGrf(dataModule->Database1, arquivos, QStringLiteral("LPT1"), memo), 1);
    // There is one memo line per file, in file order. A warned file gets its warning line first
    // and then its success line.
    EXPECT_EQ(memo, (QStringList{
                        QStringLiteral("SUCESSO: Arquivo logo.grf OK!"),
                        QStringLiteral("FALHA: ~DG R:SELO.GRF na linha 1: falta 1 byte nos dados (3 de 4). Arquivo selo.grf"),
                        QStringLiteral("AVISO: comando ~DY não reconhecido na linha 1, enviado sem alteração. Arquivo fonte.grf"),
                        QStringLiteral("SUCESSO: Arquivo fonte.grf OK!"),
                    }));
    // Each file that went is its own job, carried byte for byte; the refused file never reaches
    // the printer.
    EXPECT_EQ(impressora.trabalhos(), (QList<QByteArray>{bom, estranho}));   // byte for byte, nothing added
    // A file that was sent is unticked and a failed one stays ticked, so the rerun below tries
    // only the failed one.
    EXPECT_EQ(arquivos[0].status, labels::grf::kStatusEnviado);
    EXPECT_EQ(arquivos[1].status, labels::grf::kStatusFalhou);
    EXPECT_EQ(arquivos[2].status, labels::grf::kStatusEnviado);
    EXPECT_FALSE(arquivos[0].selecionado);
    EXPECT_TRUE(arquivos[1].selecionado);
    // Every log row ends with the package description, the upper-case user, the ClientName station
    // and the port.
    const QString depois = QStringLiteral("/LOGOS/%1/DOCA-GRF/LPT1").arg(usuario());
    EXPECT_EQ(registros(), (QStringList{QStringLiteral("logo.grf") + depois, QStringLiteral("fonte.grf") + depois}));

    // Again: only the file still ticked (the failed one) is tried.
    memo.clear();
    // Only selo.grf is tried again; it fails the same way, so there is no new job and no new log
    // row.
    EXPECT_EQ(labels::grf::EnviaArquivosGrf(dataModule->Database1, arquivos, QStringLiteral("LPT1"), memo), 1);
    EXPECT_EQ(memo.size(), 1);
    EXPECT_TRUE(memo[0].endsWith(QStringLiteral(". Arquivo selo.grf")));
    EXPECT_EQ(impressora.trabalhos().size(), 2);
    EXPECT_EQ(registros().size(), 2);
}

TEST_F(EnvioGrfTest, PortsThatCannotTakeTheFileFailEachFile)
{
    const double p = pacote(QStringLiteral("LOGOS"));
    arquivo(p, QStringLiteral("logo.grf"), bom);
    arquivo(p, QStringLiteral("selo.grf"), bom);
    // linha is a memo template whose %1 takes the file name; dialogos lists the message boxes
    // expected, in order.
    const struct {
        const char *nome;
        QString porta;
        QString linha;
        QStringList dialogos;
    } casos[] = {
        {"a folder that does not exist", QStringLiteral("/nao/existe/pasta/etiqueta.prn"), QStringLiteral("FALHA: Acesso Negado. Arquivo %1"), {}},
        {"the generic printer", QStringLiteral("GENERIC"), QStringLiteral("FALHA: Porta inválida! (GENERIC). Arquivo %1"),
         {QStringLiteral("Porta inválida! (GENERIC)"), QStringLiteral("Porta inválida! (GENERIC)")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh operator per case keeps each case's dialogs apart.
        ScriptedOperator op;
        // The files are read again because the previous case changed their statuses and ticks.
        QList<labels::grf::ArquivoGrf> arquivos =
            labels::grf::ArquivosDosPacotes(dataModule->Database1, {{p, QStringLiteral("LOGOS"), true}});
        QStringList memo;
        EXPECT_EQ(labels::grf::EnviaArquivosGrf(dataModule->Database1, arquivos, c.porta, memo), 2);
        EXPECT_EQ(memo, (QStringList{c.linha.arg(QStringLiteral("logo.grf")), c.linha.arg(QStringLiteral("selo.grf"))}));
        QStringList dialogos;
        // The generic printer raises one message box per file; the missing folder raises none and
        // is reported only in the memo.
        for (const auto &m : op.callsOf(ScriptedOperator::Kind::Message))
            dialogos << m.text;
        EXPECT_EQ(dialogos, c.dialogos);
        for (const auto &a : arquivos)
            EXPECT_EQ(a.status, labels::grf::kStatusFalhou);
    }
    // No file reached a port in either case, so nothing was logged.
    EXPECT_TRUE(registros().isEmpty());
}

// ---- The dialogs ---------------------------------------------------------------------------

class DialogosGrfTest : public EnvioGrfTest {
protected:
    // Removing the port file and PORT.INI makes each dialog test start with no port chosen.
    void SetUp() override
    {
        EnvioGrfTest::SetUp();
        QFile::remove(labels::TF_PortaImpressao::arquivo());
        QFile::remove(devices::PastaTrabalho() + QStringLiteral("PORT.INI"));
    }
    // The bytes are written exactly as given, with no newline added.
    void gravaPorta(const QByteArray &linha)
    {
        QFile f(labels::TF_PortaImpressao::arquivo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(linha);
    }
    // Column 0 holds the checkbox; the texts of the given column are returned for the checked
    // rows, top to bottom.
    static QStringList marcados(QTableWidget *grade, int coluna)
    {
        QStringList l;
        for (int i = 0; i < grade->rowCount(); ++i)
            if (grade->item(i, 0)->checkState() == Qt::Checked)
                l << grade->item(i, coluna)->text();
        return l;
    }
};

TEST_F(DialogosGrfTest, PackagesTheLayoutsInUseNeedComeTicked)
{
    // Layouts with no fields are enough here: only their descriptions and their links to packages
    // matter.
    const double l1 = layout({}, QStringLiteral("CLIENTE A")), l2 = layout({}, QStringLiteral("CLIENTE B"));
    const double semUso = layout({}, QStringLiteral("OUTRO"));
    const double a = pacote(QStringLiteral("LOGO A")), b = pacote(QStringLiteral("AVULSO")), c = pacote(QStringLiteral("SELOS"));
    // a is needed by both layouts in use: the packages after it still come ticked
    for (const auto &[l, p] : std::vector<std::pair<double, double>>{{l1, a}, {l2, a}, {l2, c}, {semUso, b}})
        sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES ($1, $2)"), {l, p});
    // Key 99 marks l1 and l2 as in use. Package a is linked to both and c to l2, so both come
    // ticked. b is linked only to the unused layout, so it stays unticked.
    host::InsereClausulaIn(99, l1);
    host::InsereClausulaIn(99, l2);
    ScriptedOperator op;
    labels::grf::TF_ImpressaoEtiquetaInternaGRF d;
    EXPECT_EQ(marcados(d.gridPacotes, 2), (QStringList{QStringLiteral("LOGO A"), QStringLiteral("SELOS")}));
    EXPECT_EQ(d.gridLayouts->rowCount(), 2);
    EXPECT_EQ(d.gridLayouts->item(1, 1)->text(), QStringLiteral("CLIENTE B"));
    EXPECT_TRUE(d.btnConfirmar->isEnabled());
    d.btnInverterSelecao->click();
    EXPECT_EQ(marcados(d.gridPacotes, 2), (QStringList{QStringLiteral("AVULSO")}));
    d.btnSelecionarTodos->click();
    EXPECT_EQ(marcados(d.gridPacotes, 2).size(), 3);
    d.btnDesmarcarTodos->click();
    EXPECT_TRUE(marcados(d.gridPacotes, 2).isEmpty());
    (void)b;

    // Leaving empties the layouts in use.
    d.findChild<QToolButton *>(QStringLiteral("B_Sair"))->click();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99")).toInt(), 0);
}

TEST_F(DialogosGrfTest, FilesGoOnlyToAPortChosenInTheirOwnFile)
{
    const double p = pacote(QStringLiteral("LOGOS"));
    arquivo(p, QStringLiteral("logo.grf"), bom);
    arquivo(p, QStringLiteral("selo.grf"), curto);
    // This package has no files; it is ticked on its own below.
    const double vazio = pacote(QStringLiteral("SEM ARQUIVOS"));
    (void)vazio;
    QTemporaryDir pasta;
    const QString saida = pasta.filePath(QStringLiteral("impressora.prn"));
    ScriptedOperator op;
    labels::grf::TF_ImpressaoEtiquetaInternaGRF d;

    // No port file, then a file this dialog did not write: no port.
    for (const QByteArray &conteudo : {QByteArray(), QByteArray("PORTA=LPT1\n")}) {
        // The first pass has no port file at all; the second has one without the "[PORTA] " form.
        // Both give the same message.
        if (!conteudo.isEmpty())
            gravaPorta(conteudo);
        op.calls.clear();
        d.btnConfirmar->click();
        ASSERT_EQ(op.calls.size(), 1u);
        EXPECT_EQ(op.calls[0].text, QStringLiteral("A porta de impressão não foi selecionada!"));
    }
    // This is the form the dialog accepts: "[PORTA] " followed by the path, then a newline.
    gravaPorta("[PORTA] " + saida.toUtf8() + "\n");

    // Only the package without files ticked.
    d.btnDesmarcarTodos->click();
    // Row 1 here is the package without files.
    d.gridPacotes->item(1, 0)->setCheckState(Qt::Checked);
    op.calls.clear();
    d.btnConfirmar->click();
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].text, QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"));

    // Inverting leaves only LOGOS ticked.
    d.btnInverterSelecao->click();
    QString mostrado, memo, status;
    // The callback stands in for the modal send dialog. It checks the port and the ticked files,
    // clicks confirm, captures the memo and the status column (4), and returns 0 as the modal
    // result.
    op.onModal([&](QWidget *janela) {
        auto *envio = qobject_cast<labels::grf::TF_ImpressaoEtiquetaInternaGRF_Enviar *>(janela);
        EXPECT_EQ(envio->sPorta, saida);
        EXPECT_EQ(marcados(envio->gridArquivos, 1), (QStringList{QStringLiteral("logo.grf"), QStringLiteral("selo.grf")}));
        mostrado = envio->lblGrafico->text();
        EXPECT_FALSE(envio->imgGrafico->pixmap().isNull());
        envio->btnConfirmar->click();
        memo = envio->Memo1->toPlainText();
        status = envio->gridArquivos->item(0, 4)->text() + u'|' + envio->gridArquivos->item(1, 4)->text();
        return 0;
    });
    op.calls.clear();
    d.btnConfirmar->click();
    // The preview shows the first graphic: 4 bytes at 2 per row, 16 × 2 dots.
    EXPECT_EQ(mostrado, QStringLiteral("R:LOGO.GRF: 16 × 2 pontos"));
    EXPECT_EQ(memo, QStringLiteral("SUCESSO: Arquivo logo.grf OK!\n"
                                   "FALHA: ~DG R:SELO.GRF na linha 1: falta 1 byte nos dados (3 de 4). Arquivo selo.grf"));
    EXPECT_EQ(status, QStringLiteral("Enviado com sucesso!|Falhou"));
    ASSERT_FALSE(op.calls.empty());
    // The last message reports that the send ended with failures.
    EXPECT_EQ(op.calls.back().text, QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!"));
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The port file holds only the good file's bytes, because the short file was refused before
    // anything was written.
    EXPECT_EQ(f.readAll(), bom);
    // Key 1 holds the id of the package that was sent.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(NUMERO::text, ',') FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1")).toString(),
              QString::number(qint64(p)));
    // Sending does not create a PORT.INI in the work folder.
    EXPECT_FALSE(QFile::exists(devices::PastaTrabalho() + QStringLiteral("PORT.INI")));
}

} // namespace
