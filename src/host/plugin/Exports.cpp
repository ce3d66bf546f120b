// The library's three entry points, called by the host on its user-interface thread.
#include "Library.h"

#include "forms/Guard.h"

#include <cstdio>

#define KORVA_EXPORT extern "C" __attribute__((visibility("default")))

using korva::host::Library;

KORVA_EXPORT void DBSync(void * /*reserved*/, void *connection, void * /*unused*/)
{
    // Nothing may unwind into the host: a failure is reported and the call returns.
    korva::forms::guarded([&] { Library::instance().DBSync(static_cast<PGconn *>(connection)); });
}

KORVA_EXPORT void Ex_F_ExpedicaoNovo(void * /*reserved*/, unsigned char modal)
{
    korva::forms::guarded([&] { Library::instance().Ex_F_ExpedicaoNovo(modal != 0); });
}

KORVA_EXPORT void LibExit(void)
{
    try {
        Library::instance().LibExit();
    } catch (...) {
        std::fputs("expedicao: falha ao liberar a biblioteca\n", stderr);
    }
}
