/*
 * Runs the filter dialog: a criterion page whose operator buttons append pieces of WHERE text to
 * MemoWhere from a chosen field and typed values, and a sort page that moves field names between
 * an available list and a sort list. Filtro loads the dataset's fields and parameters, then either
 * shows the dialog or, when oculto, checks at once. executaOk builds the statement with
 * montaComandoFiltro and test-runs it under a savepoint. Only when that test passes do
 * ResultCommand, ResultValues and m_aceito carry the new statement and values back to the caller;
 * otherwise the dataset's own statement is returned.
 */
#include "TF_FiltroGlobal.h"

#include "Guard.h"
#include "Operator.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/NamedParameters.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace korva::forms {

namespace {

// The title of every warning this dialog shows.
const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");

CampoFiltro::Tipo tipoDe(db::TipoCampo t)
{
    switch (t) {
    case db::TipoCampo::Texto: return CampoFiltro::Tipo::Texto;
    case db::TipoCampo::Numero: return CampoFiltro::Tipo::Numero;
    case db::TipoCampo::Data: return CampoFiltro::Tipo::Data;
    case db::TipoCampo::Outro: return CampoFiltro::Tipo::Outro;
    }
    // Reached only for a value outside the enum, which is treated like Outro and compared as text.
    return CampoFiltro::Tipo::Outro;
}

QListWidget *lista(QWidget *pai, const QString &nome)
{
    auto *l = new QListWidget(pai);
    l->setObjectName(nome);
    return l;
}

// A label above the content, which takes all the spare height.
QWidget *comTitulo(QWidget *pai, const QString &titulo, QWidget *conteudo)
{
    auto *w = new QWidget(pai);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(titulo, w));
    v->addWidget(conteudo, 1);
    return w;
}

} // namespace

