#pragma once
// "Configure Dropout Test": the number of cycles N to drop out, the dropout
// voltage Vd, the starting phase angle and where the measurement triggers.
// Opens with the values last entered (application profile section
// "Dropout") and always with "Start of dropout"; OK checks every field's
// range and remembers the three numbers.

#include <QDialog>

#include "tests/BuilderFields.h"
#include "tests/PowerLineBuilders.h"

class QRadioButton;

class CDropoutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDropoutDlg(QWidget* parent = nullptr);

    void accept() override;
    const DropoutParams& Params() const { return m_params; }

    const BuilderField& CyclesField() const { return m_cycles; }
    const BuilderField& VoltageField() const { return m_voltage; }
    const BuilderField& PhaseField() const { return m_phase; }
    // "None", "Start of dropout", "End of  Dropout" by DropoutTrigger.
    QRadioButton* TriggerButton(int trigger) const { return m_trigger[trigger]; }

private:
    DropoutParams m_params;
    BuilderField m_cycles;
    BuilderField m_voltage;
    BuilderField m_phase;
    QRadioButton* m_trigger[3] = {};
};
