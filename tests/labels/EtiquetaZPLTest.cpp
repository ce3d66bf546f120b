// Template labels: one label per row of the layout's statement, its placeholders filled, sent as
// UTF-8 and CR LF; the layout's use recorded per label sent.
#include "EtiquetaFixture.h"
#include "labels/EtiquetaZPL.h"

using namespace korva;
using namespace korva::test;

namespace {

// Tests TParametrosEtiquetaList::ImprimirEtiqueta against printers reached through port names
// mapped in KORVA_PORTAS.
class EtiquetaZPLTest : public EtiquetaFixture {
protected:
    // One template per resolution: 203, 300 and 600 dpi. The last two default to null.
    double modelo(const QString &sqlLayout, const QVariant &t203, const QVariant &t300 = {}, const QVariant &t600 = {})
    {
        return sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (DESCRICAO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA, "
                                  "LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) VALUES ('CLIENTE', 1, $1, $2, $3, $4) "
                                  "RETURNING ID_LAYOUT_EXP"),
                   {sqlLayout, t203, t300, t600})
            .toDouble();
    }
    bool usado(double id)
    {
        return !sql(QStringLiteral("SELECT DATA_ULTIMA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = $1"), {id})
                    .isNull();
    }
    // Returns the text of the exception ImprimirEtiqueta throws, or an empty string when none is
    // thrown. Its return value is ignored here.
    QString erro(labels::TParametrosEtiquetaList &lista, const QString &porta, const QString &resolucao, double id)
    {
        try {
            lista.ImprimirEtiqueta(dataModule->Database1, porta, QString(), resolucao, id);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // One row per value from 1 to :QTD, each with fixed text, a hex column, the row number and a
    // numeric 12.5, so the bound QTD sets how many labels go out.
    const QString sqlDuas = QStringLiteral(
        "SELECT 'Olá' AS descricao, '4F006C00E1002100' AS nome_hex, n AS numero, CAST(12.5 AS numeric) AS peso "
        "  FROM generate_series(1, CAST(:QTD AS integer)) n ORDER BY n");
};

TEST_F(EtiquetaZPLTest, UmaEtiquetaPorLinhaComMarcadoresPreenchidos)
{
    ImpressoraTcp rede(ImpressoraTcp::Modo::Normal);
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + rede.endereco());
    // The placeholder in the column's own case turns on the replacement of every case; one only
    // in lower case is not a placeholder of that column.
    const double id = modelo(sqlDuas, QStringLiteral("^XA^FD<<DESCRICAO>> <<descricao>> <<UNICODE NOME_HEX>> <<NUMERO>> "
                                                     "<<PESO>> <<nada>>^FS^XZ"));
    // Its only placeholder is lower case, so it is never filled and each of its two rows prints
    // the text as it stands.
    const double soMinuscula = modelo(sqlDuas, QStringLiteral("^XA^FD<<numero>>^FS^XZ"));
    labels::TParametrosEtiquetaList lista;
    // Lookups ignore case: "qtd" is found as "QTD", and an unknown name gives nullptr.
    lista.Add(QStringLiteral("qtd"), 2);
    EXPECT_EQ(lista.Params(QStringLiteral("QTD")), lista.Items(0));
    EXPECT_EQ(lista.GetParam(QStringLiteral("outro")), nullptr);
    // With no station setting, both an empty resolution and "1" take the 203 dpi template.
    EXPECT_TRUE(lista.ImprimirEtiqueta(dataModule->Database1, QStringLiteral("LPT1"), QString(), QString(), id));
    EXPECT_TRUE(lista.ImprimirEtiqueta(dataModule->Database1, QStringLiteral("LPT1"), QString(), QStringLiteral("1"), soMinuscula));
    EXPECT_EQ(rede.trabalhos(),
              (QList<QByteArray>{QStringLiteral("^XA^FDOlá Olá Olá! 1 12,5 <<nada>>^FS^XZ\r\n").toUtf8(),
                                 QStringLiteral("^XA^FDOlá Olá Olá! 2 12,5 <<nada>>^FS^XZ\r\n").toUtf8(),
                                 QByteArray("^XA^FD<<numero>>^FS^XZ\r\n"), QByteArray("^XA^FD<<numero>>^FS^XZ\r\n")}));
    EXPECT_TRUE(usado(id));
}

// Resolutions "1", "2" and "3" pick the 203, 300 and 600 dpi templates. A blank or null template,
// a blank statement, a statement parameter missing from the list, and an unknown id each throw a
// message naming the layout. A resolution of "4" prints nothing and records no use.
TEST_F(EtiquetaZPLTest, MensagensDoModeloEResolucaoSemModelo)
{
    ImpressoraTcp rede(ImpressoraTcp::Modo::Normal);
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + rede.endereco());
    // The 300 dpi template is only blanks and the 600 dpi one is null; both are reported as empty.
    const double so203 = modelo(sqlDuas, QStringLiteral("^XA^XZ"), QStringLiteral("  "));
    const double semSql = modelo(QStringLiteral(" "), QStringLiteral("^XA^XZ"));
    labels::TParametrosEtiquetaList vazia, comQtd;
    comQtd.Add(QStringLiteral("QTD"), 1);
    const QString id203 = QString::number(qlonglong(so203));
    EXPECT_EQ(erro(comQtd, QStringLiteral("LPT1"), QStringLiteral("2"), so203),
              QStringLiteral("O campo Código ZPL 300 dpi do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(id203));
    EXPECT_EQ(erro(comQtd, QStringLiteral("LPT1"), QStringLiteral("3"), so203),
              QStringLiteral("O campo Código ZPL 600 dpi do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(id203));
    EXPECT_EQ(erro(vazia, QStringLiteral("LPT1"), QStringLiteral("1"), so203),
              QStringLiteral("Parâmetro (QTD) informado no SQL do Layout de Etiqueta (%1) não previsto na Rotina de Impressão")
                  .arg(id203));
    EXPECT_EQ(erro(comQtd, QStringLiteral("LPT1"), QStringLiteral("1"), semSql),
              QStringLiteral("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.")
                  .arg(qlonglong(semSql)));
    // An id with no layout row.
    EXPECT_EQ(erro(comQtd, QStringLiteral("LPT1"), QStringLiteral("1"), 987654),
              QStringLiteral("Layout Etiqueta (987654) não localizado. Por favor verifique."));
    // A resolution with no template (plants switch template labels off so): nothing, no error, no use.
    EXPECT_EQ(erro(comQtd, QStringLiteral("LPT1"), QStringLiteral("4"), so203), QString());
    EXPECT_TRUE(rede.trabalhos().isEmpty());
    EXPECT_FALSE(usado(so203));
}

// With an empty resolution, the station's PARAMETRO_BALANCA row, looked up by computer name,
// supplies resolution 2, so the 300 dpi template prints. LPT2 maps to a refused port.
TEST_F(EtiquetaZPLTest, ResolucaoDaEstacaoEFalhaDeEnvio)
{
    host::Workstation::current().computerName = [] { return QStringLiteral("DOCA-ZPL"); };
    sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
    sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (ESTACAO, CODIGO_EMPRESA, RESOLUCAO_IMPRESSORA_ZEBRA) "
                       "VALUES ('DOCA-ZPL', 1, 2)"));
    ImpressoraTcp rede(ImpressoraTcp::Modo::Normal);
    // Several names are mapped, separated by ';'.
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=%1;LPT2=%2").arg(rede.endereco(), ImpressoraTcp::recusada()));
    const double id = modelo(sqlDuas, QStringLiteral("203 <<NUMERO>>"), QStringLiteral("300 <<NUMERO>>"));
    labels::TParametrosEtiquetaList lista;
    lista.Add(QStringLiteral("QTD"), 2);
    EXPECT_EQ(erro(lista, QStringLiteral("LPT1"), QString(), id), QString());
    EXPECT_EQ(rede.trabalhos(), (QList<QByteArray>{"300 1\r\n", "300 2\r\n"}));
    // A port that fails stops the layout at its first label: one error, no use recorded.
    const double outro = modelo(sqlDuas, QStringLiteral("203"), QStringLiteral("300"));
    // The refused port is reported once, at the first label, and the layout's use is not recorded.
    EXPECT_EQ(erro(lista, QStringLiteral("LPT2"), QString(), outro),
              QStringLiteral("Problemas ao abrir conexão com a porta LPT2 da impressora !"));
    EXPECT_FALSE(usado(outro));
    // Through the routine that copies a statement's parameters.
    EXPECT_TRUE(labels::ImprimirEtiquetaZPL(dataModule->Database1, {{QStringLiteral("QTD"), 1}}, QStringLiteral("LPT1"),
                                            QStringLiteral("SELECT 7 AS numero WHERE CAST(:QTD AS integer) = 1"), id));
    EXPECT_EQ(rede.trabalhos().value(2), QByteArray("300 7\r\n"));
}

} // namespace
