/*
 * Turns scale input (serial frames, network reads, or the first line of the scale file) into the
 * gross and net figures to show and, when the readings agree, a confirmable weight.
 * ProcessarLeituraBalanca filters on the screen context and cuts network reads into frames.
 * processaQuadro then sends each frame to the generic parser, to a fixed LIDER, TOLEDO or DIGITRON
 * routine, or to the unstabilised routine; ComPortTavrinTimer handles the file. All of them share
 * m_mostrador, Nova_Pesagem, nPeso1..3 and the kept frames, and only confirmavel lights the lamp
 * and snapshots the frames behind the weight. pesoValido ages that weight against m_janelaMs,
 * while inicioConfirmacao and fimConfirmacao bracket a confirmation.
 */
#include "LeituraBalanca.h"

#include "devices/PastaTrabalho.h"
#include "host/Seams.h"

#include <QtMath>
#include <algorithm>

namespace korva::loadout {

using devices::formataPeso;
using devices::LeituraFixa;

namespace {

// Weights compared in grams: a net of exactly 1.000 kg must not pass as 1.0000000001.
qint64 gramas(double kg)
{
    // Rounds to the nearest gram, so 1.2344 kg gives 1234 and 1.2346 kg gives 1235.
    return qRound64(kg * 1000.0);
}

// guardaQuadro drops the oldest frame past this count, so a long stable run keeps only its last 16
// frames.
constexpr int maxQuadros = 16;   // frames kept behind one reading

} // namespace

LeituraBalanca::LeituraBalanca() = default;

void LeituraBalanca::Configurar(const devices::TParametrizacaoPeriferico &parametro)
{
    m_parametro = parametro;
    // Fixed routines ('F') decode frames with their own devices::LerQuadro* functions, so only the
    // other routines need objBalanca configured.
    if (m_parametro.TipoRotinaBalanca != QLatin1String("F"))
        devices::ConfigurarObjBalanca(objBalanca, m_parametro);
    // Readings taken under the previous parameters are dropped; Nova_Pesagem keeps its value.
    Invalida(MotivoInvalidacao::TrocaBalanca);
}

// --- helpers ---------------------------------------------------------------------------------

void LeituraBalanca::mostra(double bruto, double liquido, int digitosInteiros, int casas)
{
    // Only the figures change here; the weight that may be recorded is set apart by confirmavel,
    // so the shown weight can differ from it.
    m_mostrador.Label22 = formataPeso(bruto, casas, digitosInteiros);
    m_mostrador.Label24 = formataPeso(liquido, casas, digitosInteiros);
}

void LeituraBalanca::apaga()
{
    // Clearing the timestamp and the snapshot keeps pesoValido false and quadrosDoPeso empty until
    // confirmavel runs again.
    m_mostrador.LedConfirma = false;
    m_mostrador.B_ConfirmaHabilitado = false;
    m_ultimoConfirmador = {};
    m_quadrosDoPeso.clear();
}

// An unloaded scale makes a new weighing possible, except while a confirmation runs: its own
// dialogs let frames through, and the load being recorded must not be offered again.
void LeituraBalanca::rearma(const ContextoPesagem &ctx, double g)
{
    if (confirmando())
        return;
    // The g <= 0 test also catches an empty scale when LIMITE_PESO is 0. Example: with LIMITE_PESO
    // 5, a reading of 3.2 re-arms and a reading of 5 does not.
    if (g <= 0 || g < ctx.LIMITE_PESO)
        Nova_Pesagem = true;
}

void LeituraBalanca::reiniciaLeituras()
{
    objBalanca.reinicia();
    // The distinct sentinels 1, 2, 3 make the equality checks fail until real readings fill all
    // the compared slots.
    nPeso1 = 1;
    nPeso2 = 2;
    nPeso3 = 3;
    contadorLider = contadorToledo = contadorDigitron = contadorArquivo = 0;
    m_bufferFixo.clear();
    m_quadros.clear();
}

void LeituraBalanca::guardaQuadro(const QByteArray &bruto, const QDateTime &agora, std::optional<double> p, bool estavel)
{
    // The frames since the reading last changed: those are what made it stable.
    if (!m_quadros.isEmpty() && m_quadros.last().peso != p)
        m_quadros.clear();
    // Each frame is tagged with the current scale row; FonteBalanca reports that row as the scale
    // id.
    m_quadros.append({bruto, agora, p, estavel, m_parametro.id_parametro_balanca_item});
    while (m_quadros.size() > maxQuadros)
        m_quadros.removeFirst();
}

void LeituraBalanca::confirmavel(double bruto, const ContextoPesagem &ctx, const QDateTime &agora)
{
    peso_bruto_estabilizado = bruto;
    peso_liquido_estabilizado = bruto - ctx.valorTara;
    if (ctx.origemOp == QLatin1String("T"))
        peso = peso_liquido_estabilizado;
    m_mostrador.LedConfirma = true;
    m_mostrador.B_ConfirmaHabilitado = true;
    // This timestamp starts the freshness window that pesoValido checks.
    m_ultimoConfirmador = agora;
    // A copy is taken, so frames arriving later do not change the record of the offered weight.
    m_quadrosDoPeso = m_quadros;
}

void LeituraBalanca::novoEvento()
{
    // The per-event outputs are reset so that a flag raised by one event is not acted on again by
    // the next; nullopt leaves the label button as it is.
    m_mostrador.B_UltimaEtiqueta.reset();
    m_mostrador.confirmarAgora = false;
    m_mostrador.confirmarArquivo = false;
    m_mostrador.mostrarPesoConfirmado = false;
}

// --- frames ----------------------------------------------------------------------------------

const MostradorBalanca &LeituraBalanca::ProcessarLeituraBalanca(const QByteArray &recebido, const ContextoPesagem &ctx,
                                                                const QDateTime &agora)
{
    novoEvento();
    // 1. Radio-tag workstations weigh only after a tag was read.
    if (ctx.terminal_utiliza_rfid && !ctx.LeuTag)
        return m_mostrador;
    const QString texto = QString::fromLatin1(recebido);
    // "I" selects network communication, where one read may hold partial or several frames.
    const bool rede = m_parametro.balancaComunicacao == QLatin1String("I");
    const bool generica = m_parametro.TipoRotinaBalanca != QLatin1String("F");

    // 2. A network read may hold a piece of a frame, or several: only complete frames go on.
    QStringList quadros;
    if (rede) {
        // Stamped on every network read, even one that completes no frame.
        objBalanca.UltimaLeituraBalanca = agora;
        if (generica && !semEstabilizacao(ctx)) {
            // The parser accumulates the text; later calls with empty text drain any further
            // complete frames until it returns nullopt.
            for (std::optional<QString> q = objBalanca.geraStringLeitura(texto); q; q = objBalanca.geraStringLeitura({}))
                quadros.append(*q);
        } else {
            quadros = cortaPorFim(texto);
        }
    } else {
        // A serial frame already arrives whole from the packet splitter.
        quadros.append(texto);
    }

    // 3.
    if (ctx.Estorno || !ctx.temLinhaProducao || !m_parametro.Parametrizado || m_parametro.TerminalSemPortaSerial != 0)
        return m_mostrador;
    // The checks above come after the cutting, so fragments keep feeding the buffers during a
    // reversal and later frames stay aligned.
    for (const QString &q : quadros)
        processaQuadro(q, q.toLatin1(), ctx, agora);
    return m_mostrador;
}

bool LeituraBalanca::semEstabilizacao(const ContextoPesagem &ctx) const
{
    // With automatic weighing on, the stabilised routines run even when the company disables
    // stabilisation.
    return ctx.DESAB_ESTABILIZACAO_PESAGEM == 1 && !ctx.pesaAutomatico;
}

// Network frames of the fixed routines and of the unstabilised reading: everything up to each
// end character, the rest kept for the next read.
QStringList LeituraBalanca::cortaPorFim(const QString &texto)
{
    // An end character of 0 or below makes the whole read one frame, with nothing buffered.
    if (m_parametro.CaracterFim <= 0)
        return {texto};
    m_bufferFixo += texto;
    QStringList quadros;
    const QChar fim(m_parametro.CaracterFim);
    for (qsizetype f = m_bufferFixo.indexOf(fim); f >= 0; f = m_bufferFixo.indexOf(fim)) {
        // Each frame keeps its end character.
        quadros.append(m_bufferFixo.left(f + 1));
        m_bufferFixo.remove(0, f + 1);
    }
    // A tail without an end character is cut to its last 200 characters, dropping the oldest.
    if (m_bufferFixo.size() > 200)
        m_bufferFixo = m_bufferFixo.right(200);
    return quadros;
}

void LeituraBalanca::processaQuadro(const QString &texto, const QByteArray &bruto, const ContextoPesagem &ctx,
                                    const QDateTime &agora)
{
    // 4.
    if (semEstabilizacao(ctx)) {
        // This path returns before the traceability check of step 5, so it runs without a typed
        // product.
        PesagemSemEstabilizacao(texto, bruto, ctx, agora);
        return;
    }
    // Clearing the flag makes pesoValido apply the window again.
    m_semEstabilizacao = false;
    // 5.
    if (ctx.modoBalanca && ctx.UTILIZA_ETIQUETA_RAST == 1 && !ctx.produtoInformado)
        return;
    // 6.
    if (m_parametro.TipoRotinaBalanca != QLatin1String("F"))
        PesagemGenerica(texto, bruto, ctx, agora);
    else if (m_parametro.Balanca == QLatin1String("LIDER"))
        PesagemLider(texto, bruto, ctx, agora);
    else if (m_parametro.Balanca == QLatin1String("TOLEDO"))
        PesagemToledo(texto, bruto, ctx, agora);
    else if (m_parametro.Balanca == QLatin1String("DIGITRON"))
        PesagemDigitron(texto, bruto, ctx, agora);
}

void LeituraBalanca::PesagemGenerica(const QString &texto, const QByteArray &bruto, const ContextoPesagem &ctx,
                                     const QDateTime &agora)
{
    // 1. Weighing off or no product: nothing is shown, but an unloaded scale still re-arms.
    if (!ctx.pesagemAtiva || !ctx.produtoCarregado) {
        // The frame is still parsed so that an unloaded scale can re-arm Nova_Pesagem while
        // nothing is shown.
        if (objBalanca.processarString(texto))
            rearma(ctx, objBalanca.Peso());
        return;
    }
    // 2. A frame that does not parse changes nothing at all.
    if (!objBalanca.processarString(texto))
        return;
    const double g = objBalanca.Peso();
    const double n = g - ctx.valorTara;
    const bool estavel = objBalanca.PesoEstavel();
    // The frame is kept before its stability is judged, so unstable frames also break the run when
    // the weight moves.
    guardaQuadro(bruto, agora, g, estavel);
    mostra(g, n);
    // The label button is enabled only for a gross of exactly zero.
    m_mostrador.B_UltimaEtiqueta = g == 0;
    if (!estavel) {
        // 5.
        apaga();
        if (!Nova_Pesagem)
            rearma(ctx, g);
        return;
    }
    // 3. A stable light load (or an empty scale) is never confirmed itself: it unloads.
    if (g <= 0 || g < ctx.LIMITE_PESO) {
        rearma(ctx, g);
        apaga();
        return;
    }
    // 4.
    if (!Nova_Pesagem || gramas(n) <= 1000 || confirmando()) {
        apaga();
        return;
    }
    // Reached only with a stable load at or over the limit, an armed Nova_Pesagem, no running
    // confirmation and a net over 1000 g. A net of 1.0006 kg rounds to 1001 g and passes; 1.0004
    // kg rounds to 1000 g and fails.
    confirmavel(g, ctx, agora);
    if (ctx.pesaAutomatico) {
        // Nova_Pesagem is cleared before the screen presses confirm, so the next stable frame does
        // not ask again.
        Nova_Pesagem = false;
        m_mostrador.confirmarAgora = true;
    }
}

// The stable-reading part the fixed routines share: counts the reading (unloading resets the
// count), and offers the stored reading when the compared ones are equal.
void LeituraBalanca::contaLeituraFixa(double g, int &contador, int comparadas, bool liquidoAcimaDeUm,
                                      const ContextoPesagem &ctx, const QDateTime &agora)
{
    if (g <= 0 || g < ctx.LIMITE_PESO) {
        rearma(ctx, g);
        contador = 0;
        nPeso1 = 1;
        nPeso2 = 2;
        nPeso3 = 3;
    } else {
        // The counter cycles through 1..comparadas, writing the reading into that slot, then
        // returns to 0 so the next reading overwrites nPeso1. Example with three: 10.0, 10.0, 10.0
        // fill the slots, and the third makes them equal.
        ++contador;
        if (contador == 1)
            nPeso1 = g;
        else if (contador == 2)
            nPeso2 = g;
        else
            nPeso3 = g;
        if (contador >= comparadas)
            contador = 0;
    }
    // With two compared readings, nPeso3 is ignored.
    const bool iguais = gramas(nPeso1) == gramas(nPeso2) && (comparadas < 3 || gramas(nPeso2) == gramas(nPeso3));
    const double guardado = comparadas < 3 ? nPeso2 : nPeso1;
    // Only TOLEDO and DIGITRON pass liquidoAcimaDeUm, requiring a net over 1000 g; LIDER does not.
    const bool liquidoOk = !liquidoAcimaDeUm || gramas(guardado - ctx.valorTara) > 1000;
    // nPeso1 <= 0 blocks the zeroes that TOLEDO and DIGITRON write into the slots while weighing
    // is off.
    if (!Nova_Pesagem || nPeso1 <= 0 || !iguais || !liquidoOk || confirmando()) {
        apaga();
        return;
    }
    confirmavel(guardado, ctx, agora);
    if (ctx.pesaAutomatico) {
        Nova_Pesagem = false;
        m_mostrador.confirmarAgora = true;
    }
}

void LeituraBalanca::PesagemLider(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx,
                                  const QDateTime &agora)
{
    // Unlike TOLEDO and DIGITRON, the slots are left untouched here when weighing is off.
    if (!ctx.pesagemAtiva || !ctx.produtoCarregado)
        return;
    const LeituraFixa l = devices::LerQuadroLider(quadro, m_parametro);
    if (!l.quadroValido)
        return;
    // The shown weight drives the figures and the re-arm even when it is not stable.
    if (l.pesoMostrado) {
        const double g = *l.pesoMostrado;
        mostra(g, g - ctx.valorTara, 3);
        m_mostrador.B_UltimaEtiqueta = g == 0;
        rearma(ctx, g);
    }
    if (l.pesoEstavel) {
        guardaQuadro(bruto, agora, l.pesoEstavel, true);
        contaLeituraFixa(*l.pesoEstavel, contadorLider, 2, false, ctx, agora);
    }
    if (l.oscilando) {
        if (l.pesoMostrado)
            guardaQuadro(bruto, agora, l.pesoMostrado, false);
        apaga();
    }
}

void LeituraBalanca::PesagemToledo(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx,
                                   const QDateTime &agora)
{
    if (!ctx.pesagemAtiva || !ctx.produtoCarregado) {
        // Zeroed slots fail the nPeso1 > 0 test, so nothing is offered until fresh stable readings
        // refill them.
        nPeso1 = nPeso2 = nPeso3 = 0;
        return;
    }
    const LeituraFixa l = devices::LerQuadroToledo(quadro, m_parametro);
    if (!l.quadroValido)
        return;
    if (l.oscilando && l.pesoMostrado) {
        mostra(*l.pesoMostrado, *l.pesoMostrado - ctx.valorTara);
        rearma(ctx, *l.pesoMostrado);
    }
    if (l.pesoEstavel) {
        const double g = *l.pesoEstavel;
        mostra(g, g - ctx.valorTara);
        m_mostrador.B_UltimaEtiqueta = g == 0;
        guardaQuadro(bruto, agora, g, true);
        contaLeituraFixa(g, contadorToledo, 3, true, ctx, agora);
    }
    if (l.oscilando) {
        // pesoMostrado may be empty here; the frame is then kept as unparsed, with no weight.
        guardaQuadro(bruto, agora, l.pesoMostrado, false);
        apaga();
    }
}

void LeituraBalanca::PesagemDigitron(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx,
                                     const QDateTime &agora)
{
    if (!ctx.pesagemAtiva || !ctx.produtoCarregado) {
        nPeso1 = nPeso2 = nPeso3 = 0;
        return;
    }
    const LeituraFixa l = devices::LerQuadroDigitron(quadro, m_parametro);
    if (!l.quadroValido)
        return;
    if (l.pesoMostrado && !l.pesoEstavel) {
        mostra(*l.pesoMostrado, *l.pesoMostrado - ctx.valorTara);
        // A moving weight puts the lamp off before the re-arm check.
        apaga();
        rearma(ctx, *l.pesoMostrado);
    }
    if (l.pesoEstavel) {
        const double g = *l.pesoEstavel;
        mostra(g, g - ctx.valorTara);
        m_mostrador.B_UltimaEtiqueta = g == 0;
        guardaQuadro(bruto, agora, g, true);
        contaLeituraFixa(g, contadorDigitron, 3, true, ctx, agora);
    }
    if (l.oscilando) {
        guardaQuadro(bruto, agora, l.pesoMostrado, false);
        apaga();
    }
}

void LeituraBalanca::PesagemSemEstabilizacao(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx,
                                             const QDateTime &agora)
{
    if (!ctx.pesagemAtiva || !ctx.produtoCarregado)
        return;
    // The flag is set before parsing, so pesoValido skips the window even when this frame yields
    // no weight.
    m_semEstabilizacao = true;
    const LeituraFixa l = devices::LerQuadroSemEstabilizacao(quadro, m_parametro);
    if (l.pesoMostrado) {
        const double g = *l.pesoMostrado;
        mostra(g, g - ctx.valorTara);
        rearma(ctx, g);
        // The frame counts as stable when the frame carried a stable weight.
        guardaQuadro(bruto, agora, g, l.pesoEstavel.has_value());
        if (l.pesoEstavel)
            m_mostrador.B_UltimaEtiqueta = g == 0;
    }
    // The operator decides: the lamp goes on whatever was read, with the last reading shown
    // as the weight to record.
    const double g = l.pesoMostrado ? *l.pesoMostrado : peso_bruto_estabilizado;
    // Neither Nova_Pesagem nor a running confirmation is checked here. Without a parsed weight,
    // the previous gross is offered again, with its net taken from the current tare.
    confirmavel(g, ctx, agora);
}

// --- checks, invalidation, F6 ------------------------------------------------------------------

bool LeituraBalanca::pesoValido(const QDateTime &agora) const
{
    if (!m_mostrador.LedConfirma || !m_mostrador.B_ConfirmaHabilitado)
        return false;
    // The window is skipped in unstabilised mode, or when it is 0 or negative.
    if (m_semEstabilizacao || m_janelaMs <= 0)
        return true;
    if (!m_ultimoConfirmador.isValid())
        return false;
    const qint64 idade = m_ultimoConfirmador.msecsTo(agora);
    // A negative age (clock moved back) fails. With a 2000 ms window, a weight confirmed at t is
    // valid at t+2000 ms and not at t+2001 ms.
    return idade >= 0 && idade <= m_janelaMs;
}

const MostradorBalanca &LeituraBalanca::VerificaValidade(const QDateTime &agora)
{
    novoEvento();
    // Only a lit lamp is checked; apaga clears the timestamp, so the lamp stays off until
    // confirmavel runs again.
    if (m_mostrador.LedConfirma && !pesoValido(agora))
        apaga();
    return m_mostrador;
}

const MostradorBalanca &LeituraBalanca::Invalida(MotivoInvalidacao)
{
    // Every motive has the same effect here.
    novoEvento();
    reiniciaLeituras();
    apaga();
    m_semEstabilizacao = false;
    return m_mostrador;
}

bool LeituraBalanca::B_DesativaClick(bool pesagemAtiva)
{
    // The readings are forgotten in either direction.
    Invalida(MotivoInvalidacao::Desativacao);
    if (pesagemAtiva) {
        // Weighing was on and is now switched off, hence the false return as the new state.
        m_mostrador.Label22.clear();
        m_mostrador.Label24.clear();
        return false;
    }
    m_mostrador.Label22 = QStringLiteral("0,0");
    m_mostrador.Label24 = QStringLiteral("0,0");
    return true;
}

// --- the scale file ----------------------------------------------------------------------------

const MostradorBalanca &LeituraBalanca::Liga()
{
    novoEvento();
    m_ligado = true;
    // With ligou at 1, a load already on the scale is refused until a reading at or below the
    // limit.
    ligou = 1;
    contadorArquivo = 0;
    nPeso1 = 1;
    nPeso2 = 2;
    nPeso3 = 3;
    m_quadros.clear();
    apaga();
    return m_mostrador;
}

void LeituraBalanca::Desliga()
{
    // Only the flag changes; ComPortTavrinTimer then returns at once.
    m_ligado = false;
}

const MostradorBalanca &LeituraBalanca::ComPortTavrinTimer(const std::optional<QString> &primeiraLinha,
                                                           const ContextoPesagem &ctx, const QDateTime &agora)
{
    novoEvento();
    if (!m_ligado || !ctx.temLinhaProducao || ctx.lote == 0 || ctx.codigoProduto == 0 || !primeiraLinha)
        return m_mostrador;
    const std::optional<double> lido = devices::PesoDoArquivo(*primeiraLinha);
    // An unreadable line is not even shown.
    if (!lido)
        return m_mostrador;
    m_semEstabilizacao = false;
    double w = *lido;
    bool contou = false;
    if (ctx.produtoCarregado) {
        // A load already on the scale when it was switched on (or when the last weighing was
        // recorded) is never offered: the scale must go below the limit first.
        if (ligou == 1) {
            // A load present at switch-on is forced to 0 and counts as unloaded. With LIMITE_PESO
            // 5 and 120 kg on the scale, nothing is offered until a reading of 5 or less.
            if (w <= ctx.LIMITE_PESO)
                ligou = 0;
            else
                w = 0;
        }
        if (ctx.LIMITE_PESO > w || w <= 0) {
            apaga();
            contadorArquivo = 0;
            nPeso1 = 1;
            nPeso2 = 2;
            nPeso3 = 3;
        } else {
            contou = true;
            ++contadorArquivo;
            if (contadorArquivo == 1)
                nPeso1 = w;
            else if (contadorArquivo == 2)
                nPeso2 = w;
            else
                nPeso3 = w;
            if (contadorArquivo >= 3)
                contadorArquivo = 0;
        }
    }
    // A negative reading shows as gross but counts as 0 for the net. For -0.3 with a tare of 2,
    // the net is -2.0.
    const double liquido = std::max(*lido, 0.0) - ctx.valorTara;
    mostra(*lido, liquido, 3, 2);
    // The file path bases the label button on the net, where the frame routines use the gross.
    m_mostrador.B_UltimaEtiqueta = gramas(liquido) == 0;
    // Only readings that went into the slots are recorded as stable.
    guardaQuadro(primeiraLinha->toLatin1(), agora, *lido, contou);

    // Three equal readings, to the file's resolution of 0.1 kg.
    const auto decimos = [](double v) { return qRound64(v * 10.0); };
    // Nova_Pesagem is not consulted on this path; ligou alone stops a load from being offered
    // twice. At 0.1 kg resolution, 120.04 and 119.96 both round to 1200 and match.
    if (contou && decimos(nPeso1) == decimos(nPeso2) && decimos(nPeso2) == decimos(nPeso3) && !confirmando()) {
        confirmavel(w, ctx, agora);
        // The net is set from the shown figure, which clamps a negative reading to 0.
        peso_liquido_estabilizado = liquido;
        if (ctx.origemOp == QLatin1String("T"))
            peso = liquido;
        if (ctx.pesaAutomatico) {
            m_mostrador.confirmarArquivo = true;
            // The slots are reset, so the same load needs three fresh equal readings before
            // another automatic request.
            contadorArquivo = 0;
            nPeso1 = 1;
            nPeso2 = 2;
            nPeso3 = 3;
        }
    } else if (contou) {
        // Readings were counted but do not match yet, so the lamp goes off.
        apaga();
    }
    return m_mostrador;
}

// --- confirmation ------------------------------------------------------------------------------

void LeituraBalanca::inicioConfirmacao()
{
    // A counter rather than a flag, so nested confirmations keep the state until the outermost one
    // ends.
    ++m_confirmando;
}

const MostradorBalanca &LeituraBalanca::fimConfirmacao(bool gravou)
{
    novoEvento();
    // An unmatched end cannot drive the counter below zero.
    if (m_confirmando > 0)
        --m_confirmando;
    if (gravou) {
        Nova_Pesagem = false;
        m_mostrador.mostrarPesoConfirmado = true;
        apaga();
        if (m_arquivo) {
            // On a file-fed scale, the recorded load must go at or below the limit before the next
            // weight is offered.
            ligou = 1;
            contadorArquivo = 0;
            nPeso1 = 1;
            nPeso2 = 2;
            nPeso3 = 3;
        }
    }
    return m_mostrador;
}

qint64 janelaPesoMs(const devices::TParametrizacaoPeriferico &parametro)
{
    // The text is trimmed; text that is no number, or a negative value, falls through to the next
    // source. " 1500 " gives 1500; "-5" and "abc" are skipped.
    const auto valor = [](const QString &texto) -> std::optional<qint64> {
        bool ok = false;
        const qint64 v = texto.trimmed().toLongLong(&ok);
        return ok && v >= 0 ? std::optional<qint64>(v) : std::nullopt;
    };
    // The environment is consulted only when the workstation provides a lookup for it.
    if (const auto &ambiente = host::Workstation::current().environment)
        if (const auto v = valor(ambiente(QStringLiteral("KORVA_JANELA_PESO_MS"))))
            return *v;
    if (const auto v = valor(devices::LerIniTrabalho(QStringLiteral("expedicao.ini"), QStringLiteral("Balanca"),
                                                     QStringLiteral("JanelaPesoMs"))))
        return *v;
    // The workstation row's value is used as it is, without the non-negative check applied to the
    // overrides.
    return parametro.Parametrizado ? parametro.JanelaPesoMs : 2000;
}

} // namespace korva::loadout
