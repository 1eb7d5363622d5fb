/*
 * Keeps the built-in and user waveshapes and evaluates any of them over one period, normalised to
 * RMS 1. Find turns a name into an id: ids 0 to 2 index kBuiltIns, and user waveforms take ids
 * from m_nextId, which only grows, so an id freed by Remove is never handed out again. Define adds
 * a name with no points, and SetPoints later stores the points and caches their scale (1/RMS) and
 * crest factor for Value and Crest. Every path that changes m_clipLevel also recomputes m_clipRms,
 * and Value and Crest divide by it.
 */
#include "WaveformStore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>

#include "Fft.h"
#include "ScpiErrors.h"
#include "platform/Text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
// Lowest clip level, as a fraction of the sine's peak. It keeps m_clipRms above zero, so
// SetClipLevel(0) stores 0.001 rather than a level that would divide by zero in Value and Crest.
constexpr double kMinClip = 1e-3;

struct BuiltIn {
    const char* shortName;
    const char* longName;
};
// Order matches kSine, kSquare and kClippedSine, so an id of 0 to 2 indexes this table directly.
constexpr BuiltIn kBuiltIns[] = {{"SIN", "SINUSOID"}, {"SQU", "SQUARE"}, {"CSIN", "CSINUSOID"}};

// Reduces cycles to one period, also for negative input: -0.25 gives 0.75.
double Fraction(double cycles) { return cycles - std::floor(cycles); }

// A name takes 1 to kMaxNameLength characters, starts with a letter, then letters, digits or '_':
// "PH_3" passes, "3PH" and "PH-3" fail.
bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > CWaveformStore::kMaxNameLength)
        return false;
    if (!std::isalpha(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

} // namespace

CWaveformStore::CWaveformStore() { ResetSettings(); }

void CWaveformStore::ResetSettings()
{
    m_clipLevel = 1.0;
    // At level 1.0 this is the RMS of an unclipped unit sine, about 0.7071.
    m_clipRms = ClippedRms(m_clipLevel);
}

std::optional<int> CWaveformStore::Find(std::string_view name) const
{
    // User names are stored in upper case, so "sin" finds id 0 and "myWave" finds "MYWAVE".
    // Built-in names are checked first, and Define refuses any name found here.
    const std::string upper = ToUpperAscii(name);
    for (int id = 0; id <= kClippedSine; ++id)
        if (upper == kBuiltIns[id].shortName || upper == kBuiltIns[id].longName)
            return id;
    for (const UserWaveform& user : m_user)
        if (user.name == upper)
            return user.id;
    return std::nullopt;
}

const CWaveformStore::UserWaveform* CWaveformStore::User(int id) const
{
    for (const UserWaveform& user : m_user)
        if (user.id == id)
            return &user;
    return nullptr;
}

CWaveformStore::UserWaveform* CWaveformStore::UserByName(std::string_view name)
{
    const std::string upper = ToUpperAscii(name);
    for (UserWaveform& user : m_user)
        if (user.name == upper)
            return &user;
    return nullptr;
}

bool CWaveformStore::HasData(int id) const
{
    if (IsBuiltIn(id))
        return true;
    const UserWaveform* user = User(id);
    // A user waveform that is defined but has no points yet has no data, and neither has an
    // unknown id.
    return user != nullptr && !user->points.empty();
}

std::string CWaveformStore::QueryName(int id) const
{
    if (IsBuiltIn(id))
        return kBuiltIns[id].shortName;
    const UserWaveform* user = User(id);
    // An unknown id gives an empty name.
    return user ? user->name : std::string();
}

// Long names of the built-ins, then user names in definition order:
// "SINUSOID","SQUARE","CSINUSOID","RAMP".
std::string CWaveformStore::CatalogReply() const
{
    std::string reply;
    for (const BuiltIn& builtIn : kBuiltIns) {
        if (!reply.empty())
            reply += ',';
        reply += '"';
        reply += builtIn.longName;
        reply += '"';
    }
    for (const UserWaveform& user : m_user)
        reply += ",\"" + user.name + '"';
    return reply;
}

int CWaveformStore::Define(std::string_view name)
{
    if (!IsValidName(name))
        return ERR_ILLEGAL_PARAMETER;
    // A built-in name such as "SQU" counts as taken, as does a full store of kMaxUserWaveforms.
    if (Find(name))
        return ERR_SETTINGS_CONFLICT;
    if (m_user.size() >= kMaxUserWaveforms)
        return ERR_SETTINGS_CONFLICT;
    UserWaveform user;
    user.id = m_nextId++;
    user.name = ToUpperAscii(name);
    m_user.push_back(std::move(user));
    return ERR_NONE;
}

// Peak magnitude over RMS: {1, -1, 0, 0} has RMS 0.707 and peak 1, so crest 1.414. Empty or
// all-zero points give 0.
double CWaveformStore::CrestOfPoints(const std::vector<double>& points)
{
    double sumSquares = 0;
    double peak = 0;
    for (double p : points) {
        sumSquares += p * p;
        peak = std::max(peak, std::fabs(p));
    }
    const double rms = points.empty() ? 0 : std::sqrt(sumSquares / static_cast<double>(points.size()));
    return rms > 0 ? peak / rms : 0;
}

int CWaveformStore::SetPoints(std::string_view name, const std::vector<double>& points)
{
    UserWaveform* user = UserByName(name);
    if (user == nullptr)
        return ERR_ILLEGAL_PARAMETER;
    // All checks come before any store, so a rejected call leaves the old points in place.
    if (points.empty() || points.size() > kMaxPoints)
        return ERR_DATA_OUT_OF_RANGE;
    for (double p : points)
        if (!std::isfinite(p))
            return ERR_DATA_OUT_OF_RANGE;
    double sumSquares = 0;
    for (double p : points)
        sumSquares += p * p;
    const double rms = std::sqrt(sumSquares / static_cast<double>(points.size()));
    user->points = points;
    // Points {2, -2} have RMS 2 and scale 0.5, giving values of ±1. All-zero points give scale 0,
    // so Value returns 0 throughout.
    user->scale = rms > 0 ? 1.0 / rms : 0.0;
    user->crest = CrestOfPoints(points);
    return ERR_NONE;
}

// Built-in names are never in m_user, so removing one fails with an illegal parameter.
int CWaveformStore::Remove(std::string_view name)
{
    const std::string upper = ToUpperAscii(name);
    const auto found = std::find_if(m_user.begin(), m_user.end(), [&](const UserWaveform& user) { return user.name == upper; });
    if (found == m_user.end())
        return ERR_ILLEGAL_PARAMETER;
    m_user.erase(found);
    return ERR_NONE;
}

const std::vector<double>* CWaveformStore::Points(std::string_view name) const
{
    const std::optional<int> id = Find(name);
    // Built-in and unknown names give null, while a defined user waveform without points gives an
    // empty vector.
    if (!id || IsBuiltIn(*id))
        return nullptr;
    return &User(*id)->points;
}

// Squares of 4096 samples taken at the midpoints of one period of the clamped unit sine, averaged,
// then square-rooted.
double CWaveformStore::ClippedRms(double clip)
{
    constexpr int kSamples = 4096;
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
        const double s = std::clamp(std::sin(2 * kPi * (i + 0.5) / kSamples), -clip, clip);
        sum += s * s;
    }
    return std::sqrt(sum / kSamples);
}

