#pragma once
// The "Configure Measurements" sheet: the pages "Config Waveform Display"
// and "Configure Measurements", OK and Cancel (no Apply). OK rebuilds both
// selection words of the document, its labels, update rate, continuous flag
// and logs, marks it modified and updates the views with hint 0; Cancel
// changes nothing.

#include <QDialog>

class CConfigMeas;
class CConfigWaveform;
class CKestrixDoc;
class QTabWidget;

class CMeasurementConfigSheet : public QDialog {
    Q_OBJECT
public:
    CMeasurementConfigSheet(CKestrixDoc& document, QWidget* parent = nullptr);

    CConfigWaveform& WaveformPage() const { return *m_waveform; }
    CConfigMeas& MeasPage() const { return *m_meas; }
    QTabWidget* Tabs() const { return m_tabs; }

    void accept() override;

private:
    void Apply();

    CKestrixDoc& m_doc;
    QTabWidget* m_tabs;
    CConfigWaveform* m_waveform;
    CConfigMeas* m_meas;
};
