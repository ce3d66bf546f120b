/*
 * A dialog that keeps its own list of files (m_arquivos) and mirrors it onto gridArquivos through
 * mostraLinhas, with grid row i always standing for m_arquivos[i]. Ticks made on the grid reach
 * the list only through leMarcas, when "&Enviar" is pressed. EnviaArquivosGrf then updates ticks
 * and statuses in the list itself, and the grid is rebuilt from it. Each move of the current row
 * loads that file's stored content from Database1, analyses it, previews its first graphic and
 * lists every graphic found with its size.
 */
#include "labels/grf/TF_ImpressaoEtiquetaInternaGRF_Enviar.h"

#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/DataModule.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>

namespace korva::labels::grf {

using forms::Operator;

// The file list is taken by value and moved in; the dialog works only on this copy.
TF_ImpressaoEtiquetaInternaGRF_Enviar::TF_ImpressaoEtiquetaInternaGRF_Enviar(QList<ArquivoGrf> arquivos, const QString &porta,
                                                                             QWidget *parent)
    : forms::TF_Single_Form5(parent), sPorta(porta), m_arquivos(std::move(arquivos))
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF_Enviar"));
    setWindowTitle(QStringLiteral("Selecionar Arquivos"));
    btnConfirmar = addToolButton(QStringLiteral("btnConfirmar"), QStringLiteral("&Enviar"),
                                 QStringLiteral("Envia .GRF para a Impressora"));
    createExitButton(QStringLiteral("Sair"));

    gridArquivos = new QTableWidget(0, 5, clientArea());
    gridArquivos->setObjectName(QStringLiteral("gridArquivos"));
    gridArquivos->setHorizontalHeaderLabels({QString(), QStringLiteral("Arquivo GRF"), QStringLiteral("ID"),
                                             QStringLiteral("Pacote"), QStringLiteral("Status")});
    gridArquivos->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridArquivos->setSelectionMode(QAbstractItemView::SingleSelection);
    gridArquivos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridArquivos->verticalHeader()->hide();
    gridArquivos->horizontalHeader()->setStretchLastSection(true);
    Memo1 = new QPlainTextEdit(clientArea());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    imgGrafico = new QLabel(clientArea());
    imgGrafico->setObjectName(QStringLiteral("imgGrafico"));
    imgGrafico->setAlignment(Qt::AlignCenter);
    imgGrafico->setMinimumSize(200, 120);
    imgGrafico->setStyleSheet(QStringLiteral("background: white; border: 1px solid #999;"));
    lblGrafico = new QLabel(clientArea());
    lblGrafico->setObjectName(QStringLiteral("lblGrafico"));
    lblGrafico->setWordWrap(true);
    auto *direita = new QVBoxLayout;
    direita->addWidget(imgGrafico, 1);
    direita->addWidget(lblGrafico);
    auto *cima = new QHBoxLayout;
    cima->addWidget(gridArquivos, 2);
    cima->addLayout(direita, 1);
    auto *layout = new QVBoxLayout(clientArea());
    layout->addLayout(cima, 2);
    layout->addWidget(Memo1, 1);
    resize(760, 480);

