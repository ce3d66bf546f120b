#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace korva::db {
class Connection;
}

namespace korva::labels {

// The box-label routines of the detail screen, apart from its widgets: each takes what it needs
// of the screen as values and tells what it did in its result, so the weighing confirmation,
// the reprint button and the tests call them alike. Messages go to the operator window with
// their sizes; nothing here throws to the caller except where said.

// Registers a box read (the read routine of the detail screen) with the given code; true when
// the read was recorded.
using RegistraLeitura = std::function<bool(const QString &codigo)>;

// ---- GerarEtiquetaPesagem ------------------------------------------------------------------
// What a weighed box's label needs of the screen. The confirmation fills it from its fields:
struct DadosEtiquetaPesagem {
    QString numeroCaixa;            // the number given; empty draws one from KORVA_PCP.SQ_NUMERO_CAIXA
    double codigoProduto = 0;       // product field (NumEdit3); in a multiple-label read the hook rack's product
    double sequencialProduto = 0;   // that product's SEQUENCIAL_PRODUTO
    double diasValidade = 0;        // that product's DIAS_VALIDADE
    double lote = 0;                // lot field (NumEdit1)
    double quantidade = 0;          // pieces field (NumEdit4)
    double pesoLiquido = 0;         // the stabilised net weight
    double pesoBruto = 0;           // the stabilised gross weight
    double taraEmbalagem = 0;       // packaging tare
    double taraCaixa = 0;           // box tare
    QDate dataCampo;                // the production-date field (AdrockDateTimeEdit1)
    QDateTime dataAbate;            // v_dataAbateEtiqueta: slaughter date of the carcass, null when unknown
    bool imprimirDataAbate = false; // sales parameter IMPRIMIR_DATA_ABATE_ETIQUETA = 1
    double cliente = 0;             // current order's CODIGO_CLIENTE
    double sequencialPedido = 0;    // current order
    double ordemCarregamento = 0;   // current order's loading order
    double sequencialProdutoItem = 0;   // the current item's product sequence
    bool utilizaEtiquetaRast = false;   // sales parameter UTILIZA_ETIQUETA_RAST = 1
    // The box number is numero_caixa_rastreabilidade as it is (scale mode, traceability labels,
    // panel visible or stock version 2, gerou_quarteio).
    bool numeroDaRastreabilidade = false;
    QString numeroCaixaRastreabilidade;
    bool gerouQuarteio = false;
    bool leituraMultipla = false;   // LendoMultiplasEtiquetas or vLendoPalletTendal: print, no read
    bool imprimeAutomatico = true;  // "Imprimir Etiqueta" (cbImprimeEtqAut)
    bool naoImprimir = false;       // vNaoImprimirEtiqueta: the file is made, nothing is sent
    double idLinhaProducao = 0;     // the production line chosen on the screen
    QString codigoBarraAtual;       // codigo_barra held from the last label or read
    QString sqlCarneComOsso;        // the company's SQL_CARNE_COM_OSSO; empty for the built-in one
    QString portaImpressora;        // the session's port
    // The label is made and its read registered now, but its job waits in the result (pendente)
    // for EnviarEtiquetaPendente: a weighing sends its labels only once it committed, so a
    // weighing rolled back leaves no label on a box that does not exist.
    bool adiaEnvio = false;
};

// A label made and not yet sent: the job, its port and the layout whose use it records.
struct EtiquetaPendente {
    QByteArray job;                 // empty: nothing to send (an empty label, the suppress flag)
    QString porta;
    double idLayout = 0;
};

struct ResultadoEtiqueta {
    bool imprimiuEtiqueta = false;  // a label text was made (or, printing off, the box's code known)
    bool registrou = false;         // the read was recorded
    bool enviou = false;            // the print file went to the port (its failures are messages)
    QString numeroEtiqueta;         // numero_etiqueta
    QString codigoBarra;            // codigo_barra
    std::optional<EtiquetaPendente> pendente;   // with adiaEnvio: the label to send after the commit
};

// Sends a held label (the messages of EnviarArquivoImpressora) and records its layout's use;
// true when the printer took it.
bool EnviarEtiquetaPendente(db::Connection &db, const EtiquetaPendente &etiqueta);

// Makes, registers and prints the label of a box shipped by weight. The confirmation calls it
// inside its transaction; `registra` is the read routine registering the box's code. Errors of
// making the label are shown (with the layout) and end in a result without registration.
ResultadoEtiqueta GerarEtiquetaPesagem(db::Connection &db, int empresa, const DadosEtiquetaPesagem &dados,
                                       const RegistraLeitura &registra);

// ---- GerarEtiquetaCaixaLida ----------------------------------------------------------------
// A box read at the scale with traceability labels: its label is made again from its own stock
// record, the read code registered and the label printed.
struct DadosCaixaLida {
    QString codBarra;               // the code read (CodBarra)
    QString numeroCaixa;            // the box number decoded from it (barcode layouts)
    double lote = 0;                // lot field (NumEdit1)
    double cliente = 0;             // current order's customer
    double sequencialPedido = 0;
    double ordemCarregamento = 0;
    double sequencialProdutoItem = 0;
    bool utilizaEtiquetaRast = true;
    bool imprimeAutomatico = true;
    bool naoImprimir = false;
    double idLinhaProducao = 0;
    QString sqlCarneComOsso;
    QString portaImpressora;
};
ResultadoEtiqueta GerarEtiquetaCaixaLida(db::Connection &db, int empresa, const DadosCaixaLida &dados,
                                         const RegistraLeitura &registra);

// ---- ReimprimirUltimaEtiqueta ----------------------------------------------------------------
struct DadosReimpressao {
    double tara = 0;                // tare field (NumEdit2)
    double lote = 0;                // lot field (NumEdit1)
    double idLinhaProducao = 0;
    int versaoControleEstoque = 1;
    double ordemCarregamento = 0;
    QString sqlCarneComOsso;
    QString portaImpressora;
};
// Reprints the label of the last box this user linked to an order of the company, whatever
// "Imprimir Etiqueta" says. Its use is not recorded.
ResultadoEtiqueta ReimprimirUltimaEtiqueta(db::Connection &db, int empresa, const DadosReimpressao &dados);

// ---- ImprimirEtiquetaGancheira ---------------------------------------------------------------
// Prints the hook-rack label of LAYOUT_GANCHEIRA through the layout's own statement.
ResultadoEtiqueta ImprimirEtiquetaGancheira(db::Connection &db, int empresa, double idGancheira, double idLinhaProducao,
                                            const QString &portaImpressora);

// ---- What every routine shares ----------------------------------------------------------------
// The label of one box: `codigo` the box (its number), sent to the port. For the timing of a
// weighing to the label's last byte (benchmark).
ResultadoEtiqueta EnviarEtiquetaCaixa(db::Connection &db, int empresa, const DadosEtiquetaPesagem &dados);

} // namespace korva::labels
