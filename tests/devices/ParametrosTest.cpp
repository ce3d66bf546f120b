// Loading a workstation's device record: item over workstation over model over defaults.
#include "DevicesFixture.h"
#include "devices/ParametrizacaoPeriferico.h"

using namespace korva::devices;

namespace {

// Two models, three workstations and their items, so the loader's fallback from item to
// workstation to model to defaults can be seen one level at a time.
class ParametrosTest : public korva::test::DevicesFixture {
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        // The routine "f" and the name "lider" are stored in lower case, and the loader returns
        // them in upper case ("F", "LIDER").
        modelo(10, QStringLiteral("lider"), {{"ROTINA", "f"}, {"FORMA_ENVIO_PESO", 3}, {"POSICAO_INICIO_SEQ_PESAGEM", 4},
                                              {"TAMANHO_SEQ_PESAGEM", 5}});
        // A model whose routine is null still names the scale, but the routine falls back to "G".
        modelo(11, QStringLiteral("SemRotina"), {{"ROTINA", QVariant()}});

        // DOCA1 fills nearly every workstation column. Its lower-case "generica" and "com3" come
        // back upper case when no item overrides them.
        doca1 = estacao(QStringLiteral("DOCA1"),
                        {{"BALANCA", "generica"}, {"PORTA", "com3"}, {"BITS_SEGUNDOS", 9600}, {"BITS_DADOS", 8},
                         {"BITS_PARADA", 1}, {"PARIDADE", "ímpar"}, {"CONTROLE_FLUXO", "hardware"},
                         {"CARACTER_ESTAB", "SX"}, {"CARACTER_ZERADA", "MY"}, {"INICIO_STRING", 2}, {"FIM_STRING", 13},
                         {"SLEEP", 100}, {"VARIACAO_VERIFICACAO_PESO", 2.5}, {"PORTA_LEITOR", "/dev/ttyACM0"},
                         {"TIPO_LEITOR", "S"}, {"PARIDADE_LEITOR", "PAR"}, {"PORTA_LEITOR_2", "com8"},
                         {"EQUIP_CLAS_BITS_PARADA", 1.5}, {"PORTA_IMPRESSORA_1", "lpt1"},
                         {"USA_SPOOL_IMPRESSAO_ETIQUETA", 1}, {"TERMINAL_SEM_PORTA_SERIAL", 0}});
        // The default item overrides the workstation's port and baud, COM5 at 19200 instead of
        // com3 at 9600. Its model 10 supplies the weight-sending form 3.
        padrao = item(doca1, {{"ID_BALANCA", 10}, {"DESCRICAO_BALANCA", "DOCA"}, {"PADRAO", 1}, {"PORTA", "COM5"},
                              {"BITS_SEGUNDOS", 19200}, {"COMUNICACAO", "S"}, {"DETECTAR_PORTA_SERIAL", 1}});
        // This item has no model. Its software flow control and its sending form 7 override the
        // workstation's values, and COMUNICACAO "I" with IP and port describe a network scale.
        rede = item(doca1, {{"DESCRICAO_BALANCA", "REDE"}, {"PADRAO", 0}, {"CONTROLE_FLUXO", "software"},
                            {"FORMA_ENVIO_PESO", 7}, {"TAMANHO_BUFFER", 25}, {"COMUNICACAO", "I"},
                            {"IP", "10.0.0.5"}, {"IP_PORTA", 40000}});
        // The item gives a Linux device path as its port; the expected result keeps it exactly as
        // stored.
        semRotina = item(doca1, {{"ID_BALANCA", 11}, {"PADRAO", 0}, {"PORTA", "/dev/ttyUSB1"}});

        // The null parity and flow control of DOCA2 load as ppEspaco and cfNenhum.
        estacao(QStringLiteral("DOCA2"), {{"BALANCA", "toledo"}, {"PARIDADE", QVariant()}, {"CONTROLE_FLUXO", QVariant()}});
        const qint64 doca3 = estacao(QStringLiteral("DOCA3"));
        // DOCA3 has one item marked not default and one whose default mark is null. Asking for
        // item 0 picks the null one, so null counts as default.
        item(doca3, {{"PADRAO", 0}});
        padraoNulo = item(doca3, {{"PADRAO", QVariant()}, {"PORTA", "COM9"}});
    }

