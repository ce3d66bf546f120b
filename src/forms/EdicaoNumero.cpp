/*
 * Implements the number box's typing rules as pure functions on a copy of the box state.
 * aplicaTecla copies the state before the key, edits the copy, and returns the new text, caret and
 * selection with a beep flag and any clipboard text. It reads the current value through
 * valorDoTexto to decide how the sign is handled. Any refused key returns the state exactly as it
 * was. textoDoValor writes a value back in fixed notation with the workstation separator.
 */
#include "EdicaoNumero.h"

namespace korva::forms {

namespace {
bool digito(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

// Builds a "0"-prefixed digit string with "." for the first separator, so text without digits
// reads as 0. For example, "-1,5" with "," gives "01.5", then 1.5, then -1.5. A minus anywhere but
// first is ignored.
double valorDoTexto(const QString &texto, const QString &nome, QChar separador)
{
    if (!nome.isEmpty() && texto == nome)
        return 0;
    QString numero = QStringLiteral("0");
    bool separadorVisto = false;
    for (const QChar c : texto) {
        if (digito(c)) {
            numero += c;
        } else if (c == separador && !separadorVisto) {
            numero += u'.';
            separadorVisto = true;
        }
    }
    double valor = numero.toDouble();
    // The sign is applied only when something beyond the leading "0" was kept, so a lone "-" reads
    // as plain 0.
    if (numero != QLatin1String("0") && texto.startsWith(u'-'))
        valor = -valor;
    return valor;
}

QString textoDoValor(double valor, int decimais, QChar separador)
{
    if (valor == 0)
        valor = 0;   // no "-0,00"
    QString s = QString::number(valor, 'f', qMax(0, decimais));
    s.replace(u'.', separador);
    return s;
}

ResultadoTecla aplicaTecla(const EstadoNumero &antes, const TeclaNumero &tecla, int decimais, QChar separador)
{
    // r starts as a copy of the state before the key. The lambdas below edit r.estado through e,
    // and recusa restores it wholesale.
    ResultadoTecla r{antes, false, {}};
    EstadoNumero &e = r.estado;
    const bool temSelecao = e.selTamanho > 0;
    // Holds when the selection covers the whole text, which lets "-" and the separator replace
    // everything instead of toggling the sign or jumping.
    const bool tudoSelecionado = temSelecao && e.selInicio == 0 && e.selTamanho >= e.texto.size();
    const auto limpaSelecao = [&] {
        e.selInicio = e.cursor;
        e.selTamanho = 0;
    };
    const auto apagaSelecao = [&] {
        if (e.selTamanho > 0) {
            e.texto.remove(e.selInicio, e.selTamanho);
            e.cursor = e.selInicio;
        }
        limpaSelecao();
    };
    const auto insere = [&](const QString &s) {
        apagaSelecao();
        e.texto.insert(e.cursor, s);
        e.cursor += int(s.size());
        limpaSelecao();
    };
    const auto recusa = [&] {
        r.estado = antes;
        r.beep = true;
        return r;
    };

    QChar c = tecla.caractere;
    if (tecla.tipo == TeclaNumero::Caractere && (c == u',' || c == u'.'))
        c = separador;
    const bool caractere = tecla.tipo == TeclaNumero::Caractere;
    const bool aceita = tecla.tipo == TeclaNumero::Backspace || tecla.tipo == TeclaNumero::Copiar
        || tecla.tipo == TeclaNumero::Colar || tecla.tipo == TeclaNumero::Recortar
        || (caractere && (digito(c) || c == separador || c == u'-'));
    if (!aceita)
        return recusa();
    // The value is read before the key acts, so the sign checks below see the text as it was.
    const double valor = valorDoTexto(e.texto, {}, separador);
    // Nothing goes before the minus sign.
    if (valor < 0 && e.cursor == 0 && !temSelecao && !(caractere && c == u'-'))
        return recusa();
    // With no decimal places the separator is refused.
    if (caractere && c == separador && decimais == 0)
        return recusa();

    switch (tecla.tipo) {
    case TeclaNumero::Copiar:
        // Copiar returns the selected text and leaves the state as it was.
        r.copiado = e.texto.mid(e.selInicio, e.selTamanho);
        return r;
    case TeclaNumero::Recortar:
        r.copiado = e.texto.mid(e.selInicio, e.selTamanho);
        apagaSelecao();
        return r;
    case TeclaNumero::Colar:
        // Pasted text is read by the value's rule when the value is taken.
        insere(tecla.colado);
        return r;
    case TeclaNumero::Backspace:
        if (temSelecao) {
            apagaSelecao();
        } else if (e.cursor > 0) {
            e.texto.remove(e.cursor - 1, 1);
            --e.cursor;
            limpaSelecao();
        }
        return r;
    default:
        break;
    }

    if (c == u'-') {
        if (tudoSelecionado) {
            insere(QStringLiteral("-"));
            return r;
        }
        // doFim keeps the caret's distance from the end, so adding or removing the leading "-"
        // leaves it beside the same digit. For example, "12,5" with caret 2 becomes "-12,5" with
        // caret 3. A zero value leaves the text unchanged.
        const int doFim = int(e.texto.size()) - e.cursor;
        if (valor > 0)
            e.texto.prepend(u'-');
        else if (valor < 0)
            e.texto.remove(0, 1);
        e.cursor = qMax(0, int(e.texto.size()) - doFim);
        limpaSelecao();
        return r;
    }

    const int posSeparador = int(e.texto.indexOf(separador));
    if (c == separador) {
        // With a separator already present, the caret jumps past it instead of inserting a second
        // one.
        if (posSeparador >= 0 && !tudoSelecionado) {
            e.cursor = posSeparador + 1;
            limpaSelecao();
            return r;
        }
        // A new separator with more than `decimais` characters after the caret cuts the extra
        // ones. For example, "12345" with caret 2 and 2 places becomes "1234", then "12,34".
        if (posSeparador < 0 && !temSelecao && int(e.texto.size()) - e.cursor > decimais)
            e.texto.truncate(e.cursor + decimais);
        insere(QString(separador));
        return r;
    }

    // A digit. With the decimals full, after the separator: the last decimal makes room, or at
    // the end nothing more fits.
    if (posSeparador >= 0 && !temSelecao && e.cursor > posSeparador
        && int(e.texto.size()) - posSeparador - 1 >= decimais) {
        // The caret is at the end of full decimals, so there is no room and the key beeps.
        if (e.cursor >= int(e.texto.size()))
            return recusa();
        // The caret is inside full decimals, so the last one is dropped first. For example, "1,23"
        // with 2 places, caret 2, typing 9 gives "1,92".
        e.texto.chop(1);
    }
    insere(QString(c));
    return r;
}

} // namespace korva::forms
