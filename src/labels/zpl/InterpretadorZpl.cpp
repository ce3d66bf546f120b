/*
 * A ZPL interpreter that turns a print job's bytes into a Trabalho of labels whose items (text,
 * boxes, graphics, barcodes) can be drawn for a preview. executa scans for the control or tilde
 * prefix, reads a two-letter code and its parameters, and hands each command to comando. comando
 * builds the pending field in m_campo and the open label in m_etiqueta. ^FS makes one item of the
 * field, and ^XZ (or the job's end) closes the label. Settings the printer keeps, such as the
 * default font, orientation, ^BY values, character set, ^PW/^LL, home, prefixes and delimiter,
 * live on the interpreter and carry from label to label within one job. Commands not understood,
 * found outside a label, or holding unusable data are listed in the label's or the job's
 * desconhecidos. Graphics stored by ~DG go into the caller's MemoriaGraficos when one is given,
 * otherwise into one that lasts only for this job.
 */
#include "labels/zpl/Zpl.h"
#include "labels/zpl/FontesZpl.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

namespace korva::zpl {

MedidaTexto::~MedidaTexto() = default;

// Gives the command and name shown for each symbology; a value outside the four cases gets an
// empty name.
QString nomeSimbologia(Simbologia s)
{
    switch (s) {
    case Simbologia::Code128: return QStringLiteral("^BC Code 128");
    case Simbologia::Interleaved2de5: return QStringLiteral("^B2 2 de 5 intercalado");
    case Simbologia::Ean13: return QStringLiteral("^BE EAN-13");
    case Simbologia::QrCode: return QStringLiteral("^BQ QR Code");
    }
    return {};
}

namespace {

// Cap on the bytes one field keeps across all its ^FD/^FV commands.
constexpr qsizetype kMaximoCampo = 3072;

// Code page 850 (the printer's ^CI0..13 for bytes above 127) and Windows-1252 (^CI27).
constexpr std::array<char16_t, 128> kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};
constexpr std::array<char16_t, 32> kCp1252_80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Set 28 is read as UTF-8. For every other set, bytes below 0x80 map to themselves. Under set 27,
// bytes 0x80 to 0x9F come from kCp1252_80 and bytes from 0xA0 up keep their own value as the code
// point. Any other set, meaning 0 to 13 as ^CI accepts them, takes bytes from 0x80 up from kCp850
// at index byte − 0x80, so byte 0x85 reads entry 5.
QString decodifica(const QByteArray &bytes, int conjunto)
{
    if (conjunto == 28)
        return QString::fromUtf8(bytes);
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            s += QChar(b);
        else if (conjunto == 27)
            s += QChar(b < 0xA0 ? kCp1252_80[b - 0x80] : char16_t(b));
        else
            s += QChar(kCp850[b - 0x80]);
    }
    return s;
}

// ^FH: the indicator followed by two hexadecimal digits stands for that byte.
QByteArray trocaHexa(const QByteArray &dados, char indicador)
{
    QByteArray out;
    out.reserve(dados.size());
    for (qsizetype i = 0; i < dados.size(); ++i) {
        // The indicator needs two more characters after it. "_41" becomes the single byte 0x41,
        // while a trailing "_4", or an indicator followed by non-hex characters, is copied as it
        // stands.
        if (dados[i] == indicador && i + 2 < dados.size()) {
            bool ok = false;
            const int v = dados.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
                continue;
            }
        }
        out += dados[i];
    }
    return out;
}

// Any other letter, or none (a null QChar), keeps the default passed in, which callers take from
// ^FW.
Orientacao orientacao(QChar c, Orientacao padrao)
{
    switch (c.toUpper().unicode()) {
    case 'N': return Orientacao::Normal;
    case 'R': return Orientacao::Rotacionada;
    case 'I': return Orientacao::Invertida;
    case 'B': return Orientacao::Baixo;
    default: return padrao;
    }
}

// A command's parameters split at the delimiter; absent ones read as empty.
struct Parametros {
    // Each parameter is trimmed, and an index past the end reads as empty. For example, "^BY3,,80"
    // gives module 3, an empty ratio that keeps its default, and height 80.
    QList<QByteArray> p;
    QByteArray operator[](int i) const { return i < p.size() ? p[i].trimmed() : QByteArray(); }
    int inteiro(int i, int padrao) const
    {
        bool ok = false;
        // Empty or non-numeric text yields the default, so an omitted ^FO coordinate becomes the 0
        // its caller passes.
        const int v = (*this)[i].toInt(&ok);
        return ok ? v : padrao;
    }
    double real(int i, double padrao) const
    {
        bool ok = false;
        const double v = (*this)[i].toDouble(&ok);
        return ok ? v : padrao;
    }
    QChar letra(int i, QChar padrao) const
    {
        const QByteArray v = (*this)[i];
        // Only the first character counts, uppercased, so "yes" reads as 'Y'.
        return v.isEmpty() ? padrao : QChar(QLatin1Char(v[0])).toUpper();
    }
    bool sim(int i, bool padrao) const
    {
        const QChar c = letra(i, QChar());
        // 'Y' in either case is true and any other letter is false; only an absent parameter takes
        // the default.
        return c.isNull() ? padrao : c == QLatin1Char('Y');
    }
};

