// The shared helper routines against the real database.
#include "HostFixture.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "host/U_KORVA.h"

using namespace korva;
using namespace korva::host;
using korva::db::DbError;
using korva::test::TestDatabase;

namespace {

class U_KORVATest : public korva::test::HostFixture {};

// NomeEstacao is checked without a database by replacing the workstation's environment and
// computer-name hooks for each case. A usable ClientName is returned upper-cased and untrimmed.
// Otherwise the computer name is used, cut to its first 15 characters and upper-cased:
// "doca-computador1-extra" gives "DOCA-COMPUTADOR". The rejected client names here are a
// three-letter name, an empty one, "Console", "MS Sans Serif", a name with '?' and a name with the
// character U+00FF.
TEST(NomeEstacaoTest, ClientNameOrComputerName)
{
    struct Case { QString clientName; QString expected; };
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("DOCA-COMPUTADOR")},          // too short
        {QStringLiteral("  doca7  "), QStringLiteral("  DOCA7  ")},           // usable: untrimmed, upper case
        {QStringLiteral(""), QStringLiteral("DOCA-COMPUTADOR")},
        {QStringLiteral("Console"), QStringLiteral("DOCA-COMPUTADOR")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("DOCA-COMPUTADOR")},
        {QStringLiteral("doca?12"), QStringLiteral("DOCA-COMPUTADOR")},
        {QStringLiteral("doca\u00ff12"), QStringLiteral("DOCA-COMPUTADOR")},
        {QStringLiteral("estacao-remota"), QStringLiteral("ESTACAO-REMOTA")},
    };
    for (const Case &c : cases) {
        // Installed again on each pass because the lambda captures the current case by reference.
        Workstation::current().environment = [&](const QString &name) {
            return name == QLatin1String("ClientName") ? c.clientName : QString();
        };
        Workstation::current().computerName = [] { return QStringLiteral("doca-computador1-extra"); };  // 15 chars kept
        EXPECT_EQ(NomeEstacao(), c.expected) << c.clientName.toStdString();
    }
    // Puts the workstation hooks back so the stubs above do not carry into other tests.
    Workstation::reset();
}

// Hex digits are read in pairs as bytes, and the bytes two at a time as UTF-16 little-endian
// units. "4100" gives 0x0041, which is 'A', and "e700e300" gives U+00E7 U+00E3. An odd trailing
// digit or an odd trailing byte is dropped. A pair that is not hex stops decoding and keeps what
// was already read.
TEST(HexParaTextoTest, DecodesUtf16LittleEndian)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"41004200", QStringLiteral("AB")},
        {"410042000", QStringLiteral("AB")},        // odd trailing digit ignored
        {"410042", QStringLiteral("A")},            // odd trailing byte ignored
        {"4100ZZ4200", QStringLiteral("A")},        // stops at the first bad pair
        {"e700e300", QStringLiteral("çã")},
        {"", QString()},
    };
    for (const auto &[hex, text] : cases)
        EXPECT_EQ(HexParaTexto(hex), text) << hex.constData();
}

