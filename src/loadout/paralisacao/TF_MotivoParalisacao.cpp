/*
 * Maintains the table of stoppage reasons. A grid lists KORVA_PCP.MOTIVO_PARALISACAO in key order
 * through a proxy that only renames the column headers. New, Alter and Delete each open a detail
 * form on the same dataset, which writes the row through the dataset's insert, modify and delete
 * statements. Each then reopens the dataset so the grid shows the table as it now stands. The
 * detail form binds its three editors to the row's fields, turns description and remark to
 * capitals as they are typed, and on show gives a new row its key from a sequence.
 */
#include "TF_MotivoParalisacao.h"

#include "db/Query.h"
#include "forms/Guard.h"
#include "host/U_KORVA.h"

#include <QFormLayout>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::loadout::paralisacao {

namespace {

// The grid's titles.
class TitulosMotivo : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Field names are upper-cased before the comparison, so a driver that reports them in lower
    // case still gets the titles. Vertical headers, other roles and any other column pass through
    // unchanged.
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        if (o == Qt::Horizontal && papel == Qt::DisplayRole) {
            const QString campo = QIdentityProxyModel::headerData(secao, o, papel).toString().toUpper();
            if (campo == QLatin1String("ID_MOTIVO_PARALISACAO"))
                return QStringLiteral("Código");
            if (campo == QLatin1String("DESCRICAO_MOTIVO"))
                return QStringLiteral("Descrição");
            if (campo == QLatin1String("OBSERVACAO"))
                return QStringLiteral("Observação");
        }
        return QIdentityProxyModel::headerData(secao, o, papel);
    }
};

// Typed letters become capitals where they are typed.
void maiusculas(QLineEdit *edit)
{
    // textEdited fires only for the user's edits, not for setText, so the setText below does not
    // call this handler again. The early return keeps the text untouched when it is already in
    // capitals. The cursor is put back so typing in the middle of the text keeps its place.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &texto) {
        const QString maior = texto.toUpper();
        if (maior == texto)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(maior);
        edit->setCursorPosition(cursor);
    });
}

} // namespace

TF_MotivoParalisacao::TF_MotivoParalisacao(db::Connection &db, QWidget *parent)
    : forms::TF_EntryGrid2(parent), Q_MotivoParalisacao(db)
{
    setObjectName(QStringLiteral("F_MotivoParalisacao"));
    setWindowTitle(QStringLiteral("Motivos para Paralisação do Embarque"));
    // The modify and delete statements find the row by :OLD_ID_MOTIVO_PARALISACAO, the key as it
    // was read, so the row is still found if the key field changes during the edit.
    Q_MotivoParalisacao.setSql(QStringLiteral(
        "SELECT /*PRG #5127*/ ID_MOTIVO_PARALISACAO, DESCRICAO_MOTIVO, OBSERVACAO FROM KORVA_PCP.MOTIVO_PARALISACAO "
        " ORDER BY ID_MOTIVO_PARALISACAO"));
    db::UpdateSql &u = Q_MotivoParalisacao.updateSql();
    u.modifySql = QStringLiteral(
        "UPDATE /*PRG #5127*/ KORVA_PCP.MOTIVO_PARALISACAO SET ID_MOTIVO_PARALISACAO = :ID_MOTIVO_PARALISACAO, "
        "       DESCRICAO_MOTIVO = :DESCRICAO_MOTIVO, OBSERVACAO = :OBSERVACAO "
        " WHERE ID_MOTIVO_PARALISACAO = :OLD_ID_MOTIVO_PARALISACAO");
    u.insertSql = QStringLiteral(
        "INSERT /*PRG #5127*/ INTO KORVA_PCP.MOTIVO_PARALISACAO (ID_MOTIVO_PARALISACAO, DESCRICAO_MOTIVO, OBSERVACAO) "
        "VALUES (:ID_MOTIVO_PARALISACAO, :DESCRICAO_MOTIVO, :OBSERVACAO)");
    u.deleteSql = QStringLiteral(
        "DELETE /*PRG #5127*/ FROM KORVA_PCP.MOTIVO_PARALISACAO WHERE ID_MOTIVO_PARALISACAO = :OLD_ID_MOTIVO_PARALISACAO");
    // The base form works on whatever MainTable points to; here that is the member dataset, which
    // this form owns.
    MainTable = &Q_MotivoParalisacao;

    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The proxy is parented to the grid and is deleted with it. Being an identity proxy, a view
    // row is the same as a dataset row, which the Alter and Delete handlers rely on.
    auto *titulos = new TitulosMotivo(DBGrid1);
    titulos->setSourceModel(&Q_MotivoParalisacao);
    DBGrid1->setModel(titulos);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only; every change goes through the detail form.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(clientArea()))->addWidget(DBGrid1);
    // A double-click counts as Alter only while the Alter button is enabled, so whatever disables
    // the button also blocks this path.
    connect(DBGrid1, &QTableView::doubleClicked, this, forms::guard([this] {
                if (B_Altera->isEnabled())
                    B_AlteraClick();
            }));
}

