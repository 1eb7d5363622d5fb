// The main view's part of the DO-160 suite: the Tests menu command and the
// printed report while the test dialog exists.

#include <QMarginsF>
#include <QPainter>
#include <QPrinter>

#include "app/KestrixDoc.h"
#include "app/UpdateHints.h"
#include "do160/Do160Dlg.h"
#include "do160/Do160PrintTarget.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/print/PrintPage.h"

void CACsrcView::OnDo160()
{
    bool configure = false;
    {
        CDo160Dlg dialog(Source(), this, window());
        dialog.exec();
        configure = dialog.IoConfigurationWanted();
    }
    // The run changed the source and its end put the settings back: show
    // what the source has now.
    m_doc.UpdateAllViews(HINT_REFRESH);
    if (configure)
        emit IoConfigurationRequested();
}

void CACsrcView::PrintDo160Page(QPrinter& printer)
{
    // The report is laid out 7.5 inches wide: narrow margins let it fit on
    // both Letter and A4 paper. The display's own margins come back after.
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(QMarginsF(0.35, 0.35, 0.35, 0.35), QPageLayout::Inch);
    {
        QPainter painter(&printer);
        if (painter.isActive()) {
            CPrintPage page(0, 0, printer.width(), printer.height(), &painter, PRINT_SCALED);
            m_do160Target->PrintReport(page);
        }
    }
    printer.setPageLayout(layout);
}
