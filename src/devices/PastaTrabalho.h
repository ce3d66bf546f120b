#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace korva::devices {

// The per-user work folder of the dock: port settings ("PORT.INI"), the workstation's port
// map ("portas.ini") and print files. It lives under the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache) as "korva", is created on every call with its missing
// parents and is kept private to the user (mode 0700). Returned with a trailing separator.
QString PastaTrabalho();

// Small ini files as the workstation keeps them: "[Section]" headers and "Key=Value" lines,
// sections and keys matched without regard to case, values taken as written (no escapes),
// ';' and '#' lines are comments. Files are written whole, readable by the user only.
class ArquivoIni {
public:
    explicit ArquivoIni(const QString &caminho);   // reads the file when it exists

    QString caminho() const { return m_caminho; }
    bool existe() const { return m_existe; }

    QString ler(const QString &secao, const QString &chave, const QString &padrao = {}) const;
    bool temChave(const QString &secao, const QString &chave) const;
    void escrever(const QString &secao, const QString &chave, const QString &valor);
    // Every key of a section with its value, in file order.
    QList<QPair<QString, QString>> secao(const QString &secao) const;
    // Writes the file back; false when it cannot be written.
    bool gravar() const;

private:
    int linhaDaChave(const QString &secao, const QString &chave, int *fimDaSecao) const;

    QString m_caminho;
    QStringList m_linhas;
    bool m_existe = false;
};

// One value of an ini file in the work folder (file name such as "PORT.INI"), or the default.
QString LerIniTrabalho(const QString &arquivo, const QString &secao, const QString &chave, const QString &padrao = {});
// Stores one value in an ini file of the work folder; false when the file cannot be written.
bool GravarIniTrabalho(const QString &arquivo, const QString &secao, const QString &chave, const QString &valor);

} // namespace korva::devices
