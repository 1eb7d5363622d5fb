#pragma once
// Taking typed numbers out of a dialog's fields, the same way in every
// dialog: the whole text must be one finite number ("abc", "12abc" and
// "1e999" are not) within the field's range. Anything else shows the field's
// range message, puts the focus on the field and selects its text, and the
// caller sends nothing.

#include <optional>
#include <string>

class QLineEdit;
class QWidget;

// The field's number, or nothing when its text is not one finite number.
std::optional<double> FieldNumber(const QLineEdit* field);
// Shows the message, then puts the focus on the field (a line edit or a
// spin box) and selects its text.
void RefuseField(QWidget* field, const std::string& message);
// A number within minimum .. maximum, else refused with rangeMessage.
bool TakeNumber(QLineEdit* field, double minimum, double maximum, const std::string& rangeMessage, double& value);
// TakeNumber with the standard range messages below; TakeInt takes whole
// numbers only.
bool TakeDouble(QLineEdit* field, double minimum, double maximum, double& value);
bool TakeInt(QLineEdit* field, int minimum, int maximum, int& value);

// The texts of the range messages.
std::string DoubleRangeMessage(double minimum, double maximum);
std::string IntRangeMessage(int minimum, int maximum);

// A number as the fields show it: reads back as the same double.
std::string FieldText(double value);

class CACPowerSource;

// A setter's status as the dialogs treat it: a failed transfer (anything
// but success and the driver's own limit refusal) is thrown as a
// CAcSrcException with the session's error text.
void ThrowOnTransferFailure(CACPowerSource& source, int status);
// Inside a catch block: the failure with the context in front, in the
// exception's own message box.
void ReportFailure(const char* context);
