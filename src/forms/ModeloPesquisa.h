#pragma once

#include "OrdenaColunaTitulo.h"
#include "db/ResultModel.h"

#include <QVariantMap>

#include <vector>

namespace korva::db { class Connection; }

namespace korva::forms {

// The rows of a lookup dialog: the result as the server sent it, a cell converted only when the
// grid shows it. With a tick column (the multiple dialog's SEL, column 0) the ticks live here,
// on the client, and never reach the database.
class ModeloPesquisa : public db::ResultModel, public OrdenavelPorTitulo {
    Q_OBJECT
public:
    explicit ModeloPesquisa(QObject *parent = nullptr) : db::ResultModel(parent) {}

    void setMarcavel(bool marcavel) { m_marcavel = marcavel; }
    bool marcavel() const { return m_marcavel; }
    // Takes the open query's rows, all unticked.
    void carrega(db::Query &query);
    // Runs a lookup's statement with the caller's parameters and the typed search value (bound
    // only when the statement names it), under a savepoint so a failing search leaves a caller's
    // transaction usable, and takes its rows.
    void abre(db::Connection &db, const QString &sql, const QVariantMap &parametros, const QString &parametroPesquisa,
              const QVariant &valorPesquisa);

    bool marcada(int row) const { return row >= 0 && row < int(m_marcas.size()) && m_marcas[row]; }
    void marca(int row, bool marcada);
    void marcaTodas(int como);   // 1 ticks, 0 clears, -1 inverts

    // The column's name exactly as the result gives it.
    QString nomeColuna(int column) const { return m_nomes.value(column); }
    const std::vector<unsigned> &tipos() const { return m_tiposColunas; }

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The dialog's title sort (dialogs 2 and 5): the statement and how it reopens are the dialog's.
    QString sqlOrdenavel() const override { return m_sqlOrdenavel ? m_sqlOrdenavel() : QString(); }
    QString campoDaColuna(int coluna) const override { return nomeColuna(coluna); }
    void reabreOrdenado(const QString &sql) override { if (m_reabre) m_reabre(sql); }
    void setOrdenacao(std::function<QString()> sql, std::function<void(const QString &)> reabre)
    {
        m_sqlOrdenavel = std::move(sql);
        m_reabre = std::move(reabre);
    }

private:
    bool m_marcavel = false;
    std::vector<char> m_marcas;
    QStringList m_nomes;
    std::vector<unsigned> m_tiposColunas;
    std::function<QString()> m_sqlOrdenavel;
    std::function<void(const QString &)> m_reabre;
};

} // namespace korva::forms
