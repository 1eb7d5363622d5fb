/*
 * Connects the DO-160 dialog to the record store. The unit field is filled from the profile when
 * the dialog is built, and saved again at each Start. Start resolves where records go and creates
 * a CDo160RunRecorder whose notices collect in m_notices, not in message boxes. NoteFailure and
 * AfterTick forward to the recorder only while a run is recorded. Finish draws the report with
 * ReportBytes, closes the record, ends the recording and shows any collected notices once.
 */
#include "records/Do160DialogRecord.h"

#include <QDir>
#include <optional>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QWidget>

#include "do160/Do160Paper.h"
#include "do160/Do160Report.h"
#include "do160/Do160Sequencer.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "records/Do160RunRecorder.h"
#include "records/RecordLocation.h"
#include "records/RecordStore.h"

namespace {

// Keys in this section are document paths (or "Untitled"), values the last unit typed for that
// document.
constexpr const char* kUnitsSection = "RecordsUnits";

// The core's texts are Latin-1, so they are converted byte for byte.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The report as the record keeps it: drawn into a temporary PDF and read
// back. The source's identity is the one the record took at the start, so
// the end of a run sends nothing more to the source.
std::optional<std::string> ReportBytes(const CDo160Sequencer& sequencer, const TestRecord& record)
{
    // The XXXXXX is replaced by a unique name. The file is removed when this QTemporaryFile is
    // destroyed on return.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/acsrc-do160-XXXXXX.pdf"));
    if (!file.open())
        return std::nullopt;
    // Opened only to create the file and get its name, then closed so that WriteReportPdf can
    // write to the path.
    file.close();
    Do160ReportInfo info;
    info.date = CurrentClock().LocalTime();
    info.reporter = record.host;
    info.identity = record.identity;
    std::string error;
    // Any failure of creating, drawing or reopening gives nullopt, and the record is then finished
    // without a report.
    if (!WriteReportPdf(file.fileName().toStdString(), sequencer, info, DefaultPaper(), error) || !file.open())
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

CDo160DialogRecord::CDo160DialogRecord(QWidget* dialog) : m_dialog(dialog), m_unitField(new QLineEdit)
{
    m_unitField->setObjectName(QStringLiteral("unitUnderTest"));
    m_unitField->setPlaceholderText(QStringLiteral("for the test record"));
    m_unitField->setText(Latin1(CurrentProfile().GetString(kUnitsSection, DocumentKey().toStdString(), "")));
}

CDo160DialogRecord::~CDo160DialogRecord() = default;

QString CDo160DialogRecord::DocumentKey() const
{
    // A dialog without a parent, or whose window has no file path, gets the key "Untitled", so
    // unsaved documents share one remembered unit.
    const QWidget* frame = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
    const QString path = frame ? frame->windowFilePath() : QString();
    return path.isEmpty() ? QStringLiteral("Untitled") : path;
}

void CDo160DialogRecord::Start(const CDo160Sequencer& sequencer, CACPowerSource& source)
{
    const std::string unit = m_unitField->text().toLatin1().toStdString();
    // The unit is saved before anything can fail, so it is remembered even when the record cannot
    // be kept.
    CurrentProfile().WriteString(kUnitsSection, DocumentKey().toStdString(), unit);
    m_notices.clear();
    RecordLocation location;
    try {
        // A store error does not stop the run: its text becomes the first notice and the record
        // goes to the default local path.
        location = ResolveRecordLocation({}, CurrentProfile());
    } catch (const RecordStoreError& error) {
        m_notices = error.what();
        location = {DefaultLocalRecordsPath(), "default"};
    }
    m_recorder = std::make_unique<CDo160RunRecorder>(
        location, [this](const std::string& text) { m_notices += (m_notices.empty() ? "" : "\n") + text; });
    // Kept for Finish, which draws the report from the same sequencer. The sequencer must
    // therefore outlive the recording.
    m_sequencer = &sequencer;
    m_recorder->Start(sequencer, source, {unit, {}});
    // The unit cannot change while the record is kept, and is enabled again in Finish.
    m_unitField->setEnabled(false);
}

void CDo160DialogRecord::NoteFailure(const std::string& text)
{
    if (m_recorder)
        m_recorder->NoteFailure(text);
}

void CDo160DialogRecord::AfterTick()
{
    if (m_recorder)
        m_recorder->AfterTick();
}

void CDo160DialogRecord::Finish(bool completed)
{
    if (!m_recorder)
        return;
    // The record is read for the report's host and identity before the recorder finishes.
    const std::optional<std::string> report = ReportBytes(*m_sequencer, m_recorder->Recorder().Record());
    m_recorder->Finish(completed, report ? &*report : nullptr);
    // After the reset IsRecording is false, and a second Finish returns at once.
    m_recorder.reset();
    m_unitField->setEnabled(true);
    // m_notices is kept until the next Start clears it.
    if (!m_notices.empty())
        ShowPrompt(m_notices, PromptIcon::Warning);
}
