/*
 * Shared helpers for the dialogs. The Take functions parse a field's text, check it against an
 * inclusive range and on failure hand the field to RefuseField. The last two turn a source status
 * or a caught exception into a thrown or shown error.
 */
#include "ui/dialogs/DialogData.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

#include "instrument/AcPowerSource.h"
#include "io/AcSrcException.h"
#include "io/IoStatus.h"
#include "platform/FieldNumber.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

std::optional<double> FieldNumber(const QLineEdit* field)
{
    return ParseFieldNumber(field->text().toLatin1().toStdString());
}

void RefuseField(QWidget* field, const std::string& message)
{
    ShowPrompt(message, PromptIcon::Warning);
    field->setFocus();
    // Focus follows the message box, and selecting the text lets the next keystroke replace the
    // refused entry.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
}

std::string DoubleRangeMessage(double minimum, double maximum)
{
    // Both bounds use up to 15 significant digits, so 0 and 1000 read "between 0 and 1000".
    return Format("Please enter a number between %.*g and %.*g.", 15, minimum, 15, maximum);
}

std::string IntRangeMessage(int minimum, int maximum)
{
    return Format("Please enter an integer between %d and %d.", minimum, maximum);
}

std::string FieldText(double value) { return Format("%.15g", value); }

bool TakeNumber(QLineEdit* field, double minimum, double maximum, const std::string& rangeMessage, double& value)
{
    const std::optional<double> typed = FieldNumber(field);
    // Bounds are inclusive: with 0 .. 1000, both 0 and 1000 are taken. On refusal, value is left
    // untouched.
    if (!typed || *typed < minimum || *typed > maximum) {
        RefuseField(field, rangeMessage);
        return false;
    }
    value = *typed;
    return true;
}

bool TakeDouble(QLineEdit* field, double minimum, double maximum, double& value)
{
    return TakeNumber(field, minimum, maximum, DoubleRangeMessage(minimum, maximum), value);
}

bool TakeInt(QLineEdit* field, int minimum, int maximum, int& value)
{
    const std::optional<int> typed = ParseFieldInteger(field->text().toLatin1().toStdString());
    if (!typed || *typed < minimum || *typed > maximum) {
        RefuseField(field, IntRangeMessage(minimum, maximum));
        return false;
    }
    value = *typed;
    return true;
}

void ThrowOnTransferFailure(CACPowerSource& source, int status)
{
    // SRC_OUT_OF_LIMITS passes as quietly as IO_OK, so a limit refusal can only be seen from the
    // returned status.
    if (status != IO_OK && status != SRC_OUT_OF_LIMITS)
        throw CAcSrcException(status, source.Session().GetLastErrorText());
}

void ReportFailure(const char* context)
{
    // std::current_exception yields the exception being handled, which is why this must run inside
    // a catch block.
    ToAcSrcException(std::current_exception(), context).ReportError();
}
