#pragma once
// "Waveform Table Editor": the samples (one "Amplitude" column, 1024 rows)
// or the harmonics ("Amplitude" and "Phase", rows titled 0 to 49) of the
// edited form in a grid, as "%6.4f". OK reads every cell back (text that is
// no number gives 0); Cancel changes nothing.

#include <QDialog>

#include "waveform/WaveformData.h"

class CWaveGridWnd;

class CWaveTableDlg : public QDialog {
    Q_OBJECT
public:
    // editMode chooses the form; the cursor's row is made current.
    CWaveTableDlg(WaveformData& data, int editMode, int cursorRow, QWidget* parent = nullptr);

    CWaveGridWnd* Grid() const { return m_grid; }
    void accept() override;

protected:
    // The cursor's row is brought to the middle once the grid has its size.
    void showEvent(QShowEvent* event) override;

private:
    int m_cursorRow;
    WaveformData& m_data;
    int m_editMode;
    CWaveGridWnd* m_grid;
};
