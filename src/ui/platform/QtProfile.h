#pragma once
// The application profile backed by QSettings: an INI file in the XDG
// configuration folder (~/.config/acsrc/acsrc.ini), which acsrc-cli reads too.

#include <QSettings>

#include "platform/Profile.h"

class QtProfile : public Profile {
public:
    QtProfile();
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) override;
    int GetInt(const std::string& section, const std::string& key, int fallback) override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    QSettings& Settings() { return m_settings; }

private:
    QSettings m_settings;
};