// Commands that set up the printer or the print run without changing what the label shows.
const QSet<QByteArray> &semEfeitoNaImagem()
{
    // Commands outside this set that come with the tilde, or that are not handled inside a label,
    // are listed as not recognised.
    static const QSet<QByteArray> s = {"MM", "MN", "MT", "MD", "PR", "LS", "LT", "JM", "PM", "MC", "JU", "MF",
                                       "SD", "TA", "JS", "FN", "PF", "JZ", "MU", "KL", "SZ", "XB"};
    return s;
}

// The field being built between ^FO/^FT and ^FS. Members left empty fall back at ^FS to the
// interpreter's defaults (home, ^CF font, ^FW orientation).
struct Campo {
    std::optional<QPoint> origem;
    Referencia referencia = Referencia::Topo;
    std::optional<Fonte> fonte;
    std::optional<Orientacao> orientacaoFonte;
    QByteArray dados;
    // Separates a field whose ^FD was empty, which still makes an empty text or barcode, from a
    // field that had no data command at all, which makes nothing.
    bool temDados = false;
    // The ^FH indicator; hex pairs are replaced only when the field is closed, so ^FH may stand
    // before or after ^FD in the same field.
    std::optional<char> hexa;
    std::optional<Bloco> bloco;
    bool reverso = false;
    std::optional<Caixa> caixa;
    std::optional<CodigoBarras> codigo;
    std::optional<Grafico> grafico;
};

// "LOGO" is "R:LOGO.GRF" to the printer.
QString nomeGrafico(const QByteArray &nome)
{
    // For example, " logo" becomes "R:LOGO.GRF", "B:PIC" becomes "B:PIC.GRF", and "E:X.PNG" is
    // left as "E:X.PNG". ~DG and ^XG both go through this, so they find each other.
    QString n = QString::fromLatin1(nome.trimmed()).toUpper();
    if (!n.contains(QLatin1Char(':')))
        n.prepend(QLatin1String("R:"));
    if (!n.contains(QLatin1Char('.')))
        n.append(QLatin1String(".GRF"));
    return n;
}

class Interpretador {
public:
    // m_memoria may point at this object's own m_memoriaDoJob, so an Interpretador must not be
    // copied or moved while in use. A measurer given in the options replaces the Qt one.
    explicit Interpretador(const Opcoes &o)
        : m_opcoes(o), m_medida(o.medida ? o.medida : &medidaDasFontes()), m_memoria(o.memoria ? o.memoria : &m_memoriaDoJob)
    {
    }

    Trabalho executa(const QByteArray &job)
    {
        // The job is read through this pointer, which is valid only while executa runs.
        m_job = &job;
        m_i = 0;
        while (m_i < job.size()) {
            const char c = job[m_i];
            if (c != m_prefixo && c != m_til) {
                ++m_i;   // text between formats is not printed
                continue;
            }
            const char prefixo = c;
            ++m_i;
            QByteArray codigo = leCodigo();
            // A prefix with fewer than two letters left after it ends the scan.
            if (codigo.size() < 2)
                break;
            // Only field data and comments read up to the next control prefix, so "^FDA~B^FS"
            // keeps "A~B" as its data. Every other command also stops at the tilde.
            const bool dadosDeCampo = prefixo == m_prefixo && (codigo == "FD" || codigo == "FV" || codigo == "FX");
            // A prefix or delimiter change takes exactly the one character after it.
            const bool umCaractere = codigo == "CC" || codigo == "CD" || codigo == "CT";
            // The one character is taken even if it is a CR or LF. At the job's end it is empty,
            // and the change is then not applied.
            const QByteArray param = umCaractere ? job.mid(m_i++, 1) : leParametros(dadosDeCampo);
            comando(prefixo, codigo, param);
        }
        // The pending field is turned into an item first, inside fechaEtiqueta.
        if (m_etiqueta)   // a label the job never closed still shows what it held
            fechaEtiqueta();
        // The result is moved out, so each interpreter serves one job; interpretar builds a fresh
        // one per call.
        return std::move(m_trabalho);
    }

private:
    QByteArray leCodigo()
    {
        QByteArray codigo;
        // Line breaks between the two letters are skipped, and the letters are uppercased, so
        // "^f\no" reads as FO; spaces are not skipped.
        while (codigo.size() < 2 && m_i < m_job->size()) {
            const char c = (*m_job)[m_i];
            if (c == '\r' || c == '\n') {
                ++m_i;
                continue;
            }
            codigo += char(std::toupper(static_cast<unsigned char>(c)));
            ++m_i;
        }
        return codigo;
    }