    // These are the keys returned by the inserts in SetUp; the tests use them to pick an item and
    // to compare ids.
    qint64 doca1 = 0, padrao = 0, rede = 0, semRotina = 0, padraoNulo = 0;
};

TEST_F(ParametrosTest, EachMissingLevelFallsBackToTheNext)
{
    struct Caso {
        const char *nome;
        QString estacao;
        qint64 item;
        bool parametrizado;
        QString balanca, rotina, porta;
        int bitsSegundos;
        TParidadePeriferico paridade;
        TControleFluxo fluxo;
        int formaEnvioPeso, tamanhoBuffer;
        qint64 idItem;
    };
    // Item 0 asks for the workstation's default item. Asking DOCA2 for DOCA1's default item gives
    // an unparametrized record with every field at its zero value.
    const Caso casos[] = {
        {"default item over workstation, model fills the rest", "DOCA1", 0, true, "LIDER", "F", "COM5", 19200, ppImpar,
         cfHardware, 3, 0, padrao},
        {"item without model: workstation's model name, generic routine", "DOCA1", rede, true, "GENERICA", "G", "COM3",
         9600, ppImpar, cfSoftware, 7, 25, rede},
        {"model without routine", "DOCA1", semRotina, true, "SEMROTINA", "G", "/dev/ttyUSB1", 9600, ppImpar, cfHardware,
         0, 0, semRotina},
        {"workstation without items", "DOCA2", 0, true, "TOLEDO", "G", "", 0, ppEspaco, cfNenhum, 0, 0, 0},
        {"a null default mark counts as default", "DOCA3", 0, true, "", "G", "COM9", 0, ppEspaco, cfNenhum, 0, 0,
         padraoNulo},
        {"item of another workstation", "DOCA2", padrao, false, "", "", "", 0, ppNenhum, cfNenhum, 0, 0, 0},
        {"unknown workstation", "NINGUEM", 0, false, "", "", "", 0, ppNenhum, cfNenhum, 0, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const TParametrizacaoPeriferico p = CarregarParametrosPeriferico(1, c.estacao, c.item);
        EXPECT_EQ(p.Parametrizado, c.parametrizado);
        EXPECT_EQ(p.Balanca, c.balanca);
        EXPECT_EQ(p.TipoRotinaBalanca, c.rotina);
        EXPECT_EQ(p.PortaComunicacao, c.porta);
        EXPECT_EQ(p.BitsSegundos, c.bitsSegundos);
        EXPECT_EQ(p.Paridade, c.paridade);
        EXPECT_EQ(p.ControleFluxo, c.fluxo);
        EXPECT_EQ(p.FormaEnvioPeso, c.formaEnvioPeso);
        EXPECT_EQ(p.TamanhoBuffer, c.tamanhoBuffer);
        EXPECT_EQ(p.id_parametro_balanca_item, c.idItem);
        // An unparametrized record still carries 1 in both stabilization flags and 0 as its
        // workstation key.
        if (!c.parametrizado) {
            EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 1);
            EXPECT_EQ(p.UtilizaEstabilizacaoBalancao, 1);
            EXPECT_EQ(p.id_parametro_balanca, 0);
        }
    }
}

