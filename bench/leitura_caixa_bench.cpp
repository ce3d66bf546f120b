// Reading boxes into a load at the dock: the accepted box read, from the code field to the box
// link, on a plant of one million boxes.
//
// The plant (company 92, built on first run and kept for later runs): 200 products on two lines
// with first in, first out (100 chilled by expiry date, alert 2 / block 5 days; 100 frozen by
// production date, alert 10 / block 30 days), 5,000 boxes of each produced over the last 90 days
// in three chambers, the oldest 40% of them shipped in 400,000 box links, a few blocked by quality
// control, and 50,000 orders of four items over 12,500 loads. The load under test is 92000001;
// its first order has ten items of 100,000 kg, five products of each line, so no read closes one.
//
// The real detail screen of that load is shown in reader mode and boxes are read through the code
// field, each the oldest free box of its product (so first in, first out lets it pass), cycling
// over the ten products. The load starts empty (the boxes an earlier run read go back to stock)
// and holds every box read by the end. Prints, over the accepted reads: the 50th, 90th and 99th
// percentile and the maximum in microseconds, this process's own processor time and the
// statements sent per read; the median of a trivial statement on the same session and the ratio
// of the two (goal 25); then, for a few more reads run with every plan explained by the server
// (auto_explain), each sequential scan of a table of more than 10,000 rows and the statements
// that took longest. Ends with status 1 when a read is refused.
//
//   leitura_caixa_bench [reads, default 2000]

#include "db/Connection.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "host/plugin/Library.h"
#include "loadout/EstadoDetalhe.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include "Medicao.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using korva::bench::Clock;
using korva::bench::exec;
using korva::bench::percentil;

namespace {

const int empresa = 92;
const double romaneio = 92000001;
const int aquecimento = 20;   // reads before the timed ones
const int explicadas = 5;     // reads run with the plans explained

// The plant, in one transaction. Bulk rows go in without the per-row triggers: the boxes'
// shipped state, the item totals and the order counters those triggers keep are written with the
// rows, the counters of the orders under test and of the loads at the end.
// Boxes: product p = g % 200, rank r = g / 200 among the product's boxes (0 the oldest, 90 days
// ago); the oldest 2,000 of each product are shipped, in item idx = 40000 + p + 200 (r % 800).
// Orders: order o is the (o % 4 + 1)th of load o / 4 + 1 (one load every 10 minutes or so back to
// 90 days ago), its items are idx = 4 o + j; orders from 10000 on (loads older than 18 days) are
// shipped and invoiced. Order 0 is the one under test.
const char *const sqlPlanta = R"(
BEGIN;
SET LOCAL session_replication_role = replica;
INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG) VALUES (1) ON CONFLICT DO NOTHING;
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, UF, SIF, CODIGO_FABRICA)
VALUES (92, 'Frigorífico Sintético da Leitura', 'LEITURA', 'SP', '9292', 92);
INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA, TIPO_EXPEDICAO, IMPRIME_PESO_BRUTO_ROMANEIO, EXIBE_OPCAO_NAO_ACEITA_ENCERRA,
       PESO_MINIMO_EXPEDICAO, PESO_MAXIMO_EXPEDICAO, PESO_LIMITE_EXPEDICAO, TRAVA_DATA_VALIDADE_EXPEDICAO, LIMITE_DIAS_ENTREGA,
       DIAS_ALERTA_PEPS, DIAS_BLOQUEIO_PEPS, IMPRIME_ETQ_CLIENTE_EXPEDICAO, ALMOXARIFADO_PADRAO, CODIGO_ALMOXARIFADO_EXPEDICAO)
