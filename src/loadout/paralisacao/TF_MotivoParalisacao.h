#pragma once

#include "forms/TF_DetailGrid2.h"
#include "forms/TF_EntryGrid2.h"
#include "db/DataSet.h"

class QLineEdit;
class QTableView;

namespace korva::db {
class Connection;
}

namespace korva::loadout::paralisacao {

// "Motivos para Paralisação do Embarque": the list of stoppage reasons, under the user's
// insert, update and delete rights of the program.
class TF_MotivoParalisacao : public forms::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_MotivoParalisacao(db::Connection &db, QWidget *parent = nullptr);
    ~TF_MotivoParalisacao() override;

    db::DataSet Q_MotivoParalisacao;
    QTableView *DBGrid1 = nullptr;

protected:
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
};

// "Motivo Paralisação Detalhe": one reason; the key from KORVA_PCP.SQ_MOTIVO_PARALISACAO for a
// new one, description and remark in upper case.
class TF_MotivoParalisacaoDetalhe : public forms::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_MotivoParalisacaoDetalhe(QWidget *parent = nullptr);

    QLineEdit *edtCodigo = nullptr, *edtDescricao = nullptr, *edtObservacao = nullptr;

protected:
    void FormShow() override;
};

} // namespace korva::loadout::paralisacao
