// The waveform editor on a simulated document: the modifiers, New with its
// shapes and range checks, display and edit modes, sketching and Undo, the
// table editor, the cursor, zoom, the open/save flow with the options of the
// file dialog, and the question before a changed waveform is dropped.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "app/AcSrcApp.h"
#include "app/KestrixDoc.h"
#include "app/MainFrame.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "platform/Format.h"
#include "ui/controls/UpDownButton.h"
#include "ui/grid/WaveGridWnd.h"
#include "waveform/DualOpenDialog.h"
#include "waveform/NewWaveformDlg.h"
#include "waveform/WaveTableDlg.h"
#include "waveform/WaveformConversion.h"
#include "waveform/WaveformEditorDlg.h"
#include "waveform/WaveformFile.h"

namespace {

// Asked on close or New while the waveform has unsaved changes; the tests count how often it
// appears.
constexpr const char* kAskToSave = "The waveform has changed. Do you want to save it?";

// Runs action on the modal dialog of type D once it is open.
template <class D>
void WhenOpen(std::function<void(D&)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

// Clicks Ok in the first button box found, so the dialog's own checks on Ok run as they would for
// the user.
void ClickOk(QDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

class WaveformEditor : public testing::Test {
protected:
    // The member document, built on a simulator, exists before the editor is constructed on it.
    WaveformEditor()
    {
        GuiTestApplication();
        m_editor = std::make_unique<CWaveformEditorDlg>(m_doc);
    }

    // Types text over the field's contents and presses Enter.
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // shape is the New dialog's list index. With a parameter, Ok is clicked once; if the dialog is
    // still visible the value was refused, so the prompts shown since shownBefore go to refusals
    // and 50 is entered, which the second Ok accepts. Without a parameter the dialog's field is
    // left as it is. For example, NewShape(3, "60") gets 60 refused and makes a 50 % pulse.
    void NewShape(int shape, const char* parameter = nullptr, std::vector<std::string>* refusals = nullptr)
    {
        const size_t shownBefore = m_prompt.Messages().size();
        WhenOpen<CNewWaveformDlg>([this, shape, parameter, refusals, shownBefore](CNewWaveformDlg& dialog) {
            dialog.ShapeList()->setCurrentIndex(shape);
            if (parameter) {
                dialog.ParameterEdit()->setText(QString::fromLatin1(parameter));
                ClickOk(dialog);
                if (dialog.isVisible()) {
                    if (refusals) {
                        const std::vector<std::string> texts = m_prompt.Texts();
                        refusals->assign(texts.begin() + static_cast<long>(shownBefore), texts.end());
                    }
                    dialog.ParameterEdit()->setText(QStringLiteral("50"));
                }
            }
            ClickOk(dialog);
        });
        m_editor->OnNew();
    }
    static double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    // Copied into a std::vector so it compares directly with ShownValues() and saved copies.
    std::vector<double> Samples() const
    {
        return {m_editor->Data().samples.begin(), m_editor->Data().samples.end()};
    }
    // A mouse event on the chart area, as the window system sends it.
    void Mouse(QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pt), m_editor->ChartArea()->mapToGlobal(QPointF(pt)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(m_editor->ChartArea(), &event);
    }
    // Uses the chart's present pixel mapping, so it is meaningful only after the chart has been
    // laid out and drawn.
    QPoint At(double x, double y) { return {m_editor->Chart().XToPixel(x), m_editor->Chart().YToPixel(y)}; }
    // A fixed size, a wait for exposure and a repaint give the chart a pixel mapping before At is
    // used.
    void ShowEditor()
    {
        m_editor->resize(900, 600);
        m_editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        m_editor->ChartArea()->repaint();
    }

    ScopedScriptedPrompt m_prompt;
    CKestrixDoc m_doc{[](bool) { return std::make_unique<CACPowerSourceSimulator>(); }};
    std::unique_ptr<CWaveformEditorDlg> m_editor;
};

TEST_F(WaveformEditor, StartsWithASineInBothForms)
{
    const WaveformData& data = m_editor->Data();
    // Sample 256 is a quarter period, the sine's peak; amplitudes[1] is the fundamental, 1 for a
    // pure sine.
    EXPECT_DOUBLE_EQ(data.samples[256], 1);
    EXPECT_DOUBLE_EQ(data.amplitudes[1], 1);
    EXPECT_EQ(m_editor->Chart().GetTitle(), "Arbitrary Waveform");
    EXPECT_EQ(m_editor->Chart().GetAxisText(0), "Samples");
    // Read-outs are eight characters wide: clip with one decimal, the sample number with none.
    EXPECT_EQ(m_editor->ClipEdit()->text().toStdString(), "   100.0");
    EXPECT_EQ(m_editor->SampleEdit()->text().toStdString(), "       1");
    EXPECT_EQ(m_editor->SampleLabel()->text().toStdString(), "Sample #");
    EXPECT_TRUE(m_editor->EditVoltageRadio()->isChecked());
    EXPECT_FALSE(m_editor->IsChanged());
    EXPECT_EQ(m_editor->ShownValues(), Samples());
}

TEST_F(WaveformEditor, ModifiersChangeWhatIsShownNotTheData)
{
    struct Case {
        const char* scale;
        const char* clip;
        double top;
    };
    // Clip is relative to the scaled peak.
    const Case cases[] = {{"100", "50", 0.5}, {"200", "100", 2}, {"200", "50", 1}, {"50", "150", 0.5}};
    const std::vector<double> sine = Samples();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + " / " + c.clip);
        Type(m_editor->ScaleEdit(), c.scale);
        Type(m_editor->ClipEdit(), c.clip);
        const std::vector<double> shown = m_editor->ShownValues();
        // The top is scale/100 times the lesser of 1 and clip/100: 200 and 50 give 2 × 0.5 = 1,
        // while 50 and 150 leave the peak at 0.5, unclipped.
        EXPECT_DOUBLE_EQ(Max(shown), c.top);
        EXPECT_DOUBLE_EQ(Min(shown), -c.top);
        // Only the display changes, yet the modifier values alone make the waveform count as
        // changed.
        EXPECT_EQ(Samples(), sine);
        EXPECT_TRUE(m_editor->IsChanged());
    }
    // Clipped at 50 %: the top is flat over the middle of the half period.
    Type(m_editor->ScaleEdit(), "100");
    Type(m_editor->ClipEdit(), "50");
    const std::vector<double> shown = m_editor->ShownValues();
    // Every sample at or above 0.5 becomes exactly 0.5 and none below does, so the two counts
    // agree.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0.5),
              std::count_if(sine.begin(), sine.end(), [](double s) { return s >= 0.5; }));
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(WaveformEditor, TypedValuesOutOfRangeAreRefusedAndNothingApplied)
{
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* message;
        const char* shown;
    };
    // The limits are 0 to 150 for clip, 0 to 200 for scale and 0 to 100 for noise. "nan" and text
    // with trailing letters fail the same check, the field gets its previous value back and
    // nothing counts as changed, so each case starts from the defaults.
    const Case cases[] = {
        {m_editor->ClipEdit(), "151", "Please enter a number between 0 and 150.", "   100.0"},
        {m_editor->ScaleEdit(), "200.5", "Please enter a number between 0 and 200.", "   100.0"},
        {m_editor->NoiseEdit(), "-1", "Please enter a number between 0 and 100.", "     0.0"},
        {m_editor->NoiseEdit(), "nan", "Please enter a number between 0 and 100.", "     0.0"},
        // Text that is not a number is refused like a number out of range.
        {m_editor->ScaleEdit(), "abc", "Please enter a number between 0 and 200.", "   100.0"},
        {m_editor->ClipEdit(), "12abc", "Please enter a number between 0 and 150.", "   100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t shown = m_prompt.Messages().size();
        Type(c.edit, c.typed);
        ASSERT_EQ(m_prompt.Messages().size(), shown + 1);
        EXPECT_EQ(m_prompt.Messages().back().text, c.message);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
        EXPECT_EQ(m_editor->ShownValues(), Samples());
        EXPECT_FALSE(m_editor->IsChanged());
    }
}

TEST_F(WaveformEditor, ModifierSpinsStepByATenthWithinTheirLimits)
{
    struct Case {
        CUpDownButton* spin;
        QLineEdit* edit;
        int clicks;
        bool up;
        const char* shown;
    };
    // Each click moves a tenth: clip 100 down three times is 99.7, noise at 0 stays 0.0 going down
    // and reaches 0.2 after two clicks up, and scale goes to 100.1.
    const Case cases[] = {
        {m_editor->ClipSpin(), m_editor->ClipEdit(), 3, false, "    99.7"},
        {m_editor->NoiseSpin(), m_editor->NoiseEdit(), 2, false, "     0.0"},
        {m_editor->NoiseSpin(), m_editor->NoiseEdit(), 2, true, "     0.2"},
        {m_editor->ScaleSpin(), m_editor->ScaleEdit(), 1, true, "   100.1"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.clicks; ++i)
            QTest::mouseClick(c.up ? c.spin->UpArrow() : c.spin->DownArrow(), Qt::LeftButton);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
    }
    EXPECT_DOUBLE_EQ(m_editor->Data().clipLevel, 99.7);
    EXPECT_DOUBLE_EQ(m_editor->Data().noise, 0.2);
    EXPECT_TRUE(m_editor->IsChanged());
    // Clip stops at 150.
    Type(m_editor->ClipEdit(), "149.95");
    QTest::mouseClick(m_editor->ClipSpin()->UpArrow(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(m_editor->Data().clipLevel, 150);
}

TEST_F(WaveformEditor, NewMakesTheChosenShapeAndChecksItsParameter)
{
    std::vector<std::string> refusals;
    NewShape(3, "60", &refusals); // Pulse: 60 % is refused, then 50 %
    EXPECT_EQ(refusals, std::vector<std::string>{"Please enter a number between 0.001 and 50."});
    // A 50 % pulse is +1 over the first 512 samples and -1 over the rest.
    std::vector<double> square(1024, 1.0);
    std::fill(square.begin() + 512, square.end(), -1.0);
    EXPECT_EQ(Samples(), square);
    // New leaves the waveform unchanged and puts the cursor back at sample 1.
    EXPECT_FALSE(m_editor->IsChanged());
    EXPECT_EQ(m_editor->Chart().GetCursor(), 1);

    NewShape(4, "2"); // Stepped sine, 2 steps
    std::vector<double> levels = Samples();
    // Sorting and removing duplicates leaves the distinct levels; two steps give -1, 0 and 1.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    EXPECT_EQ(levels, (std::vector<double>{-1, 0, 1}));

    refusals.clear();
    NewShape(4, "1", &refusals);
    EXPECT_EQ(refusals, std::vector<std::string>{"Please enter a number between 2 and 50."});
    refusals.clear();
    // Trailing letters fail the range check like the 1 before it.
    NewShape(4, "12abc", &refusals);
    EXPECT_EQ(refusals, std::vector<std::string>{"Please enter a number between 2 and 50."});
}

TEST_F(WaveformEditor, NewDialogShowsTheParameterFieldForPulseAndSteppedSineOnly)
{
    CNewWaveformDlg dialog;
    struct Case {
        int shape;
        const char* label; // none: hidden
    };
    // Only the pulse (3) and the stepped sine (4) show the parameter, each with its own label.
    const Case cases[] = {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, "Duty Cycle"}, {4, "Number of Steps"}};
    // Shown so that isVisible() reports on the parameter field itself, since Qt counts a child as
    // hidden while its window is.
    dialog.show();
    EXPECT_EQ(dialog.ShapeList()->currentText().toStdString(), "Sine");
    EXPECT_EQ(dialog.ParameterEdit()->text().toStdString(), "25");
    for (const Case& c : cases) {
        dialog.ShapeList()->setCurrentIndex(c.shape);
        EXPECT_EQ(dialog.ParameterEdit()->isVisible(), c.label != nullptr) << c.shape;
        if (c.label) {
            EXPECT_EQ(dialog.ParameterLabel()->text().toStdString(), c.label);
        }
    }
}

TEST_F(WaveformEditor, DisplaySwitchConvertsOnlyWhenLeavingTheEditedForm)
{
    NewShape(2); // square, in both forms
    const std::vector<double> square = Samples();

    // Voltage edit mode: the samples survive the round trip as they are.
    m_editor->DisplayHarmonicsRadio()->click();
    // In the harmonics display there are 50 bars and the sample read-out becomes a harmonic
    // number; the voltage-only modifiers and the degrees option are disabled, and the phase
    // read-out is shown.
    EXPECT_EQ(m_editor->Chart().GetCount(), 50);
    EXPECT_EQ(m_editor->Chart().GetPlotStyle(), CPlotChart::STYLE_BARS);
    EXPECT_EQ(m_editor->Chart().GetAxisText(0), "Harmonic Number");
    EXPECT_EQ(m_editor->SampleLabel()->text().toStdString(), "Harmonic #");
    EXPECT_FALSE(m_editor->ClipEdit()->isEnabled());
    EXPECT_FALSE(m_editor->NoiseSpin()->isEnabled());
    EXPECT_FALSE(m_editor->DegreesRadio()->isEnabled());
    EXPECT_TRUE(m_editor->ScaleEdit()->isEnabled());
    EXPECT_FALSE(m_editor->PhaseEdit()->isHidden());
    EXPECT_FALSE(m_editor->LevelEdit()->isEnabled()); // display differs from the edit mode
    // In voltage edit mode the harmonics display is only a view, so coming back leaves the samples
    // untouched.
    m_editor->DisplayVoltageRadio()->click();
    EXPECT_EQ(Samples(), square);
    EXPECT_TRUE(m_editor->PhaseEdit()->isHidden());
    EXPECT_EQ(m_editor->Chart().GetPlotStyle(), CPlotChart::STYLE_LINES);

    // Harmonics edit mode: the samples are rebuilt from 50 harmonics and
    // normalised.
    m_editor->EditHarmonicsRadio()->click();
    m_editor->DisplayHarmonicsRadio()->click();
    m_editor->DisplayVoltageRadio()->click();
    // The expectation runs the same HarmonicsToSamples on the editor's own data, so equality is
    // exact. Fifty harmonics do not reproduce the square's steps, and normalising keeps the peak
    // between 0.9 and 1.
    WaveformData expected = m_editor->Data();
    HarmonicsToSamples(expected);
    EXPECT_EQ(Samples(), std::vector<double>(expected.samples.begin(), expected.samples.end()));
    EXPECT_NE(Samples(), square);
    EXPECT_LE(Max(Samples()), 1.0);
    EXPECT_GT(Max(Samples()), 0.9);
}

TEST_F(WaveformEditor, SketchDragChangesSamplesAndUndoRestoresThem)
{
    ShowEditor();
    const std::vector<double> sine = Samples();
    // Pressed at sample 100 and dragged in steps of 4 samples to 300, at level 0.8.
    Mouse(QEvent::MouseButtonPress, At(100, 0), Qt::LeftButton, Qt::LeftButton);
    for (int x = 100; x <= 300; x += 4)
        Mouse(QEvent::MouseMove, At(x, 0.8), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(300, 0.8), Qt::LeftButton, Qt::NoButton);

    EXPECT_TRUE(m_editor->IsChanged());
    // The 0.02 tolerance allows for pixel rounding; sample 600, outside the drag, must be exactly
    // as before.
    EXPECT_NEAR(m_editor->Data().samples[200], 0.8, 0.02);
    EXPECT_NEAR(m_editor->Data().samples[150], 0.8, 0.02);
    EXPECT_EQ(m_editor->Data().samples[600], sine[600]);
    // The cursor's point fills the read-outs.
    const int cursor = m_editor->Chart().GetCursor();
    EXPECT_NEAR(cursor, 300, 3);
    EXPECT_EQ(m_editor->SampleEdit()->text().toStdString(), Format("%8.*f", 0, double(cursor)));
    EXPECT_EQ(m_editor->LevelEdit()->text().toStdString(),
              Format("%8.*f", 3, m_editor->Data().samples[static_cast<size_t>(cursor)]));

    // Undo restores both the stored samples and what the chart shows.
    m_editor->OnUndo();
    EXPECT_EQ(Samples(), sine);
    EXPECT_EQ(m_editor->ShownValues(), sine);
}

TEST_F(WaveformEditor, ChartDoesNotEditInADisplayOtherThanTheEditMode)
{
    ShowEditor();
    // The display is harmonics while the edit mode is still voltage; the repaint gives the bar
    // chart its pixel mapping before At is used.
    m_editor->DisplayHarmonicsRadio()->click();
    m_editor->ChartArea()->repaint();
    const auto amplitudes = m_editor->Data().amplitudes;
    Mouse(QEvent::MouseButtonPress, At(3, 0.1), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(3, 0.5), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(3, 0.5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m_editor->Data().amplitudes, amplitudes);
    EXPECT_FALSE(m_editor->IsChanged());

    // Harmonics edit mode: a bar drag sets that harmonic.
    m_editor->EditHarmonicsRadio()->click();
    Mouse(QEvent::MouseButtonPress, At(3, 0.1), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(3, 0.5), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(3, 0.5), Qt::LeftButton, Qt::NoButton);
    // The 0.01 tolerance allows for pixel rounding.
    EXPECT_NEAR(m_editor->Data().amplitudes[3], 0.5, 0.01);
    EXPECT_TRUE(m_editor->IsChanged());
}

TEST_F(WaveformEditor, TableEditorShowsTheEditedFormAndWritesBack)
{
    // Cursor at 700, so the table opens with row 700 current.
    Type(m_editor->SampleEdit(), "700");
    ASSERT_EQ(m_editor->Chart().GetCursor(), 700);
    WhenOpen<CWaveTableDlg>([](CWaveTableDlg& dialog) {
        CWaveGridWnd* grid = dialog.Grid();
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Waveform Table Editor");
        EXPECT_EQ(grid->rowCount(), 1024);
        EXPECT_EQ(grid->columnCount(), 1);
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "Amplitude");
        EXPECT_EQ(grid->currentRow(), 700);
        EXPECT_EQ(grid->CellText(256, 0).toStdString(), "1.0000");
        EXPECT_EQ(grid->CellText(768, 0).toStdString(), "-1.0000");
        grid->SetCellText(5, 0, QStringLiteral("0.1234"));
        // Text that is not a number is stored as 0 when Ok is clicked.
        grid->SetCellText(6, 0, QStringLiteral("volts"));
        ClickOk(dialog);
    });
    m_editor->OnEditTable();
    // The comparison is exact: the typed "0.1234" is the value stored, with no rounding through
    // the four-decimal display.
    EXPECT_EQ(m_editor->Data().samples[5], 0.1234);
    EXPECT_EQ(m_editor->Data().samples[6], 0);
    EXPECT_EQ(m_editor->ShownValues()[5], 0.1234);

    // Harmonics: rows 0 to 49, amplitude and phase; the samples follow.
    m_editor->EditHarmonicsRadio()->click();
    WhenOpen<CWaveTableDlg>([](CWaveTableDlg& dialog) {
        CWaveGridWnd* grid = dialog.Grid();
        EXPECT_EQ(grid->rowCount(), 50);
        EXPECT_EQ(grid->columnCount(), 2);
        EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Phase");
        EXPECT_EQ(grid->verticalHeaderItem(49)->text().toStdString(), "49");
        EXPECT_EQ(grid->CellText(1, 0).toStdString(), "1.0000");
        grid->SetCellText(1, 0, QStringLiteral("0"));
        // Harmonic 1 is zeroed and harmonic 3 is set to amplitude 2, phase 0. That leaves sin(3x)
        // at twice its height, which normalising brings down to a peak of 1.
        grid->SetCellText(3, 0, QStringLiteral("2"));
        grid->SetCellText(3, 1, QStringLiteral("0"));
        ClickOk(dialog);
    });
    m_editor->OnEditTable();
    EXPECT_EQ(m_editor->Data().amplitudes[3], 2);
    // sin(3x), normalised to a peak of 1.
    for (const int k : {0, 85, 100, 512, 700})
        EXPECT_NEAR(m_editor->Data().samples[static_cast<size_t>(k)], std::sin(3 * 6.283185307178 * k / 1024), 1e-6)
            << k;

    // Cancel changes nothing.
    const WaveformData before = m_editor->Data();
    WhenOpen<CWaveTableDlg>([](CWaveTableDlg& dialog) {
        dialog.Grid()->SetCellText(1, 0, QStringLiteral("5"));
        // The grid change is dropped with the dialog.
        dialog.reject();
    });
    m_editor->OnEditTable();
    EXPECT_EQ(m_editor->Data(), before);
}

TEST_F(WaveformEditor, CursorFollowsSampleNumberInSamplesAndDegrees)
{
    // The sample number starts at 1, so one step up puts the cursor at 2.
    QTest::mouseClick(m_editor->SampleSpin()->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(m_editor->Chart().GetCursor(), 2);
    m_editor->DegreesRadio()->click();
    EXPECT_EQ(m_editor->Chart().GetAxisText(0), "Phase (Degs)");
    // In degrees, sample 2 reads 2 × 360 / 1024 = 0.703, shown as 0.70; typing 90 gives 90 × 1024
    // / 360 = 256, the sine's peak.
    EXPECT_EQ(m_editor->SampleEdit()->text().toStdString(), "    0.70");
    Type(m_editor->SampleEdit(), "90");
    EXPECT_EQ(m_editor->Chart().GetCursor(), 256);
    EXPECT_EQ(m_editor->SampleEdit()->text().toStdString(), "   90.00");
    EXPECT_EQ(m_editor->LevelEdit()->text().toStdString(), "   1.000");
    // Limited to the last sample.
    Type(m_editor->SampleEdit(), "720");
    // 720 degrees would be sample 2048, past the end, so the cursor stops at 1023 and the up arrow
    // cannot move it further.
    EXPECT_EQ(m_editor->Chart().GetCursor(), 1023);
    QTest::mouseClick(m_editor->SampleSpin()->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(m_editor->Chart().GetCursor(), 1023);
    // The harmonics display shows the cursor harmonic's phase.
    m_editor->DisplayHarmonicsRadio()->click();
    // In the harmonics display the sample field takes a harmonic number; the level shows that
    // harmonic's amplitude and the phase field its phase, with two decimals.
    Type(m_editor->SampleEdit(), "1");
    EXPECT_EQ(m_editor->LevelEdit()->text().toStdString(), "   1.000");
    EXPECT_EQ(m_editor->PhaseEdit()->text().toStdString(), Format("%8.2f", m_editor->Data().phases[1]));
}

TEST_F(WaveformEditor, ZoomInWaitsForAClickAndASecondZoomInCancels)
{
    ShowEditor();
    // An immediately invoked lambda that collects the context menu's action texts.
    const QStringList items = [&] {
        QStringList texts;
        for (QAction* action : m_editor->ContextMenu()->actions())
            texts << action->text();
        return texts;
    }();
    EXPECT_EQ(items, (QStringList{"Zoom In", "Zoom Out", "AutoScale"}));
    m_editor->OnZoomIn();
    EXPECT_TRUE(m_editor->IsZoomMode());
    m_editor->OnZoomIn();
    EXPECT_FALSE(m_editor->IsZoomMode());

    m_editor->OnZoomIn();
    const std::vector<double> before = Samples();
    // A press and release at the centre zooms in by two, halving the x span to about 512, and ends
    // zoom mode without touching the samples.
    Mouse(QEvent::MouseButtonPress, At(512, 0), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(512, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(m_editor->IsZoomMode());
    double xMin, xMax, yMin, yMax;
    m_editor->Chart().GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMax - xMin, 512, 1);
    EXPECT_EQ(Samples(), before); // a zoom click does not edit
    // AutoScale widens the view back past 1000 samples.
    m_editor->OnAutoScale();
    m_editor->Chart().GetView(xMin, xMax, yMin, yMax);
    EXPECT_GT(xMax - xMin, 1000);

    // A click outside the plot, or Escape, ends zoom mode without zooming
    // (and Escape does not close the editor then).
    m_editor->OnZoomIn();
    Mouse(QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(m_editor->IsZoomMode());
    m_editor->OnZoomIn();
    QTest::keyClick(m_editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_editor->IsZoomMode());
    EXPECT_TRUE(m_editor->isVisible());
    double after[4];
    m_editor->Chart().GetView(after[0], after[1], after[2], after[3]);
    // xMax - xMin still holds the span read after AutoScale, so neither way of ending zoom mode
    // changed the view.
    EXPECT_EQ(after[1] - after[0], xMax - xMin);
}

// The file dialog's answers, in place of the user.
struct ScriptedChooser {
    // Answers are used front first, one per call.
    std::vector<DualFileChoice> answers;
    std::vector<std::pair<bool, std::string>> asked; // save?, proposed path
    // Each call is recorded in asked; with no answers left it returns false, as a cancelled file
    // dialog would, and leaves choice untouched.
    bool operator()(bool save, const QString& proposed, DualFileChoice& choice)
    {
        asked.emplace_back(save, proposed.toStdString());
        if (answers.empty())
            return false;
        choice = answers.front();
        answers.erase(answers.begin());
        return true;
    }
};

class WaveformEditorFiles : public WaveformEditor {
protected:
    WaveformEditorFiles()
    {
        // Opens and saves take their file and options from m_chooser, not from a real dialog.
        m_editor->SetFileChooser([this](bool save, const QString& proposed, DualFileChoice& choice) {
            return m_chooser(save, proposed, choice);
        });
    }
    // Type 1 goes with .wfm files here; 2 and 3 are the text types, whose voltage/harmonics and
    // tab/comma options the last test shows enabled.
    static DualFileChoice Choice(const char* path, int type, bool voltage = true, bool tab = true)
    {
        return {QString::fromLatin1(path), type, voltage, tab};
    }
    // Relative paths, the saved files included, land in this scoped directory.
    ScopedWorkingDirectory m_folder;
    ScriptedChooser m_chooser;
};

TEST_F(WaveformEditorFiles, HarmonicsSavedWithCommasReadBackWithTheSameOptions)
{
    NewShape(1); // triangle
    const WaveformData triangle = m_editor->Data();
    // Type 2, with harmonics and commas.
    m_chooser.answers = {Choice("tri.txt", 2, false, false)};
    ASSERT_TRUE(m_editor->OnSaveAs());
    // Binary mode keeps the "\r" of each line end, which getline leaves at the end of the first
    // line.
    std::ifstream file("tri.txt", std::ios::binary);
    std::string first;
    std::getline(file, first);
    // A harmonics line is the index, then amplitude and phase with four decimals, separated by
    // commas.
    EXPECT_EQ(first, Format("0,%8.4f,%8.4f\r", triangle.amplitudes[0], triangle.phases[0]));
    EXPECT_EQ(m_editor->Chart().GetTitle(), "Arbitrary Waveform (tri.txt)");
    EXPECT_EQ(m_doc.LastWaveformFile(), ""); // only *.wfm files are remembered

    // A sine in harmonics edit mode, so that reading back has something to overwrite.
    NewShape(0);
    m_editor->EditHarmonicsRadio()->click();
    m_chooser.answers = {Choice("tri.txt", 2, false, false)};
    m_editor->OnOpen();
    // Open proposes the editor's present file.
    EXPECT_EQ(m_chooser.asked.back(), (std::pair<bool, std::string>{false, "tri.txt"}));
    // 5e-5 is half a unit of the fourth decimal written to the file.
    for (int n = 0; n < 50; ++n) {
        EXPECT_NEAR(m_editor->Data().amplitudes[static_cast<size_t>(n)], triangle.amplitudes[static_cast<size_t>(n)],
                    5e-5) << n;
        EXPECT_NEAR(m_editor->Data().phases[static_cast<size_t>(n)], triangle.phases[static_cast<size_t>(n)], 5e-5)
            << n;
    }
    // front() in the stream is evaluated only if the expectation fails, when the list is not
    // empty.
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();

    // Read as voltage with tabs, the same file is refused and nothing changes.
    const WaveformData before = m_editor->Data();
    // Voltage and tabs do not fit a comma-separated harmonics file, so the file is refused and the
    // data kept.
    m_chooser.answers = {Choice("tri.txt", 3, true, true)};
    m_editor->OnOpen();
    EXPECT_EQ(m_prompt.Texts(),
              std::vector<std::string>{"The file does not appear to be a valid Waveform Data file. Error  at line 0."});
    EXPECT_EQ(m_editor->Data(), before);
}

TEST_F(WaveformEditorFiles, WaveformFileIsRememberedAndOpenedByTheNextEditor)
{
    // A modifier change and the harmonics display, both of which a later editor must restore.
    Type(m_editor->ScaleEdit(), "150");
    m_editor->DisplayHarmonicsRadio()->click();
    ASSERT_TRUE(m_editor->IsChanged());
    m_chooser.answers = {Choice("wave.wfm", 1)};
    ASSERT_TRUE(m_editor->OnSaveAs());
    EXPECT_FALSE(m_editor->IsChanged());
    EXPECT_EQ(m_editor->FilePath().toStdString(), "wave.wfm");
    // The document keeps the absolute path of the saved .wfm file.
    EXPECT_EQ(m_doc.LastWaveformFile(), (m_folder.Path() / "wave.wfm").string());
    EXPECT_EQ(std::filesystem::file_size("wave.wfm"), 9062u);

    // Save As proposes the present file.
    m_chooser.answers = {};
    // With no answer the chooser cancels and OnSaveAs returns false; asked shows that the present
    // file was proposed.
    EXPECT_FALSE(m_editor->OnSaveAs());
    EXPECT_EQ(m_chooser.asked.back(), (std::pair<bool, std::string>{true, "wave.wfm"}));

    // A new editor on the same document opens the remembered file, restoring the data, scale and
    // display mode, with the file name in the title, and starts unchanged.
    CWaveformEditorDlg next(m_doc);
    EXPECT_EQ(next.Data(), m_editor->Data());
    EXPECT_EQ(next.ScaleEdit()->text().toStdString(), "   150.0");
    EXPECT_TRUE(next.DisplayHarmonicsRadio()->isChecked());
    EXPECT_EQ(next.Chart().GetCount(), 50);
    EXPECT_EQ(next.Chart().GetTitle(), "Arbitrary Waveform (wave.wfm)");
    EXPECT_FALSE(next.IsChanged());

    // A file that is not a waveform: message 1168, the data as they were.
    m_folder.WriteFile("other.wfm", std::string("\x05hello", 6));
    m_chooser.answers = {Choice("other.wfm", 1)};
    const WaveformData before = m_editor->Data();
    m_editor->OnOpen();
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Error, the file does not contain valid Waveform data."});
    EXPECT_EQ(m_editor->Data(), before);
}

TEST_F(WaveformEditorFiles, ChangedWaveformAsksBeforeCloseAndNew)
{
    m_editor->show();
    Type(m_editor->ClipEdit(), "80");
    ASSERT_TRUE(m_editor->IsChanged());

    // Cancel stays; Yes with the file dialog cancelled stays too.
    m_prompt.QueueAnswer(PromptAnswer::Cancel);
    m_editor->reject();
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    m_editor->reject();
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{kAskToSave, kAskToSave}));
    EXPECT_EQ(m_prompt.Messages()[0].buttons, PromptButtons::YesNoCancel);

    // New: Yes saves, then the new shape replaces the data.
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    m_chooser.answers = {Choice("kept.wfm", 1)};
    NewShape(2);
    EXPECT_TRUE(std::filesystem::exists("kept.wfm"));
    EXPECT_EQ(m_editor->Data().samples[700], -1);
    EXPECT_FALSE(m_editor->IsChanged());

    // Not changed: no question. Changed, No: closes.
    m_editor->reject();
    EXPECT_FALSE(m_editor->isVisible());
    m_editor->show();
    Type(m_editor->NoiseEdit(), "5");
    // No closes the editor despite the noise change, without consulting the chooser.
    m_prompt.QueueAnswer(PromptAnswer::No);
    m_editor->reject();
    EXPECT_FALSE(m_editor->isVisible());
    // Four questions: two on the first close attempts, one at New and one on the last close.
    EXPECT_EQ(m_prompt.Texts().size(), 4u);
}

TEST(WaveformEditorCommand, SourceMenuOpensTheEditorOnTheDocument)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder; // no default.set: simulated operation
    // XDG_CONFIG_HOME points at the scoped folder, so the application's settings come from there
    // and not from the user's configuration.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    ScopedScriptedPrompt prompt;
    CAcSrcApp app;
    app.InitInstance({});
    QAction* command = nullptr;
    // The command is found by its text, mnemonic ampersands included, under the top-level Source
    // menu.
    for (QAction* top : app.MainFrame().menuBar()->actions())
        if (top->text() == "&Source" && top->menu())
            for (QAction* action : top->menu()->actions())
                if (action->text() == "Arbitrary &Waveforms...")
                    command = action;
    ASSERT_NE(command, nullptr);
    // No remembered file, so the editor does not open one at start.
    app.Document().SetLastWaveformFile("");
    bool opened = false;
    WhenOpen<CWaveformEditorDlg>([&](CWaveformEditorDlg& editor) {
        opened = true;
        EXPECT_EQ(editor.windowTitle().toStdString(), "Waveform Editor");
        editor.reject(); // unchanged: closes without a question
    });
    // trigger() opens the editor modally; the queued action runs inside its loop and closes it,
    // which lets trigger return.
    command->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST(DualOpenDialog, OptionsPanelIsEnabledOnlyForTheTextTypes)
{
    GuiTestApplication();
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        // Both modes start with voltage and tab checked and three name filters; the text filter's
        // label says Import or Export according to the mode.
        CDualOpenDialog dialog(save, QStringLiteral("Untitled"));
        EXPECT_TRUE(dialog.VoltageRadio()->isChecked());
        EXPECT_TRUE(dialog.TabRadio()->isChecked());
        EXPECT_EQ(dialog.nameFilters().size(), 3);
        EXPECT_EQ(dialog.nameFilters()[1].toStdString(), save ? "Export Text File (*.txt)" : "Import Text File (*.txt)");
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // Ends on type 1 again, checking that the options become disabled again after being
        // enabled.
        for (const int type : {1, 2, 3, 1}) {
            // As the user chooses a type in the dialog's list.
            types->setCurrentIndex(type - 1);
            emit types->activated(type - 1);
            emit types->textActivated(types->itemText(type - 1));
            // FileType() is the list index plus one.
            EXPECT_EQ(dialog.FileType(), type);
            for (QRadioButton* radio : {dialog.VoltageRadio(), dialog.HarmonicsRadio(), dialog.TabRadio(),
                                        dialog.CommaRadio()})
                EXPECT_EQ(radio->isEnabled(), type != 1) << type;
        }
        dialog.SelectFileType(3);
        dialog.HarmonicsRadio()->setChecked(true);
        dialog.CommaRadio()->setChecked(true);
        // Choice() turns Harmonics into voltage false and Comma into tab false; type 3 takes the
        // default suffix prn.
        const DualFileChoice choice = dialog.Choice();
        EXPECT_EQ(choice.fileType, 3);
        EXPECT_FALSE(choice.voltage);
        EXPECT_FALSE(choice.tab);
        EXPECT_EQ(dialog.defaultSuffix().toStdString(), "prn");
    }
}

} // namespace