    // Up to the next command; field data may hold the control prefix and runs to the next ^.
    QByteArray leParametros(bool dadosDeCampo)
    {
        // Line breaks are dropped from parameters and field data alike, so a CR/LF inside ^FD
        // never reaches the printed text.
        QByteArray p;
        while (m_i < m_job->size()) {
            const char c = (*m_job)[m_i];
            if (c == m_prefixo || (!dadosDeCampo && c == m_til))
                break;
            if (c != '\r' && c != '\n')
                p += c;
            ++m_i;
        }
        return p;
    }

    Parametros separa(const QByteArray &p) const
    {
        Parametros r;
        // Splitting uses the delimiter current at this command, so a ^CD change applies to every
        // command after it.
        r.p = p.split(m_delimitador);
        return r;
    }

    // An empty box crossed corner to corner, 80 dots square.
    static Grafico graficoAusente()
    {
        // 80×80 dots at 10 bytes per row, with the leftmost dot in the high bit. Dot x = 9 sets
        // byte 1 with mask 0x80 >> 1 = 0x40.
        constexpr int lado = 80, bytes = lado / 8;
        Grafico g;
        g.larguraBytes = bytes;
        g.linhas = lado;
        g.bits = QByteArray(bytes * lado, '\0');
        auto ponto = [&](int x, int y) { g.bits[y * bytes + x / 8] = char(g.bits[y * bytes + x / 8] | (0x80 >> (x % 8))); };
        for (int i = 0; i < lado; ++i) {
            ponto(i, 0), ponto(i, lado - 1), ponto(0, i), ponto(lado - 1, i);
            ponto(i, i), ponto(lado - 1 - i, i);
        }
        return g;
    }

    void desconhecido(char prefixo, const QByteArray &codigo, const QByteArray &param)
    {
        // Anything over 40 characters is cut to 39 plus an ellipsis. The entry goes to the open
        // label when there is one, otherwise to the job.
        QString texto = QChar(QLatin1Char(prefixo)) + QString::fromLatin1(codigo) + QString::fromLatin1(param);
        if (texto.size() > 40)
            texto = texto.left(39) + QChar(0x2026);
        (m_etiqueta ? m_etiqueta->desconhecidos : m_trabalho.desconhecidos).append(texto);
    }

