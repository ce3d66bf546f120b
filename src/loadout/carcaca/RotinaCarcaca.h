#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace korva::loadout {
class EstadoDetalhe;
class RotinaLeitura;
class TelaLeitura;
}

namespace korva::loadout::carcaca {

// What the carcass and quarter reads ask of the detail screen beyond the read's (TelaLeitura):
// the traceability panel, the carcass field, the product field, the line combo, the
// production date. The screen implements it; the routines know no widget.
class TelaCarcaca {
public:
    virtual ~TelaCarcaca() = default;
    virtual bool rastreabilidadeVisivel() const = 0;   // the traceability panel
    virtual bool leituraEtiqueta() const = 0;          // "Leitura de Etiqueta <F4>"
    virtual bool manual() const = 0;                   // "Manual <F10>"
    virtual bool manualPainelOculto() const = 0;       // "Manual <F10>" checked with its own panel hidden
    virtual QString carcaca() const = 0;               // Edit_Carcaca
    virtual void defineCarcaca(const QString &texto) = 0;
    virtual void focaCarcaca() = 0;
    virtual double produto() const = 0;                // the product field (0: none)
    virtual double pecas() const = 0;                  // the pieces field
    virtual bool composicaoVisivel() const = 0;        // the composition group box
    virtual bool composicaoPecaUnica() const = 0;      // a one-piece composition is weighed
    virtual double produtoComponente() const = 0;      // product code of the current component
    // The first component of the item whose product's piece type is `peca` (4 counts as 1); 0 when none.
    virtual double componenteDaPeca(int peca) const = 0;
    virtual void carregaProdutoComposicao() = 0;
    virtual void carregaProdutoItem() = 0;             // product field := item's product, its selection run
    virtual void habilitaConfirma() = 0;
    virtual QDate dataProducao() const = 0;
    virtual void defineDataProducao(const QDate &data) = 0;
    // The tendal line combo: a line chosen and locked, or left open to the operator.
    virtual void travaLinha(double linha) = 0;
    virtual void liberaLinha() = 0;
    virtual bool exigeTodasEtiquetas() = 0;            // the product asks for all its animal's labels
};

// Where a quarter code stands: slaughter record (positions 2-14), side (15: 'A'/'1' = 1,
// 'B'/'2' = 2) and piece type (16).
struct Quarto {
    double registro = 0;
    int banda = 0;
    int peca = 0;
};
// The quarter fields of a 16-character code; nullopt when position 15 names no side.
std::optional<Quarto> decodificaQuartoCarcaca(const QString &codigo);
// The code a quartering made at shipping is stored under: with validation on, pattern 'A'
// writes the side as 'A'/'B', pattern 'N' as '1'/'2'; otherwise the code as read.
QString normalizaCodigoQuarto(const QString &codigo, bool validar, const QString &padrao);

// The carcass field, the carcass read of a weighing, the quartering at shipping and the quarter
// rules used elsewhere. Works on the screen's state (the carcass context lives there).
class RotinaCarcaca {
public:
    RotinaCarcaca(EstadoDetalhe &estado, RotinaLeitura &leitura, TelaLeitura &telaLeitura, TelaCarcaca &tela);

    // The carcass field was left.
    void Edit_CarcacaExit();
    // The carcass read of a weighing: true when the weighing may go on (accepted, or nothing to
    // check); false after a refusal (its message shown, the read's transaction marked refused).
    bool LeituraCarcaca();
    bool validaQuartoTraseiro(int peca, int banda, double sequencialProduto, double registro);
    // Quartering at shipping. Prepara: the product the production table makes of that piece (out).
    bool PreparaQuarteioExpedicao(const QString &codigo, const QString &codigoProduto, double *sequencialProduto);
    enum class Quarteio { NaoSeAplica, Existente, Gerado, Recusado };
    // Run by the confirmation of a weighing with its net weight (a decimal text), inside its
    // transaction; may replace the code by its normalised form. Writes nothing on a refusal.
    Quarteio GerarQuarteioExpedicao(QString &codigo, const QString &pesoLiquido);
    double GerarQuarteioExpedicaoObterProdutoPedido(const QString &codigo, double codigoProduto);
    // A not reversed quartering of that record, piece and side with its box (its number out).
    bool ExisteQuarteio(int banda, int peca, double registro, QString *numeroCaixa = nullptr);
    bool QuartoJaExpedido(double idLoteEntrada);
    QString MotivoDesclassificacaoLote(double loteAbate, double destino);
    void CarregaDataAbate(const QString &codigo);

    // Carcass context the read leaves for the weighing (besides the state's record, side, piece,
    // carcass weighing, warehouse and address).
    QString historico_estoque;
    QString numero_caixa_rastreabilidade;   // the quarter's existing stock box
    QString tipo_movimento_entrada, tipo_movimento_saida;
    QDate v_dataAbateEtiqueta;
    QString v_sexo_produto;

private:
    struct Recusa {};
    // The general refusal: message, etiqueta_lida off, scale-file switch off, transaction marked refused.
    [[noreturn]] void recusa(const QString &texto, int tamanho, bool longo = false, bool limpaCampo = false);
    bool leituraCarcaca();
    void movimentosELocal();
    double almoxarifadoDoEndereco(double endereco);

    EstadoDetalhe &e;
    RotinaLeitura &leitura;
    TelaLeitura &telaLeitura;
    TelaCarcaca &tela;
    // Read by PreparaQuarteioExpedicao for GerarQuarteioExpedicao.
    double m_tabelaPcp = 0, m_linhaPcp = 0;
    QDate m_dataAbate;
    bool m_preparoMostrou = false;   // the last preparation refused with a message
};

} // namespace korva::loadout::carcaca
