#pragma once

// The box read's working parts, shared by the files that make up RotinaLeitura: the read in
// progress (RotinaLeitura::Impl), its prepared statements and the helpers of its messages.
// Private to the read: included only by RotinaLeitura*.cpp.

#include "RotinaLeitura.h"
#include "RotinaLeituraSql.h"

#include "EstadoDetalhe.h"
#include "DecodificaCodigo.h"
#include "LayoutCodigoBarras.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"
#include "loads/TF_Verifica_Senha.h"
#include "pallet/LeituraPallet.h"

#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <map>
#include <optional>

namespace korva::loadout {

namespace leitura {

using forms::Operator;

inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

inline QString data(const QVariant &v)
{
    return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

inline QString dataHora(const QVariant &v)
{
    return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Numbers in the dock's messages: Brazilian decimal comma, no thousands separator (as the
// screen and the message window write them), whatever the machine's locale.
inline QString numero(double v, int casas)
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', casas);
}

inline QString inteiro(const QVariant &v)
{
    return QString::number(db::nz(v), 'f', 0);
}

// Weights are compared in grams: the windows are products of decimals and must not refuse a
// weight that equals the limit by a rounding error.
inline long long gramas(double kg)
{
    return std::llround(kg * 1000.0);
}

inline const QString textoJaExpedido = QStringLiteral("Este produto já foi expedido no Pedido: %1, Romaneio: %2 em: %3");
inline const QString textoPallets = QStringLiteral("É necessário habilitar a opção \"Leitura de Pallets\" !");
inline const QString textoInvalido = QStringLiteral("Código de barra inválido !");
inline const QString textoNaoRegistrada = QStringLiteral("A caixa %1 não foi registrada. Leia a etiqueta novamente.");
inline const QString textoCaixaPresa = QStringLiteral(
    "A caixa %1 está sendo expedida em outra doca (leitura de pallet ou pesagem em andamento). A caixa não foi registrada: "
    "leia a etiqueta novamente em instantes.");

// Ends a read at once (the message was shown, or the entry is abandoned on purpose).
struct FimLeitura {};

} // namespace leitura

using namespace leitura;
using namespace sql_leitura;

struct RotinaLeitura::Impl {
    Impl(EstadoDetalhe &e, TelaLeitura &t)
        : e(e), tela(t),
          qNumeroCaixa(e.conexao(), s(sqlNumeroCaixa)),
          qCaixa(e.conexao(), s(sqlCaixa)),
          // the item by its key, or (no key) the order's item for the read product
          qItem(e.conexao(), s(sqlItemLeitura).arg(EstadoDetalhe::sqlLocalizaItem().replace(
                                 QStringLiteral(":SEQUENCIAL_ITEM_PEDIDO"),
                                 QStringLiteral("coalesce(CAST(:SEQUENCIAL_ITEM_PEDIDO AS numeric), (")
                                     + s(sqlItemSemelhante) + QStringLiteral(" LIMIT 1))")))),
          qProduto(e.conexao(), s(sqlProdutoLeitura)),
          qCriterios(e.conexao(), s(sqlCriterios)),
          qRegistra(e.conexao(), QStringLiteral(
              "SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_REGISTRA(:ITEM, :CAIXA, :PESO, :DATA_PRODUCAO, :PRODUTO, "
              "  :QUANTIDADE, :ALMOX, :IMPORTADO, :TERMINAL, :CAPOTE, :TARA, :ACEITA, :ENCERRA, :GANCHEIRA, :PRATELEIRA, "
              "  :PESO_EXPEDIDO, :LOG_TROCA, :PALLET) AS ID")),
          qLocaliza(e.conexao(), s(sqlLocalizaCodigoBarras).replace(
                                     QStringLiteral(" AS COMPOSTO_TERCEIRO "),
                                     QStringLiteral(" AS COMPOSTO_TERCEIRO, ") + s(sqlItemAceitaCaixa) + u' ')),
          qAceito(e.conexao(), s(sqlItemAceitaProduto))
    {
    }

    EstadoDetalhe &e;
    TelaLeitura &tela;
    db::Query qNumeroCaixa, qCaixa, qItem, qProduto, qCriterios, qRegistra;

    // What does not change while one code is being read: asked once per entry, not per use.
    struct Cache {
        bool ativo = false;
        QDate hoje;
        QString numeroCaixa;   // qLocaliza holds the records of this number
    } cache;

