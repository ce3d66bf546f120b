/*
 * Turns the device settings stored for a workstation into one TParametrizacaoPeriferico record.
 * CarregarParametrosPeriferico runs a single query that joins the workstation row, its scale items
 * and the scale model, then converts each column of the row it reads through small local readers:
 * numbers are truncated or rounded, ports are normalised by NomePortaNormalizado, and parity and
 * flow-control text are mapped by ParidadeDoTexto and ControleFluxoDoTexto. The two text mappers
 * and the port normaliser are public, so other code can apply the same rules to values it reads
 * elsewhere. Nothing is cached, and every call queries again.
 */
#include "ParametrizacaoPeriferico.h"

#include "db/Query.h"
#include "host/DataModule.h"

#include <cmath>

namespace korva::devices {

// The text is compared after toUpper, so "par" and "Par" both give even parity. The accented
// "ÍMPAR" is the only odd spelling, so "IMPAR" without the accent falls through to space parity.
TParidadePeriferico ParidadeDoTexto(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == QLatin1String("NENHUM"))
        return ppNenhum;
    if (t == QLatin1String("PAR"))
        return ppPar;
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QLatin1String("MARCA"))
        return ppMarca;
    // Anything not matched above reaches this line, empty text included. So an unset column yields
    // ppEspaco, not the ppNenhum that the record starts with.
    return ppEspaco;
}

// "NENHUM" needs no case of its own because every unmatched value, empty included, gives cfNenhum.
// Lower-case "hardware" still matches after toUpper.
TControleFluxo ControleFluxoDoTexto(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == QLatin1String("HARDWARE"))
        return cfHardware;
    if (t == QLatin1String("SOFTWARE"))
        return cfSoftware;
    return cfNenhum;
}

QString NomePortaNormalizado(const QString &porta)
{
    // For example, "com3" becomes "COM3" while "/dev/ttyUSB0" comes back unchanged. An empty name
    // stays empty, since it does not start with '/' and upper-casing leaves it as it is.
    return porta.startsWith(u'/') ? porta : porta.toUpper();
}

