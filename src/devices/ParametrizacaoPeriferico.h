#pragma once

#include <QString>
#include <QtGlobal>

namespace korva::devices {

enum TParidadePeriferico : quint8 { ppNenhum = 0, ppPar = 1, ppImpar = 2, ppMarca = 3, ppEspaco = 4 };
enum TControleFluxo : quint8 { cfNenhum = 0, cfHardware = 1, cfSoftware = 2 };

// Parity from the workstation's text: "NENHUM", "PAR", "ÍMPAR", "MARCA" (any case); anything
// else, empty or null included, is space parity.
TParidadePeriferico ParidadeDoTexto(const QString &texto);
// Flow control from "NENHUM", "HARDWARE", "SOFTWARE" (any case); anything else is none.
TControleFluxo ControleFluxoDoTexto(const QString &texto);

// Port names are kept upper case as the workstation rows hold Windows names, except an
// absolute Linux path, which is kept exactly as written.
QString NomePortaNormalizado(const QString &porta);

// The device settings of one workstation and one of its scales: the default scale's serial
// and frame settings (the scale item's own value where it has one, else the workstation's),
// the readers, the pH reader, the classification device and the label-printer ports. A value
// copied whole between holders. Defaults are the values when no row is found.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    int TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    int UtilizaEstabilizacaoBalanca = 1;
    int UtilizaEstabilizacaoBalancao = 1;
    int TamanhoBuffer = 0;
    int TamanhoString = 0;
    int NumeroDecimais = 0;
    int CaracterInicio = 0;
    int CaracterFim = 0;
    int PosicoesInicioPeso = 0;
    int PosicoesInicioEstab = 0;
    int QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    int BitsSegundos = 0;
    int BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    int IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    int BitsSegundosLeitor = 0;
    int BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    int EnviarFeedBackLeitorSerial = 0;
    int FormaEnvioPeso = 0;
    int PosicaoInicioIndicadorPesagem = 0;
    int TamanhoIndicadorPesagem = 0;
    int AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    int BitsSegundosLeitor2 = 0;
    int BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    int EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    int BitsSegundosLeitorPH = 0;
    int BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    int TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    int TamanhoMedicaoPH = 0;
    int PosicaoInicioMedicaoPH = 0;
    int NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    int TerminalSemPortaSerial = 0;
    int utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    int EquipClasBitsSegundos = 0;
    int EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    qint16 PosicaoInicialToucinho = 0;
    qint16 TamanhoToucinho = 0;
    qint16 PosicaoInicialLombo = 0;
    qint16 TamanhoLombo = 0;
    qint16 PosicaoCarneMagra = 0;
    qint16 TamanhoCarneMagra = 0;
    qint16 ComandoLeituraPrix = 0;
    qint16 protocoloBalancaPrix = 0;
    qint16 trocarProdBalancaZerada = 0;
    qint16 protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;   // "S" serial, "I" network
    QString balancaIP;
    // The network scale's TCP port exactly as stored: any value is kept here and checked
    // (1 to 65535) when the socket is opened, so a port above 32767 works and a bad one is
    // refused with a message instead of wrapping round.
    int balancaIpPorta = 0;
    qint16 terminalDIF = 0;
    qint16 detectar_porta_serial = 0;
    qint64 id_parametro_balanca_item = 0;
    qint64 id_parametro_balanca = 0;
    // How long (ms) a stable weight serves a confirmation after the last frame that confirmed
    // it; 0 turns the rule off. The workstation row's value (2000 without a row).
    qint64 JanelaPesoMs = 2000;
};

// The device settings of the workstation for a company and one of its scale items (0: the
// default scale, the item whose PADRAO is 1 or null). Without a workstation row (or without
// that item) the record keeps its defaults and Parametrizado is false. Runs on the library's
// connection.
TParametrizacaoPeriferico CarregarParametrosPeriferico(int empresa, const QString &estacao, qint64 idParametroBalancaItem);

} // namespace korva::devices
