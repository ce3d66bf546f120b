#pragma once

#include "CriterioFiltro.h"
#include "TFilter.h"

#include "db/DataSet.h"

#include <QList>
#include <QString>

#include <memory>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace korva::db { class Query; }

namespace korva::forms {

// The filter builder of the list forms: the operator composes a criterion (by the field list
// and the operator buttons, or typing) and a sort order for the list's statement. "&OK" reads
// the criterion (CriterioFiltro.h), tries the statement without rows and closes only when it
// runs; the list form then opens the new statement with the filter's values bound.
class TF_FiltroGlobal : public TFilter {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal(QWidget *parent = nullptr);
    ~TF_FiltroGlobal() override;

    // Shows the dialog for the dataset (or, with oculto, runs "&OK" at once) and returns the
    // statement built by "&OK"; the dataset's current statement after "&Cancela" (or a hidden
    // run whose test failed, after its message).
    QString Filtro(db::DataSet &dados, bool oculto);
    bool aceito() const { return m_aceito; }

    // The sort list ("Classificar por") as comma text, and setting it.
    QString ordem() const;
    void setOrdem(const QString &comma);
    QString criterio() const;

    QString SQL_MAINTABLE;
    QString CONDICAO_EXTRA;
    db::DataSet *MTable = nullptr;
    int ParametersCount = 0;
    QList<db::DataSet::Parametro> ParametersValues;
    QString StrWhere;
    QString ResultCommand;
    ValoresFiltro ResultValues;   // the criterion's values, bound by name in ResultCommand
    std::unique_ptr<db::Query> Query1;

    QTabWidget *PageControl = nullptr;
    QListWidget *ListFieldWhere = nullptr;
    QPlainTextEdit *MemoWhere = nullptr;
    QListWidget *ListFieldOrder = nullptr;
    QListWidget *ListFieldOrderSelect = nullptr;
    QCheckBox *ckDesc = nullptr;
    QPushButton *B_Limpar = nullptr;
    QPushButton *B_Restaurar = nullptr;
    QPushButton *B_Adiciona = nullptr;
    QPushButton *B_Remove = nullptr;
    // The operator buttons by their caption ("=", "Contendo", "Período" ...).
    QPushButton *botao(const QString &texto) const;

protected:
    void B_OKClick() override;
    void B_CancelaClick() override;

private:
    QPushButton *novoBotao(QWidget *pai, const QString &nome, const QString &texto, const QString &dica);
    void comparacao(const QString &operador, const QString &titulo);
    void padrao(const QString &titulo, bool antes, bool depois);
    void periodo();
    // The chosen field, or nullptr.
    const CampoFiltro *campoEscolhido() const;
    // The memo's form of a typed value for the field; none (after a message) when it is not one.
    std::optional<QString> formata(const CampoFiltro &campo, const QString &valor);
    void acrescenta(const QString &texto);
    void adicionaOrdem();
    void removeOrdem();
    bool executaOk();
    void erroFiltro(const QString &texto);

    QList<CampoFiltro> m_campos;
    QList<QPushButton *> m_botoes;
    bool m_aceito = false;
};

} // namespace korva::forms
