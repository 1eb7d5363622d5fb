/*
 * Records one run as it goes, in whichever store will take it. Start opens the store for the
 * location and writes the header, TestEnded appends a row, and Finish stores the verdict, end time
 * and report. Every write goes through Write: a lab failure moves the record to the local store
 * through MoveToLocal, and a local failure marks the run lost, after which writes do nothing.
 * m_record always holds the whole record so far, so a move can rewrite it in full.
 */
#include "records/TestRecorder.h"

#include "records/RecordFacts.h"
#include "records/RecordStore.h"

CTestRecorder::CTestRecorder(RecordLocation location, Notice notice)
    : m_location(std::move(location)), m_notice(std::move(notice))
{
}

CTestRecorder::~CTestRecorder() = default;

std::string CTestRecorder::Place() const { return m_store && !m_lost ? m_store->Place() : std::string(); }

void CTestRecorder::Start(TestRecord header)
{
    m_record = std::move(header);
    // Start always replaces any id the caller set, so a reused recorder never writes over an
    // earlier record.
    m_record.id = NewRecordId();
    if (m_record.operatorName.empty())
        m_record.operatorName = LoginName();
    if (m_record.host.empty())
        m_record.host = HostName();
    if (m_record.programVersion.empty())
        m_record.programVersion = ProgramVersion();
    if (m_record.startedUtc.empty())
        m_record.startedUtc = UtcNow();
    m_record.finished = false;
    m_record.unsynced = false;
    m_record.rows.clear();
    m_started = true;
    try {
        m_store = OpenRecordStore(m_location.url);
    } catch (const RecordStoreError& error) {
        // Only a lab location falls back to the local file; any other location that fails to open
        // leaves the run unrecorded.
        if (!m_location.IsLab()) {
            m_lost = true;
            m_notice(std::string(error.what()) + "; this run is not recorded");
            return;
        }
        MoveToLocal(error.what());
        return;
    }
    Write([&](CRecordStore& store) { store.BeginRecord(m_record); });
}

void CTestRecorder::TestEnded(const TestRow& row)
{
    if (!m_started || m_record.finished)
        return;
    m_record.rows.push_back(row);
    // Zero-based: the first test to end is position 0.
    const int position = static_cast<int>(m_record.rows.size()) - 1;
    Write([&](CRecordStore& store) { store.AddRow(m_record.id, position, row); });
}

void CTestRecorder::Finish(const std::string& verdict, const std::string* report)
{
    if (!m_started || m_record.finished)
        return;
    m_record.verdict = verdict;
    m_record.endedUtc = UtcNow();
    m_record.finished = true;
    m_record.hasReport = report != nullptr;
    m_record.report = report ? *report : std::string();
    Write([&](CRecordStore& store) { store.FinishRecord(m_record.id, verdict, m_record.endedUtc, report); });
}

void CTestRecorder::Write(const std::function<void(CRecordStore&)>& write)
{
    if (m_lost || !m_store)
        return;
    try {
        write(*m_store);
    } catch (const RecordStoreError& error) {
        // A failing local store has no fallback, so the rest of the run is dropped; only a lab
        // failure moves the record.
        if (m_store->IsLocal()) {
            m_lost = true;
            m_notice(std::string(error.what()) + "; the rest of this run is not recorded");
            return;
        }
        MoveToLocal(error.what());
    }
}

void CTestRecorder::MoveToLocal(const std::string& reason)
{
    m_store.reset();
    m_record.unsynced = true;
    try {
        m_store = OpenLocalRecordStore();
        // Hands the local store the whole record kept so far, rows included, since the lab may
        // hold none of it or only part of it.
        m_store->ReplaceRecord(m_record);
    } catch (const RecordStoreError& error) {
        m_store.reset();
        m_lost = true;
        m_notice(reason + "\n" + error.what() + "; this run is not recorded");
        return;
    }
    m_notice(reason + "\nThe record of this run is kept in " + m_store->Place() +
             " until \"acsrc-cli records sync\" copies it to the lab database.");
}