VALUES (92, 'A', 1, 1, 80, 10, 30, 1, 3, 2, 5, 'N', 920, 920);
INSERT INTO KORVA_VEN.PARAMETRO_EXPORTACAO (CODIGO_EMPRESA, PERCENT_TOLERANCIA_EXPEDICAO, TIPO_TOLERANCIA_EXPEDICAO)
VALUES (92, 2, 'P');
INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA, EXPEDICAO, ESTORNO_EXPEDICAO, TP_MOV_EXPEDICAO_AJUSTE_SAIDA,
       TP_MOV_EXPEDICAO_AJUSTE_ENTDA, PRODUCAO, MIUDOS, DESOSSA, HORA_INICIO_DIA, TARA_CARRETILHA, TARA_GANCHEIRA)
VALUES (92, 'SAI', 'ENT', 'AJS', 'AJE', 920, 922, 920, '05:00', 1.5, 18);
INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA, FORMATO_NUMERO_CAIXA, CODIGO_FABRICA, SIF)
VALUES (92, 0, '0000000000', 92, '9292');
INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO) VALUES (920, 'Produção normal');
INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CONSULTA_SIT_CLIENTE_SEFAZ)
VALUES (920, 'Venda mercado interno', 0);
-- the plant's labels carry the bare 10-digit box number
INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO)
VALUES (920, 10, 'Número da caixa (10)');
INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS,
       COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (920, 920, 'NUMERO_CAIXA', 1, 10);
INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA)
VALUES (920, 'Câmara 01 - resfriados', 92), (921, 'Câmara 02 - resfriados', 92), (922, 'Câmara 03 - congelados', 92);
INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTASIA, TIPO_PESSOA, UF, ATIVA)
SELECT 920000 + g, 'Cliente Sintético ' || g || ' Ltda', 'CLIENTE ' || g, 'J', 'SP', 1 FROM generate_series(0, 49) g;
INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, UF, ISENTA_PEPS)
SELECT ID_ENTIDADE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTASIA, UF, 0 FROM KORVA_VEN.ENTIDADE
 WHERE ID_ENTIDADE BETWEEN 920000 AND 920049;
INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA, ORIGEM, LOCAL_EMBARQUE, VALIDA_PRODUCAO_EXPEDICAO,
       HABILITA_PEPS, DIAS_ALERTA_PEPS, DIAS_BLOQUEIO_PEPS)
VALUES (921, 'Resfriados', 92, 'D', 1, 1, 2, 2, 5), (922, 'Congelados', 92, 'D', 1, 1, 1, 10, 30);
INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO)
SELECT 920000 + g, 'Material sintético ' || g FROM generate_series(1, 200) g;
INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL, PESO_BRUTO,
       PESO_LIQUIDO, EMBALAGEM_INDIVIDUAL, EMBALAGEM_COLETIVA, ESPECIE_VOLUME, TIPO_CLASSIFICACAO, DIAS_VALIDADE, SEXO,
       CODIGO_BARRA, SIF)
SELECT 920000 + g, 920000 + g, CASE WHEN g <= 100 THEN 'Corte resfriado ' ELSE 'Corte congelado ' END || g,
       CASE WHEN g <= 100 THEN 921 ELSE 922 END, 920000 + g, 21, 20, 0.2, 0.8, 'CAIXA', 'CRT',
       CASE WHEN g <= 100 THEN 120 ELSE 365 END, 'M', '789920' || lpad(g::text, 7, '0'), '9292'
  FROM generate_series(1, 200) g;
INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN)
SELECT SEQUENCIAL_PRODUTO, CODIGO_BARRA FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO BETWEEN 920001 AND 920200;

