/*
 * Decodes and checks the 16-character quarter traceability codes read at a shipping weighing, and
 * creates quartering records for quarters that have none yet. The `EstadoDetalhe` passed in is
 * shared state: checks read its parameters, and accepted reads write the slaughter record, side,
 * piece, movement types and warehouse into it. Private checks refuse by calling `recusa`. It shows
 * the message, tidies the screen and transaction, and throws `Recusa`, which the public entry
 * points `LeituraCarcaca` and `Edit_CarcacaExit` catch. `GerarQuarteioExpedicao` must run
 * `PreparaQuarteioExpedicao` first: that step fixes the production line, the production table and
 * the product that the write later sends to the database.
 */
#include "RotinaCarcaca.h"
#include "loadout/gancheira/RotinaGancheira.h"

#include "loadout/EstadoDetalhe.h"
#include "loadout/RotinaLeitura.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korva::loadout::carcaca {

using forms::Operator;

namespace {

// Formats the slaughter record as exactly 13 zero-padded digits, dropping any fraction through the
// integer cast. For example 4521 gives "0000000004521". With a leading "R" this rebuilds the first
// 14 characters of a 16-character code, which `decodificaQuartoCarcaca` reads back from positions
// 1 to 13.
QString registro13(double registro)
{
    return QStringLiteral("%1").arg(qint64(registro), 13, 10, QLatin1Char('0'));
}

// A piece 9 is a "P.A." for families and quartering records.
int pecaGravada(int peca)
{
    // Every query and payload that binds the piece uses this mapped value, so piece 9 finds the
    // same quartering and family rows as piece 2. Any other number, including 0, passes through
    // unchanged.
    return peca == 9 ? 2 : peca;
}

// Expects the mapped piece, so piece 9 is named like piece 2. Only 1 and 2 have their own names:
// 3, 0 and any other value all read "Dianteiro".
QString descricaoPeca(int peca)
{
    switch (peca) {
    case 1: return QStringLiteral("Traseiro");
    case 2: return QStringLiteral("Ponta de Agulha");
    default: return QStringLiteral("Dianteiro");
    }
}

// Produces "yyyy-MM-ddT00:00:00" for the JSON payload, always at midnight. An invalid or null date
// gives an empty string instead of a timestamp.
QString dataIso(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) + QStringLiteral("T00:00:00") : QString();
}

} // namespace

// Only a code of exactly 16 characters whose side character is known decodes. Character 0 is not
// checked here. Example: "R0000000004521A3" gives record 4521, side 1, piece 3.
std::optional<Quarto> decodificaQuartoCarcaca(const QString &codigo)
{
    if (codigo.size() != 16)
        return std::nullopt;
    Quarto q;
    // Position 14 carries the side in either letter or digit style: A or 1 is side 1, and B or 2
    // is side 2. Anything else makes the whole decode fail.
    const QChar banda = codigo.at(14);
    if (banda == u'A' || banda == u'1')
        q.banda = 1;
    else if (banda == u'B' || banda == u'2')
        q.banda = 2;
    else
        return std::nullopt;
    bool ok = false;
    // A non-numeric record part does not fail the decode; it leaves the record at 0, which then
    // matches no slaughter row in the callers' queries.
    const qint64 r = codigo.mid(1, 13).toLongLong(&ok);
    q.registro = ok ? double(r) : 0;
    // Converts the last character's digit to its value, for example '3' to 3. A non-digit gives
    // piece 0, which the piece-based checks treat as unknown.
    q.peca = codigo.at(15).isDigit() ? codigo.at(15).unicode() - u'0' : 0;
    return q;
}

// Rewrites the side character to the company's label style: "A" turns 1/2 into A/B, "N" turns A/B
// into 1/2, and any other style keeps it. Codes shorter than 16 characters, or a call with
// validation off, come back untouched.
QString normalizaCodigoQuarto(const QString &codigo, bool validar, const QString &padrao)
{
    if (!validar || codigo.size() < 16)
        return codigo;
    const QChar banda = codigo.at(14);
    QChar nova = banda;
    if (padrao == QLatin1String("A"))
        nova = banda == u'1' ? u'A' : banda == u'2' ? u'B' : banda;
    else if (padrao == QLatin1String("N"))
        nova = banda == u'A' ? u'1' : banda == u'B' ? u'2' : banda;
    // Rebuilds the code from its first 14 characters, the new side and character 15, so a longer
    // input is cut to 16. Example: "R0000000004521" + "1" + "3" with style "A" gives
    // "R0000000004521A3".
    return codigo.left(14) + nova + codigo.mid(15, 1);
}

// Keeps references only, so the state, the read routine and both screens must outlive this object.
RotinaCarcaca::RotinaCarcaca(EstadoDetalhe &estado, RotinaLeitura &leitura, TelaLeitura &telaLeitura, TelaCarcaca &tela)
    : e(estado), leitura(leitura), telaLeitura(telaLeitura), tela(tela)
{
}

// Never returns normally. The caller's code after `if (...) recusa(...)` relies on the throw, for
// example when it dereferences an optional right after its emptiness check. An empty text skips
// the message and does only the cleanup. `limpaCampo` also clears the barcode and the carcass
// field and puts focus back on it.
void RotinaCarcaca::recusa(const QString &texto, int tamanho, bool longo, bool limpaCampo)
{
    if (!texto.isEmpty())
        Operator::current().MostraMensagem(texto, tamanho, longo, false, forms::NaturezaMensagem::Recusa);
    telaLeitura.desligaArquivoBalanca();
    if (limpaCampo) {
        e.CodBarra.clear();
        tela.defineCarcaca(QString());
        tela.focaCarcaca();
    }
    // The transaction call comes before the throw so that the refusal is settled before control
    // unwinds to the catching entry point.
    e.GravaTransacao(false);
    throw Recusa{};
}

// ---- The carcass read of a weighing ---------------------------------------------------------

bool RotinaCarcaca::LeituraCarcaca()
{
    // Turns a refusal into a false return. Any other exception, such as a database error, still
    // propagates to the caller.
    try {
        return leituraCarcaca();
    } catch (const Recusa &) {
        return false;
    }
}

