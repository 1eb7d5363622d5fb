// The numeric spin button: stepping the buddy's number in real units with
// the arrows and the keyboard, clamping, the "%#.*g" text and the setters.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <optional>

#include "GuiTestApplication.h"
#include "ui/controls/NumericSpin.h"

namespace {

class NumericSpin : public testing::Test {
protected:
    // Both widgets are children of parent, so they are deleted with the fixture.
    NumericSpin()
    {
        spin = new CNumericSpin(&parent);
        edit = new QLineEdit(&parent);
        spin->SetBuddy(edit);
    }

    enum class Press { UpArrow, DownArrow, UpKey, DownKey };

    void Do(Press press) { Do(*spin, press); }
    // The arrows are clicked on the target spin, but the keys always go to the fixture's edit,
    // which the target must have as its buddy to react.
    void Do(CNumericSpin& target, Press press)
    {
        switch (press) {
        case Press::UpArrow: QTest::mouseClick(target.UpArrow(), Qt::LeftButton); break;
        case Press::DownArrow: QTest::mouseClick(target.DownArrow(), Qt::LeftButton); break;
        case Press::UpKey: QTest::keyClick(edit, Qt::Key_Up); break;
        case Press::DownKey: QTest::keyClick(edit, Qt::Key_Down); break;
        }
    }

    // The application before any widget.
    QApplication& application = GuiTestApplication();
    QWidget parent;
    CNumericSpin* spin;
    QLineEdit* edit;
};

TEST_F(NumericSpin, StepsClampsAndWritesSignificantDigits)
{
    struct Case {
        const char* name;
        const char* start;
        Press press;
        std::optional<std::pair<double, double>> range;
        double step;
        int digits;
        const char* expected;
    };
    // The defaults are a step of 0.01 and 4 significant digits written with "%#.*g": 1 up gives
    // 1.010, and 0 down gives -0.01000. A step of 5 from 120 with 2 digits gives 125, written
    // 1.2e+02. 50 down by 1 is 49, still above 10, so it is clamped to 10.00.
    const Case cases[] = {
        {"defaults, up from 1", "1", Press::UpArrow, {}, 0, 0, "1.010"},
        {"defaults, down from 0", "0", Press::DownArrow, {}, 0, 0, "-0.01000"},
        {"Up key as the up arrow", "1", Press::UpKey, {}, 0, 0, "1.010"},
        {"Down key as the down arrow", "0", Press::DownKey, {}, 0, 0, "-0.01000"},
        {"text that is no number is 0", "volts", Press::UpArrow, {}, 0, 0, "0.01000"},
        {"empty text is 0", "", Press::DownArrow, {}, 0, 0, "-0.01000"},
        {"leading number read, rest ignored", "  2.5 V", Press::UpArrow, {}, 0.5, 0, "3.000"},
        {"clamped to the maximum", "9.8", Press::UpArrow, std::pair{0.0, 10.0}, 0.5, 0, "10.00"},
        {"clamped to the minimum", "0.2", Press::DownArrow, std::pair{0.0, 10.0}, 0.5, 0, "0.000"},
        {"typed value above the maximum comes back to it", "50", Press::DownArrow, std::pair{0.0, 10.0}, 1, 0,
         "10.00"},
        {"step in real units, 2 digits", "120", Press::UpArrow, {}, 5, 2, "1.2e+02"},
        {"6 digits", "120", Press::DownArrow, {}, 0.25, 6, "119.750"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control each time, so the defaults are the constructor's.
        spin->SetBuddy(nullptr);
        CNumericSpin fresh(&parent);
        fresh.SetBuddy(edit);
        if (c.range)
            fresh.SetRange(c.range->first, c.range->second);
        // A zero in the case keeps the constructor's default, so the setter is not called.
        if (c.step)
            fresh.SetStep(c.step);
        if (c.digits)
            fresh.SetDigits(c.digits);
        edit->setText(QString::fromLatin1(c.start));
        Do(fresh, c.press);
        EXPECT_EQ(edit->text().toStdString(), c.expected);
    }
}

TEST_F(NumericSpin, NonPositiveDigitCountsAreIgnored)
{
    for (const int digits : {0, -3}) {
        SCOPED_TRACE(digits);
        spin->SetDigits(digits);
        // Both 0 and -3 leave the digit count at 4.
        EXPECT_EQ(spin->Digits(), 4);
        edit->setText("2.5");
        spin->SetStep(0);
        // With a zero step the value stays 2.5, so the text shows only the four significant
        // digits.
        spin->OnDeltaPos(-1);
        EXPECT_EQ(edit->text().toStdString(), "2.500");
    }
}

TEST_F(NumericSpin, ReportsEachStepButNotAsTyping)
{
    QSignalSpy stepped(spin, &CNumericSpin::Stepped);
    QSignalSpy typed(edit, &QLineEdit::textEdited);
    // setText is not a user edit, so textEdited stays silent. Stepped fires once for the arrow and
    // once for the key, taking 1 to 1.020.
    edit->setText("1");
    Do(Press::UpArrow);
    Do(Press::UpKey);
    EXPECT_EQ(stepped.count(), 2);
    EXPECT_EQ(typed.count(), 0);
    EXPECT_EQ(edit->text().toStdString(), "1.020");
}

TEST_F(NumericSpin, OtherKeysReachTheBuddyAndADisabledSpinDoesNotStep)
{
    edit->setText("1");
    // Moves the cursor to the end without selecting, so the typed 5 is appended.
    edit->end(false);
    QTest::keyClicks(edit, "5");
    EXPECT_EQ(edit->text().toStdString(), "15");
    spin->setEnabled(false);
    // A disabled spin leaves the text unchanged on the Up key.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text().toStdString(), "15");
}

TEST_F(NumericSpin, WithoutBuddyNothingHappens)
{
    spin->SetBuddy(nullptr);
    edit->setText("1");
    QSignalSpy stepped(spin, &CNumericSpin::Stepped);
    // Without a buddy there is no text to step, so neither the call nor the key changes anything
    // or emits Stepped.
    spin->OnDeltaPos(-1);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text().toStdString(), "1");
    EXPECT_EQ(stepped.count(), 0);
}

} // namespace

namespace {

// A dialog may destroy the field before its spin; the spin's keyboard filter
// then sees the field's last events while it is no longer a line edit.
TEST(NumericSpinLifetime, BuddyDestroyedBeforeTheSpin)
{
    GuiTestApplication();
    QWidget parent;
    auto* edit = new QLineEdit(&parent);
    auto* spin = new CNumericSpin(&parent);
    spin->SetBuddy(edit);
    parent.show();
    delete edit;
    // Deleting the edit clears the spin's buddy, so the spin keeps no pointer to the destroyed
    // field.
    EXPECT_EQ(spin->Buddy(), nullptr);
}

} // namespace
