#pragma once
// The rows of the power-line builder dialogs: a label, a number field with
// its CNumericSpin, and the unit. Values are shown with up to 15 significant
// digits and taken back with the field's range check (the range message,
// the focus on the field, nothing taken).

#include <QString>

#include "tests/PowerLineBuilders.h"

class CNumericSpin;
class QGridLayout;
class QLineEdit;
class QWidget;

struct BuilderField {
    QLineEdit* edit = nullptr;
    CNumericSpin* spin = nullptr;

    void Show(double value) const;
    bool Take(const FieldRange& range, double& value) const;
};

// Adds the row at row of layout; the spin keeps its default range and step.
BuilderField AddBuilderField(QGridLayout* layout, int row, const QString& label, const QString& unit,
                             QWidget* parent);
// Adds OK and Cancel in a row of their own, wired to the dialog.
void AddOkCancel(QGridLayout* layout, int row, int columnSpan, class QDialog* dialog);
