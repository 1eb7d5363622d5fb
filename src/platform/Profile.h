#pragma once
// The application profile: named sections of string and integer values that
// outlive a run (the last values of the test dialogs, display choices, the
// library file names of the I/O layer). The GUI backs it with QSettings; the
// command line reads the same INI file with IniFileProfile.

#include <map>
#include <string>

#include "platform/Service.h"

class Profile {
public:
    virtual ~Profile() = default;
    virtual std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) = 0;
    virtual int GetInt(const std::string& section, const std::string& key, int fallback) = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual void WriteInt(const std::string& section, const std::string& key, int value) = 0;
    static Profile& Fallback();
};

class MemoryProfile : public Profile {
public:
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) override;
    int GetInt(const std::string& section, const std::string& key, int fallback) override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;

protected:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

// An INI file of "[Section]" lines and "key=value" lines, as QSettings writes
// it. Values are read at construction; every write rewrites the file.
class IniFileProfile : public MemoryProfile {
public:
    explicit IniFileProfile(std::string path);
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;

private:
    void Save() const;
    std::string m_path;
};

// $XDG_CONFIG_HOME/acsrc/acsrc.ini, or ~/.config/acsrc/acsrc.ini.
std::string DefaultProfilePath();

inline Profile& CurrentProfile() { return Service<Profile>::Get(); }
