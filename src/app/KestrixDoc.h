#pragma once
// The document: the user's settings and limits, the one instrument (a live
// source or the simulator), and the settings file (*.set) that holds both.
// Qt-free; the windows subscribe to its update hints.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentSettings.h"
#include "app/IoConfiguration.h"
#include "app/UpdateHints.h"
#include "instrument/AcPowerSource.h"
#include "platform/LogFile.h"

class CKestrixDoc {
public:
    // Makes the instrument: the simulator when simulated, else a live source.
    using InstrumentFactory = std::function<std::unique_ptr<CACPowerSource>(bool simulated)>;

    explicit CKestrixDoc(InstrumentFactory factory);
    ~CKestrixDoc();

    DocumentSettings& Settings() { return m_settings; }
    const DocumentSettings& Settings() const { return m_settings; }
    CACPowerSource& Instrument() { return *m_instrument; }
    bool IsSimulated() const { return m_settings.simulated == 1; }
    bool IsConfigured() const { return m_configured; }

    // A new document: defaults for the increments, update rate and logs, a
    // new instrument; a live one runs the I/O configuration, whose success is
    // returned.
    bool NewDocument(bool simulated, IoConfigurationDialog* dialog);

    enum class LoadResult { Loaded, WrongVersion, Failed };
    // Reads a settings file and opens the new instrument (its result is not
    // checked here: the main view reports connection problems). A file that
    // cannot be read leaves the settings unchanged and a new, opened
    // simulator in place; a file of another version is refused with a
    // message. Messages go through the Prompt.
    LoadResult LoadFile(const std::string& path);
    // Writes the settings file atomically; false (with a message) on failure.
    bool SaveFile(const std::string& path);
    std::vector<uint8_t> SerializeToBytes() const;

    // The I/O configuration loop: shows the dialog until the connection
    // opens or the user cancels.
    void RunIoConfiguration(IoConfigurationDialog& dialog);

    // Display choices the document holds but does not save: continuous
    // measurement (off at start) and frequency labels on harmonic displays
    // (on at start; harmonic numbers when off).
    bool IsContinuousMeasurement() const { return m_continuousMeasurement; }
    void SetContinuousMeasurement(bool on) { m_continuousMeasurement = on; }
    bool HasFrequencyLabels() const { return m_frequencyLabels; }
    void SetFrequencyLabels(bool on) { m_frequencyLabels = on; }

    // The waveform file the waveform editor saved last (not saved in the
    // settings file); the editor opens it when it starts.
    const std::string& LastWaveformFile() const { return m_lastWaveformFile; }
    void SetLastWaveformFile(const std::string& path) { m_lastWaveformFile = path; }
    // What the transient editor remembers across its openings (not saved):
    // the last *.tls file and the table window's screen rectangle (left,
    // top, right, bottom; all 0 until the table first closes).
    const std::string& GetTransientPath() const { return m_transientPath; }
    void SetTransientPath(const std::string& path) { m_transientPath = path; }
    const std::array<int, 4>& GetTransientTableRect() const { return m_transientTableRect; }
    void SetTransientTableRect(const std::array<int, 4>& rect) { m_transientTableRect = rect; }

    const std::string& GetPathName() const { return m_pathName; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

    // The automation methods of the document (the D-Bus interface
    // Tarvone.Document carries them). Each works on the instrument in place.
    // Device clear, "*RST" and "ABORT", then every view refreshes; a failed
    // transfer is thrown as CAcSrcException to the caller.
    void Reset();
    // Closes and replaces the instrument by a live source (never the
    // simulator; the simulated choice stays as it was) and opens it on the
    // given transport. On success every view refreshes. A failed open leaves
    // the new, unopened source in place, so later calls fail with the
    // session's not-open error. The document is not marked modified.
    bool Open(int ioType, const std::string& interfaceName, int address, int timeoutMs);
    // The AC voltage of a new acquisition and the AC current of the same
    // one. False on a failure; the voltage may have been written by then.
    bool MeasureVoltCurr(double& voltage, double& current);
    // Voltage, current limit and output state. A value outside the source's
    // limits is not sent and the rest goes on; false only when a transfer
    // fails. Then the views read the output settings back (HINT_OUTPUT).
    bool SetOutput(double volts, double amps, int on);
    // The two logs (Part of the measurement configuration): an object is
    // present while that logging is enabled; the file is opened only while a
    // writer writes. Null when logging is off.
    CLogFile* OpenMeasurementLog() { return m_measurementLog.get(); }
    CLogFile* OpenWaveformLog() { return m_waveformLog.get(); }
    // The configuration's rule: disabled drops the object and forgets the
    // path; enabled with another path (or with no object yet) stores the
    // path and makes a new object; enabled with the same path keeps the
    // object as it is.
    void ConfigureMeasurementLog(bool enabled, const std::string& path);
    void ConfigureWaveformLog(bool enabled, const std::string& path);

    // Views subscribe to the update hints.
    using View = std::function<void(int hint)>;
    int AddView(View view);
    void RemoveView(int id);
    void UpdateAllViews(int hint);

private:
    void ReplaceInstrument(bool simulated);
    // A log object for each stored path (after a file was read).
    void RecreateLogs();

    InstrumentFactory m_factory;
    DocumentSettings m_settings;
    std::unique_ptr<CACPowerSource> m_instrument;
    bool m_configured = false;
    bool m_modified = false;
    bool m_continuousMeasurement = false;
    bool m_frequencyLabels = true;
    std::string m_pathName;
    std::string m_lastWaveformFile;
    std::string m_transientPath;
    std::array<int, 4> m_transientTableRect{};
    std::vector<std::pair<int, View>> m_views;
    std::unique_ptr<CLogFile> m_measurementLog;
    std::unique_ptr<CLogFile> m_waveformLog;
    int m_nextViewId = 1;
};
