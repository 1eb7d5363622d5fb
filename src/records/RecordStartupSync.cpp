#include "records/RecordStartupSync.h"

#include <QFileInfo>
#include <QThread>

#include "platform/Profile.h"
#include "records/RecordLocation.h"
#include "records/RecordStore.h"
#include "records/RecordSync.h"

CRecordStartupSync::CRecordStartupSync()
{
    RecordLocation location;
    try {
        location = ResolveRecordLocation({}, CurrentProfile());
    } catch (const RecordStoreError&) {
        return; // the Test Records window and the runs tell about the setting
    }
    // Without a local file there is nothing to copy, and none is created here.
    if (!location.IsLab() || !QFileInfo::exists(QString::fromLocal8Bit(DefaultLocalRecordsPath().c_str())))
        return;
    m_thread.reset(QThread::create([url = location.url] {
        try {
            const auto local = OpenLocalRecordStore();
            if (local->UnsyncedIds().empty())
                return;
            const auto lab = OpenRecordStore(url);
            SyncRecords(*local, *lab);
        } catch (const RecordStoreError&) {
            // Quietly: the records stay local until the lab can be reached.
        }
    }));
    m_thread->start(QThread::LowPriority);
}

CRecordStartupSync::~CRecordStartupSync()
{
    if (m_thread)
        m_thread->wait();
}