// Samples one period, so FFT bin 1 is the fundamental and bins 2 to 50 its harmonics; THD is 100
// times the root of their summed power over the fundamental's magnitude.
double CWaveformStore::ClippedThd(double clip)
{
    constexpr size_t kSamples = 1024;
    std::vector<std::complex<double>> wave(kSamples);
    for (size_t i = 0; i < kSamples; ++i)
        wave[i] = std::clamp(std::sin(2 * kPi * static_cast<double>(i) / kSamples), -clip, clip);
    Fft(wave);
    double others = 0;
    for (size_t h = 2; h <= 50; ++h)
        others += std::norm(wave[h]);
    const double fundamental = std::abs(wave[1]);
    return fundamental > 0 ? 100.0 * std::sqrt(others) / fundamental : 0;
}

int CWaveformStore::SetClipLevel(double percent)
{
    // Written negated so that NaN fails too.
    if (!(percent >= 0 && percent <= 100))
        return ERR_DATA_OUT_OF_RANGE;
    m_clipLevel = std::max(percent / 100.0, kMinClip);
    m_clipRms = ClippedRms(m_clipLevel);
    return ERR_NONE;
}

int CWaveformStore::SetClipThd(double thdPercent)
{
    if (!(thdPercent >= 0 && thdPercent <= kMaxClipThd))
        return ERR_DATA_OUT_OF_RANGE;
    // THD falls as the clip level rises; bisect for the level.
    double low = kMinClip;
    double high = 1.0;
    // Each step halves the bracket, keeping low above the target and high at or below it, so after
    // 30 steps the bracket has shrunk below 1e-9. Choosing high gives a THD no higher than asked.
    for (int i = 0; i < 30; ++i) {
        const double mid = 0.5 * (low + high);
        if (ClippedThd(mid) > thdPercent)
            low = mid;
        else
            high = mid;
    }
    m_clipLevel = high;
    m_clipRms = ClippedRms(m_clipLevel);
    return ERR_NONE;
}

double CWaveformStore::Value(int id, double cycles) const
{
    const double x = Fraction(cycles);
    switch (id) {
    case kSine:
        // Amplitude √2 gives a sine RMS 1; the ±1 square already has it.
        return kSqrt2 * std::sin(2 * kPi * x);
    case kSquare:
        return x < 0.5 ? 1.0 : -1.0;
    case kClippedSine:
        // Dividing by m_clipRms restores RMS 1, so a lower clip level gives flatter but taller
        // peaks.
        return std::clamp(std::sin(2 * kPi * x), -m_clipLevel, m_clipLevel) / m_clipRms;
    default:
        break;
    }
    const UserWaveform* user = User(id);
    if (user == nullptr || user->points.empty())
        return 0;
    const size_t n = user->points.size();
    // Linear interpolation, with the last point joined back to the first through the modulo. With
    // 4 points and x = 0.9: position 3.6, index 3, weight 0.6, between points[3] and points[0].
    // Fraction(-1e-20) rounds to exactly 1.0, and min then keeps index at 3 with weight 1, giving
    // points[0].
    const double position = x * static_cast<double>(n);
    const size_t index = std::min(static_cast<size_t>(position), n - 1);
    const double weight = position - static_cast<double>(index);
    const double a = user->points[index];
    const double b = user->points[(index + 1) % n];
    return (a + (b - a) * weight) * user->scale;
}

double CWaveformStore::Crest(int id) const
{
    switch (id) {
    case kSine:
        return kSqrt2;
    case kSquare:
        return 1.0;
    case kClippedSine:
        // At level 1.0 this is 1/0.7071, the sine's √2.
        return m_clipLevel / m_clipRms;
    default:
        break;
    }
    const UserWaveform* user = User(id);
    // An unknown id, or a user waveform without points, has crest 0.
    return user ? user->crest : 0;
}
