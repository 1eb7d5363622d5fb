#pragma once
// The open and save dialog of the waveform editor: a file dialog with an
// options panel for the text formats. The file types are the program's
// waveform file (1), a text file (2) and a Mathcad file (3); the panel chooses
// the waveform type (Voltage = samples, Harmonics) and the separator (Tab,
// Comma). On opening Voltage and Tab are checked and the panel is disabled;
// it is enabled exactly while a text type is chosen.

#include <QFileDialog>

class QRadioButton;

struct DualFileChoice {
    QString path;
    int fileType = 1; // 1 *.wfm, 2 *.txt, 3 *.prn
    bool voltage = true;
    bool tab = true;
};

class CDualOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    // The save dialog proposes path (when it is not "Untitled"); the open
    // dialog proposes "*.wfm" files.
    CDualOpenDialog(bool save, const QString& path, QWidget* parent = nullptr);

    DualFileChoice Choice() const;
    int FileType() const { return m_fileType; }
    // Chooses the file type as the user does (1 to 3).
    void SelectFileType(int type);

    QRadioButton* VoltageRadio() const { return m_voltage; }
    QRadioButton* HarmonicsRadio() const { return m_harmonics; }
    QRadioButton* TabRadio() const { return m_tab; }
    QRadioButton* CommaRadio() const { return m_comma; }

private:
    void OnFileTypeChanged(const QString& filter);

    QStringList m_filters;
    int m_fileType = 1;
    QRadioButton* m_voltage;
    QRadioButton* m_harmonics;
    QRadioButton* m_tab;
    QRadioButton* m_comma;
};
