/*
 * Runs the over-capacity release of a load and shows the dialogue that asks for its reason.
 * liberacaoCargaMaxima checks the load in order: an existing release, then the load itself, then
 * its truck weighing, then a password sign-in and that user's right to release. Only after all of
 * these does it build the new release and open the form. The form shows the release row and the
 * vehicle's figures and collects a bounded reason. The release is written only once the form is
 * confirmed, so every earlier exit leaves the database untouched.
 */
#include "TF_ExpedicaoNovoJustificativaLiberacaoCarga.h"

#include "TF_Verifica_Senha.h"
#include "forms/Guard.h"
#include "forms/Operator.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::loads {

using forms::Operator;

namespace {

const QString titulo = QStringLiteral("Expedição");

// The figures as the form shows them (",0.0"): thousands separator, one decimal, in the
// workstation's way of writing numbers.
QString figura(double v)
{
    QLocale l;
    // Resets the number options the default locale may carry, so the group separator is always
    // written: 1234.56 shows as "1,234.6" in an English locale.
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    // Maps a negative zero to 0.0, so a figure computed as -0.0 prints "0.0" and not "-0.0".
    return l.toString(v == 0 ? 0.0 : v, 'f', 1);
}

} // namespace

TF_ExpedicaoNovoJustificativaLiberacaoCarga::TF_ExpedicaoNovoJustificativaLiberacaoCarga(const LiberacaoCarga &liberacao,
                                                                                         const DadosVeiculo &dados,
                                                                                         QWidget *parent)
    : forms::TF_Single_Form(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoJustificativaLiberacaoCarga"));
    setWindowTitle(QStringLiteral("Justificativa Liberação Carga Máxima"));
    B_Confirmar = addToolButton(QStringLiteral("B_Confirmar"), QStringLiteral("&Confirmar"),
                                QStringLiteral("Confirma a Liberação da Carga"));
    connect(B_Confirmar, &QToolButton::clicked, this, forms::guard([this] { B_ConfirmarClick(); }));

    // Every value label can be selected with the mouse so the operator can copy it, and it carries
    // an object name so it can be found by name.
    const auto valor = [this](const char *nome, const QString &texto) {
        auto *l = new QLabel(texto, clientArea());
        l->setObjectName(QString::fromLatin1(nome));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    auto *layout = new QVBoxLayout(clientArea());
    auto *registro = new QFormLayout;
    lblCodigo = valor("lblCodigo", QString::number(liberacao.id, 'f', 0));
    lblRomaneio = valor("lblRomaneio", liberacao.descricaoRomaneio);
    lblUsuario = valor("lblUsuario", liberacao.usuario);
    lblData = valor("lblData", liberacao.dataLiberacao.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    registro->addRow(QStringLiteral("Código"), lblCodigo);
    registro->addRow(QStringLiteral("Romaneio"), lblRomaneio);
    registro->addRow(QStringLiteral("Usuário"), lblUsuario);
    registro->addRow(QStringLiteral("Data"), lblData);
    layout->addLayout(registro);

    auto *veiculo = new QGroupBox(QStringLiteral("Veículo"), clientArea());
    auto *figuras = new QFormLayout(veiculo);
    // When no vehicle matches, every figure is left blank instead of showing zeros that were never
    // measured.
    const auto numero = [&](double v) { return dados.encontrado ? figura(v) : QString(); };
    lblPlaca = valor("lblPlaca", dados.encontrado ? dados.placa : QString());
    lblTara = valor("lblTara", numero(dados.tara));
    lblCapacidade = valor("lblCapacidade", numero(dados.capacidade));
    lblCarregado = valor("lblCarregado", numero(dados.carregado));
    lblRestante = valor("lblRestante", numero(dados.restante));
    figuras->addRow(QStringLiteral("Placa do Veículo"), lblPlaca);
    figuras->addRow(QStringLiteral("Tara Veículo"), lblTara);
    figuras->addRow(QStringLiteral("Capacidade"), lblCapacidade);
    figuras->addRow(QStringLiteral("Carregado"), lblCarregado);
    figuras->addRow(QStringLiteral("Restante"), lblRestante);
    // Without a vehicle for the weighing's plate there is nothing to measure the load against;
    // the release still goes to the load and its weighing.
    lblSemVeiculo = valor("lblSemVeiculo", QStringLiteral("A placa da pesagem não corresponde a nenhum veículo cadastrado: "
                                                          "capacidade não calculada."));
    lblSemVeiculo->setWordWrap(true);
    // The warning shows only in the no-vehicle case, where the figures above stay empty.
    lblSemVeiculo->setVisible(!dados.encontrado);
    figuras->addRow(lblSemVeiculo);
    layout->addWidget(veiculo);

    auto *lblMotivo = new QLabel(QStringLiteral("Motivo"), clientArea());
    dbmMotivo = new QPlainTextEdit(clientArea());
    dbmMotivo->setObjectName(QStringLiteral("dbmMotivo"));
    dbmMotivo->setTabChangesFocus(true);
    lblMotivo->setBuddy(dbmMotivo);
    layout->addWidget(lblMotivo);
    layout->addWidget(dbmMotivo, 1);
    // Each edit runs limitaMotivo, so pasted text is cut to the limit as well as typed text.
    connect(dbmMotivo, &QPlainTextEdit::textChanged, this, forms::guard([this] { limitaMotivo(); }));
    resize(520, 440);
}

QString TF_ExpedicaoNovoJustificativaLiberacaoCarga::motivo() const
{
    return dbmMotivo->toPlainText();
}

void TF_ExpedicaoNovoJustificativaLiberacaoCarga::limitaMotivo()
{
    // The release keeps at most the column's width; typing stops there, as in a bounded memo.
    const QList<uint> letras = dbmMotivo->toPlainText().toUcs4();
    if (letras.size() <= maximoMotivoLiberacao)
        return;
    const QString cortado = QString::fromUcs4(reinterpret_cast<const char32_t *>(letras.constData()), maximoMotivoLiberacao);
    // Without the blocker, setPlainText would emit textChanged and call limitaMotivo again on the
    // text it just wrote.
    const QSignalBlocker bloqueio(dbmMotivo);
    dbmMotivo->setPlainText(cortado);
    // setPlainText leaves the cursor at the start; moving it to the end lets typing carry on where
    // it stopped.
    dbmMotivo->moveCursor(QTextCursor::End);
}

void TF_ExpedicaoNovoJustificativaLiberacaoCarga::showEvent(QShowEvent *event)
{
    forms::TF_Single_Form::showEvent(event);
    // Focus goes to the reason on every show, since the reason is the only thing the operator
    // types in this form.
    dbmMotivo->setFocus(Qt::OtherFocusReason);
}

void TF_ExpedicaoNovoJustificativaLiberacaoCarga::B_ConfirmarClick()
{
    // A reason that fails the check keeps the dialogue open, with focus back in the reason field.
    if (!motivoSuficiente(motivo())) {
        Operator::current().message(Operator::Icon::Warning, titulo, textoMotivoCurto);
        dbmMotivo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The flag is set before accept(), so confirmado() already reads true when execModal returns
    // to the caller.
    m_confirmado = true;
    accept();
}

bool liberacaoCargaMaxima(db::Connection &db, double romaneio, const QVariantMap &parametros, QWidget *parent)
{
    // A load that already has a release passes straight away, without any prompt.
    if (possuiLiberacaoCargaMaxima(db, romaneio))
        return true;
    const RomaneioLiberacao r = romaneioLiberacao(db, romaneio);
    if (!r.existe)
        return false;
    // A release belongs to a truck weighing: without one it would never apply to anything.
    if (r.idPesagem.isNull()) {
        Operator::current().message(Operator::Icon::Warning, titulo,
                                    QStringLiteral("ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor verifique."));
        return false;
    }

    // The user who signs in here is the one whose right is checked and the one recorded on the
    // release.
    TF_Verifica_Senha senha(parent);
    Operator::current().execModal(&senha);
    if (!senha.Conectou)
        return false;
    const QString usuario = senha.Usuario->text().trimmed();
    if (!permiteLiberarCarga(db, usuario)) {
        Operator::current().message(Operator::Icon::Critical, titulo, textoSemPermissao(usuario));
        return false;
    }

    // The release is built before the form so the form can show its fields. Its reason is filled
    // in only after confirmation, and gravaLiberacao is the only write.
    LiberacaoCarga liberacao = novaLiberacao(db, r, usuario);
    const DadosVeiculo dados = dadosVeiculo(db, romaneio);
    TF_ExpedicaoNovoJustificativaLiberacaoCarga form(liberacao, dados, parent);
    Operator::current().execModal(&form);
    if (!form.confirmado())
        return false;
    liberacao.motivo = form.motivo();
    gravaLiberacao(db, liberacao, dados, parametros);
    return true;
}

} // namespace korva::loads
