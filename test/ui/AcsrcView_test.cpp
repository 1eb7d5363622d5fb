// The main view's connection sequence, its error reports, the status panes
// and the placement of the panel.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <stdexcept>

#include "ViewFixture.h"
#include "app/UpdateHints.h"

namespace {

// Suffix that every communication error report in these cases ends with; its leading newline puts
// the question on its own line after the library's message text.
constexpr const char* kEditIo = "\nWould you like to edit the I/O Configuration parameters?";

// Copies the entries in display order so that a whole list can be compared in one EXPECT_EQ; an
// empty combo gives an empty vector.
std::vector<std::string> ComboItems(QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// Matches whole command strings exactly and case-sensitively, so "Volt?" does not match "Volt?
// max" and a check for one cannot pass on the other.
bool Contains(const std::vector<std::string>& sent, const std::string& command)
{
    return std::find(sent.begin(), sent.end(), command) != sent.end();
}

using ViewState = ViewFixture;

// Pins the full command order of a clean connect: error queue first, identification, shape
// catalogue, max/min limit pairs, live state, measurement trigger setup, then a closing error
// query. Moving any step in the connection code changes this list and fails the comparison.
TEST_F(ViewState, ConnectionSendsTheSequenceAndFillsThePanel)
{
    Connect(k5203B);
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "SYST:ERR?",        "*IDN?",
                          "data:cat?",        "Curr? max",
                          "Curr? min",        "Freq? max",
                          "Freq? min",        "Volt? max",
                          "Volt? min",        "Curr:Peak? max",
                          "Curr:Peak? min",   "Volt:Offset? max",
                          "Volt:Offset? min", "Phase? max",
                          "Phase? min",       "OUTP:STAT?",
                          "Volt?",            "Curr?",
                          "Freq?",            "Curr:Peak?",
                          "Volt:Offset?",     "data:cat?",
                          "FUNC?",            "TRIG:TRAN:SOUR BUS",
                          "OUTP:TTLT:STAT ON", "TRIG:SYNC:SOUR PHASE;PHAS 0.0",
                          "TRIG:TRAN:DEL 0",  "TRIG:ACQ:SOUR TTLT",
                          "Sens:Swe:Tint   2.5e-05", // the document's timebase, 2.0ms/div
                          "SYST:ERR?",
                      }));
    // No prompt of any kind may appear during a connect where every reply succeeds.
    EXPECT_TRUE(ShownTexts().empty());

    // Values are right-aligned in eight characters with three decimals, so 115 becomes " 115.000"
    // and 0 becomes "   0.000".
    EXPECT_EQ(Text(IDC_VOLTAGE), " 115.000");
    EXPECT_EQ(Text(IDC_DC_OFFSET), "   0.000");
    EXPECT_EQ(Text(IDC_FREQUENCY), "  60.000");
    EXPECT_EQ(Text(IDC_CURRENT), "  10.000");
    EXPECT_EQ(Text(IDC_PEAK_CURRENT), "  40.000");
    // The items come from the data:cat? reply and the current entry from the FUNC? reply.
    auto* shapes = m_view->ControlAs<QComboBox>(IDC_SHAPE);
    EXPECT_EQ(ComboItems(shapes), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID"}));
    EXPECT_EQ(shapes->currentText(), "SINUSOID");
    EXPECT_TRUE(m_view->ControlAs<QRadioButton>(IDC_OUTPUT_OFF)->isChecked());
    EXPECT_TRUE(m_view->ControlAs<QRadioButton>(IDC_PHASE1)->isChecked());

    EXPECT_EQ(m_view->ModelText(), "5203B");
    // The firmware text keeps a trailing space, which the identification cases below also expect.
    EXPECT_EQ(m_view->FirmwareText(), "B.00.13 ");
    EXPECT_EQ(m_doc->Instrument().GetModel(), "5203B");
    EXPECT_DOUBLE_EQ(m_view->VoltageRangeBasis(), 300);
    // The connection pane names the transport, which is covered case by case in
    // ConnectionPaneNamesTheTransport.
    EXPECT_EQ(m_connectionPane, "ZQIB");
    EXPECT_EQ(m_modelPane, "5203B");
    EXPECT_FALSE(m_outputPane);
    // Filling the panel from the instrument must count neither as a pending edit nor as a document
    // change.
    EXPECT_EQ(m_view->PendingEdits(), 0);
    EXPECT_FALSE(m_doc->IsModified());
}

