/*
 * Lets a user edit a load's hook and pallet counts. btnPalletsGanchosClick opens the load's
 * ROMANEIO row through AbreQtdePalletGancho and reads the user's two rights from the employee
 * table. When neither right is granted it stops with a warning; otherwise it builds the dialog
 * with those rights and hands it the row. The dialog shows one labelled edit per count, each bound
 * to its column and visible only when the matching right is set.
 */
#include "TF_ExpedicaoNovoDetalheQtdePalletGancho.h"

#include "db/DataSet.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korva::loadout::pallet {

PermissoesPalletGancho LePermissoesPalletGancho(db::Connection &db)
{
    // The session's database user is matched against USERNAME after trimming both, without regard
    // to case; if several employees match, only one row is taken.
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7843*/ coalesce(PERMITE_INF_QTDE_GANCHOS_ROMAN, 0) AS GANCHOS, "
        "       coalesce(PERMITE_INF_QTDE_PALLET_ROMAN, 0) AS PALLETS "
        "  FROM KORVA_RH.FUNCIONARIO WHERE upper(trim(USERNAME)) = upper(:USUARIO) LIMIT 1"));
    q.bind(QStringLiteral("USUARIO"), host::UsuarioBanco().trimmed()).open();
    // With no employee row both rights stay false, so btnPalletsGanchosClick refuses the command.
    if (q.isEmpty())
        return {};
    // A right is granted only by a stored 1; a null counts as 0 through coalesce.
    return {q.number(QStringLiteral("GANCHOS")) == 1, q.number(QStringLiteral("PALLETS")) == 1};
}

TF_ExpedicaoNovoDetalheQtdePalletGancho::TF_ExpedicaoNovoDetalheQtdePalletGancho(const PermissoesPalletGancho &permissoes,
                                                                                   QWidget *parent)
    : forms::TF_DetailGrid2(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoDetalheQtdePalletGancho"));
    setWindowTitle(QStringLiteral("Detalhes da Expedição - Qtde Pallet's / Ganchos"));
    auto *layout = new QVBoxLayout(clientArea());
    // Builds one panel: a form row holding the edit, the edit bound to `coluna` of the dialog's
    // data, and the panel stacked under the previous one.
    const auto painel = [&](const char *nome, const char *campo, const QString &rotulo, const char *coluna, QLineEdit *&edit) {
        auto *p = new QWidget(clientArea());
        p->setObjectName(QString::fromLatin1(nome));
        auto *f = new QFormLayout(p);
        edit = new QLineEdit(p);
        edit->setObjectName(QString::fromLatin1(campo));
        f->addRow(rotulo, edit);
        vinculaCampo(edit, QString::fromLatin1(coluna));
        layout->addWidget(p);
        return p;
    };
    pnlGanchos = painel("pnlGanchos", "edtQtdeGanchos", QStringLiteral("Qtde Ganchos"), "QUANTIDADE_GANCHO", edtQtdeGanchos);
    pnlPallet = painel("pnlPallet", "edtQtdePallet", QStringLiteral("Qtde Pallet"), "QUANTIDADE_PALLET", edtQtdePallet);
    pnlGanchos->setVisible(permissoes.ganchos);
    pnlPallet->setVisible(permissoes.pallets);
    // Focus starts on the hook count when that panel is shown, else on the pallet count.
    FirstTabField = permissoes.ganchos ? edtQtdeGanchos : edtQtdePallet;
}

void AbreQtdePalletGancho(db::DataSet &dados, double romaneio)
{
    // The data set is closed before its SQL and update settings change.
    dados.close();
    dados.setSql(QStringLiteral(
        "SELECT /*PRG #7843*/ SEQUENCIAL_ROMANEIO, QUANTIDADE_GANCHO, QUANTIDADE_PALLET FROM KORVA_VEN.ROMANEIO "
        " WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    dados.setParam(QStringLiteral("ROMANEIO"), romaneio);
    db::UpdateSql &u = dados.updateSql();
    // The update settings start blank, so nothing from an earlier use of this data set carries
    // over; only the two counts are written back, keyed by the load.
    u = db::UpdateSql{};
    u.tabela = QStringLiteral("KORVA_VEN.ROMANEIO");
    u.chaves = {QStringLiteral("SEQUENCIAL_ROMANEIO")};
    u.campos = {QStringLiteral("QUANTIDADE_GANCHO"), QStringLiteral("QUANTIDADE_PALLET")};
    dados.open();
}

void btnPalletsGanchosClick(db::Connection &db, double romaneio, QWidget *parent)
{
    db::DataSet dados(db);
    AbreQtdePalletGancho(dados, romaneio);
    const PermissoesPalletGancho p = LePermissoesPalletGancho(db);
    if (!p.ganchos && !p.pallets) {
        forms::Operator::current().message(forms::Operator::Icon::Warning, QStringLiteral(".:: Advertência ::."),
                                           QStringLiteral("Usuário não tem permissão para executar essa operação!"));
        return;
    }
    TF_ExpedicaoNovoDetalheQtdePalletGancho dialogo(p, parent);
    dialogo.AlteraRegistro(dados);
}

} // namespace korva::loadout::pallet