// Returns true both when the read is accepted and when no label check applies. Every refusal
// leaves through `recusa`'s throw instead, so this method itself never returns false.
bool RotinaCarcaca::leituraCarcaca()
{
    // 1.
    tela.defineCarcaca(e.CodBarra.trimmed().toUpper());
    const bool exigeTodas = tela.exigeTodasEtiquetas();
    const bool rastreio = db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1;
    // The label path runs only when the sales parameter is 1 and either a label read is selected
    // or all labels are required. Otherwise only movement types and the warehouse are set, and
    // only when a product is chosen.
    if (!(rastreio && (tela.leituraEtiqueta() || exigeTodas))) {
        // 3. Without a label: no slaughter context.
        if (tela.produto() == 0)
            return true;
        // Zeroes the slaughter context so that a record, side or piece left over from an earlier
        // label is not carried into a weighing made without a label.
        historico_estoque.clear();
        e.id_registro_abate = e.banda = e.tipo_peca = e.id_carcaca_pesagem = 0;
        movimentosELocal();
        return true;
    }
    // 2. The label path.
    if (!tela.rastreabilidadeVisivel() && !exigeTodas)
        return true;
    // The literal "RSE" is accepted with no further checks.
    if (e.CodBarra.trimmed() == QLatin1String("RSE"))
        return true;
    // An empty carcass field is refused here only when not all labels are required. When they are,
    // the empty code goes on and is later refused as invalid because its size is 0.
    if (tela.carcaca().trimmed().isEmpty() && !exigeTodas) {
        tela.focaCarcaca();
        recusa(QStringLiteral("É necessário informar o Código de Barras da Carcaça!"), 18);
    }
    // Stops quietly when no product is chosen, or when the field is empty while not all labels are
    // required.
    if (!((!tela.carcaca().trimmed().isEmpty() || exigeTodas) && tela.produto() != 0))
        return true;
    QString codigo = tela.carcaca().trimmed().toUpper();
    // Manual entry pads with zeros after the first character up to 16. Example: "R4521A3" (7
    // characters) gets 9 zeros, giving "R000000004521A3" plus nothing else (16 characters in all).
    if (tela.manual() && codigo.size() < 16 && !codigo.isEmpty()) {
        codigo = codigo.left(1) + QString(16 - codigo.size(), QLatin1Char('0')) + codigo.mid(1);
        tela.defineCarcaca(codigo);
    }
    // 2.3
    const QString invalido = QStringLiteral("Código de barra inválido !");
    if (codigo.size() != 16)
        recusa(invalido, 28, false, true);
    // A code not starting with "R" must end in 1, 2 or 3. An "R" code may end in any character
    // here; a non-digit there later becomes piece 0.
    if (!codigo.startsWith(QLatin1Char('R')) && !QStringLiteral("123").contains(codigo.at(15)))
        recusa(invalido, 28, false, true);
    // The decode also rejects an unknown side character, so every code that gets past this point
    // has a side of 1 or 2.
    const std::optional<Quarto> quarto = decodificaQuartoCarcaca(codigo);
    if (!quarto)
        recusa(invalido, 28, false, true);
    // 2.4
    historico_estoque.clear();
    // The slaughter context is written before the remaining checks run, so a later refusal leaves
    // these values set.
    e.id_registro_abate = quarto->registro;
    e.banda = quarto->banda;
    e.tipo_peca = quarto->peca;
    const int peca = pecaGravada(quarto->peca);
    // 2.5 A quarter weighed at the deboning entry left the quarter stock.
    db::Query desossa(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ 1 FROM KORVA_PEC.PESAGEM_DESOSSA pd "
        " WHERE pd.ID_REGISTRO_ABATE = :REGISTRO AND pd.TIPO_PECA = :PECA AND pd.BANDA = :BANDA "
        "    OR pd.ID_LOTE_ENTRADA IN (SELECT q.ID_LOTE_ENTRADA FROM KORVA_PCP.QUARTEIO q "
        "                              WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.TIPO_PECA = :PECA AND q.BANDA = :BANDA "
        "                                AND q.DATA_ESTORNO IS NULL) "
        " LIMIT 1"));
    desossa.bind(QStringLiteral("REGISTRO"), quarto->registro).bind(QStringLiteral("PECA"), peca)
        .bind(QStringLiteral("BANDA"), quarto->banda).open();
    // In SQL, AND binds tighter than OR. Any row therefore means this exact quarter, or an entry
    // lot created by a live quartering of it, already passed the deboning entry.
    if (!desossa.isEmpty())
        recusa(QStringLiteral("Etiqueta inválida !!!\r") + codigo + QStringLiteral("\rEla já foi lida na \"Entrada da Desossa\""), 25,
               true);
    // 2.6 The slaughter record with its carcass weighing.
    db::Query abate(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ ra.ID_CARCACA_PESAGEM, ra.DATA_ABATE, "
        "       CASE WHEN ra.SEXO = 'M' THEN 'MACHO' ELSE 'FEMEA' END AS SEXO "
        "  FROM KORVA_PEC.REGISTRO_ABATE ra "
        "  JOIN KORVA_PEC.CARCACA_PESAGEM cp ON cp.ID_CARCACA_PESAGEM = ra.ID_CARCACA_PESAGEM "
        " WHERE ra.ID_REGISTRO_ABATE = :REGISTRO"));
    abate.bind(QStringLiteral("REGISTRO"), quarto->registro).open();
    // The inner join with the carcass weighing means that a slaughter record without a weighing is
    // refused just like a missing record.
    if (abate.isEmpty()) {
        historico_estoque = QStringLiteral("( X )");
        recusa(QStringLiteral("Não foi encontrada a pesagem da carcaça para essa etiqueta lida !"), 18, false, true);
    }
    v_dataAbateEtiqueta = abate.value(QStringLiteral("DATA_ABATE")).toDate();
    db::Query sexo(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ CASE WHEN SEXO = 'M' THEN 'MACHO' WHEN SEXO IS NULL THEN NULL ELSE 'FEMEA' END AS SEXO "
        "  FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    sexo.bind(QStringLiteral("CODIGO_PRODUTO"), tela.produto()).open();
    v_sexo_produto = sexo.isEmpty() ? QString() : sexo.text(QStringLiteral("SEXO"));
    // A product without a sex takes either.
    const QString sexoCarcaca = abate.text(QStringLiteral("SEXO"));
    if (db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("VALIDAR_SEXO_PRODUTO_EXPEDICAO"))) == 1
        && !v_sexo_produto.isEmpty() && v_sexo_produto != sexoCarcaca)
        recusa(QStringLiteral("Operação não permitida!  Esta etiqueta de rastreabilidade esta com o sexo: ") + sexoCarcaca
                   + QStringLiteral("\r não confere com o sexo informado no cadastro do produto : ") + v_sexo_produto,
               18, true);
    // 2.7 The quartering state: the first row counts.
    const QString prefixo = QStringLiteral("R") + registro13(quarto->registro);
    const QString digito = QString::number(quarto->peca);
    // Ranks three sources, and only the first row is used. Rank 1 is a live quartering whose
    // origin is not A, H or P. Rank 2 is a live A/H/P quartering whose lot is neither shipped nor
    // cancelled. Rank 3 is a returned, open lot with no quartering whose box number matches this
    // quarter, reported with origin 'D'.
    db::Query estado(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ t.ORIGEM, t.EXPEDIDO, t.NUMERO_CAIXA, t.ID_LOTE_ENTRADA FROM ( "
        "  SELECT 1 AS ORDEM, q.ID_QUARTEIO AS CHAVE, q.ORIGEM, 0 AS EXPEDIDO, NULL::varchar AS NUMERO_CAIXA, "
        "         NULL::numeric AS ID_LOTE_ENTRADA "
        "    FROM KORVA_PCP.QUARTEIO q "
        "   WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.TIPO_PECA = :PECA AND q.BANDA = :BANDA AND q.DATA_ESTORNO IS NULL "
        "     AND q.ORIGEM NOT IN ('A', 'H', 'P') "
        "  UNION ALL "
        "  SELECT 2, q.ID_QUARTEIO, q.ORIGEM, le.EXPEDIDO, le.NUMERO_CAIXA, le.ID_LOTE_ENTRADA "
        "    FROM KORVA_PCP.QUARTEIO q JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
        "   WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.TIPO_PECA = :PECA AND q.BANDA = :BANDA AND q.DATA_ESTORNO IS NULL "
        "     AND q.ORIGEM IN ('A', 'H', 'P') AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 "
        "  UNION ALL "
        "  SELECT 3, le.ID_LOTE_ENTRADA, 'D', le.EXPEDIDO, le.NUMERO_CAIXA, le.ID_LOTE_ENTRADA "
        "    FROM KORVA_PCP.LOTE_ENTRADA le "
        "   WHERE le.NUMERO_CAIXA IN (:CAIXA_LETRA, :CAIXA_DIGITO) AND le.ID_ITEM_LOTE_DEVOLUCAO IS NOT NULL "
        "     AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 "
        "     AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.QUARTEIO q WHERE q.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA) "
        ") t ORDER BY t.ORDEM, t.CHAVE LIMIT 1"));
    // The two box numbers cover both side styles and use the raw piece digit. Example: record
    // 4521, side 1, piece 3 gives "R0000000004521A3" and "R000000000452113".
    estado.bind(QStringLiteral("REGISTRO"), quarto->registro).bind(QStringLiteral("PECA"), peca)
        .bind(QStringLiteral("BANDA"), quarto->banda)
        .bind(QStringLiteral("CAIXA_LETRA"), prefixo + (quarto->banda == 1 ? QStringLiteral("A") : QStringLiteral("B")) + digito)
        .bind(QStringLiteral("CAIXA_DIGITO"), prefixo + QString::number(quarto->banda) + digito)
        .open();
    const QString origem = estado.isEmpty() ? QString() : estado.text(QStringLiteral("ORIGEM")).trimmed();
    // Only origins P, A, H and D count as stock. The emptiness test is needed because `contains`
    // with an empty string is always true.
    const bool estoque = QStringLiteral("PAHD").contains(origem) && !origem.isEmpty();
    // No row lets the read go on. A row that is not unshipped stock refuses: origin E gets the
    // "already shipped" text. Because `recusa` throws, the second call runs only for any other
    // origin.
    if (!estado.isEmpty() && !(estoque && estado.number(QStringLiteral("EXPEDIDO")) == 0)) {
        if (origem == QLatin1String("E"))
            recusa(QStringLiteral("Esta Carcaça já foi expedida!!"), 28, false, true);
        recusa(QStringLiteral("Esta Carcaça já foi entrada pela Pesagem do Quarteio!!"), 20, false, true);
    }
    // 2.8 The quarter's stock box is the one the weighing ships. Its shipped weight is written by
    // the box's registration, with the link: nothing is written before the read is accepted.
    e.id_carcaca_pesagem = abate.number(QStringLiteral("ID_CARCACA_PESAGEM"));
    // The box number is only set for stock rows; otherwise the member keeps whatever it held
    // before.
    if (estoque)
        numero_caixa_rastreabilidade = estado.text(QStringLiteral("NUMERO_CAIXA"));
    // 2.9, 2.10 The yield family of the product.
    double produtoFamilia = tela.produto();
    // The family is checked against the composition's component when the composition has a single
    // piece. Otherwise it uses the product of the newest uncancelled entry lot with this code as
    // box number in the company, and falls back to the screen product.
    if (tela.composicaoPecaUnica()) {
        produtoFamilia = tela.produtoComponente();
    } else {
        db::Query caixa(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ pr.CODIGO_PRODUTO FROM KORVA_PCP.LOTE_ENTRADA le "
            "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
            "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO "
            " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND a.CODIGO_EMPRESA = :EMPRESA AND le.CANCELADO = 0 "
            " ORDER BY le.ID_LOTE_ENTRADA DESC LIMIT 1"));
        caixa.bind(QStringLiteral("NUMERO_CAIXA"), codigo).bind(QStringLiteral("EMPRESA"), e.empresa()).open();
        if (!caixa.isEmpty())
            produtoFamilia = caixa.number(QStringLiteral("CODIGO_PRODUTO"));
    }
    db::Query familia(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ pr.SEQUENCIAL_PRODUTO FROM KORVA_VEN.PRODUTO pr "
        "  JOIN KORVA_PCP.FAMILIA_MATERIA_PRIMA fm ON fm.CODIGO_MATERIAL = pr.CODIGO_MATERIAL "
        "  JOIN KORVA_PCP.FAMILIA f ON f.ID_FAMILIA = fm.ID_FAMILIA "
        " WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO AND f.REFERENCIA_RASTREABILIDADE = :PECA LIMIT 1"));
    familia.bind(QStringLiteral("CODIGO_PRODUTO"), produtoFamilia).bind(QStringLiteral("PECA"), peca).open();
    // Zero when no family matches. `validaQuartoTraseiro` then looks up product 0, which matches
    // no product row.
    double sequencialFamilia = familia.isEmpty() ? 0 : familia.number(QStringLiteral("SEQUENCIAL_PRODUTO"));
    // A missing family is refused only when not all labels are required. The switch has no breaks
    // because each `recusa` throws. Pieces other than 1, 2 and 3 refuse without a message.
    if (familia.isEmpty() && !exigeTodas) {
        switch (peca) {
        case 1:
            recusa(QStringLiteral("Produto não pertence a família do Traseiro!. Verifique no Parâmetros de Rendimento!!"), 12);
        case 2:
            recusa(QStringLiteral("Produto não pertence a família do PA!. Verifique no Parâmetros de Rendimento!!"), 12);
        case 3:
            recusa(QStringLiteral("Produto não pertence a família do Dianteiro!. Verifique no Parâmetros de Rendimento!!"), 12);
        default:
            recusa(QString(), 0);
        }
    }
    // 2.11
    if (!validaQuartoTraseiro(quarto->peca, quarto->banda, sequencialFamilia, quarto->registro))
        recusa(QString(), 0);
    // 2.12
    movimentosELocal();
    return true;
}

