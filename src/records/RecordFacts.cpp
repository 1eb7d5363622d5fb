/*
 * Gathers the facts a record carries: random ids, UTC time texts, login and host names, the
 * program version and the parsed "*IDN?" reply. UtcText is the single formatter. UtcNow,
 * UtcFromLocal and UtcFromLocalDate reach it from the clock, a local calendar time or a person's
 * typed text, and LocalTimeText turns its output back into local time for display.
 */
#include "records/RecordFacts.h"

#include <cstdio>
#include <pwd.h>
#include <random>
#include <unistd.h>

#include "platform/Format.h"
#include "platform/Text.h"
#include "records/TestRecord.h"

std::string NewRecordId()
{
    std::random_device random;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random() & 0xFF);
    // Bits 12 to 15 of the id are set to 4, and the top two bits of byte 8 to binary 10.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string id;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups of hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += Format("%02x", bytes[i]);
    }
    return id;
}

std::string UtcText(std::time_t time, int milliseconds)
{
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // The caller must pass 0 to 999; UtcNow's nanoseconds divided by a million always fall in that
    // range.
    return text + Format(".%03dZ", milliseconds);
}

std::string UtcNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return UtcText(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000));
}

std::string UtcFromLocal(const std::tm& local)
{
    std::tm copy = local;
    // -1 lets mktime decide from the calendar whether daylight saving applies, rather than
    // trusting the caller's flag.
    copy.tm_isdst = -1;
    return UtcText(std::mktime(&copy));
}

std::string LocalTimeText(const std::string& utc)
{
    std::tm parsed{};
    // Length 20 is a UTC time without milliseconds, 24 one with ".mmm". The milliseconds are never
    // parsed, so the local text shows whole seconds.
    if ((utc.size() != 20 && utc.size() != 24) || utc.back() != 'Z' ||
        std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &parsed.tm_year, &parsed.tm_mon, &parsed.tm_mday,
                    &parsed.tm_hour, &parsed.tm_min, &parsed.tm_sec) != 6)
        return utc;
    parsed.tm_year -= 1900;
    parsed.tm_mon -= 1;
    // timegm reads the fields as UTC; localtime_r then shifts them to the bench's zone.
    const std::time_t time = timegm(&parsed);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<std::string> UtcFromLocalDate(const std::string& text)
{
    std::tm local{};
    int consumed = 0;
    // %n stores how many characters the date took, so anything after it can be checked. A date
    // alone leaves the hour and minute at 0, which means local midnight.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday, &consumed) != 3)
        return std::nullopt;
    // For "2026-12-01 08:30", consumed is 10, the separator is ' ' and rest "08:30" must be read
    // to its very end (more == 5); a trailing ":00" makes the text fail.
    if (static_cast<size_t>(consumed) != text.size()) {
        const char separator = text[static_cast<size_t>(consumed)];
        int more = 0;
        const std::string rest = text.substr(static_cast<size_t>(consumed) + 1);
        if ((separator != ' ' && separator != 'T') ||
            std::sscanf(rest.c_str(), "%2d:%2d%n", &local.tm_hour, &local.tm_min, &more) != 2 ||
            static_cast<size_t>(more) != rest.size())
            return std::nullopt;
    }
    if (local.tm_mon < 1 || local.tm_mon > 12 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_hour < 0 || local.tm_min < 0)
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    return UtcFromLocal(local);
}

std::string LoginName()
{
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name)
        return user->pw_name;
    return "unknown";
}

std::string HostName()
{
    char name[256] = {};
    // Passing one byte less than the buffer keeps the last zero in place, so the name ends even if
    // it was cut short.
    if (gethostname(name, sizeof name - 1) != 0 || !*name)
        return "unknown";
    return name;
}

std::string ProgramVersion() { return ACSRC_PROGRAM_VERSION; }

void SetSourceIdentity(TestRecord& record, const std::string& idnReply)
{
    std::string reply = idnReply;
    // Instruments end the reply with a newline or CR. Without this trim, the firmware field would
    // keep it.
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r' || reply.back() == ' '))
        reply.pop_back();
    record.identity = reply;
    // The first field, the maker, is read over but stored nowhere. A reply with fewer fields
    // leaves the later members as they were. From "M,X1,42,1.0", model becomes "X1", serial "42"
    // and firmware "1.0".
    std::string* const fields[] = {nullptr, &record.model, &record.serialNumber, &record.firmware};
    size_t start = 0;
    for (std::string* field : fields) {
        const size_t comma = reply.find(',', start);
        const std::string piece = reply.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field)
            *field = TrimBoth(piece);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}
