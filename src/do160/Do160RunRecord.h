#pragma once
// The text record of a DO-160 run: a line when the run starts, a line as
// each test ends and the run's end, each one written through to the disk
// at once, so that a crash in the second hour of a run loses nothing that
// was already measured. acsrc-cli keeps it beside the report
// ("REPORT.txt"); the dialog keeps it in its records folder.
//
//   Run started June/16/2026 12:00:01: Power Type: AC, Category: A, Test mode: Automatic Testing
//   AC 7 Momentary Power Interruption: PASS, started 12:00:02, ended 12:00:26
//   AC 10 Maximum Voltage Steady State: FAIL, started 12:00:27, ended 12:01:03, failure: Timeout
//   AC 11 Minimum Voltage Steady State: NOT RUN
//   Run ended June/16/2026 12:01:04, the source does not answer: Result: 1 item PASS, 1 item FAIL

#include <string>

#include "do160/Do160Sequencer.h"

class CDo160RunRecord : public CDo160RunObserver {
public:
    // Creates path (or empties it); IsOpen and Error tell how that went.
    explicit CDo160RunRecord(std::string path);
    ~CDo160RunRecord() override;
    CDo160RunRecord(const CDo160RunRecord&) = delete;
    CDo160RunRecord& operator=(const CDo160RunRecord&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The first failure to create or write the file; empty while all went well.
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }

    void OnRunStarted(const CDo160Sequencer& sequencer) override;
    void OnItemFinished(const CDo160Sequencer& sequencer, int item) override;
    void OnRunFinished(const CDo160Sequencer& sequencer) override;

    // The line of one test: its catalogue place, name and outcome.
    static std::string ItemLine(const CDo160Sequencer& sequencer, int item);

private:
    void WriteLine(const std::string& line);

    std::string m_path;
    std::string m_error;
    int m_fd = -1;
};

// Whether a file can be written at path: creates it (it must not exist
// yet, or be a plain file) and removes it again. False with the reason.
bool CheckWritablePath(const std::string& path, std::string& error);