    // Rows are filled before the row-change signal is connected. The setCurrentCell call at the
    // end then fires currentCellChanged, so the first file's preview is shown at opening.
    mostraLinhas();
    connect(gridArquivos, &QTableWidget::currentCellChanged, this,
            forms::guard([this](int linha, int, int, int) { mostraGrafico(linha); }));
    connect(btnConfirmar, &QToolButton::clicked, this, forms::guard([this] { btnConfirmarClick(); }));
    if (!m_arquivos.isEmpty())
        gridArquivos->setCurrentCell(0, 1);
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::mostraLinhas()
{
    // Each call rebuilds every row from m_arquivos, so grid ticks not yet read by leMarcas are
    // replaced by the list's flags. Column 0 holds the tick box, and columns 1 to 4 hold name, id,
    // package and status.
    gridArquivos->setRowCount(int(m_arquivos.size()));
    for (int i = 0; i < m_arquivos.size(); ++i) {
        const ArquivoGrf &a = m_arquivos[i];
        auto *marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        marca->setCheckState(a.selecionado ? Qt::Checked : Qt::Unchecked);
        gridArquivos->setItem(i, 0, marca);
        // The id is shown truncated to a whole number, as in the package window.
        const QStringList textos{a.nome, QString::number(qint64(a.id)), a.pacote, a.status};
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            gridArquivos->setItem(i, c + 1, item);
        }
    }
    gridArquivos->resizeColumnsToContents();
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::leMarcas()
{
    // Relies on the grid having exactly one row per list entry, in the same order, which
    // mostraLinhas keeps.
    for (int i = 0; i < m_arquivos.size(); ++i)
        m_arquivos[i].selecionado = gridArquivos->item(i, 0)->checkState() == Qt::Checked;
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::mostraGrafico(int linha)
{
    // Both labels are cleared first, so a row outside the list, such as -1 when the grid loses its
    // current cell, leaves an empty preview.
    imgGrafico->clear();
    lblGrafico->clear();
    if (linha < 0 || linha >= m_arquivos.size())
        return;
    // The content is fetched from the database and analysed again on every row change; nothing is
    // cached between rows.
    const AnaliseGrf analise = AnalisaArquivoGrf(ConteudoArquivoGrf(host::Database1(), m_arquivos[linha].id));
    QStringList linhas;
    for (const GraficoGrf &g : analise.graficos)
        linhas << QStringLiteral("%1: %2 × %3 pontos").arg(g.nome).arg(g.pontos().width()).arg(g.pontos().height());
    if (!analise.falha.isEmpty())
        linhas << analise.falha;
    linhas << analise.avisos;
    // The "no image" line is put first only when there are no graphics and no failure; any
    // warnings still follow it.
    if (analise.graficos.isEmpty() && analise.falha.isEmpty())
        linhas.prepend(QStringLiteral("Nenhuma imagem reconhecida"));
    lblGrafico->setText(linhas.join(u'\n'));
    if (!analise.graficos.isEmpty()) {
        const QImage img = analise.graficos.first().imagem();
        // The first graphic is fitted to the label's current size, keeping its aspect, so an 80×40
        // image in a 200×120 label is drawn at 200×100. expandedTo(1, 1) keeps the target from
        // being zero when the label has no size yet.
        const QSize caixa = imgGrafico->size().boundedTo(img.size().scaled(imgGrafico->size(), Qt::KeepAspectRatio));
        imgGrafico->setPixmap(QPixmap::fromImage(img.scaled(caixa.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio)));
    }
}

void TF_ImpressaoEtiquetaInternaGRF_Enviar::btnConfirmarClick()
{
    // The memo is cleared before the check, so a refused press also leaves it empty.
    Memo1->clear();
    leMarcas();
    // Nothing is sent unless at least one row is ticked once the grid's ticks have been copied
    // into the list.
    if (std::none_of(m_arquivos.cbegin(), m_arquivos.cend(), [](const ArquivoGrf &a) { return a.selecionado; })) {
        Operator::current().message(Operator::Icon::Warning, QString(),
                                    QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        return;
    }
    QStringList memo;
    // The list is changed in place: sent files are unticked and every file attempted gets its
    // status. The returned count of failures picks the closing message.
    const int falhas = EnviaArquivosGrf(host::Database1(), m_arquivos, sPorta, memo);
    Memo1->setPlainText(memo.join(u'\n'));
    // The grid is rebuilt so the new statuses and ticks show; files that failed stay ticked for
    // another try.
    mostraLinhas();
    if (!m_arquivos.isEmpty())
        gridArquivos->setCurrentCell(0, 1);
    if (falhas > 0)
        Operator::current().message(Operator::Icon::Warning, QString(),
                                    QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!"));
    else
        Operator::current().message(Operator::Icon::Information, QString(), QStringLiteral("Procedimento de Envio concluído!"));
}

} // namespace korva::labels::grf
