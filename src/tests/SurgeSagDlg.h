#pragma once
// "Create Surge Sag": the surge or sag level Vs and the times T1 (ramp to
// Vs), T2 (hold) and T3 (ramp back), with a picture of the three. Opens with
// the values last entered (application profile section "SurgeSag"); OK
// checks every field's range and remembers the values.

#include <QDialog>

#include "tests/BuilderFields.h"
#include "tests/PowerLineBuilders.h"

class CSurgeSagDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSurgeSagDlg(QWidget* parent = nullptr);

    void accept() override;
    const SurgeSagParams& Params() const { return m_params; }

    const BuilderField& VoltageField() const { return m_voltage; }
    const BuilderField& T1Field() const { return m_t1; }
    const BuilderField& T2Field() const { return m_t2; }
    const BuilderField& T3Field() const { return m_t3; }

private:
    SurgeSagParams m_params;
    BuilderField m_voltage;
    BuilderField m_t1;
    BuilderField m_t2;
    BuilderField m_t3;
};
