/*
 * Finds or creates the user's private work folder and reads and writes the small ini files kept in
 * it. ArquivoIni loads a file into memory as a list of lines, and reads and edits search only
 * those lines. Nothing reaches disk until gravar writes all the lines back through an atomic save.
 * LerIniTrabalho does one read and GravarIniTrabalho one read, edit and write of a file in the
 * work folder.
 */
#include "PastaTrabalho.h"

#include "host/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

namespace korva::devices {

namespace {

// The user's cache folder, through the workstation seam so tests can point it elsewhere.
QString pastaCache()
{
    // A relative XDG_CACHE_HOME or HOME is skipped, so a value such as "cache" never makes the
    // folder relative to the current directory.
    const host::Workstation &w = host::Workstation::current();
    const QString xdg = w.environment(QStringLiteral("XDG_CACHE_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = w.environment(QStringLiteral("HOME"));
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home + QStringLiteral("/.cache");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString chaveNormalizada(const QString &texto)
{
    return texto.trimmed().toUpper();
}

bool ehSecao(const QString &linha, QString *nome)
{
    const QString t = linha.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    if (nome)
        *nome = t.mid(1, t.size() - 2);
    return true;
}

bool ehComentario(const QString &linha)
{
    const QString t = linha.trimmed();
    return t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#');
}

} // namespace

QString PastaTrabalho()
{
    QString base = pastaCache();
    QString pasta;
    if (!base.isEmpty()) {
        pasta = QDir::cleanPath(base + QStringLiteral("/korva"));
    } else {
        // No cache folder at all: a folder of this user's own in the temporary folder.
        pasta = QDir::cleanPath(host::Workstation::current().temporaryFolder()
                                + QStringLiteral("/korva-%1").arg(::getuid()));
    }
    // mkpath and the permission change run on every call, so a folder made earlier with wider
    // rights is narrowed to the owner each time.
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return pasta + u'/';
}

ArquivoIni::ArquivoIni(const QString &caminho) : m_caminho(caminho)
{
    QFile f(caminho);
    // A file that cannot be opened leaves m_existe false and the line list empty. escrever
    // followed by gravar then creates the file.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    m_existe = true;
    QTextStream in(&f);
    while (!in.atEnd())
        m_linhas << in.readLine();
}

// Index of the line holding the key, or -1. fimDaSecao receives the line after the section's
// last key line (-1 when the section does not exist).
int ArquivoIni::linhaDaChave(const QString &secao, const QString &chave, int *fimDaSecao) const
{
    // Only the first section with this name is searched, because the loop stops at the next header
    // once inside. Example: for "[A]", "x=1", "; c", "[B]", looking up y in A gives -1 and
    // fimDaSecao 2. The comment line does not move fim, so a new key lands right after x=1.
    const QString s = chaveNormalizada(secao), k = chaveNormalizada(chave);
    bool dentro = false;
    int fim = -1;
    for (int i = 0; i < m_linhas.size(); ++i) {
        const QString &linha = m_linhas[i];
        QString nome;
        if (ehSecao(linha, &nome)) {
            if (dentro)
                break;
            dentro = chaveNormalizada(nome) == s;
            if (dentro)
                fim = i + 1;
            continue;
        }
        if (!dentro || ehComentario(linha))
            continue;
        fim = i + 1;
        const int igual = linha.indexOf(u'=');
        // The check igual > 0 skips lines that start with '=' and lines with no '=' at all.
        if (igual > 0 && chaveNormalizada(linha.left(igual)) == k) {
            if (fimDaSecao)
                *fimDaSecao = fim;
            return i;
        }
    }
    if (fimDaSecao)
        *fimDaSecao = fim;
    return -1;
}

QString ArquivoIni::ler(const QString &secao, const QString &chave, const QString &padrao) const
{
    const int i = linhaDaChave(secao, chave, nullptr);
    if (i < 0)
        return padrao;
    const QString &linha = m_linhas[i];
    // The value is everything after the first '=', so "a=b=c" gives "b=c". A key that is present
    // with an empty value returns empty text, not padrao.
    return linha.mid(linha.indexOf(u'=') + 1).trimmed();
}

bool ArquivoIni::temChave(const QString &secao, const QString &chave) const
{
    return linhaDaChave(secao, chave, nullptr) >= 0;
}

void ArquivoIni::escrever(const QString &secao, const QString &chave, const QString &valor)
{
    int fim = -1;
    const int i = linhaDaChave(secao, chave, &fim);
    // The key is written as the caller spells it, so replacing "porta=1" through "PORTA" leaves
    // "PORTA=…". The value is not trimmed here, but ler trims it.
    const QString linha = chave.trimmed() + u'=' + valor;
    if (i >= 0) {
        m_linhas[i] = linha;
    } else if (fim >= 0) {
        m_linhas.insert(fim, linha);
    } else {
        // A blank line separates a new section from the text before it, unless the list is empty
        // or already ends with a blank line.
        if (!m_linhas.isEmpty() && !m_linhas.last().trimmed().isEmpty())
            m_linhas << QString();
        m_linhas << u'[' + secao.trimmed() + u']' << linha;
    }
}

QList<QPair<QString, QString>> ArquivoIni::secao(const QString &secao) const
{
    QList<QPair<QString, QString>> out;
    const QString s = chaveNormalizada(secao);
    bool dentro = false;
    for (const QString &linha : m_linhas) {
        QString nome;
        if (ehSecao(linha, &nome)) {
            // dentro is re-evaluated at every header, so all sections sharing the name are
            // collected. linhaDaChave, by contrast, stops at the first.
            dentro = chaveNormalizada(nome) == s;
            continue;
        }
        if (!dentro || ehComentario(linha))
            continue;
        const int igual = linha.indexOf(u'=');
        if (igual > 0)
            out.append({linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed()});
    }
    return out;
}

bool ArquivoIni::gravar() const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(m_caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&f);
    for (const QString &linha : m_linhas)
        out << linha << '\n';
    out.flush();
    return f.commit();
}

QString LerIniTrabalho(const QString &arquivo, const QString &secao, const QString &chave, const QString &padrao)
{
    return ArquivoIni(PastaTrabalho() + arquivo).ler(secao, chave, padrao);
}

bool GravarIniTrabalho(const QString &arquivo, const QString &secao, const QString &chave, const QString &valor)
{
    ArquivoIni ini(PastaTrabalho() + arquivo);
    ini.escrever(secao, chave, valor);
    return ini.gravar();
}

} // namespace korva::devices
