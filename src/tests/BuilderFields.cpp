/*
 * Builds the rows of the power-line builder dialogs (caption, number field, CNumericSpin and unit
 * in grid columns 0 to 3) and their OK/Cancel row. Show writes a value into the field as text, and
 * Take reads it back through TakeDouble with the range's bounds, so callers stop at the first
 * false.
 */
#include "tests/BuilderFields.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/controls/NumericSpin.h"
#include "ui/dialogs/DialogData.h"

// FieldText's result is read as Latin-1, so it must hold only Latin-1 characters.
void BuilderField::Show(double value) const { edit->setText(QString::fromLatin1(FieldText(value).c_str())); }

bool BuilderField::Take(const FieldRange& range, double& value) const
{
    // Only the range's minimum and maximum are passed on; the caller's value is set or left as
    // TakeDouble decides.
    return TakeDouble(edit, range.minimum, range.maximum, value);
}

BuilderField AddBuilderField(QGridLayout* layout, int row, const QString& label, const QString& unit,
                             QWidget* parent)
{
    BuilderField field;
    // The spin first, so it goes first: it filters its field's events and
    // must not see the field's own destruction.
    field.spin = new CNumericSpin(parent);
    field.edit = new QLineEdit(parent);
    field.edit->setMaximumWidth(110);
    // The spin is tied to the edit field it steps.
    field.spin->SetBuddy(field.edit);
    auto* caption = new QLabel(label, parent);
    // The caption's mnemonic moves the focus to the number field.
    caption->setBuddy(field.edit);
    layout->addWidget(caption, row, 0);
    layout->addWidget(field.edit, row, 1);
    layout->addWidget(field.spin, row, 2);
    layout->addWidget(new QLabel(unit, parent), row, 3);
    return field;
}

void AddOkCancel(QGridLayout* layout, int row, int columnSpan, QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The button box spans columnSpan columns, so it lines up under all four columns of the field
    // rows.
    layout->addWidget(buttons, row, 0, 1, columnSpan);
}
