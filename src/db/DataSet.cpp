/*
 * Implements an editable, cached table model over one query's rows. open() runs the SQL with its
 * named parameters through Query and keeps, for each row, the values, the server's texts and a
 * copy of the old values. Edits go through a single buffer (append or edit, then post or cancel)
 * and only mark rows Inserida, Modificada or Excluida; deleted rows move to a side list.
 * applyUpdates() writes every marked row, with the caller's insert/modify/delete SQL or with
 * generated statements guarded by the old values, each of which must touch exactly one row.
 * commitUpdates() then folds back what RETURNING gave and clears the marks, while cancelUpdates()
 * restores the rows as read.
 */
#include "DataSet.h"

#include "Connection.h"
#include "DbError.h"
#include "NamedParameters.h"
#include "Query.h"
#include "Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace korva::db {

namespace {

// Sorts a server column type number into the kinds that converte handles; any number not listed is
// Outro, so text typed into such a field is passed on unchanged.
TipoCampo tipoDoOid(unsigned oid)
{
    switch (oid) {
    case 20: case 21: case 23: case 26: case 700: case 701: case 1700:
        return TipoCampo::Numero;
    case 1082: case 1114: case 1184:
        return TipoCampo::Data;
    case 18: case 19: case 25: case 1042: case 1043:
        return TipoCampo::Texto;
    default:
        return TipoCampo::Outro;
    }
}

// Quotes an identifier for generated SQL by doubling embedded double quotes: a name a"b becomes
// "a""b".
QString aspas(const QString &nome)
{
    QString n = nome;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Decides whether a field changed. Invalid, null and empty-string values all count as the same
// empty, so clearing a text that was null is no change. When either side is a double and both
// convert, they compare as numbers, so the text "2.50" equals a read 2.5; otherwise their texts
// are compared.
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool nb = !b.isValid() || b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (na || nb)
        return na == nb;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        bool oa = false, ob = false;
        const double da = a.toDouble(&oa), db = b.toDouble(&ob);
        if (oa && ob)
            return da == db;
    }
    return a.toString() == b.toString();
}

