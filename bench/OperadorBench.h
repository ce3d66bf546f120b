#pragma once

#include "forms/Operator.h"

#include <QString>
#include <vector>

namespace korva::bench {

// The person at the dock in a benchmark: keeps every message, answers no to every choice, never blocks.
class OperadorBench : public korva::forms::Operator {
public:
    std::vector<QString> textos;
    void message(Icon, const QString &titulo, const QString &texto) override
    {
        textos.push_back(titulo + QStringLiteral(": ") + texto);
    }
    QMessageBox::StandardButton question(const QString &, const QString &texto, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        textos.push_back(texto);
        return QMessageBox::No;
    }
    int execModal(QWidget *) override { return 0; }
    bool choosePrinter(QPrinter &, QWidget *) override { return false; }

protected:
    int mensagemExpedicao(const korva::forms::MensagemExpedicao &m) override
    {
        textos.push_back(korva::forms::nomeRotina(m.rotina) + QStringLiteral(": ") + m.texto);
        return 0;
    }
};

} // namespace korva::bench
