#pragma once

#include "forms/ErrorHandler.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QMenu;

namespace korva::host {

// The error box: every error no screen handles ends here. The database's own translator turns
// the raw text into the operator's message; the raw text stays at hand for support staff.
// Errors of the online accounting ("CTB_ONLINE") are listed as inconsistencies instead.
class TF_Erro : public QDialog, public forms::ErrorHandler {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    void Translate(const QString &rawMessage);
    void handle(const QString &rawMessage) override { Translate(rawMessage); }
    // Waits for the database through the reconnection window, then says the operation must be
    // repeated (or that the database did not come back).
    void perdaConexao() override;

    QPlainTextEdit *Memo1;
    QPushButton *SpeedButton1;
    QMenu *PopupMenu1;
    QString sMensagemTecnica;

    // What "Copiar informações técnicas" puts on the clipboard.
    QString informacoesTecnicas() const;

private:
    void traduz(const QString &raw);
    void contabilizacao(const QString &raw);
};

} // namespace korva::host