// The scan resumes after each match, so "aaaa" with "aa" yields two replacements, not three
// overlapping ones. An empty search text leaves the input unchanged.
TEST(SubstituiTextoTest, ReplacesLeftToRightWithoutOverlap)
{
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("bb"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

// The result depends on the record's state. A null pointer or a default-constructed record gives
// false. While editing, the record counts as changed when any field's two values differ. While
// inserting, it counts as changed when any field is non-null. A field built with both trailing
// flags set counts as changed even while navigating with null values.
TEST(RegistroAlteradoTest, EditInsertAndLargeObjects)
{
    using E = RegistroEdicao::Estado;
    // Every record built here has temRegistro set, so only the state and the fields decide the
    // result.
    auto reg = [](E estado, QList<CampoRegistro> campos) {
        RegistroEdicao r;
        r.estado = estado;
        r.temRegistro = true;
        r.campos = campos;
        return r;
    };
    const CampoRegistro igual{1, 1}, mudou{1, 2}, nulo{QVariant(), QVariant()}, preenchido{QVariant(), 5};
    const CampoRegistro blobMarcado{QVariant(), QVariant(), true, true};
    EXPECT_FALSE(RegistroAlterado(nullptr));
    RegistroEdicao fechado;
    EXPECT_FALSE(RegistroAlterado(&fechado));
    auto r1 = reg(E::Editando, {igual, mudou});
    EXPECT_TRUE(RegistroAlterado(&r1));
    auto r2 = reg(E::Editando, {igual});
    EXPECT_FALSE(RegistroAlterado(&r2));
    auto r3 = reg(E::Inserindo, {nulo, preenchido});
    EXPECT_TRUE(RegistroAlterado(&r3));
    auto r4 = reg(E::Inserindo, {nulo});
    EXPECT_FALSE(RegistroAlterado(&r4));
    auto r5 = reg(E::Navegando, {blobMarcado});
    EXPECT_TRUE(RegistroAlterado(&r5));
}

// RazaoSocialEmpresa treats code 0 as "<Todas>", returns a stored name upper-cased and returns an
// empty string for an unknown code. BuscaValor returns the column as stored and gives null when
// the key or the extra condition matches no row. A table argument with a statement appended makes
// it throw DbError.
TEST_F(U_KORVATest, ReadRoutines)
{
    EXPECT_EQ(RazaoSocialEmpresa(0), QStringLiteral("<Todas>"));
    sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (91, 'Frigorífico Teste Ltda')"));
    EXPECT_EQ(RazaoSocialEmpresa(91), QStringLiteral("FRIGORÍFICO TESTE LTDA"));
    EXPECT_EQ(RazaoSocialEmpresa(92), QString());

    EXPECT_EQ(BuscaValor(QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("CODIGO_EMPRESA"), 91).toString(),
              QStringLiteral("Frigorífico Teste Ltda"));
    EXPECT_TRUE(BuscaValor(QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("CODIGO_EMPRESA"), 91,
                           QStringLiteral("RAZAO_SOCIAL LIKE 'X%'")).isNull());
    EXPECT_TRUE(BuscaValor(QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("CODIGO_EMPRESA"), 92).isNull());
    EXPECT_THROW(BuscaValor(QStringLiteral("KORVA_FIS.EMPRESA; DROP TABLE X"), QStringLiteral("A"), QStringLiteral("B"), 1), DbError);

    sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(91)"));
    EXPECT_EQ(EmpresaAtual(), 91);
    // The test connection's session user, upper-cased.
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("POSTGRES"));
    EXPECT_GT(CodigoUsuarioBanco(), 0);
    // The server time may differ from the local clock by less than five seconds.
    EXPECT_LT(qAbs(DataHoraServidor().msecsTo(QDateTime::currentDateTime())), 5000);
}

// With CONFIG_KORVA empty, the value is null. After a row of defaults is inserted, the column
// default "R" is read, and the column name is matched regardless of case. An unknown column raises
// DbError instead of giving null.
TEST_F(U_KORVATest, ValorConfiguracaoReadsTheOnlyRowOrNull)
{
    sql(QStringLiteral("DELETE FROM KORVA.CONFIG_KORVA"));
    EXPECT_TRUE(ValorConfiguracao(QStringLiteral("FORMA_FATURAMENTO")).isNull());
    sql(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA DEFAULT VALUES"));
    EXPECT_EQ(ValorConfiguracao(QStringLiteral("forma_faturamento")).toString(), QStringLiteral("R"));
    EXPECT_THROW(ValorConfiguracao(QStringLiteral("COLUNA_QUE_NAO_EXISTE")), DbError);
}

TEST_F(U_KORVATest, ProximoSequencial)
{
    // The name is trimmed before use, so the padded and the plain name advance the same sequence.
    // That is why the second call returns a + 1.
    const double a = ProximoSequencial(QStringLiteral(" KORVA.SQ_LOG_LEITURA_ETIQUETA "));
    EXPECT_EQ(ProximoSequencial(QStringLiteral("KORVA.SQ_LOG_LEITURA_ETIQUETA")), a + 1);
    // A missing sequence, a table that is not a sequence and a malformed name all produce the same
    // "não existe" message, which quotes the name as given.
    for (const QString &bad : {QStringLiteral("KORVA.SQ_NAO_EXISTE"), QStringLiteral("KORVA.CONFIG_KORVA"), QStringLiteral("a b c")}) {
        try {
            ProximoSequencial(bad);
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sequence %1 não existe!").arg(bad));
        }
    }
    // Any other failure is not disguised as a missing sequence.
    sql(QStringLiteral("CREATE SEQUENCE public.sq_curta MAXVALUE 2"));
    // MAXVALUE 2 allows exactly two calls. The third fails with SQLSTATE 2200H, the sequence-limit
    // error, and it must reach the caller with that state rather than be turned into the
    // missing-sequence message.
    EXPECT_EQ(ProximoSequencial(QStringLiteral("public.sq_curta")), 1);
    EXPECT_EQ(ProximoSequencial(QStringLiteral("public.sq_curta")), 2);
    try {
        ProximoSequencial(QStringLiteral("public.sq_curta"));
        ADD_FAILURE() << "no error past the maximum";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("2200H"));
    }
}

// Every value goes into the KORVA.CLAUSULA_IN rows with CHAVE 8, in the column that matches its
// type. Integers and doubles go to NUMERO, a QDate to DATA as a midnight timestamp, and text to
// CARACTER with its quote kept. A bool is refused with the message "Tipo de dado inválido!".
TEST_F(U_KORVATest, ClausulaInFillsTheColumnOfTheValuesKind)
{
    LimpaClausulaIn(8);
    InsereClausulaIn(8, 42);
    InsereClausulaIn(8, 12.345);
    InsereClausulaIn(8, QDate(2026, 12, 15));
    InsereClausulaIn(8, QStringLiteral("FAMÍLIA 'A'"));
    EXPECT_THROW(InsereClausulaIn(8, true), DbError);
    try { InsereClausulaIn(8, true); } catch (const DbError &e) { EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!")); }
    // The ordering puts NUMERO first, with nulls last: 12.345, then 42, then the date row, then
    // the text row.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(coalesce(NUMERO::text, '') || '|' || coalesce(DATA::text, '') || '|' || "
                                 "coalesce(CARACTER, ''), ';' ORDER BY NUMERO NULLS LAST, DATA NULLS LAST) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 8")).toString(),
              QStringLiteral("12.345||;42||;|2026-12-15 00:00:00|;||FAMÍLIA 'A'"));
    // Only key 8 was used, so clearing it must leave the whole table empty.
    LimpaClausulaIn(8);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA.CLAUSULA_IN")).toInt(), 0);
}

