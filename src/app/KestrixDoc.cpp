/*
 * Implements the document's life cycle around its one instrument. The constructor starts with a
 * simulator, NewDocument restores defaults and replaces the instrument, and LoadFile reads a whole
 * settings file into locals before it swaps settings, logs and instrument in. RunIoConfiguration
 * copies the present session into dialog values and reopens the instrument with the user's choice,
 * retrying on request. Views register callbacks that UpdateAllViews calls with a hint, and the two
 * logs follow their stored paths through RecreateLogs and ConfigureLog. ReplaceInstrument and
 * LoadFile close the old instrument before dropping it.
 */
#include "app/KestrixDoc.h"

#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

namespace {

constexpr const char* kWrongVersion =
    "The file is not the correct version. Please re-save the file using this version of the GUI.";
constexpr const char* kSerialReminder =
    "Please make sure the AC source has the Interface type set to SERIAL, the BAUDRATE set to %1, and the PARITY "
    "set to %2; then click OK.";
constexpr const char* kConfigureFailed = "Failed to configure device I/O.\nRetry with new parameters?";

// Maps parity codes 0, 1 and 2 to the names the serial reminder shows; any other value, negatives
// included, gives "Unknown".
std::string ParityName(int parity)
{
    static const char* const kNames[] = {"NONE", "ODD", "EVEN"};
    return parity >= 0 && parity <= 2 ? kNames[parity] : "Unknown";
}

// Replaces %1 and %2 the way the message resources do.
std::string FillPlaceholders(std::string text, const std::string& first, const std::string& second)
{
    // Each placeholder is replaced once, at its first occurrence, and %2 is sought after %1 is
    // filled in, so the text inserted for %1 is searched as well.
    const size_t one = text.find("%1");
    if (one != std::string::npos)
        text.replace(one, 2, first);
    const size_t two = text.find("%2");
    if (two != std::string::npos)
        text.replace(two, 2, second);
    return text;
}

} // namespace

// Starts with a simulator and sets the simulated flag to match, so IsSimulated agrees with the
// instrument; nothing is opened here.
CKestrixDoc::CKestrixDoc(InstrumentFactory factory) : m_factory(std::move(factory))
{
    m_instrument = m_factory(true);
    m_settings.simulated = 1;
}

CKestrixDoc::~CKestrixDoc()
{
    if (m_instrument)
        m_instrument->Close();
}

// Keeps m_settings.simulated in step with the kind of instrument the factory made; the new
// instrument is left unopened for the caller.
void CKestrixDoc::ReplaceInstrument(bool simulated)
{
    if (m_instrument)
        m_instrument->Close();
    m_instrument = m_factory(simulated);
    m_settings.simulated = simulated ? 1 : 0;
}

// The logs are dropped but their paths stay in the settings. A simulated document returns true
// without any dialog; a live one returns m_configured.
bool CKestrixDoc::NewDocument(bool simulated, IoConfigurationDialog* dialog)
{
    m_pathName.clear();
    m_modified = false;
    m_settings.voltageIncrement = 0.1;
    m_settings.currentIncrement = 0.1;
    m_settings.frequencyIncrement = 0.1;
    m_settings.incrementE = 0.1;
    m_settings.peakCurrentIncrement = 0.1;
    m_settings.updateRate = 5;
    m_measurementLog.reset();
    m_waveformLog.reset();
    ReplaceInstrument(simulated);
    if (simulated)
        return true;
    // Cleared first, so a null dialog or a cancelled one makes a live document report failure.
    m_configured = false;
    if (dialog)
        RunIoConfiguration(*dialog);
    return m_configured;
}

CKestrixDoc::LoadResult CKestrixDoc::LoadFile(const std::string& path)
{
    try {
        // Only ArchiveError is caught below; any other exception leaves this method with the
        // document unchanged.
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        ArchiveReader reader(bytes);
        // On a wrong tag the settings stay as they are, and the instrument is replaced by a fresh
        // one of the same kind, which is opened.
        if (reader.ReadString() != DocumentSettings::kVersionTag) {
            ShowPrompt(kWrongVersion, PromptIcon::Warning);
            ReplaceInstrument(IsSimulated());
            m_instrument->Open();
            return LoadResult::WrongVersion;
        }
        // Everything is read before anything changes, so a damaged file
        // leaves the document as it was.
        DocumentSettings settings = DocumentSettings::ReadFields(reader);
        // The kind of instrument comes from the file's flag, not the current one, and it is built
        // and deserialized before the document changes.
        std::unique_ptr<CACPowerSource> instrument = m_factory(settings.simulated == 1);
        instrument->Deserialize(reader);

        // RecreateLogs reads the log paths from m_settings, so it must follow the assignment of
        // the new settings.
        if (m_instrument)
            m_instrument->Close();
        m_settings = std::move(settings);
        RecreateLogs();
        m_instrument = std::move(instrument);
        m_pathName = path;
        m_modified = false;
        m_instrument->Open();
        return LoadResult::Loaded;
    } catch (const ArchiveError& e) {
        ShowPrompt(Format("Unable to read the configuration \"%s\".\n%s", path.c_str(), e.what()), PromptIcon::Error);
        // ReplaceInstrument(true) also sets the simulated flag to 1, so afterwards the document
        // reports simulated operation whatever it held before.
        ReplaceInstrument(true);
        m_instrument->Open();
        return LoadResult::Failed;
    }
}

