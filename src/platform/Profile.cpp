/*
 * MemoryProfile keeps every value as text under section and key and converts integers on the way
 * in and out. IniFileProfile fills the same tables from an INI file when constructed and rewrites
 * the whole file after each write. A value with a blank at either end, or holding a double quote,
 * semicolon or comma, is saved quoted and unquoted again on load. Profile::Fallback is a
 * MemoryProfile shared by all its callers and never saved.
 */
#include "platform/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Format.h"
#include "platform/Text.h"

std::string MemoryProfile::GetString(const std::string& section, const std::string& key, const std::string& fallback)
{
    const auto found = m_sections.find(section);
    if (found == m_sections.end())
        return fallback;
    const auto value = found->second.find(key);
    return value == found->second.end() ? fallback : value->second;
}

int MemoryProfile::GetInt(const std::string& section, const std::string& key, int fallback)
{
    const auto found = m_sections.find(section);
    if (found == m_sections.end() || !found->second.count(key))
        return fallback;
    // A key that exists but holds non-numeric text gives 0 from TextToInt, not the fallback;
    // "12abc" gives 12.
    return TextToInt(found->second.at(key));
}

void MemoryProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    m_sections[section][key] = value;
}

void MemoryProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    m_sections[section][key] = std::to_string(value);
}

namespace {

// The program's own profile writes a value with blanks at either end, or
// with a quote, in double quotes with \" and \\ escapes; such a value reads
// back without them. "%6.6g" and "%8.4g" entries start with blanks.
std::string UnquotedValue(const std::string& text)
{
    // Text that does not both start and end with a quote is returned as it is, a lone quote
    // included.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return text;
    std::string value;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        // A backslash drops itself and keeps the next character, unless that character is the
        // closing quote. Example: quote, a, backslash, quote reads back as a followed by the
        // backslash.
        if (text[i] == '\\' && i + 2 < text.size())
            ++i;
        value += text[i];
    }
    return value;
}

std::string QuotedValue(const std::string& value)
{
    // An empty value is never quoted, and tabs at the ends do not cause quoting.
    const bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                          value.find_first_of("\";,") != std::string::npos);
    if (!quote)
        return value;
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + '"';
}

} // namespace

IniFileProfile::IniFileProfile(std::string path) : m_path(std::move(path))
{
    // A missing or unreadable file leaves the profile empty; lines before any section header go to
    // General, and a later duplicate key replaces an earlier one.
    std::ifstream file(m_path);
    std::string line;
    std::string section = "General";
    while (std::getline(file, line)) {
        const std::string trimmed = TrimBoth(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            section = trimmed.substr(1, trimmed.size() - 2);
            continue;
        }
        // A line without '=' is ignored; key and value are split at the first '=', so any later
        // ones stay in the value.
        const size_t equals = trimmed.find('=');
        if (equals != std::string::npos)
            m_sections[section][TrimBoth(trimmed.substr(0, equals))] = UnquotedValue(TrimBoth(trimmed.substr(equals + 1)));
    }
}

void IniFileProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    MemoryProfile::WriteString(section, key, value);
    Save();
}

void IniFileProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    MemoryProfile::WriteInt(section, key, value);
    Save();
}

void IniFileProfile::Save() const
{
    std::error_code ignored;
    // Creates the folder, e.g. ~/.config/acsrc, on the first save; its errors are ignored.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    // Truncation rewrites every section each time, so comment lines in the file are not kept.
    std::ofstream file(m_path, std::ios::trunc);
    for (const auto& [section, values] : m_sections) {
        file << '[' << section << "]\n";
        for (const auto& [key, value] : values)
            file << key << '=' << QuotedValue(value) << '\n';
        file << '\n';
    }
}

std::string DefaultProfilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty XDG_CONFIG_HOME counts as unset. Example: HOME=/home/u gives
    // /home/u/.config/acsrc/acsrc.ini.
    if (configHome && *configHome)
        base = configHome;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/acsrc/acsrc.ini";
}

Profile& Profile::Fallback()
{
    static MemoryProfile profile;
    return profile;
}
