/*
 * Multiple-choice lookup built on TF_PesquisaBase with the tick column, plus buttons that tick,
 * untick or invert every row. Open runs the shared dialog, then walks the client-side sort proxy
 * m_ordem so the ticked values come back in the order the operator sees. Each value is turned into
 * text by textoResultado.
 */
#include "TF_PesquisaMultiplaSelecao.h"

#include "Guard.h"
#include "ModeloPesquisa.h"

#include <QBoxLayout>
#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace korva::forms {

namespace {
TF_PesquisaBase::Estilo estiloMultipla()
{
    TF_PesquisaBase::Estilo e;
    e.operadores = operadoresPesquisa5();
    e.escolheUnica = true;
    e.ocultaRowid = true;
    e.marcacao = true;
    e.pesquisaSoComTexto = true;
    e.botaoNome = QStringLiteral("B_Localiza");
    e.botaoTexto = QStringLiteral("&Localizar");
    return e;
}
} // namespace

QString textoResultado(const QVariant &valor)
{
    // Null or invalid values give an empty string.
    if (valor.isNull() || !valor.isValid())
        return {};
    if (valor.typeId() == QMetaType::Double) {
        const double d = valor.toDouble();
        // Whole doubles drop the fraction: 12.0 gives "12", while 12.5 gives "12.5". Other doubles
        // keep up to 15 significant digits.
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return valor.toString();
}

TF_PesquisaMultiplaSelecao::TF_PesquisaMultiplaSelecao(QWidget *parent) : TF_PesquisaBase(estiloMultipla(), parent)
{
    setObjectName(QStringLiteral("F_PesquisaMultiplaSelecao"));
    auto *barra = new QHBoxLayout;
    b_SelecionarTodos = new QPushButton(QStringLiteral("Selecionar Todos"), clientArea());
    b_SelecionarTodos->setObjectName(QStringLiteral("b_SelecionarTodos"));
    b_DesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), clientArea());
    b_DesmarcarTodos->setObjectName(QStringLiteral("b_DesmarcarTodos"));
    b_InverterSelecao = new QPushButton(QStringLiteral("Inverter Seleção"), clientArea());
    b_InverterSelecao->setObjectName(QStringLiteral("b_InverterSelecao"));
    for (QPushButton *b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao}) {
        // autoDefault is off so that Enter in the dialog does not press one of these buttons.
        b->setAutoDefault(false);
        barra->addWidget(b);
    }
    barra->addStretch(1);
    // Relies on the base having laid out clientArea with a QBoxLayout; the bar goes below what
    // that layout already holds.
    static_cast<QBoxLayout *>(clientArea()->layout())->addLayout(barra);
    // Every row shown, the current row kept.
    const auto marca = [this](int como) {
        const QModelIndex atual = DBGrid1->currentIndex();
        modelo()->marcaTodas(como);
        DBGrid1->setCurrentIndex(atual);
    };
    // Each button passes its mode to marcaTodas: 1 to tick all, 0 to untick all, -1 to invert.
    connect(b_SelecionarTodos, &QPushButton::clicked, this, guard([marca] { marca(1); }));
    connect(b_DesmarcarTodos, &QPushButton::clicked, this, guard([marca] { marca(0); }));
    connect(b_InverterSelecao, &QPushButton::clicked, this, guard([marca] { marca(-1); }));
}

std::optional<QStringList> TF_PesquisaMultiplaSelecao::Open(const QString &SQL, int ResultField, const QString &OrderField,
                                                           int DefaultOperator, int DefaultField, const QVariantMap &parametros)
{
    // An OK over an empty result still counts as a choice and yields an empty list, unlike a
    // cancel.
    if (!abre(SQL, OrderField, pgWordSearch, DefaultOperator, DefaultField, parametros)
        && !(result() == QDialog::Accepted && modelo()->rowCount() == 0))
        return std::nullopt;
    QStringList lista;
    ModeloPesquisa *m = modelo();
    // With one row, its value is returned whether it is ticked or not.
    if (m->rowCount() == 1) {
        lista << textoResultado(valorColuna(0, ResultField));
        return lista;
    }
    // Ticked rows in the grid's order (the operator may have sorted it).
    for (int r = 0; r < m_ordem->rowCount(); ++r) {
        // Proxy row r maps to its model row. After a sort, proxy row 0 may be model row 2, whose
        // tick and value are the ones read.
        const int linha = m_ordem->mapToSource(m_ordem->index(r, 0)).row();
        if (m->marcada(linha))
            lista << textoResultado(valorColuna(linha, ResultField));
    }
    return lista;
}

} // namespace korva::forms