    void comando(char prefixo, const QByteArray &codigo, const QByteArray &param)
    {
        // Parameters are split with the delimiter in force before this command, so a ^CD takes
        // effect only from the next one.
        const Parametros p = separa(param);
        // Prefix and delimiter changes work both inside and outside a label.
        if (codigo == "CC" && !param.isEmpty()) {
            m_prefixo = param[0];
            return;
        }
        if (codigo == "CT" && !param.isEmpty()) {
            m_til = param[0];
            return;
        }
        if (codigo == "CD" && !param.isEmpty()) {
            m_delimitador = param[0];
            return;
        }
        // ~DG parts are name, total bytes, bytes per row and data. The data parts are joined again
        // because hex or base64 data may hold the delimiter.
        if (prefixo == m_til && codigo == "DG") {
            const QList<QByteArray> partes = param.split(m_delimitador);
            Grafico g;
            if (partes.size() >= 4) {
                g.larguraBytes = partes[2].trimmed().toInt();
                g.bits = decodificaGrafico(partes.mid(3).join(m_delimitador), partes[1].trimmed().toInt(), g.larguraBytes);
            }
            if (g.bits.isEmpty()) {
                desconhecido(prefixo, codigo, param);
                return;
            }
            // decodificaGrafico returns either nothing or exactly the total, which it checks
            // divides by the row width. 8000 bytes at 10 per row therefore give 800 rows.
            g.linhas = int(g.bits.size() / g.larguraBytes);
            m_memoria->insert(nomeGrafico(partes[0]), g);
            return;
        }
        // Every other tilde command is checked only against the no-effect set; none of them
        // changes the picture.
        if (prefixo == m_til) {
            if (!semEfeitoNaImagem().contains(codigo))
                desconhecido(prefixo, codigo, param);
            return;
        }
        // A new ^XA while a label is open closes that one first, with its pending field, and
        // starts afresh.
        if (codigo == "XA") {
            if (m_etiqueta)
                fechaEtiqueta();
            m_etiqueta.emplace();
            m_campo = {};
            return;
        }
        // Outside a label only prefix and delimiter changes, tilde commands and ^XA take effect;
        // the rest is listed on the job.
        if (!m_etiqueta) {
            desconhecido(prefixo, codigo, param);
            return;
        }
        if (codigo == "XZ") {
            fechaEtiqueta();
        } else if (codigo == "FO" || codigo == "FT") {
            // The home in force now is added, so a later ^LH does not move this field. A missing
            // coordinate is 0.
            m_campo.origem = QPoint(p.inteiro(0, 0), p.inteiro(1, 0)) + m_home;
            m_campo.referencia = codigo == "FT" ? Referencia::LinhaBase : Referencia::Topo;
        } else if (codigo[0] == 'A') {
            const QChar nome = codigo[1] == '@' ? QLatin1Char('0') : QChar(QLatin1Char(codigo[1]));
            m_campo.fonte = resolveFonte(nome, p.inteiro(1, 0), p.inteiro(2, 0));
            m_campo.orientacaoFonte = orientacao(p.letra(0, QChar()), m_orientacaoPadrao);
        } else if (codigo == "CF") {
            // No name keeps the current default font. The same name with neither size given keeps
            // the current sizes, so "^CF,," changes nothing. Otherwise the sizes are resolved
            // again, and "^CF0,30" gives 0 at 30×30.
            const QChar nome = p[0].isEmpty() ? m_fontePadrao.nome : QChar(QLatin1Char(p[0][0])).toUpper();
            int h = p.inteiro(1, 0), w = p.inteiro(2, 0);
            if (h == 0 && w == 0 && nome == m_fontePadrao.nome) {
                h = m_fontePadrao.altura;
                w = m_fontePadrao.largura;
            }
            m_fontePadrao = resolveFonte(nome, h, w);
        } else if (codigo == "FW") {
            m_orientacaoPadrao = orientacao(p.letra(0, QChar()), m_orientacaoPadrao);
        } else if (codigo == "FD" || codigo == "FV") {
            // The printer takes at most 3072 bytes of a field; the rest is not printed.
            m_campo.dados += param.left(std::max<qsizetype>(0, kMaximoCampo - m_campo.dados.size()));
            m_campo.temDados = true;
        } else if (codigo == "FX") {
            // comment
        } else if (codigo == "FS") {
            fechaCampo();
        } else if (codigo == "FB") {
            Bloco b;
            b.largura = p.inteiro(0, 0);
            // ^FB parameters are width, line count (at least 1), line spacing, justification (L by
            // default) and hanging indent.
            b.maxLinhas = std::max(1, p.inteiro(1, 1));
            b.espacoLinhas = p.inteiro(2, 0);
            b.justificacao = p.letra(3, QLatin1Char('L'));
            b.recuo = p.inteiro(4, 0);
            m_campo.bloco = b;
        } else if (codigo == "FR") {
            m_campo.reverso = true;
        } else if (codigo == "FH") {
            m_campo.hexa = p[0].isEmpty() ? '_' : p[0][0];
        } else if (codigo == "GB") {
            Caixa c;
            // Thickness is at least 1, and each side is at least the thickness. A missing side
            // equals the thickness, so "^GB300,,5" is a 300×5 bar. Rounding is held to 0..8, and
            // only W makes the box white.
            const int t = std::max(1, p.inteiro(2, 1));
            c.espessura = t;
            c.tamanho = QSize(std::max(t, p.inteiro(0, t)), std::max(t, p.inteiro(1, t)));
            c.branca = p.letra(3, QLatin1Char('B')) == QLatin1Char('W');
            c.arredondamento = std::clamp(p.inteiro(4, 0), 0, 8);
            m_campo.caixa = c;
        } else if (codigo == "GF") {
            const QList<QByteArray> partes = param.split(m_delimitador);
            Grafico g;
            // Only the ASCII form "A" is read. Parts are format, binary count (not read), total
            // bytes, bytes per row and the data.
            if (partes.size() >= 5 && partes[0].trimmed().toUpper() == "A") {
                g.larguraBytes = partes[3].trimmed().toInt();
                g.bits = decodificaGrafico(partes.mid(4).join(m_delimitador), partes[2].trimmed().toInt(), g.larguraBytes);
            }
            if (g.bits.isEmpty()) {   // binary and compressed-binary fields are not drawn
                desconhecido(prefixo, codigo, param);
                return;
            }
            g.linhas = int(g.bits.size() / g.larguraBytes);
            m_campo.grafico = g;
        } else if (codigo == "XG") {
            // The name is normalised as ~DG stores it, so "^XGLOGO" finds a graphic sent as
            // "R:LOGO.GRF". The magnifications on both axes are held to 1..10.
            const auto it = m_memoria->constFind(nomeGrafico(p[0]));
            // A graphic the printer does not hold prints nothing: the preview marks where it
            // would be and lists the command.
            if (it == m_memoria->constEnd())
                desconhecido(prefixo, codigo, param);
            Grafico g = it == m_memoria->constEnd() ? graficoAusente() : *it;
            g.ampliacaoX = std::clamp(p.inteiro(1, 1), 1, 10);
            g.ampliacaoY = std::clamp(p.inteiro(2, 1), 1, 10);
            m_campo.grafico = g;
        } else if (codigo == "BY") {
            // An omitted value keeps the current one; module is held to 1..10 and ratio to
            // 2.0..3.0. All three persist for later fields and labels.
            m_modulo = std::clamp(p.inteiro(0, m_modulo), 1, 10);
            m_razao = std::clamp(p.real(1, m_razao), 2.0, 3.0);
            m_alturaBarras = p.inteiro(2, m_alturaBarras);
        } else if (codigo == "BC" || codigo == "B2" || codigo == "BE") {
            CodigoBarras b = codigoBase(p);
            b.simbologia = codigo == "BC" ? Simbologia::Code128
                          : codigo == "B2" ? Simbologia::Interleaved2de5 : Simbologia::Ean13;
            // Parameter positions follow ^BC: 2 is the text under the symbol (on by default), 3
            // the text above it, 4 the check digit (not read for ^BE) and 5 the ^BC mode (N by
            // default).
            b.interpretacao = p.sim(2, true);
            b.interpretacaoAcima = p.sim(3, false);
            if (codigo != "BE")
                b.digitoVerificador = p.sim(4, false);
            if (codigo == "BC")
                b.modo = p.letra(5, QLatin1Char('N'));
            m_campo.codigo = b;
        } else if (codigo == "BQ") {
            CodigoBarras b = codigoBase(p);
            b.orientacao = Orientacao::Normal;
            b.altura = m_alturaBarras;   // its second parameter is the QR model
            b.simbologia = Simbologia::QrCode;
            b.interpretacao = false;
            // The default QR magnification follows the options' dpi: 203 gives 2, 300 gives 3 and
            // 600 gives 6.
            const int padrao = m_opcoes.dpi >= 600 ? 6 : m_opcoes.dpi >= 300 ? 3 : 2;
            b.ampliacao = std::clamp(p.inteiro(2, padrao), 1, 10);
            m_campo.codigo = b;
        } else if (codigo == "CI") {
            // The set is applied when a field closes, so a ^CI between ^FD and ^FS still decodes
            // that field. Unaccepted numbers keep the current set.
            const int n = p.inteiro(0, 0);
            if ((n >= 0 && n <= 13) || n == 27 || n == 28)
                m_conjunto = n;
            else
                desconhecido(prefixo, codigo, param);
        } else if (codigo == "PW") {
            // The width persists for later labels. "^PW" with no number and no earlier width gives
            // 2.
            m_largura = std::max(2, p.inteiro(0, m_largura.value_or(0)));
        } else if (codigo == "LL") {
            m_comprimento = std::max(1, p.inteiro(0, m_comprimento.value_or(0)));
        } else if (codigo == "LH") {
            // Affects only fields positioned afterwards, and fields closed without their own
            // ^FO/^FT, which take the home in force at ^FS.
            m_home = QPoint(p.inteiro(0, 0), p.inteiro(1, 0));
        } else if (codigo == "PO") {
            // ^PO and ^PQ apply to the open label only, unlike ^LR, which applies to every field
            // closed after it.
            m_etiqueta->invertida = p.letra(0, QLatin1Char('N')) == QLatin1Char('I');
        } else if (codigo == "PQ") {
            m_etiqueta->copias = std::max(1, p.inteiro(0, 1));
        } else if (codigo == "LR") {
            m_reversoEtiqueta = p.letra(0, QLatin1Char('N')) == QLatin1Char('Y');
        } else if (!semEfeitoNaImagem().contains(codigo)) {
            desconhecido(prefixo, codigo, param);
        }
    }

