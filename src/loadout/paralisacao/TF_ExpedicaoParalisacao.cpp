/*
 * Records a stoppage of a load. A dialog shows the load, order, start time and user read from the
 * server, lets the operator pick a reason by code, search or new register entry, and inserts one
 * PARALISACAO row. B_ParalisacaoClick opens it for the selected order, and InstalaParalisacao
 * wires the screen's button and menu entry to that. FormShow has to run before saving, since it
 * fills the load, start time and user that B_GravaClick binds.
 */
#include "TF_ExpedicaoParalisacao.h"

#include "TF_MotivoParalisacao.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TNumEdit.h"
#include "host/U_KORVA.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace korva::loadout::paralisacao {

namespace {

QLabel *campo(const QString &nome, QWidget *pai)
{
    auto *l = new QLabel(pai);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(120);
    return l;
}

QToolButton *botao(const QString &nome, const QString &texto, const QString &dica, QWidget *pai)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setToolTip(dica);
    // Buttons take no focus, so clicking one leaves focus in the reason field, where F3 and F4
    // work.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString numero(const QVariant &v)
{
    // Whole numbers in the C locale, with no group separators: 12345 shows as "12345", and a null
    // shows as empty.
    return v.isNull() ? QString() : QLocale::c().toString(v.toDouble(), 'f', 0);
}

} // namespace

TF_ExpedicaoParalisacao::TF_ExpedicaoParalisacao(db::Connection &db, QWidget *parent)
    : forms::TF_DetailGrid2(parent), m_db(db)
{
    setObjectName(QStringLiteral("F_ExpedicaoParalisacao"));
    setWindowTitle(QStringLiteral("Paralisação"));
    // The inherited new-record command is both hidden and disabled, for its button and for its
    // menu entry.
    B_Novo->hide();
    B_Novo->setEnabled(false);
    Novo1->setEnabled(false);
    Novo1->setVisible(false);

    auto *grade = new QGridLayout(clientArea());
    const auto linha = [&](int r, const QString &rotulo, QWidget *w) {
        grade->addWidget(new QLabel(rotulo, clientArea()), r, 0);
        grade->addWidget(w, r, 1, 1, 3);
    };
    lblRomaneio = campo(QStringLiteral("lblRomaneio"), clientArea());
    lblPedido = campo(QStringLiteral("lblPedido"), clientArea());
    lblData = campo(QStringLiteral("lblData"), clientArea());
    lblUsuario = campo(QStringLiteral("lblUsuario"), clientArea());
    linha(0, QStringLiteral("Romaneio"), lblRomaneio);
    linha(1, QStringLiteral("Pedido"), lblPedido);
    linha(2, QStringLiteral("Data"), lblData);
    linha(3, QStringLiteral("Usuário"), lblUsuario);

    NumEdit1 = new forms::TNumEdit(clientArea());
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setDecimals(0);
    // Leaving the code field refreshes the reason's description.
    NumEdit1->OnExit = [this] { NumEdit1Exit(); };
    lblMotivo = new QLabel(QStringLiteral("-"), clientArea());
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    b_motivo = botao(QStringLiteral("b_motivo"), QStringLiteral("..."), QStringLiteral("Pesquisa Motivos (F3)"), clientArea());
    b_CadastroMotivo = botao(QStringLiteral("b_CadastroMotivo"), QStringLiteral("+"),
                             QStringLiteral("Cadastra um Novo Motivo (F4)"), clientArea());
    grade->addWidget(new QLabel(QStringLiteral("Motivo"), clientArea()), 4, 0);
    auto *motivo = new QHBoxLayout;
    motivo->addWidget(NumEdit1);
    motivo->addWidget(b_motivo);
    motivo->addWidget(b_CadastroMotivo);
    motivo->addWidget(lblMotivo, 1);
    grade->addLayout(motivo, 4, 1, 1, 3);
    connect(b_motivo, &QToolButton::clicked, this, forms::guard([this] { b_motivoClick(); }));
    connect(b_CadastroMotivo, &QToolButton::clicked, this, forms::guard([this] { b_CadastroMotivoClick(); }));
    FirstTabField = NumEdit1;
}

