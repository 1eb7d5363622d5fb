#pragma once
// "Output Impedance": the programmable output impedance, a real part in ohms
// and a reactive part in henrys, read from the source when the dialog opens
// and sent on OK (the enable last). The source takes no reactive part below
// 20 microhenrys, so a smaller value is sent as 2e-5.

#include <QDialog>

class CACPowerSource;
class CNumericSpin;
class QCheckBox;
class QLineEdit;

class COutputImpedanceDlg : public QDialog {
    Q_OBJECT
public:
    COutputImpedanceDlg(CACPowerSource& source, QWidget* parent = nullptr);

    void accept() override;

    QCheckBox* EnableCheck() const { return m_enable; }
    QLineEdit* RealEdit() const { return m_real; }
    QLineEdit* ReactiveEdit() const { return m_reactive; }
    CNumericSpin* RealSpin() const { return m_realSpin; }
    CNumericSpin* ReactiveSpin() const { return m_reactiveSpin; }

private:
    CACPowerSource& m_source;
    QCheckBox* m_enable;
    QLineEdit* m_real;
    QLineEdit* m_reactive;
    CNumericSpin* m_realSpin;
    CNumericSpin* m_reactiveSpin;
};
