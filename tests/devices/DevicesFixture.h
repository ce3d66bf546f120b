#pragma once

#include "QtPrinters.h"
#include "ScriptedOperator.h"
#include "TestDatabase.h"
#include "host/DataModule.h"
#include "host/Seams.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace korva::test {

// The library's connection attached to a session of the test database, a workstation whose
// environment the test sets (its cache folder a fresh temporary one, so the work folder and
// its files are the test's own), a scripted operator, and no device rows of earlier tests.
class DevicesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        session = std::make_unique<PgHandle>(TestDatabase::instance().connectAdmin());
        dataModule = std::make_unique<host::TDataModule_Library>();
        host::setDataModule(dataModule.get());
        dataModule->Database1.attach(session->get());
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        host::Workstation::current().environment = [this](const QString &nome) { return ambiente.value(nome); };

        sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA DE TESTE') "
                           "ON CONFLICT DO NOTHING"));
        sql(QStringLiteral("DELETE FROM KORVA_PCP.PARAMETRO_BALANCA"));
        sql(QStringLiteral("DELETE FROM KORVA_PCP.BALANCA"));
    }

    void TearDown() override
    {
        host::setDataModule(nullptr);
        dataModule.reset();
        host::Workstation::reset();
    }

    // Runs one statement on the library's session, values bound as $1, $2 ...; returns the
    // first column of the first row.
    QVariant sql(const QString &text, const QVariantList &values = {})
    {
        return executaNoTeste(session->get(), text, values);
    }

    using Colunas = std::vector<std::pair<const char *, QVariant>>;

    // Inserts one row (every value bound as a parameter) and returns its key.
    qint64 inserir(const char *tabela, const char *chave, const Colunas &colunas)
    {
        QStringList nomes, marcas;
        QVariantList valores;
        for (const auto &[coluna, valor] : colunas) {
            nomes << QString::fromLatin1(coluna);
            valores << valor;
            marcas << QStringLiteral("$%1").arg(valores.size());
        }
        return sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                       .arg(QLatin1String(tabela), nomes.join(u','), marcas.join(u','), QLatin1String(chave)),
                   valores)
            .toLongLong();
    }

    // A workstation row of company 1.
    qint64 estacao(const QString &nome, Colunas colunas = {})
    {
        colunas.insert(colunas.begin(), {{"CODIGO_EMPRESA", 1}, {"ESTACAO", nome}});
        return inserir("KORVA_PCP.PARAMETRO_BALANCA", "ID_PARAMETRO_BALANCA", colunas);
    }

    // A scale item under a workstation row.
    qint64 item(qint64 idEstacao, Colunas colunas)
    {
        colunas.insert(colunas.begin(), {"ID_PARAMETRO_BALANCA", idEstacao});
        return inserir("KORVA_PCP.PARAMETRO_BALANCA_ITEM", "ID_PARAMETRO_BALANCA_ITEM", colunas);
    }

    void modelo(int id, const QString &nome, Colunas colunas = {})
    {
        colunas.insert(colunas.begin(), {{"ID_BALANCA", id}, {"NOME_MODELO_BALANCA", nome}});
        inserir("KORVA_PCP.BALANCA", "ID_BALANCA", colunas);
    }

    QString pastaTrabalhoEsperada() const { return cache.path() + QStringLiteral("/korva/"); }

    QTemporaryDir cache;
    QHash<QString, QString> ambiente;
    ScriptedOperator op;
    std::unique_ptr<PgHandle> session;
    std::unique_ptr<host::TDataModule_Library> dataModule;
};

} // namespace korva::test
