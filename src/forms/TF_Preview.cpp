/*
 * Shows a produced report page by page in a maximised window and prints it. Execute binds the
 * report only for its modal run. Each non-spontaneous show drops the previous document and resets
 * the page box and zoom, and the first time the page box gets the focus the report is produced and
 * handed to the viewer. The page box filters keys to scroll and page the viewer; Enter, or leaving
 * the box, jumps to the typed page, and the viewer's page signal writes the current page back.
 * Printing produces the document first when it is still missing.
 */
#include "TF_Preview.h"

#include "TNumEdit.h"

#include "Guard.h"
#include "Operator.h"
#include "PageViewer.h"
#include "report/Output.h"
#include "report/Report.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace korva::forms {

namespace {

// At the page box, PageUp and PageDown scroll this many steps before turning the page.
constexpr int kPageStepScrolls = 10; // Page Up / Page Down move this many scroll steps
constexpr int kToolButtonHeight = 26;

struct ZoomChoice {
    const char *caption;
    PageViewer::Zoom zoom;
    int percent;
};

// Added to the zoom combo in this order, so a combo index is an index into this table. Entry 0
// matches the page-width zoom set on each show.
const ZoomChoice kZoomChoices[] = {
    {"Largura da Página", PageViewer::Zoom::PageWidth, 100},
    {"Página Inteira", PageViewer::Zoom::WholePage, 100},
    {"Tamanho Normal", PageViewer::Zoom::Percent, 100},
    {"10%", PageViewer::Zoom::Percent, 10},
    {"25%", PageViewer::Zoom::Percent, 25},
    {"50%", PageViewer::Zoom::Percent, 50},
    {"75%", PageViewer::Zoom::Percent, 75},
    {"100%", PageViewer::Zoom::Percent, 100},
    {"150%", PageViewer::Zoom::Percent, 150},
};

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFixedHeight(kToolButtonHeight);
    button->setFocusPolicy(Qt::NoFocus); // the keyboard stays in the page box
    return button;
}

// An icon-only button using a standard icon from the parent's style.
QToolButton *pageButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *button = toolButton(parent, name, QString(), hint);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

QAction *menuAction(QMenu *menu, QWidget *window, const QString &name, const QString &caption, const QKeySequence &key)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action); // shortcuts work with the menu closed
    return action;
}

} // namespace

