/*
 * Holds the state shared by every Operator: the installed operator, the message context and a
 * counter of answers. Each message-window routine builds a MensagemExpedicao with its fixed
 * Portuguese heading, hands it to the subclass's mensagemExpedicao, and turns the integer reply
 * into its own return type. The option routines and InputBox raise the answer counter;
 * MostraMensagem does not. current falls back to a WindowOperator built on first use when nothing
 * is installed.
 */
#include "Operator.h"

#include <QThread>

#include "WindowOperator.h"

namespace korva::forms {

namespace {
Operator *installed = nullptr;
ContextoMensagem contexto;

// opcao raises it while the request is being built, before the window opens.
unsigned long g_respostas = 0;

// Used by every option routine and by AvisoProdutoDiferente: counts one answer and fills only the
// routine and the heading, leaving the other fields at MensagemExpedicao's defaults.
MensagemExpedicao opcao(RotinaMensagem rotina, const QString &titulo)
{
    ++g_respostas;
    MensagemExpedicao m;
    m.rotina = rotina;
    m.texto = titulo;
    return m;
}
} // namespace

QString nomeRotina(RotinaMensagem rotina)
{
    switch (rotina) {
    case RotinaMensagem::MostraMensagem: return QStringLiteral("MostraMensagem");
    case RotinaMensagem::OpcaoLimiteMaximo: return QStringLiteral("OpcaoLimiteMaximo");
    case RotinaMensagem::OpcaoLimiteMinimo: return QStringLiteral("OpcaoLimiteMinimo");
    case RotinaMensagem::OpcaoProdutoForaPedido: return QStringLiteral("OpcaoProdutoForaPedido");
    case RotinaMensagem::OpcaoQuantidadeAtingida: return QStringLiteral("OpcaoQuantidadeAtingida");
    case RotinaMensagem::OpcaoPesoForaFaixa: return QStringLiteral("OpcaoPesoForaFaixa");
    case RotinaMensagem::AvisoProdutoDiferente: return QStringLiteral("AvisoProdutoDiferente");
    case RotinaMensagem::OpcaoCargaMaxima: return QStringLiteral("OpcaoCargaMaxima");
    case RotinaMensagem::OpcaoArquivoComErros: return QStringLiteral("OpcaoArquivoComErros");
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return {};
}

void DefineContextoMensagem(const QString &codigo, const QString &formato, double pedida, double expedida,
                            double minima, double maxima)
{
    // Replaces the whole context, so any value that should stay the same has to be passed again.
    contexto = {codigo, formato, pedida, expedida, minima, maxima};
}

const ContextoMensagem &ContextoMensagemAtual()
{
    return contexto;
}

Operator::~Operator() = default;

void Operator::MostraMensagem(const QString &texto, int tamanho, bool layoutLongo, bool detalhes,
                              NaturezaMensagem natureza)
{
    // Fills every display field itself and does not go through opcao, so it leaves the answer
    // counter untouched.
    MensagemExpedicao m;
    m.rotina = RotinaMensagem::MostraMensagem;
    m.texto = texto;
    m.tamanho = tamanho;
    m.layoutLongo = layoutLongo;
    m.detalhes = detalhes;
    m.natureza = natureza;
    mensagemExpedicao(m);
}

int Operator::OpcaoLimiteMaximo(bool peso)
{
    MensagemExpedicao m = opcao(RotinaMensagem::OpcaoLimiteMaximo,
                                peso ? QStringLiteral("O peso desse produto ultrapassou o limite máximo! ")
                                     : QStringLiteral("A quantidade desse produto ultrapassou o limite máximo! "));
    m.peso = peso;
    return mensagemExpedicao(m);
}

bool Operator::OpcaoLimiteMinimo()
{
    // Any nonzero reply counts as true, so closing the window (0) answers false.
    return mensagemExpedicao(opcao(RotinaMensagem::OpcaoLimiteMinimo,
                                   QStringLiteral("O peso desse produto atingiu o limite mínimo ! ")))
        != 0;
}

bool Operator::OpcaoProdutoForaPedido()
{
    return mensagemExpedicao(opcao(RotinaMensagem::OpcaoProdutoForaPedido,
                                   QStringLiteral("Este produto não pertence a este Pedido !")))
        != 0;
}

bool Operator::OpcaoQuantidadeAtingida()
{
    return mensagemExpedicao(opcao(RotinaMensagem::OpcaoQuantidadeAtingida,
                                   QStringLiteral("A quantidade total desse produto já foi atingida !")))
        != 0;
}

int Operator::OpcaoPesoForaFaixa()
{
    return mensagemExpedicao(opcao(RotinaMensagem::OpcaoPesoForaFaixa,
                                   QStringLiteral("Peso menor que o mínimo ou maior que o máximo permitido! ")));
}

void Operator::AvisoProdutoDiferente()
{
    mensagemExpedicao(opcao(RotinaMensagem::AvisoProdutoDiferente,
                            QStringLiteral("O produto lido na etiqueta é diferente do informado")));
}

int Operator::OpcaoCargaMaxima()
{
    return mensagemExpedicao(opcao(RotinaMensagem::OpcaoCargaMaxima,
                                   QStringLiteral("Peso da carga atingiu a Capacidade do veículo")));
}

int Operator::OpcaoArquivoComErros()
{
    return mensagemExpedicao(opcao(RotinaMensagem::OpcaoArquivoComErros,
                                   QStringLiteral("O Arquivo importado possue erros !")));
}

unsigned long Operator::respostas()
{
    return g_respostas;
}

void Operator::respondeu()
{
    ++g_respostas;
}

bool Operator::aguardaReconexao(const QString &, const std::function<bool()> &tenta, int tentativas, int intervaloMs)
{
    // With tentativas 3 and intervaloMs 500, three failed tries block the calling thread for about
    // 1.5 s with no painting; zero or negative tentativas returns false without a single try.
    for (int i = 0; i < tentativas; ++i) {
        if (tenta())
            return true;
        QThread::msleep(static_cast<unsigned long>(intervaloMs));
    }
    return false;
}

QString Operator::InputBox(const QString &, const QString &, const QString &padrao)
{
    // Answers the default at once, but still counts as an answer.
    respondeu();
    return padrao;
}

Operator &Operator::current()
{
    if (installed)
        return *installed;
    // Built on first use and kept until exit; after install(nullptr), later calls reach it again.
    static WindowOperator real;
    return real;
}

void Operator::install(Operator *op)
{
    installed = op;
}

} // namespace korva::forms
