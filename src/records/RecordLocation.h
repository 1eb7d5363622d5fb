#pragma once
// Where test records go. The first of these that is set wins:
//   acsrc-cli --records URL
//   the environment variable ACSRC_RECORDS_DATABASE
//   the profile's [Records] Database
//   $XDG_DATA_HOME/acsrc/records.sqlite (~/.local/share/acsrc/records.sqlite)
// A postgresql:// (or postgres://) URL names the lab's database; anything
// else is a SQLite file (a path, or sqlite:PATH). The bench's own SQLite
// file is also where a run's record goes while the lab cannot be reached.

#include <memory>
#include <string>

class CRecordStore;
class Profile;

struct RecordLocation {
    std::string url;
    std::string origin; // "--records", "ACSRC_RECORDS_DATABASE", "[Records] Database" or "default"
    bool IsLab() const;
};

// RecordStoreError when the profile's URL holds a password: a password is
// never kept in the profile (use ~/.pgpass or PGPASSWORD).
RecordLocation ResolveRecordLocation(const std::string& option, Profile& profile);

std::string DefaultLocalRecordsPath();

// Opens (and creates or migrates) the store; RecordStoreError when it cannot.
std::unique_ptr<CRecordStore> OpenRecordStore(const std::string& url);
std::unique_ptr<CRecordStore> OpenLocalRecordStore();