// Validation order matters: both movement types, then the line's warehouse address, then the
// warehouse itself. The first gap refuses. The barcode is cleared before each refusal because
// these calls do not ask `recusa` to clear the field.
void RotinaCarcaca::movimentosELocal()
{
    tipo_movimento_entrada = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("TIPO_MOV_QUARTEIO_ENTRADA")).toString().trimmed();
    if (tipo_movimento_entrada.isEmpty()) {
        e.CodBarra.clear();
        recusa(QStringLiteral("Informe o Tipo de Movimento de Entrada do Quarteio no Cadastro de Parâmetros de Produção!! !"), 12);
    }
    tipo_movimento_saida = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("TIPO_MOV_QUARTEIO_SAIDA")).toString().trimmed();
    if (tipo_movimento_saida.isEmpty()) {
        e.CodBarra.clear();
        recusa(QStringLiteral("Informe o Tipo de Movimento de Saída do Quarteio no Cadastro de Parâmetros de Produção!!"), 12);
    }
    db::Query linha(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ ID_ENDERECO_ALMOXARIFADO FROM KORVA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :LINHA"));
    linha.bind(QStringLiteral("LINHA"), telaLeitura.linhaProducao()).open();
    if (linha.isEmpty() || linha.isNull(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"))) {
        e.CodBarra.clear();
        recusa(QStringLiteral("É necessário informar o Endereço do Almoxarifado na Linha de Produção!!"), 12);
    }
    // The address is stored before the warehouse lookup, so a refusal for an invalid warehouse
    // still leaves the new address in the shared state.
    e.id_endereco_almox = linha.number(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    e.codigo_almox = almoxarifadoDoEndereco(e.id_endereco_almox);
    if (e.codigo_almox == 0) {
        e.CodBarra.clear();
        recusa(QStringLiteral("Endereço do Almoxarifado Inválido!!"), 20);
    }
}

// Returns 0 when the address matches no warehouse in the view. Callers treat 0 as an invalid
// warehouse.
double RotinaCarcaca::almoxarifadoDoEndereco(double endereco)
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ a.CODIGO_ALMOXARIFADO FROM KORVA_MAT.V_ALMOXARIFADO a "
        "  JOIN KORVA_MAT.ENDERECO_ALMOXARIFADO ea ON ea.CODIGO_ALMOXARIFADO = a.CODIGO_ALMOXARIFADO "
        " WHERE ea.ID_ENDERECO_ALMOXARIFADO = :ENDERECO"));
    q.bind(QStringLiteral("ENDERECO"), endereco).open();
    return q.isEmpty() ? 0 : q.number(QStringLiteral("CODIGO_ALMOXARIFADO"));
}

