/*
 * Implements the dialog that lets the user choose and run the DO-160 power-input tests. The
 * constructor builds the controls, fills the tree from the sequencer's item names and selection,
 * and records the source's output state. Start Test resets the run and starts the tick schedule.
 * Each timeout of the single-shot timer calls OnTimer, which calls the sequencer's Tick and then
 * updates the status, slider, caption and times; the timer is re-armed only while m_timerStarted
 * holds. m_closing keeps the close path from running twice, and every way of closing goes through
 * OnClose, which stops any run and restores the output state.
 */
#include "do160/Do160Dlg.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <set>

#include "do160/Do160OptionsDlg.h"
#include "do160/Do160Paper.h"
#include "do160/Do160Report.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "ui/controls/TreeCtrlX.h"
#include "ui/mainview/AcsrcView.h"

using namespace do160;

namespace {

// Converts one byte to one character, so single-byte catalogue texts keep their exact spelling;
// the length is passed explicitly rather than found by searching for a terminator.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QLineEdit* ReadOnlyField(const char* name)
{
    auto* field = new QLineEdit;
    field->setReadOnly(true);
    field->setObjectName(QLatin1String(name));
    return field;
}

QPushButton* Button(const char* text, const char* name)
{
    auto* button = new QPushButton(QLatin1String(text));
    button->setObjectName(QLatin1String(name));
    // In a dialog, an auto-default button becomes the default while it has focus. With this off,
    // Enter never triggers Start or Pause by accident; only Close is made the default.
    button->setAutoDefault(false);
    return button;
}

const QStringList kAcCategories = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("Z")};
// DC has no category E, so DC's Z sits at list index 2 while CategoryZ is 3; OnCategoryChanged
// maps this back when it restores the shown category.
const QStringList kDcCategories = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Z")};

} // namespace

CDo160Dlg::CDo160Dlg(CACPowerSource& source, CACsrcView* view, QWidget* parent)
    : QDialog(parent), m_view(view), m_sequencer(std::make_unique<CDo160Sequencer>(this, source))
{
    setWindowTitle(IdleCaption());
    CreateControls();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // Once OnTimer has finished a run it clears m_timerStarted, so a completed run takes no
    // further tick and the timer is not re-armed. The m_closing check drops a timeout that arrives
    // once closing has begun.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_closing)
            return;
        OnTimer();
        if (m_timerStarted) {
            // Records this tick against the monotonic clock before re-arming, so DelayToNext
            // measures to the following second mark rather than one second from now.
            m_schedule.TakeTick(CurrentClock().NowTicks());
            ArmTimer();
        }
    });

    // Opening: the lists, the tree and the times; no timer yet.
    m_phaseList->setCurrentIndex(0);
    // The tree and category must be set before ComputeEstimate, since the estimate follows the
    // sequencer's selection. The phase list stays disabled at Single.
    m_categoryList->setCurrentIndex(0);
    m_powerTypeList->setCurrentIndex(m_sequencer->GetPowerType());
    BuildTestTree();
    m_sequencer->ComputeEstimate();
    ShowTimes();
    m_slider->setRange(0, 100);
    m_slider->setValue(0);
    m_sequencer->SetPaused(false);
    m_pauseButton->setEnabled(false);
    m_phaseList->setEnabled(false);
    // OnClose restores this snapshot, so it must be taken before any run changes the source.
    m_sequencer->SaveOutputState();

    // activated is emitted only for a user's choice, not for setCurrentIndex, so the handlers can
    // reset these lists without calling themselves again.
    connect(m_powerTypeList, &QComboBox::activated, this, &CDo160Dlg::OnPowerTypeChanged);
    connect(m_categoryList, &QComboBox::activated, this, &CDo160Dlg::OnCategoryChanged);
    connect(m_startButton, &QPushButton::clicked, this, &CDo160Dlg::OnStartTest);
    connect(m_pauseButton, &QPushButton::clicked, this, &CDo160Dlg::OnPause);
    connect(m_printButton, &QPushButton::clicked, this, &CDo160Dlg::OnPrint);
    connect(m_pdfButton, &QPushButton::clicked, this, &CDo160Dlg::OnSaveAsPdf);
    connect(m_optionsButton, &QPushButton::clicked, this, &CDo160Dlg::OnOptions);
    connect(m_closeButton, &QPushButton::clicked, this, &CDo160Dlg::OnClose);
    connect(m_tree, &CTreeCtrlX::CheckChanged, this, [this] { OnTreeCheckChanged(); });
}