// RegistraLeituraEtiqueta writes its row in a way that outlives the caller's rollback, and it does
// not end the caller's transaction.
TEST_F(U_KORVATest, LabelReadLogSurvivesTheCallersRollbackAndLeavesItOpen)
{
    // The count goes through the separate admin connection, so it sees only rows that were
    // committed.
    const auto count = [] { return TestDatabase::instance().admin(QStringLiteral("SELECT count(*) FROM KORVA.LOG_LEITURA_ETIQUETA")).toInt(); };
    const int before = count();
    RegistraLeituraEtiqueta(QStringLiteral("123"), QStringLiteral("0001234567"), QStringLiteral("DOCA1"), TLogEtiquetaProcesso::EXPEDICAO);
    EXPECT_EQ(count(), before + 1);
    {
        db::Transaction tx(Database1());
        RegistraLeituraEtiqueta(QStringLiteral("124"), QStringLiteral("0001234568"), QStringLiteral("DOCA1"), TLogEtiquetaProcesso::EXPEDICAO);
        EXPECT_TRUE(Database1().inTransaction());   // not ended by the log
        tx.rollback();
    }
    // The second row is still there after tx.rollback(), so there are two more rows than before.
    EXPECT_EQ(count(), before + 2);
    // USUARIO holds the lower-case session user, unlike the upper-cased UsuarioBanco. PROCESSO
    // holds the enum's name as text.
    EXPECT_EQ(TestDatabase::instance().admin(QStringLiteral(
                  "SELECT USUARIO || '/' || TERMINAL || '/' || CODBAR || '/' || CHAVE || '/' || PROCESSO "
                  "FROM KORVA.LOG_LEITURA_ETIQUETA ORDER BY ID_LOG_LEITURA_ETIQUETA DESC LIMIT 1")).toString(),
              QStringLiteral("postgres/DOCA1/0001234568/124/EXPEDICAO"));
}

