// Feeds random scale settings and random bytes to the frame parser, the network frame cutting,
// the fixed routines' frame readers, the serial packet splitter and the scale's state machine,
// and checks what must hold whatever came in: a skipped frame changes nothing, weights are
// finite, frames are as long as the settings say, packets carry their start and stop, and the
// state machine lights the lamp and asks for a confirmation only for a weight it may offer.
//
// Input: 12 setting bytes (start and end character, stability position, weight position and
// length, decimals, stability mode, checks, frame length, protocol/automatic/routine flags,
// tare and limit), then the bytes the scale sends; byte 0x00 splits them into reads.
#include "devices/QuadrosBalanca.h"
#include "devices/SeparadorPacotes.h"
#include "devices/TBalanca.h"
#include "loadout/pesagem/LeituraBalanca.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva::devices;
using namespace korva::loadout;

namespace {

void exige(bool condicao, const char *regra)
{
    if (condicao)
        return;
    std::fprintf(stderr, "balança violou \"%s\"\n", regra);
    std::abort();
}

const QDateTime t0(QDate(2026, 1, 5), QTime(8, 0));

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    constexpr size_t cabecalho = 12;
    if (tamanho < cabecalho)
        return 0;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.CaracterInicio = dados[0] % 4 == 0 ? 0 : 2;
    p.CaracterFim = dados[1] % 4 == 0 ? 0 : 13;
    p.PosicoesInicioEstab = int(int8_t(dados[2])) % 12;
    p.PosicoesInicioPeso = int(int8_t(dados[3])) % 12;
    p.TamanhoString = int(int8_t(dados[4])) % 10;
    p.NumeroDecimais = dados[5] % 5;
    p.UtilizaEstabilizacaoBalanca = dados[6] % 3;
    p.QuantidadeVerificacaoPeso = dados[7] % 5;
    p.TamanhoBuffer = dados[8] % 4 == 0 ? 0 : dados[8] % 30;
    p.protocoloBalancaPrix = dados[9] & 1;
    p.CaracterEstab = QStringLiteral("S");
    p.CaracterOsc = QStringLiteral("M");
    p.balancaComunicacao = (dados[9] & 2) ? QStringLiteral("I") : QStringLiteral("S");
    static const char *const rotinas[] = {"GENERICA", "LIDER", "TOLEDO", "DIGITRON"};
    const int rotina = (dados[9] >> 2) & 3;
    p.Balanca = QString::fromLatin1(rotinas[rotina]);
    p.TipoRotinaBalanca = rotina == 0 ? QStringLiteral("G") : QStringLiteral("F");
    ContextoPesagem ctx;
    ctx.pesagemAtiva = ctx.produtoCarregado = ctx.produtoInformado = ctx.modoBalanca = ctx.temLinhaProducao = true;
    ctx.codigoProduto = 1;
    ctx.lote = 1;
    ctx.pesaAutomatico = dados[9] & 16;
    ctx.DESAB_ESTABILIZACAO_PESAGEM = (dados[9] & 32) ? 1 : 0;
    ctx.valorTara = dados[10] / 10.0;
    ctx.LIMITE_PESO = dados[11] / 10.0;

    const QByteArray corpo(reinterpret_cast<const char *>(dados + cabecalho), qsizetype(tamanho - cabecalho));
    const QList<QByteArray> leituras = corpo.split('\0');

