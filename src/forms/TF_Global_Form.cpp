/*
 * Builds the base window of the system: a fixed-height white tool bar (a thin spacer, a row of
 * tool buttons closed by a stretch, and a sunken rule) above a client area that descendants fill.
 * Buttons and dividers added later go in before the exit button, so B_Sair stays last in the row.
 * Keys reach the form in two ways. With key preview on, an application-wide event filter hands
 * each key press to FormKeyPress before the focused control, and that handler turns Enter into a
 * move to the next field or grid column. Keys that reach keyPressEvent unhandled have bare Esc
 * mapped to the exit button, while Enter is ignored. The window is centred on its screen the first
 * time it is shown normally.
 */
#include "TF_Global_Form.h"

#include "Guard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace korva::forms {

namespace {

constexpr int kToolBarHeight = 37;
constexpr int kTopSpacerHeight = 5;
constexpr int kToolButtonHeight = 26;
// Dynamic property written by setEnterLeavesGrid and read in FormKeyPress. An unset property reads
// false, so grids walk their columns on Enter unless told otherwise.
constexpr const char *kEnterLeavesGrid = "korvaEnterLeavesGrid";

// Shows the form each key press before the focused control gets it. Installed on the
// application so that keys sent straight to a child are seen as well.
class KeyPreviewFilter : public QObject {
public:
    // The filter is parented to the form, so it lives no longer than the form.
    KeyPreviewFilter(QWidget *form, std::function<bool(QKeyEvent *)> preview)
        : QObject(form), m_form(form), m_preview(std::move(preview))
    {
        // Without an application instance no filter is installed, and key preview then does
        // nothing.
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses for widgets count.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *target = static_cast<QWidget *>(watched);
        // Only widgets in this form's window count, and only while the form is visible.
        if (target->window() != m_form || !m_form->isVisible())
            return false;
        // Only the first delivery: a key the focused control ignores travels up to its parents,
        // and the form must not act on it twice.
        QWidget *focus = QApplication::focusWidget();
        const bool focusInForm = focus && focus->window() == m_form;
        // The key is taken when it is delivered to the focused widget, or to the form itself while
        // focus is outside the form. A key that a line edit ignores reaches its parent panel with
        // target != focus, so it is skipped there.
        if (target != focus && (target != m_form || focusInForm))
            return false;
        // Returning true stops the event before the target sees it.
        return m_preview(static_cast<QKeyEvent *>(event));
    }

private:
    QWidget *m_form;
    std::function<bool(QKeyEvent *)> m_preview;
};

bool isEnter(const QKeyEvent *event)
{
    // Return and keypad Enter, with Shift or keypad allowed. Ctrl, Alt and Meta combinations are
    // left to the controls.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isMultiLine(QWidget *widget, QWidget *form)
{
    // The focus may sit on a viewport inside the box.
    for (QWidget *w = widget; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
            return true;
    }
    return false;
}

// The next visible column to the right, back to the first after the last; the row stays.
void moveToNextColumn(QTableView *grid)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    const QHeaderView *header = grid->horizontalHeader();
    const int count = header->count();
    const int visual = header->visualIndex(current.column());
    // Walks the visual order with wrap-around, skipping hidden columns. With 4 columns and the
    // current one at visual 3, i=1 gives (3+1)%4 = 0, the first column. At i=count the walk lands
    // back on the current column, so if every other column is hidden the cell stays put.
    for (int i = 1; i <= count; ++i) {
        const int logical = header->logicalIndex((visual + i) % count);
        if (!grid->isColumnHidden(logical)) {
            grid->setCurrentIndex(grid->model()->index(current.row(), logical, current.parent()));
            return;
        }
    }
}

} // namespace

