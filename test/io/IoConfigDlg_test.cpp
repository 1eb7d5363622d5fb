// The I/O configuration dialog on Qt's offscreen platform, inside the
// program's own application object: the connection it tries (the fake GPIB
// libraries with emulated sources, acsrc-emu behind a pseudo-terminal), what
// Cancel leaves behind, damaged settings, and the cursor over its messages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <termios.h>

#include "EmuProcess.h"
#include "FakeVendorControl.h"
#include "PtyPair.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "app/GuardedApplication.h"
#include "instrument/AcPowerSource.h"
#include "io/IoConfigDlg.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "ui/platform/QtBusyIndicator.h"
#include "ui/platform/QtPrompt.h"
#include "TestBuildPaths.h"

namespace {

// The exact text Auto-Detect shows when no source answers; it is compared after the questions that
// come before it.
constexpr const char* kNothingFound =
    "Auto-Detect did not find any Quorvan AC Sources connected to this computer Please check the interface "
    "connections and make sure the proper drivers are installed and working.";
// Matches the emulated device "zqib7,5=5203B" used below: interface zqib7, address 5.
constexpr const char* kFound5203B =
    "Found an Quorvan 5203B power supply on ZQIB, zqib7 address 5\nWould you like to use this power supply?";

// Creates the application once per test process, on first use. The offscreen platform is set
// before construction because Qt reads it then. argc and argv are static because the application
// object must be able to use them for its whole life. The object is never deleted and lasts until
// the process exits.
CGuardedApplication& Application()
{
    static CGuardedApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "io_dialog_test";
        static char* argv[] = {name, nullptr};
        return new CGuardedApplication(argc, argv);
    }();
    return *application;
}