CDo160Dlg::~CDo160Dlg()
{
    m_timer.stop();
    // m_record is declared after m_sequencer, so it is destroyed first. Detaching it here keeps
    // the sequencer from holding a pointer to a destroyed record.
    if (m_record)
        m_sequencer->RemoveObserver(m_record.get());
    m_sequencer.reset(); // clears the view's print target
}

void CDo160Dlg::CreateControls()
{
    m_tree = new CTreeCtrlX;
    m_tree->setObjectName(QStringLiteral("tests"));
    m_tree->setHeaderHidden(true);
    // Wide enough for the longest item name plus a margin for the indent and check image.
    m_tree->setMinimumSize(m_tree->fontMetrics().horizontalAdvance(QStringLiteral("Emergency Maximum Voltage & Frequency")) + 90, 300);

    m_phaseList = new QComboBox;
    m_phaseList->setObjectName(QStringLiteral("phase"));
    m_phaseList->addItems({QStringLiteral("Single"), QStringLiteral("Three")});
    m_powerTypeList = new QComboBox;
    m_powerTypeList->setObjectName(QStringLiteral("powerType"));
    m_powerTypeList->addItems({QStringLiteral("AC"), QStringLiteral("DC")});
    m_categoryList = new QComboBox;
    m_categoryList->setObjectName(QStringLiteral("category"));
    m_categoryList->addItems(kAcCategories);
    m_estimatedTime = ReadOnlyField("estimatedTime");
    m_elapsedTime = ReadOnlyField("elapsedTime");
    m_status = ReadOnlyField("status");
    m_status->setMinimumWidth(280);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("progress"));
    m_slider->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Phase"), m_phaseList);
    form->addRow(QStringLiteral("Power Type"), m_powerTypeList);
    form->addRow(QStringLiteral("Category"), m_categoryList);
    form->addRow(QStringLiteral("Estimated Time"), m_estimatedTime);
    form->addRow(QStringLiteral("Elapsed Time"), m_elapsedTime);
    form->addRow(QStringLiteral("Status"), m_status);
    // The record object is created here because the form needs its unit field as a row.
    m_testRecord = std::make_unique<CDo160DialogRecord>(this);
    form->addRow(QStringLiteral("Unit Under Test"), m_testRecord->UnitField());
    form->addRow(m_slider);

    m_startButton = Button("Start Test", "startTest");
    m_pauseButton = Button("Pause", "pause");
    m_printButton = Button("Print", "print");
    m_pdfButton = Button("Save as PDF...", "saveAsPdf");
    m_optionsButton = Button("Options...", "options");
    m_closeButton = Button("Close", "close");
    m_closeButton->setDefault(true);
    auto* buttons = new QVBoxLayout;
    // Close is left out of the loop and added after the stretch, which keeps it at the bottom,
    // apart from the run buttons.
    for (QPushButton* button : {m_startButton, m_pauseButton, m_printButton, m_pdfButton, m_optionsButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(right);
    layout->addLayout(buttons);
}

// ---- the test tree ----

void CDo160Dlg::BuildTestTree()
{
    m_tree->clear();
    const auto& names = m_sequencer->ItemNames();
    // Builds one expanded heading item followed by its tests. Each child keeps the sequencer's
    // selection under Qt::UserRole as well as in its check state.
    const auto addRoot = [this, &names](int root, int first, int last) {
        auto* rootItem = new QTreeWidgetItem(m_tree, QStringList{Latin1(names[static_cast<size_t>(root)])});
        m_tree->SetStateImage(rootItem, CTreeCtrlX::STATE_UNCHECKED);
        for (int item = first; item <= last; ++item) {
            auto* child = new QTreeWidgetItem(rootItem, QStringList{Latin1(names[static_cast<size_t>(item)])});
            m_tree->SetStateImage(child, CTreeCtrlX::STATE_UNCHECKED);
            const bool selected = m_sequencer->IsSelected(item);
            child->setData(0, Qt::UserRole, selected);
            m_tree->SetCheckState(child, selected ? 0 : 1);
        }
        rootItem->setExpanded(true);
    };
    if (m_sequencer->GetPowerType() == AcPower) {
        // AC has two headings, item 0 over tests 1 to 8 and item 9 over tests 10 to 13. DC has one
        // heading, item 0 over tests 1 to 6.
        addRoot(0, 1, 8);
        addRoot(AC_ABNORMAL_HEADING, 10, 13);
    } else {
        addRoot(0, 1, 6);
    }
    m_tree->scrollToItem(m_tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

void CDo160Dlg::OnTreeCheckChanged()
{
    // Checked items are matched back to sequencer items by their displayed name, so each test's
    // name must be unique. Any test whose name is not checked becomes unselected, and headings are
    // skipped through IsTest.
    std::set<QString> checked;
    for (QTreeWidgetItem* item = m_tree->topLevelItem(0); item; item = m_tree->NextItem(item))
        if (m_tree->IsChecked(item))
            checked.insert(item->text(0));
    const auto& names = m_sequencer->ItemNames();
    for (int item = 0; item < m_sequencer->ItemCount(); ++item)
        if (m_sequencer->IsTest(item))
            m_sequencer->SetItemSelected(item, checked.count(Latin1(names[static_cast<size_t>(item)])) > 0);
    m_sequencer->ComputeEstimate();
    ShowTimes();
}

// ---- lists ----

void CDo160Dlg::OnPowerTypeChanged(int index)
{
    if (m_timerStarted) {
        // The list is disabled during a run; a change that still arrives
        // must not switch the running sequence to the other catalogue.
        m_powerTypeList->setCurrentIndex(m_sequencer->GetPowerType());
        return;
    }
    // Runs only when the sequencer accepts the new power type. It then rebuilds the tree for the
    // other catalogue, swaps in that type's category list, and resets the category to A in both
    // the list and the sequencer. The estimate is recomputed either way.
    if (m_sequencer->SetPowerType(index)) {
        BuildTestTree();
        m_sequencer->SelectFirstPendingItem();
        m_categoryList->clear();
        m_categoryList->addItems(index == AcPower ? kAcCategories : kDcCategories);
        m_categoryList->setCurrentIndex(0);
        m_sequencer->SetCategory(CategoryA);
        m_status->setText(Latin1(m_sequencer->ItemStatusText()));
    }
    m_sequencer->ComputeEstimate();
    ShowTimes();
}

void CDo160Dlg::OnCategoryChanged(int index)
{
    if (m_timerStarted) {
        const int category = m_sequencer->GetCategory();
        // For example, a DC run in category Z shows index 2, because the DC list has no E entry.
        m_categoryList->setCurrentIndex(m_sequencer->GetPowerType() == DcPower && category == CategoryZ ? 2 : category);
        return;
    }
    m_sequencer->SetCategory(index);
}

// ---- run ----

void CDo160Dlg::ShowTimes()
{
    m_estimatedTime->setText(Latin1(FormatRunTime(m_sequencer->GetEstimatedSeconds())));
    m_elapsedTime->setText(Latin1(FormatRunTime(m_sequencer->GetElapsedSeconds())));
}

void CDo160Dlg::SetSlider()
{
    const int estimated = m_sequencer->GetEstimatedSeconds();
    // Percent done is computed from the estimate still remaining and then truncated. For example,
    // estimated 200 s with 150 s remaining gives (200 − 150) / 200 × 100 = 25. A zero estimate
    // shows 0 instead of dividing by zero.
    m_slider->setValue(estimated == 0 ? 0
                                      : static_cast<int>(static_cast<double>(estimated -
                                                                             m_sequencer->GetRemainingEstimate()) /
                                                         estimated * 100));
}

void CDo160Dlg::SetRunning(bool running)
{
    m_tree->setEnabled(!running);
    m_powerTypeList->setEnabled(!running);
    m_categoryList->setEnabled(!running);
    m_startButton->setEnabled(!running);
    m_optionsButton->setEnabled(!running);
    m_pauseButton->setEnabled(running);
}

// QTimer takes milliseconds, so the schedule's delay to the next second mark is used as such.
void CDo160Dlg::ArmTimer() { m_timer.start(static_cast<int>(m_schedule.DelayToNext(CurrentClock().NowTicks()))); }

void CDo160Dlg::OnStartTest()
{
    CACPowerSource& source = m_sequencer->GetSource();
    // If a DC run is asked of a source without DC offset, a Yes/No prompt appears. Any answer but
    // Yes returns before anything is reset.
    if (m_sequencer->GetPowerType() == DcPower && !(source.GetCapabilities() & CAP_DC_OFFSET) &&
        ShowPrompt("This test requires an AC Source that has DC offset capability.  The connected source does not "
                   "have DC output.\nDo you want to continue?",
                   PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    m_sequencer->ResetRun();
    m_sequencer->ComputeEstimate();
    StartRecord();
    m_testRecord->Start(*m_sequencer, source);
    ShowTimes();
    m_slider->setValue(0);
    m_sequencer->SetPaused(false);
    m_pauseButton->setText(QStringLiteral("Pause"));
    SetRunning(true);
    // The flag is set before arming, so the first timeout already ticks.
    m_timerStarted = true;
    m_schedule.Start(CurrentClock().NowTicks());
    ArmTimer();
}

QString CDo160Dlg::RecordsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/acsrc/do160");
}

void CDo160Dlg::StartRecord()
{
    if (m_record)
        m_sequencer->RemoveObserver(m_record.get());
    m_record.reset();
    const QString folder = RecordsFolder();
    // The name is stamped with the local time to the second.
    const QString path = folder + QStringLiteral("/do160-run-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".txt");
    QDir().mkpath(folder);
    m_record = std::make_unique<CDo160RunRecord>(path.toStdString());
    // A folder that mkpath could not create also shows up here, as a record that did not open.
    if (!m_record->IsOpen()) {
        // The run itself can go on: its results stay in the dialog for the report.
        ShowPrompt("The run's results cannot be recorded as they come in:\n" + m_record->Error(), PromptIcon::Warning);
        return;
    }
    m_sequencer->AddObserver(m_record.get());
}

void CDo160Dlg::OnPause()
{
    // The timer keeps firing while paused; OnTimer just skips the tick.
    m_sequencer->SetPaused(!m_sequencer->IsPaused());
    m_pauseButton->setText(m_sequencer->IsPaused() ? QStringLiteral("Continue") : QStringLiteral("Pause"));
}

void CDo160Dlg::OnTimer()
{
    // Nothing advances while paused, while the sequencer reports that it is waiting, or once the
    // run has stopped.
    if (!m_timerStarted || m_sequencer->IsPaused() || m_sequencer->IsWaiting())
        return;
    const bool finished = m_sequencer->Tick();
    m_testRecord->AfterTick();
    // On the final tick the screen is updated once more, the timer is stopped and the flag cleared
    // so the timeout lambda does not re-arm, and the record is finished as completed.
    if (finished) {
        SetSlider();
        m_status->setText(Latin1(m_sequencer->ItemStatusText()));
        setWindowTitle(Latin1(Do160Caption(*m_sequencer)));
        m_timer.stop();
        m_timerStarted = false;
        SetRunning(false);
        ShowTimes();
        m_testRecord->Finish(true);
        return;
    }
    m_status->setText(Latin1(m_sequencer->ItemStatusText()));
    SetSlider();
    setWindowTitle(Latin1(Do160Caption(*m_sequencer)));
    // Each tick counts one second off the remaining estimate, which the slider and the times then
    // show.
    m_sequencer->SetRemainingEstimate(m_sequencer->GetRemainingEstimate() - 1);
    ShowTimes();
}

// ---- options, printing, closing ----

void CDo160Dlg::OnOptions()
{
    CDo160OptionsDlg options(m_sequencer->GetSource(), this);
    options.m_automatic = m_sequencer->IsAutomatic();
    options.m_acPercent = m_sequencer->GetAcPercent();
    options.m_dcPercent = m_sequencer->GetDcPercent();
    options.m_acMinPower = m_sequencer->GetAcMinPower();
    options.m_dcMinPower = m_sequencer->GetDcMinPower();
    // The sequencer takes the new values only when the user accepts the options; Cancel leaves its
    // settings unchanged.
    if (options.exec() != QDialog::Accepted)
        return;
    m_sequencer->SetAutomatic(options.m_automatic);
    m_sequencer->SetAcPercent(options.m_acPercent);
    m_sequencer->SetDcPercent(options.m_dcPercent);
    m_sequencer->SetAcMinPower(options.m_acMinPower);
    m_sequencer->SetDcMinPower(options.m_dcMinPower);
}

void CDo160Dlg::OnPrint()
{
    // The main view's Print command; with this dialog as its print target
    // the page it prints is this report.
    if (m_view)
        m_view->OnFilePrint();
}

void CDo160Dlg::OnSaveAsPdf()
{
    // A path that cannot be written asks for another one; the run's results
    // stay in the dialog whatever happens to a file.
    QString path = QStringLiteral("do160-report.pdf");
    // The first pass offers the default name. After a failure, the dialog reopens at the path that
    // failed; an empty path means the user cancelled.
    for (;;) {
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the report as PDF"), path,
                                            QStringLiteral("PDF files (*.pdf)"));
        if (path.isEmpty() || SaveReportTo(path))
            return;
    }
}

bool CDo160Dlg::SaveReportTo(const QString& path)
{
    std::string error;
    if (WriteReportPdf(path.toStdString(), *m_sequencer, CollectReportInfo(m_sequencer->GetSource()), DefaultPaper(),
                       error))
        return true;
    ShowPrompt(error + "\nPlease choose another file.", PromptIcon::Error);
    return false;
}

void CDo160Dlg::PrintReport(CPrintPage& page)
{
    ::PrintReport(page, *m_sequencer, CollectReportInfo(m_sequencer->GetSource()));
}

void CDo160Dlg::ReportCommError(const std::string& context, std::exception_ptr caught)
{
    const std::string text = context + "\n" + CDo160Sequencer::FailureText(caught);
    // The failure goes to the test record on one line, with the context and reason joined by a
    // space rather than a line break.
    m_testRecord->NoteFailure(context + " " + CDo160Sequencer::FailureText(caught));
    if (!m_view) {
        ShowPrompt(text, PromptIcon::Error);
        return;
    }
    if (ShowPrompt(text + "\nWould you like to edit the I/O Configuration parameters?", PromptIcon::Error,
                   PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The view opens the configuration once the dialog is gone. A report
    // from inside a tick closes the dialog after the tick has returned.
    m_ioConfigurationWanted = true;
    if (!m_closing)
        QTimer::singleShot(0, this, [this] { OnClose(); });
}

void CDo160Dlg::SetDo160PrintHost(bool host)
{
    if (m_view)
        m_view->SetDo160PrintTarget(host ? this : nullptr);
}

void CDo160Dlg::OnClose()
{
    // Escape followed by Close, or a queued close after the user has already closed, would
    // otherwise stop and restore twice.
    if (m_closing)
        return;
    m_closing = true;
    m_timer.stop();
    const bool running = m_timerStarted;
    if (running)
        m_sequencer->StopRun();
    m_timerStarted = false;
    m_sequencer->RestoreOutputState();
    // Only a run that was still going is finished as not completed; a run that had already ended
    // was finished in OnTimer.
    if (running)
        m_testRecord->Finish(false);
    // Calls the base class directly, because this->reject routes back here.
    QDialog::reject();
}

// The close box and Escape reach reject, so they take the same stop-and-restore path as Close.
void CDo160Dlg::reject() { OnClose(); }
