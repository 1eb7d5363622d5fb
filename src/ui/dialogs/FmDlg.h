#pragma once
// "Frequency Modulation": the source's built-in FM generator. The enable box
// and the arrows send at once; Enter sends both numbers and keeps the dialog
// open (its OK button is hidden); Close sends nothing. An error the source
// reports after a change is shown once.

#include <QDialog>

class CACPowerSource;
class CUpDownButton;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CFmDlg : public QDialog {
    Q_OBJECT
public:
    CFmDlg(CACPowerSource& source, QWidget* parent = nullptr);

    void accept() override;
    void OnEnable();
    void OnDeviationSpin(int delta);
    void OnFrequencySpin(int delta);

    QCheckBox* EnableCheck() const { return m_enable; }
    QLineEdit* FrequencyEdit() const { return m_frequency; }
    QLineEdit* DeviationEdit() const { return m_deviation; }
    CUpDownButton* FrequencySpin() const { return m_frequencySpin; }
    CUpDownButton* DeviationSpin() const { return m_deviationSpin; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowSourceError();

    CACPowerSource& m_source;
    QCheckBox* m_enable;
    QLineEdit* m_frequency;
    QLineEdit* m_deviation;
    CUpDownButton* m_frequencySpin;
    CUpDownButton* m_deviationSpin;
    QPushButton* m_close;
};
