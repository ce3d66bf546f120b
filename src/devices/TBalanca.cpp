/*
 * Parses scale frames. numeroBrasileiro and formataPeso convert between the plant's comma numbers
 * and text, and TBalanca reads the weight and stability of each frame at configured positions. For
 * network reads, geraStringLeitura cuts fixed-length frames that follow a start character out of
 * an accumulating buffer, and each frame then goes to processarString. processarString compares
 * every weight with the previous parsed one to count equal readings, so the order of frames
 * matters. ConfigurarObjBalanca loads the settings and clears that history.
 */
#include "TBalanca.h"

#include <QLocale>
#include <cmath>

namespace korva::devices {

std::optional<double> numeroBrasileiro(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only digits, one leading sign and one decimal comma: QLocale would also take group
    // separators, exponents and "inf", none of which a scale sends.
    bool virgula = false, digito = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts non-ASCII digits; the code below 128 limits them to 0–9.
        if (c.isDigit() && c.unicode() < 128)
            digito = true;
        else if (c == u',' && !virgula)
            virgula = true;
        else if ((c == u'-' || c == u'+') && i == 0)
            continue;
        else
            return std::nullopt;
    }
    // A text of only a sign or a comma, such as "-" or ",", has no digit and is refused.
    if (!digito)
        return std::nullopt;
    QString c = t;
    c.replace(u',', u'.');
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formataPeso(double valor, int casas, int digitosInteiros)
{
    // The magnitude is formatted and the sign is added back at the end. formataPeso(5.5, 3, 3)
    // gives "5.500", padded to "005.500", shown as "005,500".
    QString s = QString::number(std::fabs(valor), 'f', casas);
    const qsizetype ponto = s.indexOf(u'.');
    const qsizetype inteiros = ponto < 0 ? s.size() : ponto;
    if (inteiros < digitosInteiros)
        s.prepend(QString(digitosInteiros - inteiros, u'0'));
    s.replace(u'.', u',');
    // A value that rounds to zero is shown without a sign.
    bool zero = true;
    for (const QChar c : s)
        if (c.isDigit() && c != u'0')
            zero = false;
    return (valor < 0 && !zero) ? u'-' + s : s;
}

double TBalanca::FatorDecimais() const
{
    // With 3 decimals the factor is 1000.
    return std::pow(10.0, CasasDecimaisPeso);
}

std::optional<double> TBalanca::LerPeso(const QString &quadro) const
{
    QString limpo = quadro;
    limpo.remove(u'\r');
    limpo.remove(u'\n');
    // A frame cut short (a fragment, noise between frames) has no weight, not a shorter one.
    if (PosicaoInicioPeso < 1 || TamanhoPeso < 1 || limpo.size() < qsizetype(PosicaoInicioPeso - 1) + TamanhoPeso)
        return std::nullopt;
    // With PosicaoInicioPeso 5 and TamanhoPeso 6 the field is characters 5 to 10, so the frame
    // must keep at least 10 characters after CR and LF are removed.
    QString campo = limpo.mid(PosicaoInicioPeso - 1, TamanhoPeso);
    // The scale may mark its decimals with a comma or a full stop: the digits are the number,
    // CasasDecimaisPeso says where the decimals start.
    if (const qsizetype i = campo.indexOf(u','); i >= 0)
        campo.remove(i, 1);
    // Only the first comma and the first full stop are removed. With 3 decimals, "01,234" becomes
    // "01234", read as 1234 and divided by 1000 to give 1.234.
    if (const qsizetype i = campo.indexOf(u'.'); i >= 0)
        campo.remove(i, 1);
    const QString t = campo.trimmed();
    // Digits only, with a minus sign in front for a scale below zero.
    const qsizetype inicio = t.startsWith(u'-') ? 1 : 0;
    // A blank field or a lone "-" has no digits.
    if (t.size() <= inicio)
        return std::nullopt;
    // Inner blanks are refused: "1 234" gives nullopt.
    for (qsizetype i = inicio; i < t.size(); ++i)
        if (!(t[i].isDigit() && t[i].unicode() < 128))
            return std::nullopt;
    const std::optional<double> v = numeroBrasileiro(t);
    if (!v)
        return std::nullopt;
    return *v / FatorDecimais();
}

QString TBalanca::LerCaracterEstabilizacao(const QString &quadro) const
{
    if (PosicaoCaracterEstabilizacao < 1 || PosicaoCaracterEstabilizacao > quadro.size())
        return {};
    return quadro.mid(PosicaoCaracterEstabilizacao - 1, 1);
}

bool TBalanca::processarString(const QString &entrada)
{
    m_stringProcessada = false;
    QString quadro = entrada;
    // A longer frame is cut to TamanhoBuffer. With TamanhoBuffer 0 neither the cut nor the length
    // check applies.
    if (TamanhoBuffer >= 1 && quadro.size() > TamanhoBuffer)
        quadro.truncate(TamanhoBuffer);
    // A fragment, or a frame whose weight does not read, says nothing: everything stays.
    if (TamanhoBuffer > 0 && quadro.size() < TamanhoBuffer)
        return false;
    const std::optional<double> lido = LerPeso(quadro);
    if (!lido)
        return false;

    m_peso = *lido;
    // With QuantidadeVerificacoesPeso 2, the weights 5, 5, 5 give counts 0, 1, 2, so counting mode
    // calls the third reading stable.
    if (m_temAnterior && m_peso == m_pesoAnterior)
        ++QuantidadeVezesPesoVerificado;
    else
        QuantidadeVezesPesoVerificado = 0;

    // Mode 1 with no stability character set, and any other nonzero mode, always yield an unstable
    // weight.
    if (UtilizaEstabilizacaoBalanca == 1 && !CaracterPesoEstavel.isEmpty()
        && LerCaracterEstabilizacao(quadro) == CaracterPesoEstavel)
        m_pesoEstavel = true;
    else if (UtilizaEstabilizacaoBalanca != 0)
        m_pesoEstavel = false;
    else
        m_pesoEstavel = QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso;
    // Counting mode needing 0 readings would otherwise always be stable (0 >= 0); here it is never
    // stable.
    if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
        m_pesoEstavel = false;
    // Applied last, so the PRT1 protocol overrides every rule above.
    if (UtilizaProtocoloPrt1)
        m_pesoEstavel = true;

    // Only parsed frames become the previous reading; skipped frames leave it as it was.
    m_pesoAnterior = m_peso;
    m_pesoEstavelAnterior = m_pesoEstavel;
    m_temAnterior = true;
    m_stringProcessada = true;
    return true;
}

std::optional<QString> TBalanca::geraStringLeitura(const QString &recebido)
{
    // With TamanhoBuffer 0 a network frame is 25 characters.
    const int l = TamanhoBuffer > 0 ? TamanhoBuffer : 25;
    m_stringSerial += recebido;
    std::optional<QString> resultado;
    // Nothing is searched until the buffer holds at least l characters.
    if (m_stringSerial.size() >= l) {
        // With CaracterInicioString 0 no frame is ever cut; the buffer is only trimmed.
        const qsizetype p = CaracterInicioString > 0 ? m_stringSerial.indexOf(QChar(CaracterInicioString)) : -1;
        if (p >= 0) {
            // With l 25, the start character at p 3 and 30 characters held: 30 - 4 = 26 >= 25, so
            // characters 4 to 28 form the frame and the first 29 are removed. The start character
            // itself is not part of the frame.
            if (m_stringSerial.size() - (p + 1) < l) {
                m_stringSerial.remove(0, p);   // keep from the start character on
            } else {
                resultado = m_stringSerial.mid(p + 1, l);
                m_stringSerial.remove(0, p + 1 + l);
            }
        }
    }
    // Only the newest 200 characters are kept.
    if (m_stringSerial.size() > 200)
        m_stringSerial = m_stringSerial.right(200);
    return resultado;
}

void TBalanca::reinicia()
{
    m_peso = 0;
    m_pesoEstavel = false;
    m_stringProcessada = false;
    m_pesoAnterior = 0;
    m_pesoEstavelAnterior = false;
    m_temAnterior = false;
    QuantidadeVezesPesoVerificado = 0;
    m_stringSerial.clear();
}

void ConfigurarObjBalanca(TBalanca &objBalanca, const TParametrizacaoPeriferico &parametro)
{
    objBalanca.PosicaoCaracterEstabilizacao = parametro.PosicoesInicioEstab;
    objBalanca.CaracterPesoEstavel = parametro.CaracterEstab;
    objBalanca.PosicaoInicioPeso = parametro.PosicoesInicioPeso;
    objBalanca.TamanhoPeso = parametro.TamanhoString;
    objBalanca.CasasDecimaisPeso = parametro.NumeroDecimais;
    objBalanca.UtilizaEstabilizacaoBalanca = parametro.UtilizaEstabilizacaoBalanca;
    objBalanca.QuantidadeVerificacoesPeso = parametro.QuantidadeVerificacaoPeso;
    objBalanca.UtilizaProtocoloPrt1 = parametro.protocoloBalancaPrix == 1;
    objBalanca.CaracterInicioString = parametro.CaracterInicio;
    objBalanca.TamanhoBuffer = parametro.TamanhoBuffer;
    // Reset last, so the new settings never meet a reading taken under the old ones.
    objBalanca.reinicia();
}

} // namespace korva::devices
