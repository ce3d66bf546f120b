// The detail screen's side of the carcass routines: its widgets as the routines see them.
#include "CarcacaTela.h"

#include "TF_ExpedicaoNovoDetalhe.h"
#include "carcaca/RotinaCarcaca.h"
#include "pesagem/ConfirmaPesagem.h"
#include "pesagem/PainelPesagem.h"

#include "db/Query.h"
#include "forms/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

namespace korva::loadout {

// Implements TelaCarcaca over the detail screen's widgets and state, and owns the RotinaCarcaca
// those calls serve. It is parented to the screen, so it lives and dies with it.
class CarcacaTela : public QObject, public carcaca::TelaCarcaca {
public:
    explicit CarcacaTela(TF_ExpedicaoNovoDetalhe &t)
        : QObject(&t), t(t), rotina(*t.estado, *t.leitura, *t.m_telaLeitura, *this)
    {
        // This name is the only thing carcacaDe searches for. Without it, the lookup fails and
        // every InstalaCarcaca call adds another instance.
        setObjectName(QStringLiteral("CarcacaTela"));
        // The confirmation and the reader get this same routine, so all three share one carcass
        // state.
        t.confirmacao->defineCarcaca(&rotina);
        t.leitura->defineCarcaca(&rotina);
        connect(t.Edit_Carcaca, &QLineEdit::editingFinished, this, forms::guard([this] {
            // Left by a confirmation's own focus moves: the confirmation takes the field itself.
            if (!this->t.confirmacao->emAndamento())
                rotina.Edit_CarcacaExit();
        }));
    }

    bool rastreabilidadeVisivel() const override { return !t.panel_rastreabilidade->isHidden(); }
    bool leituraEtiqueta() const override { return t.cbLeituraEtiqueta->isChecked(); }
    bool manual() const override { return t.cbManual->isChecked(); }
    bool manualPainelOculto() const override { return t.cbManual->isChecked(); }
    QString carcaca() const override { return t.Edit_Carcaca->text(); }
    void defineCarcaca(const QString &texto) override { t.Edit_Carcaca->setText(texto); }
    void focaCarcaca() override
    {
        // Focus is given only while the field is visible on the screen.
        if (t.Edit_Carcaca->isVisible())
            t.Edit_Carcaca->setFocus();
    }
    double produto() const override { return t.painelPesagem->produto(); }
    double pecas() const override { return t.painelPesagem->pecas(); }
    bool composicaoVisivel() const override { return !t.GB_Composicao->isHidden(); }
    bool composicaoPecaUnica() const override { return t.estado->vComposicaoCapote; }
    double produtoComponente() const override { return db::nz(t.estado->componente(QStringLiteral("CODIGO_PRODUTO"))); }
    // Walks the composition rows and returns the first product whose TIPO_PECA equals `peca`, with
    // 4 counted as 1 and null as 0. Example: for rows with types 2 then 4, peca 1 returns the
    // second row's code. It returns 0 when no row matches. One query is closed and reopened for
    // each row.
    double componenteDaPeca(int peca) const override
    {
        db::Query q(t.estado->conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ CASE WHEN coalesce(TIPO_PECA, 0) = 4 THEN 1 ELSE coalesce(TIPO_PECA, 0) END AS PECA "
            "  FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO"));
        for (int linha = 0; linha < t.estado->Q_Composicao.rowCount(); ++linha) {
            const double codigo = db::nz(t.estado->Q_Composicao.value(linha, QStringLiteral("CODIGO_PRODUTO")));
            q.close();
            q.bind(QStringLiteral("CODIGO_PRODUTO"), codigo).open();
            if (!q.isEmpty() && q.number(QStringLiteral("PECA")) == peca)
                return codigo;
        }
        return 0;
    }
    void carregaProdutoComposicao() override { t.CarregaProdutoComposicao(); }
    void carregaProdutoItem() override
    {
        // Does nothing while no item row is selected (linhaItem below 0).
        if (t.estado->linhaItem >= 0)
            t.MostraProduto(t.estado->item(QStringLiteral("DESCRICAO_PRODUTO")).toString(),
                            db::nz(t.estado->item(QStringLiteral("CODIGO_PRODUTO"))));
    }
    void habilitaConfirma() override { t.B_Confirma->setEnabled(true); }
    QDate dataProducao() const override { return t.painelPesagem->dataProducao(); }
    void defineDataProducao(const QDate &data) override { t.painelPesagem->defineDataProducao(data); }
    void travaLinha(double linha) override
    {
        // When the line is not in the combo, the current selection stays but is locked all the
        // same.
        const int i = t.DBLookupLinhaProducao->findData(linha);
        if (i >= 0)
            t.DBLookupLinhaProducao->setCurrentIndex(i);
        t.DBLookupLinhaProducao->setEnabled(false);
    }
    // liberaLinha undoes travaLinha's lock without changing the selection.
    void liberaLinha() override { t.DBLookupLinhaProducao->setEnabled(true); }
    bool exigeTodasEtiquetas() override { return t.confirmacao->ExigeTodasEtiquetas(); }

    TF_ExpedicaoNovoDetalhe &t;
    carcaca::RotinaCarcaca rotina;
};

namespace {

// The screen's carcass routines, found by name among its children.
CarcacaTela *carcacaDe(TF_ExpedicaoNovoDetalhe &tela)
{
    // Looks only at direct children. The static_cast relies on nothing else in the screen carrying
    // this object name.
    for (QObject *filho : tela.children())
        if (filho->objectName() == QLatin1String("CarcacaTela"))
            return static_cast<CarcacaTela *>(filho);
    return nullptr;
}

} // namespace

void InstalaCarcaca(TF_ExpedicaoNovoDetalhe &tela)
{
    // Idempotent: a second call finds the existing instance and creates nothing.
    if (!carcacaDe(tela))
        new CarcacaTela(tela);
}

carcaca::RotinaCarcaca &RotinaCarcacaDe(TF_ExpedicaoNovoDetalhe &tela)
{
    // Installing first makes carcacaDe non-null here, so the returned reference stays valid for as
    // long as the screen lives.
    InstalaCarcaca(tela);
    return carcacaDe(tela)->rotina;
}

} // namespace korva::loadout
