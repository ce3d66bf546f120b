#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace korva::loadout::pesagem {

// One raw frame of the scale as it came, with what it was read as.
struct QuadroBalanca {
    QByteArray bytes;
    QDateTime recebido;            // the workstation's time of arrival
    std::optional<double> peso;    // the weight read from it (none: unparsable)
    bool estavel = false;
};

// What a confirmation takes of the scale: the stabilised weights, whether they still serve (no
// stale weight), and the frames behind them. The screen fills it from the scale's state machine;
// without a scale (tests, a workstation in manual mode) the weights are set directly.
class FontePesagem {
public:
    virtual ~FontePesagem() = default;
    virtual double peso_bruto_estabilizado() const = 0;
    virtual double peso_liquido_estabilizado() const = 0;
    // False when the stabilised weight may no longer be recorded (too old, the scale dropped or
    // changed since); the confirmation then refuses with "Informe o Peso da Balança !".
    virtual bool pesoAtual() const = 0;
    // The frames behind the current stabilised weight, oldest first.
    virtual std::vector<QuadroBalanca> quadros() const = 0;
    // The scale the weight came from (its workstation row and name), for the frame audit.
    virtual double idBalanca() const = 0;
    virtual QString descricaoBalanca() const = 0;
    // The confirmation took the weight (Nova_Pesagem off until the scale is unloaded).
    virtual void pesoConsumido() = 0;
    // Weights cleared (stabilisation switched off and manual confirmation).
    virtual void zeraPesos() = 0;
};

// Weights set by hand: the source of a workstation without a scale connected, and of the tests.
class PesagemManual : public FontePesagem {
public:
    void definePesos(double bruto, double liquido, std::vector<QuadroBalanca> quadros = {})
    {
        m_bruto = bruto;
        m_liquido = liquido;
        m_quadros = std::move(quadros);
        m_atual = true;
    }
    void defineAtual(bool atual) { m_atual = atual; }
    void defineBalanca(double id, const QString &descricao)
    {
        m_id = id;
        m_descricao = descricao;
    }
    int consumos() const { return m_consumos; }

    double peso_bruto_estabilizado() const override { return m_bruto; }
    double peso_liquido_estabilizado() const override { return m_liquido; }
    bool pesoAtual() const override { return m_atual; }
    std::vector<QuadroBalanca> quadros() const override { return m_quadros; }
    double idBalanca() const override { return m_id; }
    QString descricaoBalanca() const override { return m_descricao; }
    void pesoConsumido() override { ++m_consumos; }
    void zeraPesos() override
    {
        m_bruto = m_liquido = 0;
        m_quadros.clear();
    }

private:
    double m_bruto = 0, m_liquido = 0;
    bool m_atual = true;
    std::vector<QuadroBalanca> m_quadros;
    double m_id = 0;
    QString m_descricao;
    int m_consumos = 0;
};

} // namespace korva::loadout::pesagem