TF_Global_Form::TF_Global_Form(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_Global_Form"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(kToolBarHeight);
    Panel_ToolBar->setAutoFillBackground(true);
    // The white fill shows only because autoFillBackground is on.
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    auto *barLayout = new QVBoxLayout(Panel_ToolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);

    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(kTopSpacerHeight);
    barLayout->addWidget(Panel_TopToolBar);

    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(kToolButtonHeight);
    m_toolBarLayout = new QHBoxLayout(ToolBar1);
    m_toolBarLayout->setContentsMargins(2, 0, 2, 0);
    m_toolBarLayout->setSpacing(0);
    // The stretch keeps the buttons packed to the left. insertIntoToolBar always inserts before
    // it, so it stays the last item.
    m_toolBarLayout->addStretch(1);
    barLayout->addWidget(ToolBar1);
    // This stretch pushes the rule to the bottom of the 37-pixel bar, which is left with 6 pixels
    // after the 5 of the spacer and the 26 of the buttons.
    barLayout->addStretch(1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    barLayout->addWidget(Bevel_Panel);

    layout->addWidget(Panel_ToolBar);

    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    // Stretch factor 1: the client area takes all the height left below the tool bar.
    layout->addWidget(m_clientArea, 1);
}

TF_Global_Form::~TF_Global_Form() = default;

void TF_Global_Form::setEnterLeavesGrid(QAbstractItemView *grid, bool leaves)
{
    grid->setProperty(kEnterLeavesGrid, leaves);
}

// Repeated calls with the same value do nothing. Turning preview off deletes the filter.
void TF_Global_Form::setKeyPreview(bool on)
{
    if (on && !m_keyPreview) {
        // The lambda goes through previewKey to the virtual FormKeyPress, so descendants'
        // overrides apply.
        m_keyPreview = new KeyPreviewFilter(this, [this](QKeyEvent *event) { return previewKey(event); });
    } else if (!on && m_keyPreview) {
        delete m_keyPreview;
        m_keyPreview = nullptr;
    }
}

bool TF_Global_Form::previewKey(QKeyEvent *event)
{
    // A key handler that fails has dealt with the key: it does not go on to the control.
    bool consumed = true;
    guarded([&] { consumed = FormKeyPress(event); });
    return consumed;
}

bool TF_Global_Form::FormKeyPress(QKeyEvent *event)
{
    // Off by default: the base reacts to no key until a descendant calls setEnterNavigation.
    if (m_enterNavigation == EnterNavigation::Off || !isEnter(event))
        return false;

    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;

    // On a grid without the property, Enter moves the cell one column right and returns false, so
    // the table view still receives the Enter.
    if (auto *grid = qobject_cast<QTableView *>(focus); grid && !grid->property(kEnterLeavesGrid).toBool()) {
        moveToNextColumn(grid);
        return false; // the grid gets its Enter as well
    }
    // In MemosMoveOn mode, multi-line boxes fall through here and Enter leaves them as well.
    if (m_enterNavigation == EnterNavigation::MemosTakeEnter && isMultiLine(focus, this))
        return false;

    // Follows the tab chain. Tool buttons have NoFocus, so they are never landed on.
    focusNextChild();
    return true;
}

void TF_Global_Form::insertIntoToolBar(QWidget *widget)
{
    // Before the exit button, or else before the closing stretch.
    int at = m_toolBarLayout->count() - 1;
    if (B_Sair) {
        const int exitAt = m_toolBarLayout->indexOf(B_Sair);
        if (exitAt >= 0)
            at = exitAt;
    }
    m_toolBarLayout->insertWidget(at, widget);
}

QToolButton *TF_Global_Form::addToolButton(const QString &objectName, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedHeight(kToolButtonHeight);
    // Tool-bar buttons take no focus: Enter walks the fields only.
    button->setFocusPolicy(Qt::NoFocus);
    insertIntoToolBar(button);
    return button;
}

void TF_Global_Form::addToolBarDivider(const QString &objectName)
{
    auto *divider = new QFrame(ToolBar1);
    divider->setObjectName(objectName);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    insertIntoToolBar(divider);
}

void TF_Global_Form::createExitButton(const QString &hint)
{
    // A second call does nothing. The button is stored only after addToolButton has placed it
    // before the stretch, so it does not try to insert before itself.
    if (B_Sair)
        return;
    auto *button = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), hint);
    B_Sair = button;
    connect(B_Sair, &QToolButton::clicked, this, guard([this] { B_SairClick(); }));
}

void TF_Global_Form::createExitMenu(const QString &caption)
{
    if (PopupMenu3)
        return;
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(caption);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1); // so that Esc works while the menu is closed
    // With no B_Sair, Sair1 does nothing.
    connect(Sair1, &QAction::triggered, this, guard([this] {
                if (B_Sair)
                    B_Sair->click();
            }));

    // A right click on any part of the form that a child does not claim opens the menu at the
    // pointer.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            guard([this](const QPoint &pos) { PopupMenu3->popup(mapToGlobal(pos)); }));
}

void TF_Global_Form::B_SairClick()
{
    close();
}

void TF_Global_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first normal show centres the window. A maximised or full-screen show leaves
    // m_placed false, so a later normal show still centres.
    if (m_placed || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_placed = true;
    if (QScreen *s = screen()) {
        QRect frame = frameGeometry();
        // frameGeometry includes the title bar, so the whole window is centred within the screen's
        // available area.
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TF_Global_Form::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter never presses a default button here: on these screens it only moves on.
        event->ignore();
        return;
    case Qt::Key_Escape:
        // Esc with any modifier goes on to QDialog::keyPressEvent.
        if (event->modifiers() == Qt::NoModifier) {
            event->accept();
            guarded([this] {
                if (B_Sair)
                    B_Sair->click();
                else
                    close();
            });
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korva::forms