// Emulated sources behind the fake maker's library and the fake NI-488.2
// library, e.g. "zqib7,5=5203B;gpib1,5=5203B".
class EmulatedGpib {
public:
    // Loads both fake GPIB libraries and gives each the same device list, so the vendor type and
    // the NI type see the same sources.
    explicit EmulatedGpib(const char* devices)
    {
        std::string error;
        for (SharedLibrary* library : {&m_vendor, &m_ni}) {
            library->Load(library == &m_vendor ? ACSRC_FAKE_GPIB_VENDOR : ACSRC_FAKE_GPIB_NI488, error);
            library->Entry<int (*)(const char*)>("fakegpib_configure")(devices);
        }
    }

private:
    // These members are built before the libraries are loaded, and destroyed after the libraries
    // are released.
    ScopedEnvironment m_vendorVariable{"ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR};
    ScopedEnvironment m_niVariable{"ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488};
    SharedLibrary m_vendor;
    SharedLibrary m_ni;
};

class IoConfigDlgTest : public testing::Test {
protected:
    // Makes sure the application exists before a test builds any widget.
    IoConfigDlgTest() { Application(); }

    // Clicks the button box's own OK, so the dialog's connection test runs just as it does for a
    // user.
    static void ClickOk(CIoConfigDlg& dialog)
    {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    static void ClickCancel(CIoConfigDlg& dialog)
    {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }
    // Selects an entry by its visible text. If the text is missing, the ASSERT stops this helper
    // with a failure, but the calling test goes on.
    static void Choose(QComboBox* list, const char* text)
    {
        const int index = list->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        list->setCurrentIndex(index);
    }

    // While the test runs, the scope makes this fake clock the Clock service.
    FakeClock m_clock; // the serial transport's fixed waits cost nothing
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    // No port answers unless a test puts something behind it.
    ScopedEnvironment m_com1{"ACSRC_COM1", "/dev/acsrc-no-such-port"};
    ScopedEnvironment m_com2{"ACSRC_COM2", "/dev/acsrc-no-such-port"};
    ScopedEnvironment m_com3{"ACSRC_COM3", "/dev/acsrc-no-such-port"};
    ScopedEnvironment m_com4{"ACSRC_COM4", "/dev/acsrc-no-such-port"};
};

// ---- exceptions never end the program ----

// An object whose event handler throws what it is given.
class ThrowingObject : public QObject {
public:
    std::function<void()> toThrow;
    int events = 0;

protected:
    // Only User events are counted and passed to toThrow; every other event goes to QObject. When
    // toThrow throws, the return is never reached.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++events;
        if (toThrow)
            toThrow();
        return true;
    }
};

// Whatever an event handler throws is shown, and the next event is handled.
TEST_F(IoConfigDlgTest, ApplicationShowsExceptionsOfEventHandlers)
{
    // Each exception thrown inside the handler must be caught by the application object, and its
    // text shown; sendEvent then returns false. A third event that throws nothing returns true.
    // That makes three handled events and two messages, proving the loop goes on after an
    // exception.
    struct Case {
        std::function<void()> toThrow;
        const char* shown;
    };
    const Case cases[] = {
        {[] { throw CAcSrcException(IO_READ_FAILED, "Timeout expired"); }, "Timeout expired"},
        {[] { throw std::runtime_error("Out of range"); }, "Out of range"},
    };
    ThrowingObject object;
    for (const Case& c : cases) {
        object.toThrow = c.toThrow;
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
        EXPECT_EQ(m_prompt.Texts().back(), c.shown);
    }
    object.toThrow = nullptr;
    QEvent event(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&object, &event));
    EXPECT_EQ(object.events, 3);
    EXPECT_EQ(m_prompt.Texts().size(), 2u);
}

// The source answers the scan's *IDN? and fails the second one that asks
// for its model: the failure is shown, the wait cursor goes, and the dialog
// stays usable.
TEST_F(IoConfigDlgTest, FailureInsideAutoDetectIsShownAndTheProgramGoesOn)
{
    // With NI disabled, only the fake vendor library is scanned, and only zqib8,12 answers. One
    // identity reply is queued. The second iread fails with error 3, so identification succeeds
    // and the model query fails.
    ScopedEnvironment noNi("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0");
    FakeVendorControl fake;
    fake.AddListener("zqib8,12");
    fake.QueueReply("ORBECK-TELLIMAR,5203B,0,B.00.13\n");
    fake.FailAfter("iread", 1, 3, "Timeout expired");
    QtBusyIndicator busy;
    ScopedService<BusyIndicator> busyScope(busy);
    CACPowerSource source;
    CIoConfigDlg dialog(source, IoDialogValues{});
    dialog.show();
    QTest::mouseClick(dialog.AutoDetectButton(), Qt::LeftButton);
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"Timeout expired"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // No override cursor may remain after the failure, so the busy indicator must be released on
    // the exception path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A settings file with an IO type outside the list: the dialog says so,
// offers simulated operation, and the user can choose a valid transport.
TEST_F(IoConfigDlgTest, DamagedIoTypeIsReportedAndCanBeRepaired)
{
    // Type 7 is not in the list. Building the dialog shows a message, falls back to simulation and
    // disables the address field. Choosing the vendor GPIB type then enables the interface field,
    // and OK is accepted against the emulated source without a further message.
    EmulatedGpib gpib("zqib7,5=5203B");
    CACPowerSource source;
    source.Session().SetInterface("zqib7", 7);
    IoDialogValues values;
    values.ioType = 7;
    values.interfaceName = "zqib7";
    CIoConfigDlg dialog(source, values);
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"Invalid IO type passed in OnSelchangeIOType()."}));
    EXPECT_EQ(dialog.IoTypeList()->currentText().toStdString(), "SIMULATION MODE");
    EXPECT_FALSE(dialog.AddressSpin()->isEnabled());

    dialog.show();
    Choose(dialog.IoTypeList(), "GPIB(Quorvan)");
    EXPECT_TRUE(dialog.InterfaceEdit()->isEnabled());
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().ioType, VendorGpib);
    EXPECT_EQ(m_prompt.Texts().size(), 1u);
}

// ---- Cancel leaves everything as it was ----

