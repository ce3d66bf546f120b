#pragma once

#include <QString>
#include <QVariantMap>

namespace korva::loads {

// What the load list hands to the screens it opens for one load: the load, the company, the
// company's shipping parameters, the workstation's scale row and the configuration values
// read when the list was shown. The screens read these values instead of reaching back into
// the list.
struct ContextoExpedicao {
    double sequencialRomaneio = 0;
    int empresa = 0;
    QVariantMap romaneio;            // the load's row of the list
    QVariantMap parametros;          // Q_Parametros: the company's row of KORVA_VEN.PARAMETROS
    QVariantMap parametroBalanca;    // Q_ParametroBalanca: the workstation's default scale row
    bool balancaParametrizada = false;
    QString arquivoBalanca;          // arquivo_balanca
    int versaoControleEstoque = 0;   // versao_controle_estoque
    bool utilizaValidacaoCapacidadeCarga = false;
    QString portaImpressora;         // porta_impressora
    QString *portaSessao = nullptr;  // the load screen's porta_impressora itself, while it lives
    int especieEmbarque = 0;         // rdgEspecieEmbarque: 0 Misto, 1 Caixas, 2 Tendal
};

} // namespace korva::loads
