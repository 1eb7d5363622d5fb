/*
 * Modeless dialog that runs the transfer time test in two phases around a single-shot timer. Run
 * checks the five fields, derives the pretrigger time m_t0 from the current timebase, starts the
 * test and arms the timer. Its timeout runs FinishTransferTest, which refreshes the view's
 * measurements, evaluates with the same m_t0 and shows the text in the result label. Controls are
 * found through m_controls by their IDC ids. Close saves four values to the profile and deletes
 * the dialog.
 */
#include "tests/TransferTimeDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/KestrixDoc.h"
#include "io/AcSrcException.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "tests/TransferTimeTest.h"
#include "ui/controls/NumericSpin.h"
#include "ui/dialogs/DialogData.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementModel.h"
#include "ui/mainview/ViewControls.h"

namespace {
using T = CTransferTimeTest;

QString Text(double value) { return QString::fromStdString(FieldText(value)); }
} // namespace

CTransferTimeDlg::CTransferTimeDlg(CKestrixDoc& document, CACsrcView* view, QWidget* parent)
    : QDialog(parent), m_doc(document), m_view(view)
{
    setWindowTitle(QStringLiteral("Transfer Time Test"));
    // Modeless, so the main view stays usable while the timer runs.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The grid must be the layout's first item before any AddField call, because AddField finds it
    // as item 0.
    layout->addLayout(grid);
    QLineEdit* duration = AddField(0, "Dropout Duration", "sec", IDC_DURATION, IDC_DURATION_SPIN, 0, 2000, 0);
    QLineEdit* level = AddField(1, "Dropout Level", "V", IDC_LEVEL, IDC_LEVEL_SPIN, 0, 296, 0.5);
    QLineEdit* angle = AddField(2, "Turn Off Phase Angle", "deg", IDC_TURN_OFF_ANGLE, IDC_ANGLE_SPIN, -360, 360, 0.5);
    QLineEdit* threshold =
        AddField(3, "Final Voltage Threshold", "V", IDC_THRESHOLD, IDC_THRESHOLD_SPIN, 0, 296, 1);
    QLineEdit* width = AddField(4, "Minimum pulse width", "sec", IDC_MIN_WIDTH, IDC_MIN_WIDTH_SPIN, 0, 1000000, 0.001);

    auto* results = new QGroupBox(QStringLiteral("Test Results"), this);
    auto* resultLayout = new QHBoxLayout(results);
    resultLayout->addWidget(new QLabel(QStringLiteral("Transfer Time"), results));
    auto* result = new QLabel(results);
    result->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    result->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("  -000.000msec")) + 12);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultLayout->addWidget(result, 1);
    m_controls.insert(IDC_RESULT, result);
    layout->addWidget(results);

    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Run Test"), this);
    run->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Enter goes to Run Test, the default button, not to Close.
    close->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_controls.insert(IDC_RUN_TEST, run);
    m_controls.insert(IDC_CLOSE, close);
    connect(run, &QPushButton::clicked, this, &CTransferTimeDlg::RunTransferTest);
    connect(close, &QPushButton::clicked, this, &CTransferTimeDlg::OnClose);

    // Single-shot: each Run arms exactly one finish.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CTransferTimeDlg::FinishTransferTest);

    const TransferTimeSettings s = TransferTimeSettings::Load(CurrentProfile());
    duration->setText(Text(s.duration));
    level->setText(Text(s.level));
    angle->setText(Text(s.angle));
    threshold->setText(Text(s.threshold));
    // Minimum pulse width is not kept, so it always opens at 0.
    width->setText(Text(0));
}

QLineEdit* CTransferTimeDlg::AddField(int row, const char* label, const char* unit, int editId, int spinId,
                                      double minimum, double maximum, double step)
{
    // Relies on the dialog's layout being a QVBoxLayout whose item 0 is the grid.
    auto* grid = static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout());
    auto* edit = new QLineEdit(this);
    auto* spin = new CNumericSpin(this);
    spin->SetBuddy(edit);
    spin->setFixedHeight(edit->sizeHint().height());
    spin->SetRange(minimum, maximum);
    // A step of 0, as for duration, keeps the spin's default step.
    if (step > 0)
        spin->SetStep(step);
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(spin, row, 2);
    grid->addWidget(new QLabel(QString::fromLatin1(unit), this), row, 3);
    m_controls.insert(editId, edit);
    m_controls.insert(spinId, spin);
    return edit;
}

