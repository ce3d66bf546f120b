/*
 * Checks a stored printer file before it is sent, recognising only ^XA, ^XZ and ~DG graphic
 * downloads. AnalisaArquivoGrf runs a one-shot Analisador, which gives up at once with a warning
 * on empty or binary content. Otherwise it splits the text at each ^ or ~ into commands. For each
 * ~DG it checks the name, size and row width, then counts the hex digits the compressed data
 * expand to. Anything unrecognised becomes a warning with its line number, and the graphic or
 * command is left as it is. Only a digit count that differs from the declared size sets falha,
 * which also ends the scan. Understood graphics are decoded into dot rows, which
 * GraficoGrf::imagem turns into a monochrome QImage.
 */
#include "labels/grf/AnaliseGrf.h"

#include "labels/zpl/Zpl.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cstring>

namespace korva::labels::grf {

QImage GraficoGrf::imagem() const
{
    // A null image comes back unless bits holds exactly total bytes, so copying porLinha bytes for
    // every row never reads past the data.
    const QSize p = pontos();
    if (p.isEmpty() || bits.size() != qsizetype(total))
        return {};
    // Format_Mono is most significant bit first, like the stored rows; colour 0 is white and 1
    // black, so a set bit prints black.
    QImage img(p, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Rows are copied one by one because QImage pads each scanline to 32 bits: porLinha 3 gives 24
    // dots in a 4-byte scanline.
    for (int y = 0; y < p.height(); ++y)
        std::memcpy(img.scanLine(y), bits.constData() + qsizetype(y) * porLinha, size_t(porLinha));
    return img;
}

namespace {

bool espaco(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool hexa(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A file a printer cannot take as text: control bytes other than line ends, or not UTF-8.
bool binario(const QByteArray &a)
{
    // Tab, CR and LF are the only control bytes allowed; DEL also counts as binary.
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !espaco(c)) || u == 0x7F)
            return true;
    }
    // The whole array is decoded only to see whether the decoder met an invalid UTF-8 sequence;
    // the text itself is discarded.
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString texto = utf8(a);
    return utf8.hasError();
}

// "falta 1 byte nos dados (3 de 4)", "sobram 2 bytes nos dados (6 de 4)"
QString quantos(const QString &verbo, qint64 n, qint64 lidos, int total)
{
    return QStringLiteral("%1%2 %3 %4 nos dados (%5 de %6)")
        .arg(verbo, n == 1 ? QString() : QStringLiteral("m"))
        .arg(n)
        .arg(n == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))
        .arg(lidos)
        .arg(total);
}

// Keeps a reference to the bytes it reads, so an instance must not outlive them; AnalisaArquivoGrf
// uses it only as a temporary.
class Analisador {
public:
    explicit Analisador(const QByteArray &a) : m_a(a) {}

    AnaliseGrf executa()
    {
        // A file holding only blanks and line ends counts as empty.
        if (m_a.trimmed().isEmpty()) {
            m_r.avisos << QStringLiteral("arquivo vazio");
            return m_r;
        }
        if (binario(m_a)) {
            m_r.avisos << QStringLiteral("conteúdo binário, não é um arquivo de comandos da impressora");
            return m_r;
        }
        qsizetype i = 0;
        // Once a graphic sets falha the loop stops, and later commands are not examined.
        while (i < m_a.size() && m_r.falha.isEmpty()) {
            if (espaco(m_a[i])) {
                ++i;
                continue;
            }
            // A command runs up to the next ^ or ~. For "^XA^XZ" the first command is "^XA" with
            // an empty parameter, and scanning resumes at index 3.
            const qsizetype fim = proximoComando(i + 1);
            // A run of stray text gives one warning and is skipped up to the next command.
            if (m_a[i] != '^' && m_a[i] != '~') {
                m_r.avisos << QStringLiteral("texto fora de um comando na linha %1").arg(linhaDe(i));
            } else {
                // Upper-casing lets "~dg" or "^xa" count as their upper-case forms; a command
                // shorter than three characters at the end simply fails every comparison.
                const QByteArray codigo = m_a.mid(i, 3).toUpper();
                const QByteArray parametro = m_a.mid(i + 3, fim - i - 3);
                comando(codigo, parametro, linhaDe(i));
            }
            i = fim;
        }
        return m_r;
    }

private:
    qsizetype proximoComando(qsizetype de) const
    {
        for (qsizetype j = de; j < m_a.size(); ++j)
            if (m_a[j] == '^' || m_a[j] == '~')
                return j;
        return m_a.size();
    }

