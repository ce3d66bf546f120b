#pragma once

#include "TF_DetailGrid2.h"

namespace korva::forms {

// The record form of the newer screens: the focused control, whatever it is, is finished before
// "&Grava", "&Novo" and closing; a delete may go without asking; the two questions follow the
// interface language (Portuguese, Spanish, English).
class TF_DetailGrid5 : public TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget *parent = nullptr);

    using TF_DetailGrid2::ExcluiRegistro;
    // Asks only when pergunta is true; else goes by retorno (QMessageBox::Yes, 6 in the old
    // numbering, means yes).
    void ExcluiRegistro(db::DataSet &dados, bool pergunta, int retorno);

    // The question texts in a language (1 Portuguese, 2 Spanish, 3 English).
    static QString textoExcluir(int idioma);
    static QString textoGravar(int idioma);

protected:
    QString textoExcluir() const override;
    QString textoGravar() const override;
    bool perguntaExclusao(bool &sim) override;

private:
    bool m_pergunta = true;
    int m_retorno = 0;
};

} // namespace korva::forms