    CodigoBarras codigoBase(const Parametros &p) const
    {
        CodigoBarras b;
        // Orientation defaults to ^FW's. Height defaults to the ^BY height and is never below 1.
        b.orientacao = orientacao(p.letra(0, QChar()), m_orientacaoPadrao);
        b.altura = std::max(1, p.inteiro(1, m_alturaBarras));
        b.modulo = m_modulo;
        b.razao = m_razao;
        return b;
    }

    void fechaCampo()
    {
        // The pending field is taken and reset in one step. One item is made, checking for a box
        // first, then a graphic, then data as a barcode or text, so ^GB with ^FD in one field
        // draws only the box.
        const Campo c = std::exchange(m_campo, Campo{});
        const QPoint origem = c.origem.value_or(m_home);
        const bool reverso = c.reverso || m_reversoEtiqueta;
        if (c.caixa) {
            Caixa x = *c.caixa;
            x.origem = origem;
            x.referencia = c.referencia;
            x.reverso = reverso;
            m_etiqueta->itens.append(x);
            return;
        }
        if (c.grafico) {
            Grafico g = *c.grafico;
            g.origem = origem;
            g.referencia = c.referencia;
            g.reverso = reverso;
            m_etiqueta->itens.append(g);
            return;
        }
        // A field with no data, box or graphic, such as ^FO…^FS alone or a barcode command without
        // ^FD, adds nothing.
        if (!c.temDados)
            return;
        QByteArray bytes = c.dados;
        if (c.hexa)
            bytes = trocaHexa(bytes, *c.hexa);
        // Hex pairs are turned into bytes first, and those bytes are then decoded with the
        // character set, so "_C7" under set 0 is read through the 850 table.
        const QString dados = decodifica(bytes, m_conjunto);
        if (c.codigo) {
            CodigoBarras b = *c.codigo;
            b.origem = origem;
            b.referencia = c.referencia;
            b.reverso = reverso;
            b.dados = dadosDoSimbolo(b, dados);
            m_etiqueta->itens.append(b);
            return;
        }
        Texto t;
        t.origem = origem;
        t.referencia = c.referencia;
        t.fonte = c.fonte.value_or(m_fontePadrao);
        t.orientacao = c.orientacaoFonte.value_or(m_orientacaoPadrao);
        t.reverso = reverso;
        t.texto = dados;
        if (c.bloco) {
            t.bloco = true;
            t.parametrosBloco = *c.bloco;
            t.linhas = quebraLinhas(dados, t.fonte, *c.bloco);
        } else {
            t.linhas = {dados};
        }
        m_etiqueta->itens.append(t);
    }

