#pragma once
// Copies the records that runs kept locally while the lab database could
// not be reached (flagged unsynced in the bench's SQLite file) to the lab
// database. Each record replaces any copy with its id in one transaction and
// is then marked synced, so a sync that is interrupted or repeated never
// loses or doubles a record.

#include <string>

class CRecordStore;

struct RecordSyncResult {
    int copied = 0;
    int left = 0; // still unsynced (a failure stopped the sync)
    std::string error;
};

RecordSyncResult SyncRecords(CRecordStore& local, CRecordStore& lab);