CREATE TEMP TABLE cx AS
SELECT nextval('KORVA_PCP.SQ_LOTE_ENTRADA') AS id, g, '92' || lpad(g::text, 8, '0') AS numero, 920001 + g % 200 AS produto,
       CASE WHEN g % 200 < 100 THEN 920 + (g / 200) % 2 ELSE 922 END AS almox,
       d.dia + time '05:00' + (g % 720) * interval '1 minute' AS producao,
       d.dia + CASE WHEN g % 200 < 100 THEN 120 ELSE 365 END AS validade, 19.5 + (g % 1000) / 1000.0 AS peso,
       CASE WHEN g / 200 < 2000 THEN 40000 + g % 200 + 200 * ((g / 200) % 800) END AS idx,
       CASE WHEN g / 200 < 2000 THEN nextval('KORVA_VEN.SQ_ITEM_PEDIDO_LOTE') END AS link
  FROM generate_series(0, 999999) g
 CROSS JOIN LATERAL (SELECT localtimestamp::date - 90 + (g / 200) * 90 / 5000 AS dia) d;
CREATE TEMP TABLE ped AS
SELECT nextval('KORVA_VEN.SQ_PEDIDO') AS seq, o, 92000001 + o / 4 AS romaneio, o % 4 + 1 AS k, o >= 10000 AS expedido
  FROM generate_series(0, 49999) o;
CREATE TEMP TABLE itm AS
SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO') AS seq, p.seq AS pedido, p.expedido, 4 * p.o + j AS idx,
       920001 + (4 * p.o + j) % 200 AS produto, coalesce(x.n, 0) AS n, coalesce(x.peso, 0) AS peso
  FROM ped p CROSS JOIN generate_series(0, 3) j
  LEFT JOIN (SELECT idx, count(*) AS n, sum(peso) AS peso FROM cx WHERE idx IS NOT NULL GROUP BY idx) x ON x.idx = 4 * p.o + j
 WHERE p.o > 0;

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, PLACA_VEICULO)
SELECT 92000000 + l, 92, localtimestamp::date - (l - 1) * 90 / 12500 + time '06:00' + (l % 600) * interval '1 minute', 1,
       'LEI ' || lpad((l % 10000)::text, 4, '0')
  FROM generate_series(1, 12500) l;
INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO,
       CODIGO_CLIENTE, DATA_PEDIDO, DATA_ENTREGA, SITUACAO, EXPEDIDO, FECHADO, LOCAL_EXPEDICAO, ORDEM_CARREGAMENTO,
       SITUACAO_SEFAZ_EXPEDICAO, ITENS_NAO_EXPEDIDOS, CAIXAS_LIDAS)
SELECT p.seq, p.seq, 92, p.romaneio, 920, 920000 + p.o % 50, r.DATA - interval '2 days', r.DATA + interval '1 day',
       CASE WHEN p.expedido THEN 'F' ELSE 'A' END, CASE WHEN p.expedido THEN 1 ELSE 0 END, 1, 'L', p.k, 'H',
       CASE WHEN p.expedido THEN 0 ELSE 4 END, coalesce(c.n, 0)
  FROM ped p JOIN KORVA_VEN.ROMANEIO r ON r.SEQUENCIAL_ROMANEIO = p.romaneio
  LEFT JOIN (SELECT pedido, sum(n) AS n FROM itm GROUP BY pedido) c ON c.pedido = p.seq;
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, QUANTIDADE_ORIGINAL,
       QUANTIDADE_FATURAR, QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO, EXPEDIDO, MODO_EMBARQUE, VALOR_UNITARIO)
SELECT seq, pedido, produto, 60, 60, 60, n, peso, CASE WHEN expedido THEN 1 ELSE 0 END, 'L', 32.5 FROM itm;
-- the order under test: five chilled and five frozen products, more than a day's reading each
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, QUANTIDADE_ORIGINAL,
       QUANTIDADE_FATURAR, MODO_EMBARQUE, VALOR_UNITARIO)
SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO'), p.seq, 920001 + d + 100 * h, 100000, 100000, 100000, 'L', 32.5
  FROM ped p CROSS JOIN generate_series(0, 1) h CROSS JOIN generate_series(0, 4) d WHERE p.o = 0;
INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, CODIGO_FABRICA,
       DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, DATA_ETIQUETA, PESO, TARA_TOTAL, TARA_EMBALAGEM, TARA_CAIXA, QUANTIDADE,
       NUMERO_LOTE, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE, CODIGO_SIF, ORIGEM_ETIQUETA, EXPEDIDO,
       ID_ITEM_PEDIDO_LOTE, BLOQUEADO, USUARIO_CRIACAO)
SELECT id, numero, produto, almox, 92, producao, producao, validade, producao + interval '2 minutes', peso, 1, 0.2, 0.8, 1,
       to_char(producao, 'YYMMDD') || '-92', 'PRD', 'PRD', 920, '9292', 'E', CASE WHEN link IS NULL THEN 0 ELSE 1 END, link,
       CASE WHEN link IS NULL AND g % 997 = 0 THEN 1 ELSE 0 END, 'producao'
  FROM cx;
-- one free box in a thousand blocked by quality control
INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, DATA_OPERACAO, USUARIO,
       MENSAGEM_ERRO)
SELECT id, 92, 1, producao + interval '6 hours', 'qualidade', 'Operação não permitida! Caixa bloqueada pela Qualidade.'
  FROM cx WHERE link IS NULL AND g % 997 = 0;
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, ID_LOTE_ENTRADA,
       SEQUENCIAL_PRODUTO, PESO, TARA, QUANTIDADE, DATA_PRODUCAO, DATA_MOVIMENTACAO, CODIGO_ALMOXARIFADO, NOME_TERMINAL,
       USUARIO_CRIACAO)
SELECT c.link, i.seq, c.numero, c.numero, c.id, c.produto, c.peso, 1, 1, c.producao,
       localtimestamp::date - (i.idx / 16) * 90 / 12500 + time '09:00' + (c.g % 300) * interval '1 second', c.almox,
       'DOCA 01', 'expedicao'
  FROM cx c JOIN itm i ON i.idx = c.idx;

SET LOCAL session_replication_role = origin;
SELECT KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(seq) FROM ped WHERE romaneio = 92000001;
SELECT KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(92000000 + l) FROM generate_series(1, 12500) l;
COMMIT;
)";

void constroiPlanta(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT 1 FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 92000001");
    const bool existe = PQntuples(r) == 1;
    PQclear(r);
    if (existe)
        return;
    std::printf("building the synthetic plant (once)...\n");
    std::fflush(stdout);
    const auto inicio = Clock::now();
    exec(c, sqlPlanta);
    exec(c, "VACUUM ANALYZE");
    std::printf("  built in %.1f s\n", std::chrono::duration<double>(Clock::now() - inicio).count());
}

// The free boxes the run reads: for each product of the order under test its oldest free boxes
// (by expiry, which follows the production date), taken one product after the other.
std::vector<QString> caixasParaLer(PGconn *c, int quantas)
{
    const std::string n = std::to_string(quantas);
    const char *valores[] = {n.c_str()};
    PGresult *r = PQexecParams(c,
        "SELECT NUMERO_CAIXA FROM ("
        "  SELECT le.NUMERO_CAIXA, le.SEQUENCIAL_PRODUTO, row_number() OVER (PARTITION BY le.SEQUENCIAL_PRODUTO "
        "                                   ORDER BY le.DATA_VALIDADE, le.DATA_IMPRESSA, le.ID_LOTE_ENTRADA) AS n "
        "    FROM KORVA_PCP.LOTE_ENTRADA le "
        "   WHERE le.SEQUENCIAL_PRODUTO IN (SELECT i.SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO i "
        "                                     JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "                                    WHERE p.SEQUENCIAL_ROMANEIO = 92000001 AND p.ORDEM_CARREGAMENTO = 1) "
        "     AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL AND le.BLOQUEADO = 0) x "
        " ORDER BY n, SEQUENCIAL_PRODUTO LIMIT $1", 1, nullptr, valores, nullptr, nullptr, 0);
    std::vector<QString> caixas;
    for (int i = 0; i < PQntuples(r); ++i)
        caixas.push_back(QString::fromUtf8(PQgetvalue(r, i, 0)));
    PQclear(r);
    return caixas;
}