// ---- Quarter rules --------------------------------------------------------------------------

bool RotinaCarcaca::validaQuartoTraseiro(int peca, int banda, double sequencialProduto, double registro)
{
    // Only quarterings in force count: a reversed one no longer holds the side.
    if (peca == 2 || peca == 9) {
        // For a P.A. piece (2 or 9), this refuses when any live quartering of the same record and
        // side already produced a hind-quarter product. It shows its own message and returns false
        // rather than throwing, so the caller decides how to end.
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ 1 FROM KORVA_PCP.QUARTEIO q JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = q.SEQUENCIAL_PRODUTO "
            " WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.BANDA = :BANDA AND q.DATA_ESTORNO IS NULL "
            "   AND coalesce(pr.QUARTO_TRASEIRO, 0) = 1 LIMIT 1"));
        q.bind(QStringLiteral("REGISTRO"), registro).bind(QStringLiteral("BANDA"), banda).open();
        if (!q.isEmpty()) {
            Operator::current().MostraMensagem(
                QStringLiteral("Operação não permitida! Etiqueta de P.A. já baixada, foi produzido o quarto traseiro dessa carcaça."), 15,
                true, false, forms::NaturezaMensagem::Recusa);
            return false;
        }
        return true;
    }
    // The reverse rule for other pieces: a hind-quarter product is refused when a live P.A.
    // quartering (piece 2 or 9) exists for the same record and side. Product 0 or a product that
    // is not a hind quarter matches nothing and passes.
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.PRODUTO pr "
        " WHERE pr.SEQUENCIAL_PRODUTO = :PRODUTO AND coalesce(pr.QUARTO_TRASEIRO, 0) = 1 "
        "   AND EXISTS (SELECT 1 FROM KORVA_PCP.QUARTEIO q WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.BANDA = :BANDA "
        "                  AND q.TIPO_PECA IN (2, 9) AND q.DATA_ESTORNO IS NULL)"));
    q.bind(QStringLiteral("PRODUTO"), sequencialProduto).bind(QStringLiteral("REGISTRO"), registro)
        .bind(QStringLiteral("BANDA"), banda).open();
    if (!q.isEmpty()) {
        Operator::current().MostraMensagem(QStringLiteral("Operação não permitida! Não é possivel produzir quarto traseiro dessa carcaça "
                                                          "pois a etiqueta de P.A já foi baixada"),
                                           15, true, false, forms::NaturezaMensagem::Recusa);
        return false;
    }
    return true;
}

// Uses the newest live quartering of this side and mapped piece that has an entry lot. The inner
// join ignores quarterings without one. The box number is written only when the caller passes a
// pointer.
bool RotinaCarcaca::ExisteQuarteio(int banda, int peca, double registro, QString *numeroCaixa)
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ le.NUMERO_CAIXA FROM KORVA_PCP.QUARTEIO q "
        "  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
        " WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.TIPO_PECA = :PECA AND q.BANDA = :BANDA AND q.DATA_ESTORNO IS NULL "
        " ORDER BY q.ID_QUARTEIO DESC LIMIT 1"));
    q.bind(QStringLiteral("REGISTRO"), registro).bind(QStringLiteral("PECA"), pecaGravada(peca))
        .bind(QStringLiteral("BANDA"), banda).open();
    if (q.isEmpty())
        return false;
    if (numeroCaixa)
        *numeroCaixa = q.text(QStringLiteral("NUMERO_CAIXA"));
    return true;
}

// True only when the lot is tied to an order item whose order is not a redelivery. In that case it
// also shows the refusal naming the piece and shipping list, so the caller only needs the flag.
bool RotinaCarcaca::QuartoJaExpedido(double idLoteEntrada)
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ p.SEQUENCIAL_ROMANEIO, pr.TIPO_PECA FROM KORVA_PCP.LOTE_ENTRADA le "
        "  JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE "
        "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
        "  JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
        " WHERE le.ID_LOTE_ENTRADA = :ID AND coalesce(p.REENTREGA, 0) = 0 LIMIT 1"));
    q.bind(QStringLiteral("ID"), idLoteEntrada).open();
    if (q.isEmpty())
        return false;
    // The piece comes from the lot's product. Values outside 1 to 3 leave the name empty, so the
    // message then reads "Etiqueta  já expedida ...".
    const int peca = int(q.number(QStringLiteral("TIPO_PECA")));
    const QString qual = peca == 1   ? QStringLiteral("do Traseiro")
                         : peca == 2 ? QStringLiteral("da PA")
                         : peca == 3 ? QStringLiteral("do Dianteiro")
                                     : QString();
    Operator::current().MostraMensagem(QStringLiteral("Etiqueta ") + qual + QStringLiteral(" já expedida no Romaneio ")
                                           + QString::number(q.number(QStringLiteral("SEQUENCIAL_ROMANEIO")), 'f', 0)
                                           + QStringLiteral("."),
                                       20, true, false, forms::NaturezaMensagem::Recusa);
    return true;
}

// Passes 0 as the middle argument of the database function. An empty result and a null reason both
// come back as an empty string.
QString RotinaCarcaca::MotivoDesclassificacaoLote(double loteAbate, double destino)
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ KORVA_PEC.DESCLASSIFICA_DESTINO_ABATE(:LOTE, 0, :DESTINO) AS MOTIVO"));
    q.bind(QStringLiteral("LOTE"), loteAbate).bind(QStringLiteral("DESTINO"), destino).open();
    return q.isEmpty() ? QString() : q.text(QStringLiteral("MOTIVO")).trimmed();
}

// Acts only when the state asks for the slaughter date on entry lots and the code starts with "R".
// Otherwise, and whenever parsing or the lookup finds nothing, the production date is left as it
// was.
void RotinaCarcaca::CarregaDataAbate(const QString &codigo)
{
    const QString c = codigo.trimmed().toUpper();
    if (!e.gravarDataabateLoteEntrada || !c.startsWith(QLatin1Char('R')))
        return;
    bool ok = false;
    // There is no length check: `mid` takes what exists. "R12" reads record 12, while a
    // non-numeric part such as "RA1" returns early.
    const qint64 registro = c.mid(1, 13).toLongLong(&ok);
    if (!ok)
        return;
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ DATA_ABATE FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :REGISTRO"));
    q.bind(QStringLiteral("REGISTRO"), double(registro)).open();
    if (!q.isEmpty() && !q.isNull(QStringLiteral("DATA_ABATE")))
        tela.defineDataProducao(q.value(QStringLiteral("DATA_ABATE")).toDate());
}

// ---- Quartering at shipping -----------------------------------------------------------------

double RotinaCarcaca::GerarQuarteioExpedicaoObterProdutoPedido(const QString &codigo, double codigoProduto)
{
    // When a composition is shown, the piece digit picks that piece's component. Example: a code
    // ending in '1' asks for component 1. A zero component or a non-digit falls back to the
    // order's product.
    if (tela.composicaoVisivel() && codigo.size() >= 16 && codigo.at(15).isDigit()) {
        const double componente = tela.componenteDaPeca(codigo.at(15).unicode() - u'0');
        if (componente != 0)
            return componente;
    }
    return codigoProduto;
}

