#include "ui/dialogs/DialogData.h"

#include <QLineEdit>

#include "instrument/AcPowerSource.h"
#include "io/AcSrcException.h"
#include "io/IoStatus.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

namespace {

void Refuse(QLineEdit* field, const std::string& message)
{
    ShowPrompt(message, PromptIcon::Warning);
    field->setFocus();
    field->selectAll();
}

} // namespace

std::string DoubleRangeMessage(double minimum, double maximum)
{
    return Format("Please enter a number between %.*g and %.*g.", 15, minimum, 15, maximum);
}

std::string IntRangeMessage(int minimum, int maximum)
{
    return Format("Please enter an integer between %d and %d.", minimum, maximum);
}

std::string FieldText(double value) { return Format("%.15g", value); }

bool TakeDouble(QLineEdit* field, double minimum, double maximum, double& value)
{
    const double typed = TextToDouble(field->text().toLatin1().toStdString());
    if (!(typed >= minimum && typed <= maximum)) {
        Refuse(field, DoubleRangeMessage(minimum, maximum));
        return false;
    }
    value = typed;
    return true;
}

bool TakeInt(QLineEdit* field, int minimum, int maximum, int& value)
{
    const int typed = TextToInt(field->text().toLatin1().toStdString());
    if (typed < minimum || typed > maximum) {
        Refuse(field, IntRangeMessage(minimum, maximum));
        return false;
    }
    value = typed;
    return true;
}

void ThrowOnTransferFailure(CACPowerSource& source, int status)
{
    if (status != IO_OK && status != SRC_OUT_OF_LIMITS)
        throw CAcSrcException(status, source.Session().GetLastErrorText());
}

void ReportFailure(const char* context)
{
    ToAcSrcException(std::current_exception(), context).ReportError();
}
