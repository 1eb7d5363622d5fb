/*
 * Writes a PDF report's bytes to a kept temporary file and asks the desktop to open it, warning
 * the user in a dialog if writing fails or no viewer opens.
 */
#include "records/RecordReportFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QUrl>

QString OpenRecordReport(QWidget* parent, const std::string& recordId, const std::string& pdf)
{
    // QTemporaryFile replaces XXXXXX with a unique text; the first 8 characters of the id let a
    // person recognise the file.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/acsrc-record-%1-XXXXXX.pdf")
                                               .arg(QString::fromLatin1(recordId.substr(0, 8).c_str())));
    // Without this, the file would be deleted when this object goes out of scope, before the
    // viewer reads it.
    file.setAutoRemove(false);
    if (!file.open() || file.write(pdf.data(), static_cast<qint64>(pdf.size())) != static_cast<qint64>(pdf.size()) ||
        !file.flush()) {
        file.remove();
        QMessageBox::warning(parent, QStringLiteral("Test Records"),
                             QStringLiteral("Cannot write the report to a temporary file in %1.").arg(QDir::tempPath()));
        return {};
    }
    file.close();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.fileName())))
        QMessageBox::warning(parent, QStringLiteral("Test Records"),
                             QStringLiteral("No program to show PDF files was found. The report is in %1.")
                                 .arg(file.fileName()));
    // The path comes back even when no viewer opened, because the file is in place.
    return file.fileName();
}
