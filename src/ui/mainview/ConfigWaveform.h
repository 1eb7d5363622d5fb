#pragma once
// The "Config Waveform Display" page of the measurement configuration: what
// chart A (the source's output) and chart B (the external analyzer) show,
// and whether harmonic charts are labelled with frequencies or harmonic
// numbers.

#include <QWidget>

class QComboBox;
class QRadioButton;

class CConfigWaveform : public QWidget {
    Q_OBJECT
public:
    // labelChoice: 0 "Frequency", 1 "Harmonic Number".
    CConfigWaveform(int mainMask, int externalMask, int labelChoice, int capabilities, QWidget* parent = nullptr);

    // The display bits of each list's entry ("None" gives none).
    int MainDisplayBits() const;
    int ExternalDisplayBits() const;
    int LabelChoice() const;
    bool IsModified() const { return m_modified; }

    QComboBox* MainList() const { return m_mainList; }
    QComboBox* ExternalList() const { return m_externalList; }
    QRadioButton* FrequencyRadio() const { return m_frequency; }
    QRadioButton* HarmonicNumberRadio() const { return m_harmonicNumber; }

private:
    void FillList(QComboBox* list, int mask, int capabilities);
    void UpdateEnables();

    QComboBox* m_mainList;
    QComboBox* m_externalList;
    QRadioButton* m_frequency;
    QRadioButton* m_harmonicNumber;
    bool m_modified = false;
};