// Settings first, then the instrument, the same order in which LoadFile reads them back.
std::vector<uint8_t> CKestrixDoc::SerializeToBytes() const
{
    ArchiveWriter writer;
    m_settings.Write(writer);
    m_instrument->Serialize(writer);
    return writer.Bytes();
}

// On failure the path name and modified flag keep their old values; only ArchiveError is caught.
bool CKestrixDoc::SaveFile(const std::string& path)
{
    try {
        WriteFileBytesAtomically(path, SerializeToBytes());
    } catch (const ArchiveError& e) {
        ShowPrompt(e.what(), PromptIcon::Error);
        return false;
    }
    m_pathName = path;
    m_modified = false;
    return true;
}

void CKestrixDoc::RunIoConfiguration(IoConfigurationDialog& dialog)
{
    const CInstrumentIO& session = m_instrument->Session();
    IoDialogValues values;
    values.ioType = session.GetIoType();
    values.interfaceName = session.GetInterfaceName();
    values.address = session.GetAddress();
    values.timeout = session.GetTimeout();
    values.comPort = session.GetComPort();
    values.baudRate = session.GetBaudRate();
    values.parity = session.GetParity();
    // The board index is only read for NI GPIB; for other types it stays at the default 0.
    if (values.ioType == NiGpib)
        values.boardIndex = session.GetBoardIndex();

    for (;;) {
        if (!dialog.Run(values))
            return;
        // The instrument is closed before each attempt, so a cancel after a failed attempt leaves
        // it closed.
        m_instrument->Close();
        if (values.ioType == SerialPort)
            ShowPrompt(FillPlaceholders(kSerialReminder, std::to_string(values.baudRate) + " ", ParityName(values.parity)),
                       PromptIcon::Information);
        const bool wantSimulated = values.ioType == Simulation;
        // An instrument of the same kind is reused; only a change between simulation and a live
        // type makes a new one.
        if (wantSimulated != IsSimulated())
            ReplaceInstrument(wantSimulated);
        const int status =
            m_instrument->OpenWithSettings(values.ioType, values.interfaceName, values.address, values.timeout,
                                           values.boardIndex, values.baudRate, values.parity, values.comPort);
        if (status == 0) {
            m_configured = true;
            m_modified = true;
            UpdateAllViews(HINT_REFRESH);
            return;
        }
        m_configured = false;
        // Any answer but Retry ends the loop; on Retry the dialog reopens with the values the user
        // last entered.
        if (ShowPrompt(kConfigureFailed, PromptIcon::Warning, PromptButtons::RetryCancel) != PromptAnswer::Retry)
            return;
    }
}

int CKestrixDoc::AddView(View view)
{
    m_views.emplace_back(m_nextViewId, std::move(view));
    // Ids start at 1 and only grow, so an id returned here is never reused; RemoveView with an
    // unknown id does nothing.
    return m_nextViewId++;
}

void CKestrixDoc::RemoveView(int id)
{
    std::erase_if(m_views, [id](const auto& entry) { return entry.first == id; });
}

void CKestrixDoc::UpdateAllViews(int hint)
{
    // A view may replace the subscriptions while it handles the hint.
    const auto views = m_views;
    // A view removed while the loop runs is still called this time, because the copy still holds
    // it.
    for (const auto& [id, view] : views)
        view(hint);
}

// ---- logs ----

void CKestrixDoc::RecreateLogs()
{
    auto recreate = [](std::unique_ptr<CLogFile>& log, const std::string& path) {
        // An empty stored path means that logging is off, so no log object is made for it.
        log = path.empty() ? nullptr : std::make_unique<CLogFile>(path);
    };
    recreate(m_measurementLog, m_settings.measurementLogPath);
    recreate(m_waveformLog, m_settings.waveformLogPath);
}

namespace {

void ConfigureLog(std::unique_ptr<CLogFile>& log, std::string& storedPath, bool enabled, const std::string& path)
{
    // An empty path with the box checked is treated as disabled: the object goes and the stored
    // path is cleared.
    if (!enabled || path.empty()) {
        log.reset();
        storedPath.clear();
        return;
    }
    // The same path keeps the object; with no object yet (a new document
    // drops them but keeps the paths), checking the box with the path it
    // showed makes logging work again.
    if (path == storedPath && log)
        return;
    storedPath = path;
    log = std::make_unique<CLogFile>(path);
}

} // namespace

void CKestrixDoc::ConfigureMeasurementLog(bool enabled, const std::string& path)
{
    ConfigureLog(m_measurementLog, m_settings.measurementLogPath, enabled, path);
}

void CKestrixDoc::ConfigureWaveformLog(bool enabled, const std::string& path)
{
    ConfigureLog(m_waveformLog, m_settings.waveformLogPath, enabled, path);
}