// One model and output setup per row. Sent and notSent are checked by exact match against the
// whole command record of that connect.
struct CapabilityCase {
    const char* what;
    SourceModel model;
    const char* outputsReply;
    // Output to select before connecting. 0 stands for all outputs: in that row no Inst:Nsel 0 is
    // sent and no phase button is checked.
    int selectedOutput;
    bool dcOffset, peakCurrent, allPhases, phases2And3;
    int checkedPhase; // control number, 0 for none
    // Expected voltage range basis: 300 for the 5203B row and 150 for every other row here.
    double rangeBasis;
    std::vector<std::string> sent, notSent;
};

TEST_F(ViewState, CapabilitiesDecideWhatThePanelOffers)
{
    const CapabilityCase cases[] = {
        {"single output with DC offset and peak current", k5203B, "1\n", 1, true, true, false, false, IDC_PHASE1, 300,
         {"Volt:Offset?", "Curr:Peak?"}, {"Inst:Coup?", "Syst:Conf:Nout?", "Inst:Nsel 1", "Volt:Rang?"}},
        {"voltage range only", k5207, "1\n", 1, false, false, false, false, IDC_PHASE1, 150, {"Volt:Rang?"},
         {"Volt:Offset?", "Curr:Peak?", "Volt:Offset? max", "Curr:Peak? max", "Inst:Coup?"}},
        {"three outputs, output 2 selected", k5260, "3\n", 2, false, false, true, true, IDC_PHASE2, 150,
         {"Inst:Coup?", "Inst:Nsel 2", "Syst:Conf:Nout?", "Volt:Rang?"}, {"Volt:Offset?"}},
        {"three-output model set to one output", k5260, "1\n", 1, false, false, true, false, IDC_PHASE1, 150,
         {"Inst:Coup?", "Inst:Nsel 1", "Syst:Conf:Nout?"}, {}},
        {"all outputs selected", k5260, "3\n", 0, false, false, true, true, 0, 150, {"Inst:Coup?"}, {"Inst:Nsel 0"}},
    };
    for (const CapabilityCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reply to the output-count query. In the 5260 rows "3\n" enables phases 2 and 3, and
        // "1\n" leaves only phase 1 usable.
        m_answers["Syst:Conf:Nout?"] = c.outputsReply;
        m_settings.selectedOutput = c.selectedOutput;
        Connect(c.model);
        for (const std::string& command : c.sent)
            EXPECT_TRUE(Contains(Sent(), command)) << command;
        for (const std::string& command : c.notSent)
            EXPECT_FALSE(Contains(Sent(), command)) << command;
        EXPECT_EQ(Control(IDC_DC_OFFSET)->isEnabled(), c.dcOffset);
        EXPECT_EQ(Control(IDC_DC_OFFSET_SPIN)->isEnabled(), c.dcOffset);
        EXPECT_EQ(Control(IDC_PEAK_CURRENT)->isEnabled(), c.peakCurrent);
        EXPECT_EQ(Control(IDC_PEAK_CURRENT_SPIN)->isEnabled(), c.peakCurrent);
        EXPECT_EQ(Control(IDC_ALL_PHASES)->isEnabled(), c.allPhases);
        EXPECT_TRUE(Control(IDC_PHASE1)->isEnabled());
        EXPECT_EQ(Control(IDC_PHASE2)->isEnabled(), c.phases2And3);
        EXPECT_EQ(Control(IDC_PHASE3)->isEnabled(), c.phases2And3);
        for (const int phase : {IDC_PHASE1, IDC_PHASE2, IDC_PHASE3})
            EXPECT_EQ(m_view->ControlAs<QRadioButton>(phase)->isChecked(), phase == c.checkedPhase) << phase;
        EXPECT_DOUBLE_EQ(m_view->VoltageRangeBasis(), c.rangeBasis);
        EXPECT_TRUE(Control(IDC_VOLTAGE)->isEnabled());
        EXPECT_TRUE(Control(IDC_FREQUENCY)->isEnabled());
        EXPECT_TRUE(Control(IDC_CURRENT)->isEnabled());
        EXPECT_TRUE(ShownTexts().empty());
        // Each case needs a fresh view, document and record. Without ClearRecords, Sent() would
        // carry commands from the earlier rows, and the notSent checks could fail on them.
        m_view.reset();
        m_doc.reset();
        ClearRecords();
    }
}

