#pragma once

#include "report/Document.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace korva::forms {

namespace report {
class Report;
}
class PageViewer;
class TNumEdit;

// The report preview: full screen, page by page, at a zoom, worked from the keyboard through the
// page box. The report is produced when the page box first gets the focus, that is as the
// window opens.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *owner = nullptr);
    ~TF_Preview() override;

    // Shows the report modally; returns when the operator closes the preview.
    void Execute(report::Report &report);

    // True once the report has been produced into the viewer during this showing.
    bool Executed() const { return m_executed; }
    const report::Document *document() const { return m_document.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void produce();
    bool pageBoxKey(QKeyEvent *event);
    void goToTypedPage();
    void showPageNumber(int pageNo);
    void zoomChosen(int index);
    void B_ImprimeClick();
    void B_SairClick();

    PageViewer *ppViewer1 = nullptr;
    TNumEdit *NumEdit1 = nullptr;
    QComboBox *AdrockComboBox1 = nullptr;
    QLabel *L_Status = nullptr;
    QToolButton *B_Imprime = nullptr;
    QToolButton *B_Sair = nullptr;
    QMenu *PopupMenu1 = nullptr;

    report::Report *m_report = nullptr;            // bound for one Execute
    std::unique_ptr<report::Document> m_document;  // what the viewer shows
    bool m_executed = false;
};

} // namespace korva::forms
