#pragma once

#include "loads/TF_ExpedicaoNovo.h"

namespace korva::test {

// The load list's row of a load, -1 when it is not listed (among the rows read so far).
inline int linhaDo(const loads::TF_ExpedicaoNovo &tela, double romaneio)
{
    const int c = tela.Q_Romaneio.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    for (int r = 0; r < tela.Q_Romaneio.rowCount(); ++r)
        if (tela.Q_Romaneio.value(r, c).toDouble() == romaneio)
            return r;
    return -1;
}

} // namespace korva::test
