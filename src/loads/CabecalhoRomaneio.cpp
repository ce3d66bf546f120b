/*
 * A dialog for editing a header record before closing, built as a form of line edits, each bound
 * to one column of the main table and opened through TF_DetailGrid2's record editing. The CT-e
 * order field is shown only when the chosen carrier has GERAR_CONHECIMENTO_TRANSPORTE = 1; this is
 * checked on show and each time the carrier field is left. Grava runs Q_RomaneioBeforePost on the
 * record being edited before the base save, and on refusal it shows the message and aborts. After
 * a commit of operation 0, the callback receives SEQUENCIAL_ROMANEIO.
 */
#include "CabecalhoRomaneio.h"

#include "db/DataSet.h"
#include "db/Query.h"
#include "forms/Abort.h"
#include "forms/Guard.h"

#include <QFormLayout>
#include <QLineEdit>

namespace korva::loads {

TF_CabecalhoRomaneioFechamento::TF_CabecalhoRomaneioFechamento(const QVariantMap &parametros, AoGravarCabecalho aoGravar,
                                                               QWidget *parent)
    : forms::TF_DetailGrid2(parent), m_parametros(parametros), m_aoGravar(std::move(aoGravar))
{
    setObjectName(QStringLiteral("F_CabecalhoRomaneioFechamento"));
    setWindowTitle(QStringLiteral("Fechamento do Romaneio"));
    auto *layout = new QFormLayout(clientArea());
    // Each field is created in the client area, added as a labelled row, and bound through
    // vinculaCampo to its column.
    const auto campo = [&](const char *nome, const QString &rotulo, const char *coluna) {
        auto *e = new QLineEdit(clientArea());
        e->setObjectName(QString::fromLatin1(nome));
        layout->addRow(rotulo, e);
        vinculaCampo(e, QString::fromLatin1(coluna));
        return e;
    };
    dbEdtPlaca = campo("dbEdtPlaca", QStringLiteral("Placa Veículo"), "PLACA_VEICULO");
    dbEdtUF = campo("dbEdtUF", QStringLiteral("UF"), "UF_PLACA");
    dbEdtMarca = campo("dbEdtMarca", QStringLiteral("Marca"), "MARCA_VEICULO");
    dbEdtVeiculo = campo("dbEdtVeiculo", QStringLiteral("Veículo"), "CODIGO_VEICULO");
    dbEdtLacre = campo("dbEdtLacre", QStringLiteral("Lacre"), "NUMERO_LACRE");
    dbEdtModalidade = campo("dbEdtModalidade", QStringLiteral("Modalidade Frete"), "CODIGO_MODALIDADE_FRETE");
    dbEdtTransportadora = campo("dbEdtTransportadora", QStringLiteral("Transportadora"), "SEQUENCIAL_TRANSPORTADORA");
    edtPedidoCTe = campo("edtPedidoCTe", QStringLiteral("Pedido CT-e"), "ID_CTE_PEDIDO");
    dbEdtMotorista = campo("dbEdtMotorista", QStringLiteral("Motorista"), "CODIGO_MOTORISTA");
    dbEdtEntregador = campo("dbEdtEntregador", QStringLiteral("Entregador 1"), "CODIGO_ENTREGADOR");
    dbEdtEntregador2 = campo("dbEdtEntregador2", QStringLiteral("Entregador 2"), "CODIGO_ENTREGADOR2");
    dbEdtPesagem = campo("dbEdtPesagem", QStringLiteral("Pesagem"), "ID_PESAGEM");
    dbEdtGanchos = campo("dbEdtGanchos", QStringLiteral("Qtde. Ganchos"), "QUANTIDADE_GANCHO");
    dbEdtSetorEntrega = campo("dbEdtSetorEntrega", QStringLiteral("Setor Entrega"), "CODIGO_SETOR_ENTREGA");
    // The plate field is set as the first field in tab order.
    FirstTabField = dbEdtPlaca;
    connect(dbEdtTransportadora, &QLineEdit::editingFinished, this, forms::guard([this] { mostraPedidoCTe(); }));
}

void TF_CabecalhoRomaneioFechamento::mostraPedidoCTe()
{
    bool gera = false;
    // Without a main table, or without a row for the carrier, the CT-e field stays hidden.
    if (MainTable) {
        db::Query q(MainTable->connection(), QStringLiteral(
            "SELECT /*PRG #7842*/ GERAR_CONHECIMENTO_TRANSPORTE FROM KORVA_VEN.TRANSPORTADORA "
            "WHERE SEQUENCIAL_TRANSPORTADORA = :TRANSPORTADORA"));
        q.bind(QStringLiteral("TRANSPORTADORA"), db::nz(MainTable->value(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")))).open();
        gera = !q.isEmpty() && q.number(QStringLiteral("GERAR_CONHECIMENTO_TRANSPORTE")) == 1;
    }
    edtPedidoCTe->setHidden(!gera);
}

void TF_CabecalhoRomaneioFechamento::FormShow()
{
    // Visibility is set before the base FormShow, so the field appears already in its correct
    // state.
    mostraPedidoCTe();
    forms::TF_DetailGrid2::FormShow();
}

void TF_CabecalhoRomaneioFechamento::Grava()
{
    // Pending field-exit handlers run before the check, so it sees the values just typed.
    ExecutaOnExit();
    if (MainTable && MainTable->editando()) {
        // "Visible" as the screen sets it, whether or not the window is on screen yet.
        const CamposVisiveisCabecalho visiveis{!dbEdtPlaca->isHidden(), !edtPedidoCTe->isHidden()};
        if (const auto recusa = Q_RomaneioBeforePost(*MainTable, MainTable->connection(), visiveis, m_parametros)) {
            forms::Operator::current().message(recusa->icone, QStringLiteral("Expedição"), recusa->texto);
            if (recusa->focoPedidoCTe && !edtPedidoCTe->isHidden() && edtPedidoCTe->isEnabled())
                edtPedidoCTe->setFocus(Qt::OtherFocusReason);
            // Throwing Abort keeps the base Grava from running.
            throw forms::Abort();
        }
    }
    forms::TF_DetailGrid2::Grava();
}

void TF_CabecalhoRomaneioFechamento::OnCommit(int operacao)
{
    // Only operation 0 reaches the callback.
    if (operacao == 0 && m_aoGravar)
        m_aoGravar(db::nz(MainTable->value(QStringLiteral("SEQUENCIAL_ROMANEIO"))));
}

void EditaCabecalhoRomaneio(db::DataSet &dados, const QString &usuario, const QVariantMap &parametros,
                            const AoGravarCabecalho &aoGravar, QWidget *parent)
{
    // The dialog lives on the stack only for the duration of AlteraRegistro on the given data set.
    TF_CabecalhoRomaneioFechamento cabecalho(parametros, aoGravar, parent);
    cabecalho.usuario = usuario;
    cabecalho.AlteraRegistro(dados);
}

} // namespace korva::loads