// The stored procedure for a resource is read from KORVA_MAT.INTEGRACAO_RECURSO. The API is found
// by a lower-case part of its NOME and the resource name is matched regardless of case. Arguments
// are passed as bound values, so the key "55'; --" reaches the procedure unchanged.
TEST_F(U_KORVATest, IntegrationProcedureIsLookedUpCalledWithBoundArgumentsAndNeverSpliced)
{
    sql(QStringLiteral("CREATE TABLE public.chamadas (args text)"));
    sql(QStringLiteral("CREATE FUNCTION public.integra(a text, b text) RETURNS void LANGUAGE sql AS "
                       "$$ INSERT INTO public.chamadas VALUES (a || '/' || b) $$"));
    sql(QStringLiteral("CREATE FUNCTION public.pkg_int_falha(a text, b text, c text) RETURNS void LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE EXCEPTION 'falhou: %', c; END $$"));
    sql(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (901, 'Protheus ERP', 'http://127.0.0.1:1')"));
    // The stored name 'PUBLIC.PKG_INT.FALHA' reaches public.pkg_int_falha; the expected "falhou:
    // extra" message shows that function ran with the extra argument. The ABATE entry holds a call
    // with a statement appended.
    sql(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) VALUES "
                       "(901, 'ROMANEIOEXPEDICAO', 'public.integra'), (901, 'RECLASSIFICACAO', 'PUBLIC.PKG_INT.FALHA'), "
                       "(901, 'ABATE', 'public.integra(''x'',''y''); DROP TABLE public.chamadas; --')"));

    EXPECT_TRUE(PossuiIntegracaoProtheus());
    EXPECT_TRUE(PossuiRecursoIntegracao(QStringLiteral("protheus"), QStringLiteral("romaneioexpedicao")));
    EXPECT_FALSE(PossuiRecursoIntegracao(QStringLiteral("outra"), QStringLiteral("ROMANEIOEXPEDICAO")));

    // The numeric argument 2 reaches the procedure as "D", and a successful call shows no message.
    EXPECT_TRUE(ExecutaIntegracaoProtheus(TRecursoIntegracaoProtheus::riROMANEIOEXPEDICAO, QStringLiteral("55'; --"), 2));
    EXPECT_EQ(sql(QStringLiteral("SELECT args FROM public.chamadas")).toString(), QStringLiteral("55'; --/D"));
    EXPECT_TRUE(op.calls.empty());

    struct Case { TRecursoIntegracaoProtheus recurso; QString message; };
    // Each failing call returns false and shows exactly one message. A resource with no row gives
    // the not-located text. A procedure that raises shows its own exception text. A stored name
    // that is not a bare routine name is refused with the invalid-procedure text.
    const Case cases[] = {
        {TRecursoIntegracaoProtheus::riPRODUTO, QStringLiteral("Recurso (PRODUTO) não lozalizado no Console de Integração. Por favor verifique.")},
        {TRecursoIntegracaoProtheus::riRECLASSIFICACAO, QStringLiteral("falhou: extra")},
        {TRecursoIntegracaoProtheus::riABATE, QStringLiteral("Procedimento de integração inválido: public.integra('x','y'); DROP TABLE public.chamadas; --")},
    };
    for (const Case &c : cases) {
        op.calls.clear();
        EXPECT_FALSE(ExecutaIntegracaoProtheus(c.recurso, QStringLiteral("1"), 0, QStringLiteral("extra")));
        ASSERT_EQ(op.calls.size(), 1u);
        EXPECT_EQ(op.calls[0].text, c.message);
    }
    // Only the first call inserted a row, and the text appended to ABATE's entry never ran, so the
    // table is still there with one row.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.chamadas")).toInt(), 1);
}

