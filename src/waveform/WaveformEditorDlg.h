#pragma once
// "Waveform Editor": one period of an arbitrary waveshape, made from a basic
// shape, shown and edited as 1024 samples or as its first 50 harmonics,
// redrawn with the mouse on the chart, edited in a table, scaled, clipped
// and given noise, kept with one level of undo, stored in files and
// downloaded to the source.
//
// The display mode (what the chart shows) and the edit mode (which form is
// the master) are independent: the chart edits only in the display that
// matches the edit mode, and switching the display converts between the
// forms only when it leaves the form being edited. The scale, clip level
// and noise change what is shown and downloaded, not the stored data; a
// sketch edit copies the shown values back.

#include <QDialog>
#include <QPixmap>
#include <array>
#include <functional>
#include <memory>

#include "ui/chart/PlotChart.h"
#include "waveform/DualOpenDialog.h"
#include "waveform/RandomSource.h"
#include "waveform/WaveformData.h"
#include "waveform/WaveformModifiers.h"

class CKestrixDoc;
class CUpDownButton;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

class CWaveformEditorDlg : public QDialog {
    Q_OBJECT
public:
    // The editor works on the document's instrument and remembers the last
    // waveform file in the document. random gives the noise (the clock-seeded
    // generator when null).
    explicit CWaveformEditorDlg(CKestrixDoc& doc, QWidget* parent = nullptr,
                                std::unique_ptr<CRandomSource> random = nullptr);
    ~CWaveformEditorDlg() override;

    // Where Open and Save As ask for a file; false when the user cancelled.
    // The program runs CDualOpenDialog; tests answer in its place.
    using FileChooser = std::function<bool(bool save, const QString& proposed, DualFileChoice& choice)>;
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // ---- commands (one per control) ----
    void OnNew();
    void OnOpen();
    // Opens a *.wfm file without asking for it (a file given to the program).
    void OpenFile(const QString& path);
    bool OnSaveAs(); // true when saved
    void OnDownload();
    void OnUndo();
    void OnEditTable();
    void OnZoomIn();
    void OnZoomOut();
    void OnAutoScale();
    void OnDisplayMode(int mode);
    void OnEditMode(int mode);
    void OnXAxisMode(WaveXAxis axis);
    // A modifier spin: delta -1 is one step (0.1) up.
    void OnClipSpin(int delta);
    void OnScaleSpin(int delta);
    void OnNoiseSpin(int delta);
    void OnCursorSpin(int delta);
    // Close, Escape and the close box: asks to save a changed waveform.
    void reject() override;

    // ---- state, for the program's other parts and the tests ----
    const WaveformData& Data() const { return m_data; }
    WaveXAxis XAxis() const { return m_xAxis; }
    bool IsChanged() const { return m_changed; }
    bool IsZoomMode() const { return m_zoomMode; }
    const QString& FilePath() const { return m_filePath; }
    CPlotChart& Chart() { return m_chart; }
    QWidget* ChartArea() const { return m_chartArea; }
    // The values the chart shows, len of them.
    std::vector<double> ShownValues() const;

    // ---- controls ----
    QLineEdit* ClipEdit() const { return m_clip; }
    QLineEdit* ScaleEdit() const { return m_scale; }
    QLineEdit* NoiseEdit() const { return m_noise; }
    QLineEdit* SampleEdit() const { return m_sample; }
    QLineEdit* LevelEdit() const { return m_level; }
    QLineEdit* PhaseEdit() const { return m_phase; }
    QLabel* SampleLabel() const { return m_sampleLabel; }
    CUpDownButton* ClipSpin() const { return m_clipSpin; }
    CUpDownButton* ScaleSpin() const { return m_scaleSpin; }
    CUpDownButton* NoiseSpin() const { return m_noiseSpin; }
    CUpDownButton* SampleSpin() const { return m_sampleSpin; }
    QRadioButton* SamplesRadio() const { return m_xSamples; }
    QRadioButton* DegreesRadio() const { return m_xDegrees; }
    QRadioButton* DisplayVoltageRadio() const { return m_displayVoltage; }
    QRadioButton* DisplayHarmonicsRadio() const { return m_displayHarmonics; }
    QRadioButton* EditVoltageRadio() const { return m_editVoltage; }
    QRadioButton* EditHarmonicsRadio() const { return m_editHarmonics; }
    QPushButton* Button(const char* text) const;
    QMenu* ContextMenu() const { return m_contextMenu; }

    // ---- the chart area's mouse, forwarded by the area ----
    void OnChartButtonDown(QMouseEvent* event);
    void OnChartMouseMove(QMouseEvent* event);
    void OnChartButtonUp(QMouseEvent* event);
    void OnChartContextMenu(const QPoint& globalPos);
    void PaintChart(QPainter& painter);

private:
    class ChartHost;
    static QPixmap MagnifierPixmap(bool plus);

    void BuildControls();
    // "Show the stored values": fills every control from the data.
    void ShowControls();
    // Applies a typed modifier (Enter or leaving the field); false (with the
    // range message) when it is out of range.
    bool ReadModifier(QLineEdit* edit, double minimum, double maximum, double& target);
    void ReadCursorEdit();
    void ChangeModifier(double& value, int delta, double minimum, double maximum, QLineEdit* edit);

    void BuildDisplay();
    void ToHarmonicsDisplay();
    void ToVoltageDisplay();
    void ApplyXAxisMode();
    void ApplyModifiers();
    void EnableForModes();
    void SetCursorIndex(int index);
    void TakeUndoCopy();
    void EndDrag();
    void EndZoomMode();
    // When changed: message 32795; false when the caller must stop (Cancel,
    // or Yes and the waveform is still unsaved).
    bool AskToSave();
    bool ChooseFile(bool save, DualFileChoice& choice);
    void SetFileTitle(const QString& path);
    // After a file was read: title, controls and display show it.
    void ShowOpenedFile(const QString& path);
    int Len() const;

    CKestrixDoc& m_doc;
    std::unique_ptr<CRandomSource> m_random;
    FileChooser m_fileChooser;

    WaveformData m_data;
    std::array<double, WAVE_SAMPLE_COUNT> m_undoSamples{};
    std::array<double, WAVE_HARMONIC_COUNT> m_undoAmplitudes{};
    std::array<double, WAVE_HARMONIC_COUNT> m_undoPhases{};
    WaveXAxis m_xAxis = WaveXAxis::Samples;
    bool m_changed = false;
    bool m_dragging = false;
    bool m_zoomMode = false;
    QString m_filePath = QStringLiteral("Untitled");

    CPlotChart m_chart;
    QWidget* m_chartArea = nullptr;
    QLineEdit* m_clip = nullptr;
    QLineEdit* m_scale = nullptr;
    QLineEdit* m_noise = nullptr;
    QLineEdit* m_sample = nullptr;
    QLineEdit* m_level = nullptr;
    QLineEdit* m_phase = nullptr;
    QLabel* m_sampleLabel = nullptr;
    QLabel* m_phaseLabel = nullptr;
    CUpDownButton* m_clipSpin = nullptr;
    CUpDownButton* m_scaleSpin = nullptr;
    CUpDownButton* m_noiseSpin = nullptr;
    CUpDownButton* m_sampleSpin = nullptr;
    QRadioButton* m_xSamples = nullptr;
    QRadioButton* m_xDegrees = nullptr;
    QRadioButton* m_displayVoltage = nullptr;
    QRadioButton* m_displayHarmonics = nullptr;
    QRadioButton* m_editVoltage = nullptr;
    QRadioButton* m_editHarmonics = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QMenu* m_contextMenu = nullptr;
};