// The configuration is written only when the reply is exactly "NORM\n". A bare "NORM" without its
// newline still causes the write, as does "ABN\n".
TEST_F(ViewState, SystemConfigurationIsSetToNormalUnlessItIs)
{
    const struct {
        const char* reply;
        bool written;
    } cases[] = {{"NORM\n", false}, {"ABN\n", true}, {"NORM", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        m_answers["SYST:CONF?"] = c.reply;
        Connect(k5270);
        const auto sent = Sent();
        const auto query = std::find(sent.begin(), sent.end(), "SYST:CONF?");
        ASSERT_NE(query, sent.end());
        // The write must follow the query directly. The end check comes first so that query[1] is
        // never read past the record.
        EXPECT_EQ(query + 1 != sent.end() && query[1] == "SYST:CONF NORM", c.written);
        EXPECT_EQ(Contains(sent, "SYST:CONF NORM"), c.written);
        m_view.reset();
        m_doc.reset();
        ClearRecords();
    }
}

// Identification replies are comma-separated. The model comes from the second field and the
// firmware, with a trailing space, from the fourth. An empty reply or an empty model field gives
// "Unknown" and no firmware. A two-field reply gives "5201 " with its space and no firmware.
TEST_F(ViewState, IdentificationGivesTheModelText)
{
    const struct {
        const char* reply;
        const char* model;
        const char* firmware;
    } cases[] = {
        {"ZQ,5203B,0,B.00.13", "5203B", "B.00.13 "},
        {"", "Unknown", ""},
        {"ZQ,5201", "5201 ", ""},
        {"ZQ,,0,A.01", "Unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Only the reply text changes between rows. The model pane must show the same text as the
        // view's model field.
        Connect({c.reply, 0x23A, 1});
        EXPECT_EQ(m_view->ModelText(), c.model);
        EXPECT_EQ(m_view->FirmwareText(), c.firmware);
        EXPECT_EQ(m_modelPane.toStdString(), c.model);
        m_view.reset();
        m_doc.reset();
    }
}

// An empty identification leaves the capabilities at CAP_DEFAULT, whatever the connect description
// passes. With that default, DC offset and peak current stay enabled and all-phases stays
// disabled.
TEST_F(ViewState, EmptyIdentificationKeepsTheCapabilities)
{
    Connect({"", 0x040, 3});
    EXPECT_EQ(m_view->ModelText(), "Unknown");
    EXPECT_EQ(m_doc->Instrument().GetCapabilities(), CAP_DEFAULT);
    EXPECT_TRUE(Control(IDC_DC_OFFSET)->isEnabled());
    EXPECT_TRUE(Control(IDC_PEAK_CURRENT)->isEnabled());
    EXPECT_FALSE(Control(IDC_ALL_PHASES)->isEnabled());
}

// Both answers to the prompt are tried. Only Yes requests the I/O configuration, and the expected
// text is compared exactly, including its doubled space.
TEST_F(ViewState, FailedOpenOffersTheIoConfiguration)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        // Makes the next open call fail with code 11. Because the session never opens, no command
        // is recorded.
        m_fake.FailNext("iopen", 11, "Device not found");
        m_prompt.QueueAnswer(answer);
        m_ioConfigurationRequests = 0;
        Connect(k5203B);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].text,
                  "Error opening the IO connection to the AC source. Would you like to edit the  IO Configuration?");
        EXPECT_EQ(Shown()[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(m_ioConfigurationRequests, answer == PromptAnswer::Yes ? 1 : 0);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(m_view->ModelText(), "Unknown");
        EXPECT_EQ(m_modelPane, "Unknown");
        m_view.reset();
        m_doc.reset();
        ClearRecords();
    }
}

// One failing command per row, with the report text and record tail it must produce.
struct ReadFailureCase {
    const char* failing;
    SourceModel model;
    const char* context; // between the report's first line and the library's text
    // The command recorded last before the failure. The failing command itself does not show up in
    // Sent(): a failing *IDN? leaves SYST:ERR? last, and a failing first SYST:ERR? leaves nothing,
    // hence nullptr.
    const char* lastSent;
};

