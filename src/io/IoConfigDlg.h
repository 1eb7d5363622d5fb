#pragma once
// The I/O configuration dialog: the transport and its parameters, tested
// against the connected instrument before OK accepts them, and Auto-Detect,
// which searches every transport for a supported source. Both try
// connections on the instrument's session; Cancel puts the session's
// settings back and reopens it when it was open, so it leaves everything as
// it was.

#include <QDialog>
#include <functional>

#include "app/IoConfiguration.h"
#include "io/InstrumentIO.h"

class CACPowerSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CIoConfigDlg : public QDialog {
    Q_OBJECT
public:
    CIoConfigDlg(CACPowerSource& source, IoDialogValues values, QWidget* parent = nullptr);

    const IoDialogValues& Values() const { return m_values; }

    // The controls, named after their labels (also for tests).
    QComboBox* IoTypeList() const { return m_ioType; }
    QSpinBox* AddressSpin() const { return m_address; }
    QSpinBox* TimeoutSpin() const { return m_timeout; }
    QLineEdit* InterfaceEdit() const { return m_interfaceName; }
    QComboBox* ComPortList() const { return m_comPort; }
    QComboBox* BaudList() const { return m_baudRate; }
    QComboBox* ParityList() const { return m_parity; }
    QSpinBox* BoardSpin() const { return m_boardIndex; }
    QPushButton* AutoDetectButton() const { return m_autoDetect; }
    QCheckBox* SearchNetworkCheck() const { return m_searchNetwork; }
    QLineEdit* ResourceEdit() const { return m_resource; }
    // What is wrong with the typed resource string (hidden when nothing).
    QLabel* ResourceProblem() const { return m_resourceProblem; }

    void accept() override; // OK: tests the choice first
    void reject() override; // Cancel: the session as it was
    void OnAutoDetect();

private:
    void OnSelchangeIoType(int index);
    void ShowValues();
    void TakeValues();
    // The range checks of OK; false after the range message.
    bool ValidateFields();
    void RestoreSession();
    // The resource string fills the other fields; false (with the problem
    // shown under it) when it is malformed.
    bool TakeResource();
    // The other fields fill the resource string.
    void ShowResource();

    CACPowerSource& m_source;
    IoDialogValues m_values;
    CInstrumentIO::ConnectionSettings m_sessionBefore;
    bool m_openBefore;
    bool m_sessionTried = false; // OK or Auto-Detect tried a connection
    QComboBox* m_ioType;
    QSpinBox* m_address;
    QSpinBox* m_timeout;
    QLineEdit* m_interfaceName;
    QComboBox* m_comPort;
    QComboBox* m_baudRate;
    QComboBox* m_parity;
    QSpinBox* m_boardIndex;
    QPushButton* m_autoDetect;
    QCheckBox* m_searchNetwork; // Auto-Detect also searches the local network (VXI-11)
    QLineEdit* m_resource;
    QLabel* m_resourceProblem;
    bool m_showingResource = false; // guards against the fields' own change signals
};

// The dialog as the document's I/O configuration loop uses it.
class QtIoConfigurationDialog : public IoConfigurationDialog {
public:
    QtIoConfigurationDialog(std::function<CACPowerSource&()> source, QWidget* parent)
        : m_source(std::move(source)), m_parent(parent)
    {
    }
    bool Run(IoDialogValues& values) override;

private:
    std::function<CACPowerSource&()> m_source;
    QWidget* m_parent;
};
