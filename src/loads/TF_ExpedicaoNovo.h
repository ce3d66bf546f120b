#pragma once

#include "ContextoExpedicao.h"
#include "ListaRomaneios.h"
#include "db/ResultModel.h"
#include "forms/OrdenaColunaTitulo.h"
#include "forms/TF_Single_Form.h"

#include <QVariantMap>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace korva::loads {

// The grid's model: the list's rows with the status colours and the grid's formats. It holds the
// first page of the list and reads the next one when the grid scrolls to its last row.
class ModeloRomaneios : public db::ResultModel, public forms::OrdenavelPorTitulo {
    Q_OBJECT
public:
    using db::ResultModel::ResultModel;
    ~ModeloRomaneios() override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Lists the filter's loads from the first page on, by pages; or, given a title sort's
    // statement, the whole list in that order.
    void abre(db::Connection &db, const FiltroRomaneios &filtro, const QString &sqlOrdenado = {},
              const QString &acima = {});

    // The title sort (forms::OrdenaColunaTitulo): the list's statement, its columns, ties newest
    // first; reopening goes through the screen (aoOrdenar), which keeps its filters and load.
    QString sqlOrdenavel() const override;
    QString campoDaColuna(int coluna) const override { return m_nomes.value(coluna); }
    QString desempateOrdenacao() const override { return desempateRomaneios(); }
    void reabreOrdenado(const QString &sql) override { if (aoOrdenar) aoOrdenar(sql); }
    std::function<void(const QString &)> aoOrdenar;
    // Empties the list.
    void fecha();
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

private:
    std::unique_ptr<PaginasRomaneios> m_paginas;
    db::Connection *m_db = nullptr;
    QStringList m_nomes;   // the columns' names as the server gave them
};

// The shipping screen: the loads of a company and period with their status, and the start of
// every action on a load, opening it for loading first of all.
class TF_ExpedicaoNovo : public forms::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovo(QWidget *parent = nullptr);
    ~TF_ExpedicaoNovo() override;

    // Shown by the host through the library; tests call it directly.
    void FormShow();
    void AtualizaRomaneio();
    void ReabreRomaneio();
    void b_contarClick();
    void b_imprimirClick();
    void DBGrid1TitleClick(int column);
    // Closing and re-opening the shipping, the billing closure and its reversal
    // (TF_ExpedicaoNovoFechamento.cpp).
    void B_EncerrarRomaneioClick();
    void b_fechamentoClick();
    void B_EstornarFechamentoClick();
    // The over-capacity release of the current load's family (LiberacaoCarga.h); the list is
    // read again from its first row.
    void B_LiberarCargaClick();
    // Posts the load to the shipping webhook ("I" or "D"); nothing when the webhook is not set up.
    void EnviaWebhookExpedicao(double romaneio, const QString &operacao);

    // The current load of the list (empty when none) and its number.
    QVariantMap romaneioAtual() const;
    double sequencialRomaneioAtual() const;
    bool ExigeConferenciaPesagem(double romaneio) const;
    bool RomaneioEncerrado(double romaneio) const;
    // What the screens opened for the current load receive.
    ContextoExpedicao contexto() const;

    // Creates the detail screen of a load (the library sets the real one).
    using CriaDetalhe = std::function<std::unique_ptr<QWidget>(const ContextoExpedicao &)>;
    void setCriaDetalhe(CriaDetalhe cria) { m_criaDetalhe = std::move(cria); }

    // Controls, by the names the rest of the system uses.
    QToolButton *b_contar, *b_imprimir, *B_EncerrarRomaneio, *b_fechamento, *B_EstornarFechamento, *B_LiberarCarga;
    QComboBox *combo_empresas;
    QLineEdit *AdrockDateTimeEdit1, *AdrockDateTimeEdit2;
    QCheckBox *cbPendente, *cbProcesso, *cbConcluido;
    QGroupBox *rdgEspecieEmbarqueBox;
    QButtonGroup *rdgEspecieEmbarque;
    QTableView *DBGrid1;
    QLabel *lblContagem;   // the status bar: how many loads the filter lists, by status
    ModeloRomaneios Q_Romaneio;

    // State read by the screens opened from here.
    QVariantMap Q_Parametros, Q_ParametroBalanca;
    bool BalancaParametrizada = false;
    QString arquivo_balanca;
    int versao_controle_estoque = 0;
    bool utilizaValidacaoCapacidadeCarga = false;
    QString porta_impressora;
    QString clausula_in;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void montaTela();
    void abreEmpresas();
    void abreParametros();
    void abreParametroBalanca();
    void Q_RomaneioAfterScroll();
    FiltroRomaneios filtro() const;
    bool abreLista(const QString &sqlOrdenado, bool conta = true);
    void fechaLista();
    void funcaoIndisponivel(const QString &funcao);
    void escondeRomaneioAtual();
    int empresaSelecionada() const;

    QString m_sqlOrdenado;   // the title sort's statement, empty for the paged list
    std::unique_ptr<db::Query> m_contagem;   // the status bar's counts, prepared once
    QString m_formaFaturamento;
    CriaDetalhe m_criaDetalhe;
    bool m_mostrado = false;
    bool m_atualizando = false;
};

} // namespace korva::loads
