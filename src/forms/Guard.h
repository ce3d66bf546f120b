#pragma once

#include <functional>
#include <utility>

namespace korva::db {
class Connection;
}

namespace korva::forms {

// The link to the database is lost: unless it answers again at once, the operator sees one
// window ("Conexão com o banco de dados perdida. Tentando reconectar…") that keeps trying to
// reset it, a bounded number of times, until it answers or the operator cancels. True when the
// session answers again.
bool ReconectaBanco(db::Connection &db);

// Runs fn so that no exception escapes into the Qt event loop: Abort ends quietly, every other
// error goes to the installed ErrorHandler. Every slot, timer and handler the screens wire runs
// inside it.
void guarded(const std::function<void()> &fn);

// A callable for connect() that runs the wrapped one inside guarded(). Callable only with the
// arguments the wrapped one takes, so Qt can match it against a signal's arguments.
template <typename F>
class Guarded {
public:
    explicit Guarded(F fn) : m_fn(std::move(fn)) {}

    template <typename... A>
    auto operator()(A &&...args) -> decltype(std::invoke(std::declval<F &>(), std::forward<A>(args)...), void())
    {
        guarded([&] { std::invoke(m_fn, std::forward<A>(args)...); });
    }

private:
    F m_fn;
};

template <typename F>
Guarded<F> guard(F fn)
{
    return Guarded<F>(std::move(fn));
}

} // namespace korva::forms
