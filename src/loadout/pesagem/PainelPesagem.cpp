/*
 * Builds the weighing panel's fields and gives CamposPesagem's getters, setters and focus calls
 * access to them. The constructor lays out three grid rows and turns each field's editingFinished
 * into one of the panel's own signals. F3 in the lot or product field runs the same lookup as its
 * "..." button. A lookup that returns a value fills the field and emits that field's signal, as if
 * the operator had typed it. Numbers are read in Brazilian form first, with the C form as a
 * fallback, and written back in Brazilian form without group separators.
 */
#include "PainelPesagem.h"

#include "loadout/PesquisasPesagem.h"

#include "db/Connection.h"
#include "forms/Guard.h"
#include "forms/TNumEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace korva::loadout::pesagem {

namespace {

template <typename W>
W *controle(const QString &nome, QWidget *pai)
{
    auto *w = new W(pai);
    w->setObjectName(nome);
    return w;
}

QLabel *rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// Uses a comma for the decimal point, no grouping and the fewest digits that keep the value exact:
// 1234.5 becomes "1234,5" and 2.0 becomes "2".
QString texto(double v)
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', QLocale::FloatingPointShortest);
}

// The panel's number boxes: lot and product are codes (no separators), the others quantities.
forms::TNumEdit *numerico(const QString &nome, int casas, bool separador, QWidget *pai)
{
    // Decimal places and the separator setting are passed in by the caller, so each field below
    // sets them for itself.
    auto *campo = controle<forms::TNumEdit>(nome, pai);
    campo->setDecimals(casas);
    campo->setShowSeparator(separador);
    return campo;
}

} // namespace

