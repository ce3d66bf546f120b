#pragma once

#include <QString>
#include <QStringList>

namespace korva::db {

// SQL text with ":NAME" parameters rewritten into "$n" for libpq. Names are found outside
// quoted strings, quoted identifiers, dollar quotes, comments and "::" casts; a name used
// twice maps to the same "$n". Names compare case-insensitively (":empresa" is ":EMPRESA").
struct ParsedSql {
    QString text;          // with $1, $2 ...
    QStringList names;     // upper-cased, index i is $(i+1)
};

ParsedSql parseNamedParameters(const QString &sql);

} // namespace korva::db
