#pragma once

#include "forms/Operator.h"

#include <QStringList>

namespace korva::loads {

class ContextoMensagemDetalhe;

// A number in one of the screens' display formats, with the plant's separators (thousands '.',
// decimals ','): "0" whole, "0.00" two decimals, ",0.000" thousands and three decimals; '#'
// after the point marks an optional decimal. An empty format writes the number in full.
QString FormataNumero(const QString &formato, double valor);

// A year written with one or two digits, placed in the workstation's two-digit-year window:
// the hundred years starting 50 years before the current one.
int AnoQuatroDigitos(int ano, int anoAtual);

// The texts the message window's bars start with.
QStringList SecoesProdutoIniciais();
QStringList SecoesQuantidadeIniciais();

// The product bar for the message context: code, product, weight and date of the pallet or box
// the message is about, read from the open detail screen (`detalhe`) and the database. A code
// whose pallet number or date digits do not convert leaves the sections with their labels.
QStringList SecoesProduto(const forms::ContextoMensagem &contexto, ContextoMensagemDetalhe &detalhe);
// The quantity bar: requested, shipped, minimum and maximum in the context's format.
QStringList SecoesQuantidade(const forms::ContextoMensagem &contexto);

} // namespace korva::loads
