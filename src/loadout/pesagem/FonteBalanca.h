#pragma once

#include "FontePesagem.h"
#include "LeituraBalanca.h"

#include <functional>

namespace korva::loadout::pesagem {

// The dock scale as the confirmation sees it: the stabilised weights of the scale's reading,
// fresh only while the reading says so, with the frames behind them.
class FonteBalanca : public FontePesagem {
public:
    FonteBalanca(LeituraBalanca &leitura, std::function<QDateTime()> relogio)
        : m_leitura(leitura), m_relogio(std::move(relogio))
    {
    }
    // The scale chosen on the screen, for the frame audit.
    void defineBalanca(double id, const QString &descricao)
    {
        m_id = id;
        m_descricao = descricao;
    }

    double peso_bruto_estabilizado() const override { return m_leitura.peso_bruto_estabilizado; }
    double peso_liquido_estabilizado() const override { return m_leitura.peso_liquido_estabilizado; }
    bool pesoAtual() const override { return m_leitura.pesoValido(m_relogio()); }
    std::vector<QuadroBalanca> quadros() const override
    {
        std::vector<QuadroBalanca> r;
        for (const devices::QuadroBalanca &q : m_leitura.quadrosDoPeso())
            r.push_back({q.bytes, q.recebidoEm, q.peso, q.estavel});
        return r;
    }
    double idBalanca() const override
    {
        const auto q = m_leitura.quadrosDoPeso();
        return !q.isEmpty() && q.last().idParametroBalancaItem != 0 ? double(q.last().idParametroBalancaItem) : m_id;
    }
    QString descricaoBalanca() const override { return m_descricao; }
    void pesoConsumido() override { m_leitura.Nova_Pesagem = false; }
    void zeraPesos() override { m_leitura.peso_bruto_estabilizado = m_leitura.peso_liquido_estabilizado = 0; }

private:
    LeituraBalanca &m_leitura;
    std::function<QDateTime()> m_relogio;
    double m_id = 0;
    QString m_descricao;
};

} // namespace korva::loadout::pesagem