TF_Preview::TF_Preview(QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    toolBar->setAutoFillBackground(true);
    QPalette white = toolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    toolBar->setPalette(white);
    toolBar->setFrameShape(QFrame::StyledPanel);
    auto *barLayout = new QHBoxLayout(toolBar);
    barLayout->setContentsMargins(4, 2, 4, 2);

    // The page box comes first in tab order: it takes the focus as the window opens.
    auto *paging = new QGroupBox(QStringLiteral("Paginação"), toolBar);
    paging->setObjectName(QStringLiteral("GroupBox_Paginacao"));
    auto *pagingLayout = new QHBoxLayout(paging);
    pagingLayout->setContentsMargins(4, 0, 4, 2);
    pagingLayout->setSpacing(2);
    NumEdit1 = new TNumEdit(paging);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(false);
    NumEdit1->setFixedWidth(60);
    NumEdit1->installEventFilter(this);
    auto *first = pageButton(paging, QStringLiteral("B_Primeira"), QStyle::SP_MediaSkipBackward,
                             QStringLiteral("Primeira página"));
    auto *prior = pageButton(paging, QStringLiteral("B_Anterior"), QStyle::SP_MediaSeekBackward,
                             QStringLiteral("Página anterior"));
    auto *next = pageButton(paging, QStringLiteral("B_Proxima"), QStyle::SP_MediaSeekForward,
                            QStringLiteral("Próxima página"));
    auto *last = pageButton(paging, QStringLiteral("B_Ultima"), QStyle::SP_MediaSkipForward,
                            QStringLiteral("Última página"));
    pagingLayout->addWidget(first);
    pagingLayout->addWidget(prior);
    pagingLayout->addWidget(NumEdit1);
    pagingLayout->addWidget(next);
    pagingLayout->addWidget(last);

    auto *zooming = new QGroupBox(QStringLiteral("Zoom"), toolBar);
    zooming->setObjectName(QStringLiteral("GroupBox_Zoom"));
    auto *zoomLayout = new QHBoxLayout(zooming);
    zoomLayout->setContentsMargins(4, 0, 4, 2);
    AdrockComboBox1 = new QComboBox(zooming);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    for (const ZoomChoice &choice : kZoomChoices)
        AdrockComboBox1->addItem(QString::fromUtf8(choice.caption));
    zoomLayout->addWidget(AdrockComboBox1);

    B_Imprime = toolButton(toolBar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"));
    B_Sair = toolButton(toolBar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    barLayout->addWidget(B_Imprime);
    barLayout->addWidget(B_Sair);
    barLayout->addWidget(paging);
    barLayout->addWidget(zooming);
    barLayout->addStretch(1);
    layout->addWidget(toolBar);

    ppViewer1 = new PageViewer(this);
    layout->addWidget(ppViewer1, 1);

    L_Status = new QLabel(this);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFrameShape(QFrame::StyledPanel);
    L_Status->setFrameShadow(QFrame::Sunken);
    layout->addWidget(L_Status);

    // Tab order runs page box, zoom combo, viewer; the tool buttons take no focus.
    setTabOrder(NumEdit1, AdrockComboBox1);
    setTabOrder(AdrockComboBox1, ppViewer1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *imprime = menuAction(PopupMenu1, this, QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction *irPara = menuAction(PopupMenu1, this, QStringLiteral("IrParaPagina1"),
                                 QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    QAction *zoom = menuAction(PopupMenu1, this, QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                               QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Escape is routed to B_Sair, so it closes the window through B_SairClick.
    QAction *sair = menuAction(PopupMenu1, this, QStringLiteral("Sair1"), QStringLiteral("Sair"),
                               QKeySequence(Qt::Key_Escape));
    // A right-click on the dialog opens PopupMenu1 at the cursor.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            guard([this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); }));

    connect(imprime, &QAction::triggered, this, guard([this] { B_Imprime->click(); }));
    connect(irPara, &QAction::triggered, this, guard([this] {
                NumEdit1->setFocus(Qt::ShortcutFocusReason);
                NumEdit1->selectAll();
            }));
    connect(zoom, &QAction::triggered, this, guard([this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }));
    connect(sair, &QAction::triggered, this, guard([this] { B_Sair->click(); }));

    connect(B_Imprime, &QToolButton::clicked, this, guard([this] { B_ImprimeClick(); }));
    connect(B_Sair, &QToolButton::clicked, this, guard([this] { B_SairClick(); }));
    connect(first, &QToolButton::clicked, this, guard([this] { ppViewer1->firstPage(); }));
    connect(prior, &QToolButton::clicked, this, guard([this] { ppViewer1->priorPage(); }));
    connect(next, &QToolButton::clicked, this, guard([this] { ppViewer1->nextPage(); }));
    connect(last, &QToolButton::clicked, this, guard([this] { ppViewer1->lastPage(); }));
    // activated fires only for the operator's choice, not for the setCurrentIndex done in
    // showEvent.
    connect(AdrockComboBox1, &QComboBox::activated, this, guard([this](int index) { zoomChosen(index); }));

    connect(ppViewer1, &PageViewer::pageChanged, this, guard([this](int pageNo) { showPageNumber(pageNo); }));
    // Connected directly, without guard.
    connect(ppViewer1, &PageViewer::statusChanged, L_Status, &QLabel::setText);
}

TF_Preview::~TF_Preview()
{
    // The viewer must not paint a document that is going away.
    ppViewer1->setDocument(nullptr);
}

void TF_Preview::Execute(report::Report &report)
{
    m_report = &report;
    // Unbind resets m_report when Execute leaves, by return or by exception, so the dialog does
    // not keep the caller's report past its run.
    struct Unbind {
        report::Report *&bound;
        ~Unbind() { bound = nullptr; }
    } unbind{m_report};

    setWindowState(windowState() | Qt::WindowMaximized);
    // The focus is set before the window shows so that the page box gets FocusIn as it appears,
    // and that event produces the report.
    NumEdit1->setFocus();
    Operator::current().execModal(this);
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // back from minimised: the same showing goes on
    m_executed = false;
    // The viewer is detached before the document is freed, so it never holds a freed pointer. With
    // m_executed false, the next FocusIn produces again.
    ppViewer1->setDocument(nullptr);
    m_document.reset();
    NumEdit1->clear();
    // The zoom combo and the viewer's zoom are reset together to page width, entry 0 of
    // kZoomChoices.
    AdrockComboBox1->setCurrentIndex(0);
    ppViewer1->setZoom(PageViewer::Zoom::PageWidth);
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != NumEdit1)
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::FocusIn:
        // Produced once per showing, the first time the page box gets the focus. Marked first so
        // that a failure shown in a box does not produce again when the focus comes back.
        if (!m_executed && m_report) {
            m_executed = true;
            guarded([this] { produce(); });
        }
        break;
    case QEvent::FocusOut:
        // Leaving the page box jumps to the typed page, as Enter does.
        guarded([this] { goToTypedPage(); });
        break;
    case QEvent::ShortcutOverride: {
        // The line edit would keep Ctrl+Z (undo) and friends for itself; the menu has them.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_P || key->key() == Qt::Key_G || key->key() == Qt::Key_Z)) {
            // Ignoring the override lets the key go on as a shortcut to the window's actions, and
            // returning true keeps the line edit from taking it.
            event->ignore();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // Starts true, so a key whose handling fails inside guarded is still consumed.
        bool consumed = true;
        guarded([&] { consumed = pageBoxKey(static_cast<QKeyEvent *>(event)); });
        return consumed;
    }
    default:
        break;
    }
    // Every other event goes on to the page box.
    return false;
}

bool TF_Preview::pageBoxKey(QKeyEvent *event)
{
    // The keypad flag is no modifier for these rules.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        // At the top of any page but the first, PageUp goes to the previous page and shows its
        // bottom, so reading flows backwards. At the top of page 1 nothing moves, but the key is
        // still consumed.
        if (!ppViewer1->atTop()) {
            ppViewer1->scrollSteps(Qt::Vertical, -kPageStepScrolls);
        } else if (ppViewer1->absolutePageNo() > 1) {
            ppViewer1->priorPage();
            ppViewer1->scrollToBottom();
        }
        return true;
    case Qt::Key_PageDown:
        if (!ppViewer1->atBottom()) {
            ppViewer1->scrollSteps(Qt::Vertical, kPageStepScrolls);
        } else if (ppViewer1->absolutePageNo() < ppViewer1->pageCount()) {
            ppViewer1->nextPage();
            ppViewer1->scrollToTop();
        }
        return true;
    case Qt::Key_Home:
        // Ctrl alone goes to the first page; any other combination is a plain Home.
        if (modifiers == Qt::ControlModifier)
            ppViewer1->firstPage();
        else
            ppViewer1->scrollToTop();
        return true;
    case Qt::Key_End:
        if (modifiers == Qt::ControlModifier)
            ppViewer1->lastPage();
        else
            ppViewer1->scrollToBottom();
        return true;
    case Qt::Key_Up:
        ppViewer1->scrollSteps(Qt::Vertical, -1);
        return true;
    case Qt::Key_Down:
        ppViewer1->scrollSteps(Qt::Vertical, 1);
        return true;
    case Qt::Key_Left:
        ppViewer1->scrollSteps(Qt::Horizontal, -1);
        return true;
    case Qt::Key_Right:
        ppViewer1->scrollSteps(Qt::Horizontal, 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        goToTypedPage();
        return true;
    default:
        // Digits and editing keys go on to the line edit.
        return false;
    }
}

void TF_Preview::produce()
{
    // The new document is built before the old one is dropped, so if produce throws, the viewer
    // keeps showing what it had.
    auto document = std::make_unique<report::Document>(m_report->produce());
    // The viewer is detached first because the move below frees the old document.
    ppViewer1->setDocument(nullptr);
    m_document = std::move(document);
    ppViewer1->setDocument(m_document.get());
}

void TF_Preview::goToTypedPage()
{
    // The value is truncated to int. An empty box or 0 leaves the page unchanged, but the box is
    // still rewritten with the current page.
    const int typed = int(NumEdit1->Value());
    if (typed > 0)
        ppViewer1->gotoPage(typed);
    // The box shows the page actually reached (a number past the end stops at the last page).
    showPageNumber(ppViewer1->absolutePageNo());
}

void TF_Preview::showPageNumber(int pageNo)
{
    // A page of 0 or less, as with no document, clears the box.
    if (pageNo > 0)
        NumEdit1->setValue(pageNo);
    else
        NumEdit1->clear();
}

void TF_Preview::zoomChosen(int index)
{
    // An index out of range, such as -1, changes no zoom.
    if (index >= 0 && index < int(std::size(kZoomChoices)))
        ppViewer1->setZoom(kZoomChoices[index].zoom, kZoomChoices[index].percent);
    // The focus goes back to the page box, so paging keys work again after a zoom choice.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::B_ImprimeClick()
{
    // When printing comes before any focus has produced the document, it is produced now and
    // marked done, so the next FocusIn does not produce it again. With no report bound, nothing
    // prints.
    if (!m_document) {
        if (!m_report)
            return;
        m_executed = true;
        produce();
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(m_document->setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The printer dialog offers every page of the document as its range.
    printer.setFromTo(1, m_document->pageCount());
    if (!Operator::current().choosePrinter(printer, this))
        return;
    // With a page range chosen, e.g. 3 to 5, this calls print(*m_document, printer, 3, 5);
    // otherwise it passes 1 as the first page and 0 as the last.
    const bool range = printer.printRange() == QPrinter::PageRange;
    // A failed print throws, while a printer dialog the operator declined returns quietly above.
    if (!report::print(*m_document, printer, range ? printer.fromPage() : 1, range ? printer.toPage() : 0))
        throw std::runtime_error(QStringLiteral("Não foi possível imprimir o relatório.").toStdString());
}

void TF_Preview::B_SairClick()
{
    // close() ends the modal run that Execute started.
    close();
}

} // namespace korva::forms