// The person at the dock: keeps every message the read shows, answers no to every choice.
class OperadorRegistro : public korva::forms::Operator {
public:
    std::vector<QString> textos;
    void message(Icon, const QString &titulo, const QString &texto) override
    {
        textos.push_back(titulo + QStringLiteral(": ") + texto);
    }
    QMessageBox::StandardButton question(const QString &, const QString &texto, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        textos.push_back(texto);
        return QMessageBox::No;
    }
    int execModal(QWidget *) override { return 0; }
    bool choosePrinter(QPrinter &, QWidget *) override { return false; }

protected:
    int mensagemExpedicao(const korva::forms::MensagemExpedicao &m) override
    {
        textos.push_back(korva::forms::nomeRotina(m.rotina) + QStringLiteral(": ") + m.texto);
        return 0;
    }
};

// The plans the server explains while the diagnostic reads run (auto_explain at NOTICE level).
std::vector<std::string> g_planos;
bool g_explicando = false;

void recebeAviso(void *, const char *mensagem)
{
    if (g_explicando)
        g_planos.emplace_back(mensagem);
    else
        std::fputs(mensagem, stderr);
}

void imprimePlano(const QJsonObject &no, int nivel = 2)
{
    QString linha = QString(nivel * 2, u' ') + no.value(u"Node Type").toString();
    if (no.contains(u"Relation Name"))
        linha += QStringLiteral(" on ") + no.value(u"Schema").toString() + u'.' + no.value(u"Relation Name").toString();
    if (no.contains(u"Index Name"))
        linha += QStringLiteral(" using ") + no.value(u"Index Name").toString();
    std::printf("%s  (rows=%.0f loops=%.0f time=%.3f ms)\n", qPrintable(linha), no.value(u"Actual Rows").toDouble(),
                no.value(u"Actual Loops").toDouble(), no.value(u"Actual Total Time").toDouble());
    for (const QJsonValue &filho : no.value(u"Plans").toArray())
        imprimePlano(filho.toObject(), nivel + 1);
}

void varreSeqScan(const QJsonObject &no, std::set<QString> &tabelas)
{
    if (no.value(u"Node Type").toString() == QLatin1String("Seq Scan"))
        tabelas.insert(no.value(u"Schema").toString() + u'.' + no.value(u"Relation Name").toString());
    for (const QJsonValue &filho : no.value(u"Plans").toArray())
        varreSeqScan(filho.toObject(), tabelas);
}

double cpuMicros()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

QString umaLinha(const QString &texto, int maximo = 150)
{
    return texto.size() > maximo ? texto.left(maximo) + QStringLiteral("...") : texto;
}

// A statement the server explained, by its text: its runs, their executor time in all, its
// longest run with that run's plan, and the large tables its plans read whole.
struct Instrucao {
    int vezes = 0;
    double total = 0, maior = 0;
    QJsonObject plano;
    std::set<QString> varridas;
};