// Compiled once and shared; finds the word RETURNING in any case, so aplicaGerado knows whether
// the statement sends back the written row.
const QRegularExpression &returning()
{
    static const QRegularExpression re(QStringLiteral("\\bRETURNING\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// The user's message whenever a write touches other than one row.
const QString DataSet::textoRegistroAlterado = QStringLiteral(
    "O registro foi alterado ou excluído por outro usuário.\nNada foi gravado: feche a tela, atualize os dados e "
    "tente novamente.");

DataSet::DataSet(Connection &db, QObject *parent) : QAbstractTableModel(parent), m_db(&db) {}

DataSet::~DataSet() = default;

// Closing first drops rows read with the previous statement. Parameter names are parsed from the
// text here once, while values already set in m_params are kept for the new statement.
void DataSet::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_paramNames = parseNamedParameters(sql).names;
}

QStringList DataSet::paramNames() const
{
    return m_paramNames;
}

// Names are stored without the leading colon and in upper case, so :id, ID and id all set the same
// value; a name given again replaces its value in place.
void DataSet::setParam(const QString &name, const QVariant &value)
{
    const QString key = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    for (auto &p : m_params) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    m_params.append({key, value});
}

QVariant DataSet::param(const QString &name) const
{
    const QString key = (name.startsWith(u':') ? name.mid(1) : name).toUpper();
    for (const auto &p : m_params)
        if (p.first == key)
            return p.second;
    return {};
}

// Lists only the parameters the statement names, in its order, each with its current value and
// type id; a parameter never set shows as an invalid QVariant.
QList<DataSet::Parametro> DataSet::params() const
{
    QList<Parametro> out;
    for (const QString &name : m_paramNames) {
        const QVariant v = param(name);
        out.append({name, v, v.typeId()});
    }
    return out;
}

// The query runs before the model reset begins, so when it throws, the rows already shown and the
// state stay as they were. Every statement parameter is bound, unset ones as an invalid QVariant.
// Pending marks, deletions and the edit buffer are discarded; the first row becomes current, or -1
// when nothing came back.
void DataSet::open()
{
    Query q(*m_db, m_sql);
    for (const QString &name : m_paramNames)
        q.bind(name, param(name));
    q.open();
    beginResetModel();
    m_campos.clear();
    m_tipos.clear();
    for (int c = 0; c < q.columnCount(); ++c) {
        m_campos.append(q.columnName(c));
        m_tipos.push_back(q.columnType(c));
    }
    leLinhas(q);
    m_excluidas.clear();
    m_buffer.clear();
    m_estado = Estado::Navegando;
    m_atual = m_linhas.empty() ? -1 : 0;
    endResetModel();
    emit currentChanged(m_atual);
}

// Each column keeps both the converted value and the server's text. antigos starts as a copy of
// the values and is the base that post() and the generated WHERE clauses compare against.
void DataSet::leLinhas(Query &q)
{
    m_linhas.clear();
    m_linhas.reserve(size_t(q.rowCount()));
    const int cols = q.columnCount();
    for (int r = 0; r < q.rowCount(); ++r) {
        Linha l;
        l.valores.resize(cols);
        l.textos.resize(cols);
        for (int c = 0; c < cols; ++c) {
            l.valores[c] = q.valueAt(r, c);
            l.textos[c] = q.textAt(r, c);
        }
        l.antigos = l.valores;
        m_linhas.push_back(std::move(l));
    }
}

// Returns at once when already closed and empty, so a repeated close (setSql calls it) sends no
// extra model reset.
void DataSet::close()
{
    if (m_estado == Estado::Inativo && m_linhas.empty())
        return;
    beginResetModel();
    m_linhas.clear();
    m_excluidas.clear();
    m_buffer.clear();
    m_estado = Estado::Inativo;
    m_atual = -1;
    endResetModel();
}

// Keeps the current row number across the reopen when that number still exists; otherwise open()'s
// choice of the first row stands. The position is kept by number, not by key.
void DataSet::refresh()
{
    const int atual = m_atual;
    open();
    if (atual >= 0 && atual < recordCount())
        setRecNo(atual);
}

// An exact match wins; otherwise the first case-insensitive match, so with columns Id and ID, a
// lookup of id returns whichever comes first.
int DataSet::fieldIndex(const QString &name) const
{
    const int exact = int(m_campos.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int c = 0; c < m_campos.size(); ++c)
        if (m_campos[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// An index out of range gives Outro, so converte leaves its value alone.
TipoCampo DataSet::fieldKind(int field) const
{
    if (field < 0 || field >= int(m_tipos.size()))
        return TipoCampo::Outro;
    return tipoDoOid(m_tipos[size_t(field)]);
}

void DataSet::exigeCampo(int field, const QString &name) const
{
    if (field < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado.").arg(name));
}

// A pending edit or insert is posted first, even when the row number turns out invalid or the
// same; those cases then change nothing and emit no signal.
void DataSet::setRecNo(int row)
{
    if (editando())
        post();
    if (row < 0 || row >= recordCount() || row == m_atual)
        return;
    m_atual = row;
    emit currentChanged(m_atual);
}

// While editing or inserting, the buffer is read, so a value just set shows before post.
QVariant DataSet::value(const QString &field) const
{
    const int f = fieldIndex(field);
    exigeCampo(f, field);
    if (editando())
        return m_buffer.value(f);
    if (m_atual < 0 || m_atual >= recordCount())
        return {};
    return m_linhas[size_t(m_atual)].valores.value(f);
}

// Gives the value as last read or committed, never the buffered edit; a record being inserted has
// none.
QVariant DataSet::oldValue(const QString &field) const
{
    const int f = fieldIndex(field);
    exigeCampo(f, field);
    if (m_estado == Estado::Inserindo || m_atual < 0 || m_atual >= recordCount())
        return {};
    return m_linhas[size_t(m_atual)].antigos.value(f);
}

// Only text is converted: other types pass as they are, and blank text becomes null. A number
// tries the workstation's locale, then the Brazilian one, then C, so "2,5" still becomes 2.5 when
// the workstation's locale rejects it. A date tries the listed formats in order.
QVariant DataSet::converte(int field, const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return {};
    switch (fieldKind(field)) {
    case TipoCampo::Numero: {
        // The workstation's form, else the plant's (decimal comma), else the plain one.
        bool ok = false;
        double d = QLocale().toDouble(text.trimmed(), &ok);
        if (!ok)
            d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text.trimmed(), &ok);
        if (!ok)
            d = QLocale::c().toDouble(text.trimmed(), &ok);
        return ok ? QVariant(d) : value;   // the server refuses what is not a number
    }
    case TipoCampo::Data: {
        const QString t = text.trimmed();
        for (const char *f : {"dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            // Type 1082 receives a QDate, dropping any time part; the other Data types keep the
            // whole QDateTime.
            if (dt.isValid())
                return m_tipos[size_t(field)] == 1082 ? QVariant(dt.date()) : QVariant(dt);
        }
        return value;
    }
    default:
        return value;
    }
}

// Stores the converted value in the buffer only. An edited row is redrawn at once, while an
// inserted row is not in the model until post.
void DataSet::setValue(const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    exigeCampo(f, field);
    if (!editando())
        throw DbError(QStringLiteral("O registro não está em edição."));
    m_buffer[f] = converte(f, value);
    if (m_estado == Estado::Editando) {
        const QModelIndex i = index(m_atual, f);
        emit dataChanged(i, i);
    }
}

// Starts a buffer with one null per field; the current row is remembered so that cancel can return
// to it.
void DataSet::append()
{
    if (m_estado == Estado::Inativo)
        throw DbError(QStringLiteral("O conjunto de dados não está aberto."));
    if (editando())
        post();
    m_buffer = QVector<QVariant>(fieldCount());
    m_atualAntesInsercao = m_atual;
    m_estado = Estado::Inserindo;
}

// Calling edit while already editing or inserting keeps the buffer as it is; otherwise the buffer
// starts as a copy of the current row.
void DataSet::edit()
{
    if (m_estado == Estado::Inativo)
        throw DbError(QStringLiteral("O conjunto de dados não está aberto."));
    if (editando())
        return;
    if (m_atual < 0 || m_atual >= recordCount())
        throw DbError(QStringLiteral("Nenhum registro corrente."));
    m_buffer = m_linhas[size_t(m_atual)].valores;
    m_estado = Estado::Editando;
}

// An insert becomes a new last row, marked Inserida with all-null antigos, and becomes current. An
// edit copies the buffer into the row. A row that is unmarked or Modificada is marked Modificada
// only when some field differs from antigos, so changing a value back to what was read clears the
// mark. In any other state nothing happens.
void DataSet::post()
{
    if (m_estado == Estado::Inserindo) {
        Linha l;
        l.valores = m_buffer;
        l.antigos = QVector<QVariant>(fieldCount());
        l.cache = Cache::Inserida;
        const int row = recordCount();
        beginInsertRows({}, row, row);
        m_linhas.push_back(std::move(l));
        endInsertRows();
        m_estado = Estado::Navegando;
        m_buffer.clear();
        m_atual = row;
        emit currentChanged(m_atual);
    } else if (m_estado == Estado::Editando) {
        Linha &l = m_linhas[size_t(m_atual)];
        l.valores = m_buffer;
        if (l.cache == Cache::Nenhuma || l.cache == Cache::Modificada) {
            bool mudou = false;
            for (int c = 0; c < fieldCount() && !mudou; ++c)
                mudou = !mesmoValor(l.valores[c], l.antigos[c]);
            l.cache = mudou ? Cache::Modificada : Cache::Nenhuma;
        }
        m_estado = Estado::Navegando;
        m_buffer.clear();
        emit dataChanged(index(m_atual, 0), index(m_atual, std::max(0, fieldCount() - 1)));
    }
}

// Returns to the row that was current before an insert only when it still exists; the buffer is
// dropped and currentChanged is emitted even when the row stays the same.
void DataSet::cancel()
{
    if (m_estado == Estado::Inserindo && m_atualAntesInsercao >= 0 && m_atualAntesInsercao < recordCount())
        m_atual = m_atualAntesInsercao;
    if (editando()) {
        m_estado = Estado::Navegando;
        m_buffer.clear();
        emit currentChanged(m_atual);
    }
}

// Deleting during an insert only cancels it. A row that came from the server moves to m_excluidas
// with its old values and its position, so the delete is written later and cancelUpdates can put
// it back. The row that took its place, or the new last row, becomes current, or -1 when none
// remain.
void DataSet::deleteRecord()
{
    if (m_estado == Estado::Inserindo) {
        cancel();
        return;
    }
    if (editando())
        cancel();
    if (m_atual < 0 || m_atual >= recordCount())
        throw DbError(QStringLiteral("Nenhum registro corrente."));
    const int row = m_atual;
    beginRemoveRows({}, row, row);
    Linha l = std::move(m_linhas[size_t(row)]);
    m_linhas.erase(m_linhas.begin() + row);
    endRemoveRows();
    if (l.cache != Cache::Inserida) {   // a row never saved simply goes
        l.valores = l.antigos;
        l.cache = Cache::Excluida;
        l.posicao = row;
        m_excluidas.push_back(std::move(l));
    }
    m_atual = std::min(row, recordCount() - 1);
    emit currentChanged(m_atual);
}

// True while any deletion waits or any row carries a mark.
bool DataSet::updatesPending() const
{
    if (!m_excluidas.empty())
        return true;
    return std::any_of(m_linhas.begin(), m_linhas.end(), [](const Linha &l) { return l.cache != Cache::Nenhuma; });
}

// The fields that take part in generated statements: the configured column names, each of which
// must exist, or every field when none are configured.
QList<int> DataSet::camposTabela() const
{
    QList<int> out;
    if (m_update.campos.isEmpty()) {
        for (int c = 0; c < fieldCount(); ++c)
            out.append(c);
        return out;
    }
    for (const QString &name : m_update.campos) {
        const int f = fieldIndex(name);
        exigeCampo(f, name);
        out.append(f);
    }
    return out;
}

// A pending edit is posted first, and deletions are written before inserts and changes. Results
// kept from an earlier failed attempt are cleared first, so stale RETURNING values are never
// applied. When the caller already has a transaction the writes join it and nothing is committed
// here; otherwise one is opened and committed. On failure the kept results are dropped and the
// error passes on, while the marks stay so the call can be repeated. commitUpdates must follow a
// success.
void DataSet::applyUpdates()
{
    if (editando())
        post();
    auto aplicaTudo = [this] {
        for (Linha &l : m_excluidas) {
            l.aplicado.reset();
            l.aplicadoTextos.reset();
        }
        for (Linha &l : m_linhas) {
            l.aplicado.reset();
            l.aplicadoTextos.reset();
        }
        for (Linha &l : m_excluidas)
            aplica(l);
        for (Linha &l : m_linhas)
            if (l.cache != Cache::Nenhuma)
                aplica(l);
    };
    try {
        if (m_db->inTransaction()) {
            aplicaTudo();
        } else {
            Transaction t(*m_db);
            aplicaTudo();
            t.commit();
        }
    } catch (...) {
        for (Linha &l : m_linhas) {
            l.aplicado.reset();
            l.aplicadoTextos.reset();
        }
        throw;
    }
}

// The value that matches the row on the server: the server's text, bound as text, while the row
// still has its texts; otherwise the stored old value, as after a commit whose statement returned
// nothing.
QVariant DataSet::valorAntigoExato(const Linha &linha, int field) const
{
    // The server's own text, read back into the column's type, is the value exactly (a number's
    // or a time stamp's conversion may not be).
    if (linha.textos.size() == fieldCount())
        return linha.textos[field].isNull() ? QVariant() : QVariant(linha.textos[field]);
    return linha.antigos.value(field);
}

// Builds one WHERE term for a field's old value and adds its bind, named O_ plus a running number
// shared with the N_ binds so that names never clash. With n at 2, a key field Id gives "Id" =
// :O_3.
QString DataSet::comparaAntigo(const Linha &linha, int field, bool chave, int &n, QList<QPair<QString, QVariant>> &binds) const
{
    const QVariant antigo = valorAntigoExato(linha, field);
    const QString coluna = aspas(m_campos[field]);
    // An empty text would travel as a null; it is written as the empty literal instead.
    if (antigo.typeId() == QMetaType::QString && !antigo.toString().isNull() && antigo.toString().isEmpty())
        return coluna + QStringLiteral(" = ''");
    const QString nome = QStringLiteral("O_%1").arg(++n);
    binds.append({nome, antigo});
    // A key is never null, and "=" lets the server use its index.
    return coluna + (chave ? QStringLiteral(" = :") : QStringLiteral(" IS NOT DISTINCT FROM :")) + nome;
}

// Uses the caller's statement for the row's mark when it is not blank: a parameter named OLD_X
// gets field X's exact old value, any other name that field's new value, and a name with no
// matching field throws. Otherwise a statement is generated for m_update.tabela, which must be
// set, and changes and deletions also need key fields.
void DataSet::aplica(Linha &linha)
{
    const QString *escrito = nullptr;
    switch (linha.cache) {
    case Cache::Inserida: escrito = &m_update.insertSql; break;
    case Cache::Modificada: escrito = &m_update.modifySql; break;
    case Cache::Excluida: escrito = &m_update.deleteSql; break;
    case Cache::Nenhuma: return;
    }

    if (!escrito->trimmed().isEmpty()) {
        Query q(*m_db, *escrito);
        for (const QString &name : q.paramNames()) {
            if (name.startsWith(QStringLiteral("OLD_"))) {
                const QString campo = name.mid(4);
                const int f = fieldIndex(campo);
                exigeCampo(f, campo);
                q.bind(name, valorAntigoExato(linha, f));
            } else {
                const int f = fieldIndex(name);
                exigeCampo(f, name);
                q.bind(name, linha.valores[f]);
            }
        }
        aplicaGerado(linha, q, *escrito);
        return;
    }

    if (m_update.tabela.isEmpty())
        throw DbError(QStringLiteral("Não há instrução de gravação para este registro."));
    const QList<int> campos = camposTabela();
    QList<int> chaves;
    for (const QString &k : m_update.chaves) {
        const int f = fieldIndex(k);
        exigeCampo(f, k);
        chaves.append(f);
    }
    if (linha.cache != Cache::Inserida && chaves.isEmpty())
        throw DbError(QStringLiteral("A tabela %1 não tem chave para a gravação.").arg(m_update.tabela));

    QList<QPair<QString, QVariant>> binds;
    int n = 0;
    QString sql;
    QStringList where;
    auto porChave = [&] {
        for (int k : chaves)
            where.append(comparaAntigo(linha, k, true, n, binds));
    };

    // Null or invalid values are left out so the table's defaults fill them; with nothing left the
    // row is inserted with DEFAULT VALUES.
    if (linha.cache == Cache::Inserida) {
        QStringList colunas, valores;
        for (int f : campos) {
            if (linha.valores[f].isNull() || !linha.valores[f].isValid())
                continue;   // the table's default
            const QString nome = QStringLiteral("N_%1").arg(++n);
            colunas.append(aspas(m_campos[f]));
            valores.append(u':' + nome);
            binds.append({nome, linha.valores[f]});
        }
        sql = colunas.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(m_update.tabela)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                  .arg(m_update.tabela, colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
    } else if (linha.cache == Cache::Modificada) {
        // Only fields that differ from antigos are set, and each of them is also compared with its
        // old value next to the keys, so a change made by someone else to that column makes the
        // update touch no row. With key Id and a changed Nome: UPDATE t SET "Nome" = :N_2 WHERE
        // "Id" = :O_1 AND "Nome" IS NOT DISTINCT FROM :O_3.
        QStringList sets;
        porChave();
        for (int f : campos) {
            if (mesmoValor(linha.valores[f], linha.antigos[f]))
                continue;
            const QString nome = QStringLiteral("N_%1").arg(++n);
            sets.append(aspas(m_campos[f]) + QStringLiteral(" = :") + nome);
            binds.append({nome, linha.valores[f]});
            if (!chaves.contains(f))
                where.append(comparaAntigo(linha, f, false, n, binds));
        }
        // No statement is sent; commitUpdates still clears the mark.
        if (sets.isEmpty())
            return;   // nothing the table holds changed
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING *")
                  .arg(m_update.tabela, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    } else {
        // Every table field is compared, not only the keys, so the delete touches nothing when any
        // column changed since it was read.
        porChave();
        for (int f : campos)
            if (!chaves.contains(f))
                where.append(comparaAntigo(linha, f, false, n, binds));
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_update.tabela, where.join(QStringLiteral(" AND ")));
    }
    Query q(*m_db, sql);
    for (const auto &b : binds)
        q.bind(b.first, b.second);
    aplicaGerado(linha, q, sql);
}

// The one-row rule holds for the caller's and the generated statements alike: zero rows or more
// than one throws, which ends the whole applyUpdates. When the statement has RETURNING and gave
// one row, the returned columns that name a field are kept for commitUpdates; other returned
// columns are ignored, and nothing is kept for a deletion.
void DataSet::aplicaGerado(Linha &linha, Query &q, const QString &sql)
{
    q.open();
    const long long tocadas = q.affected();
    if (tocadas != 1)
        throw DbError(textoRegistroAlterado, QString(),
                      QStringLiteral("A instrução atingiu %1 registros; esperava-se 1.").arg(tocadas));
    if (returning().match(sql).hasMatch() && q.rowCount() == 1 && linha.cache != Cache::Excluida) {
        QVector<QPair<int, QVariant>> valores;
        QVector<QPair<int, QString>> textos;
        for (int c = 0; c < q.columnCount(); ++c) {
            const int f = fieldIndex(q.columnName(c));
            if (f < 0)
                continue;
            valores.append({f, q.valueAt(0, c)});
            textos.append({f, q.textAt(0, c)});
        }
        linha.aplicado = valores;
        linha.aplicadoTextos = textos;
    }
}

// Call after applyUpdates succeeded. Each marked row takes the values RETURNING gave, and its
// values then become its old values. Texts come from the server where it sent them; otherwise they
// are cleared, so later comparisons use the stored values. Deletions are forgotten.
void DataSet::commitUpdates()
{
    m_excluidas.clear();
    for (int r = 0; r < recordCount(); ++r) {
        Linha &l = m_linhas[size_t(r)];
        if (l.cache == Cache::Nenhuma)
            continue;
        const bool deServidor = l.aplicadoTextos.has_value();
        if (l.aplicado) {
            for (const auto &v : *l.aplicado)
                l.valores[v.first] = v.second;
        }
        l.antigos = l.valores;
        if (deServidor) {
            // A row inserted here has no texts yet, so a full-width vector is made and only the
            // returned columns are filled; the rest stay null strings, which later count as null
            // old values.
            if (l.textos.size() != fieldCount())
                l.textos = QVector<QString>(fieldCount());
            for (const auto &t : *l.aplicadoTextos)
                l.textos[t.first] = t.second;
        } else {
            l.textos.clear();   // not the server's text any more: old values go as read
        }
        l.aplicado.reset();
        l.aplicadoTextos.reset();
        l.cache = Cache::Nenhuma;
        emit dataChanged(index(r, 0), index(r, std::max(0, fieldCount() - 1)));
    }
}

// Drops rows inserted since the last commit and restores changed rows from antigos. Deleted rows
// go back at their recorded positions, lowest first, so each position counts the rows already
// restored; a position past the end goes to the end. The current row is then clamped into range,
// or set to 0 when it was -1 and rows exist.
void DataSet::cancelUpdates()
{
    if (editando())
        cancel();
    beginResetModel();
    std::vector<Linha> mantidas;
    for (Linha &l : m_linhas) {
        if (l.cache == Cache::Inserida)
            continue;
        if (l.cache == Cache::Modificada)
            l.valores = l.antigos;
        l.cache = Cache::Nenhuma;
        l.aplicado.reset();
        l.aplicadoTextos.reset();
        mantidas.push_back(std::move(l));
    }
    std::sort(m_excluidas.begin(), m_excluidas.end(), [](const Linha &a, const Linha &b) { return a.posicao < b.posicao; });
    for (Linha &l : m_excluidas) {
        l.cache = Cache::Nenhuma;
        const size_t at = std::min(size_t(std::max(0, l.posicao)), mantidas.size());
        mantidas.insert(mantidas.begin() + qsizetype(at), std::move(l));
    }
    m_excluidas.clear();
    m_linhas = std::move(mantidas);
    if (m_atual >= recordCount())
        m_atual = recordCount() - 1;
    if (m_atual < 0 && recordCount() > 0)
        m_atual = 0;
    endResetModel();
    emit currentChanged(m_atual);
}

// A snapshot of the current record: antigo is the row's present values (none while inserting), and
// novo is the buffer while editing or inserting, otherwise the same as antigo.
RegistroEdicao DataSet::registroEdicao() const
{
    RegistroEdicao r;
    switch (m_estado) {
    case Estado::Inativo: r.estado = RegistroEdicao::Estado::Fechado; break;
    case Estado::Navegando: r.estado = RegistroEdicao::Estado::Navegando; break;
    case Estado::Editando: r.estado = RegistroEdicao::Estado::Editando; break;
    case Estado::Inserindo: r.estado = RegistroEdicao::Estado::Inserindo; break;
    }
    r.temRegistro = m_estado == Estado::Inserindo || (m_atual >= 0 && m_atual < recordCount());
    if (!r.temRegistro)
        return r;
    for (int c = 0; c < fieldCount(); ++c) {
        CampoRegistro campo;
        if (m_estado != Estado::Inserindo)
            campo.antigo = m_linhas[size_t(m_atual)].valores.value(c);
        campo.novo = editando() ? m_buffer.value(c) : campo.antigo;
        r.campos.append(campo);
    }
    return r;
}

// A flat table: a valid parent has no children.
int DataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

// Shows stored values only, never the edit buffer. For display, dates and time stamps are
// formatted; the edit role gets the raw variant.
QVariant DataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= recordCount() || index.column() >= fieldCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant v = m_linhas[size_t(index.row())].valores.value(index.column());
    if (role == Qt::DisplayRole) {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return v;
}

// The display role and UserRole both give the column name in upper case; other roles fall back to
// the base class.
QVariant DataSet::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < fieldCount()) {
        if (role == Qt::DisplayRole)
            return m_campos[section].toUpper();
        if (role == Qt::UserRole)
            return m_campos[section].toUpper();
    }
    return QAbstractTableModel::headerData(section, o, role);
}

} // namespace korva::db