    // The records of a box number, once per entry, with whether the current item takes the
    // product of each (ITEM_ACEITA, for the item product itemLocaliza).
    db::Query qLocaliza;
    db::Query qAceito;
    double itemLocaliza = 0;
    double produtoDoItem() const { return e.linhaItem >= 0 ? db::nz(e.item(QStringLiteral("SEQUENCIAL_PRODUTO"))) : 0; }
    const db::Query &localiza(const QString &numero)
    {
        if (!(cache.ativo && cache.numeroCaixa == numero && qLocaliza.isOpen())) {
            qLocaliza.close();
            itemLocaliza = produtoDoItem();
            qLocaliza.bind(QStringLiteral("NUMERO_CAIXA"), numero).bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
            qLocaliza.bind(QStringLiteral("ITEM_PRODUTO"), itemLocaliza > 0 ? QVariant(itemLocaliza) : QVariant());
            qLocaliza.bind(QStringLiteral("ITEM_CODIGO"), e.linhaItem >= 0 ? e.item(QStringLiteral("CODIGO_PRODUTO")) : QVariant());
            qLocaliza.open();
            cache.numeroCaixa = cache.ativo ? numero : QString();
        }
        return qLocaliza;
    }

    // The label layouts and the plant-code setting are read once for the screen: a change of
    // either counts from the next showing of the screen.
    std::map<int, LayoutCampos> layouts;
    std::optional<bool> imprimeEmpresaTela;
    LayoutCampos layoutDe(int chave)
    {
        const auto it = layouts.find(chave);
        if (it != layouts.end())
            return it->second;
        return layouts.emplace(chave, carregaLayout(chave)).first->second;
    }
    bool imprimeEmpresa()
    {
        if (!imprimeEmpresaTela)
            imprimeEmpresaTela = ImprimeEmpresa();
        return *imprimeEmpresaTela;
    }
    QDate hoje()
    {
        if (cache.ativo && cache.hoje.isValid())
            return cache.hoje;
        const QDate d = host::DataHoraServidor().date();
        if (cache.ativo)
            cache.hoje = d;
        return d;
    }

    // ---- the read in progress ----
    LayoutCampos layout;
    QString numeroCaixa;
    bool caixaAchada = false;     // a record of the company
    bool trocaProduto = false;
    double produtoTroca = 0;      // sequence of the product chosen instead
    double codigoProduto = 0;
    double sequencialProduto = 0;
    double diasValidade = 0;
    double almoxarifado = 0;
    double peso = 0;
    double pesoBrutoLE = 0;
    std::optional<double> pesoExpedidoPendente;   // tendal weighing: written with the link
    QDate dataProducao, dataValidade;
    QString numeroLote;
    double itemLeitura = 0;
    double idInserido = 0;
    // A box of a label-less product registered by a weighing (RegistraCaixaSemEtiqueta).
    bool semEtiqueta = false;
    double idGravado = 0;   // the link the last registration wrote
    bool estornou = false;  // reversal mode: the box left the load
    std::unique_ptr<pallet::LeituraPallet> pallets;   // made at the first pallet code

    QVariant caixa(const char *c) const { return EstadoDetalhe::campo(qCaixa, QString::fromLatin1(c)); }
    QVariant produto(const char *c) const { return EstadoDetalhe::campo(qProduto, QString::fromLatin1(c)); }
    QVariant itemLido(const char *c) const { return EstadoDetalhe::campo(qItem, QString::fromLatin1(c)); }
    double vendas(const char *c) const { return db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QString::fromLatin1(c))); }

    // A refusal: the message, the outcome marked (rolled back when ours), the code forgotten and
    // the scale file switched off. Ends the read.
    [[noreturn]] void rejeita(const QString &texto, int tamanho, bool longo = false, bool detalhes = false)
    {
        if (!texto.isEmpty())
            Operator::current().MostraMensagem(texto, tamanho, longo, detalhes, forms::NaturezaMensagem::Recusa);
        termina();
    }

    [[noreturn]] void termina()
    {
        e.GravaTransacao(false);
        e.CodBarra.clear();
        tela.desligaArquivoBalanca();
        throw FimLeitura{};
    }