TEST_F(IoConfigDlgTest, CancelAfterATriedConnectionRestoresTheSession)
{
    // Each case opens a session with its own settings, runs a dialog action that tries other
    // connections, then presses Cancel. Every setting checked below must match the values opened
    // with, the session must still be open, and the source must still identify itself. Only the
    // messages shown after the session opened are compared.
    ScopedEnvironment noNi("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0");
    struct Case {
        const char* what;
        std::function<void(CIoConfigDlg&, ScriptedPrompt&)> act;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a refused OK",
         [](CIoConfigDlg& dialog, ScriptedPrompt&) {
             // NI on board 1 cannot open, because the NI library is missing, so OK refuses with
             // the not-connected message.
             Choose(dialog.IoTypeList(), "GPIB(National)");
             dialog.BoardSpin()->setValue(1);
             ClickOk(dialog);
         },
         {"You did not connect any Quorvan AC Sources."}},
        {"an Auto-Detect whose find is declined",
         [](CIoConfigDlg& dialog, ScriptedPrompt& prompt) {
             // The emulated source is found and the find is declined, so the question and then the
             // not-found warning are shown.
             prompt.QueueAnswer(PromptAnswer::No);
             QTest::mouseClick(dialog.AutoDetectButton(), Qt::LeftButton);
         },
         {kFound5203B, kNothingFound}},
    };
    for (const Case& c : cases) {
        EmulatedGpib gpib("zqib7,5=5203B");
        CACPowerSource source;
        ASSERT_EQ(source.OpenWithSettings(VendorGpib, "zqib7", 5, 4000, 2, 4800, 1, 3), 0);
        const size_t shown = m_prompt.Texts().size();
        IoDialogValues values;
        values.ioType = VendorGpib;
        values.interfaceName = "zqib7";
        values.address = 5;
        values.timeout = 4000;
        CIoConfigDlg dialog(source, values);
        dialog.show();
        c.act(dialog, m_prompt);
        const std::vector<std::string> texts = m_prompt.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(shown), texts.end()), c.messages)
            << c.what;
        ClickCancel(dialog);

        const CInstrumentIO& session = source.Session();
        EXPECT_TRUE(session.IsOpen()) << c.what;
        EXPECT_EQ(session.GetIoType(), VendorGpib) << c.what;
        EXPECT_EQ(session.GetInterfaceName(), "zqib7") << c.what;
        EXPECT_EQ(session.GetAddress(), 5) << c.what;
        EXPECT_EQ(session.GetTimeout(), 4000) << c.what;
        EXPECT_EQ(session.GetBoardIndex(), 2) << c.what;
        EXPECT_EQ(session.GetBaudRate(), 4800) << c.what;
        EXPECT_EQ(session.GetParity(), 1) << c.what;
        EXPECT_EQ(session.GetComPort(), 3) << c.what;
        EXPECT_EQ(source.Identify().rfind("ORBECK-TELLIMAR,5203B,", 0), 0u) << c.what;
    }
}

// ---- the OK test and the scan use what the dialog shows ----

TEST_F(IoConfigDlgTest, NiTestOpensOnTheDialogsBoard)
{
    // The only emulated device is at gpib1,5, so OK can succeed only if the test opens on board 1,
    // as the dialog's values say.
    EmulatedGpib gpib("gpib1,5=5203B");
    CACPowerSource source;
    IoDialogValues values;
    values.ioType = NiGpib;
    values.interfaceName = "gpib1";
    values.address = 5;
    values.boardIndex = 1;
    CIoConfigDlg dialog(source, values);
    dialog.show();
    ClickOk(dialog);
    EXPECT_TRUE(m_prompt.Texts().empty()) << m_prompt.Texts().front();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().boardIndex, 1);
}

// The serial test scans with the baud rate and parity the user chose, so
// they can be changed from the program.
TEST_F(IoConfigDlgTest, SerialTestUsesTheChosenBaudRateAndParity)
{
    // The emulator runs behind a pseudo-terminal and reports the device path on its first line.
    // The last character of that line is dropped before the path becomes COM1.
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty"});
    std::string pty = emu.Line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    pty.pop_back();
    ScopedEnvironment com1("ACSRC_COM1", pty.c_str());
    CACPowerSource source;
    // The session starts at 9600 with parity 0. OK must test with the 4800 and EVEN chosen in the
    // dialog, which are stored as 4800 and 2.
    source.Session().SetPortSettings(1, 9600, 0, 0);
    IoDialogValues values;
    values.ioType = SerialPort;
    CIoConfigDlg dialog(source, values);
    dialog.show();
    Choose(dialog.BaudList(), "4800");
    Choose(dialog.ParityList(), "EVEN");
    ClickOk(dialog);
    EXPECT_TRUE(m_prompt.Texts().empty()) << m_prompt.Texts().front();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().baudRate, 4800);
    EXPECT_EQ(dialog.Values().parity, 2);
    EXPECT_EQ(dialog.Values().comPort, 1);
}

