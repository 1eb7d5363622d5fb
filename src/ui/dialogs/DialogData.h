#pragma once
// Taking typed numbers out of a dialog's fields: the text is read with
// text-to-double (or text-to-int) and checked against the field's range; a
// value outside it shows the range message, puts the focus on the field and
// selects its text, and the caller sends nothing.

#include <string>

class QLineEdit;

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