// Every test here uses company 81. Weighing category 81 has CONFERE_FATURAMENTO set and category
// 82 does not.
class ValidaPesagemTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (81, 'Pesagens')"));
        sql(QStringLiteral("INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA, DESABILITAR_PESAGEM_BALANCAO, PERMITE_PESAGEM_MULT_ROMANEIO) VALUES (81, 0, 0)"));
        sql(QStringLiteral("INSERT INTO KORVA_PEC.CATEGORIA_PESAGEM (ID_CATEGORIA_PESAGEM, DESCRICAO, CONFERE_FATURAMENTO) VALUES (81, 'Expedição', 1), (82, 'Outra', 0)"));
    }
    // Gross weight is fixed at 20000. The argument criada is spliced in as SQL text, so callers
    // pass localtimestamp arithmetic rather than a literal.
    void pesagem(int id, int categoria, double tara, int cancelado, const QString &criada)
    {
        sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, ID_CATEGORIA_PESAGEM, PESO_BRUTO, TARA, CANCELADO, DATA_CRIACAO) "
                           "VALUES (%1, 81, %2, 20000, %3, %4, %5)").arg(id).arg(categoria).arg(tara).arg(cancelado).arg(criada));
    }
    // A weighing of 0 becomes NULL through NULLIF. The master load is SQL text and defaults to
    // NULL.
    void romaneio(int seq, int pesagem, const QString &mestre = QStringLiteral("NULL"))
    {
        sql(QStringLiteral("INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, ID_PESAGEM, SEQUENCIAL_ROMANEIO_MESTRE) "
                           "VALUES (%1, 81, NULLIF(%2, 0), %3)").arg(seq).arg(pesagem).arg(mestre));
    }
};

// ValidaPesagem returns an empty string when the weighing is usable for the load. Cancellation, a
// missing tare and a link to another load each end in a newline and add up in one result. The
// not-registered, too-old and category texts come back without a trailing newline.
TEST_F(ValidaPesagemTest, CollectsEveryProblem)
{
    pesagem(1, 81, 9000, 0, QStringLiteral("localtimestamp"));                     // good, made today
    pesagem(2, 81, 0, 1, QStringLiteral("localtimestamp - interval '1 day'"));     // cancelled, no tare
    // Midnight four days ago is too old, while weighing 6 from midnight three days ago is still
    // accepted.
    pesagem(3, 81, 9000, 0, QStringLiteral("date_trunc('day', localtimestamp) - interval '4 days'"));
    pesagem(4, 82, 9000, 1, QStringLiteral("localtimestamp"));                     // cancelled, on another load
    pesagem(5, 82, 9000, 0, QStringLiteral("localtimestamp"));                     // category not for billing
    pesagem(6, 81, 9000, 0, QStringLiteral("date_trunc('day', localtimestamp) - interval '3 days'"));
    romaneio(700, 4);
    romaneio(702, 0);
    // Weighing 5 is linked to load 701, a child of load 702. Its only problem is therefore the
    // category.
    romaneio(701, 5, QStringLiteral("702"));   // a child of load 702: no conflict

    const std::tuple<double, double, QString> cases[] = {
        {702, 1, QString()},
        {702, 6, QString()},
        {702, 99, QStringLiteral("A Pesagem informada não está cadastrada!")},
        {702, 3, QStringLiteral("A Pesagem informada foi criada a mais de 3 dias e não pode ser utilizada! Efetue uma nova pesagem!")},
        {702, 2, QStringLiteral("Esta Pesagem está cancelada!\nEsta Pesagem não possui a tara informada!\n")},
        {702, 4, QStringLiteral("Esta Pesagem está cancelada!\nA Pesagem informada já está relacionada ao Romaneio: 700. Verifique!\n")},
        {702, 5, QStringLiteral("A categoria desta Pesagem não está configurada para estar disponível no Fechamento de Expedição! Verifique!")},
    };
    for (const auto &[load, id, expected] : cases)
        EXPECT_EQ(ValidaPesagem(load, id), expected) << id;
}

} // namespace
