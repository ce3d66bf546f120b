#include "DecodificaCodigo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korva::loadout {

namespace {

const QString NUMERO_CAIXA = QStringLiteral("NUMERO_CAIXA");
const QString CODIGO_FABRICA = QStringLiteral("CODIGO_FABRICA");
const QString QUANTIDADE = QStringLiteral("QUANTIDADE");
const QString EAN13 = QStringLiteral("EAN13");
const QString NUMERO_DECIMAIS = QStringLiteral("NUMERO_DECIMAIS");
const QString PESO_LIQUIDO = QStringLiteral("PESO_LIQUIDO");
const QString DATA_PRODUCAO = QStringLiteral("DATA_PRODUCAO");

// A quarter code: 'R', the slaughter record in 13 digits, the side, the piece type.
constexpr int tamanhoQuarto = 16;
constexpr int posicaoBanda = 15;

bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

bool soDigitos(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (!digito(c))
            return false;
    return true;
}

// Label symbologies print ASCII from the space to '~'; anything else is line noise or a
// keyboard-emulating reader on the wrong keyboard layout.
bool imprimivel(QStringView t)
{
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// A whole number written in digits (blanks around it allowed); empty when it is anything else
// or does not fit an int.
std::optional<int> inteiro(QStringView t)
{
    t = t.trimmed();
    if (!soDigitos(t))
        return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A decimal number: digits with at most one separator, '.' or ',' (blanks around it allowed).
// No sign, no exponent, nothing that does not come out finite.
std::optional<double> decimal(QStringView t)
{
    t = t.trimmed();
    QByteArray texto;
    texto.reserve(t.size());
    bool temDigito = false, temSeparador = false;
    for (const QChar c : t) {
        if (digito(c)) {
            temDigito = true;
            texto += char(c.unicode());
        } else if ((c == u'.' || c == u',') && !temSeparador) {
            temSeparador = true;
            texto += '.';
        } else {
            return std::nullopt;
        }
    }
    if (!temDigito)
        return std::nullopt;
    bool ok = false;
    const double v = texto.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

bool presente(const CampoCodigoBarras &c) { return c.posicao > 0 && c.qtdDigitos > 0; }

} // namespace

const QStringList &camposDecodificacao()
{
    static const QStringList nomes = {NUMERO_CAIXA, CODIGO_FABRICA, QUANTIDADE, EAN13,
                                      NUMERO_DECIMAIS, PESO_LIQUIDO, DATA_PRODUCAO};
    return nomes;
}

LayoutCampos carregaLayout(int chave)
{
    LayoutCampos layout;
    layout.chave = chave;
    for (const auto &[nome, campo] : LocalizaCampos(chave))
        if (!layout.campos.contains(nome))
            layout.campos.insert(nome, campo);
    return layout;
}

bool codigoImprimivel(QStringView texto)
{
    return texto.size() <= tamanhoMaximoCodigo && imprimivel(texto);
}

QString codigoLido(const QString &texto)
{
    // Upper-casing may change the length of non-ASCII text; trimming last keeps the result
    // trimmed whatever it did.
    return texto.toUpper().trimmed();
}

FamiliaCodigo familiaCodigo(const QString &codigo)
{
    const QString c = codigoLido(codigo);
    if (c.isEmpty())
        return FamiliaCodigo::Caixa;
    switch (c.at(0).unicode()) {
    case u'P': return FamiliaCodigo::Pallet;
    case u'G': return FamiliaCodigo::Gancheira;
    case u'R': return FamiliaCodigo::Quarto;
    default: return FamiliaCodigo::Caixa;
    }
}

QString cortaEntrada(const QString &codigo, const LayoutCampos &layout, bool imprimeEmpresa)
{
    const QString c = codigoLido(codigo);
    if (familiaCodigo(c) == FamiliaCodigo::Pallet)
        return c;
    CampoCodigoBarras numero = layout.campo(NUMERO_CAIXA);
    // The plant code printed after the number belongs to the box number here as in the read
    // routine's cut, or the number handed on could never have the length that cut expects.
    if (imprimeEmpresa && presente(numero))
        numero.qtdDigitos = int(std::min<qint64>(qint64(numero.qtdDigitos) + std::max(0, layout.campo(CODIGO_FABRICA).qtdDigitos),
                                                 std::numeric_limits<int>::max()));
    return CortaCampo(c, numero).trimmed();
}

std::optional<QString> cortaNumeroCaixa(const QString &CodBarra, const LayoutCampos &layout, bool imprimeEmpresa)
{
    const CampoCodigoBarras numero = layout.campo(NUMERO_CAIXA);
    if (!presente(numero))
        return std::nullopt;
    // Widths come from a table anyone can edit: add them without overflowing.
    qint64 esperado = numero.qtdDigitos;
    if (imprimeEmpresa)
        esperado += std::max(0, layout.campo(CODIGO_FABRICA).qtdDigitos);
    const QString codigo = CodBarra.trimmed();
    if (qint64(numero.posicao) - 1 + esperado > codigo.size())
        return std::nullopt;
    return CortaCampo(codigo, {numero.posicao, int(esperado)});
}

int bandaDoCodigo(const QString &CodBarra)
{
    if (CodBarra.size() < posicaoBanda)
        return 1;
    const QChar c = CodBarra.at(posicaoBanda - 1);
    if (digito(c))
        return c.unicode() - u'0';
    if (familiaCodigo(CodBarra) == FamiliaCodigo::Quarto) {
        const QChar letra = c.toUpper();
        if (letra == u'A')
            return 1;
        if (letra == u'B')
            return 2;
    }
    return 1;
}

double quantidadeDoCodigo(const QString &CodBarra, const LayoutCampos &layout)
{
    const CampoCodigoBarras campo = layout.campo(QUANTIDADE);
    if (!presente(campo))
        return 1;
    // A box holds at least one piece: 0, and fractions below one, read as one.
    const std::optional<double> q = decimal(CortaCampo(CodBarra, campo));
    return q && *q >= 1 ? *q : 1;
}

int codigoFabricaDoCodigo(const QString &CodBarra, const LayoutCampos &layout)
{
    return inteiro(CortaCampo(CodBarra, layout.campo(CODIGO_FABRICA))).value_or(0);
}

PesoCodigo pesoDoCodigo(const QString &CodBarra, const LayoutCampos &layout)
{
    PesoCodigo r;
    const CampoCodigoBarras decimais = layout.campo(NUMERO_DECIMAIS);
    if (decimais.posicao != 0)
        r.decimais = inteiro(CortaCampo(CodBarra, decimais)).value_or(0);
    const bool fabrica90 = codigoFabricaDoCodigo(CodBarra, layout) == 90 && (r.decimais == 1 || r.decimais == 2);
    if (fabrica90)
        r.decimais = 3;
    // The weight is its digits after a '0', so that a field the code does not carry reads 0.
    const std::optional<double> numero = decimal(QString(u'0' + CortaCampo(CodBarra, layout.campo(PESO_LIQUIDO))));
    if (!numero)
        return r;
    // The scale of the weight is a single-precision power of ten (exact up to 10^10); a
    // power too large for it is infinite and gives a weight of 0.
    const float escala = float(std::pow(10.0, double(r.decimais)));
    double peso = *numero / double(escala);
    if (fabrica90)
        peso *= 100;
    r.peso = peso;
    return r;
}

QDate dataProducaoDoCodigo(const QString &CodBarra, const LayoutCampos &layout, const QDate &hoje)
{
    const int p = layout.campo(DATA_PRODUCAO).posicao;
    if (p <= 0)
        return hoje;
    const QString codigo = CodBarra.trimmed();
    auto parte = [&](int deslocamento) {
        const qint64 inicio = qint64(p) - 1 + deslocamento;
        if (inicio >= codigo.size())
            return 1;
        return inteiro(QStringView(codigo).mid(inicio, 2)).value_or(1);
    };
    const int ano = parte(0), mes = parte(2), dia = parte(4);
    const QDate data(2000 + ano, mes, dia);
    return data.isValid() ? data : QDate();
}

QString eanDoCodigo(const QString &CodBarra, const LayoutCampos &layout)
{
    return CortaCampo(CodBarra, layout.campo(EAN13));
}

QStringList padroesEan(const QString &ean)
{
    if (ean.isEmpty())
        return {};
    const QString e = EscapaLike(ean);
    return {u'%' + e, e + u'%'};
}

std::optional<CodigoQuarto> decodificaQuarto(const QString &codigo)
{
    const QString c = codigoLido(codigo);
    if (c.size() < tamanhoQuarto || familiaCodigo(c) != FamiliaCodigo::Quarto)
        return std::nullopt;
    const QStringView registro = QStringView(c).mid(1, 13);
    const QChar banda = c.at(posicaoBanda - 1), peca = c.at(tamanhoQuarto - 1);
    if (!soDigitos(registro) || !digito(peca))
        return std::nullopt;
    CodigoQuarto q;
    if (banda == u'A' || banda == u'1')
        q.banda = 1;
    else if (banda == u'B' || banda == u'2')
        q.banda = 2;
    else
        return std::nullopt;
    q.id_registro_abate = double(registro.toLongLong());
    q.tipo_peca = peca.unicode() - u'0';
    return q;
}

LeituraCaixa decodificaLeitura(const QString &texto, const FonteLayout &layouts, bool imprimeEmpresa, const QDate &hoje)
{
    LeituraCaixa l;
    l.codigo = codigoLido(texto);
    if (l.codigo.isEmpty())
        return l;
    l.familia = familiaCodigo(l.codigo);
    l.situacao = SituacaoLeitura::Invalida;
    // Checked before upper-casing, which turns some non-ASCII letters into ASCII ones.
    if (!codigoImprimivel(texto.trimmed()))
        return l;
    if (l.familia == FamiliaCodigo::Pallet) {
        l.CodBarra = l.codigo;
        l.situacao = SituacaoLeitura::Valida;
        return l;
    }
    std::optional<CodigoQuarto> quarto;
    if (l.familia == FamiliaCodigo::Quarto) {
        quarto = decodificaQuarto(l.codigo);
        if (!quarto)
            return l;
        l.id_registro_abate = quarto->id_registro_abate;
        l.tipo_peca = quarto->tipo_peca;
        l.banda = quarto->banda;
    }

    l.CodBarra = cortaEntrada(l.codigo, layouts(int(l.codigo.size())), imprimeEmpresa);
    if (l.CodBarra.isEmpty()) {
        l.situacao = SituacaoLeitura::SemLayout;
        return l;
    }
    const LayoutCampos layout = layouts(int(l.CodBarra.size()));
    if (!presente(layout.campo(NUMERO_CAIXA))) {
        l.situacao = SituacaoLeitura::SemLayout;
        return l;
    }
    const std::optional<QString> numero = cortaNumeroCaixa(l.CodBarra, layout, imprimeEmpresa);
    if (!numero)
        return l;
    l.numeroCaixa = *numero;
    if (!quarto)
        l.banda = bandaDoCodigo(l.CodBarra);
    l.xquantidade = quantidadeDoCodigo(l.CodBarra, layout);
    l.codigoFabrica = codigoFabricaDoCodigo(l.CodBarra, layout);
    const PesoCodigo peso = pesoDoCodigo(l.CodBarra, layout);
    l.peso = peso.peso;
    l.decimais = peso.decimais;
    l.dataProducao = dataProducaoDoCodigo(l.CodBarra, layout, hoje);
    l.ean = eanDoCodigo(l.CodBarra, layout);
    l.situacao = SituacaoLeitura::Valida;
    return l;
}

void aplicaProduto(LeituraCaixa &leitura, const QVariantMap &produto)
{
    leitura.codigoProduto = produto.value(QStringLiteral("CODIGO_PRODUTO")).toDouble();
    const double dias = produto.value(QStringLiteral("DIAS_VALIDADE")).toDouble();
    leitura.dataValidade = leitura.dataProducao.isValid() && !produto.isEmpty() && std::abs(dias) < 1e6
        ? leitura.dataProducao.addDays(qint64(dias))
        : QDate();
}

} // namespace korva::loadout
