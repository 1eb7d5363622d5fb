#pragma once
// "RTCA / DO-160 Testing Options": the PASS/FAIL criteria of the DO-160
// run. Automatic criteria judge a test by the change of the equipment's input
// power (at most a percentage of the starting power, which must reach a
// minimum); manual criteria ask the operator after each test.
//
// OK checks the four fields in a fixed order and stops at the first value
// out of range, with the focus on it; the values of the fields checked
// before it are already taken.

#include <QDialog>

class CACPowerSource;
class QLineEdit;
class QRadioButton;

class CDo160OptionsDlg : public QDialog {
    Q_OBJECT
public:
    CDo160OptionsDlg(CACPowerSource& source, QWidget* parent = nullptr);

    // Filled by the caller before exec(), read after OK.
    bool m_automatic = true;
    double m_acPercent = 5.0;
    double m_dcPercent = 5.0;
    double m_acMinPower = 10.0;
    double m_dcMinPower = 10.0;

    double AcPowerMax() const { return m_acPowerMax; }
    double DcPowerMax() const { return m_dcPowerMax; }
    // Shows the stored values; called by exec() through showEvent.
    void ShowValues();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnCriteria(bool automatic);
    // Reads one field; false (message shown, focus on it) when out of range.
    bool TakeField(QLineEdit* field, double minimum, double maximum, const char* name, double& value);

    CACPowerSource& m_source;
    double m_acPowerMax = 1000;
    double m_dcPowerMax = 1000;
    QRadioButton* m_automaticButton = nullptr;
    QRadioButton* m_manualButton = nullptr;
    QLineEdit* m_acPercentField = nullptr;
    QLineEdit* m_acMinPowerField = nullptr;
    QLineEdit* m_dcPercentField = nullptr;
    QLineEdit* m_dcMinPowerField = nullptr;
};