TEST_F(ViewState, ReadingFailuresAreReportedWithTheirContext)
{
    // Commands are grouped by the context their step adds. A failing Volt? adds no context line,
    // so its report runs straight from the header to the library text.
    const ReadFailureCase cases[] = {
        {"*IDN?", k5203B, "\nError occurred querying Source for model ID. ", "SYST:ERR?"},
        {"SYST:ERR?", k5203B, "\nError occurred querying Source for model ID. ", nullptr},
        {"data:cat?", k5203B, "\nError occurred reading instrument limits. ", "*IDN?"},
        {"Volt? min", k5203B, "\nError occurred reading instrument limits. ", "Volt? max"},
        {"OUTP:STAT?", k5203B, "\nError occurred querying instrument output state. ", "Phase? min"},
        {"Inst:Coup?", k5260, "\nError occurred querying Source re:phase coupling. ", "OUTP:STAT?"},
        {"Volt?", k5203B, "", "OUTP:STAT?"},
        {"TRIG:SYNC:SOUR PHASE;PHAS 0.0", k5203B, "\nError occurred setting up measurement parameters. ",
         "OUTP:TTLT:STAT ON"},
    };
    for (const ReadFailureCase& c : cases) {
        SCOPED_TRACE(c.failing);
        m_fake.FailCommand(c.failing, 3, "Timeout");
        // Answering No keeps the I/O configuration request count at zero, which is checked below.
        m_prompt.QueueAnswer(PromptAnswer::No);
        Connect(c.model);
        ASSERT_EQ(Shown().size(), 1u);
        // Report layout: header, newline and space, context, the library's message ("Timeout"),
        // then the edit question.
        EXPECT_EQ(Shown()[0].text, std::string("Failed to read instrument state:\n ") + c.context + "Timeout" + kEditIo);
        EXPECT_EQ(Shown()[0].icon, PromptIcon::Error);
        EXPECT_EQ(Shown()[0].buttons, PromptButtons::YesNo);
        const auto sent = Sent();
        if (c.lastSent) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), c.lastSent);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(m_ioConfigurationRequests, 0);
        m_view.reset();
        m_doc.reset();
        ClearRecords();
    }
}

// A refresh hint repeats the whole connect read: 30 commands, the same count as the connect list
// above, starting with SYST:ERR?. A failure during a refresh uses a different header than a
// failure during a connect.
TEST_F(ViewState, RefreshHintReadsAgainAndReportsWithTheSettingsContext)
{
    Connect(k5203B);
    m_fake.SetAnswer("Volt?", "230\n");
    m_fake.SetAnswer("OUTP:STAT?", "1\n");
    // Clearing here makes the later count and first-command checks cover only the refresh.
    ClearRecords();
    m_doc->UpdateAllViews(HINT_REFRESH);
    EXPECT_EQ(Text(IDC_VOLTAGE), " 230.000");
    EXPECT_TRUE(m_view->ControlAs<QRadioButton>(IDC_OUTPUT_ON)->isChecked());
    EXPECT_TRUE(m_outputPane);
    EXPECT_EQ(Sent().front(), "SYST:ERR?");
    EXPECT_EQ(Sent().size(), 30u);

    ClearRecords();
    // The second refresh fails at the output state. The report starts with "\n Error getting AC
    // Source settings: " in place of the connect header.
    m_fake.FailCommand("OUTP:STAT?", 3, "Timeout");
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    m_doc->UpdateAllViews(HINT_REFRESH);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{std::string("\n Error getting AC Source settings: \nError occurred querying "
                                                    "instrument output state. Timeout") +
                                        kEditIo}));
    EXPECT_EQ(m_ioConfigurationRequests, 1);
    EXPECT_EQ(m_view->ModelText(), "5203B");
    // The output pane drops back to false after the failed read, although the first refresh had
    // set it true; the model text is kept.
    EXPECT_FALSE(m_outputPane);
}

// Typing sets the EDIT_VOLTAGE bit. A refresh discards the typed "12", restores 115, re-enables
// the other fields and disables Enter.
TEST_F(ViewState, RefreshEndsEditMode)
{
    Connect(k5203B);
    Type(IDC_VOLTAGE, QStringLiteral("12"));
    ASSERT_EQ(m_view->PendingEdits(), CACsrcView::EDIT_VOLTAGE);
    m_doc->UpdateAllViews(HINT_REFRESH);
    EXPECT_EQ(m_view->PendingEdits(), 0);
    EXPECT_EQ(Text(IDC_VOLTAGE), " 115.000");
    EXPECT_TRUE(Control(IDC_FREQUENCY)->isEnabled());
    EXPECT_FALSE(Control(IDC_ENTER)->isEnabled());
}

