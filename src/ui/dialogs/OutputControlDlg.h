#pragma once
// "Output Control": the source settings the main panel does not show. Slew
// rates of voltage, frequency and DC offset, the phase of each output,
// storing and recalling instrument states, the power-on state, the output
// coupling, the voltage range, one- or three-phase output and a reset.
// Enter applies the slews, phases and power-on state and keeps the dialog
// open; Close (or Escape) applies them and closes. The arrows next to the
// slews change a rate by 1 % of itself, those next to the phases by 0.1
// degree, and send at once.

#include <QDialog>

class CACPowerSource;
class CKestrixDoc;
class CUpDownButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COutputControlDlg : public QDialog {
    Q_OBJECT
public:
    COutputControlDlg(CKestrixDoc& document, QWidget* parent = nullptr);

    // The values shown in the controls.
    struct Fields {
        double voltageSlew = 0;
        double frequencySlew = 0;
        double dcOffsetSlew = 0;
        double phase[3] = {0, 0, 0};
        int stateNumber = 0;
        bool recallAtPowerOn = false;
        int coupling = 0;     // 0 AC, 1 AC+DC
        int voltageRange = 0; // 0 150 V, 1 300 V
        int outputMode = 0;   // 0 one phase, 1 three phase (also: three outputs configured)
    };
    const Fields& GetFields() const { return m_fields; }

    // The controls, for the tests and the screenshots.
    QLineEdit* VoltageSlewEdit() const { return m_slewEdits[0]; }
    QLineEdit* FrequencySlewEdit() const { return m_slewEdits[1]; }
    QLineEdit* DcOffsetSlewEdit() const { return m_slewEdits[2]; }
    CUpDownButton* SlewSpin(int which) const { return m_slewSpins[which]; }
    QLineEdit* PhaseEdit(int output) const { return m_phaseEdits[output - 1]; }
    CUpDownButton* PhaseSpin(int output) const { return m_phaseSpins[output - 1]; }
    QLineEdit* StateEdit() const { return m_stateEdit; }
    QCheckBox* PowerOnCheck() const { return m_powerOn; }
    QRadioButton* AcRadio() const { return m_ac; }
    QRadioButton* AcDcRadio() const { return m_acDc; }
    QRadioButton* Range150Radio() const { return m_range150; }
    QRadioButton* Range300Radio() const { return m_range300; }
    QRadioButton* OnePhaseRadio() const { return m_onePhase; }
    QRadioButton* ThreePhaseRadio() const { return m_threePhase; }
    QPushButton* StoreButton() const { return m_store; }
    QPushButton* RecallButton() const { return m_recall; }
    QPushButton* ResetButton() const { return m_reset; }
    QPushButton* CloseButton() const { return m_close; }

    // Enter: apply and stay open. Close, Escape and the close box: apply
    // and close.
    void accept() override;
    void reject() override;

    void OnStore();
    void OnRecall();
    void OnPowerOn();
    void OnCoupling(bool acDc);
    void OnVoltageRange(bool range300);
    void OnOutputMode(bool threePhase);
    void OnResetSource();
    void OnSlewSpin(int which, int delta);
    void OnPhaseSpin(int output, int delta);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void EnableByCapability();
    bool ThreeOutputs() const;
    void ReadState();
    void ShowFields();
    bool TakeFields();
    void SendPhases();
    void SendSlewsAndPowerOn();
    void ApplyAll();
    void RefreshViews();

    CKestrixDoc& m_doc;
    CACPowerSource& m_source;
    int m_capabilities;
    int m_selectedOutput;
    Fields m_fields;
    bool m_closing = false;

    QLineEdit* m_slewEdits[3] = {};
    CUpDownButton* m_slewSpins[3] = {};
    QLineEdit* m_phaseEdits[3] = {};
    CUpDownButton* m_phaseSpins[3] = {};
    QLineEdit* m_stateEdit = nullptr;
    CUpDownButton* m_stateSpin = nullptr;
    QCheckBox* m_powerOn = nullptr;
    QRadioButton* m_ac = nullptr;
    QRadioButton* m_acDc = nullptr;
    QRadioButton* m_range150 = nullptr;
    QRadioButton* m_range300 = nullptr;
    QRadioButton* m_onePhase = nullptr;
    QRadioButton* m_threePhase = nullptr;
    QPushButton* m_store = nullptr;
    QPushButton* m_recall = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_close = nullptr;
};