namespace {

// The scale item (PBI) wins over the workstation row (P) wherever its own column is not null;
// the model (B) names the routine and fills the weighing-sequence settings the item leaves
// null. A workstation without items still gives its row (outer joins), as the default scale.
const char *const sqlParametros = R"(
SELECT /*ROTINASBALANCA*/
       P.ID_PARAMETRO_BALANCA,
       PBI.ID_PARAMETRO_BALANCA_ITEM,
       COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) AS NOME_MODELO_BALANCA,
       COALESCE(B.ROTINA, 'G') AS ROTINA,
       COALESCE(PBI.PORTA, P.PORTA) AS PORTA,
       COALESCE(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) AS BITS_SEGUNDOS,
       COALESCE(PBI.BITS_DADOS, P.BITS_DADOS) AS BITS_DADOS,
       COALESCE(PBI.BITS_PARADA, P.BITS_PARADA) AS BITS_PARADA,
       COALESCE(PBI.PARIDADE, P.PARIDADE) AS PARIDADE,
       COALESCE(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) AS CONTROLE_FLUXO,
       COALESCE(PBI.INICIO_STRING, P.INICIO_STRING) AS INICIO_STRING,
       COALESCE(PBI.FIM_STRING, P.FIM_STRING) AS FIM_STRING,
       COALESCE(PBI.TAMANHO_STRING, P.TAMANHO_STRING) AS TAMANHO_STRING,
       COALESCE(PBI.POSICOES_PESO, P.POSICOES_PESO) AS POSICOES_PESO,
       COALESCE(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) AS POSICOES_ESTAB,
       COALESCE(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) AS NUMERO_DECIMAIS,
       COALESCE(PBI.CASAS_DECIMAIS_ARREDONDA_PESO, P.CASAS_DECIMAIS_ARREDONDA_PESO) AS CASAS_DECIMAIS_ARREDONDA_PESO,
       COALESCE(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) AS CARACTER_ESTAB,
       COALESCE(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) AS CARACTER_ZERADA,
       COALESCE(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) AS MASCARA_STRING_PESO,
       COALESCE(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) AS QUANTIDADE_VERIFICACAO_PESO,
       COALESCE(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) AS VARIACAO_VERIFICACAO_PESO,
       COALESCE(PBI.INTERVALO_PESO, P.INTERVALO_PESO) AS INTERVALO_PESO,
       COALESCE(PBI.SLEEP, P.SLEEP) AS SLEEP,
       COALESCE(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) AS ARMAZENA_BUFFER,
       COALESCE(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) AS UTILIZA_ESTABILIZACAO_BALANCA,
       COALESCE(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) AS FORMA_ENVIO_PESO,
       COALESCE(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) AS POSICAO_INICIO_SEQ_PESAGEM,
       COALESCE(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) AS TAMANHO_SEQ_PESAGEM,
       COALESCE(PBI.TAMANHO_BUFFER, 0) AS TAMANHO_BUFFER,
       PBI.COMUNICACAO, PBI.IP, PBI.IP_PORTA, PBI.DETECTAR_PORTA_SERIAL,
       PBI.COMANDO_LEITURA_BALANCA, PBI.PROTOCOLO_CAPTURA_PESO,
       P.UTILIZA_ESTABILIZACAO_BALANCAO, P.TERMINAL_SEM_PORTA_SERIAL, P.TERMINAL_DIF,
       P.TROCAR_PROD_BALANCA_ZERADA, P.UTILIZA_RFID, P.JANELA_PESO_MS,
       P.USA_SPOOL_IMPRESSAO_ETIQUETA, P.PORTA_IMPRESSORA_1, P.PORTA_IMPRESSORA_2,
       P.PORTA_LEITOR, P.TIPO_LEITOR, P.STRING_INICIO_LEITOR, P.STRING_FIM_LEITOR,
       P.BITS_SEGUNDOS_LEITOR, P.BITS_DADOS_LEITOR, P.BITS_PARADA_LEITOR, P.PARIDADE_LEITOR,
       P.CONTROLE_FLUXO_LEITOR, P.ENVIAR_FEEDBACK_LEITOR_SERIAL,
       P.ATIVA_LEITOR_2, P.PORTA_LEITOR_2, P.TIPO_LEITOR_2, P.STRING_INICIO_LEITOR_2, P.STRING_FIM_LEITOR_2,
       P.TAMANHO_STRING_LEITOR_2, P.BITS_SEGUNDOS_LEITOR_2, P.BITS_DADOS_LEITOR_2, P.BITS_PARADA_LEITOR_2,
       P.PARIDADE_LEITOR_2, P.CONTROLE_FLUXO_LEITOR_2, P.ENV_FEEDBACK_LEITOR_SERIAL_2,
       P.UTILIZA_LEITOR_PH, P.PORTA_LEITOR_PH, P.TIPO_LEITOR_PH, P.STRING_INICIO_LEITOR_PH, P.STRING_FIM_LEITOR_PH,
       P.TAMANHO_STRING_LEITOR_PH, P.TAMANHO_MEDICAO_PH, P.POSICAO_INICIO_MEDICAO_PH, P.NUMERO_DECIMAIS_MEDICAO_PH,
       P.BITS_SEGUNDOS_LEITOR_PH, P.BITS_DADOS_LEITOR_PH, P.BITS_PARADA_LEITOR_PH, P.PARIDADE_LEITOR_PH,
       P.CONTROLE_FLUXO_LEITOR_PH,
       P.EQUIP_CLAS_UTILIZA, P.EQUIP_CLAS_CONFIRMACAO_AUTO, P.EQUIP_CLAS_PORTA, P.EQUIP_CLAS_BITS_SEGUNDOS,
       P.EQUIP_CLAS_BITS_DADOS, P.EQUIP_CLAS_BITS_PARADA, P.EQUIP_CLAS_PARIDADE, P.EQUIP_CLAS_CONTROLE_FLUXO,
       P.EQUIP_CLAS_CARC_INI_STR, P.EQUIP_CLAS_CARC_FIM_STR, P.EQUIP_CLAS_INICIO_TOUCINHO,
       P.EQUIP_CLAS_TAMANHO_TOUCINHO, P.EQUIP_CLAS_INICIO_LOMBO, P.EQUIP_CLAS_TAMANHO_LOMBO,
       P.EQUIP_CLAS_INICIO_PCM, P.EQUIP_CLAS_TAMANHO_PCM
  FROM KORVA_PCP.PARAMETRO_BALANCA P
  LEFT JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA
  LEFT JOIN KORVA_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA
 WHERE P.ESTACAO = :ESTACAO
   AND P.CODIGO_EMPRESA = :EMPRESA
   AND (   (:ID_ITEM = 0 AND (PBI.PADRAO = 1 OR PBI.PADRAO IS NULL))
        OR (:ID_ITEM <> 0 AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ID_ITEM))
 ORDER BY PBI.PADRAO DESC NULLS LAST, PBI.ID_PARAMETRO_BALANCA_ITEM
)";

} // namespace