// Two kinds of false return exist. Silent ones (an undecodable code, an existing quartering) and
// shown ones, which set `m_preparoMostrou`. `GerarQuarteioExpedicao` reads that flag to tell
// "already quartered" from "refused".
bool RotinaCarcaca::PreparaQuarteioExpedicao(const QString &codigo, const QString &codigoProduto, double *sequencialProduto)
{
    // Reset on each call, so the flag reflects only this preparation.
    m_preparoMostrou = false;
    // Every message goes through this lambda so that the flag is set. Its fourth argument is
    // ignored and `false` is always passed on.
    const auto mostra = [this](const QString &texto, int tamanho, bool longo, bool, forms::NaturezaMensagem natureza) {
        m_preparoMostrou = true;
        Operator::current().MostraMensagem(texto, tamanho, longo, false, natureza);
    };
    const auto limpaCodigo = [this] {
        e.CodBarra.clear();
        telaLeitura.limpaCodigo();
        tela.defineCarcaca(QString());
        e.vErro = false;
        e.GravaTransacao(false);
    };
    // 1.
    if (e.v_confirma_peso_expedicao == 0 && e.contexto().versaoControleEstoque == 2) {
        // This refusal also ends the scale file and the transaction itself, since this method does
        // not use `recusa`.
        mostra(
            QStringLiteral("O Parâmetro \"Utiliza Quarteio na Expedição\" está Ativo, para esse caso também é necessário ativar o "
                           "Parâmetro \"Utiliza Confirmação de Peso na Expedição Tendal\"."),
            16, true, false, forms::NaturezaMensagem::Recusa);
        telaLeitura.desligaArquivoBalanca();
        e.CodBarra.clear();
        e.GravaTransacao(false);
        return false;
    }
    const std::optional<Quarto> quarto = decodificaQuartoCarcaca(codigo);
    // An undecodable code returns without a message, which the caller reads as an existing
    // quartering.
    if (!quarto)
        return false;
    const int peca = pecaGravada(quarto->peca);
    // 2. Already quartered: nothing to prepare.
    db::Query existe(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ 1 FROM KORVA_PCP.QUARTEIO WHERE ID_REGISTRO_ABATE = :REGISTRO AND BANDA = :BANDA "
        "   AND TIPO_PECA = :PECA AND DATA_ESTORNO IS NULL LIMIT 1"));
    existe.bind(QStringLiteral("REGISTRO"), quarto->registro).bind(QStringLiteral("BANDA"), quarto->banda)
        .bind(QStringLiteral("PECA"), peca).open();
    if (!existe.isEmpty())
        return false;
    // 3.
    const double produto = GerarQuarteioExpedicaoObterProdutoPedido(codigo, codigoProduto.toDouble());
    // 4.
    e.Q_LinhaProducao.close();
    e.Q_LinhaProducao.open();
    if (e.Q_LinhaProducao.isEmpty()) {
        mostra(QStringLiteral("\r\nUsuário sem permissão nas Linhas de Produção do Tipo Tendal! "), 20, true,
                                           false, forms::NaturezaMensagem::Recusa);
        return false;
    }
    // 5. The label's data and the slaughter record.
    db::Query dados(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ ra.ID_CARCACA_PESAGEM, ra.DATA_ABATE, ra.ID_ESPECIE, es.DESCRICAO AS DESCRICAO_ESPECIE, "
        "       pe.DESCRICAO AS DESCRICAO_PRODUTO_ESPECIE, cp.CODIGO_ALMOXARIFADO, ra.ID_LOTE_ABATE, "
        "       CASE WHEN :BANDA = 1 THEN ra.ID_LINHA_ABATE_A ELSE coalesce(ra.ID_LINHA_ABATE_B, ra.ID_LINHA_ABATE_A) END "
        "         AS ID_LINHA_ABATE, "
        "       la.DESCRICAO AS DESCRICAO_LINHA_ABATE "
        "  FROM KORVA_PEC.REGISTRO_ABATE ra "
        "  LEFT JOIN KORVA_PEC.CARCACA_PESAGEM cp ON cp.ID_CARCACA_PESAGEM = ra.ID_CARCACA_PESAGEM "
        "  LEFT JOIN KORVA_PEC.ESPECIE es ON es.ID_ESPECIE = ra.ID_ESPECIE "
        "  LEFT JOIN KORVA_VEN.PRODUTO pe ON pe.SEQUENCIAL_PRODUTO = es.SEQUENCIAL_PRODUTO "
        "  LEFT JOIN KORVA_PEC.LINHA_ABATE la ON la.ID_LINHA_ABATE = "
        "       CASE WHEN :BANDA = 1 THEN ra.ID_LINHA_ABATE_A ELSE coalesce(ra.ID_LINHA_ABATE_B, ra.ID_LINHA_ABATE_A) END "
        " WHERE ra.ID_REGISTRO_ABATE = :REGISTRO"));
    dados.bind(QStringLiteral("REGISTRO"), quarto->registro).bind(QStringLiteral("BANDA"), quarto->banda).open();
    m_dataAbate = dados.isEmpty() ? QDate() : dados.value(QStringLiteral("DATA_ABATE")).toDate();
    // Looks for active tendal lines of the company in the carcass weighing's warehouse that the
    // session user may use, lowest id first. With no slaughter record the warehouse binds as null
    // and no line matches.
    db::Query linhas(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ lp.ID_LINHA_PRODUCAO, lp.DESCRICAO FROM KORVA_PCP.LINHA_PRODUCAO lp "
        " WHERE lp.TIPO_PROCESSO = 'T' AND lp.ATIVO = 1 AND lp.CODIGO_EMPRESA = :EMPRESA "
        "   AND lp.CODIGO_ALMOXARIFADO = :ALMOXARIFADO "
        "   AND EXISTS (SELECT 1 FROM KORVA_PCP.USUARIO_LINHA_PRODUCAO u "
        "                WHERE u.ID_LINHA_PRODUCAO = lp.ID_LINHA_PRODUCAO AND upper(u.USERNAME) = upper(session_user)) "
        " ORDER BY lp.ID_LINHA_PRODUCAO"));
    linhas.bind(QStringLiteral("EMPRESA"), e.empresa())
        .bind(QStringLiteral("ALMOXARIFADO"), dados.isEmpty() ? QVariant() : dados.value(QStringLiteral("CODIGO_ALMOXARIFADO")))
        .open();
    // The line of the table: the carcass's line, else the user's own tendal line.
    const int nLinhas = linhas.rowCount();
    // The first carcass line wins; with none, the user's own line query supplies both the id and
    // the description.
    m_linhaPcp = nLinhas > 0 ? linhas.number(QStringLiteral("ID_LINHA_PRODUCAO"))
                             : e.Q_LinhaProducao.number(QStringLiteral("ID_LINHA_PRODUCAO"));
    const QString descricaoLinha = nLinhas > 0 ? linhas.text(QStringLiteral("DESCRICAO"))
                                               : e.Q_LinhaProducao.text(QStringLiteral("DESCRICAO"));
    // Takes the newest production table of origin T on that line with an open, active history row.
    db::Query tabela(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ tp.ID_TABELA_PCP FROM KORVA_PCP.TABELA_PCP tp "
        " WHERE tp.ID_LINHA_PRODUCAO = :LINHA AND tp.ORIGEM = 'T' "
        "   AND EXISTS (SELECT 1 FROM KORVA_PCP.TABELA_PCP_HISTORICO h "
        "                WHERE h.ID_TABELA_PCP = tp.ID_TABELA_PCP AND h.DATA_FIM IS NULL AND h.SITUACAO = 'A') "
        " ORDER BY tp.ID_TABELA_PCP DESC LIMIT 1"));
    tabela.bind(QStringLiteral("LINHA"), m_linhaPcp).open();
    // 6.
    if (tabela.isEmpty()) {
        mostra(QStringLiteral("\r\nAtenção! Não existe Ordem de Produção ativa para a linha ")
                                               + QString::number(m_linhaPcp, 'f', 0) + QStringLiteral("-") + descricaoLinha
                                               + QStringLiteral("! "),
                                           12, true, false, forms::NaturezaMensagem::Recusa);
        return false;
    }
    m_tabelaPcp = tabela.number(QStringLiteral("ID_TABELA_PCP"));
    // 7.
    if (nLinhas == 1) {
        // Exactly one carcass line locks the screen to it. With zero or several, the line is
        // released, and a user allowed on more than one tendal line is refused.
        tela.travaLinha(m_linhaPcp);
    } else {
        tela.liberaLinha();
        if (e.Q_LinhaProducao.rowCount() > 1) {
            mostra(QStringLiteral("\r\nUsuário com permissão em mais de uma Linha de Produção do Tipo Tendal! "),
                                               20, true, false, forms::NaturezaMensagem::Recusa);
            return false;
        }
    }
    // 8. What the production table makes of this piece.
    const QString base = QStringLiteral(
        "SELECT /*PRG #7843*/ DISTINCT pr.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO, pr.DESCRICAO "
        "  FROM KORVA_PCP.ITEM_TABELA_PCP it "
        "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = it.SEQUENCIAL_PRODUTO "
        "  JOIN KORVA_PCP.FAMILIA_MATERIA_PRIMA fm ON fm.CODIGO_MATERIAL = pr.CODIGO_MATERIAL "
        "  JOIN KORVA_PCP.FAMILIA f ON f.ID_FAMILIA = fm.ID_FAMILIA AND f.REFERENCIA_RASTREABILIDADE = :PECA "
        "  JOIN KORVA_PCP.PARAMETRO_QUARTEIO_ESPECIE qe ON qe.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO "
        "   AND qe.ID_ESPECIE = :ESPECIE "
        " WHERE it.ID_TABELA_PCP = :TABELA ");
    // Binding 0 as the code drops the product filter. Example: an order product of 0 lists every
    // product of the table for this piece family and species.
    db::Query produtos(e.conexao(), base + QStringLiteral(" AND (CAST(:CODIGO AS numeric) = 0 OR pr.CODIGO_PRODUTO = :CODIGO) "
                                                           " ORDER BY pr.CODIGO_PRODUTO"));
    produtos.bind(QStringLiteral("PECA"), peca).bind(QStringLiteral("ESPECIE"), dados.value(QStringLiteral("ID_ESPECIE")))
        .bind(QStringLiteral("TABELA"), m_tabelaPcp).bind(QStringLiteral("CODIGO"), produto).open();
    const db::Query *achado = &produtos;
    // Substitutes: table products that a product group lists as replaced by the requested product
    // code, with the same piece type. This query is opened only when the direct search found
    // nothing.
    db::Query similares(e.conexao(), base + QStringLiteral(
        "   AND EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g "
        "                 JOIN KORVA_VEN.PRODUTO po ON po.SEQUENCIAL_PRODUTO = g.SEQUENCIAL_PRODUTO "
        "                WHERE g.PRODUTO_SUBSTITUIDO = pr.SEQUENCIAL_PRODUTO AND po.CODIGO_PRODUTO = :CODIGO "
        "                  AND po.TIPO_PECA = pr.TIPO_PECA) "
        " ORDER BY pr.CODIGO_PRODUTO"));
    if (produtos.isEmpty()) {
        similares.bind(QStringLiteral("PECA"), peca).bind(QStringLiteral("ESPECIE"), dados.value(QStringLiteral("ID_ESPECIE")))
            .bind(QStringLiteral("TABELA"), m_tabelaPcp).bind(QStringLiteral("CODIGO"), produto).open();
        achado = &similares;
    }
    // `achado` points at whichever query was used last, so an empty result here means both
    // searches failed.
    if (achado->isEmpty()) {
        mostra(
            QStringLiteral("Não localizado produtos a produzir na OP ") + QString::number(m_tabelaPcp, 'f', 0)
                + QStringLiteral(" para a materia-prima ") + dados.text(QStringLiteral("DESCRICAO_PRODUTO_ESPECIE"))
                + QStringLiteral(" (") + descricaoPeca(peca) + QStringLiteral(") da Espécie ")
                + dados.text(QStringLiteral("DESCRICAO_ESPECIE"))
                + QStringLiteral(". Verificar o cadastro da OP ou Parâmetros do Rendimento ou Parâmetros Quarteio Produto!"),
            16, true, false, forms::NaturezaMensagem::Recusa);
        limpaCodigo();
        return false;
    }
    // 9.
    const double encontrado = achado->number(QStringLiteral("SEQUENCIAL_PRODUTO"));
    // Without a composition, an order with no product gets the first found product selected by its
    // code, and the item data is reloaded.
    if (!tela.composicaoVisivel()) {
        if (produto == 0)
            telaLeitura.selecionaItemProduto(achado->number(QStringLiteral("CODIGO_PRODUTO")));
        tela.carregaProdutoItem();
    }
    if (sequencialProduto)
        *sequencialProduto = encontrado;
    // 10. The slaughter lines the product may come from.
    if (!dados.isEmpty() && !dados.isNull(QStringLiteral("ID_LINHA_ABATE"))) {
        // The carcass line comes from the side: side 1 uses line A, and side 2 uses line B or
        // falls back to A.
        db::Query regras(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ count(*) AS TOTAL, count(*) FILTER (WHERE ID_LINHA_ABATE = :LINHA) AS DA_LINHA "
            "  FROM KORVA_PCP.PARAMETRO_QUARTEIO_LINHA WHERE SEQUENCIAL_PRODUTO = :PRODUTO"));
        regras.bind(QStringLiteral("LINHA"), dados.value(QStringLiteral("ID_LINHA_ABATE")))
            .bind(QStringLiteral("PRODUTO"), encontrado).open();
        // A product with line rules accepts only its listed lines. Example: TOTAL 3 and DA_LINHA 0
        // refuses, while TOTAL 0 means no rule and any line passes.
        if (regras.number(QStringLiteral("TOTAL")) > 0 && regras.number(QStringLiteral("DA_LINHA")) == 0) {
            mostra(QStringLiteral("\r\nOperação não permitida! A carcaça lida pertence a linha \"")
                                                   + dados.text(QStringLiteral("DESCRICAO_LINHA_ABATE"))
                                                   + QStringLiteral("\",  que não é permitida para esse produto. "),
                                               20, true, false, forms::NaturezaMensagem::Recusa);
            limpaCodigo();
            return false;
        }
    }
    return true;
}

