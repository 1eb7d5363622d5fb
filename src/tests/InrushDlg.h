#pragma once
// "Configure Inrush Current Test": the final line voltage Vf switched on and
// the turn-on phase angle. Opens with the values last entered (application
// profile section "Inrush", kept as whole numbers); OK checks both ranges
// and remembers them.

#include <QDialog>

#include "tests/BuilderFields.h"
#include "tests/PowerLineBuilders.h"

class CInrushDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInrushDlg(QWidget* parent = nullptr);

    void accept() override;
    const InrushParams& Params() const { return m_params; }

    const BuilderField& VoltageField() const { return m_voltage; }
    const BuilderField& PhaseField() const { return m_phase; }

private:
    InrushParams m_params;
    BuilderField m_voltage;
    BuilderField m_phase;
};