    // The parser alone.
    TBalanca b;
    ConfigurarObjBalanca(b, p);
    for (const QByteArray &l : leituras) {
        const QString texto = QString::fromLatin1(l);
        const double peso = b.Peso();
        const bool estavel = b.PesoEstavel();
        const int vezes = b.QuantidadeVezesPesoVerificado;
        if (!b.processarString(texto)) {
            exige(b.Peso() == peso && b.PesoEstavel() == estavel && b.QuantidadeVezesPesoVerificado == vezes,
                  "a skipped frame changes nothing");
        } else {
            exige(std::isfinite(b.Peso()), "weights finite");
            exige(b.LerPeso(texto).has_value(), "a parsed frame has a weight");
        }
        const int comprimento = p.TamanhoBuffer > 0 ? p.TamanhoBuffer : 25;
        for (std::optional<QString> q = b.geraStringLeitura(texto); q; q = b.geraStringLeitura({}))
            exige(q->size() == comprimento, "network frames as long as the settings say");
        exige(b.bufferRecebido().size() <= 200, "receive buffer bounded");

        for (const LeituraFixa &f : {LerQuadroLider(texto, p), LerQuadroToledo(texto, p), LerQuadroDigitron(texto, p),
                                     LerQuadroSemEstabilizacao(texto, p)}) {
            exige(!f.pesoMostrado || std::isfinite(*f.pesoMostrado), "fixed readings finite");
            exige(!f.pesoEstavel || std::isfinite(*f.pesoEstavel), "fixed stable readings finite");
            exige(f.quadroValido || (!f.pesoMostrado && !f.pesoEstavel), "no reading without a frame");
        }
        const QString valor = RetornaValor(QChar(2), QChar(13), texto);
        exige(valor.isEmpty() || (valor.front() == QChar(2) && valor.back() == QChar(13)), "RetornaValor frames");
        if (const auto w = PesoDoArquivo(texto))
            exige(std::isfinite(*w), "file weights finite");
    }

    // The serial packet splitter.
    SeparadorPacotes s;
    s.setInicio(p.CaracterInicio ? QByteArray(1, char(p.CaracterInicio)) : QByteArray());
    s.setFim(p.CaracterFim ? QByteArray(1, char(p.CaracterFim)) : QByteArray());
    for (const QByteArray &l : leituras)
        for (const QByteArray &pacote : s.alimenta(l)) {
            exige(s.inicio().isEmpty() || pacote.startsWith(s.inicio()), "packets begin with the start string");
            exige(s.fim().isEmpty() || pacote.endsWith(s.fim()), "packets end with the stop string");
            exige(pacote.size() <= SeparadorPacotes::tamanhoMaximo + 1 || (s.inicio().isEmpty() && s.fim().isEmpty()),
                  "packets bounded");
        }

    // The state machine: the lamp only for a weight it may offer, a confirmation only with it.
    LeituraBalanca m;
    m.Configurar(p);
    m.Nova_Pesagem = true;
    QDateTime agora = t0;
    int confirmando = 0;
    for (const QByteArray &l : leituras) {
        agora = agora.addMSecs(100);
        if (!l.isEmpty() && l.front() == 'C' && confirmando == 0) {
            m.inicioConfirmacao();
            confirmando = 1;
        } else if (!l.isEmpty() && l.front() == 'F' && confirmando == 1) {
            m.fimConfirmacao(l.size() > 1);
            confirmando = 0;
        }
        const bool armadaAntes = m.Nova_Pesagem;
        const MostradorBalanca r = m.ProcessarLeituraBalanca(l, ctx, agora);
        exige(!r.LedConfirma || r.B_ConfirmaHabilitado, "lamp on only with confirm enabled");
        exige(!confirmando || armadaAntes || !m.Nova_Pesagem, "nothing re-arms during a confirmation");
        exige(!confirmando || !r.confirmarAgora, "no confirmation during a confirmation");
        if (r.confirmarAgora) {
            exige(ctx.pesaAutomatico && r.LedConfirma && !m.Nova_Pesagem, "automatic confirmation only of a lit weight");
            exige(rotina == 1 || std::llround(m.peso_liquido_estabilizado * 1000) > 1000,
                  "automatic confirmation above 1 kg net (LIDER has no such rule)");
            exige(m.peso_bruto_estabilizado >= ctx.LIMITE_PESO && m.peso_bruto_estabilizado > 0,
                  "automatic confirmation of a loaded scale");
        }
        exige(!m.pesoValido(agora) || r.LedConfirma, "a valid weight has its lamp on");
        exige(!m.pesoValido(agora.addMSecs(m.janelaMs() + 1)) || ctx.DESAB_ESTABILIZACAO_PESAGEM == 1,
              "no weight past the window");
    }
    return 0;
}