// The shapes hint sends only the catalogue and function queries. Selection results expected:
// "square" selects SQUARE regardless of case, "W1" selects W10, the first item starting with it,
// and an unknown NONE leaves no current text.
TEST_F(ViewState, ShapesHintReloadsTheListAndSelectsTheSourceShape)
{
    Connect(k5203B);
    m_fake.SetAnswer("data:cat?", "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\",\"W10\",\"W1\"\n");
    const struct {
        const char* shape;
        const char* selected;
    } cases[] = {{"square\n", "SQUARE"}, {"W1\n", "W10"}, {"CSINUSOID\n", "CSINUSOID"}, {"NONE\n", ""}};
    auto* shapes = m_view->ControlAs<QComboBox>(IDC_SHAPE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        m_fake.SetAnswer("FUNC?", c.shape);
        ClearRecords();
        m_doc->UpdateAllViews(HINT_SHAPES);
        EXPECT_EQ(Sent(), (std::vector<std::string>{"data:cat?", "FUNC?"}));
        EXPECT_EQ(ComboItems(shapes),
                  (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID", "W10", "W1"}));
        EXPECT_EQ(shapes->currentText().toStdString(), c.selected);
    }
    // Reloading shapes must not mark the document modified.
    EXPECT_FALSE(m_doc->IsModified());
}

// A redraw sends nothing. A timebase change sends one sweep-interval command, with three spaces
// after Tint, and updates the point count in the settings without any prompt.
TEST_F(ViewState, RedrawHintSendsNothingAndTimebaseHintTheSweep)
{
    Connect(k5203B);
    ClearRecords();
    m_doc->UpdateAllViews(HINT_REDRAW);
    EXPECT_TRUE(Sent().empty());
    m_doc->Settings().timebaseChoice = 7; // "100ms/div"
    m_doc->UpdateAllViews(HINT_TIMEBASE);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Sens:Swe:Tint   0.00015"}));
    EXPECT_EQ(m_doc->Settings().pointCount, 4000);
    EXPECT_TRUE(Shown().empty());
}

// ReportCommError takes any exception_ptr. Both the instrument exception and a std::runtime_error
// contribute their message text after the prefix, a newline and a space. Only Yes raises the I/O
// configuration request.
TEST_F(ViewState, CommErrorReportOffersTheIoConfiguration)
{
    Connect(k5203B);
    const struct {
        std::exception_ptr failure;
        PromptAnswer answer;
        const char* text;
        int requests;
    } cases[] = {
        {std::make_exception_ptr(CAcSrcException(205, "Timeout")), PromptAnswer::Yes,
         "Error setting value: \n Timeout", 1},
        {std::make_exception_ptr(std::runtime_error("bad_alloc")), PromptAnswer::No, "Error setting value: \n bad_alloc",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ClearRecords();
        m_ioConfigurationRequests = 0;
        m_prompt.QueueAnswer(c.answer);
        m_view->ReportCommError("Error setting value: ", c.failure);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].text, std::string(c.text) + kEditIo);
        EXPECT_EQ(Shown()[0].icon, PromptIcon::Error);
        EXPECT_EQ(m_ioConfigurationRequests, c.requests);
    }
}

// CheckInstrumentErrors reads SYST:ERR? until a "+0" reply and returns whether any error came
// before it. With two errors only one prompt appears, naming -222, the last error before "+0".
// With show false it still queries but shows nothing.
TEST_F(ViewState, InstrumentErrorsAreShownWithNumberAndText)
{
    Connect(k5203B);
    const struct {
        bool show;
        const char* replies[3];
        bool result;
        int queries;
    } cases[] = {
        {true, {"-222,\"Data out of range\"\n", "+0,\"No error\"\n"}, true, 2},
        {false, {"-222,\"Data out of range\"\n", "+0,\"No error\"\n"}, true, 2},
        {true, {"-100,\"Command error\"\n", "-222,\"Data out of range\"\n", "+0,\"No error\"\n"}, true, 3},
        {true, {"+0,\"No error\"\n"}, false, 1},
    };
    for (const auto& c : cases) {
        // Drops queued replies from the previous case; the queued replies are consumed in order.
        m_fake.ClearAnswers("SYST:ERR?");
        for (const char* reply : c.replies) {
            // Unused slots of the three-entry array are null from aggregate initialisation and are
            // skipped.
            if (reply)
                m_fake.Answer("SYST:ERR?", reply);
        }
        ClearRecords();
        EXPECT_EQ(m_view->CheckInstrumentErrors(c.show), c.result);
        // Each queued reply is read by exactly one query, so the query count equals the number of
        // replies up to and including "+0".
        EXPECT_EQ(Sent(), std::vector<std::string>(c.queries, "SYST:ERR?"));
        if (c.show && c.result) {
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0].caption, "Instrument Error");
            EXPECT_EQ(Shown()[0].text, "Error number -222: Data out of range");
        } else {
            EXPECT_TRUE(Shown().empty());
        }
    }
}

