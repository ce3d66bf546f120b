/*
 * Answers the operator message window's questions from the open detail screen: checkbox states,
 * the order, parameters and message fields of the screen's state, and lookups of layouts, products
 * and entry lots. The constructor installs this object as the current context. The destructor
 * uninstalls it only if it is still current, so a newer screen's context survives an older screen
 * closing.
 */
#include "ContextoMensagemTela.h"

#include "LayoutCodigoBarras.h"
#include "TF_ExpedicaoNovoDetalhe.h"
#include "db/Query.h"

#include <QCheckBox>

namespace korva::loadout {

ContextoMensagemTela::ContextoMensagemTela(TF_ExpedicaoNovoDetalhe &tela) : m_tela(tela)
{
    install(this);
}

ContextoMensagemTela::~ContextoMensagemTela()
{
    if (current() == this)
        install(nullptr);
}

bool ContextoMensagemTela::leituraDePallets() const
{
    // When the screen has no pallet checkbox, this reads false.
    return m_tela.cbLeituraDePallets && m_tela.cbLeituraDePallets->isChecked();
}

double ContextoMensagemTela::sequencialPedido() const
{
    return db::nz(m_tela.state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
}

int ContextoMensagemTela::habilitaPeps() const
{
    return m_tela.state().HabilitaPeps();
}

int ContextoMensagemTela::exibeOpcaoNaoAceitaEncerra() const
{
    return int(db::nz(EstadoDetalhe::campo(m_tela.state().Q_Parametro_Venda, QStringLiteral("EXIBE_OPCAO_NAO_ACEITA_ENCERRA"))));
}

int ContextoMensagemTela::empresaRomaneio() const
{
    return m_tela.state().empresa();
}

int ContextoMensagemTela::incluirDevolucaoPeps() const
{
    return int(db::nz(m_tela.state().contexto().parametros.value(QStringLiteral("INCLUIR_DEVOLUCAO_PEPS"))));
}

QString ContextoMensagemTela::codigoProdutoMsg() const
{
    return m_tela.state().codigo_produto_msg;
}

QDateTime ContextoMensagemTela::dataBaseMsg() const
{
    return m_tela.state().data_base_msg;
}

loads::CampoLayout ContextoMensagemTela::localizaParametros(int chave, const QString &campo)
{
    // Only the position and digit count carry over into the layout type.
    const CampoCodigoBarras c = LocalizaParametros(chave, campo);
    return {c.posicao, c.qtdDigitos};
}

QString ContextoMensagemTela::localizaProduto(const QString &padraoEan)
{
    const QVariant codigo = LocalizaProduto(padraoEan).value(QStringLiteral("CODIGO_PRODUTO"));
    // The code is written with no decimals, so 1234.0 becomes "1234". An empty string means no
    // product matched.
    return codigo.isNull() ? QString() : QString::number(codigo.toDouble(), 'f', 0);
}

QVariantMap ContextoMensagemTela::reabreLoteEntrada(const QString &numeroCaixa)
{
    EstadoDetalhe &estado = m_tela.state();
    // Closed first, so a blank or not-found box returns an empty map and never leaves a stale row
    // behind.
    estado.Q_LoteEntrada.close();
    QVariantMap linha;
    if (numeroCaixa.trimmed().isEmpty() || !estado.AbreLoteEntrada(numeroCaixa.trimmed()))
        return linha;
    for (int c = 0; c < estado.Q_LoteEntrada.columnCount(); ++c)
        linha.insert(estado.Q_LoteEntrada.columnName(c).toUpper(), estado.Q_LoteEntrada.value(c));
    return linha;
}

QString ContextoMensagemTela::tipoLeitor() const
{
    return m_tela.state().contexto().parametroBalanca.value(QStringLiteral("TIPO_LEITOR")).toString();
}

int ContextoMensagemTela::feedBackLeitorSerial() const
{
    return m_tela.state().parametroPeriferico.EnviarFeedBackLeitorSerial;
}

QSerialPort *ContextoMensagemTela::comPortLeitor()
{
    // The screen opens no serial reader port yet (reader ports come with the reader set-up), so
    // there is none to beep.
    return nullptr;
}

} // namespace korva::loadout
