#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace korva::forms {

// The loading screens' message window: which of its routines is asked for.
enum class RotinaMensagem {
    MostraMensagem,
    OpcaoLimiteMaximo,
    OpcaoLimiteMinimo,
    OpcaoProdutoForaPedido,
    OpcaoQuantidadeAtingida,
    OpcaoPesoForaFaixa,
    AvisoProdutoDiferente,
    OpcaoCargaMaxima,
    OpcaoArquivoComErros,
};

// The routine's name as the loading screens call it ("OpcaoLimiteMaximo").
QString nomeRotina(RotinaMensagem rotina);

// What a message tells of the read it is about: refused (the box stays off the truck), a warning
// (the read goes on), or not said. Refusals and warnings may share a text; the window tells them
// apart by its heading.
enum class NaturezaMensagem { Indefinida, Recusa, Aviso };

// One call of the message window.
struct MensagemExpedicao {
    RotinaMensagem rotina = RotinaMensagem::MostraMensagem;
    QString texto;            // the message; for an option routine, the heading of its panel
    int tamanho = 0;          // point size of the message text
    bool layoutLongo = false; // the text word-wrapped over the whole panel
    bool detalhes = false;    // the "&Detalhes" strip (first-in-first-out messages)
    bool peso = false;        // OpcaoLimiteMaximo: about weight, else about quantity
    NaturezaMensagem natureza = NaturezaMensagem::Indefinida;
};

// What the message window's bars describe: the code being read and the order item's
// quantities in the item's number format. One for the whole process, kept until set again.
struct ContextoMensagem {
    QString codigo;
    QString formato;
    double pedida = 0;
    double expedida = 0;
    double minima = 0;
    double maxima = 0;
};

void DefineContextoMensagem(const QString &codigo, const QString &formato, double pedida, double expedida,
                            double minima, double maxima);
const ContextoMensagem &ContextoMensagemAtual();

// The one way every message, question and dialog reaches the operator. The screens use the
// installed operator (real windows by default); tests install a scripted one that answers from
// a queue, so nothing ever waits on a modal window.
class Operator {
public:
    enum class Icon { Information, Warning, Critical, Question };

    virtual ~Operator();

    // A standard box with an OK button.
    virtual void message(Icon icon, const QString &title, const QString &text) = 0;
    virtual QMessageBox::StandardButton question(const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    // Shows a window modally and returns its result once it is closed (0 for a plain widget).
    virtual int execModal(QWidget *window) = 0;
    // The printer dialog; true when the operator confirmed it and `printer` is set up.
    virtual bool choosePrinter(QPrinter &printer, QWidget *parent) = 0;

    // The loading screens' message window (large red text, the alert, the bars of the message
    // context). Each routine returns the operator's choice; closing the window without one
    // answers 0 or false.
    virtual void MostraMensagem(const QString &texto, int tamanho, bool layoutLongo = false, bool detalhes = false,
                                NaturezaMensagem natureza = NaturezaMensagem::Indefinida);
    // 0 does not accept and goes on, 1 does not accept and closes the item, 2 accepts and closes it.
    virtual int OpcaoLimiteMaximo(bool peso);
    // true: close the item.
    virtual bool OpcaoLimiteMinimo();
    // true: exchange the product for another.
    virtual bool OpcaoProdutoForaPedido();
    // true: release the product's shipping.
    virtual bool OpcaoQuantidadeAtingida();
    // 0 does not accept and goes on, 1 does not accept and closes the item, 3 accepts and goes on.
    virtual int OpcaoPesoForaFaixa();
    virtual void AvisoProdutoDiferente();
    // 0 back, 3 release the load.
    virtual int OpcaoCargaMaxima();
    // 0 nothing chosen, 1 cancel the operation, 3 show the error report.
    virtual int OpcaoArquivoComErros();

    // The database went away. One window says so (texto) with a "Cancelar" button and keeps the
    // screens painting while tenta() is called every intervaloMs, at most `tentativas` times, until
    // it returns true. True when it did; false when the operator cancelled or every try failed.
    // This default, for operators without windows, only waits and tries.
    virtual bool aguardaReconexao(const QString &texto, const std::function<bool()> &tenta, int tentativas, int intervaloMs);

    // Questions, option routines and dialogs put to the operator since the process started: a
    // piece of work compares it before and after to learn whether the operator answered anything
    // during it.
    static unsigned long respostas();

    static Operator &current();
    // Not owned; nullptr goes back to the real windows.
    static void install(Operator *op);

protected:
    static void respondeu();
    // Every routine of the message window ends here, its request filled in (headings included).
    virtual int mensagemExpedicao(const MensagemExpedicao &mensagem) = 0;

public:
    // An input box: the text the operator confirmed, or the default text when the box was
    // cancelled (as the host's InputBox). Without windows it answers the default.
    virtual QString InputBox(const QString &titulo, const QString &rotulo, const QString &padrao = {});
};

} // namespace korva::forms
