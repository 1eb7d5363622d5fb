#pragma once
// "Source Ratings": the maximum ratings of the connected source, read when
// the dialog opens. A failed read is reported and the dialog closes itself
// (Run returns at once).

#include <QDialog>

class CACPowerSource;
class QLabel;

class CSourceRatingsDlg : public QDialog {
    Q_OBJECT
public:
    CSourceRatingsDlg(CACPowerSource& source, QWidget* parent = nullptr);

    // Shows the dialog unless reading the ratings failed.
    int Run();
    bool Failed() const { return m_failed; }
    // The value texts in the table's order: model, AC voltage, DC voltage,
    // frequency max, frequency min, RMS current, peak current.
    QLabel* Value(int row) const { return m_values[row]; }
    QLabel* Label(int row) const { return m_labels[row]; }

private:
    QLabel* m_values[7] = {};
    QLabel* m_labels[7] = {};
    bool m_failed = false;
};