TF_FiltroGlobal::TF_FiltroGlobal(QWidget *parent) : TFilter(parent)
{
    setObjectName(QStringLiteral("F_FiltroGlobal"));
    setWindowTitle(QStringLiteral("Filtro"));

    auto *layout = new QVBoxLayout(clientArea());
    PageControl = new QTabWidget(clientArea());
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl);

    // Page "Critério de Seleção".
    auto *criterio = new QWidget(PageControl);
    criterio->setObjectName(QStringLiteral("TabCriterio"));
    auto *h = new QHBoxLayout(criterio);
    ListFieldWhere = lista(criterio, QStringLiteral("ListFieldWhere"));
    h->addWidget(comTitulo(criterio, QStringLiteral("Campos disponíveis"), ListFieldWhere), 1);

    auto *meio = new QWidget(criterio);
    auto *mv = new QVBoxLayout(meio);
    mv->setContentsMargins(0, 0, 0, 0);
    MemoWhere = new QPlainTextEdit(meio);
    MemoWhere->setObjectName(QStringLiteral("MemoWhere"));
    mv->addWidget(comTitulo(meio, QStringLiteral("Critério"), MemoWhere), 1);
    auto *mb = new QHBoxLayout;
    B_Limpar = novoBotao(meio, QStringLiteral("B_Limpar"), QStringLiteral("&Limpar"), {});
    B_Restaurar = novoBotao(meio, QStringLiteral("B_Restaurar"), QStringLiteral("&Restaurar"), {});
    // These two leave m_botoes so that botao() searches only the operator buttons; they are
    // connected by pointer below.
    m_botoes.removeAll(B_Limpar);
    m_botoes.removeAll(B_Restaurar);
    mb->addWidget(B_Limpar);
    mb->addWidget(B_Restaurar);
    mv->addLayout(mb);
    h->addWidget(meio, 2);

    auto *operadores = new QGroupBox(QStringLiteral("Operadores"), criterio);
    operadores->setObjectName(QStringLiteral("GroupOperadores"));
    auto *g = new QGridLayout(operadores);
    // Order matters: an entry's index decides its grid cell in the loop below.
    const struct {
        const char *nome, *texto, *dica;
    } botoes[] = {
        {"B_Igual", "=", "Igual"},
        {"B_Diferente", "<>", "Diferente"},
        {"B_Menor", "<", "Menor"},
        {"B_Maior", ">", "Maior"},
        {"B_MenorIgual", "<=", "Menor ou Igual"},
        {"B_MaiorIgual", ">=", "Maior ou Igual"},
        {"B_AbreParenteses", "(", "Abre Parênteses"},
        {"B_FechaParenteses", ")", "Fecha Parênteses"},
        {"B_E", "E", ""},
        {"B_OU", "OU", ""},
        {"B_IniciadoPor", "Iniciado por", ""},
        {"B_Contendo", "Contendo", ""},
        {"B_FinalizadoPor", "Finalizado por", ""},
        {"B_Periodo", "Período", ""},
    };
    int i = 0;
    for (const auto &b : botoes) {
        QPushButton *p = novoBotao(operadores, QString::fromUtf8(b.nome), QString::fromUtf8(b.texto),
                                   QString::fromUtf8(b.dica));
        // The first ten fill two columns over rows 0 to 4 (index 7 goes to row 3, column 1); from
        // index 10 each button spans both columns from row 5 on, so "Período" (13) lands on row 8.
        const bool largo = i >= 10;
        if (largo)
            g->addWidget(p, 5 + (i - 10), 0, 1, 2);
        else
            g->addWidget(p, i / 2, i % 2);
        ++i;
    }
    h->addWidget(operadores);
    PageControl->addTab(criterio, QStringLiteral("Critério de Seleção"));

    // Page "Classificação".
    auto *classificacao = new QWidget(PageControl);
    classificacao->setObjectName(QStringLiteral("TabClassificacao"));
    auto *c = new QHBoxLayout(classificacao);
    ListFieldOrder = lista(classificacao, QStringLiteral("ListFieldOrder"));
    ListFieldOrderSelect = lista(classificacao, QStringLiteral("ListFieldOrderSelect"));
    c->addWidget(comTitulo(classificacao, QStringLiteral("Campos disponíveis"), ListFieldOrder), 1);
    auto *cb = new QVBoxLayout;
    B_Adiciona = novoBotao(classificacao, QStringLiteral("B_Adiciona"), QStringLiteral("&Adiciona >>"), {});
    B_Remove = novoBotao(classificacao, QStringLiteral("B_Remove"), QStringLiteral("<< &Remove"), {});
    m_botoes.removeAll(B_Adiciona);
    m_botoes.removeAll(B_Remove);
    ckDesc = new QCheckBox(QStringLiteral("Decrescente"), classificacao);
    ckDesc->setObjectName(QStringLiteral("ckDesc"));
    cb->addStretch(1);
    cb->addWidget(B_Adiciona);
    cb->addWidget(B_Remove);
    cb->addWidget(ckDesc);
    cb->addStretch(1);
    c->addLayout(cb);
    c->addWidget(comTitulo(classificacao, QStringLiteral("Classificar por"), ListFieldOrderSelect), 1);
    PageControl->addTab(classificacao, QStringLiteral("Classificação"));

    // Operator buttons are found by their text, so each string here must match a texto in the
    // table above.
    connect(botao(QStringLiteral("=")), &QPushButton::clicked, this,
            guard([this] { comparacao(QStringLiteral("="), QStringLiteral("Valor igual a")); }));
    connect(botao(QStringLiteral("<>")), &QPushButton::clicked, this,
            guard([this] { comparacao(QStringLiteral("<>"), QStringLiteral("Diferente de")); }));
    connect(botao(QStringLiteral("<")), &QPushButton::clicked, this,
            guard([this] { comparacao(QStringLiteral("<"), QStringLiteral("Menor que")); }));
    connect(botao(QStringLiteral(">")), &QPushButton::clicked, this,
            guard([this] { comparacao(QStringLiteral(">"), QStringLiteral("Maior que")); }));
    connect(botao(QStringLiteral("<=")), &QPushButton::clicked, this,
            guard([this] { comparacao(QStringLiteral("<="), QStringLiteral("Menor ou igual a")); }));
    connect(botao(QStringLiteral(">=")), &QPushButton::clicked, this,
            guard([this] { comparacao(QStringLiteral(">="), QStringLiteral("Maior ou igual a")); }));
    // Parentheses and connectives are padded with spaces so that appended pieces never run
    // together.
    connect(botao(QStringLiteral("(")), &QPushButton::clicked, this, guard([this] { acrescenta(QStringLiteral(" ( ")); }));
    connect(botao(QStringLiteral(")")), &QPushButton::clicked, this, guard([this] { acrescenta(QStringLiteral(" ) ")); }));
    connect(botao(QStringLiteral("E")), &QPushButton::clicked, this, guard([this] { acrescenta(QStringLiteral(" AND ")); }));
    connect(botao(QStringLiteral("OU")), &QPushButton::clicked, this, guard([this] { acrescenta(QStringLiteral(" OR ")); }));
    // The flags put % before and/or after the value: "Iniciado por" turns abc into abc%,
    // "Finalizado por" into %abc.
    connect(botao(QStringLiteral("Iniciado por")), &QPushButton::clicked, this,
            guard([this] { padrao(QStringLiteral("Iniciado por"), false, true); }));
    connect(botao(QStringLiteral("Contendo")), &QPushButton::clicked, this,
            guard([this] { padrao(QStringLiteral("Contendo"), true, true); }));
    connect(botao(QStringLiteral("Finalizado por")), &QPushButton::clicked, this,
            guard([this] { padrao(QStringLiteral("Finalizado por"), true, false); }));
    connect(botao(QStringLiteral("Período")), &QPushButton::clicked, this, guard([this] { periodo(); }));
    connect(B_Limpar, &QPushButton::clicked, this, guard([this] { MemoWhere->clear(); }));
    // Goes back to StrWhere, the criterion as it stood when Filtro opened the dialog.
    connect(B_Restaurar, &QPushButton::clicked, this, guard([this] { MemoWhere->setPlainText(StrWhere); }));
    connect(B_Adiciona, &QPushButton::clicked, this, guard([this] { adicionaOrdem(); }));
    connect(B_Remove, &QPushButton::clicked, this, guard([this] { removeOrdem(); }));
    // A double-click does the same as the matching button.
    connect(ListFieldOrder, &QListWidget::itemDoubleClicked, this, guard([this](QListWidgetItem *) { adicionaOrdem(); }));
    connect(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this,
            guard([this](QListWidgetItem *) { removeOrdem(); }));
}

