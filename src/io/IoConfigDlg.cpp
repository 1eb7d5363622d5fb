/*
 * Runs the I/O configuration dialog. It shows an IoDialogValues set in its fields, enables only
 * the fields the chosen IO type uses, and keeps a resource string in step with those fields both
 * ways. Edits to the covered fields rewrite the string through ShowResource, and TakeResource
 * parses a typed string back into the fields. OK reads the fields back with TakeValues, checks
 * ranges, and lets TestIoChoice try the connection on the source's live session, while Auto-Detect
 * searches with AutoDetectSource. Because both change that session, Cancel restores the settings
 * and open state captured at construction.
 */
#include "io/IoConfigDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "app/IoConfigCheck.h"
#include "app/IoLimits.h"
#include "instrument/AcPowerSource.h"
#include "io/ResourceString.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/dialogs/DialogData.h"

namespace {

constexpr int kMaxInterfaceName = 128;
constexpr int kMaxAddress = IO_MAX_ADDRESS;
constexpr int kMaxTimeout = IO_MAX_TIMEOUT_MS;
// The arrows stop here while ValidateFields allows up to kMaxTimeout; a larger value can still be
// typed or loaded.
constexpr int kTimeoutSpinMax = 32000;
constexpr const char* kBadIoType = "Invalid IO type passed in OnSelchangeIOType().";

// A number field with up and down arrows. The field shows whatever value it
// is given (a settings file may hold one outside the field's range, which
// OK then refuses with the range message); the arrows step only within
// [stepMin, stepMax].
class CSteppedSpin : public QSpinBox {
public:
    CSteppedSpin(int stepMin, int stepMax, QWidget* parent) : QSpinBox(parent), m_stepMin(stepMin), m_stepMax(stepMax)
    {
        // The wide range lets the field show any stored value unchanged; stepBy and stepEnabled
        // enforce the step limits instead.
        setRange(-999999, 999999);
    }
    void stepBy(int steps) override
    {
        // The sum is taken in long long so a value near the int limit cannot overflow. Example:
        // value 40 with limits 0 to 32 and one step up gives 41, clamped to 32.
        const long long next = static_cast<long long>(value()) + steps;
        setValue(static_cast<int>(std::clamp<long long>(next, m_stepMin, m_stepMax)));
        // The number stays selected after each step, so typing replaces it.
        selectAll();
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        // An arrow is enabled only when a step its way stays inside the limits; a value of 40
        // above a limit of 32 leaves only the down arrow.
        if (value() < m_stepMax)
            enabled |= StepUpEnabled;
        if (value() > m_stepMin)
            enabled |= StepDownEnabled;
        return enabled;
    }

private:
    int m_stepMin;
    int m_stepMax;
};

// Which fields each IO type uses: timeout, interface name, board index,
// address, and the serial settings (COM port, baud rate, parity).
struct FieldsInUse {
    bool timeout, interfaceName, boardIndex, address, serial;
};

// Rows are indexed by IO type, so their order must match the IO type numbers and the combo items,
// from VendorGpib at 0 to Prologix at kLastIoType.
constexpr FieldsInUse kFieldsByType[] = {
    {true, true, false, true, false},   // VendorGpib
    {true, false, true, true, false},   // NiGpib
    {true, false, false, false, true},  // SerialPort
    {false, false, false, false, false}, // Simulation
    {true, true, false, false, false},  // Lan: the interface name is the address
    {true, true, false, true, false},   // Prologix: the adapter, and the GPIB address
};
// Upper bound for indexes into kFieldsByType; OnSelchangeIoType refuses any index above it.
constexpr int kLastIoType = Prologix;

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

} // namespace

