/*
 * Keeps the open detail screen's context in one file-level pointer; installing a non-null context
 * also registers the expedition message window and sets the reader interval.
 */
#include "ContextoMensagemDetalhe.h"

#include "TF_MensagemExpedicaoNovo.h"
#include "forms/LeituraTeclado.h"
#include "forms/WindowOperator.h"

namespace korva::loads {

namespace {
ContextoMensagemDetalhe *instalado = nullptr;
}

ContextoMensagemDetalhe::~ContextoMensagemDetalhe()
{
    // Only the installed context clears the pointer, so destroying any other context leaves the
    // current one in place.
    if (instalado == this)
        instalado = nullptr;
}

ContextoMensagemDetalhe *ContextoMensagemDetalhe::current()
{
    return instalado;
}

void ContextoMensagemDetalhe::install(ContextoMensagemDetalhe *contexto)
{
    instalado = contexto;
    if (contexto) {
        forms::WindowOperator::registraJanelaMensagem(&TF_MensagemExpedicaoNovo::ExibeMensagem);
        forms::DefineIntervaloLeitor(IntervaloLeitor());
    }
}

} // namespace korva::loads