// The simulated flag overrides the interface type, so VendorGpib with simulated 1 reads
// "Simulation"; any type not listed, such as 7, reads "Unknown".
TEST_F(ViewState, ConnectionPaneNamesTheTransport)
{
    Connect(k5203B);
    const struct {
        int simulated;
        int ioType;
        const char* text;
    } cases[] = {
        {0, VendorGpib, "ZQIB"}, {0, NiGpib, "GPIB"},         {0, SerialPort, "Serial"},
        {0, Simulation, "Simulation"}, {0, 7, "Unknown"}, {1, VendorGpib, "Simulation"},
    };
    for (const auto& c : cases) {
        m_doc->Settings().simulated = c.simulated;
        m_doc->Instrument().Session().SetInterface("zqib7", c.ioType);
        EXPECT_EQ(m_view->ConnectionPaneText().toStdString(), c.text);
    }
    // Puts back the interface the fixture connected with after the loop changed it.
    m_doc->Instrument().Session().SetInterface("zqib7", VendorGpib);
}

// On resize the output group stays 2 pixels from the right edge with its size and top unchanged.
// The display keeps its top-left corner and stretches to 4 pixels left of the group and 4 pixels
// above the bottom.
TEST_F(ViewState, PanelKeepsToTheRightEdge)
{
    Connect(k5203B);
    QWidget* group = Control(IDC_OUTPUT_GROUP);
    QWidget* display = Control(IDC_DISPLAY_AREA);
    const QSize start = m_view->size();
    const QRect groupAtStart = group->geometry();
    const QPoint displayCorner = display->pos();
    // The panel starts right of the top row's controls.
    ASSERT_GT(groupAtStart.left(), Control(IDC_TOP_ROW_END)->geometry().right());

    // Growing and then returning to the starting size checks that shrinking follows the same rule.
    for (const QSize size : {QSize(start.width() + 300, start.height() + 200), QSize(start.width() + 17, start.height()),
                             start}) {
        m_view->resize(size);
        EXPECT_EQ(group->x() + group->width(), size.width() - 2);
        EXPECT_EQ(group->size(), groupAtStart.size());
        EXPECT_EQ(group->y(), groupAtStart.y());
        EXPECT_EQ(display->pos(), displayCorner);
        EXPECT_EQ(display->x() + display->width(), group->x() - 4);
        EXPECT_EQ(display->y() + display->height(), size.height() - 4);
    }

    // Narrower than the top row and the panel together: nothing moves.
    const QRect groupBefore = group->geometry();
    const QRect displayBefore = display->geometry();
    // ArrangeForSize is called directly with a width just fitting the top row, the panel and its
    // 2-pixel margin; at that width both geometries must stay as they were.
    m_view->ArrangeForSize(QSize(Control(IDC_TOP_ROW_END)->geometry().right() + groupBefore.width() + 2, 200));
    EXPECT_EQ(group->geometry(), groupBefore);
    EXPECT_EQ(display->geometry(), displayBefore);
}

// Double-clicks on the output group and on the voltage label each emit OutputControlRequested, for
// a count of 2. A double-click on the display area emits MeasurementConfigRequested.
TEST_F(ViewState, DoubleClicksAskForTheirDialogs)
{
    Connect(k5203B);
    int outputControl = 0;
    int measurementConfig = 0;
    QObject::connect(m_view.get(), &CACsrcView::OutputControlRequested, [&] { ++outputControl; });
    QObject::connect(m_view.get(), &CACsrcView::MeasurementConfigRequested, [&] { ++measurementConfig; });
    QTest::mouseDClick(Control(IDC_OUTPUT_GROUP), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(Control(IDC_VOLTAGE_LABEL), Qt::LeftButton);
    QTest::mouseDClick(Control(IDC_DISPLAY_AREA), Qt::LeftButton);
    EXPECT_EQ(outputControl, 2);
    EXPECT_EQ(measurementConfig, 1);
}

} // namespace
