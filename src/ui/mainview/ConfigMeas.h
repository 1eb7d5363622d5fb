#pragma once
// The "Configure Measurements" page: the scalar measurements of the source's
// output and of the external analyzer in a check tree (each item's data is
// its bit), continuous measurement with its update rate, and the two logs
// with their paths.

#include <QWidget>
#include <string>

class CTreeCtrlX;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

class CConfigMeas : public QWidget {
    Q_OBJECT
public:
    struct Values {
        int mainMask = 0;
        int externalMask = 0;
        bool logMeasurements = false;
        bool logWaveforms = false;
        std::string measurementLogPath;
        std::string waveformLogPath;
        int updateRate = 5;
        bool continuous = false;
    };

    CConfigMeas(const Values& values, int capabilities, QWidget* parent = nullptr);

    // Validates the update rate (1 to 64) and rebuilds both masks from the
    // tree; false with the range message shown.
    bool Take();
    const Values& GetValues() const { return m_values; }
    bool IsModified() const { return m_modified; }

    CTreeCtrlX* Tree() const { return m_tree; }
    QCheckBox* ContinuousCheck() const { return m_continuous; }
    QLineEdit* UpdateRateEdit() const { return m_updateRate; }
    QCheckBox* MeasurementLogCheck() const { return m_logMeasurements; }
    QLineEdit* MeasurementLogEdit() const { return m_measurementPath; }
    QPushButton* MeasurementBrowse() const { return m_measurementBrowse; }
    QCheckBox* WaveformLogCheck() const { return m_logWaveforms; }
    QLineEdit* WaveformLogEdit() const { return m_waveformPath; }
    QPushButton* WaveformBrowse() const { return m_waveformBrowse; }
    // The item of a group ("Voltage", "Ext Current", ...) and its child.
    QTreeWidgetItem* Item(const QString& group, const QString& item) const;

private:
    void BuildTree(int capabilities);
    void UpdateLogEnables();
    void OnBrowse(bool waveform);
    void OnStep(int delta);

    Values m_values;
    CTreeCtrlX* m_tree;
    QCheckBox* m_continuous;
    QLineEdit* m_updateRate;
    QCheckBox* m_logMeasurements;
    QLineEdit* m_measurementPath;
    QPushButton* m_measurementBrowse;
    QCheckBox* m_logWaveforms;
    QLineEdit* m_waveformPath;
    QPushButton* m_waveformBrowse;
    bool m_modified = false;
};
