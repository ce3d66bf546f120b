#pragma once

#include "loads/ContextoMensagemDetalhe.h"

namespace korva::loadout {

class TF_ExpedicaoNovoDetalhe;

// What the operator message window reads of the open detail screen, taken from the screen and
// its state. Installed while the screen lives.
class ContextoMensagemTela : public loads::ContextoMensagemDetalhe {
public:
    explicit ContextoMensagemTela(TF_ExpedicaoNovoDetalhe &tela);
    ~ContextoMensagemTela() override;

    bool leituraDePallets() const override;
    double sequencialPedido() const override;
    int habilitaPeps() const override;
    int exibeOpcaoNaoAceitaEncerra() const override;
    int empresaRomaneio() const override;
    int incluirDevolucaoPeps() const override;
    QString codigoProdutoMsg() const override;
    QDateTime dataBaseMsg() const override;
    loads::CampoLayout localizaParametros(int chave, const QString &campo) override;
    QString localizaProduto(const QString &padraoEan) override;
    QVariantMap reabreLoteEntrada(const QString &numeroCaixa) override;
    QString tipoLeitor() const override;
    int feedBackLeitorSerial() const override;
    QSerialPort *comPortLeitor() override;

private:
    TF_ExpedicaoNovoDetalhe &m_tela;
};

} // namespace korva::loadout
