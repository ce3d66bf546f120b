/*
 * Checks a load header row before it is saved, one check at a time in a fixed order: vehicle data,
 * seal and carrier, the delivery sector lookup, hooks against bone-in meat, the CT-e order, the
 * weighing, the active carrier, driver and deliverers, and then the vehicle record. Each check
 * reads the row's edit buffer and, where needed, asks the database through its own short-lived
 * Query. The first failure returns a RecusaCabecalho with icon, message and focus hint, and the
 * later checks are not run. ID_SETOR_ENTREGA is the only value written, and it stays written even
 * when a later check refuses the row.
 */
#include "ValidacaoRomaneio.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <cmath>

namespace korva::loads {

using Icone = forms::Operator::Icon;

namespace {

// %1 takes the subject, such as "Essa Transportadora", so one text serves the carrier, the driver
// and both deliverers.
const QString textoInativo = QStringLiteral("Atenção! %1 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");

RecusaCabecalho recusa(Icone icone, const QString &texto, bool focoCTe = false)
{
    return RecusaCabecalho{icone, texto, focoCTe};
}

QString texto(const db::DataSet &r, const char *campo)
{
    return r.value(QString::fromLatin1(campo)).toString();
}

// A number as the plant's screens write one: no group separator, a decimal comma when needed.
QString numeroComoTexto(double v)
{
    // The 'g' format with 15 significant digits drops trailing zeros: 12.5 becomes "12,5" and 40.0
    // becomes "40".
    return QString::number(v, 'g', 15).replace(u'.', u',');
}

// The entity of a row of `tabela` found by `chave`: null when there is no such row or no entity.
QVariant entidadeDe(db::Connection &db, const QString &sql, const QVariant &chave)
{
    db::Query q(db, sql);
    q.bind(QStringLiteral("CHAVE"), chave).open();
    // Only the first row's ID_ENTIDADE is read. An empty result gives a null QVariant, which
    // entidadeInativa treats as not inactive.
    return q.isEmpty() ? QVariant() : q.value(QStringLiteral("ID_ENTIDADE"));
}

// An entity recorded as inactive (an employee or carrier without one is not refused here).
bool entidadeInativa(db::Connection &db, const QVariant &entidade)
{
    if (entidade.isNull())
        return false;
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ ATIVA FROM KORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"));
    q.bind(QStringLiteral("ID"), entidade).open();
    // Only an entity row that exists with ATIVA equal to 0 counts as inactive. A missing entity
    // row is not refused.
    return !q.isEmpty() && q.number(QStringLiteral("ATIVA")) == 0;
}

// A driver or deliverer given by code and shown by name whose entity is inactive.
bool funcionarioInativo(db::Connection &db, const db::DataSet &r, const char *codigo, const char *nome)
{
    // Both a code that nz does not turn into 0 and a name shown on screen are needed. A code with
    // an empty name, or a name with code 0, skips the check.
    if (db::nz(r.value(QString::fromLatin1(codigo))) == 0 || texto(r, nome).isEmpty())
        return false;
    return entidadeInativa(db, entidadeDe(db, QStringLiteral(
        "SELECT /*PRG #7842*/ ID_ENTIDADE FROM KORVA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = :CHAVE"),
        r.value(QString::fromLatin1(codigo))));
}

} // namespace

bool TransportadoraTerceira(db::Connection &db, const QVariant &transportadora)
{
    // A null or blank carrier is never a third party, so no query runs.
    if (transportadora.isNull() || transportadora.toString().trimmed().isEmpty())
        return false;
    // A row comes back only when the carrier exists and no EMPRESA row has the same CGC once both
    // pass through KORVA.SO_NUMERO. An unknown carrier therefore also gives false.
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7842*/ 1 FROM KORVA_VEN.TRANSPORTADORA T\n"
        " WHERE T.SEQUENCIAL_TRANSPORTADORA = :TRANSPORTADORA\n"
        "   AND NOT EXISTS (SELECT 1 FROM KORVA_FIS.EMPRESA E WHERE KORVA.SO_NUMERO(E.CGC) = KORVA.SO_NUMERO(T.CGC))"));
    q.bind(QStringLiteral("TRANSPORTADORA"), db::nz(transportadora)).open();
    return !q.isEmpty();
}