void TF_ExpedicaoParalisacao::FormShow()
{
    forms::TF_DetailGrid2::FormShow();
    // The query runs on the first show only; later shows keep the values read then.
    if (m_lido)
        return;
    m_lido = true;
    // The start is the server's time now, whatever the workstation's clock says.
    db::Query q(m_db, QStringLiteral(
        "SELECT /*PRG #5127*/ session_user AS USUARIO, CAST(clock_timestamp() AS timestamp) AS DATA, "
        "       p.SEQUENCIAL_PEDIDO AS PEDIDO, p.SEQUENCIAL_ROMANEIO AS ROMANEIO "
        "  FROM KORVA_VEN.PEDIDO p WHERE p.SEQUENCIAL_PEDIDO = :PEDIDO"));
    q.bind(QStringLiteral("PEDIDO"), vSequencialPedido).open();
    // An unknown order leaves the four values null, so the labels show empty and the insert binds
    // nulls.
    if (!q.isEmpty()) {
        usuario = q.value(QStringLiteral("USUARIO"));
        data = q.value(QStringLiteral("DATA"));
        pedido = q.value(QStringLiteral("PEDIDO"));
        romaneio = q.value(QStringLiteral("ROMANEIO"));
    }
    lblRomaneio->setText(numero(romaneio));
    lblPedido->setText(numero(pedido));
    lblData->setText(data.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    lblUsuario->setText(usuario.toString());
}

void TF_ExpedicaoParalisacao::NumEdit1Exit()
{
    // The description of the typed code; it is null when no reason has that code, which empties
    // the label.
    const QVariant descricao =
        host::BuscaValor(QStringLiteral("KORVA_PCP.MOTIVO_PARALISACAO"), QStringLiteral("DESCRICAO_MOTIVO"),
                         QStringLiteral("ID_MOTIVO_PARALISACAO"), NumEdit1->Value());
    lblMotivo->setText(descricao.isNull() ? QString() : descricao.toString());
}

void TF_ExpedicaoParalisacao::b_motivoClick()
{
    forms::TF_PesquisaGlobal2 *pesquisa = forms::F_PesquisaGlobal2();
    // With no search form available, nothing happens.
    if (!pesquisa)
        return;
    const QVariant escolhido = pesquisa->Open(
        QStringLiteral("SELECT /*PRG #5127*/ ID_MOTIVO_PARALISACAO AS \"Código\", DESCRICAO_MOTIVO AS \"Descrição\", "
                       "       OBSERVACAO AS \"Observação\" FROM KORVA_PCP.MOTIVO_PARALISACAO"),
        1, forms::pgWordSearch, 1, 2);
    // A cancelled search leaves the code as it was.
    if (escolhido.isNull())
        return;
    NumEdit1->setValue(escolhido.toDouble());
    // Refreshes the description for the chosen code, as leaving the field would.
    NumEdit1Exit();
}

void TF_ExpedicaoParalisacao::b_CadastroMotivoClick()
{
    // The reason register opens modally. A reason added there is not chosen here; the operator
    // still types or searches for its code.
    TF_MotivoParalisacao registro(m_db, this);
    forms::Operator::current().execModal(&registro);
}

void TF_ExpedicaoParalisacao::B_GravaClick()
{
    // One statement, committed by itself: a refusal of the database (an unknown reason, say)
    // reaches the error translator, nothing is kept and the dialog stays open.
    db::Query q(m_db, QStringLiteral(
        "INSERT /*PRG #5127*/ INTO KORVA_PCP.PARALISACAO (ID_PARALISACAO, ID_MOTIVO_PARALISACAO, SEQUENCIAL_ROMANEIO, "
        "       DATA_INICIAL, USUARIO) "
        "VALUES (nextval(CAST(:SEQUENCIA AS regclass)), :MOTIVO, :ROMANEIO, :DATA, :USUARIO)"));
    // The sequence name is bound as text and cast to regclass in SQL, so nextval resolves it on
    // the server.
    q.bind(QStringLiteral("SEQUENCIA"), QStringLiteral("KORVA_PCP.SQ_PARALISACAO"))
        .bind(QStringLiteral("MOTIVO"), NumEdit1->Value())
        .bind(QStringLiteral("ROMANEIO"), romaneio)
        .bind(QStringLiteral("DATA"), data)
        .bind(QStringLiteral("USUARIO"), usuario);
    q.exec();
    // Set only after exec has returned, just before the dialog closes.
    gravou = true;
    close();
}

bool TF_ExpedicaoParalisacao::FormKeyPress(QKeyEvent *event)
{
    // Keys are taken only in the reason field and only without modifiers; F3 and F4 are consumed
    // here.
    if (focusWidget() == NumEdit1 && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F3:
            forms::guarded([this] { b_motivoClick(); });
            return true;
        case Qt::Key_F4:
            forms::guarded([this] { b_CadastroMotivoClick(); });
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter refreshes the description and then goes on to the base handling instead of
            // being consumed.
            forms::guarded([this] { NumEdit1Exit(); });
            break;
        default:
            break;
        }
    }
    return forms::TF_DetailGrid2::FormKeyPress(event);
}

void B_ParalisacaoClick(TF_ExpedicaoNovoDetalhe &tela)
{
    // With no order row selected (linhaPedido below 0), nothing opens.
    if (tela.state().linhaPedido < 0)
        return;
    TF_ExpedicaoParalisacao dlg(tela.state().conexao(), &tela);
    dlg.vSequencialPedido = db::nz(tela.state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    forms::Operator::current().execModal(&dlg);
    // After the modal run the dialog is closed if it is still visible.
    if (dlg.isVisible())
        dlg.close();
}

void InstalaParalisacao(TF_ExpedicaoNovoDetalhe &tela)
{
    auto *menu = new QAction(QStringLiteral("Paralização"), &tela);
    menu->setObjectName(QStringLiteral("Paralisacao1"));
    tela.addAction(menu);
    // The button and the menu entry both open the dialog through the same handler.
    QObject::connect(tela.B_Paralisacao, &QToolButton::clicked, &tela, forms::guard([&tela] { B_ParalisacaoClick(tela); }));
    QObject::connect(menu, &QAction::triggered, &tela, forms::guard([&tela] { B_ParalisacaoClick(tela); }));
}

} // namespace korva::loadout::paralisacao