    // ^FB: \& ends a line; words wrap at the block's width; what the last line cannot hold
    // stays on it (the printer prints the excess over the last line).
    QStringList quebraLinhas(const QString &texto, const Fonte &fonte, const Bloco &b) const
    {
        QString t = texto;
        // "\&" becomes a paragraph break and "\\" a single backslash, in that order.
        t.replace(QLatin1String("\\&"), QString(QChar(0x2029)));
        t.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        QStringList linhas;
        for (const QString &paragrafo : t.split(QChar(0x2029))) {
            QString linha;
            // Words split at spaces, so runs of spaces collapse. A block width of 0 or less never
            // wraps and breaks lines only at "\&".
            for (const QString &palavra : paragrafo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString tentativa = linha.isEmpty() ? palavra : linha + QLatin1Char(' ') + palavra;
                if (b.largura <= 0 || m_medida->largura(tentativa, fonte) <= limite(b, linhas)) {
                    linha = tentativa;
                    continue;
                }
                if (!linha.isEmpty())
                    linhas.append(linha);
                linha = palavra;
                // A word wider than the block is cut where it no longer fits.
                while (linha.size() > 1 && m_medida->largura(linha, fonte) > limite(b, linhas)) {
                    qsizetype n = 1;
                    while (n + 1 < linha.size() && m_medida->largura(linha.left(n + 1), fonte) <= limite(b, linhas))
                        ++n;
                    linhas.append(linha.left(n));
                    linha = linha.mid(n);
                }
            }
            // Each paragraph ends with its current line, even an empty one, so "\&\&" yields empty
            // lines.
            linhas.append(linha);
        }
        // Extra lines are joined onto the last allowed one: with 2 lines allowed, [a, b, c]
        // becomes [a, "b c"].
        if (linhas.size() > b.maxLinhas) {
            const QStringList resto = linhas.mid(b.maxLinhas - 1);
            linhas = linhas.mid(0, b.maxLinhas - 1);
            linhas.append(resto.join(QLatin1Char(' ')));
        }
        return linhas;
    }

    static double limite(const Bloco &b, const QStringList &linhas)
    {
        // The first line uses the full width and later lines lose the hanging indent: width 400
        // with indent 20 gives 400, then 380.
        return b.largura - (linhas.isEmpty() ? 0 : b.recuo);
    }