void relataPlanos(PGconn *c)
{
    std::map<QString, double> grandes;   // tables of more than 10,000 rows, by the planner's estimate
    PGresult *r = PQexec(c, "SELECT n.nspname || '.' || c.relname, c.reltuples FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'r' AND c.reltuples > 10000");
    for (int k = 0; k < PQntuples(r); ++k)
        grandes[QString::fromUtf8(PQgetvalue(r, k, 0))] = std::atof(PQgetvalue(r, k, 1));
    PQclear(r);

    std::map<QString, Instrucao> instrucoes;
    int execucoes = 0;
    for (const std::string &aviso : g_planos) {
        const size_t chave = aviso.find('{'), duracao = aviso.find("duration: ");
        if (chave == std::string::npos || duracao == std::string::npos)
            continue;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(aviso.substr(chave))).object();
        const QJsonObject plano = o.value(u"Plan").toObject();
        const double ms = std::atof(aviso.c_str() + duracao + 10);
        Instrucao &i = instrucoes[o.value(u"Query Text").toString().simplified()];
        ++execucoes;
        ++i.vezes;
        i.total += ms;
        if (ms >= i.maior) {
            i.maior = ms;
            i.plano = plano;
        }
        std::set<QString> tabelas;
        varreSeqScan(plano, tabelas);
        for (const QString &t : tabelas)
            if (grandes.count(t))
                i.varridas.insert(t);
    }
    std::printf("plans of %d more reads (auto_explain): %d statements run, %zu different\n", explicadas, execucoes,
                instrucoes.size());
    bool varredura = false;
    for (const auto &[texto, i] : instrucoes) {
        for (const QString &t : i.varridas)
            std::printf("  sequential scan of %s (%.0f rows) in: %s\n", qPrintable(t), grandes[t], qPrintable(umaLinha(texto)));
        if (!i.varridas.empty())
            imprimePlano(i.plano);
        varredura = varredura || !i.varridas.empty();
    }
    if (!varredura)
        std::printf("  no sequential scan of a large table\n");
    std::vector<std::pair<QString, Instrucao>> ordem(instrucoes.begin(), instrucoes.end());
    std::sort(ordem.begin(), ordem.end(), [](const auto &a, const auto &b) { return a.second.total > b.second.total; });
    std::printf("  statements that took longest (executor time in all, runs, longest run; a statement run by\n"
                "  a database routine is counted in the routine's call too):\n");
    for (size_t k = 0; k < std::min<size_t>(8, ordem.size()); ++k)
        std::printf("  %8.2f ms %3d x %6.2f ms  %s\n", ordem[k].second.total, ordem[k].second.vezes, ordem[k].second.maior,
                    qPrintable(umaLinha(ordem[k].first, 100)));
    if (!ordem.empty()) {
        std::printf("  plan of the first one's longest run:\n");
        imprimePlano(ordem.front().second.plano);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int leituras = argc > 1 ? std::atoi(argv[1]) : 2000;

    PGconn *conn = korva::bench::conectaPadrao();
    PQsetNoticeProcessor(conn, recebeAviso, nullptr);
    constroiPlanta(conn);
    // Every run starts from the same load: the boxes earlier runs read into it go back to stock.
    exec(conn, "DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l USING KORVA_VEN.ITEM_PEDIDO i, KORVA_VEN.PEDIDO p "
               " WHERE i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO AND p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
               "   AND p.SEQUENCIAL_ROMANEIO = 92000001");
    exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(92)");
    const std::vector<QString> caixas = caixasParaLer(conn, aquecimento + leituras + explicadas);
    if (int(caixas.size()) < aquecimento + leituras + explicadas) {
        std::fprintf(stderr, "only %zu free boxes of the order's products in the plant\n", caixas.size());
        return 1;
    }

    // Client and server on one CPU, as the trivial statement of the query-layer benchmark.
    std::printf("client and server process %s\n",
                korva::bench::pinToOneCpu(conn) ? "pinned to one CPU" : "not pinned (no right to)");
    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);
    OperadorRegistro operador;
    korva::forms::Operator::install(&operador);

    korva::loads::ContextoExpedicao ctx;
    ctx.sequencialRomaneio = romaneio;
    ctx.empresa = empresa;
    ctx.versaoControleEstoque = 1;
    {   // the company's sales parameters, as the load list hands them over
        korva::db::Query p(korva::host::Database1(),
                           QStringLiteral("SELECT * FROM KORVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :E"));
        p.bind(QStringLiteral("E"), empresa).open();
        for (int i = 0; i < p.columnCount(); ++i)
            ctx.parametros.insert(p.columnName(i).toUpper(), p.value(i));
    }
    auto tela = std::make_unique<korva::loadout::TF_ExpedicaoNovoDetalhe>(ctx);
    tela->FormShow();

    // One read through the code field: its time, its statements and whether it was accepted.
    std::vector<double> micros;
    std::vector<long long> instrucoes;
    double cpu = 0;   // of this process, in the timed reads
    int aceitas = 0, comMensagem = 0, recusadas = 0;
    auto le = [&](const QString &codigo, bool medida) {
        operador.textos.clear();
        tela->state().gravou = false;
        const long long antes = korva::db::Connection::statementsSent();
        const double c0 = cpuMicros();
        const auto t0 = Clock::now();
        try {
            tela->EditCodBarra->setText(codigo);
            tela->EditCodBarraExit();
        } catch (const std::exception &e) {
            operador.textos.push_back(QString::fromUtf8(e.what()));
        }
        const auto t1 = Clock::now();
        const bool aceita = tela->state().gravou;
        if (medida) {
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            instrucoes.push_back(korva::db::Connection::statementsSent() - antes);
            aceitas += aceita;
            cpu += cpuMicros() - c0;
        }
        comMensagem += !operador.textos.empty();
        if (!aceita && ++recusadas <= 5) {
            std::printf("box %s refused:\n", qPrintable(codigo));
            for (const QString &t : operador.textos)
                std::printf("  %s\n", qPrintable(umaLinha(t.simplified(), 400)));
        }
        QCoreApplication::processEvents();   // what the event loop does between two reads
    };

    size_t proxima = 0;
    for (int i = 0; i < aquecimento; ++i)
        le(caixas[proxima++], false);
    for (int i = 0; i < leituras; ++i)
        le(caixas[proxima++], true);

    std::printf("box read through the code field, load %.0f (1,000,000 boxes, 50,000 orders, 12,500 loads):\n", romaneio);
    std::printf("  %d reads, %d accepted, %d showed a message\n", leituras, aceitas, comMensagem);
    const double p99 = percentil(micros, 0.99);
    std::printf("  per read: p50 %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n", percentil(micros, 0.50),
                percentil(micros, 0.90), p99, percentil(micros, 1.0));
    std::printf("  this process's own processor time per read: mean %.0f us\n", cpu / std::max(1, leituras));
    long long total = 0;
    for (long long n : instrucoes)
        total += n;
    std::printf("  statements per accepted read: mean %.1f, max %lld\n", aceitas ? double(total) / aceitas : 0.0,
                instrucoes.empty() ? 0 : *std::max_element(instrucoes.begin(), instrucoes.end()));

    std::vector<double> trivial;
    korva::db::Query um(korva::host::Database1(), QStringLiteral("SELECT 1"));
    for (int i = 0; i < 5000; ++i) {
        const auto t0 = Clock::now();
        um.open();
        trivial.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    um.close();
    const double p50trivial = percentil(trivial, 0.50);
    std::printf("trivial statement (SELECT 1 through the query layer, 5000 runs): p50 %.1f us\n", p50trivial);
    std::printf("p99(read) / p50(trivial) = %.0f (goal 25)\n", p99 / p50trivial);

    // A few more reads with every statement's plan, nested ones included, sent back as notices.
    exec(conn, "LOAD 'auto_explain'; SET auto_explain.log_level = 'notice'; SET auto_explain.log_format = 'json'; "
               "SET auto_explain.log_verbose = on; SET auto_explain.log_analyze = on; "
               "SET auto_explain.log_nested_statements = on; SET client_min_messages = notice");
    g_explicando = true;
    exec(conn, "SET auto_explain.log_min_duration = 0");
    for (int i = 0; i < explicadas; ++i)
        le(caixas[proxima++], false);
    exec(conn, "SET auto_explain.log_min_duration = -1");
    g_explicando = false;

    relataPlanos(conn);

    tela.reset();
    korva::forms::Operator::install(nullptr);
    lib.LibExit();
    PQfinish(conn);
    if (recusadas > 0)
        std::printf("%d reads refused\n", recusadas);
    return recusadas == 0 && aceitas == leituras ? 0 : 1;
}
