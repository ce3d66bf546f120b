#pragma once

#include <QDialog>

class QAbstractItemView;
class QAction;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace korva::forms {

// Root of the system's windows: the white tool bar across the top, centred on the screen, and
// the keyboard habits of the dock terminals (Enter moves on to the next field, Esc leaves).
// Descendants give the caption and put their controls into clientArea().
class TF_Global_Form : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form(QWidget *parent = nullptr);
    ~TF_Global_Form() override;

    // The area below the tool bar; descendants give it a layout and their controls.
    QWidget *clientArea() const { return m_clientArea; }

    // A grid on which Enter leaves for the next control instead of walking its columns.
    static void setEnterLeavesGrid(QAbstractItemView *grid, bool leaves = true);

protected:
    enum class EnterNavigation {
        Off,
        MemosMoveOn,    // Enter in a multi-line box moves to the next control too
        MemosTakeEnter, // a multi-line box keeps Enter for a new line
    };

    // With key preview on the form sees every key before the focused control does.
    void setKeyPreview(bool on);
    void setEnterNavigation(EnterNavigation mode) { m_enterNavigation = mode; }

    // The form's look at a key before the focused control. Return true to consume it.
    // Descendants that handle keys of their own override it and call the base for the rest.
    virtual bool FormKeyPress(QKeyEvent *event);

    // A tool-bar button; placed before the exit button when there is one.
    QToolButton *addToolButton(const QString &objectName, const QString &text, const QString &hint);
    void addToolBarDivider(const QString &objectName);
    // The exit button B_Sair; Esc clicks it.
    void createExitButton(const QString &hint);
    // The context menu PopupMenu3 with Sair1 (Esc), which clicks B_Sair.
    void createExitMenu(const QString &caption);

    virtual void B_SairClick();

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QFrame *Panel_ToolBar = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QToolButton *B_Sair = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *Sair1 = nullptr;

private:
    bool previewKey(QKeyEvent *event);
    void insertIntoToolBar(QWidget *widget);

    QWidget *m_clientArea = nullptr;
    QHBoxLayout *m_toolBarLayout = nullptr;
    QObject *m_keyPreview = nullptr; // application event filter while key preview is on
    EnterNavigation m_enterNavigation = EnterNavigation::Off;
    bool m_placed = false;
};

} // namespace korva::forms
