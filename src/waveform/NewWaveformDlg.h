#pragma once
// "New Arbitrary Waveform": the basic shape a new waveform starts from, with
// the duty cycle of a pulse (0.001 to 50 %) or the number of steps of a
// stepped sine (2 to 50); the field is hidden for the other shapes.

#include <QDialog>

#include "waveform/WaveformShape.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CNewWaveformDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewWaveformDlg(QWidget* parent = nullptr);

    WaveShape Shape() const { return m_shape; }
    double Parameter() const { return m_parameter; }

    QComboBox* ShapeList() const { return m_shapes; }
    QLineEdit* ParameterEdit() const { return m_edit; }
    QLabel* ParameterLabel() const { return m_label; }

    // OK: a shown field must hold a number in its range (else the range
    // message and the dialog stays).
    void accept() override;

private:
    void OnShapeChanged(int index);

    WaveShape m_shape = WaveShape::Sine;
    double m_parameter = 25;
    QComboBox* m_shapes;
    QLabel* m_label;
    QLineEdit* m_edit;
};