TF_FiltroGlobal::~TF_FiltroGlobal() = default;

QPushButton *TF_FiltroGlobal::novoBotao(QWidget *pai, const QString &nome, const QString &texto, const QString &dica)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    // Keeps a focused button from becoming the default button, so Enter does not press an operator
    // by accident.
    b->setAutoDefault(false);
    m_botoes.append(b);
    return b;
}

QPushButton *TF_FiltroGlobal::botao(const QString &texto) const
{
    // Returns the first button whose text matches exactly, or null when none does.
    for (QPushButton *b : m_botoes)
        if (b->text() == texto)
            return b;
    return nullptr;
}

QString TF_FiltroGlobal::criterio() const
{
    return MemoWhere->toPlainText();
}

// Each entry keeps its " desc" suffix; setOrdem reads this text back into the list.
QString TF_FiltroGlobal::ordem() const
{
    QStringList itens;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i)
        itens.append(ListFieldOrderSelect->item(i)->text());
    return commaText(itens);
}

void TF_FiltroGlobal::setOrdem(const QString &comma)
{
    ListFieldOrderSelect->clear();
    ListFieldOrderSelect->addItems(leCommaText(comma));
}

QString TF_FiltroGlobal::Filtro(db::DataSet &dados, bool oculto)
{
    MTable = &dados;
    // A fresh query on the dataset's own connection for each call, so the test runs where the data
    // lives.
    Query1 = std::make_unique<db::Query>(dados.connection());
    // The dataset's current parameters, later bound into the test wherever its statement uses
    // them.
    ParametersValues = dados.params();
    ParametersCount = int(ParametersValues.size());
    m_campos.clear();
    ListFieldWhere->clear();
    ListFieldOrder->clear();
    // Fields already in the sort list are upper-cased and stripped of " desc" ("nome desc" becomes
    // NOME), so they are left out of the available list.
    QStringList ordenados;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) {
        QString e = ListFieldOrderSelect->item(i)->text();
        if (e.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive))
            e.chop(5);
        ordenados.append(e.trimmed().toUpper());
    }
    for (int f = 0; f < dados.fieldCount(); ++f) {
        // m_campos is filled in the same order as ListFieldWhere, and campoEscolhido relies on a
        // row number indexing both.
        m_campos.append({dados.fieldName(f), tipoDe(dados.fieldKind(f))});
        const QString mostrado = dados.fieldName(f).toUpper();
        ListFieldWhere->addItem(mostrado);
        if (!ordenados.contains(mostrado))
            ListFieldOrder->addItem(mostrado);
    }
    // The snapshot that "&Restaurar" returns to.
    StrWhere = MemoWhere->toPlainText();
    // Reset so that an acceptance from an earlier call cannot leak into this one.
    m_aceito = false;
    if (oculto) {
        // No window to stay open: a criterion that does not run leaves the list as it is.
        return executaOk() ? ResultCommand : dados.sql();
    }
    Operator::current().execModal(this);
    // m_aceito becomes true only when B_OKClick's executaOk succeeded.
    return m_aceito ? ResultCommand : dados.sql();
}

