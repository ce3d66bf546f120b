#pragma once

#include "Band.h"
#include "Document.h"
#include "PageSetup.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace korva::forms::report {

// A banded report: a title on the first page, a page header and footer on every page, one
// detail band per data row and a summary after the last row. produce() lays the bands out on
// pages and draws them once, in order, so bands may keep running state (a previous value, an
// alternating shade) between rows.
class Report {
public:
    // Fills row and returns true for each row; false at the end.
    using RowSource = std::function<bool(QVariantList &row)>;

    PageSetup &pageSetup() { return m_setup; }
    const PageSetup &pageSetup() const { return m_setup; }

    void setTitle(Band band) { m_title = std::move(band); }
    void setPageHeader(Band band) { m_pageHeader = std::move(band); }
    void setDetail(Band band) { m_detail = std::move(band); }
    void setPageFooter(Band band) { m_pageFooter = std::move(band); }
    void setSummary(Band band) { m_summary = std::move(band); }

    // Names for BandContext::value(name).
    void setColumns(const QStringList &columns) { m_columns = columns; }
    void setRows(QList<QVariantList> rows);
    void setRowSource(RowSource source) { m_source = std::move(source); }

    // The system's page footer: an optional text on the left, the issue moment ("Emissão:")
    // and the page number ("Pag.:").
    static Band standardFooter(const QString &leftText = {});

    // Reads the rows (a row source is read to its end) and draws every page.
    Document produce(const QDateTime &issued = QDateTime::currentDateTime());

private:
    PageSetup m_setup;
    Band m_title, m_pageHeader, m_detail, m_pageFooter, m_summary;
    QStringList m_columns;
    RowSource m_source;
};

} // namespace korva::forms::report
