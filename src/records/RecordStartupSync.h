#pragma once
// At the program's start, the records that runs kept locally while the lab
// database could not be reached are copied to it, quietly and on a thread
// of their own (a lab server that does not answer must not hold up the
// window). Whatever fails stays for the next start or "acsrc-cli records
// sync". The destructor waits for the copy to end.

#include <memory>

class QThread;

class CRecordStartupSync {
public:
    CRecordStartupSync();
    ~CRecordStartupSync();
    CRecordStartupSync(const CRecordStartupSync&) = delete;
    CRecordStartupSync& operator=(const CRecordStartupSync&) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};
