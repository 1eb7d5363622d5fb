#pragma once
// The records schema and its forward migrations. Version n of the schema is
// what the first n steps build; a database remembers its version in the
// table schema_version, and opening it runs the steps it lacks, in one
// transaction under the schema lock, so two programs opening a new database
// at once do not both build it. A database newer than this program is
// refused rather than written in a shape the program does not know.

#include <string>
#include <vector>

class CSqlConnection;

// Each step's statements; "%BLOB%" stands for the dialect's bytes type.
const std::vector<std::vector<std::string>>& RecordMigrations();

// Brings the database to the newest version; RecordStoreError when it is newer.
void MigrateRecordSchema(CSqlConnection& connection);

int RecordSchemaVersion(CSqlConnection& connection);
