#pragma once
// The waveshapes the source can put on its output: the three built-in shapes
// (sine, square, clipped sine) and up to 12 user waveforms of up to 1024
// points each, stored by name. Every shape is evaluated normalised to an RMS
// of 1, so the output's RMS voltage setting scales it directly; the crest
// factor (peak over RMS) decides whether a voltage fits the peak rating.
//
// A user waveform is first defined by name (TRAC:DEF), then given its points
// (TRAC); until then it cannot be selected. Points span one period and are
// joined by straight lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CWaveformStore {
public:
    static constexpr int kSine = 0;
    static constexpr int kSquare = 1;
    static constexpr int kClippedSine = 2;
    static constexpr size_t kMaxUserWaveforms = 12;
    static constexpr size_t kMaxPoints = 1024;
    static constexpr size_t kMaxNameLength = 12;
    static constexpr double kMaxClipThd = 43.0; // percent

    CWaveformStore();

    // The id of a shape by name: the built-in shapes by their short or long
    // name ("SIN", "SINUSOID"), user waveforms by their stored name; any case.
    std::optional<int> Find(std::string_view name) const;
    bool IsBuiltIn(int id) const { return id <= kClippedSine; }
    bool HasData(int id) const;
    // The name a query reports: "SIN", "SQU", "CSIN" or the user name.
    std::string QueryName(int id) const;
    // The names in the catalogue, built-in shapes first, each in double quotes.
    std::string CatalogReply() const;

    // Each returns 0 or the SCPI error number.
    int Define(std::string_view name);
    int SetPoints(std::string_view name, const std::vector<double>& points);
    int Remove(std::string_view name);
    const std::vector<double>* Points(std::string_view name) const;

    // Clipped sine: clip level in percent of the sine's peak (100: no clipping),
    // or chosen so the shape has the given total harmonic distortion.
    int SetClipLevel(double percent);
    int SetClipThd(double thdPercent);
    double ClipLevel() const { return m_clipLevel * 100.0; }

    // The shape's value at a point of its period (cycles, any real number), RMS 1.
    double Value(int id, double cycles) const;
    double Crest(int id) const;
    // The crest factor a shape would have with other points (for checks before storing).
    static double CrestOfPoints(const std::vector<double>& points);

    // Restores the built-in settings; user waveforms stay (they live in
    // the source's non-volatile memory).
    void ResetSettings();

private:
    struct UserWaveform {
        int id = 0;
        std::string name;
        std::vector<double> points;
        double scale = 0; // 1 / RMS of the points
        double crest = 0;
    };

    const UserWaveform* User(int id) const;
    UserWaveform* UserByName(std::string_view name);
    static double ClippedRms(double clip);
    static double ClippedThd(double clip);

    std::vector<UserWaveform> m_user;
    int m_nextId = kClippedSine + 1;
    double m_clipLevel = 1.0; // fraction of the sine's peak
    double m_clipRms = 1.0;   // RMS of the clipped unit-peak sine
};