// A port that opens but does not take "SYST:REM" (its output is stopped):
// the test goes on to the identification query, whose failure is shown,
// instead of claiming that nothing is connected.
TEST_F(IoConfigDlgTest, SerialPortThatTakesNoCommandGoesOnToTheQuery)
{
    // A pseudo-terminal with its output suspended stands in for a port that opens but takes no
    // command. The shown message is the write error from the identification query, and the dialog
    // is not accepted. Flow is restored before the line is closed.
    PtyPair com1(1);
    const int line = ::open(com1.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    ASSERT_EQ(::tcflow(line, TCOOFF), 0);
    CACPowerSource source;
    IoDialogValues values;
    values.ioType = SerialPort;
    CIoConfigDlg dialog(source, values);
    dialog.show();
    ClickOk(dialog);
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"(Serial IO write error): Connection timed out"}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ::tcflow(line, TCOON);
    ::close(line);
}

// Values from a settings file that the fields' arrows would not reach are
// shown as they are; OK refuses an address outside 0 to 30 with the range
// message and tries nothing.
TEST_F(IoConfigDlgTest, FieldsShowFileValuesAndOkChecksTheRange)
{
    // The values 31 and 32 lie beyond the spin boxes' range, yet are shown as given. OK rejects
    // them with the range message. An empty Opened list shows that no open was tried. One step
    // down clamps to the maximum: from 32 it gives 30, not 31.
    FakeVendorControl fake;
    for (const int address : {31, 32}) {
        CACPowerSource source;
        IoDialogValues values;
        values.ioType = VendorGpib;
        values.interfaceName = "zqib7";
        values.address = address;
        values.boardIndex = 5;
        CIoConfigDlg dialog(source, values);
        dialog.show();
        EXPECT_EQ(dialog.AddressSpin()->value(), address);
        EXPECT_EQ(dialog.BoardSpin()->value(), 5);
        ClickOk(dialog);
        EXPECT_EQ(m_prompt.Texts().back(), "Please enter an integer between 0 and 30.");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(fake.Opened().empty());
        // The arrows bring the address back into the range.
        dialog.AddressSpin()->stepDown();
        EXPECT_EQ(dialog.AddressSpin()->value(), 30);
    }
    // One range message for each of the two addresses, and nothing else.
    EXPECT_EQ(m_prompt.Texts().size(), 2u);
}

