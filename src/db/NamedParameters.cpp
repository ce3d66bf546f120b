/*
 * Rewrites ':NAME' placeholders into libpq's '$n' in one left-to-right scan that copies every
 * other character through unchanged. Each kind of quoted or commented run has its own helper,
 * which returns the index just past the run, or the text's end when the run is never closed.
 * Nothing inside a skipped run is taken for a parameter.
 */
#include "NamedParameters.h"

namespace korva::db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Index just past a quoted run that starts at i with the quote character q ('' doubles it).
qsizetype skipQuoted(const QString &s, qsizetype i, QChar q)
{
    const qsizetype n = s.size();
    ++i;
    while (i < n) {
        if (s[i] == q) {
            // A doubled quote inside the run is a literal quote, not its end.
            if (i + 1 < n && s[i + 1] == q) { i += 2; continue; }
            return i + 1;
        }
        ++i;
    }
    return n;
}

// E'...' strings also know backslash escapes.
qsizetype skipEscapeString(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    ++i;
    while (i < n) {
        // A backslash also skips the character after it, so \' does not close the string.
        if (s[i] == u'\\') { i += 2; continue; }
        if (s[i] == u'\'') {
            if (i + 1 < n && s[i + 1] == u'\'') { i += 2; continue; }
            return i + 1;
        }
        ++i;
    }
    return n;
}

// $tag$ ... $tag$ ; returns -1 when the '$' at i does not open a dollar quote.
qsizetype skipDollarQuote(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    while (j < n && s[j] != u'$') {
        // The tag may hold letters, digits and underscores, but its first character may not be a
        // digit. Anything else, for example "$1", means the '$' is not a dollar quote, and it is
        // copied as a single character.
        if (!(s[j].isLetterOrNumber() || s[j] == u'_') || (j == i + 1 && s[j].isDigit()))
            return -1;
        ++j;
    }
    if (j >= n)
        return -1;
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype end = s.indexOf(tag, j + 1);
    // A dollar quote with no closing tag runs to the end of the text.
    return end < 0 ? n : end + tag.size();
}

qsizetype skipBlockComment(const QString &s, qsizetype i)
{
    // PostgreSQL block comments nest.
    const qsizetype n = s.size();
    int depth = 0;
    while (i < n) {
        if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') { ++depth; i += 2; continue; }
        if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
            i += 2;
            if (--depth == 0) return i;
            continue;
        }
        ++i;
    }
    return n;
}

} // namespace

ParsedSql parseNamedParameters(const QString &sql)
{
    ParsedSql out;
    out.text.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyTo = [&](qsizetype end) { out.text += QStringView(sql).mid(i, end - i); i = end; };

    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            // The E counts as a prefix only when it does not end a longer word, so TYPE'..' is
            // read as a plain quoted string.
            const bool escape = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
                && (i == 1 || !isNameChar(sql[i - 2]));
            copyTo(escape ? skipEscapeString(sql, i) : skipQuoted(sql, i, c));
        } else if (c == u'"') {
            copyTo(skipQuoted(sql, i, c));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The server ends a line comment at either line break character.
            qsizetype eol = i + 2;
            while (eol < n && sql[eol] != u'\n' && sql[eol] != u'\r')
                ++eol;
            copyTo(eol);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            copyTo(skipBlockComment(sql, i));
        } else if (c == u'$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            const qsizetype end = skipDollarQuote(sql, i);
            copyTo(end < 0 ? i + 1 : end);
        } else if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') {          // a "::" cast
                copyTo(i + 2);
            } else if (i + 1 < n && sql[i + 1] == u'=') {   // PL/SQL assignment
                copyTo(i + 2);
            } else if (i + 1 < n && (isNameStart(sql[i + 1]) || sql[i + 1].isDigit())) {
                // ":NAME", or ":1" as some of the host's statements number their parameters
                qsizetype j = i + 1;
                // Names are upper-cased and numbered by first appearance: "a = :emp OR b = :EMP
                // AND c = :x" gives names EMP and X, and text "a = $1 OR b = $1 AND c = $2".
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1).toUpper();
                qsizetype index = out.names.indexOf(name);
                if (index < 0) {
                    out.names.append(name);
                    index = out.names.size() - 1;
                }
                out.text += u'$';
                out.text += QString::number(index + 1);
                i = j;
            } else {
                // A lone ':', for example one before a space, stays as ordinary text.
                copyTo(i + 1);
            }
        } else {
            copyTo(i + 1);
        }
    }
    return out;
}

} // namespace korva::db