TF_MotivoParalisacao::~TF_MotivoParalisacao()
{
    // The dataset is ours and goes before the base forms and the grid that look at it.
    delete DBGrid1;
    Q_MotivoParalisacao.close();
    // Members are destroyed before the base destructor runs, so the base is left with null
    // pointers rather than with pointers to a dataset that no longer exists.
    MainTable = MainTableFiltro = nullptr;
}

void TF_MotivoParalisacao::B_NovoClick()
{
    TF_MotivoParalisacaoDetalhe detalhe(this);
    // The reopen runs whatever the detail form did, including a cancel, so the grid always shows
    // the table as it is in the database.
    detalhe.NovoRegistro(Q_MotivoParalisacao);
    Q_MotivoParalisacao.open();
}

void TF_MotivoParalisacao::B_AlteraClick()
{
    // There is no row to alter on an empty list.
    if (Q_MotivoParalisacao.isEmpty())
        return;
    // Without a current grid index, the dataset keeps its own current record.
    if (DBGrid1->currentIndex().isValid())
        Q_MotivoParalisacao.setRecNo(DBGrid1->currentIndex().row());
    TF_MotivoParalisacaoDetalhe detalhe(this);
    detalhe.AlteraRegistro(Q_MotivoParalisacao);
    Q_MotivoParalisacao.open();
}

void TF_MotivoParalisacao::B_ExcluiClick()
{
    if (Q_MotivoParalisacao.isEmpty())
        return;
    if (DBGrid1->currentIndex().isValid())
        Q_MotivoParalisacao.setRecNo(DBGrid1->currentIndex().row());
    TF_MotivoParalisacaoDetalhe detalhe(this);
    detalhe.ExcluiRegistro(Q_MotivoParalisacao);
    Q_MotivoParalisacao.open();
}

TF_MotivoParalisacaoDetalhe::TF_MotivoParalisacaoDetalhe(QWidget *parent) : forms::TF_DetailGrid2(parent)
{
    setObjectName(QStringLiteral("F_MotivoParalisacaoDetalhe"));
    setWindowTitle(QStringLiteral("Motivo Paralisação Detalhe"));
    auto *form = new QFormLayout(clientArea());
    edtCodigo = new QLineEdit(clientArea());
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    // The code cannot be typed: a new row gets it from the sequence in FormShow, and an existing
    // key stays as read.
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    edtDescricao = new QLineEdit(clientArea());
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setMaxLength(100);
    edtObservacao = new QLineEdit(clientArea());
    edtObservacao->setObjectName(QStringLiteral("edtObservacao"));
    maiusculas(edtDescricao);
    maiusculas(edtObservacao);
    form->addRow(QStringLiteral("Código"), edtCodigo);
    form->addRow(QStringLiteral("Descrição"), edtDescricao);
    form->addRow(QStringLiteral("Observação"), edtObservacao);
    vinculaCampo(edtCodigo, QStringLiteral("ID_MOTIVO_PARALISACAO"));
    vinculaCampo(edtDescricao, QStringLiteral("DESCRICAO_MOTIVO"));
    vinculaCampo(edtObservacao, QStringLiteral("OBSERVACAO"));
    // The first field to take the focus is the description, because the code field cannot take it.
    FirstTabField = edtDescricao;
}

void TF_MotivoParalisacaoDetalhe::FormShow()
{
    forms::TF_DetailGrid2::FormShow();
    // Nothing is done without a dataset or outside edit or insert mode, for example when the form
    // only shows a row for deletion.
    if (!MainTable || !MainTable->editando())
        return;
    // A new reason takes its key from the sequence.
    if (db::nz(MainTable->value(QStringLiteral("ID_MOTIVO_PARALISACAO"))) == 0) {
        // nz turns both null and 0 into 0, so only a row without a key draws a new one. The key is
        // written to the dataset and to the editor, which shows it as a whole number.
        const double chave = host::ProximoSequencial(QStringLiteral("KORVA_PCP.SQ_MOTIVO_PARALISACAO"));
        MainTable->setValue(QStringLiteral("ID_MOTIVO_PARALISACAO"), chave);
        edtCodigo->setText(QString::number(qlonglong(chave)));
    }
}

} // namespace korva::loadout::paralisacao
