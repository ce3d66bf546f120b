#pragma once

#include "ValidacaoRomaneio.h"
#include "forms/TF_DetailGrid2.h"

#include <QVariantMap>
#include <functional>

class QLineEdit;

namespace korva::db { class DataSet; }

namespace korva::loads {

// Called inside the save's unit of work once the load row is written, before the commit
// (the shipping webhook's "I"); throwing undoes the save.
using AoGravarCabecalho = std::function<void(double romaneio)>;

// The billing closure's load header: the fields the header validation reads, bound to the load
// row. Its save runs Q_RomaneioBeforePost (a refusal keeps the screen open with its message)
// and writes the row with the hook in one unit of work. It stands in for the full header screen
// until that one is built.
class TF_CabecalhoRomaneioFechamento : public forms::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_CabecalhoRomaneioFechamento(const QVariantMap &parametros, AoGravarCabecalho aoGravar, QWidget *parent = nullptr);

    QString usuario;   // the approving user
    QLineEdit *dbEdtPlaca, *dbEdtUF, *dbEdtMarca, *dbEdtLacre, *dbEdtTransportadora, *dbEdtModalidade,
        *dbEdtMotorista, *dbEdtEntregador, *dbEdtEntregador2, *dbEdtVeiculo, *dbEdtPesagem, *dbEdtGanchos,
        *dbEdtSetorEntrega, *edtPedidoCTe;

protected:
    void Grava() override;
    void OnCommit(int operacao) override;
    void FormShow() override;

private:
    // The CT-e order box shows for carriers that issue freight documents.
    void mostraPedidoCTe();
    QVariantMap m_parametros;
    AoGravarCabecalho m_aoGravar;
};

// The one call the billing closure makes to edit the load header: shows it for `dados` (the row
// read by AbreRomaneioCabecalho) and returns when it closes, saved or not.
void EditaCabecalhoRomaneio(db::DataSet &dados, const QString &usuario, const QVariantMap &parametros,
                            const AoGravarCabecalho &aoGravar, QWidget *parent);

} // namespace korva::loads