    static QString soDigitos(const QString &s)
    {
        QString d;
        for (QChar c : s)
            if (c.isDigit())
                d += c;
        return d;
    }

    // What the symbol encodes: Code 128 without its invocation codes, 2 of 5 evened with a
    // leading zero as the printer does, EAN-13's twelve digits with their check digit, QR's
    // data after its options.
    static QString dadosDoSimbolo(CodigoBarras &b, const QString &dados)
    {
        switch (b.simbologia) {
        case Simbologia::Code128: {
            // Only mode N reads invocation codes. "><" gives '>', ">0" gives '<', ">=" gives '~',
            // and any other pair is dropped, so "AB>;12" encodes "AB12". A lone trailing '>' is
            // kept.
            if (b.modo != QLatin1Char('N'))
                return dados;
            QString out;
            for (qsizetype i = 0; i < dados.size(); ++i) {
                if (dados[i] != QLatin1Char('>') || i + 1 >= dados.size()) {
                    out += dados[i];
                    continue;
                }
                const QChar n = dados[++i];
                if (n == QLatin1Char('<'))
                    out += QLatin1Char('>');
                else if (n == QLatin1Char('0'))
                    out += QLatin1Char('<');
                else if (n == QLatin1Char('='))
                    out += QLatin1Char('~');
                // start, shift and function codes select subsets the encoder chooses itself
            }
            return out;
        }
        case Simbologia::Interleaved2de5: {
            QString d = soDigitos(dados);
            // The count with the check digit must be even: "12345" becomes "012345" without a
            // check digit and stays as it is with one.
            if ((d.size() + (b.digitoVerificador ? 1 : 0)) % 2 != 0)
                d.prepend(QLatin1Char('0'));
            return d;
        }
        case Simbologia::Ean13: {
            // At most twelve digits are kept, padded on the left with zeros. Weights are 1 at even
            // and 3 at odd positions, so "123" becomes "000000000123", sums to 14 and gets check
            // digit (10 − 4) % 10 = 6.
            QString d = soDigitos(dados).left(12);
            d = d.rightJustified(12, QLatin1Char('0'));
            int soma = 0;
            for (int i = 0; i < 12; ++i)
                soma += (d[i].unicode() - '0') * (i % 2 ? 3 : 1);
            d += QChar('0' + (10 - soma % 10) % 10);
            return d;
        }
        case Simbologia::QrCode: {
            static const QString niveis = QStringLiteral("LMQH");
            // "QA,data" sets correction Q and mode A and encodes "data". Under mode M, a leading B
            // is dropped with the four characters after it, and any other type letter is dropped
            // alone. Without this header the data is encoded whole.
            if (dados.size() >= 3 && niveis.contains(dados[0].toUpper()) && dados[2] == QLatin1Char(',')) {
                b.correcao = dados[0].toUpper();
                b.modo = dados[1].toUpper();
                QString resto = dados.mid(3);
                if (b.modo == QLatin1Char('M') && !resto.isEmpty()) {
                    const QChar tipo = resto[0].toUpper();
                    resto = resto.mid(tipo == QLatin1Char('B') ? 5 : 1);
                }
                return resto;
            }
            return dados;
        }
        }
        return dados;
    }

    void fechaEtiqueta()
    {
        // A field left open with only a position or font is dropped rather than made into an empty
        // item.
        if (m_campo.temDados || m_campo.caixa || m_campo.grafico)
            fechaCampo();
        m_campo = {};
        Etiqueta e = std::move(*m_etiqueta);
        m_etiqueta.reset();
        e.larguraDefinida = m_largura.has_value();
        e.comprimentoDefinido = m_comprimento.has_value();
        // Without ^PW/^LL: a 4-inch label as long as what it draws (the painter measures it).
        e.tamanho = QSize(m_largura.value_or(4 * m_opcoes.dpi), m_comprimento.value_or(0));
        m_trabalho.etiquetas.append(std::move(e));
    }

    const Opcoes m_opcoes;
    const MedidaTexto *m_medida;
    MemoriaGraficos m_memoriaDoJob;
    // Points to the caller's memory when given, so graphics from ~DG outlive the job; otherwise to
    // m_memoriaDoJob.
    MemoriaGraficos *m_memoria;
    const QByteArray *m_job = nullptr;
    qsizetype m_i = 0;
    // Changed by ^CC, ^CT and ^CD, and kept for the rest of the job.
    char m_prefixo = '^', m_til = '~', m_delimitador = ',';
    Trabalho m_trabalho;
    std::optional<Etiqueta> m_etiqueta;
    Campo m_campo;
    // The printer keeps these from one label to the next.
    Fonte m_fontePadrao;
    Orientacao m_orientacaoPadrao = Orientacao::Normal;
    int m_modulo = 2;
    double m_razao = 3.0;
    int m_alturaBarras = 10;
    // Set 0 decodes bytes above 127 through the 850 table until ^CI changes it.
    int m_conjunto = 0;
    std::optional<int> m_largura, m_comprimento;
    QPoint m_home;
    bool m_reversoEtiqueta = false;
};

} // namespace