    int linhaDe(qsizetype pos) const { return int(m_a.left(pos).count('\n')) + 1; }

    void naoReconhecido(const QString &oque, int linha)
    {
        m_r.avisos << QStringLiteral("%1 na linha %2").arg(oque).arg(linha);
    }

    void comando(const QByteArray &codigo, const QByteArray &parametro, int linha)
    {
        if (codigo == "^XA" || codigo == "^XZ") {
            if (!parametro.trimmed().isEmpty())
                naoReconhecido(QStringLiteral("texto após %1").arg(QString::fromLatin1(codigo)), linha);
            return;
        }
        if (codigo == "~DG") {
            grafico(parametro, linha);
            return;
        }
        naoReconhecido(QStringLiteral("comando %1 não reconhecido").arg(QString::fromUtf8(codigo)), linha);
    }

    // ~DGd:nome.GRF,total,porLinha,dados
    void grafico(const QByteArray &parametro, int linha)
    {
        // Only the first three commas are split off, because the data that follow may contain
        // commas as compression characters; afterwards `de` is where the data start.
        QList<QByteArray> partes;
        qsizetype de = 0;
        for (int k = 0; k < 3; ++k) {
            const qsizetype virgula = parametro.indexOf(',', de);
            if (virgula < 0)
                break;
            partes << parametro.mid(de, virgula - de);
            de = virgula + 1;
        }
        if (partes.size() < 3) {
            naoReconhecido(QStringLiteral("~DG sem nome, tamanho, bytes por linha e dados"), linha);
            return;
        }
        // Accepts an optional device letter R, E, B or A, a name and an optional .GRF, in any
        // case. Output is normalised, so "logo" becomes "R:LOGO.GRF".
        static const QRegularExpression formaNome(QStringLiteral("^(?:([REBA]):)?([A-Z0-9_-]+)(\\.GRF)?$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const QString nomeLido = QString::fromLatin1(partes[0].trimmed());
        const QRegularExpressionMatch m = formaNome.match(nomeLido);
        if (!m.hasMatch()) {
            naoReconhecido(QStringLiteral("~DG com nome \"%1\" (esperado dispositivo:NOME.GRF)").arg(nomeLido), linha);
            return;
        }
        if (m.captured(2).size() > 8) {
            naoReconhecido(QStringLiteral("~DG com nome \"%1\" de mais de 8 caracteres").arg(m.captured(2)), linha);
            return;
        }
        bool okTotal = false, okLinha = false;
        const int total = partes[1].trimmed().toInt(&okTotal);
        const int porLinha = partes[2].trimmed().toInt(&okLinha);
        const QString nome = (m.captured(1).isEmpty() ? QStringLiteral("R") : m.captured(1).toUpper()) + u':'
                             + m.captured(2).toUpper() + QStringLiteral(".GRF");
        // A bad or non-positive size only skips this graphic with a warning; the file may still be
        // sent.
        if (!okTotal || !okLinha || total <= 0 || porLinha <= 0) {
            naoReconhecido(QStringLiteral("~DG %1 com tamanho \"%2\" e bytes por linha \"%3\"")
                               .arg(nome, QString::fromLatin1(partes[1].trimmed()), QString::fromLatin1(partes[2].trimmed())),
                           linha);
            return;
        }
        // The size must be whole rows: total 10 with porLinha 4 is skipped, while total 12 gives 3
        // rows.
        if (total % porLinha != 0) {
            naoReconhecido(QStringLiteral("~DG %1: %2 bytes não formam linhas inteiras de %3").arg(nome).arg(total).arg(porLinha),
                           linha);
            return;
        }
        const QByteArray dados = parametro.mid(de);
        // Base64 or compressed data are not counted, so such a graphic can never set falha.
        if (dados.trimmed().startsWith(":Z64:") || dados.trimmed().startsWith(":B64:")) {
            naoReconhecido(QStringLiteral("~DG %1 com dados codificados (%2), não conferidos")
                               .arg(nome, QString::fromLatin1(dados.trimmed().mid(1, 3))),
                           linha);
            return;
        }
        // The data's hex digits once the printer's compression is expanded: G–Y repeat the next
        // digit 1–19 times, g–z 20–400 times; "," and "!" fill the rest of a row with 0 or F;
        // ":" at the start of a row repeats the row before.
        const qint64 digitosLinha = qint64(porLinha) * 2;
        qint64 digitos = 0;
        qint64 repeticao = 0;
        for (qsizetype j = 0; j < dados.size(); ++j) {
            const char c = dados[j];
            // The position within the current row is taken before the character is applied, for
            // "," and ":".
            const qint64 naLinha = digitos % digitosLinha;
            if (espaco(c))
                continue;
            // Counts add up until a digit uses them: "hK" is 40 + 5, so "hKF" adds 45 digits; "g"
            // alone means 20 and "z" 400.
            if (c >= 'G' && c <= 'Y') {
                repeticao += c - 'G' + 1;
            } else if (c >= 'g' && c <= 'z') {
                repeticao += qint64(c - 'g' + 1) * 20;
            } else if (hexa(c)) {
                digitos += std::max<qint64>(repeticao, 1);
                repeticao = 0;
            } else if (c == ',' || c == '!') {
                digitos += digitosLinha - naLinha;
                repeticao = 0;
            } else if (c == ':' && naLinha == 0 && digitos > 0) {
                digitos += digitosLinha;
            } else {
                // The reported line is the command's line plus the line ends within the data
                // before the bad character.
                const int onde = linha + int(dados.left(j).count('\n'));
                naoReconhecido(QStringLiteral("~DG %1 com o caractere \"%2\" nos dados").arg(nome, QString(QLatin1Char(c))),
                               onde);
                return;
            }
        }
        const qint64 esperados = qint64(total) * 2;
        if (digitos != esperados) {
            QString oque;
            // An odd count means a half byte, so it is reported in digits rather than as missing
            // or extra bytes.
            if (digitos % 2 != 0)
                oque = QStringLiteral("dados com número ímpar de dígitos (%1 de %2)").arg(digitos).arg(esperados);
            else if (digitos < esperados)
                oque = quantos(QStringLiteral("falta"), (esperados - digitos) / 2, digitos / 2, total);
            else
                oque = quantos(QStringLiteral("sobra"), (digitos - esperados) / 2, digitos / 2, total);
            // Setting falha both marks the file as not to be sent and ends executa's loop.
            m_r.falha = QStringLiteral("~DG %1 na linha %2: %3").arg(nome).arg(linha).arg(oque);
            return;
        }
        GraficoGrf g;
        g.nome = nome;
        g.total = total;
        g.porLinha = porLinha;
        g.linha = linha;
        // The graphic is kept only when its digit count matched total exactly.
        g.bits = zpl::decodificaGrafico(dados, total, porLinha);
        m_r.graficos << g;
    }

    const QByteArray &m_a;
    AnaliseGrf m_r;
};

} // namespace

AnaliseGrf AnalisaArquivoGrf(const QByteArray &arquivo)
{
    return Analisador(arquivo).executa();
}

} // namespace korva::labels::grf