const CampoFiltro *TF_FiltroGlobal::campoEscolhido() const
{
    const int linha = ListFieldWhere->currentRow();
    // A current row that is not selected counts as no field chosen.
    if (linha < 0 || linha >= m_campos.size() || !ListFieldWhere->currentItem()->isSelected())
        return nullptr;
    return &m_campos[linha];
}

void TF_FiltroGlobal::acrescenta(const QString &texto)
{
    // Pieces always go to the end, wherever the user left the cursor.
    MemoWhere->moveCursor(QTextCursor::End);
    MemoWhere->insertPlainText(texto);
}

// Turns typed text into a literal for the field's type; an invalid date or number shows a warning
// and gives nullopt, which the callers treat as "add nothing".
std::optional<QString> TF_FiltroGlobal::formata(const CampoFiltro &campo, const QString &valor)
{
    switch (campo.tipo) {
    case CampoFiltro::Tipo::Data: {
        const std::optional<QDate> d = leData(valor);
        if (!d) {
            Operator::current().message(Operator::Icon::Warning, kAdvertencia,
                                        QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"));
            return std::nullopt;
        }
        return literalData(*d);
    }
    case CampoFiltro::Tipo::Numero: {
        std::optional<QString> n = literalNumero(valor);
        if (!n)
            Operator::current().message(
                Operator::Icon::Warning, kAdvertencia,
                QStringLiteral("Número Inválido!\n\rO campo \"%1\" é numérico: digite só o número (ex.: 1234,5).")
                    .arg(campo.nome.toUpper()));
        return n;
    }
    default:
        // Anything else is compared as text: what was typed is a value, never a piece of SQL.
        return literalTexto(valor);
    }
}

void TF_FiltroGlobal::comparacao(const QString &operador, const QString &titulo)
{
    const CampoFiltro *campo = campoEscolhido();
    const QString valor = Operator::current().InputBox(titulo, campo ? campo->nome.toUpper() : QString(), {});
    if (!campo) {
        Operator::current().message(Operator::Icon::Warning, kAdvertencia, QStringLiteral("Selecione um campo disponível!"));
        return;
    }
    // An empty answer adds nothing.
    if (valor.isEmpty())
        return;
    const std::optional<QString> v = formata(*campo, valor);
    if (!v)
        return;
    // The field name is quoted and upper-cased: choosing "nome", "=" and typing abc appends "NOME"
    // = followed by the text literal of abc.
    acrescenta(QStringLiteral(" \"") + campo->nome.toUpper() + QStringLiteral("\" ") + operador + u' ' + *v);
}

void TF_FiltroGlobal::padrao(const QString &titulo, bool antes, bool depois)
{
    const CampoFiltro *campo = campoEscolhido();
    if (!campo) {
        Operator::current().message(Operator::Icon::Warning, kAdvertencia, QStringLiteral("Nenhum campo foi selecionado !"));
        return;
    }
    const QString valor = Operator::current().InputBox(titulo, campo->nome.toUpper(), {});
    if (valor.isEmpty())
        return;
    // The value is trimmed first: "Contendo" with " ab " becomes %ab%.
    const QString texto = (antes ? QStringLiteral("%") : QString()) + valor.trimmed() + (depois ? QStringLiteral("%") : QString());
    // The pattern is always a text literal, whatever the field's type.
    acrescenta(QStringLiteral(" \"") + campo->nome.toUpper() + u'"' + QStringLiteral(" like ") + literalTexto(texto));
}

void TF_FiltroGlobal::periodo()
{
    const CampoFiltro *campo = campoEscolhido();
    if (!campo) {
        Operator::current().message(Operator::Icon::Warning, kAdvertencia, QStringLiteral("Selecione um campo disponível!"));
        return;
    }
    const QString inicial = Operator::current().InputBox(QStringLiteral("Valor Inicial"), campo->nome.toUpper(), {});
    if (inicial.isEmpty())
        return;
    // The start value is checked before the end value is asked for, so a bad start date stops at
    // once.
    const std::optional<QString> de = formata(*campo, inicial);
    if (!de)
        return;
    const QString final_ = Operator::current().InputBox(QStringLiteral("Valor Final"), campo->nome.toUpper(), {});
    if (final_.isEmpty())
        return;
    const std::optional<QString> ate = formata(*campo, final_);
    if (!ate)
        return;
    // Both ends come from formata, for example a date field appends "DATA" BETWEEN followed by the
    // two date literals joined by AND.
    acrescenta(QStringLiteral(" \"") + campo->nome.toUpper() + u'"' + QStringLiteral(" BETWEEN ") + *de + QStringLiteral(" AND ") + *ate);
}

void TF_FiltroGlobal::adicionaOrdem()
{
    QListWidgetItem *item = ListFieldOrder->currentItem();
    if (!item)
        return;
    // The direction is taken from the checkbox at the moment the field is added.
    const QString texto = item->text() + (ckDesc->isChecked() ? QStringLiteral(" desc") : QString());
    // takeItem only unlinks the item, so it is deleted here.
    delete ListFieldOrder->takeItem(ListFieldOrder->row(item));
    ListFieldOrderSelect->addItem(texto);
}

void TF_FiltroGlobal::removeOrdem()
{
    QListWidgetItem *item = ListFieldOrderSelect->currentItem();
    if (!item)
        return;
    QString texto = item->text();
    // The suffix is stripped case-insensitively, and the field goes back to the end of the
    // available list, not to its old place.
    if (texto.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive))
        texto.chop(5);
    delete ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item));
    ListFieldOrder->addItem(texto.trimmed());
}

