#pragma once

#include "forms/TeclasLeitor.h"
#include "forms/Operator.h"

#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QMap>
#include <QList>

class QLabel;
class QPushButton;
class QSoundEffect;

namespace korva::loads {

// A status bar of the message window: four sections of 180 pixels.
class BarraMensagem : public QFrame {
    Q_OBJECT
public:
    explicit BarraMensagem(const QString &objectName, QWidget *parent = nullptr);
    QStringList secoes() const;
    void setSecoes(const QStringList &textos);

private:
    QList<QLabel *> m_secoes;
};

// The sound file of the alert: the setting KORVA_SOM_ERRO when the workstation has it, else
// "c:\work\Erro.wav"; either name goes through the workstation's port and folder map.
QString ArquivoSomErro();

// The longest gap between the keys of one scan typed by a keyboard-emulating reader: the
// workstation's setting KORVA_INTERVALO_LEITOR (milliseconds), else 40.
qint64 IntervaloLeitor();

// The message window of the loading screens: a large red text or one of eight option panels,
// with the bars of the message context. One window per call: ExibeMensagem creates it, sounds
// the alert, shows it through the operator and returns the operator's choice.
// A scan typed by the reader while it is open is no answer: the code is queued for the read
// (FilaLeituras), the window stays, sounds again and shows how many reads wait.
class TF_MensagemExpedicaoNovo : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemExpedicaoNovo(QWidget *parent = nullptr);
    ~TF_MensagemExpedicaoNovo() override;

    // The routine of the real operator: one message, answered as its routine answers.
    static int ExibeMensagem(const forms::MensagemExpedicao &mensagem);

    // Shows the routine's panel at its height, with the heading or text of `mensagem`, and
    // fills the bars.
    void Prepara(const forms::MensagemExpedicao &mensagem);
    // The error sound (or the system beep) and the serial reader's beeps.
    void Alerta();
    // The routine's answer for the option chosen (0 when none was).
    int Resultado() const;
    // Scans kept while this window was open.
    int leiturasPendentes() const { return m_pendentes; }

    // The option buttons of a panel in screen order (hidden ones included).
    QList<QPushButton *> opcoes(QWidget *painel) const { return m_opcoes.value(painel); }
    QWidget *painel(forms::RotinaMensagem rotina) const { return m_paineis.value(rotina); }

    QLabel *lblNatureza;          // "LEITURA RECUSADA" or "ATENÇÃO": refusal and warning told apart
    QLabel *lblLeituraPendente;   // how many scans wait for the window to close
    QFrame *PanelMsg;
    QLabel *PanelMsgCaption;   // the panel's own caption: the text on one centred line
    QLabel *Label14;           // the long layout's word-wrapped text
    QFrame *pnlDetalhes;
    QPushButton *btnDetalhesEtiqueta;
    QFrame *PanelMsgOpcao;
    QFrame *PanelMsgEncerrar;
    QFrame *PanelMsgTroca;
    QFrame *PanelMsgLiberacao;
    QFrame *PanelOpcaoPeso;
    QFrame *PanelMsgDiferenca;
    QFrame *PanelOpcaoCargaMaxima;
    QFrame *pnlPanelMsgImportaArquivo;
    BarraMensagem *BarProduto;
    BarraMensagem *BarQuantidade;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFrame *painelOpcoes(const QString &nome, const QList<QPair<int, QString>> &opcoes, bool ladoALado = false);
    void FormKeyPress(QKeyEvent *event, bool &consumida);
    void LeituraPendente(const QString &codigo);
    void AjustaAltura();
    void CliqueOpcao(QPushButton *botao);
    void btnDetalhesEtiquetaClick();

    forms::RotinaMensagem m_rotina = forms::RotinaMensagem::MostraMensagem;
    int m_tag = 0;
    QMap<forms::RotinaMensagem, QFrame *> m_paineis;
    QHash<QWidget *, QList<QPushButton *>> m_opcoes;
    QHash<QWidget *, QLabel *> m_titulos;
    QSoundEffect *PlayerErro = nullptr;
    bool m_filtrando = false;
    forms::TeclasLeitor m_teclas;
    int m_pendentes = 0;
    int m_altura = 180;
};

} // namespace korva::loads
