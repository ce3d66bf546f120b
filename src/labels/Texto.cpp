/*
 * Converts between QString and Windows-1252 bytes, and trims blanks and control characters from
 * both forms. Both converters share one table for the range 0x80-0x9F. Code points below 0x80 and
 * from 0xA0 to 0xFF map to the byte of the same value.
 */
#include "Texto.h"

namespace korva::labels {

namespace {

// 0x80-0x9F of the code page; 0 where it has no character.
constexpr char16_t alto[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

} // namespace

QByteArray ParaCp1252(const QString &texto)
{
    QByteArray out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // A character from 0x80 to 0x9F, or above 0xFF, is looked up in the table by value; a zero
        // entry never matches, so an unmapped character becomes '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (alto[i] && alto[i] == u) {
                b = char(0x80 + i);
                break;
            }
        out.append(b);
    }
    return out;
}

QString DeCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // A byte from 0x80 to 0x9F whose entry is zero is kept as the character of the same value
        // rather than dropped.
        if (b >= 0x80 && b < 0xA0 && alto[b - 0x80])
            out.append(QChar(alto[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

QString TrimControle(const QString &texto)
{
    qsizetype i = 0, f = texto.size();
    // The test is unicode() <= ' ', so space, tab, CR, LF and every other code below 0x20 are
    // stripped from both ends; text made only of them gives an empty result.
    while (i < f && texto.at(i).unicode() <= ' ')
        ++i;
    while (f > i && texto.at(f - 1).unicode() <= ' ')
        --f;
    return texto.mid(i, f - i);
}

QByteArray TrimControle(const QByteArray &bytes)
{
    qsizetype i = 0, f = bytes.size();
    while (i < f && static_cast<unsigned char>(bytes.at(i)) <= ' ')
        ++i;
    while (f > i && static_cast<unsigned char>(bytes.at(f - 1)) <= ' ')
        --f;
    return bytes.mid(i, f - i);
}

} // namespace korva::labels
