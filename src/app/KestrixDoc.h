#pragma once
// The document: the user's settings and limits, the one instrument (a live
// source or the simulator), and the settings file (*.set) that holds both.
// Qt-free; the windows subscribe to its update hints.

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

    const std::string& GetPathName() const { return m_pathName; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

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
    std::vector<std::pair<int, View>> m_views;
    std::unique_ptr<CLogFile> m_measurementLog;
    std::unique_ptr<CLogFile> m_waveformLog;
    int m_nextViewId = 1;
};
