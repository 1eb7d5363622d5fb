#pragma once
// Running an output transient list on the source: the list becomes SCPI list
// programming (DownloadList), the start sequence arms the source's list
// sequencer and, when asked, its waveform acquisition on the TTL trigger of
// one step (StartTransient), and a 500 ms tick watches the run until its end
// (OnTransientTimer). The transient editor and acsrc-cli both drive it; the
// questions go through the Prompt, the waits and tick counts through the
// Clock, so tests run it against a fake clock.
//
// The run state is two deadlines on the clock's millisecond tick count: the
// end of the run and the moment the triggered acquisition is complete. They
// are compared by signed difference, so a tick counter that wraps does not
// end a run early.

#include <cstdint>
#include <functional>
#include <string>

class CACPowerSource;
class CTransientList;

enum class ExecutionMode : int { Once = 0, SynchronousRepeat = 1, Repeat = 2 };

// The run and measurement settings of the editor (stored in the *.tls header).
struct TransientRunSettings {
    ExecutionMode mode = ExecutionMode::Once;
    int repeatTimes = 1;          // used in Repeat mode, 1 to 200000000
    bool measurementEnabled = true;
    int measurementStep = 1;      // 1-based step whose TTL trigger starts the acquisition
    double measurementOffset = 0; // s from the start of that step; negative for pre-trigger
    int measurementOffsetPoints = 0; // the offset in acquisition points
};

class CTransientExecution {
public:
    static constexpr int MIN_OFFSET_POINTS = -4095;
    static constexpr int MAX_OFFSET_POINTS = 1000000;
    static constexpr int TIMER_ID = 1776;
    static constexpr int TIMER_PERIOD_MS = 500;
    static constexpr int SYNCHRONOUS_REPEAT_COUNT = 2000000000;

    static constexpr const char* MSG_OFFSET_EXCEEDS_LIST = // message 1362
        "Warning: You have setup a measurement offset time that exceeds the transient list duration. \n"
        "If you execute this transient list, the AC source will not respond to  any commands until the "
        "measurement is complete. Do you want to execute this transient?";
    static constexpr const char* MSG_OUTPUT_OFF = // message 32777
        "The AC Source output is OFF, no output changes will occur.  Do you still want to start a transient?";
    static constexpr const char* MSG_DOWNLOAD_ERRORS = "Errors occurred during transient download "; // message 150
    static constexpr const char* BUILD_ERROR_PREFIX = "Error while building transient list for download:";

    enum class StartResult {
        Started,
        Declined,        // the user answered No to message 1362 or 32777
        SourceRefused,   // the source reported an error (message 150 shown)
        Failed,          // an I/O failure (shown)
    };
    enum class TickResult { Running, Finished };

    CTransientExecution(CACPowerSource& source, CTransientList& list) : m_source(&source), m_list(list) {}
    // The document may replace its instrument between two calls.
    void SetSource(CACPowerSource& source) { m_source = &source; }

    // Writes the list and returns the source's last error number afterwards
    // (0 = none). A failure while writing is reported and its number returned.
    int DownloadList(const TransientRunSettings& settings);

    // Rounds the offset to whole acquisition points of sampleInterval
    // seconds (toward zero; a value within a millionth of a point of a whole
    // point counts as that point, so quantizing twice changes nothing) and
    // limits the points to MIN_OFFSET_POINTS .. MAX_OFFSET_POINTS.
    static void QuantizeMeasurementOffset(TransientRunSettings& settings, double sampleInterval);

    // The whole start sequence. On Started the run is in progress and the
    // host starts its TIMER_PERIOD_MS timer; otherwise nothing runs.
    StartResult StartTransient(TransientRunSettings& settings, double sampleInterval);
    // Forgets the run, then stops the source's list. Throws CAcSrcException
    // when a command cannot be sent (the run is forgotten all the same).
    void AbortTransient();
    // One tick of the run timer: calls fetchMeasurement once the triggered
    // acquisition is complete, and says when the run is over (the host then
    // stops its timer).
    TickResult OnTransientTimer(const std::function<void()>& fetchMeasurement);

    bool IsRunning() const { return m_running; }
    bool IsMeasurementPending() const { return m_measurementPending; }
    uint32_t EndTick() const { return m_endTick; }
    uint32_t MeasurementTick() const { return m_measurementTick; }
    // Forgets the run without a command to the source (a new list replaces
    // the one that runs).
    void ClearRunState();

    // The "LIST:TTLT" command for a list of count steps.
    static std::string TtltCommand(const TransientRunSettings& settings, int count);

private:
    void WriteGated(int code, const std::string& command);
    bool SerialTransport() const;
    void DownloadCommands(const TransientRunSettings& settings);
    StartResult RunStartSequence(TransientRunSettings& settings, double sampleInterval);

    CACPowerSource* m_source;
    CTransientList& m_list;
    bool m_running = false;
    uint32_t m_endTick = 0;
    bool m_measurementPending = false;
    uint32_t m_measurementTick = 0;
};
