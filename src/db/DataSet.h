#pragma once

#include "RegistroEdicao.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>
#include <vector>

namespace korva::db {

class Connection;
class Query;

// What a field holds, for the screens that read or format its values.
enum class TipoCampo { Texto, Numero, Data, Outro };

// The companion statements of a dataset with cached updates. A screen either writes them, with
// ":X" for a field's new value and ":OLD_X" for the value it had when read, or names the table
// and its key fields and lets them be generated. Generated statements write only the fields
// that changed and find the row by its key and by the old values of what they write, so a row
// another session changed meanwhile is never overwritten unseen.
struct UpdateSql {
    QString insertSql, modifySql, deleteSql;
    QString tabela;        // generated statements: the table, as written in SQL
    QStringList chaves;    // its key fields
    QStringList campos;    // the dataset's fields the table holds (empty: all of them)
};

// A statement's rows kept in memory with a current row, an edit buffer and a cache of the
// changes posted (cached updates): changes reach the database only when applied, and each
// applied statement must touch exactly one row. A grid shows it as a table model.
class DataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Estado { Inativo, Navegando, Editando, Inserindo };
    struct Parametro {
        QString nome;
        QVariant valor;
        int tipo = 0;   // QMetaType id of the value
    };

    explicit DataSet(Connection &db, QObject *parent = nullptr);
    ~DataSet() override;

    Connection &connection() const { return *m_db; }

    // The statement; a new one closes the dataset.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    QStringList paramNames() const;
    // Parameters by name (":EMPRESA" or "EMPRESA"); the value's type travels with it.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    QList<Parametro> params() const;   // the statement's, in order of first use

    void open();
    void close();
    bool isOpen() const { return m_estado != Estado::Inativo; }
    // Reads the rows again, keeping the current row where it can; pending changes are lost.
    void refresh();

    int fieldCount() const { return int(m_campos.size()); }
    QString fieldName(int field) const { return m_campos.value(field); }
    QStringList fieldNames() const { return m_campos; }
    int fieldIndex(const QString &name) const;   // case-insensitive; -1 when absent
    TipoCampo fieldKind(int field) const;

    int recordCount() const { return int(m_linhas.size()); }
    bool isEmpty() const { return m_linhas.empty(); }
    int recNo() const { return m_atual; }
    void setRecNo(int row);
    Estado estado() const { return m_estado; }
    bool editando() const { return m_estado == Estado::Editando || m_estado == Estado::Inserindo; }

    // The current row's value (the edit buffer's while editing); null without a current row.
    QVariant value(const QString &field) const;
    // The value the current row had when read from the database (null for a new row).
    QVariant oldValue(const QString &field) const;
    // Into the edit buffer; texts typed for a number or a date are read as one (the workstation's
    // form first, then the plain one); an empty text is a null.
    void setValue(const QString &field, const QVariant &value);

    void append();   // a new row in the buffer (Inserindo)
    void edit();     // the current row into the buffer (Editando)
    void post();     // the buffer into the row and the cache
    void cancel();   // drops the buffer
    void deleteRecord();

    UpdateSql &updateSql() { return m_update; }
    bool updatesPending() const;
    // Runs the statement of every cached change (in a transaction of its own when none is open).
    // A statement that touches no row, or more than one, fails the whole apply. The cache is
    // kept until commitUpdates, so after a rollback the same changes can be applied again (a
    // failed insert stays an insert).
    void applyUpdates();
    // The applied changes are in the database: the cache forgets them and the rows take what
    // the database returned (defaults, keys).
    void commitUpdates();
    // Drops the cached changes: rows back as read, deleted rows back, inserted rows gone.
    void cancelUpdates();

    // The current row as a record form sees it (RegistroAlterado).
    RegistroEdicao registroEdicao() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Text of a statement that touches no row or more than one.
    static const QString textoRegistroAlterado;

signals:
    void currentChanged(int row);

private:
    enum class Cache { Nenhuma, Inserida, Modificada, Excluida };
    struct Linha {
        QVector<QVariant> valores;    // as posted
        QVector<QVariant> antigos;    // as read (nulls for a new row)
        QVector<QString> textos;      // as read, the server's text (null: NULL; empty vector: none)
        Cache cache = Cache::Nenhuma;
        int posicao = 0;              // where a deleted row stood
        std::optional<QVector<QPair<int, QVariant>>> aplicado;   // values returned by its statement
        std::optional<QVector<QPair<int, QString>>> aplicadoTextos;
    };

    void leLinhas(Query &q);
    QVariant converte(int field, const QVariant &value) const;
    void aplica(Linha &linha);
    void aplicaGerado(Linha &linha, Query &q, const QString &sql);
    QString comparaAntigo(const Linha &linha, int field, bool chave, int &n, QList<QPair<QString, QVariant>> &binds) const;
    QVariant valorAntigoExato(const Linha &linha, int field) const;
    QList<int> camposTabela() const;
    void exigeCampo(int field, const QString &name) const;

    Connection *m_db;
    QString m_sql;
    QStringList m_paramNames;
    QList<QPair<QString, QVariant>> m_params;   // upper-cased names
    QStringList m_campos;
    std::vector<unsigned> m_tipos;
    std::vector<Linha> m_linhas;
    std::vector<Linha> m_excluidas;
    QVector<QVariant> m_buffer;
    Estado m_estado = Estado::Inativo;
    int m_atual = -1;
    int m_atualAntesInsercao = -1;
    UpdateSql m_update;
};

} // namespace korva::db
