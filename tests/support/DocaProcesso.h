#pragma once

// What every dock of the reliability tests does before its screen opens, in a process of its own:
// a libpq session handed to the library as the host does, a workstation name, the company set,
// and an operator that records every message, question and window and never blocks.

#include "forms/Operator.h"
#include "host/Seams.h"
#include "host/plugin/Library.h"
#include "loads/ContextoExpedicao.h"

#include <QFile>
#include <QMessageBox>
#include <QTextStream>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <libpq-fe.h>
#include <stdexcept>
#include <string>

namespace korva::testes {

// Records every message, question and window as "kind|text"; answers 0 / false / no button.
class OperadorGravador : public forms::Operator {
public:
    QStringList registros;

    void message(Icon, const QString &title, const QString &text) override
    {
        registros << QStringLiteral("message|%1: %2").arg(title, text);
    }
    QMessageBox::StandardButton question(const QString &title, const QString &text, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        registros << QStringLiteral("question|%1: %2").arg(title, text);
        return QMessageBox::NoButton;
    }
    int execModal(QWidget *window) override
    {
        registros << QStringLiteral("modal|%1 %2").arg(window->objectName(), window->windowTitle());
        return 0;
    }
    bool choosePrinter(QPrinter &, QWidget *) override
    {
        registros << QStringLiteral("printer|");
        return false;
    }

protected:
    int mensagemExpedicao(const forms::MensagemExpedicao &m) override
    {
        registros << forms::nomeRotina(m.rotina) + u'|' + m.texto;
        return 0;
    }
};

// A message on one line of the dock's output: tabs, line ends and backslashes escaped.
inline QString escapa(QString texto)
{
    return texto.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"));
}

// The codes a dock reads, one a line, from a file or standard input ("-"); read before anything
// opens, so a missing file ends the run first.
inline QStringList lerCodigos(const QString &caminho)
{
    QFile arquivo;
    const bool aberto = caminho == QLatin1String("-") ? arquivo.open(stdin, QIODevice::ReadOnly | QIODevice::Text)
                                                     : (arquivo.setFileName(caminho), arquivo.open(QIODevice::ReadOnly | QIODevice::Text));
    if (!aberto)
        throw std::runtime_error("não foi possível ler " + caminho.toStdString());
    QStringList codigos;
    QTextStream in(&arquivo);
    while (!in.atEnd()) {
        const QString linha = in.readLine().trimmed();
        if (!linha.isEmpty())
            codigos << linha;
    }
    return codigos;
}

// The dock's session and library, alive for the object's life (members end in reverse order:
// the library leaves, the operator is uninstalled, the connection closes).
class DocaProcesso {
public:
    DocaProcesso(const QString &conninfo, int empresa, const QString &terminal)
    {
        m_conn = PQconnectdb(conninfo.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string msg = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw std::runtime_error("conexão: " + msg);
        }
        if (!terminal.isEmpty())
            host::Workstation::current().computerName = [terminal] { return terminal; };
        forms::Operator::install(&operador);
        host::Library::instance().DBSync(m_conn);
        executa(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa).toUtf8().constData());
        m_empresa = empresa;
    }
    ~DocaProcesso()
    {
        host::Library::instance().LibExit();
        forms::Operator::install(nullptr);
        PQfinish(m_conn);
    }
    DocaProcesso(const DocaProcesso &) = delete;
    DocaProcesso &operator=(const DocaProcesso &) = delete;

    PGconn *conn() const { return m_conn; }

    // One statement on the session; the first value, as text.
    QString executa(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const std::string msg = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(msg);
        }
        QString v;
        if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
            v = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        return v;
    }

    // Waits until the advisory lock `chave` can be taken shared, so several docks start together.
    void barreira(long long chave)
    {
        const QByteArray k = QByteArray::number(chave);
        executa("SELECT pg_advisory_lock_shared(" + k + ")");
        executa("SELECT pg_advisory_unlock_shared(" + k + ")");
    }

    // The load as the load list hands it to the detail screen.
    loads::ContextoExpedicao contexto(double romaneio) const
    {
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = romaneio;
        c.empresa = m_empresa;
        c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        c.versaoControleEstoque = 1;
        return c;
    }

    OperadorGravador operador;

private:
    PGconn *m_conn = nullptr;
    int m_empresa = 0;
};

} // namespace korva::testes