TEST_F(ParametrosTest, WorkstationFieldsAndTextRules)
{
    // The workstation name is matched as the rows keep it, upper case.
    const TParametrizacaoPeriferico p = CarregarParametrosPeriferico(1, QStringLiteral("doca1"), rede);
    // This is an ASSERT so that the field checks below never run against an empty record.
    ASSERT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.id_parametro_balanca, doca1);
    // Only the first character of CARACTER_ESTAB "SX" is kept. CaracterOsc takes "M" from
    // CARACTER_ZERADA "MY" in the same way.
    EXPECT_EQ(p.CaracterEstab, QStringLiteral("S"));
    EXPECT_EQ(p.CaracterOsc, QStringLiteral("M"));
    EXPECT_EQ(p.CaracterInicio, 2);
    EXPECT_EQ(p.CaracterFim, 13);
    EXPECT_EQ(p.TempoEspera, 100);
    EXPECT_EQ(p.VariacaoVerificacaoPeso, 2);      // whole number, halves to even
    // The 1.5 classifier stop bits give 2 under the same rounding as the line above.
    EXPECT_EQ(p.EquipClasBitsParada, 2);
    // The rede item sets no stop bits, so the workstation's 1 stays.
    EXPECT_EQ(p.BitsParada, 1);
    EXPECT_EQ(p.PortaComunicacaoLeitor, QStringLiteral("/dev/ttyACM0"));   // a Linux path keeps its case
    // "com8" is not a path, so it is upper-cased to COM8.
    EXPECT_EQ(p.PortaComunicacaoLeitor2, QStringLiteral("COM8"));
    EXPECT_EQ(p.ParidadeLeitor, ppPar);
    // The test sets no reader PH parity, and the record holds ppEspaco for it.
    EXPECT_EQ(p.ParidadeLeitorPH, ppEspaco);
    EXPECT_EQ(p.TipoLeitor, QStringLiteral("S"));
    EXPECT_EQ(p.portaImpressora1, QStringLiteral("lpt1"));   // printer ports are taken as written
    EXPECT_TRUE(p.UsaSpoolImpressaoEtiqueta);
    EXPECT_EQ(p.balancaComunicacao, QStringLiteral("I"));
    EXPECT_EQ(p.balancaIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(p.balancaIpPorta, 40000);   // above what a 16-bit field holds
    // detectar_porta_serial comes from the item. The rede item does not set it and gets 0; the
    // default item sets 1.
    EXPECT_EQ(p.detectar_porta_serial, 0);
    EXPECT_EQ(CarregarParametrosPeriferico(1, QStringLiteral("DOCA1"), 0).detectar_porta_serial, 1);
}

// The freshness window is the workstation row's, whichever of its scales is chosen; a
// workstation without a row keeps the 2-second default.
TEST_F(ParametrosTest, FreshnessWindowIsTheWorkstationRows)
{
    // DOCA1's 750 holds for both its default item and rede. DOCA3's 0 stays 0 and is not replaced
    // by the default. DOCA2, which this test does not update, and NINGUEM, which has no row, both
    // read 2000.
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET JANELA_PESO_MS = 750 WHERE ESTACAO = 'DOCA1'"));
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET JANELA_PESO_MS = 0 WHERE ESTACAO = 'DOCA3'"));
    const std::tuple<const char *, qint64, qint64> casos[] = {
        {"DOCA1", 0, 750}, {"DOCA1", rede, 750}, {"DOCA2", 0, 2000}, {"DOCA3", 0, 0}, {"NINGUEM", 0, 2000}};
    for (const auto &[estacao, item, janela] : casos)
        EXPECT_EQ(CarregarParametrosPeriferico(1, QString::fromLatin1(estacao), item).JanelaPesoMs, janela) << estacao;
}

// Parity text is matched without regard to case, but the accent counts: "Ímpar" and "ímpar" give
// ppImpar, while "IMPAR" falls to ppEspaco like "ESPAÇO" and the empty text.
TEST(TextosPeriferico, ParityAndFlowControlTexts)
{
    const std::pair<const char *, TParidadePeriferico> paridades[] = {
        {"NENHUM", ppNenhum}, {"par", ppPar},       {"Ímpar", ppImpar}, {"ímpar", ppImpar},
        {"IMPAR", ppEspaco},  {"marca", ppMarca},   {"ESPAÇO", ppEspaco}, {"", ppEspaco},
    };
    for (const auto &[texto, esperada] : paridades)
        EXPECT_EQ(ParidadeDoTexto(QString::fromUtf8(texto)), esperada) << texto;

    // Flow-control texts match without regard to case. Any unmatched text, such as "XON/XOFF" or
    // the empty text, gives cfNenhum.
    const std::pair<const char *, TControleFluxo> fluxos[] = {
        {"NENHUM", cfNenhum}, {"hardware", cfHardware}, {"Software", cfSoftware}, {"XON/XOFF", cfNenhum}, {"", cfNenhum},
    };
    for (const auto &[texto, esperado] : fluxos)
        EXPECT_EQ(ControleFluxoDoTexto(QString::fromUtf8(texto)), esperado) << texto;
}

} // namespace