CIoConfigDlg::CIoConfigDlg(CACPowerSource& source, IoDialogValues values, QWidget* parent)
    : QDialog(parent), m_source(source), m_values(std::move(values)),
      m_sessionBefore(source.Session().GetConnectionSettings()), m_openBefore(source.Session().IsOpen())
{
    setWindowTitle(QStringLiteral("I/O Configuration"));
    m_ioType = new QComboBox(this);
    m_ioType->addItems({QStringLiteral("GPIB(Quorvan)"), QStringLiteral("GPIB(National)"),
                        QStringLiteral("Serial Port"), QStringLiteral("SIMULATION MODE"),
                        QStringLiteral("LAN (TCP/IP)"), QStringLiteral("GPIB (Prologix adapter)")});
    // The arrows step from 0 to kMaxAddress; other values can still be typed, and ValidateFields
    // refuses them.
    m_address = new CSteppedSpin(0, kMaxAddress, this);
    m_timeout = new CSteppedSpin(0, kTimeoutSpinMax, this);
    m_interfaceName = new QLineEdit(this);
    m_interfaceName->setMaxLength(kMaxInterfaceName);
    m_comPort = new QComboBox(this);
    // Combo index i stands for COM port i+1; ShowValues, TakeValues, ShowResource and TakeResource
    // all convert it that way.
    m_comPort->addItems({QStringLiteral("COM1:"), QStringLiteral("COM2:"), QStringLiteral("COM3:"),
                         QStringLiteral("COM4:")});
    m_baudRate = new QComboBox(this);
    m_baudRate->addItems({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")});
    m_parity = new QComboBox(this);
    // Indexes 0 to 2 are stored directly as the parity value.
    m_parity->addItems({QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
    // Any board the GPIB driver offers, not only the four the scan visits.
    m_boardIndex = new QSpinBox(this);
    m_boardIndex->setRange(0, 999);
    m_resource = new QLineEdit(this);
    m_resource->setPlaceholderText(QStringLiteral("TCPIP0::host::5025::SOCKET"));
    m_resource->setToolTip(QStringLiteral(
        "TCPIP0::host::5025::SOCKET, TCPIP0::host::inst0::INSTR, TCPIP0::host::gpib0,5::INSTR,\n"
        "GPIB0::5::INSTR, GPIB-VENDOR0::5::INSTR, ASRL2::INSTR, ASRL/dev/ttyUSB0::INSTR,\n"
        "PROLOGIX/dev/ttyUSB0::5, PROLOGIX::host::1234::5, SIM"));
    m_resourceProblem = new QLabel(this);
    m_resourceProblem->setWordWrap(true);
    m_resourceProblem->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_resourceProblem->hide();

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
    // The resource string is the longest text here: its field takes the
    // unit column too and is wide enough for a typical LAN address.
    m_resource->setMinimumWidth(
        m_resource->fontMetrics().horizontalAdvance(QStringLiteral("TCPIP0::instrument.lab.example::5025::SOCKET")));
    grid->addWidget(Label("Resource:", this), row, 0);
    grid->addWidget(m_resource, row++, 1, 1, 2);
    grid->addWidget(m_resourceProblem, row++, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_autoDetect = buttons->addButton(QStringLiteral("Auto-Detect"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIoConfigDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIoConfigDlg::reject);
    connect(m_autoDetect, &QPushButton::clicked, this, &CIoConfigDlg::OnAutoDetect);
    connect(m_ioType, &QComboBox::currentIndexChanged, this, &CIoConfigDlg::OnSelchangeIoType);
    connect(m_resource, &QLineEdit::editingFinished, this, [this] {
        // Only a string the user changed is parsed. ShowResource clears the modified flag, so
        // focus leaving an untouched string does nothing.
        if (m_resource->isModified())
            TakeResource();
    });
    // Any field the resource string covers fills it anew.
    auto showResource = [this] {
        // While TakeResource writes parsed values into the fields, each change would otherwise
        // rewrite the string being taken; the flag suppresses that.
        if (!m_showingResource)
            ShowResource();
    };
    // Timeout, baud rate and parity are not connected, since FormatResource takes none of them.
    connect(m_ioType, &QComboBox::currentIndexChanged, this, showResource);
    connect(m_address, &QSpinBox::valueChanged, this, showResource);
    connect(m_interfaceName, &QLineEdit::textChanged, this, showResource);
    connect(m_comPort, &QComboBox::currentIndexChanged, this, showResource);
    connect(m_boardIndex, &QSpinBox::valueChanged, this, showResource);

    m_searchNetwork = new QCheckBox(QStringLiteral("Search the local network"), this);
    m_searchNetwork->setToolTip(QStringLiteral("Auto-Detect also asks every VXI-11 instrument on the local networks"));

    auto* layout = new QVBoxLayout(this);
    // The dialog grows when the resource's problem shows under it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addLayout(grid);
    layout->addWidget(m_searchNetwork);
    layout->addWidget(buttons);
    ShowValues();
}

void CIoConfigDlg::ShowValues()
{
    // With type signals blocked, setting the index neither runs OnSelchangeIoType before the other
    // fields are filled nor throws from inside a signal. Both steps run explicitly below.
    const QSignalBlocker blocker(m_ioType);
    m_ioType->setCurrentIndex(m_values.ioType);
    m_address->setValue(m_values.address);
    m_timeout->setValue(m_values.timeout);
    m_interfaceName->setText(QString::fromLatin1(m_values.interfaceName));
    // COM1 is combo index 0.
    m_comPort->setCurrentIndex(m_values.comPort - 1);
    // No selection when the rate is not one of the list's.
    m_baudRate->setCurrentIndex(m_baudRate->findText(QString::number(m_values.baudRate)));
    m_parity->setCurrentIndex(m_values.parity);
    m_boardIndex->setValue(m_values.boardIndex);
    // Called directly because the blocked type signal did not rewrite the string.
    ShowResource();
    try {
        OnSelchangeIoType(m_ioType->currentIndex());
    } catch (const CAcSrcException& e) {
        // A damaged settings file: say so and offer a valid type, so that
        // the user can repair the configuration.
        e.ReportError();
        // Falls back to simulation, whose row enables no field; the second OnSelchangeIoType
        // cannot throw because Simulation is within the table.
        m_values.ioType = Simulation;
        m_ioType->setCurrentIndex(m_values.ioType);
        OnSelchangeIoType(m_values.ioType);
    }
}

void CIoConfigDlg::TakeValues()
{
    m_values.ioType = m_ioType->currentIndex();
    m_values.address = m_address->value();
    m_values.timeout = m_timeout->value();
    m_values.interfaceName = m_interfaceName->text().toLatin1().toStdString();
    m_values.parity = m_parity->currentIndex();
    m_values.boardIndex = m_boardIndex->value();
    // After a successful Auto-Detect, the baud rate and COM port the search set in m_values are
    // kept instead of being overwritten by the combo selections.
    if (!m_values.autoDetected) {
        const QString baud = m_baudRate->currentText();
        // An empty selection stores -1 as the baud rate.
        m_values.baudRate = baud.isEmpty() ? -1 : baud.toInt();
        m_values.comPort = m_comPort->currentIndex() + 1;
    }
}

void CIoConfigDlg::OnSelchangeIoType(int index)
{
    // A combo with no selection passes -1, and a stored type beyond the table passes a larger
    // index; both throw IO_BAD_TYPE.
    if (index < 0 || index > kLastIoType)
        throw CAcSrcException(IO_BAD_TYPE, kBadIoType);
    const FieldsInUse& fields = kFieldsByType[index];
    m_timeout->setEnabled(fields.timeout);
    m_interfaceName->setEnabled(fields.interfaceName);
    m_boardIndex->setEnabled(fields.boardIndex);
    m_address->setEnabled(fields.address);
    m_comPort->setEnabled(fields.serial);
    // The three serial settings share one flag.
    m_baudRate->setEnabled(fields.serial);
    m_parity->setEnabled(fields.serial);
}

bool CIoConfigDlg::ValidateFields()
{
    struct Field {
        QSpinBox* spin;
        int maximum;
    };
    for (const Field& field : {Field{m_address, kMaxAddress}, Field{m_timeout, kMaxTimeout}}) {
        // A disabled field is not checked because the chosen IO type does not use it. An enabled
        // one must lie between 0 and its maximum, so -1 is refused.
        if (!field.spin->isEnabled() || (field.spin->value() >= 0 && field.spin->value() <= field.maximum))
            continue;
        // Only the first bad field is refused and reported, address before timeout.
        RefuseField(field.spin, IntRangeMessage(0, field.maximum));
        return false;
    }
    return true;
}

void CIoConfigDlg::ShowResource()
{
    const std::string text =
        FormatResource(m_ioType->currentIndex(), m_interfaceName->text().toLatin1().toStdString(), m_address->value(),
                       m_boardIndex->value(), m_comPort->currentIndex() + 1);
    m_resource->setText(QString::fromLatin1(text));
    // Marks the text as the program's own so that editingFinished does not parse it back.
    m_resource->setModified(false);
    m_resourceProblem->hide();
}

bool CIoConfigDlg::TakeResource()
{
    std::string problem;
    const std::optional<IoResource> resource = ParseResource(m_resource->text().toLatin1().toStdString(), problem);
    // A parsed port beyond the list is refused: with four items, COM7 gives "the dialog offers the
    // serial ports COM1 to COM4".
    if (resource && resource->comPort > m_comPort->count())
        problem = "the dialog offers the serial ports COM1 to COM" + std::to_string(m_comPort->count());
    // On a problem nothing changes: the message shows under the string, and false tells accept to
    // keep the dialog open.
    if (!resource || !problem.empty()) {
        m_resourceProblem->setText(QString::fromLatin1("The resource is not valid: " + problem + "."));
        m_resourceProblem->show();
        return false;
    }
    {
        const QSignalBlocker typeBlocker(m_ioType);
        m_showingResource = true;
        // Type signals are blocked here, so the explicit OnSelchangeIoType call below sets which
        // fields are enabled.
        m_ioType->setCurrentIndex(resource->ioType);
        if (!resource->keepsInterfaceName)
            m_interfaceName->setText(QString::fromLatin1(resource->interfaceName));
        // A negative address or board index and a COM port below 1 mean the string gave none, so
        // those fields keep their values.
        if (resource->address >= 0)
            m_address->setValue(resource->address);
        if (resource->boardIndex >= 0)
            m_boardIndex->setValue(resource->boardIndex);
        if (resource->comPort >= 1)
            m_comPort->setCurrentIndex(resource->comPort - 1);
        m_showingResource = false;
    }
    OnSelchangeIoType(resource->ioType);
    ShowResource(); // in the form the program writes it
    return true;
}

void CIoConfigDlg::accept()
{
    // A resource string typed but not yet taken counts, and a malformed one
    // keeps the dialog open.
    if (m_resource->isModified() && !TakeResource()) {
        ShowPrompt(m_resourceProblem->text().toLatin1().toStdString(), PromptIcon::Warning);
        m_resource->setFocus();
        return;
    }
    TakeValues();
    // Values from a successful Auto-Detect are not range-checked.
    if (!m_values.autoDetected && !ValidateFields())
        return;
    // Set before the test because TestIoChoice works on the live session; a later Cancel then
    // restores it even after a failed test.
    m_sessionTried = true;
    try {
        // A false result keeps the dialog open for another choice, and so does an exception once
        // its message is shown.
        if (!TestIoChoice(m_source, m_values))
            return;
    } catch (const CAcSrcException& e) {
        ShowPrompt(e.GetMessage(), PromptIcon::Error);
        return;
    }
    QDialog::accept();
}

void CIoConfigDlg::reject()
{
    // Without a test or a search the session was never touched, so nothing is restored.
    if (m_sessionTried)
        RestoreSession();
    QDialog::reject();
}

void CIoConfigDlg::RestoreSession()
{
    // Closed first so the saved settings are not stored under a live connection; the session
    // reopens only if it was open when the dialog started.
    m_source.Close();
    m_source.Session().SetConnectionSettings(m_sessionBefore);
    if (m_openBefore)
        m_source.Open();
}

void CIoConfigDlg::OnAutoDetect()
{
    // Set before the search, which may open candidates on the session, so that Cancel puts the old
    // connection back.
    m_sessionTried = true;
    TakeValues();
    // searchNetwork is read only here; TakeValues does not carry it.
    m_values.searchNetwork = m_searchNetwork->isChecked();
    bool found = false;
    try {
        found = AutoDetectSource(m_source, m_values);
    } catch (const CAcSrcException& e) {
        // A source that stops answering in the middle of the search: say
        // why; the dialog stays as it was.
        e.ReportError();
        return;
    }
    // Shows whatever the search left in m_values, whether or not it found a source.
    ShowValues();
    // A found source still goes through accept, which tests it with TestIoChoice before the dialog
    // closes.
    if (found)
        accept();
}

bool QtIoConfigurationDialog::Run(IoDialogValues& values)
{
    CIoConfigDlg dialog(m_source(), values, m_parent);
    // values is replaced only on OK; a cancelled dialog leaves the caller's values as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.Values();
    return true;
}