void TF_FiltroGlobal::erroFiltro(const QString &texto)
{
    Operator::current().message(
        Operator::Icon::Warning, kAdvertencia,
        QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r") + texto);
}

bool TF_FiltroGlobal::executaOk()
{
    if (!MTable)
        return false;
    QStringList ordemItens;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i)
        ordemItens.append(ListFieldOrderSelect->item(i)->text());
    // The statement's own parameters (not those of an earlier filter) must keep their names.
    const QStringList nomes = db::parseNamedParameters(SQL_MAINTABLE + u'\n' + CONDICAO_EXTRA).names;
    ComandoFiltro comando;
    try {
        comando = montaComandoFiltro(SQL_MAINTABLE, MemoWhere->toPlainText(), CONDICAO_EXTRA, ordemItens, m_campos,
                                     prefixoParametros(nomes));
    } catch (const ErroCriterio &e) {
        erroFiltro(e.texto());
        return false;
    }
    try {
        // Under a savepoint inside a caller's transaction: a failing test undoes only itself.
        db::withSavepoint(MTable->connection(), [&] {
            Query1->setSql(comando.teste);
            const QStringList usados = Query1->paramNames();
            // Only the statement's parameters that the test query actually uses are bound.
            for (const auto &p : ParametersValues)
                if (usados.contains(p.nome))
                    Query1->bind(p.nome, p.valor);
            for (const auto &v : comando.valores)
                Query1->bind(v.first, v.second);
            // Opening is the test: the rows are discarded and the query is closed at once.
            Query1->open();
            Query1->close();
        });
    } catch (const db::DbError &e) {
        // A lost connection goes on to the caller; any other database error is shown as a filter
        // error.
        if (e.perdaConexao())
            throw;
        erroFiltro(e.message());
        return false;
    }
    // The results are stored only after the test has passed.
    ResultCommand = comando.resultado;
    ResultValues = comando.valores;
    m_aceito = true;
    return true;
}

void TF_FiltroGlobal::B_OKClick()
{
    // On failure the dialog stays open so the criterion can be corrected.
    if (executaOk())
        close();
}

void TF_FiltroGlobal::B_CancelaClick()
{
    // Cancelling clears any earlier acceptance, so Filtro returns the dataset's own statement.
    m_aceito = false;
    close();
}

} // namespace korva::forms
