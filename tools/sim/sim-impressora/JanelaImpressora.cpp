/*
 * Builds the simulator's window around one Impressora: a top row naming where jobs come in, plus
 * the mode controls, and a splitter with the list of received jobs beside a ZPL preview. Each
 * trabalhoRecebido signal adds the job's bytes to m_jobs and a row to the list at the same index,
 * then selects that row, which shows the job in the preview. Edits to the mode or the byte count
 * go straight to Impressora::defineModo, and modoMudou keeps the combo in step with changes made
 * elsewhere.
 */
#include "JanelaImpressora.h"

#include "labels/zpl/VisualizaEtiqueta.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace korva::sim {

JanelaImpressora::JanelaImpressora(Impressora &impressora, int dpi, zpl::MemoriaGraficos *memoria, QWidget *parent)
    : QWidget(parent), m_impressora(impressora)
{
    setWindowTitle(QStringLiteral("Impressora de etiquetas (simulador)"));
    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    QStringList onde;
    const ConfigImpressora &c = impressora.config();
    if (c.tcp)
        onde << QStringLiteral("TCP %1:%2").arg(c.host.toString()).arg(impressora.portaTcp());
    // The terminal is listed only when one was opened. It is named by its link when a link was
    // asked for, since clients are given that path.
    if (!impressora.caminhoPty().isEmpty())
        onde << QStringLiteral("terminal %1").arg(c.ptyLink.isEmpty() ? impressora.caminhoPty() : c.ptyLink);
    if (!c.spool.isEmpty())
        onde << QStringLiteral("pasta %1").arg(c.spool);
    topo->addWidget(new QLabel(onde.join(QStringLiteral("  ·  ")), this), 1);
    topo->addWidget(new QLabel(QStringLiteral("Modo"), this));
    m_modo = new QComboBox(this);
    m_modo->setObjectName(QStringLiteral("cmbModo"));
    for (Modo m : {Modo::Online, Modo::Offline, Modo::Travada, Modo::Interrompe})
        m_modo->addItem(nomeModo(m), int(m));
    m_bytes = new QSpinBox(this);
    m_bytes->setRange(0, 1 << 20);
    m_bytes->setSuffix(QStringLiteral(" bytes"));
    m_bytes->setToolTip(QStringLiteral("Bytes lidos antes de derrubar a conexão (modo interrompe)"));
    // This is set before the connections below, so the starting value is not sent back to the
    // printer as a change.
    m_bytes->setValue(impressora.interrompeApos());
    topo->addWidget(m_modo);
    topo->addWidget(m_bytes);
    v->addLayout(topo);

    auto *divisor = new QSplitter(this);
    m_lista = new QListWidget(divisor);
    m_lista->setObjectName(QStringLiteral("ListaTrabalhos"));
    m_visualiza = new zpl::VisualizaEtiqueta(divisor);
    m_visualiza->defineDpi(dpi);
    m_visualiza->defineMemoria(memoria);
    divisor->addWidget(m_lista);
    divisor->addWidget(m_visualiza);
    divisor->setStretchFactor(1, 3);
    v->addWidget(divisor, 1);
    resize(1000, 700);

    // Both controls send the mode and the byte count together, so changing the bytes while in
    // another mode also applies that mode again.
    auto aplica = [this] {
        m_impressora.defineModo(Modo(m_modo->currentData().toInt()), m_bytes->value());
    };
    connect(m_modo, &QComboBox::activated, this, aplica);
    connect(m_bytes, &QSpinBox::valueChanged, this, aplica);
    // Blocks the combo's signals while it follows a mode set elsewhere, such as over the control
    // port.
    connect(&impressora, &Impressora::modoMudou, this, [this](Modo m) {
        const QSignalBlocker b(m_modo);
        m_modo->setCurrentIndex(m_modo->findData(int(m)));
    });
    m_modo->setCurrentIndex(m_modo->findData(int(impressora.modo())));
    connect(&impressora, &Impressora::trabalhoRecebido, this, &JanelaImpressora::adiciona);
    connect(m_lista, &QListWidget::currentRowChanged, this, &JanelaImpressora::mostraSelecionado);
}

void JanelaImpressora::adiciona(const Recebido &r)
{
    m_jobs.append(r.bytes);
    m_lista->addItem(QStringLiteral("%1  %2  %3 %4  %5 bytes%6")
                         .arg(r.sequencia, 6, 10, QLatin1Char('0'))
                         .arg(r.hora.toLocalTime().toString(QStringLiteral("HH:mm:ss")))
                         .arg(r.origem, r.de)
                         .arg(r.bytes.size())
                         .arg(r.completo ? QString() : QStringLiteral("  (interrompido)")));
    // Selecting the new row fires currentRowChanged, so the newest job is previewed at once.
    m_lista->setCurrentRow(m_lista->count() - 1);
}

void JanelaImpressora::mostraSelecionado()
{
    const int i = m_lista->currentRow();
    // currentRow is -1 when nothing is selected, hence the range check.
    if (i >= 0 && i < m_jobs.size())
        m_visualiza->mostrar(m_jobs[i]);
}

} // namespace korva::sim