QByteArray decodificaGrafico(const QByteArray &dados, int total, int porLinha)
{
    // The total must be positive, at most 4 MiB and a whole number of rows: 8000 bytes at 10 per
    // row passes, 8005 does not.
    constexpr int kMaximoBytes = 4 << 20;   // a wrong count draws nothing rather than exhausting memory
    if (total <= 0 || porLinha <= 0 || total > kMaximoBytes || total % porLinha != 0)
        return {};
    const QByteArray d = dados.trimmed();
    QByteArray out;
    // Only the base64 between the header and the next ':' is read. Z64 is inflated with
    // qUncompress, which needs the expected size as a 4-byte big-endian prefix. Either form is
    // kept only if it yields exactly the total.
    if (d.startsWith(":Z64:") || d.startsWith(":B64:")) {
        const qsizetype fim = d.indexOf(':', 5);
        const QByteArray bruto = QByteArray::fromBase64(d.mid(5, fim < 0 ? -1 : fim - 5));
        if (d.startsWith(":B64:")) {
            out = bruto;
        } else {
            QByteArray comTamanho(4, '\0');   // qUncompress wants the size first, big-endian
            comTamanho[0] = char(total >> 24);
            comTamanho[1] = char(total >> 16);
            comTamanho[2] = char(total >> 8);
            comTamanho[3] = char(total);
            out = qUncompress(comTamanho + bruto);
        }
        return out.size() == total ? out : QByteArray();
    }
    // In ASCII hex each row is two hex digits per byte, 20 digits for 10 bytes.
    const qsizetype hexaLinha = qsizetype(porLinha) * 2;
    QByteArray linha, anterior;
    int repeticao = 0;
    // Emits every complete row, remembers the last one for ':', and stops once the total is
    // reached.
    auto fechaLinhas = [&] {
        while (linha.size() >= hexaLinha && out.size() < total) {
            anterior = linha.left(hexaLinha);
            out += QByteArray::fromHex(anterior);
            linha.remove(0, hexaLinha);
        }
    };
    for (char ch : d) {
        if (out.size() >= total)
            break;
        // Repeat letters add up until the next hex digit: G to Y count 1 to 19 and g to z count 20
        // to 400, so "gJF" gives 24 copies of F. The count is held to 1..2×total.
        if (ch >= 'G' && ch <= 'Y') {
            repeticao += ch - 'G' + 1;
        } else if (ch >= 'g' && ch <= 'z') {
            repeticao += (ch - 'g' + 1) * 20;
        } else if (std::isxdigit(static_cast<unsigned char>(ch))) {
            linha.append(QByteArray(std::clamp<qsizetype>(repeticao, 1, qsizetype(total) * 2), ch));
            repeticao = 0;
        } else if (ch == ',' || ch == '!') {   // the rest of the row white, or black
            // ',' fills the rest of the row with 0 and '!' with F; on a fresh row it fills the
            // whole row.
            linha.append(QByteArray(std::max<qsizetype>(0, hexaLinha - linha.size()), ch == ',' ? '0' : 'F'));
        } else if (ch == ':' && linha.isEmpty()) {   // the row again
            // Only at a row's start does ':' repeat the previous row, or a white row before any;
            // mid-row it is skipped like any other character.
            linha = anterior.isEmpty() ? QByteArray(hexaLinha, '0') : anterior;
        } else {
            continue;
        }
        fechaLinhas();
    }
    // A last row cut short is padded with '0' and emitted.
    if (!linha.isEmpty() && out.size() < total) {   // a last row cut short is white to its end
        linha.append(QByteArray(hexaLinha - linha.size(), '0'));
        fechaLinhas();
    }
    // Rows never given are zero bytes, so ASCII data always yields exactly the total, unlike a
    // base64 size mismatch, which yields nothing.
    out.append(QByteArray(std::max<qsizetype>(0, total - out.size()), '\0'));
    return out;
}

Trabalho interpretar(const QByteArray &job, const Opcoes &opcoes)
{
    // A fresh interpreter per call. With the options' memory, graphics stored by ~DG in one call
    // are found by ^XG in later ones.
    return Interpretador(opcoes).executa(job);
}

} // namespace korva::zpl
