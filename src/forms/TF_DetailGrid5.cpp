/*
 * Supplies the newer record form's question texts in the interface language and a delete that can
 * skip asking. The three-argument ExcluiRegistro stores the caller's choice, the base delete reads
 * it back through perguntaExclusao, and the choice is reset to "ask" afterwards, so a later plain
 * delete asks again.
 */
#include "TF_DetailGrid5.h"

#include "Idioma.h"

#include <QMessageBox>

namespace korva::forms {

TF_DetailGrid5::TF_DetailGrid5(QWidget *parent) : TF_DetailGrid2(parent)
{
    setObjectName(QStringLiteral("F_DetailGrid5"));
    m_modo5 = true;
}

// Any idioma other than 2 or 3, including 1 and 0, gets the Portuguese text.
QString TF_DetailGrid5::textoExcluir(int idioma)
{
    switch (idioma) {
    case 2: return QStringLiteral("¿Desea eliminar el registro?");
    case 3: return QStringLiteral("Delete this record?");
    default: return QStringLiteral("Deseja excluir registro?");
    }
}

QString TF_DetailGrid5::textoGravar(int idioma)
{
    switch (idioma) {
    case 2: return QStringLiteral("Datos modificados. ¿Desea grabar el registro?");
    case 3: return QStringLiteral("The data has changed. Save the record?");
    default: return QStringLiteral("Dados alterados. Deseja gravar o registro?");
    }
}

// The base form calls these overrides, so each question follows the language in use at the moment
// it is asked.
QString TF_DetailGrid5::textoExcluir() const
{
    return textoExcluir(idiomaAtual());
}

QString TF_DetailGrid5::textoGravar() const
{
    return textoGravar(idiomaAtual());
}

void TF_DetailGrid5::ExcluiRegistro(db::DataSet &dados, bool pergunta, int retorno)
{
    m_pergunta = pergunta;
    m_retorno = retorno;
    try {
        TF_DetailGrid2::ExcluiRegistro(dados);
    } catch (...) {
        // Reset before rethrowing, so a failed delete does not leave the next delete silent.
        m_pergunta = true;
        throw;
    }
    m_pergunta = true;
}

bool TF_DetailGrid5::perguntaExclusao(bool &sim)
{
    // Only QMessageBox::Yes or 6 count as yes; the default 0, or any other value, means no.
    sim = m_retorno == QMessageBox::Yes || m_retorno == 6;
    return m_pergunta;
}

} // namespace korva::forms
