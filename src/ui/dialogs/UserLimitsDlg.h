#pragma once
// "User Defined Limits": the minimum and maximum the main panel allows for
// the AC voltage, the DC voltage and the frequency, on top of the source's
// own ratings. OK checks the pairs and that the panel's present values lie
// within the new limits; the caller stores the six values after OK.

#include <QDialog>
#include <optional>

class CACPowerSource;
class QLineEdit;
class QLabel;

class CUserLimitsDlg : public QDialog {
    Q_OBJECT
public:
    struct Limits {
        double acMin = 0, acMax = 300;
        double dcMin = -425, dcMax = 425;
        double frequencyMin = 0, frequencyMax = 5000;
    };
    // The main panel's stored values; none when there is no main view.
    struct PanelLevels {
        double voltage = 0;
        double dcOffset = 0;
        double frequency = 0;
    };

    CUserLimitsDlg(CACPowerSource& source, const Limits& limits, std::optional<PanelLevels> panel,
                   QWidget* parent = nullptr);

    const Limits& GetLimits() const { return m_limits; }
    void OnDefaults();
    void accept() override;

    QLineEdit* Edit(int row, bool maximum) const { return maximum ? m_max[row] : m_min[row]; }
    QLabel* DcLabel() const { return m_dcLabel; }

private:
    void Show();
    bool Refuse(const char* message);

    CACPowerSource& m_source;
    Limits m_limits;
    std::optional<PanelLevels> m_panel;
    QLineEdit* m_min[3] = {};
    QLineEdit* m_max[3] = {};
    QLabel* m_dcLabel = nullptr;
};
