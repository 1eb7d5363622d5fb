#include "io/IoConfigDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/IoConfigCheck.h"
#include "instrument/AcPowerSource.h"
#include "platform/Prompt.h"

namespace {

constexpr int kMaxInterfaceName = 128;

// Which fields each IO type uses: timeout, interface name, board index,
// address, and the serial settings (COM port, baud rate, parity).
struct FieldsInUse {
    bool timeout, interfaceName, boardIndex, address, serial;
};

constexpr FieldsInUse kFieldsByType[] = {
    {true, true, false, true, false},   // VendorGpib
    {true, false, true, true, false},   // NiGpib
    {true, false, false, false, true},  // SerialPort
    {false, false, false, false, false}, // Simulation
};

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

} // namespace

CIoConfigDlg::CIoConfigDlg(CACPowerSource& source, IoDialogValues values, QWidget* parent)
    : QDialog(parent), m_source(source), m_values(std::move(values))
{
    setWindowTitle(QStringLiteral("I/O Configuration"));
    m_ioType = new QComboBox(this);
    m_ioType->addItems({QStringLiteral("GPIB(Quorvan)"), QStringLiteral("GPIB(National)"),
                        QStringLiteral("Serial Port"), QStringLiteral("SIMULATION MODE")});
    m_address = new QSpinBox(this);
    m_address->setRange(0, 30);
    m_timeout = new QSpinBox(this);
    m_timeout->setRange(0, 64000);
    m_interfaceName = new QLineEdit(this);
    m_interfaceName->setMaxLength(kMaxInterfaceName);
    m_comPort = new QComboBox(this);
    m_comPort->addItems({QStringLiteral("COM1:"), QStringLiteral("COM2:"), QStringLiteral("COM3:"),
                         QStringLiteral("COM4:")});
    m_baudRate = new QComboBox(this);
    m_baudRate->addItems({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")});
    m_parity = new QComboBox(this);
    m_parity->addItems({QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
    m_boardIndex = new QSpinBox(this);
    m_boardIndex->setRange(0, 3);

    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](const char* label, QWidget* field, QWidget* unit = nullptr) {
        grid->addWidget(Label(label, this), row, 0);
        grid->addWidget(field, row, 1);
        if (unit)
            grid->addWidget(unit, row, 2);
        ++row;
    };
    addRow("IO type:", m_ioType);
    addRow("Instrument Address:", m_address);
    addRow("Timeout:", m_timeout, Label("msec", this));
    addRow("Interface Name:", m_interfaceName);
    addRow("Comm Port:", m_comPort);
    addRow("Baud rate:", m_baudRate);
    addRow("Parity:", m_parity);
    addRow("Board index:", m_boardIndex);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_autoDetect = buttons->addButton(QStringLiteral("Auto-Detect"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIoConfigDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIoConfigDlg::reject);
    connect(m_autoDetect, &QPushButton::clicked, this, &CIoConfigDlg::OnAutoDetect);
    connect(m_ioType, &QComboBox::currentIndexChanged, this, &CIoConfigDlg::OnSelchangeIoType);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    ShowValues();
}

void CIoConfigDlg::ShowValues()
{
    const QSignalBlocker blocker(m_ioType);
    m_ioType->setCurrentIndex(m_values.ioType);
    m_address->setValue(m_values.address);
    m_timeout->setValue(m_values.timeout);
    m_interfaceName->setText(QString::fromLatin1(m_values.interfaceName));
    m_comPort->setCurrentIndex(m_values.comPort - 1);
    // No selection when the rate is not one of the list's.
    m_baudRate->setCurrentIndex(m_baudRate->findText(QString::number(m_values.baudRate)));
    m_parity->setCurrentIndex(m_values.parity);
    m_boardIndex->setValue(m_values.boardIndex);
    OnSelchangeIoType(m_ioType->currentIndex());
}

void CIoConfigDlg::TakeValues()
{
    m_values.ioType = m_ioType->currentIndex();
    m_values.address = m_address->value();
    m_values.timeout = m_timeout->value();
    m_values.interfaceName = m_interfaceName->text().toLatin1().toStdString();
    m_values.parity = m_parity->currentIndex();
    m_values.boardIndex = m_boardIndex->value();
    if (!m_values.autoDetected) {
        const QString baud = m_baudRate->currentText();
        m_values.baudRate = baud.isEmpty() ? -1 : baud.toInt();
        m_values.comPort = m_comPort->currentIndex() + 1;
    }
}

void CIoConfigDlg::OnSelchangeIoType(int index)
{
    if (index < 0 || index > 3)
        throw CAcSrcException(IO_BAD_TYPE, "Invalid IO type passed in OnSelchangeIOType().");
    const FieldsInUse& fields = kFieldsByType[index];
    m_timeout->setEnabled(fields.timeout);
    m_interfaceName->setEnabled(fields.interfaceName);
    m_boardIndex->setEnabled(fields.boardIndex);
    m_address->setEnabled(fields.address);
    m_comPort->setEnabled(fields.serial);
    m_baudRate->setEnabled(fields.serial);
    m_parity->setEnabled(fields.serial);
}

void CIoConfigDlg::accept()
{
    TakeValues();
    try {
        if (!TestIoChoice(m_source, m_values))
            return;
    } catch (const CAcSrcException& e) {
        ShowPrompt(e.GetMessage(), PromptIcon::Error);
        return;
    }
    QDialog::accept();
}

void CIoConfigDlg::OnAutoDetect()
{
    TakeValues();
    if (!AutoDetectSource(m_source, m_values)) {
        ShowValues();
        return;
    }
    ShowValues();
    accept();
}

bool QtIoConfigurationDialog::Run(IoDialogValues& values)
{
    CIoConfigDlg dialog(m_source(), values, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}
