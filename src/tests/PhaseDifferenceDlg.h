#pragma once
// "Voltage Phase Difference": the smallest and largest time difference
// between the threshold crossings of the source's output voltage (the
// reference) and the voltage on its external input, over the acquisition the
// main view made last. "Close" keeps both thresholds; Escape does not.

#include <QDialog>
#include <QHash>

class CACPowerSource;
class QLineEdit;

class CPhaseDifferenceDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDC_MEASURE = 1099,
        IDC_INT_THRESHOLD = 1221,
        IDC_EXT_THRESHOLD = 1280,
        IDC_MIN = 1379,
        IDC_MAX = 1380,
        IDC_CLOSE = 1381,
        IDC_CYCLES = 1383,
    };

    explicit CPhaseDifferenceDlg(CACPowerSource& source, QWidget* parent = nullptr);

    void MeasurePhaseDifference();
    void OnClose();

    QWidget* Control(int id) const { return m_controls.value(id); }
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }
    QString Text(int id) const;

private:
    QLineEdit* AddField(int id);

    CACPowerSource& m_source;
    QHash<int, QWidget*> m_controls;
};
