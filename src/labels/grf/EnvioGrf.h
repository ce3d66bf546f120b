#pragma once

#include "labels/grf/AnaliseGrf.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korva::db {
class Connection;
}

namespace korva::labels::grf {

// A package of stored printer files, as the package dialog lists it.
struct PacoteGrf {
    double id = 0;
    QString descricao;
    bool selecionado = false;
};

// A stored file, as the file dialog lists it.
struct ArquivoGrf {
    double id = 0;
    QString nome;
    QString pacote;          // the package's description
    bool selecionado = true;
    QString status;
};

// Every package, by id, ticked when a layout in use (selection key 99) needs it.
QList<PacoteGrf> PacotesGrf(db::Connection &conn);

// The layouts in use (key 99): id and description, by id.
QList<QPair<double, QString>> LayoutsEmUso(db::Connection &conn);

// Keeps the ticked packages as the selection (key 1) and lists their files, by package.
QList<ArquivoGrf> ArquivosDosPacotes(db::Connection &conn, const QList<PacoteGrf> &pacotes);

// A stored file's text, as sent.
QByteArray ConteudoArquivoGrf(db::Connection &conn, double id);

// Sends the ticked files to `porta`, each on its own: a file sent is unticked ("Enviado com
// sucesso!") and logged (committed at once); a failure ("Falhou") is reported and the walk goes
// on. `memo` gets one line per file and per part of a file not recognised. Returns the failures.
int EnviaArquivosGrf(db::Connection &conn, QList<ArquivoGrf> &arquivos, const QString &porta, QStringList &memo);

inline const QString kStatusEnviado = QStringLiteral("Enviado com sucesso!");
inline const QString kStatusFalhou = QStringLiteral("Falhou");

} // namespace korva::labels::grf