double CTransferTimeDlg::MillisecondsPerDivision() const
{
    // The view's timebase combo wins when present and selected; its text is parsed as the ms/div
    // number.
    if (m_view)
        if (const auto* timebase = m_view->ControlAs<QComboBox>(IDC_TIMEBASE); timebase && timebase->currentIndex() >= 0)
            return TextToDouble(timebase->currentText().toLatin1().toStdString());
    const int choice = m_doc.Settings().timebaseChoice;
    // Falls back to the stored timebase choice, then to 10 ms/div; a choice of -1 gives 10.
    return choice >= 0 && choice < kTimebaseCount ? TextToDouble(kTimebaseEntries[choice]) : 10.0;
}

void CTransferTimeDlg::RunTransferTest()
{
    // Any field outside its range returns before the timer is stopped, so a finish already pending
    // still fires.
    TransferTimeSettings s;
    if (!TakeDouble(ControlAs<QLineEdit>(IDC_DURATION), T::DURATION_RANGE.minimum, T::DURATION_RANGE.maximum,
                    s.duration) ||
        !TakeDouble(ControlAs<QLineEdit>(IDC_LEVEL), T::LEVEL_RANGE.minimum, T::LEVEL_RANGE.maximum, s.level) ||
        !TakeDouble(ControlAs<QLineEdit>(IDC_TURN_OFF_ANGLE), T::ANGLE_RANGE.minimum, T::ANGLE_RANGE.maximum,
                    s.angle) ||
        !TakeDouble(ControlAs<QLineEdit>(IDC_THRESHOLD), T::THRESHOLD_RANGE.minimum, T::THRESHOLD_RANGE.maximum,
                    s.threshold) ||
        !TakeDouble(ControlAs<QLineEdit>(IDC_MIN_WIDTH), T::MIN_WIDTH_RANGE.minimum, T::MIN_WIDTH_RANGE.maximum,
                    s.minPulseWidth))
        return;
    // Cancels a finish still pending from an earlier Run before starting again.
    m_timer.stop();
    std::exception_ptr failure;
    {
        BusyCursor busy; // the sequence holds a half-second pause
        try {
            // If PretriggerTime or Start throws, the timer is never started and no finish follows.
            m_t0 = T::PretriggerTime(MillisecondsPerDivision());
            T::Start(m_doc.Instrument(), s, m_t0, m_doc.Settings().sampleInterval);
            m_timer.start(T::TimerIntervalMs(m_t0));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reported after the block closes, so the busy object is gone before the error shows.
    if (failure)
        ToAcSrcException(failure, "").ReportError();
}

void CTransferTimeDlg::FinishTransferTest()
{
    m_timer.stop();
    TransferTimeSettings s;
    // Read straight from the text without range checks, so values edited after Run are used.
    s.threshold = TextToDouble(ControlAs<QLineEdit>(IDC_THRESHOLD)->text().toLatin1().toStdString());
    s.minPulseWidth = TextToDouble(ControlAs<QLineEdit>(IDC_MIN_WIDTH)->text().toLatin1().toStdString());
    // Without a view the evaluation runs on whatever measurements are already held.
    if (m_view) {
        m_view->MeasureMainOutput();
        m_view->MeasureExternalAnalyzer();
    }
    std::exception_ptr failure;
    {
        BusyCursor busy;
        try {
            // Uses the m_t0 of the Run that armed the timer.
            const std::string text = T::Evaluate(m_doc.Instrument(), s, m_t0);
            ControlAs<QLabel>(IDC_RESULT)->setText(QString::fromLatin1(text.c_str()));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        ToAcSrcException(failure, "").ReportError();
}

QString CTransferTimeDlg::ResultText() const { return ControlAs<QLabel>(IDC_RESULT)->text(); }

void CTransferTimeDlg::OnClose()
{
    m_timer.stop();
    TransferTimeSettings s;
    // Saved as typed, without Run's range checks; the minimum pulse width is not saved.
    s.duration = TextToDouble(ControlAs<QLineEdit>(IDC_DURATION)->text().toLatin1().toStdString());
    s.angle = TextToDouble(ControlAs<QLineEdit>(IDC_TURN_OFF_ANGLE)->text().toLatin1().toStdString());
    s.threshold = TextToDouble(ControlAs<QLineEdit>(IDC_THRESHOLD)->text().toLatin1().toStdString());
    s.level = TextToDouble(ControlAs<QLineEdit>(IDC_LEVEL)->text().toLatin1().toStdString());
    s.Save(CurrentProfile());
    hide();
    // The dialog deletes itself, so no caller may keep its pointer after Close.
    deleteLater();
}

// Escape and the window's close box close it the way "Close" does.
void CTransferTimeDlg::reject() { OnClose(); }
