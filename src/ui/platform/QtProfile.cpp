/*
 * Stores each section and key as "section/key" in one INI-format QSettings store, converting
 * strings through Latin-1 in both directions.
 */
#include "ui/platform/QtProfile.h"

namespace {
QString Key(const std::string& section, const std::string& key)
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(key);
}
} // namespace

QtProfile::QtProfile() : m_settings(QSettings::IniFormat, QSettings::UserScope, "acsrc", "acsrc") {}

std::string QtProfile::GetString(const std::string& section, const std::string& key, const std::string& fallback)
{
    // The fallback is returned only when the key is missing.
    return m_settings.value(Key(section, key), QString::fromLatin1(fallback)).toString().toLatin1().toStdString();
}

int QtProfile::GetInt(const std::string& section, const std::string& key, int fallback)
{
    bool ok = false;
    // A missing key or a value that does not parse as an integer gives the fallback; e.g. a stored
    // "abc" returns fallback.
    const int value = m_settings.value(Key(section, key)).toInt(&ok);
    return ok ? value : fallback;
}

void QtProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    m_settings.setValue(Key(section, key), QString::fromLatin1(value));
}

void QtProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    m_settings.setValue(Key(section, key), value);
}