    bool abreNumeroCaixa(const QString &numero)
    {
        qNumeroCaixa.close();
        qNumeroCaixa.bind(QStringLiteral("NUMERO_CAIXA"), numero).bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa()).open();
        return !qNumeroCaixa.isEmpty();
    }

    // What the read's checks look up, fetched together with the box (abreCaixa): the box's
    // links, and the order's item and the product of the box as the entry path found it. Each
    // serves once, in this read, for what it was fetched for; otherwise it is looked up again.
    QString numeroAntecipado;       // qNumeroCaixa holds the links of this number
    double produtoAntecipado = 0;   // qItem and qProduto hold the item and product of this code
    void abreCaixa(const QString &codBarra);
    bool linksDaCaixa()
    {
        if (!numeroAntecipado.isEmpty() && numeroAntecipado == numeroCaixa && qNumeroCaixa.isOpen()) {
            numeroAntecipado.clear();
            return !qNumeroCaixa.isEmpty();
        }
        return abreNumeroCaixa(numeroCaixa);
    }
    // The order's item for the read product (abreItem(0)).
    bool abreItemDoProduto()
    {
        if (produtoAntecipado != 0 && produtoAntecipado == codigoProduto && qItem.isOpen()) {
            produtoAntecipado = 0;
            return !qItem.isEmpty();
        }
        produtoAntecipado = 0;
        return abreItem(0);
    }

    // The already-shipped message (none for a link younger than 10 seconds: a label read twice).
    void mensagemJaExpedido()
    {
        const QString requisicao = qNumeroCaixa.text(QStringLiteral("REQUISICAO"));
        if (!requisicao.isEmpty())
            Operator::current().MostraMensagem(
                QStringLiteral("Esta Etiqueta foi consumida na Recepção de Produto Documento : %1!").arg(requisicao), 12);
        else if (qNumeroCaixa.number(QStringLiteral("EXIBIR_MENSAGEM_ETQ_EXPEDIDA")) == 1)
            Operator::current().MostraMensagem(
                textoJaExpedido.arg(inteiro(qNumeroCaixa.value(QStringLiteral("SEQUENCIAL_PEDIDO"))),
                                    inteiro(qNumeroCaixa.value(QStringLiteral("SEQUENCIAL_ROMANEIO"))),
                                    dataHora(qNumeroCaixa.value(QStringLiteral("DATA_MOVIMENTACAO")))),
                12);
    }

    bool abreItem(double sequencialItem)
    {
        bindItem(sequencialItem, codigoProduto);
        qItem.open();
        return !qItem.isEmpty();
    }
    void bindItem(double sequencialItem, double produto)
    {
        qItem.close();
        qItem.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItem != 0 ? QVariant(sequencialItem) : QVariant());
        qItem.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
        qItem.bind(QStringLiteral("CODIGO_PRODUTO"), produto);
        qItem.bind(QStringLiteral("ITEM_ATUAL"), db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))));
    }

    // The read product (at most once per read: the read starts with it closed).
    bool abreProduto(double codigo)
    {
        if (qProduto.isOpen() && !qProduto.isEmpty() && qProduto.number(QStringLiteral("CODIGO_PRODUTO")) == codigo)
            return true;
        bindProduto(codigo);
        qProduto.open();
        return !qProduto.isEmpty();
    }
    void bindProduto(double codigo)
    {
        qProduto.close();
        qProduto.bind(QStringLiteral("CODIGO_PRODUTO"), codigo);
        qProduto.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
        qProduto.bind(QStringLiteral("CODIGO_CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE")));
        qProduto.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
    }

    // What the order of the item read (qItem) says against shipping to it: at registration a
    // cancelled order, else an invoiced one; the tax authority's restrictions; an order already
    // released for invoicing (outside imports at registration).
    struct Recusa {
        QString texto;
        int tamanho;
        bool longo;
    };
    std::optional<Recusa> pedidoImpede(bool registro) const
    {
        const QString situacao = itemLido("SITUACAO_PEDIDO").toString();
        if (registro && situacao == QLatin1String("C"))
            return Recusa{QStringLiteral("Pedido Cancelado. Impossível expedir !"), 28, false};
        if (itemLido("SITUACAO_SEFAZ_EXPEDICAO").toString() == QLatin1String("B"))
            return Recusa{QStringLiteral("Cliente com Restrição na Sefaz! Não é possível expedir este pedido!"), 14, false};
        if (itemLido("SITUACAO_SEFAZ_REMESSA").toString() == QLatin1String("B"))
            return Recusa{QStringLiteral("Cliente da Nota de Remessa com Restrição na Sefaz! Não é possível expedir este pedido!"), 12,
                          false};
        if (!registro && situacao == QLatin1String("F"))
            return Recusa{QStringLiteral("Pedido Faturado. Impossível expedir !"), 28, false};
        if (e.v_forma_faturamento == QLatin1String("P") && db::nz(itemLido("PEDIDO_EXPEDIDO")) == 1
            && !(registro && e.ArquivoImportacao))
            return Recusa{QStringLiteral("O Pedido %1 foi liberado para faturamento.\r\nSerá necessário voltar o pedido para "
                                         "expedição antes de expedir!").arg(inteiro(itemLido("NUMERO_PEDIDO"))),
                          20, true};
        return std::nullopt;
    }

    void processa();
    void verificaCaixa();
    void verificaPesoEDatas();
    void verificaItem();
    void verificaPeps();
    void verificaCriterios();
    void verificaJanelaPeso(double pesoBrutoProduto);
    void decide();
    bool registra(bool aceita, bool encerra);
    bool registraPropria(bool aceita, bool encerra);
    void registraNoBanco(bool aceita, bool encerra);
    void preparaRegistro(bool aceita, bool encerra);
    void leRegistro(bool aceita);
    void aposRegistro(bool aceita);
};

} // namespace korva::loadout
