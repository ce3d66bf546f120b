#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

class QSerialPort;

namespace korva::loads {

// A field of the company's barcode layouts: first character (from 1) and length; 0/0 when the
// layout has no such field.
struct CampoLayout {
    int posicao = 0;
    int qtdDigitos = 0;
};

// What the message window reads of the open detail screen. The detail screen implements it and
// installs itself while it is open; the message window is used only then.
class ContextoMensagemDetalhe {
public:
    virtual ~ContextoMensagemDetalhe();

    // cbLeituraDePallets: codes are pallet codes.
    virtual bool leituraDePallets() const = 0;
    // SEQUENCIAL_PEDIDO of the current order (Q_Pedidos); 0 when none.
    virtual double sequencialPedido() const = 0;
    // HABILITA_PEPS of the current product's line (Q_Linha).
    virtual int habilitaPeps() const = 0;
    // EXIBE_OPCAO_NAO_ACEITA_ENCERRA of the company's sales parameters.
    virtual int exibeOpcaoNaoAceitaEncerra() const = 0;
    // The load's company.
    virtual int empresaRomaneio() const = 0;
    // INCLUIR_DEVOLUCAO_PEPS of the load list's parameters.
    virtual int incluirDevolucaoPeps() const = 0;
    // First-in-first-out details: the refused box's product code and reference date.
    virtual QString codigoProdutoMsg() const = 0;
    virtual QDateTime dataBaseMsg() const = 0;

    // The barcode layout lookup for codes of `chave` characters.
    virtual CampoLayout localizaParametros(int chave, const QString &campo) = 0;
    // Q_LocalizaProduto with an EAN LIKE pattern (escaped with '\'): the product's
    // CODIGO_PRODUTO, empty when none.
    virtual QString localizaProduto(const QString &padraoEan) = 0;
    // Q_LoteEntrada closed and, for a box number that is not empty, reopened for it; its
    // current row (CODIGO_PRODUTO, PESO, DATA_IMPRESSA ...), empty when none.
    virtual QVariantMap reabreLoteEntrada(const QString &numeroCaixa) = 0;

    // The reader feedback: TIPO_LEITOR of the workstation's reader, FeedBackLeitorSerial and
    // the reader port ComPortLeitor (nullptr when there is none).
    virtual QString tipoLeitor() const = 0;
    virtual int feedBackLeitorSerial() const = 0;
    virtual QSerialPort *comPortLeitor() = 0;

    // The open detail screen's context, nullptr when none is open.
    static ContextoMensagemDetalhe *current();
    // Not owned; nullptr when the screen closes. Installing one also hands the message window
    // to the real operator.
    static void install(ContextoMensagemDetalhe *contexto);
};

} // namespace korva::loads