// The network is searched only when the user asks: the box starts unticked
// each time the dialog opens.
TEST_F(IoConfigDlgTest, SearchOfTheLocalNetworkStartsUnticked)
{
    // The values ask for a network search, but the box must still start unticked and visible.
    CACPowerSource source;
    IoDialogValues values;
    values.searchNetwork = true;
    CIoConfigDlg dialog(source, values);
    dialog.show();
    ASSERT_NE(dialog.SearchNetworkCheck(), nullptr);
    EXPECT_EQ(dialog.SearchNetworkCheck()->text(), QStringLiteral("Search the local network"));
    EXPECT_FALSE(dialog.SearchNetworkCheck()->isChecked());
    EXPECT_TRUE(dialog.SearchNetworkCheck()->isVisible());
    // ACSRC_IO_SCREENSHOTS=folder keeps a picture of the dialog with the box ticked.
    if (const QByteArray folder = qgetenv("ACSRC_IO_SCREENSHOTS"); !folder.isEmpty()) {
        dialog.IoTypeList()->setCurrentIndex(Lan);
        dialog.InterfaceEdit()->setText(QStringLiteral("192.168.1.20/gpib0,5"));
        dialog.SearchNetworkCheck()->setChecked(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/io-configuration-search-network.png")));
    }
}

// ---- the wait cursor ----

// Auto-Detect runs under the wait cursor, but its question and its final
// warning wait for the user, who gets the normal cursor over them.
TEST_F(IoConfigDlgTest, QuestionsAndWarningsShowTheNormalCursor)
{
    // The real prompt and busy indicator replace the scripted ones. A 5 ms timer, which also fires
    // inside each message box's own event loop, records the box text and the override cursor. It
    // then clicks No, or OK when the box has no No. Both boxes must show the arrow cursor, and no
    // override cursor may remain afterwards.
    ScopedEnvironment noNi("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0");
    EmulatedGpib gpib("zqib7,5=5203B");
    QtPrompt prompt;
    QtBusyIndicator busy;
    ScopedService<Prompt> promptScope(prompt);
    ScopedService<BusyIndicator> busyScope(busy);
    struct Box {
        std::string text;
        int cursor; // Qt::CursorShape, -1 for none
        bool operator==(const Box&) const = default;
    };
    std::vector<Box> boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        const QCursor* cursor = QApplication::overrideCursor();
        boxes.push_back({box->text().toStdString(), cursor ? static_cast<int>(cursor->shape()) : -1});
        QAbstractButton* no = box->button(QMessageBox::No);
        (no ? no : box->button(QMessageBox::Ok))->click();
    });
    answer.start(5);

    CACPowerSource source;
    CIoConfigDlg dialog(source, IoDialogValues{});
    dialog.show();
    QTest::mouseClick(dialog.AutoDetectButton(), Qt::LeftButton);
    answer.stop();
    EXPECT_EQ(boxes, (std::vector<Box>{{kFound5203B, Qt::ArrowCursor}, {kNothingFound, Qt::ArrowCursor}}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// ---- LAN, Prologix and the resource string ----

// Saves the dialog as the user sees it when $ACSRC_IO_SCREENSHOTS names a
// folder (doc/screenshots/README.md).
void SaveScreenshot(QWidget& dialog, const char* name)
{
    // Saves nothing unless the variable names a folder.
    const QByteArray folder = qgetenv("ACSRC_IO_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(folder) + "/" + name));
    }
}

// A new dialog shows "SIM" for the default values. Each resource is typed and then confirmed as
// when focus leaves the field. The type, interface, address and enabled fields must follow, the
// text must come back unchanged, and no problem label may appear. An address of -1 means the case
// does not check it.
TEST_F(IoConfigDlgTest, ResourceFillsTheFieldsAndTheFieldsFillIt)
{
    CACPowerSource source;
    CIoConfigDlg dialog(source, IoDialogValues{});
    dialog.show();
    EXPECT_EQ(dialog.ResourceEdit()->text().toStdString(), "SIM");

    struct Case {
        const char* resource;
        const char* type;
        const char* interfaceName;
        int address;
        bool interfaceEnabled, addressEnabled, timeoutEnabled;
        const char* shownBack;
    };
    const Case cases[] = {
        {"TCPIP0::10.1.2.3::5025::SOCKET", "LAN (TCP/IP)", "10.1.2.3:5025", -1, true, false, true,
         "TCPIP0::10.1.2.3::5025::SOCKET"},
        {"TCPIP0::gw::gpib0,7::INSTR", "LAN (TCP/IP)", "gw/gpib0,7", -1, true, false, true,
         "TCPIP0::gw::gpib0,7::INSTR"},
        {"PROLOGIX::10.1.2.4::1234::12", "GPIB (Prologix adapter)", "10.1.2.4:1234", 12, true, true, true,
         "PROLOGIX::10.1.2.4::1234::12"},
        {"zqib8::9::INSTR", "GPIB(Quorvan)", "zqib8", 9, true, true, true, "zqib8::9::INSTR"},
        {"GPIB2::4::INSTR", "GPIB(National)", "gpib2", 4, false, true, true, "GPIB2::4::INSTR"},
        {"ASRL3::INSTR", "Serial Port", "gpib2", -1, false, false, true, "ASRL3::INSTR"},
    };
    for (const Case& c : cases) {
        dialog.ResourceEdit()->setFocus();
        dialog.ResourceEdit()->selectAll();
        QTest::keyClicks(dialog.ResourceEdit(), QString::fromLatin1(c.resource));
        emit dialog.ResourceEdit()->editingFinished(); // as when the field loses the focus
        EXPECT_EQ(dialog.IoTypeList()->currentText().toStdString(), c.type) << c.resource;
        EXPECT_EQ(dialog.InterfaceEdit()->text().toStdString(), c.interfaceName) << c.resource;
        if (c.address >= 0) {
            EXPECT_EQ(dialog.AddressSpin()->value(), c.address) << c.resource;
        }
        EXPECT_EQ(dialog.InterfaceEdit()->isEnabled(), c.interfaceEnabled) << c.resource;
        EXPECT_EQ(dialog.AddressSpin()->isEnabled(), c.addressEnabled) << c.resource;
        EXPECT_EQ(dialog.TimeoutSpin()->isEnabled(), c.timeoutEnabled) << c.resource;
        EXPECT_EQ(dialog.ResourceEdit()->text().toStdString(), c.shownBack) << c.resource;
        EXPECT_FALSE(dialog.ResourceProblem()->isVisible()) << c.resource;
    }
    // The serial case sets COM3 and leaves the interface text of the case before it unchanged.
    EXPECT_EQ(dialog.ComPortList()->currentText().toStdString(), "COM3:");

    // Editing a field writes the resource anew.
    Choose(dialog.IoTypeList(), "GPIB (Prologix adapter)");
    // Editing fields rebuilds the resource: the Prologix type with a device path and address 22
    // gives "PROLOGIX/dev/ttyUSB1::22". A LAN host with a port gives the SOCKET form.
    dialog.InterfaceEdit()->setText(QStringLiteral("/dev/ttyUSB1"));
    dialog.AddressSpin()->setValue(22);
    EXPECT_EQ(dialog.ResourceEdit()->text().toStdString(), "PROLOGIX/dev/ttyUSB1::22");
    Choose(dialog.IoTypeList(), "LAN (TCP/IP)");
    dialog.InterfaceEdit()->setText(QStringLiteral("scope.lab:5555"));
    EXPECT_EQ(dialog.ResourceEdit()->text().toStdString(), "TCPIP0::scope.lab::5555::SOCKET");
    EXPECT_TRUE(m_prompt.Texts().empty());
    SaveScreenshot(dialog, "io-configuration-lan.png");
}

// Address 44 is outside 0 to 30. The label names the problem, the type stays in simulation, and OK
// shows the same text as a message without opening anything.
TEST_F(IoConfigDlgTest, MalformedResourceIsNamedAndNothingIsOpened)
{
    CACPowerSource source;
    CIoConfigDlg dialog(source, IoDialogValues{});
    dialog.show();
    dialog.ResourceEdit()->setFocus();
    dialog.ResourceEdit()->selectAll();
    QTest::keyClicks(dialog.ResourceEdit(), QStringLiteral("GPIB0::44::INSTR"));
    emit dialog.ResourceEdit()->editingFinished();
    EXPECT_TRUE(dialog.ResourceProblem()->isVisible());
    EXPECT_EQ(dialog.ResourceProblem()->text().toStdString(),
              "The resource is not valid: the GPIB address \"44\" is not a number from 0 to 30.");
    EXPECT_EQ(dialog.IoTypeList()->currentText().toStdString(), "SIMULATION MODE");
    SaveScreenshot(dialog, "io-configuration-resource-problem.png");

    // OK with the malformed text still there says the same and stays.
    ClickOk(dialog);
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{
                                    "The resource is not valid: the GPIB address \"44\" is not a number from 0 to 30."}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(source.Session().IsOpen());
}

TEST_F(IoConfigDlgTest, LanInstrumentIsTestedAndFoundByAutoDetect)
{
    // Both GPIB libraries are missing, so only LAN can reach the emulator. Port 0 lets the system
    // pick a free port.
    ScopedEnvironment noVendor("ACSRC_VENDOR_LIBRARY", "/nonexistent/libkolt32.so");
    ScopedEnvironment noNi("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0");
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0", "--model", "5203B"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
    // Removes the 4 characters of "tcp " at the front and one character at the end, leaving
    // host:port.
    const std::string address = line.substr(4, line.size() - 5);

    CACPowerSource source;
    IoDialogValues values;
    values.ioType = Lan;
    values.interfaceName = address;
    {
        CIoConfigDlg dialog(source, values);
        dialog.show();
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Values().ioType, Lan);
        EXPECT_EQ(dialog.Values().interfaceName, address);
        EXPECT_TRUE(m_prompt.Texts().empty());
    }
    // The session is closed between the two dialogs, so Auto-Detect starts from a closed source.
    source.Close();
    {
        // The queued Yes accepts the LAN find, and the dialog closes as accepted with autoDetected
        // set.
        m_prompt.QueueAnswer(PromptAnswer::Yes);
        CIoConfigDlg dialog(source, values);
        dialog.show();
        QTest::mouseClick(dialog.AutoDetectButton(), Qt::LeftButton);
        EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"Found an Quorvan 5203B power supply on LAN " + address +
                                                              "\nWould you like to use this power supply?"}));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.Values().autoDetected);
        EXPECT_EQ(dialog.Values().ioType, Lan);
    }
}

} // namespace
