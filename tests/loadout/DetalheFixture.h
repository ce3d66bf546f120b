#pragma once

// A company with its parameters and one load of today, for tests that open the real detail screen
// of that load. Derived fixtures add the orders, products and boxes they need.
#include "HostFixture.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

namespace korva::test {

class DetalheFixture : public HostFixture {
protected:
    // The workstation the screen runs on (its name goes on box links and scale rows).
    explicit DetalheFixture(QString estacao) : m_estacao(std::move(estacao)) {}

    void SetUp() override
    {
        HostFixture::SetUp();
        host::Workstation::current().computerName = [e = m_estacao] { return e; };
        host::Workstation::current().environment = [](const QString &) { return QString(); };
        planta.sql(QStringLiteral("DELETE FROM KORVA.CONFIG_KORVA"));
        planta.sql(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG, FORMA_FATURAMENTO) VALUES (1, 'R')"));
        empresa = planta.empresa();
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA) VALUES ($1)"), {empresa});
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        usuario = sql(QStringLiteral("SELECT session_user")).toString();
        hoje = host::DataHoraServidor();
        romaneio = planta.romaneio(empresa, hoje);
    }

    // What the load list hands the screen: the load, the company and `parametros`.
    loads::ContextoExpedicao contexto() const
    {
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = romaneio;
        c.empresa = empresa;
        c.parametros = parametros;
        c.versaoControleEstoque = 1;
        return c;
    }

    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreTela()
    {
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(contexto());
        tela->FormShow();
        return tela;
    }

    Planta planta;
    int empresa = 0;
    double romaneio = 0;
    QString usuario;
    QDateTime hoje;
    QVariantMap parametros{{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};

private:
    QString m_estacao;
};

} // namespace korva::test
