/*
 * Attaches an exit handler to a field through a child event filter that is found again by its
 * object name. Each field therefore holds at most one filter, and defining again replaces the
 * handler. The filter runs the handler on focus-out and, on a refusal, queues a return of the
 * focus. executaSaida runs the handler on demand. SaidaSuspensa switches the filter off for its
 * lifetime and then restores the previous setting.
 */
#include "SaidaCampo.h"

#include "Abort.h"
#include "Guard.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace korva::forms {

namespace {

class FiltroSaida : public QObject {
public:
    // The filter is parented to the field, so it is destroyed with it.
    FiltroSaida(QWidget *campo, TratadorSaida tratador) : QObject(campo), tratador(std::move(tratador))
    {
        setObjectName(QStringLiteral("korvaSaidaCampo"));
        campo->installEventFilter(this);
    }

    TratadorSaida tratador;
    bool suspenso = false;
    bool rodando = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // rodando stops the filter from running again while the handler itself moves the focus.
        if (event->type() != QEvent::FocusOut || suspenso || rodando || !watched->isWidgetType())
            return false;
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        // Another window (a message box) or a pop-up taking the keyboard is not leaving the field.
        if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason)
            return false;
        // A QPointer is used because the handler may delete the field, and both the check below
        // and the queued call must then see null.
        QPointer<QWidget> campo(static_cast<QWidget *>(watched));
        bool aceito = false;
        rodando = true;
        guarded([&] { aceito = tratador(campo.data()); });
        rodando = false;
        if (!aceito && campo) {
            // After the focus change under way has ended.
            QMetaObject::invokeMethod(
                campo.data(),
                [campo] {
                    if (campo && campo->isEnabled() && campo->isVisible())
                        campo->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        }
        // Always false, so the focus-out still reaches the field; a refusal acts only later,
        // through the queued call.
        return false;
    }
};

FiltroSaida *filtro(const QWidget *campo)
{
    return campo ? campo->findChild<FiltroSaida *>(QStringLiteral("korvaSaidaCampo"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

} // namespace

void defineSaida(QWidget *campo, TratadorSaida tratador)
{
    if (FiltroSaida *f = filtro(campo)) {
        f->tratador = std::move(tratador);
        return;
    }
    new FiltroSaida(campo, std::move(tratador));
}

bool temSaida(const QWidget *campo)
{
    const FiltroSaida *f = filtro(campo);
    return f && f->tratador;
}

bool executaSaida(QWidget *campo)
{
    FiltroSaida *f = filtro(campo);
    if (!f || !f->tratador)
        return true;
    try {
        // Only Abort turns into a refusal; any other exception passes to the caller.
        return f->tratador(campo);
    } catch (const Abort &) {
        return false;
    }
}

SaidaSuspensa::SaidaSuspensa(QWidget *campo) : m_campo(campo)
{
    if (FiltroSaida *f = filtro(campo)) {
        // The previous flag is saved so that nested suspensions of one field restore in reverse
        // order.
        m_antes = f->suspenso;
        f->suspenso = true;
    }
}

SaidaSuspensa::~SaidaSuspensa()
{
    if (FiltroSaida *f = filtro(m_campo))
        f->suspenso = m_antes;
}

} // namespace korva::forms