// With :ID_ITEM 0 the WHERE keeps items whose PADRAO is 1 or null, or the workstation row alone
// when it has no items. ORDER BY PADRAO DESC NULLS LAST puts an item marked 1 ahead of null ones,
// and ties go to the lowest item id. With a non-zero id only that item qualifies, so a workstation
// without that item gives no row.
TParametrizacaoPeriferico CarregarParametrosPeriferico(int empresa, const QString &estacao, qint64 idParametroBalancaItem)
{
    TParametrizacaoPeriferico r;
    db::Query q(host::Database1(), QString::fromUtf8(sqlParametros));
    // The station is bound in upper case, so it matches only ESTACAO values stored in upper case,
    // whatever case the caller passes.
    q.bind(QStringLiteral("ESTACAO"), estacao.toUpper());
    q.bind(QStringLiteral("EMPRESA"), empresa);
    q.bind(QStringLiteral("ID_ITEM"), idParametroBalancaItem);
    q.open();
    // With no row, the record goes back with every default: Parametrizado false,
    // UtilizaEstabilizacaoBalanca 1 and JanelaPesoMs 2000.
    if (q.isEmpty())
        return r;

    // inteiro and curto convert by truncating toward zero, so a stored 7.9 becomes 7 and -7.9
    // becomes -7. Only inteiroArredondado rounds.
    const auto inteiro = [&](const char *c) { return int(q.number(QLatin1String(c))); };
    const auto curto = [&](const char *c) { return qint16(q.number(QLatin1String(c))); };
    const auto real = [&](const char *c) { return q.number(QLatin1String(c)); };
    // Whole numbers read from a decimal column round as the host's field access did (to even).
    const auto inteiroArredondado = [&](const char *c) { return std::nearbyint(q.number(QLatin1String(c))); };
    const auto texto = [&](const char *c) { return q.text(QLatin1String(c)); };
    // Every port column below goes through the same rule: Windows names are upper-cased and
    // absolute paths are kept as written.
    const auto porta = [&](const char *c) { return NomePortaNormalizado(q.text(QLatin1String(c))); };
    // sim is true only for exactly 1; a stored 2 or -1 reads as false.
    const auto sim = [&](const char *c) { return q.number(QLatin1String(c)) == 1; };

    // Parametrizado is set only on this path, after a row was found, so callers can tell real
    // settings from the defaults.
    r.Parametrizado = true;
    r.ArmazenaBuffer = sim("ARMAZENA_BUFFER");
    // The name comes from the scale model, or from the workstation's BALANCA column when the item
    // has no model. The query already turns a missing model routine into 'G'.
    r.Balanca = texto("NOME_MODELO_BALANCA").toUpper();
    r.TipoRotinaBalanca = texto("ROTINA").toUpper();
    r.PortaComunicacao = porta("PORTA");
    r.TempoEspera = inteiro("SLEEP");
    // Only the first character is kept, so "ST" gives "S"; an empty column stays empty.
    r.CaracterEstab = texto("CARACTER_ESTAB").left(1);
    r.CaracterOsc = texto("CARACTER_ZERADA").left(1);
    r.MascaraStringPeso = texto("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = inteiro("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = inteiro("UTILIZA_ESTABILIZACAO_BALANCAO");
    // The query coalesces TAMANHO_BUFFER to 0 and has no workstation fallback for it, so a
    // workstation without items always gets 0 here.
    r.TamanhoBuffer = inteiro("TAMANHO_BUFFER");
    r.TamanhoString = inteiro("TAMANHO_STRING");
    r.NumeroDecimais = inteiro("NUMERO_DECIMAIS");
    r.CaracterInicio = inteiro("INICIO_STRING");
    r.CaracterFim = inteiro("FIM_STRING");
    r.PosicoesInicioPeso = inteiro("POSICOES_PESO");
    r.PosicoesInicioEstab = inteiro("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = inteiro("QUANTIDADE_VERIFICACAO_PESO");
    // Ties round to even, so 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3. The result stays a double.
    r.VariacaoVerificacaoPeso = inteiroArredondado("VARIACAO_VERIFICACAO_PESO");
    r.BitsSegundos = inteiro("BITS_SEGUNDOS");
    r.BitsDados = inteiro("BITS_DADOS");
    // The stop bits keep their fraction, so a stored 1.5 reaches bitsParadaSerial unchanged.
    r.BitsParada = real("BITS_PARADA");
    r.Paridade = ParidadeDoTexto(texto("PARIDADE"));
    r.ControleFluxo = ControleFluxoDoTexto(texto("CONTROLE_FLUXO"));
    r.IntervaloPeso = inteiro("INTERVALO_PESO");

    // The reader, second reader, pH reader, printing, RFID and classification fields are selected
    // from the workstation row only. They are the same whichever scale item was chosen.
    r.PortaComunicacaoLeitor = porta("PORTA_LEITOR");
    r.TipoLeitor = texto("TIPO_LEITOR");
    r.StringInicioLeitor = texto("STRING_INICIO_LEITOR");
    r.StringFimLeitor = texto("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = inteiro("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = inteiro("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = ParidadeDoTexto(texto("PARIDADE_LEITOR"));
    r.ControleFluxoLeitor = ControleFluxoDoTexto(texto("CONTROLE_FLUXO_LEITOR"));
    r.EnviarFeedBackLeitorSerial = inteiro("ENVIAR_FEEDBACK_LEITOR_SERIAL");

    // These three come from the item, else from the scale model, and never from the workstation
    // row.
    r.FormaEnvioPeso = inteiro("FORMA_ENVIO_PESO");
    r.PosicaoInicioIndicadorPesagem = inteiro("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = inteiro("TAMANHO_SEQ_PESAGEM");

    r.AtivaLeitor2 = inteiro("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = porta("PORTA_LEITOR_2");
    r.TipoLeitor2 = texto("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = texto("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = texto("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = inteiro("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = inteiro("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real("BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = ParidadeDoTexto(texto("PARIDADE_LEITOR_2"));
    r.ControleFluxoLeitor2 = ControleFluxoDoTexto(texto("CONTROLE_FLUXO_LEITOR_2"));
    r.EnviarFeedBackLeitorSerial2 = inteiro("ENV_FEEDBACK_LEITOR_SERIAL_2");

    r.PortaComunicacaoLeitorPH = porta("PORTA_LEITOR_PH");
    r.TipoLeitorPH = texto("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = inteiro("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = inteiro("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = ParidadeDoTexto(texto("PARIDADE_LEITOR_PH"));
    r.ControleFluxoLeitorPH = ControleFluxoDoTexto(texto("CONTROLE_FLUXO_LEITOR_PH"));
    r.TerminalPossuiLeitorPH = inteiro("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = texto("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = texto("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = inteiro("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = inteiro("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = inteiro("NUMERO_DECIMAIS_MEDICAO_PH");

    r.UsaSpoolImpressaoEtiqueta = sim("USA_SPOOL_IMPRESSAO_ETIQUETA");
    r.TerminalSemPortaSerial = inteiro("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = inteiro("UTILIZA_RFID");

    r.EquipClasConfirmacaoAuto = sim("EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = texto("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = texto("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = porta("EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = inteiro("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = inteiro("EQUIP_CLAS_BITS_DADOS");
    // Unlike the other stop-bit fields, this one is rounded to a whole number first: 1.5 becomes 2
    // and 1 stays 1. So one and a half never reaches bitsParadaSerial for the classification
    // device.
    r.EquipClasBitsParada = inteiroArredondado("EQUIP_CLAS_BITS_PARADA");
    r.EquipClasParidade = ParidadeDoTexto(texto("EQUIP_CLAS_PARIDADE"));
    r.EquipClasControleFluxo = ControleFluxoDoTexto(texto("EQUIP_CLAS_CONTROLE_FLUXO"));
    r.PosicaoInicialToucinho = curto("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = curto("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = curto("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = curto("EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = curto("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = curto("EQUIP_CLAS_TAMANHO_PCM");

    // COMANDO_LEITURA_BALANCA, PROTOCOLO_CAPTURA_PESO, COMUNICACAO, IP, IP_PORTA and
    // DETECTAR_PORTA_SERIAL come from the item alone, with no workstation fallback.
    // PROTOCOLO_CAPTURA_PESO fills both protocol fields.
    r.ComandoLeituraPrix = curto("COMANDO_LEITURA_BALANCA");
    r.protocoloBalancaPrix = curto("PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = curto("TROCAR_PROD_BALANCA_ZERADA");
    r.protocoloCapturaPeso = curto("PROTOCOLO_CAPTURA_PESO");
    r.portaImpressora1 = texto("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = texto("PORTA_IMPRESSORA_2");
    r.balancaComunicacao = texto("COMUNICACAO");
    r.balancaIP = texto("IP");
    r.balancaIpPorta = inteiro("IP_PORTA");
    r.terminalDIF = curto("TERMINAL_DIF");
    r.detectar_porta_serial = curto("DETECTAR_PORTA_SERIAL");
    // The two ids tell the caller which workstation row and which item the settings came from.
    // With :ID_ITEM 0, this is how a caller learns which item was taken as the default.
    r.id_parametro_balanca_item = qint64(q.number(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")));
    r.id_parametro_balanca = qint64(q.number(QStringLiteral("ID_PARAMETRO_BALANCA")));
    r.JanelaPesoMs = qint64(q.number(QStringLiteral("JANELA_PESO_MS")));
    return r;
}

} // namespace korva::devices