std::optional<RecusaCabecalho> Q_RomaneioBeforePost(db::DataSet &r, db::Connection &db,
                                                    const CamposVisiveisCabecalho &visiveis,
                                                    const QVariantMap &parametros)
{
    const int modalidade = int(db::nz(r.value(QStringLiteral("CODIGO_MODALIDADE_FRETE"))));
    // Modalities 2 and 9 skip the plate, carrier, plate state and make checks below, but not the
    // seal check.
    const bool isento = modalidade == 2 || modalidade == 9;
    // A plate of just "-" is treated as empty by the first check that follows.
    const QString placa = texto(r, "PLACA_VEICULO");

    // 1 to 5: vehicle, seal, carrier.
    if (!isento && (placa.isEmpty() || placa == QLatin1String("-")))
        return recusa(Icone::Critical, QStringLiteral("É necessário digitar a Placa do Veículo !"));
    // The seal is required for every modality, the exempt ones included.
    if (texto(r, "NUMERO_LACRE").isEmpty())
        return recusa(Icone::Critical, QStringLiteral("É necessário digitar o Lacre !"));
    if (!isento && texto(r, "SEQUENCIAL_TRANSPORTADORA").isEmpty())
        return recusa(Icone::Critical, QStringLiteral("É necessário selecionar a Transportadora !"));
    // This check trims the plate, unlike the first check. A plate made only of spaces passes the
    // first check but is not counted as a plate here.
    if (!isento && !placa.trimmed().isEmpty() && texto(r, "UF_PLACA").trimmed().isEmpty())
        return recusa(Icone::Critical, QStringLiteral("Atenção: Para Romaneio que possui Placa Veículo é necessário "
                                                      "informar a UF! Por favor, verifique!"));
    // The plate state and the make are also required when the plate box is on screen.
    if (!isento && visiveis.placa) {
        if (texto(r, "UF_PLACA").isEmpty())
            return recusa(Icone::Critical, QStringLiteral("É necessário informar a UF da Placa do Veículo!"));
        if (texto(r, "MARCA_VEICULO").isEmpty())
            return recusa(Icone::Critical, QStringLiteral("É necessário informar a Marca do Veículo!"));
    }

    // 6: the delivery sector's code becomes its id.
    {
        // This runs on every save. An unknown or null code sets ID_SETOR_ENTREGA to null, so no
        // earlier id is left in place.
        db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ ID_SETOR_ENTREGA FROM KORVA_VEN.SETOR_ENTREGA "
                                       "WHERE CODIGO_SETOR_ENTREGA = :CODIGO"));
        q.bind(QStringLiteral("CODIGO"), r.value(QStringLiteral("CODIGO_SETOR_ENTREGA"))).open();
        r.setValue(QStringLiteral("ID_SETOR_ENTREGA"), q.isEmpty() ? QVariant() : q.value(QStringLiteral("ID_SETOR_ENTREGA")));
    }

    const QVariant romaneio = r.value(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    // 7: hooks against the bone-in meat shipped.
    const double ganchos = db::nz(r.value(QStringLiteral("QUANTIDADE_GANCHO")));
    // Hooks are checked only when a non-zero count is given.
    if (ganchos != 0) {
        // The query returns at most two rows, each only when positive. ORDEM 1 is the summed
        // shipped quantity of 'CCO' items without lots. ORDEM 2 is the count of 'CCO' item-lot
        // rows. ORDER BY 1 puts the sum first when it exists.
        db::Query q(db, QStringLiteral(
            "SELECT /*PRG # 4405*/ 1 AS ORDEM, SUM(I.QUANTIDADE_EXPEDIDO) AS VALOR\n"
            "  FROM KORVA_VEN.PEDIDO P\n"
            "  JOIN KORVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
            "  JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
            " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND P.EXPEDIDO = 1 AND I.EXPEDIDO = 1\n"
            "   AND PR.TIPO_CLASSIFICACAO = 'CCO'\n"
            "   AND NOT EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)\n"
            "HAVING SUM(I.QUANTIDADE_EXPEDIDO) > 0\n"
            "UNION ALL\n"
            "SELECT 2, COUNT(*)\n"
            "  FROM KORVA_VEN.PEDIDO P\n"
            "  JOIN KORVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
            "  JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
            "  JOIN KORVA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
            " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND P.EXPEDIDO = 1 AND I.EXPEDIDO = 1\n"
            "   AND PR.TIPO_CLASSIFICACAO = 'CCO'\n"
            "HAVING COUNT(*) > 0\n"
            " ORDER BY 1"));
        q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
        if (q.isEmpty())
            return recusa(Icone::Critical, QStringLiteral("Operação não permitida! Foi informado a quantidade de ganchos, "
                                                          "mas o romaneio não possue carregamento de carne com osso!"));
        // Only the first row is read, so VALOR is the lot-free quantity when there is one, and the
        // lot count otherwise. Example: 30 hooks against a sum of 25 is refused with "(25)". With
        // only lotted items and 3 lot rows, at most 3 hooks pass.
        const double carregado = q.number(QStringLiteral("VALOR"));
        // std::abs compares a negative count by its size, so -30 is refused just as 30 is.
        if (std::abs(ganchos) > carregado)
            return recusa(Icone::Critical, QStringLiteral("Operação não permitida! Quantidade de ganchos maior que o "
                                                          "carregamento de carne c/ osso (%1)!").arg(numeroComoTexto(carregado)));
    }

    // 8 and 9: the freight-document order.
    const QVariant transportadora = r.value(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"));
    const QVariant cte = r.value(QStringLiteral("ID_CTE_PEDIDO"));
    // A missing CT-e order is refused only when its box is on screen and the carrier is a third
    // party. The refusal sends focus to that box.
    if (visiveis.pedidoCTe && cte.isNull() && TransportadoraTerceira(db, transportadora))
        return recusa(Icone::Information,
                      QStringLiteral("Atenção! A Transportadora informada está parametrizada para gerar Conhecimento de "
                                     "Transporte.\r\nÉ necessário informar o Pedido CT-e. "), true);
    if (!cte.isNull()) {
        db::Query q(db, QStringLiteral(
            "SELECT /*PRG #7842*/ C.SITUACAO,\n"
            "       EXISTS (SELECT 1 FROM KORVA_VEN.TRANSPORTADORA T\n"
            "                WHERE T.ID_ENTIDADE = C.ID_EMITENTE AND T.SEQUENCIAL_TRANSPORTADORA = :TRANSPORTADORA) AS MESMA,\n"
            "       KORVA_FIS.PKG_CTE_PEDIDO_SALDO_PEDIDO_CTE(C.ID_CTE_PEDIDO) AS SALDO\n"
            "  FROM KORVA_FIS.CTE_PEDIDO C WHERE C.ID_CTE_PEDIDO = :CTE"));
        // A null carrier is bound as null. The EXISTS then finds nothing, MESMA is false, and the
        // order is refused as coming from another issuer.
        q.bind(QStringLiteral("TRANSPORTADORA"), transportadora.isNull() ? QVariant() : QVariant(db::nz(transportadora)))
            .bind(QStringLiteral("CTE"), db::nz(cte))
            .open();
        // The order is tested in this sequence: it exists, it has the same issuer, it is not
        // closed ("F") or cancelled ("C"), and then its balance.
        if (q.isEmpty())
            return recusa(Icone::Information, QStringLiteral("Atenção! Pedido CT-e não cadastrado."), true);
        if (!q.value(QStringLiteral("MESMA")).toBool())
            return recusa(Icone::Question, QStringLiteral("Atenção! O emitente do Pedido CT-e é diferente da transportadora "
                                                          "informada."), true);
        const QString situacao = q.text(QStringLiteral("SITUACAO"));
        if (situacao == QLatin1String("F"))
            return recusa(Icone::Question, QStringLiteral("Atenção! O Pedido CT-e informado já está Fechado."), true);
        if (situacao == QLatin1String("C"))
            return recusa(Icone::Question, QStringLiteral("Atenção! O Pedido CT-e informado foi Cancelado."), true);
        // The balance comes from PKG_CTE_PEDIDO_SALDO_PEDIDO_CTE. Zero or a negative value
        // refuses.
        if (q.number(QStringLiteral("SALDO")) <= 0)
            return recusa(Icone::Information, QStringLiteral("Atenção! O Saldo do Pedido CT-e deve ser maior que zero."), true);
    }

    // 10: the truck weighing, when the company asks for one.
    if (db::nz(parametros.value(QStringLiteral("SOLICITA_PLACA_EXPEDICAO"))) == 1 && r.value(QStringLiteral("ID_PESAGEM")).isNull())
        return recusa(Icone::Warning, QStringLiteral("É necessário informar uma pesagem para este romaneio."));

    // 11 to 14: carrier, driver and deliverers active.
    if (db::nz(transportadora) != 0 && !texto(r, "RAZAO_SOCIAL_TRANSPORTADORA").isEmpty()
        && entidadeInativa(db, entidadeDe(db, QStringLiteral("SELECT /*PRG #7842*/ ID_ENTIDADE FROM KORVA_VEN.TRANSPORTADORA "
                                                             "WHERE SEQUENCIAL_TRANSPORTADORA = :CHAVE"),
                                          db::nz(transportadora))))
        return recusa(Icone::Critical, textoInativo.arg(QStringLiteral("Essa Transportadora")));
    // Driver, deliverer 1 and deliverer 2 are checked in that order, each through the entity of
    // its employee row. The first inactive one is reported.
    if (funcionarioInativo(db, r, "CODIGO_MOTORISTA", "MOTORISTA_NOME"))
        return recusa(Icone::Critical, textoInativo.arg(QStringLiteral("Esse Mototrista")));
    if (funcionarioInativo(db, r, "CODIGO_ENTREGADOR", "ENTREGADOR_NOME"))
        return recusa(Icone::Critical, textoInativo.arg(QStringLiteral("Esse Entregador 1")));
    if (funcionarioInativo(db, r, "CODIGO_ENTREGADOR2", "ENTREGADOR_NOME2"))
        return recusa(Icone::Critical, textoInativo.arg(QStringLiteral("Esse Entregador 2")));

    // 15: the vehicle.
    const QVariant veiculo = r.value(QStringLiteral("CODIGO_VEICULO"));
    // A null vehicle code skips the vehicle lookup entirely.
    if (!veiculo.isNull()) {
        db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ SUBSTR(DESCRICAO, 1, 30) AS DESCRICAO, NUMERO_PLACA, ATIVO_INATIVO "
                                       "FROM KORVA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = :VEICULO"));
        q.bind(QStringLiteral("VEICULO"), db::nz(veiculo)).open();
        if (q.isEmpty())
            return recusa(Icone::Warning, QStringLiteral("Atenção! Veículo não localizado. Verifique!"));
        // Any status other than "A" refuses the vehicle.
        if (q.text(QStringLiteral("ATIVO_INATIVO")) != QLatin1String("A"))
            return recusa(Icone::Warning, QStringLiteral("Atenção! Veículo encontra-se Inativo no sistema. Verifique!"));
    }
    // Every check passed. The change left behind is ID_SETOR_ENTREGA in the edit buffer.
    return std::nullopt;
}

} // namespace korva::loads
