/*
 * The order matters: the lab copy is written before the local record is marked synced, so a
 * failure between the two copies the record again next time.
 */
#include "records/RecordSync.h"

#include "records/RecordStore.h"

RecordSyncResult SyncRecords(CRecordStore& local, CRecordStore& lab)
{
    RecordSyncResult result;
    std::vector<std::string> ids;
    try {
        ids = local.UnsyncedIds();
        for (const std::string& id : ids) {
            std::optional<TestRecord> record = local.Load(id);
            if (!record)
                continue;
            // The lab's copy must not appear unsynced to the lab's own UnsyncedIds.
            record->unsynced = false;
            lab.ReplaceRecord(*record);
            local.MarkSynced(id);
            ++result.copied;
        }
    } catch (const RecordStoreError& error) {
        result.error = error.what();
        // If UnsyncedIds itself throws, ids is empty and left is 0.
        result.left = static_cast<int>(ids.size()) - result.copied;
    }
    return result;
}
