#pragma once

#include <optional>
#include <utility>

#include "CamposPesagem.h"

#include "db/Query.h"

#include <QDateTime>
#include <QString>

namespace korva::loadout {
class EstadoDetalhe;
class TelaLeitura;
}

namespace korva::loadout::pesagem {

// The weighing panel's routines: the lot, the pieces, the tare with its factor and its check
// against the product's packaging, the production date of a scale-mode session and the
// automatic-label box. Works on the detail screen's state and the panel's fields; no widget.
class RotinaPainelPesagem {
public:
    RotinaPainelPesagem(EstadoDetalhe &estado, TelaLeitura &tela, CamposPesagem &campos);

    // Scale mode's lot: the company's first tendal production lot into the lot field. False
    // (after the message) when the company has none.
    bool BuscaLote();
    // The production date of boxes weighed now: the server's day, or the day before while the
    // plant's day (HORA_INICIO_DIA, "HH:MM") has not begun.
    QDate DataProducaoInicial();
    static QDate DataProducao(const QDateTime &agora, const QString &horaInicioDia);

    // Leaving the lot, pieces, tare and factor fields.
    void NumEdit1Exit();
    void NumEdit4Exit();
    void NumEdit2Exit() { AtualizaTara(); }
    void nedtFatorPesagemExit() { AtualizaTara(); }

    // The product's weighing tare in kg for that many pieces (packaging, box, and for carcasses
    // the trolley and hook rack); sets taraCaixa, taraEmbalagem and tara_produto.
    double CalcularTaraProduto(double codigoProduto, int pecas);
    // The tare query bound for the product the panel is about to take, with its pieces, so the
    // product's own lookup opens it in the same round trip; CalcularTaraProduto then uses its rows.
    db::Query *PreparaTara(double codigoProduto);
    bool TaraPodeSerCalculada() const;
    void AplicarTaraProduto();
    void AtualizaTara();
    // The typed tare against the product's (2 decimals); false after the message.
    bool validaTaraProduto(double tara);
    void ConfigurarImpressaoAutomatica(double codigoProduto);

    // The texts of a refused tare.
    static QString textoTaraNegativa(double tara);
    static QString figuraTara(double valor);

    // Tares of the last computation.
    double p_pesoCarretilha = 0, p_pesoGancheira = 0;
    double taraCaixa = 0, taraEmbalagem = 0, tara_produto = 0;

private:
    EstadoDetalhe &e;
    TelaLeitura &tela;
    CamposPesagem &c;
    db::Query Q_Tara, Q_BuscaLote, Q_ParametroLote;
    double m_produtoTara = -1;   // the product whose tare was last computed
    // What the tare query was bound for by PreparaTara (product, pieces); unset once used.
    std::optional<std::pair<double, int>> m_taraPreparada;
};

} // namespace korva::loadout::pesagem
