/*
 * The quantity-and-reason dialog of a reversal batch. The constructor builds a two-row form, a
 * whole-number edit and a reason combo, and prepares the active-reasons query. Each showing reruns
 * that query and refills the combo. OK, or a plain Enter, runs B_OKClick, which accepts only when
 * the typed number, the limit and the reason all pass. The caller then reads quantidade() and
 * motivo().
 */
#include "TF_ExpedicaoNovoDetalheQtdeEstorno.h"

#include "forms/Guard.h"
#include "forms/Operator.h"
#include "forms/TNumEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <cmath>

namespace korva::loadout::estorno {

using forms::Operator;

TF_ExpedicaoNovoDetalheQtdeEstorno::TF_ExpedicaoNovoDetalheQtdeEstorno(db::Connection &db, QWidget *parent)
    : forms::TFilter5(parent),
      Q_MotivoEstorno(db, QStringLiteral(
          "SELECT /*PRG #7843*/ ID_MOTIVO_ESTORNO_EXPEDICAO, DESCRICAO FROM KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO "
          " WHERE ATIVO = 1 ORDER BY ID_MOTIVO_ESTORNO_EXPEDICAO"))
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoDetalheQtdeEstorno"));
    setWindowTitle(QStringLiteral("Quantidade para Estorno"));
    auto *layout = new QFormLayout(clientArea());
    edtQuantidadeEstorno = new forms::TNumEdit(clientArea());
    edtQuantidadeEstorno->setObjectName(QStringLiteral("edtQuantidadeEstorno"));
    edtQuantidadeEstorno->setDecimals(0);
    edtQuantidadeEstorno->setShowSeparator(true);
    cmbMotivoEstorno = new QComboBox(clientArea());
    cmbMotivoEstorno->setObjectName(QStringLiteral("cmbMotivoEstorno"));
    layout->addRow(QStringLiteral("Quantidade Estorno"), edtQuantidadeEstorno);
    layout->addRow(QStringLiteral("Motivo"), cmbMotivoEstorno);
}

int TF_ExpedicaoNovoDetalheQtdeEstorno::quantidade() const
{
    // The edit shows no decimals but holds a double; llround rounds half away from zero, so a held
    // 2.5 gives 3.
    return int(std::llround(edtQuantidadeEstorno->Value()));
}

double TF_ExpedicaoNovoDetalheQtdeEstorno::motivo() const
{
    // With no reason loaded the index is -1 and 0 comes back, which B_OKClick refuses as a missing
    // reason.
    return cmbMotivoEstorno->currentIndex() < 0 ? 0 : db::nz(cmbMotivoEstorno->currentData());
}

void TF_ExpedicaoNovoDetalheQtdeEstorno::FormShow()
{
    // Closing before opening reruns the query, so reasons switched on or off since the last
    // showing appear as they now are.
    Q_MotivoEstorno.close();
    Q_MotivoEstorno.open();
    cmbMotivoEstorno->clear();
    for (Q_MotivoEstorno.first(); !Q_MotivoEstorno.eof(); Q_MotivoEstorno.next())
        cmbMotivoEstorno->addItem(Q_MotivoEstorno.text(QStringLiteral("DESCRICAO")),
                                  Q_MotivoEstorno.value(QStringLiteral("ID_MOTIVO_ESTORNO_EXPEDICAO")));
    // An empty list gets index -1, no selection, so motivo() yields 0 rather than a stale id.
    cmbMotivoEstorno->setCurrentIndex(cmbMotivoEstorno->count() > 0 ? 0 : -1);
}

void TF_ExpedicaoNovoDetalheQtdeEstorno::showEvent(QShowEvent *event)
{
    forms::TFilter5::showEvent(event);
    forms::guarded([this] { FormShow(); });
}

void TF_ExpedicaoNovoDetalheQtdeEstorno::B_OKClick()
{
    // When this returns false the dialog stays open and nothing is checked.
    if (!limpaControleAtivo())
        return;
    const auto informa = [](const QString &texto) {
        Operator::current().message(Operator::Icon::Information, QStringLiteral("Informação"), texto);
    };
    // The number box takes a minus sign: a negative batch would never end.
    const double digitado = edtQuantidadeEstorno->Value();
    // The checks run in this order and the first failure is shown alone. For example, with
    // totalPermitidoEstorno 10, a typed 12 fails the limit, while 0 or -3 fail the positivity
    // check.
    if (digitado > totalPermitidoEstorno)
        return informa(QStringLiteral("A Quantidade Informada Excede a quantidade Total de Etiquetas expedidas!"));
    if (digitado <= 0)
        return informa(QStringLiteral("A Quantidade Informada deve ser maior que zero!"));
    if (motivo() <= 0)
        return informa(QStringLiteral("Motivo do estorno não informado!"));
    done(QDialog::Accepted);
}

bool TF_ExpedicaoNovoDetalheQtdeEstorno::FormKeyPress(QKeyEvent *event)
{
    // Return and keypad Enter both count, with Shift allowed but not Ctrl, Alt or Meta. The key is
    // consumed even when B_OKClick refuses; any other key goes to the base handler.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                       && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (enter) {
        B_OKClick();
        return true;
    }
    return forms::TFilter5::FormKeyPress(event);
}

} // namespace korva::loadout::estorno