PainelPesagem::PainelPesagem(db::Connection &db, int empresa, QWidget *parent)
    : QWidget(parent), m_db(db), m_empresa(empresa)
{
    setObjectName(QStringLiteral("PainelPesagem"));
    // Lot and product take no decimals and no separator. Pieces, tare and factor take three
    // decimals with a separator.
    NumEdit1 = numerico(QStringLiteral("NumEdit1"), 0, false, this);
    SpeedButton2 = controle<QToolButton>(QStringLiteral("SpeedButton2"), this);
    AdrockDateTimeEdit1 = controle<QDateEdit>(QStringLiteral("AdrockDateTimeEdit1"), this);
    AdrockDateTimeEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    AdrockDateTimeEdit1->setCalendarPopup(true);
    NumEdit2 = numerico(QStringLiteral("NumEdit2"), 3, true, this);
    nedtFatorPesagem = numerico(QStringLiteral("nedtFatorPesagem"), 3, true, this);
    // Factor and pieces start at 1 rather than empty.
    nedtFatorPesagem->setText(QStringLiteral("1"));
    chktarafixa = controle<QCheckBox>(QStringLiteral("chktarafixa"), this);
    chktarafixa->setText(QStringLiteral("Fixar"));
    NumEdit3 = numerico(QStringLiteral("NumEdit3"), 0, false, this);
    SpeedButton3 = controle<QToolButton>(QStringLiteral("SpeedButton3"), this);
    Label18 = rotulo(QStringLiteral("Label18"), QString(), this);
    NumEdit4 = numerico(QStringLiteral("NumEdit4"), 3, true, this);
    NumEdit4->setText(QStringLiteral("1"));
    Label23 = rotulo(QStringLiteral("Label23"), QStringLiteral("000,0"), this);
    cbImprimeEtqAut = controle<QCheckBox>(QStringLiteral("cbImprimeEtqAut"), this);
    cbImprimeEtqAut->setText(QStringLiteral("Imprimir Etiqueta"));
    lblLinhaProducao = rotulo(QStringLiteral("lblLinhaProducao"), QStringLiteral("Linha"), this);
    DBLookupLinhaProducao = controle<QComboBox>(QStringLiteral("DBLookupLinhaProducao"), this);
    lblBalanca = rotulo(QStringLiteral("lblBalanca"), QStringLiteral("Balança"), this);
    cmbBalanca = controle<QComboBox>(QStringLiteral("cmbBalanca"), this);
    for (QToolButton *b : {SpeedButton2, SpeedButton3}) {
        b->setText(QStringLiteral("..."));
        // With NoFocus, Tab never stops on the lookup buttons; F3 in the field reaches the same
        // lookup.
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    // c is the column cursor, and each ++c puts the next widget one column further right. On row 0
    // the lot sits in column 1, the date in column 4 and the product in column 6, and Label18
    // spans columns 8 to 10.
    int c = 0;
    g->addWidget(rotulo(QStringLiteral("lblLote"), QStringLiteral("Lote"), this), 0, c);
    g->addWidget(NumEdit1, 0, ++c);
    g->addWidget(SpeedButton2, 0, ++c);
    g->addWidget(rotulo(QStringLiteral("lblProducao"), QStringLiteral("Produção"), this), 0, ++c);
    g->addWidget(AdrockDateTimeEdit1, 0, ++c);
    g->addWidget(rotulo(QStringLiteral("lblProduto"), QStringLiteral("Produto"), this), 0, ++c);
    g->addWidget(NumEdit3, 0, ++c);
    g->addWidget(SpeedButton3, 0, ++c);
    g->addWidget(Label18, 0, ++c, 1, 3);
    c = 0;
    g->addWidget(rotulo(QStringLiteral("lblPecas"), QStringLiteral("Peças"), this), 1, c);
    g->addWidget(NumEdit4, 1, ++c, 1, 2);
    // The pieces field spans columns 1 and 2, so c is moved past column 2 before the tare caption
    // goes into column 3.
    ++c;
    g->addWidget(rotulo(QStringLiteral("lblTaraCampo"), QStringLiteral("Tara"), this), 1, ++c);
    g->addWidget(NumEdit2, 1, ++c);
    g->addWidget(rotulo(QStringLiteral("lblFatorTara"), QStringLiteral("Fator Tara"), this), 1, ++c);
    g->addWidget(nedtFatorPesagem, 1, ++c);
    g->addWidget(rotulo(QStringLiteral("lblFatorX"), QStringLiteral("x"), this), 1, ++c);
    g->addWidget(chktarafixa, 1, ++c);
    g->addWidget(rotulo(QStringLiteral("lblFiguraTara"), QStringLiteral("Tara"), this), 1, ++c);
    g->addWidget(Label23, 1, ++c);
    c = 0;
    g->addWidget(cbImprimeEtqAut, 2, c, 1, 3);
    // The print box spans columns 0 to 2. Setting c to 2 makes the line caption land in column 3,
    // and the extra ++c after the line box skips its second column.
    c += 2;
    g->addWidget(lblLinhaProducao, 2, ++c);
    g->addWidget(DBLookupLinhaProducao, 2, ++c, 1, 2);
    ++c;
    g->addWidget(lblBalanca, 2, ++c);
    g->addWidget(cmbBalanca, 2, ++c, 1, 2);

    // Each field's editingFinished is forwarded as a panel signal, so callers react to "field
    // left" without knowing which widget it is.
    connect(NumEdit1, &QLineEdit::editingFinished, this, &PainelPesagem::loteSaiu);
    connect(NumEdit3, &QLineEdit::editingFinished, this, &PainelPesagem::produtoSaiu);
    connect(NumEdit4, &QLineEdit::editingFinished, this, &PainelPesagem::pecasSaiu);
    connect(NumEdit2, &QLineEdit::editingFinished, this, &PainelPesagem::taraSaiu);
    connect(nedtFatorPesagem, &QLineEdit::editingFinished, this, &PainelPesagem::fatorSaiu);
    connect(SpeedButton2, &QToolButton::clicked, this, forms::guard([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, forms::guard([this] { SpeedButton3Click(); }));
    NumEdit1->installEventFilter(this);
    NumEdit3->installEventFilter(this);
}

bool PainelPesagem::eventFilter(QObject *objeto, QEvent *evento)
{
    // F3 is consumed whichever watched field has focus. Only the lot and product fields install
    // this filter, so each F3 runs one of the two lookups.
    if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_F3) {
        if (objeto == NumEdit1)
            forms::guarded([this] { SpeedButton2Click(); });
        else if (objeto == NumEdit3)
            forms::guarded([this] { SpeedButton3Click(); });
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

double PainelPesagem::numero(const QLineEdit *campo)
{
    // The text is trimmed and read in Brazilian form first, so "1.234,5" gives 1234.5. If that
    // fails, the C form is tried, so "0.8" gives 0.8. When both fail, including on empty text,
    // QLocale returns 0.
    const QString t = campo->text().trimmed();
    bool ok = false;
    const double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    if (ok)
        return v;
    return QLocale::c().toDouble(t);
}

// The lot and product buttons (and F3 in their fields) open the long-lived lookup.
void PainelPesagem::SpeedButton2Click()
{
    const QVariant lote = PesquisaLote(m_empresa);
    // A null result means the lookup was cancelled. The field is left as it was and no signal is
    // sent.
    if (lote.isNull())
        return;
    NumEdit1->setText(lote.toString());
    // Emitting loteSaiu runs the same reaction as leaving the field after typing.
    emit loteSaiu();
}

void PainelPesagem::SpeedButton3Click()
{
    const QVariant produto = PesquisaProduto();
    if (produto.isNull())
        return;
    NumEdit3->setText(produto.toString());
    emit produtoSaiu();
}

double PainelPesagem::lote() const { return numero(NumEdit1); }
void PainelPesagem::defineLote(double lote) { NumEdit1->setText(texto(lote)); }
void PainelPesagem::focaLote()
{
    // Focus is given only when the field is visible and enabled; otherwise the call does nothing.
    if (NumEdit1->isVisible() && NumEdit1->isEnabled())
        NumEdit1->setFocus();
}
double PainelPesagem::produto() const { return numero(NumEdit3); }
void PainelPesagem::focaProduto()
{
    if (NumEdit3->isVisible() && NumEdit3->isEnabled())
        NumEdit3->setFocus();
}
double PainelPesagem::pecas() const { return numero(NumEdit4); }
void PainelPesagem::definePecas(double pecas) { NumEdit4->setText(texto(pecas)); }
double PainelPesagem::tara() const { return numero(NumEdit2); }
void PainelPesagem::defineTara(double tara)
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // The tare always shows three decimals: 1.5 becomes "1,500", unlike the shortest form that
    // texto gives the other fields.
    NumEdit2->setText(l.toString(tara, 'f', 3));
}
double PainelPesagem::fator() const { return numero(nedtFatorPesagem); }
void PainelPesagem::defineFator(double fator) { nedtFatorPesagem->setText(texto(fator)); }
void PainelPesagem::focaFator()
{
    if (nedtFatorPesagem->isVisible() && nedtFatorPesagem->isEnabled())
        nedtFatorPesagem->setFocus();
}
bool PainelPesagem::taraFixa() const { return chktarafixa->isChecked(); }
bool PainelPesagem::taraEditavel() const
{
    // isHidden checks only the field's own hidden flag. So a field counts as editable before the
    // panel itself is shown, as long as it is enabled and takes focus.
    return NumEdit2->isEnabled() && NumEdit2->focusPolicy() != Qt::NoFocus && !NumEdit2->isHidden();
}
void PainelPesagem::defineFiguraTara(const QString &t) { Label23->setText(t); }
QDate PainelPesagem::dataProducao() const { return AdrockDateTimeEdit1->date(); }
void PainelPesagem::defineDataProducao(const QDate &data) { AdrockDateTimeEdit1->setDate(data); }
bool PainelPesagem::dataProducaoVisivel() const { return !AdrockDateTimeEdit1->isHidden(); }
void PainelPesagem::focaDataProducao()
{
    // The day section is selected before the visibility check, so it is already chosen when the
    // field next gets focus.
    AdrockDateTimeEdit1->setSelectedSection(QDateTimeEdit::DaySection);
    if (AdrockDateTimeEdit1->isVisible() && AdrockDateTimeEdit1->isEnabled())
        AdrockDateTimeEdit1->setFocus();
}
bool PainelPesagem::impressaoAutomatica() const { return cbImprimeEtqAut->isChecked(); }
void PainelPesagem::defineImpressaoAutomatica(bool habilitada, bool marcada, bool visivel)
{
    cbImprimeEtqAut->setEnabled(habilitada);
    cbImprimeEtqAut->setChecked(marcada);
    cbImprimeEtqAut->setVisible(visivel);
}
void PainelPesagem::habilitaImpressaoAutomatica(bool habilitada) { cbImprimeEtqAut->setEnabled(habilitada); }
void PainelPesagem::habilitaCampos(bool habilitados)
{
    // The print box, "Fixar", the line box and the scale box are left out, so they keep their own
    // enabled state.
    for (QWidget *w : std::initializer_list<QWidget *>{NumEdit1, SpeedButton2, AdrockDateTimeEdit1, NumEdit2, NumEdit3,
                                                       SpeedButton3, NumEdit4, Label18, Label23, nedtFatorPesagem})
        w->setEnabled(habilitados);
}

} // namespace korva::loadout::pesagem
