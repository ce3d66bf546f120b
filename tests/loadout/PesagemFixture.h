#pragma once

// Weighing at the dock through the real detail screen: the box-read plant (one product of 21 kg
// gross weight, an order of 1,000 kg) with what a weighing needs: the production movement types,
// a tendal lot, a tendal line of the dock user with its plant code (7), storage address and
// warehouse, and packaging that makes the product's tare 1.000 kg for one piece (0.200 a piece
// and 0.800 the box). The scale's weights are set by hand (no scale is connected). The product's
// material has a box label (its number and barcode), printed on the dock's LPT1: a spool folder
// of the test's own (the work folder, with etiqueta.txt, too).
#include "LeituraFixture.h"
#include "host/U_KORVA.h"

#include <QDir>
#include <QTemporaryDir>

#include "loadout/pesagem/ConfirmaPesagem.h"
#include "loadout/pesagem/PainelPesagem.h"
#include "loadout/pesagem/RotinaPainelPesagem.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>

namespace korva::test {

class PesagemFixture : public LeituraFixture {
protected:
    void SetUp() override
    {
        LeituraFixture::SetUp();
        // The dock is set up without a scale port: the weights are given by hand.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, TERMINAL_SEM_PORTA_SERIAL) "
                                  "VALUES ($1, upper($2), 1)"), {empresa, host::NomeEstacao()});
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET PRODUCAO = 'PRD', ESTORNO_ENTRADA = 'EEN' "
                                  "WHERE CODIGO_EMPRESA = $1"), {empresa});
        numeroLote = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, NUMERO_LOTE, CODIGO_EMPRESA, "
                                  "ORIGEM, OPERACAO) VALUES ($1, 'Lote tendal', $2, $3, 'T', 'PR')"),
                   {planta.proximo(), numeroLote, empresa});
        endereco = planta.sql(QStringLiteral("INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO) "
                                             "VALUES ($1, 'E1') RETURNING ID_ENDERECO_ALMOXARIFADO"), {almox}).toDouble();
        linha = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO, "
                                  "ATIVO, CODIGO_FABRICA, ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO) "
                                  "VALUES ($1, 'Tendal', $2, 'T', 1, 7, $3, $4)"), {linha, empresa, endereco, almox});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) VALUES ($1, $2)"),
                   {linha, usuario});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET EMBALAGEM_INDIVIDUAL = 0.2, EMBALAGEM_COLETIVA = 0.8, "
                                  "QUANTIDADE_EMBALAGEM = 1 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
        etiquetaDoProduto(produto);
        // "Imprimir Etiqueta" offered and checked in scale mode
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET IMPRIME_ETQ_CLIENTE_EXPEDICAO = 'U' WHERE CODIGO_EMPRESA = $1"),
                   {empresa});
        impressora = pastaTeste.filePath(QStringLiteral("impressora"));
        QDir().mkpath(impressora);
        mapaPortas = QStringLiteral("LPT1=") + impressora;
        host::Workstation::current().environment = [this](const QString &nome) {
            if (nome == QLatin1String("XDG_CACHE_HOME"))
                return pastaTeste.path();
            if (nome == QLatin1String("KORVA_PORTAS"))
                return mapaPortas;
            if (nome == QLatin1String("KORVA_LIMITE_IMPRESSORA"))
                return QStringLiteral("2");
            return QString();
        };
    }

    // The product's material prints its box label: the box number, then its barcode.
    void etiquetaDoProduto(double sequencialProduto)
    {
        const double layout = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (DESCRICAO) VALUES ('CAIXA PESADA') "
                                                        "RETURNING ID_LAYOUT_EXP")).toDouble();
        const double registro = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP, ORDEM) "
                                                          "VALUES ($1, 1) RETURNING ID_LAYOUT_EXP_REGISTRO"), {layout}).toDouble();
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, TAMANHO) "
                                  "VALUES ($1, 1, 'C', '^XA^FO20,20^A0N,40^FD', 21), ($1, 2, 'V', 'ETIQUETA', 11), "
                                  "($1, 3, 'C', '^FS^FO20,80^BY2^BCN,80^FD', 25), ($1, 4, 'V', 'CODIGO_BARRA', 40), "
                                  "($1, 5, 'C', '^FS^XZ', 6)"), {registro});
        const int material = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_LAYOUT_EXP) VALUES ($1, 'CAIXA', $2)"),
                   {material, layout});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET CODIGO_MATERIAL = $1 WHERE SEQUENCIAL_PRODUTO = $2"),
                   {material, sequencialProduto});
    }

    // The jobs LPT1 took, oldest first.
    QList<QByteArray> trabalhosImpressos() const
    {
        QList<QByteArray> jobs;
        for (const QFileInfo &f : QDir(impressora).entryInfoList(QDir::Files, QDir::Name)) {
            QFile a(f.filePath());
            if (a.open(QIODevice::ReadOnly))
                jobs << a.readAll();
        }
        return jobs;
    }

    // A product without labels on an item of its own in the order (quantity in kg).
    double produtoSemEtiqueta(double quantidade, int *codigo)
    {
        const double p = planta.novoProduto(codigo, 21);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET MOVIMENTACAO_PRODUCAO = 'A', FORMA_MOVIMENTACAO = 'S', "
                                  "DIAS_VALIDADE = 10, TIPO_UNIDADE_MEDIDA = 'P', EMBALAGEM_INDIVIDUAL = 0.2, "
                                  "EMBALAGEM_COLETIVA = 0.8, QUANTIDADE_EMBALAGEM = 1 WHERE SEQUENCIAL_PRODUTO = $1"), {p});
        itemSemEtiqueta = planta.itemDe(pedido, p, quantidade);
        return p;
    }

    // The screen in scale mode, on the item of `codigo` (the order's first product when 0).
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreBalanca(double codigo = 0)
    {
        // The company's label numbering (the box label's data joins it), unless the test set its own.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA) VALUES ($1, 0) "
                                  "ON CONFLICT DO NOTHING"), {empresa});
        loads::ContextoExpedicao c = contexto();
        c.portaImpressora = QStringLiteral("LPT1");
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        tela->state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
        tela->rbEmbarqueBalanca->setChecked(true);
        tela->rbEmbarqueBalancaClick();
        if (codigo != 0)
            tela->m_telaLeitura->selecionaItemProduto(codigo);
        return tela;
    }

    // Frames behind a weight, as a scale sends them.
    static std::vector<loadout::pesagem::QuadroBalanca> quadros(double bruto)
    {
        std::vector<loadout::pesagem::QuadroBalanca> q;
        for (int i = 0; i < 4; ++i) {
            loadout::pesagem::QuadroBalanca f;
            f.bytes = QByteArray("\x02S ") + QByteArray::number(bruto, 'f', 3) + QByteArray("\r\x00\xff", 3) + QByteArray::number(i);
            f.recebido = QDateTime::currentDateTime().addMSecs(100 * i);
            f.peso = bruto;
            f.estavel = i > 0;
            q.push_back(f);
        }
        return q;
    }

    // The scale shows `bruto` (stable) and the confirm button is lit: then the confirmation.
    static bool confirma(loadout::TF_ExpedicaoNovoDetalhe &tela, double bruto, bool atual = true)
    {
        tela.defineFontePesagem(&tela.pesosManuais);
        tela.pesosManuais.definePesos(bruto, bruto - tela.state().valorTara, quadros(bruto));
        tela.pesosManuais.defineAtual(atual);
        tela.B_Confirma->setEnabled(true);
        return tela.B_ConfirmaClick();
    }

    // Boxes produced by weighings of the order's products.
    int caixasProduzidas()
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ORIGEM = 'E' AND "
                                         "le.SEQUENCIAL_PRODUTO IN (SELECT SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO "
                                         "WHERE SEQUENCIAL_PEDIDO = $1)"),
                          {pedido}).toInt();
    }
    int linksDoPedido()
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_VEN.ITEM_PEDIDO i "
                                         "ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO WHERE i.SEQUENCIAL_PEDIDO = $1"),
                          {pedido}).toInt();
    }
    int quadrosGravados()
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO q JOIN KORVA_PCP.LOTE_ENTRADA le "
                                         "ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA WHERE le.SEQUENCIAL_PRODUTO IN "
                                         "(SELECT SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = $1)"),
                          {pedido}).toInt();
    }

    int numeroLote = 0, linha = 0;
    double endereco = 0, itemSemEtiqueta = 0;
    QTemporaryDir pastaTeste;
    QString impressora;   // LPT1's spool folder
    QString mapaPortas;   // the workstation's port map (KORVA_PORTAS)
};

} // namespace korva::test