// Not applicable unless quartering at shipping is on and the code starts with "R". `codigo` is
// both input and output: on success it comes back in the company's label style.
RotinaCarcaca::Quarteio RotinaCarcaca::GerarQuarteioExpedicao(QString &codigo, const QString &pesoLiquido)
{
    if (db::nz(EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO"))) != 1
        || !codigo.startsWith(QLatin1Char('R')))
        return Quarteio::NaoSeAplica;
    // 1.
    double sequencialProduto = 0;
    // The item's product code is passed as a whole number string; a missing code becomes "0",
    // meaning any product.
    if (!PreparaQuarteioExpedicao(codigo, QString::number(db::nz(e.item(QStringLiteral("CODIGO_PRODUTO"))), 'f', 0),
                                  &sequencialProduto))
        // Silent only when the quarter was quartered already; a shown refusal ends the weighing.
        return m_preparoMostrou ? Quarteio::Recusado : Quarteio::Existente;
    // 2. The place: the line's, or the cattle owner's warehouse for a service slaughter.
    db::Query linha(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ ID_ENDERECO_ALMOXARIFADO FROM KORVA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :LINHA"));
    // The line's address replaces the state's one only when the line has one; otherwise the
    // address already in the state is used.
    linha.bind(QStringLiteral("LINHA"), telaLeitura.linhaProducao()).open();
    if (!linha.isEmpty() && !linha.isNull(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")))
        e.id_endereco_almox = linha.number(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    e.codigo_almox = almoxarifadoDoEndereco(e.id_endereco_almox);
    if (e.codigo_almox == 0) {
        Operator::current().MostraMensagem(QStringLiteral("Endereço do Almoxarifado Inválido!!"), 20, false, false,
                                           forms::NaturezaMensagem::Recusa);
        e.CodBarra.clear();
        return Quarteio::Recusado;
    }
    // Dereferenced without a check: `PreparaQuarteioExpedicao` returned true, and it returns false
    // whenever the decode fails.
    const std::optional<Quarto> quarto = decodificaQuartoCarcaca(codigo);
    // For a slaughter of type 'T', the cattle owner's warehouse with the lowest code replaces the
    // line's, together with that warehouse's lowest address id.
    db::Query servico(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ a.CODIGO_ALMOXARIFADO, "
        "       (SELECT min(ea.ID_ENDERECO_ALMOXARIFADO) FROM KORVA_MAT.ENDERECO_ALMOXARIFADO ea "
        "         WHERE ea.CODIGO_ALMOXARIFADO = a.CODIGO_ALMOXARIFADO) AS ID_ENDERECO_ALMOXARIFADO "
        "  FROM KORVA_PEC.REGISTRO_ABATE ra "
        "  JOIN KORVA_PEC.LOTE_ABATE la ON la.ID_LOTE_ABATE = ra.ID_LOTE_ABATE "
        "  JOIN KORVA_PEC.ORDEM_COMPRA_GADO oc ON oc.ID_ORDEM_COMPRA_GADO = la.ID_ORDEM_COMPRA_GADO AND oc.TIPO_ABATE = 'T' "
        "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.ID_ENTIDADE_RELACIONADA = oc.ID_ENTIDADE_PROPRIETARIO "
        " WHERE ra.ID_REGISTRO_ABATE = :REGISTRO ORDER BY a.CODIGO_ALMOXARIFADO LIMIT 1"));
    servico.bind(QStringLiteral("REGISTRO"), quarto->registro).open();
    if (!servico.isEmpty()) {
        // The owner's meat stays in the owner's warehouse (at its first address, if it has one).
        e.codigo_almox = servico.number(QStringLiteral("CODIGO_ALMOXARIFADO"));
        e.id_endereco_almox = servico.number(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    }
    // 3.
    e.id_registro_abate = quarto->registro;
    e.banda = quarto->banda;
    e.tipo_peca = quarto->peca;
    // 4.
    if (ExisteQuarteio(quarto->banda, quarto->peca, quarto->registro))
        return Quarteio::Existente;
    db::Query padrao(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ coalesce(VALIDAR_PADRAO_ETQ_RASTREAB, 0) AS VALIDAR, PADRAO_ETQ_RASTREABILIDADE "
        "  FROM KORVA_PCP.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"));
    padrao.bind(QStringLiteral("EMPRESA"), e.empresa()).open();
    // Normalizing applies only when the company parameters exist and ask for validation. The
    // normalized code is then both the box number sent and the caller's `codigo`.
    const QString normalizado = normalizaCodigoQuarto(codigo, !padrao.isEmpty() && padrao.number(QStringLiteral("VALIDAR")) == 1,
                                                      padrao.text(QStringLiteral("PADRAO_ETQ_RASTREABILIDADE")).trimmed());
    // Written back before the insert, so even a failed write leaves the caller with the normalized
    // code.
    codigo = normalizado;
    db::Query carcaca(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ ID_CARCACA_PESAGEM FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :REGISTRO"));
    carcaca.bind(QStringLiteral("REGISTRO"), quarto->registro).open();
    // The language is looked up only when a quartering layout is set. An unknown layout gives 0,
    // which is then sent as null.
    const QVariant layout = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("LAYOUT_QUARTEIO"));
    double idioma = 0;
    if (!layout.isNull()) {
        db::Query l(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ ID_IDIOMA FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID"));
        l.bind(QStringLiteral("ID"), layout).open();
        idioma = l.isEmpty() ? 0 : l.number(QStringLiteral("ID_IDIOMA"));
    }
    // Zero ids and codes are sent as JSON null, so the database function never gets a 0 key.
    const auto nuloSeZero = [](double v) { return v == 0 ? QJsonValue() : QJsonValue(v); };
    QJsonObject p;
    p[QStringLiteral("codigo_almoxarifado")] = nuloSeZero(e.codigo_almox);
    p[QStringLiteral("id_endereco_almoxarifado")] = nuloSeZero(e.id_endereco_almox);
    p[QStringLiteral("sequencial_produto")] = sequencialProduto;
    p[QStringLiteral("id_carcaca_pesagem")] = carcaca.isEmpty() ? QJsonValue() : nuloSeZero(carcaca.number(QStringLiteral("ID_CARCACA_PESAGEM")));
    p[QStringLiteral("data_movimentacao")] = dataIso(tela.dataProducao());
    p[QStringLiteral("peso")] = pesoLiquido;
    p[QStringLiteral("id_linha_producao")] = nuloSeZero(telaLeitura.linhaProducao());
    const int peca = quarto->peca;
    // Only pieces 1, 2, 3 and 9 are sent, with 9 mapped to 2; any other piece goes as null.
    p[QStringLiteral("tipo_peca")] = peca == 1 || peca == 2 || peca == 3 || peca == 9 ? QJsonValue(pecaGravada(peca)) : QJsonValue();
    p[QStringLiteral("id_registro_abate")] = quarto->registro;
    p[QStringLiteral("banda")] = quarto->banda;
    p[QStringLiteral("nome_terminal")] = e.nomeTerminal;
    p[QStringLiteral("id_tabela_pcp")] = nuloSeZero(m_tabelaPcp);
    p[QStringLiteral("numero_caixa")] = normalizado;
    p[QStringLiteral("tipo_movimento")] = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("TIPO_MOV_QUARTEIO_ENTRADA")).toString();
    p[QStringLiteral("especie_movimento")] = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("ESPECIE_MOV_ENTRADA")).toString();
    p[QStringLiteral("id_idioma")] = nuloSeZero(idioma);
    p[QStringLiteral("data_abate")] = dataIso(m_dataAbate);
    // The statement runs under a savepoint: its failure undoes only itself, so the messages and
    // the weighing's own ending run in a transaction that is still usable (and then rolls back).
    try {
        // Both ids are drawn inside the savepoint right before the call; the payload carries them
        // to the database function.
        db::withSavepoint(e.conexao(), [&] {
            p[QStringLiteral("id_quarteio")] = host::ProximoSequencial(QStringLiteral("KORVA_PCP.SQ_QUARTEIO"));
            p[QStringLiteral("id_lote_entrada")] = host::ProximoSequencial(QStringLiteral("KORVA_PCP.SQ_LOTE_ENTRADA"));
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ KORVA_PCP.PKG_QUARTEIO_GRAVA_EXPEDICAO(CAST(:P AS jsonb)) AS ID"));
            q.bind(QStringLiteral("P"), QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact))).open();
        });
    } catch (const db::DbError &erro) {
        // A lost connection is rethrown, because nothing below could still run on it.
        if (erro.perdaConexao())
            throw;
        Operator::current().MostraMensagem(QStringLiteral("Falha ao Gerar o Quarteio para o código Rastreabilidade (") + codigo
                                               + QStringLiteral(")!"),
                                           16, false, false, forms::NaturezaMensagem::Recusa);
        Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"), erro.message());
        e.CodBarra.clear();
        telaLeitura.limpaCodigo();
        tela.defineCarcaca(QString());
        e.vErro = false;
        e.GravaTransacao(false);
        return Quarteio::Recusado;
    }
    if (tela.composicaoVisivel())
        tela.carregaProdutoComposicao();
    return Quarteio::Gerado;
}

// ---- The carcass field ----------------------------------------------------------------------

void RotinaCarcaca::Edit_CarcacaExit()
{
    // Runs when the carcass field is left. An empty field does nothing. Refusals raised inside end
    // here silently, while any other exception returns focus to the field and is rethrown.
    const QString texto = tela.carcaca();
    if (texto.trimmed().isEmpty())
        return;
    // Order: log the read, reset the state, open the entry lot, then either reverse or validate
    // and decide about multiple labels.
    try {
        // 1.
        if (db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("ATIVA_CONTROLE_LOG_ETIQUETA"))) == 1)
            host::RegistraLeituraEtiqueta(QString::number(db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))), 'f', 0), texto,
                                          e.nomeTerminal, host::TLogEtiquetaProcesso::EXPEDICAO);
        // 2.
        e.origemOp.clear();
        e.CodBarra = texto.trimmed().toUpper();
        e.LeuProdutoCompostoBalanca = false;
        e.LendoMultiplasEtiquetas = false;
        // An "R" prefix marks a quarter code; "G" is handled as a rack further down.
        const bool quarto = e.CodBarra.startsWith(QLatin1Char('R'));
        const int versao = e.contexto().versaoControleEstoque;
        // 4.
        if (e.AbreLoteEntrada(e.CodBarra))
            e.origemOp = EstadoDetalhe::campo(e.Q_LoteEntrada, QStringLiteral("ORIGEM_OP")).toString();
        // 5. Reversal: a quarter code must name a box shipped with its own label.
        if (e.Estorno) {
            // In a reversal under stock control version 1, a quarter code must match a box of this
            // company already marked as shipped.
            if (quarto && versao == 1) {
                db::Query q(e.conexao(), QStringLiteral(
                    "SELECT /*PRG #7843*/ 1 FROM KORVA_PCP.LOTE_ENTRADA le "
                    "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO "
                    " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND le.EXPEDIDO = 1 AND a.CODIGO_EMPRESA = :EMPRESA LIMIT 1"));
                q.bind(QStringLiteral("NUMERO_CAIXA"), e.CodBarra).bind(QStringLiteral("EMPRESA"), e.empresa()).open();
                if (q.isEmpty()) {
                    Operator::current().MostraMensagem(QStringLiteral("Para efetuar o Estorno é necessário informar o codigo de barras "
                                                                      "da etiqueta impressa na expedição !"),
                                                       12, false, false, forms::NaturezaMensagem::Recusa);
                    e.CodBarra.clear();
                    tela.defineCarcaca(QString());
                    tela.focaCarcaca();
                    return;
                }
            }
            if (e.CodBarra.startsWith(QLatin1Char('G'))) {
                // A rack taken back whole, with no weight.
                if (auto *gancheiras = gancheira::RotinaGancheira::de(e))
                    gancheiras->lerEtiquetaGancheira(e.CodBarra, 0);
                else
                    FuncaoIndisponivel(QStringLiteral("estorno de gancheiras"));
            } else
                leitura.ProcessaLeituraCaixa();
            return;
        }
        // 6.1
        if (quarto && versao == 1
            && (e.CodBarra.size() < 15 || !QStringLiteral("AB12").contains(e.CodBarra.at(14)))) {
            // Only the side character at position 14 is checked here. A 15-character code with a
            // valid side passes, and the full 16-character check comes later.
            Operator::current().MostraMensagem(QStringLiteral("Código de barra inválido !"), 28, false, false,
                                               forms::NaturezaMensagem::Recusa);
            e.CodBarra.clear();
            tela.defineCarcaca(QString());
            tela.focaCarcaca();
            return;
        }
        // 6.2 Several labels in one weighing.
        const double produto = quarto ? tela.produto() : db::nz(EstadoDetalhe::campo(e.Q_LoteEntrada, QStringLiteral("CODIGO_PRODUTO")));
        db::Query multiplas(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ coalesce(MULTIPLAS_ETQ_EXPEDICAO, 0) AS MULTIPLAS FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :C"));
        multiplas.bind(QStringLiteral("C"), produto).open();
        // Multiple labels apply only when the product's flag is 1 and the screen counts more than
        // one piece.
        e.multiplas_etiquetas = !multiplas.isEmpty() && multiplas.number(QStringLiteral("MULTIPLAS")) == 1 && tela.pecas() > 1;
        // 6.3 A plain box label needs no weighing.
        if (!quarto && !e.CodBarra.startsWith(QLatin1Char('G')) && e.v_confirma_peso_expedicao == 0 && !e.multiplas_etiquetas) {
            // A plain box label (no "R" or "G" prefix) without weight confirmation or multiple
            // labels can be confirmed at once, without a weighing.
            e.vComposicaoCapote = false;
            tela.habilitaConfirma();
        }
        // 7. Labels waiting for the weighing.
        if (tela.rastreabilidadeVisivel() && tela.manualPainelOculto() && e.parametroPeriferico.TipoLeitor == QLatin1String("L")) {
            // Applies only with traceability shown, the manual panel hidden and reader type "L".
            // Multiple non-rack labels are collected elsewhere and the field is emptied for the
            // next one.
            if (e.multiplas_etiquetas && !e.CodBarra.startsWith(QLatin1Char('G'))) {
                // The labels wait in "Etiquetas Lidas" for the weighing.
                if (auto *gancheiras = gancheira::RotinaGancheira::de(e))
                    gancheiras->abreEtiquetasLidas(e.CodBarra, tela.pecas(), produto);
                else
                    FuncaoIndisponivel(QStringLiteral("leitura de múltiplas etiquetas"));
                tela.defineCarcaca(QString());
                return;
            }
            tela.focaCarcaca();
        }
    } catch (const Recusa &) {
    } catch (...) {
        // Focus returns to the field before rethrowing, so the operator can read again after a
        // database or other error.
        tela.focaCarcaca();
        throw;
    }
}

} // namespace korva::loadout::carcaca
