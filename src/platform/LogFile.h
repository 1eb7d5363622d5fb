#pragma once
// A log file the program appends to (*.mlg, *.wlg). The object only names
// the file; Open opens it for one write: created when missing, never
// truncated, every write at the end, and held under an exclusive lock so two
// programs never interleave their lines in one log. A log another program is
// writing is waited for (up to kLockPatience), so two writers lose nothing.

#include <chrono>
#include <string>

class CLogFile {
public:
    explicit CLogFile(std::string path);
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    const std::string& Path() const { return m_path; }

    static constexpr std::chrono::milliseconds kLockPatience{2000};

    // False when the file cannot be created or opened for writing (missing
    // folder, no permission) or another holder keeps it locked for longer
    // than kLockPatience.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    // The file's length, -1 when it is not open.
    long long Size() const;
    // Appends text; false with LastError set when not all of it was written.
    bool Write(const std::string& text);
    const std::string& LastError() const { return m_lastError; }
    void Close();

private:
    bool LockWithin(int fd, std::chrono::milliseconds patience);

    std::string m_path;
    int m_fd = -1;
    std::string m_lastError;
};

// Opens a log for the time of one writer and closes it on every way out.
class LogFileOpener {
public:
    explicit LogFileOpener(CLogFile& file) : m_file(file), m_opened(file.Open()) {}
    ~LogFileOpener() { m_file.Close(); }
    LogFileOpener(const LogFileOpener&) = delete;
    LogFileOpener& operator=(const LogFileOpener&) = delete;
    bool IsOpen() const { return m_opened; }

private:
    CLogFile& m_file;
    bool m_opened;
};
