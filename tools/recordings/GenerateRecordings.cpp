// Generates the recording files that the simulated source plays back: one
// period of a source's output at 120 V rms and 60 Hz feeding a non-linear
// load, and the harmonic spectra of those waveforms.
//
// The load is a bridge rectifier with a smoothing capacitor behind a small
// line impedance, the usual input of electronic equipment: its current flows
// in pulses near the voltage peaks and is rich in odd harmonics. The source's
// own output impedance flattens the voltage peaks a little, as a real
// recording shows. The circuit is simulated until it has settled and the
// last period is kept.
//
// Files (plain sequences of 64-bit little-endian doubles, no header):
//   Voltage, Current              sine output and the load current, 666 samples
//   CSVoltage, CSCurrent          clipped-sine output and its load current
//   SqVoltage                     square output
//   Voltage Harmonics             rms amplitude of harmonics 0 (DC) to 50, volts
//   Voltage Harmonics Phase       their phases in degrees (sine reference)
//   Current Harmonics, Current Harmonic Phase
//   Neutral Current Harmonics, Neutral Current Harmonics Phase
//                                 three such loads on a three-phase supply:
//                                 the neutral carries three times the phase
//                                 current's triplen harmonics and nothing else
//
// Usage: acsrc-recordings FOLDER

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFrequency = 60;
constexpr double kVoltageRms = 120;
constexpr double kCurrentRms = 1.6; // what the simulated current measurement reports at 120 V
constexpr int kSamples = 666;       // one period at the source's 25 us sample interval
constexpr int kSubSteps = 60;       // integration steps per sample
constexpr int kSettlingPeriods = 40;
constexpr int kHarmonics = 51;      // 0 (DC) to 50

// The load: line inductance and resistance, bridge, capacitor, resistor.
constexpr double kLineInductance = 5.5e-3;
constexpr double kLineResistance = 0.55;
constexpr double kCapacitance = 545e-6;
constexpr double kLoadResistance = 184;
// The source's output impedance.
constexpr double kSourceResistance = 0.2;
constexpr double kSourceInductance = 0.5e-3;

constexpr double kClipLevel = 0.85;    // clipped sine: flat at 85 % of the sine's peak
constexpr double kSquareEdge = 80e-6;  // square: rise and fall time, seconds

using Waveform = std::vector<double>;
using Shape = std::function<double(double phase)>; // phase 0..1 of the period, unit amplitude

double Rms(const Waveform& w)
{
    double sum = 0;
    for (const double x : w)
        sum += x * x;
    return std::sqrt(sum / static_cast<double>(w.size()));
}

Waveform Scaled(Waveform w, double rms)
{
    const double factor = rms / Rms(w);
    for (double& x : w)
        x *= factor;
    return w;
}

// The shape sampled kSamples times from phase 0, at unit amplitude.
Waveform Sampled(const Shape& shape)
{
    Waveform w(kSamples);
    for (int k = 0; k < kSamples; ++k)
        w[static_cast<size_t>(k)] = shape(static_cast<double>(k) / kSamples);
    return w;
}

// The line current drawn by the rectifier load from the output e(t), for
// the last simulated period. peak scales the unit shape to volts.
Waveform LoadCurrent(const Shape& shape, double peak)
{
    const double period = 1 / kFrequency;
    const double dt = period / (kSamples * kSubSteps);
    double current = 0;   // through the conducting diode pair
    double capacitor = 0; // voltage
    double polarity = 1;  // which diode pair conducts
    Waveform line(kSamples);
    for (int cycle = 0; cycle < kSettlingPeriods; ++cycle) {
        for (int k = 0; k < kSamples; ++k) {
            for (int s = 0; s < kSubSteps; ++s) {
                const double e = peak * shape((k * kSubSteps + s) * dt / period);
                if (current <= 0) {
                    current = 0;
                    if (std::fabs(e) > capacitor)
                        polarity = e >= 0 ? 1 : -1;
                }
                if (current > 0 || std::fabs(e) > capacitor) {
                    const double slope = (polarity * e - capacitor - kLineResistance * current) / kLineInductance;
                    current = std::max(0.0, current + slope * dt);
                }
                capacitor += (current - capacitor / kLoadResistance) / kCapacitance * dt;
            }
            line[static_cast<size_t>(k)] = current > 0 ? polarity * current : 0.0;
        }
    }
    return line;
}

// The output as measured at the terminals: the ideal output less the drop
// across the source's impedance, brought back to the programmed rms.
Waveform TerminalVoltage(const Waveform& ideal, const Waveform& current)
{
    const double sampleTime = 1 / (kFrequency * kSamples);
    Waveform v(kSamples);
    for (size_t k = 0; k < v.size(); ++k) {
        const double next = current[(k + 1) % current.size()];
        const double previous = current[(k + current.size() - 1) % current.size()];
        const double slope = (next - previous) / (2 * sampleTime);
        v[k] = ideal[k] - kSourceResistance * current[k] - kSourceInductance * slope;
    }
    return Scaled(std::move(v), kVoltageRms);
}

struct Spectrum {
    Waveform amplitude; // rms volts or amps; index 0 is the DC value
    Waveform phase;     // degrees, sine reference, -180 to 180
};

// Amplitudes below this fraction of the largest are rounding noise of the
// transform (the even harmonics of a symmetric wave) and are written as 0.
constexpr double kNoiseFloor = 1e-12;

Spectrum Harmonics(const Waveform& w)
{
    Spectrum s{Waveform(kHarmonics), Waveform(kHarmonics)};
    const double n = static_cast<double>(w.size());
    const double floor = kNoiseFloor * Rms(w);
    for (int h = 0; h < kHarmonics; ++h) {
        std::complex<double> sum = 0;
        for (size_t k = 0; k < w.size(); ++k)
            sum += w[k] * std::polar(1.0, -2 * kPi * h * static_cast<double>(k) / n);
        const size_t i = static_cast<size_t>(h);
        if (h == 0) {
            s.amplitude[i] = std::fabs(sum.real() / n) < floor ? 0 : sum.real() / n;
            continue;
        }
        s.amplitude[i] = std::abs(sum) * std::sqrt(2.0) / n;
        if (s.amplitude[i] < floor) {
            s.amplitude[i] = 0;
            continue;
        }
        // x = sqrt2 A sin(h w t + phi) has the coefficient A n / sqrt2 e^(j(phi - 90 deg)).
        double degrees = std::arg(sum) * 180 / kPi + 90;
        if (degrees > 180)
            degrees -= 360;
        s.phase[i] = degrees;
    }
    return s;
}

Spectrum NeutralHarmonics(const Spectrum& phaseCurrent)
{
    Spectrum s{Waveform(kHarmonics, 0.0), Waveform(kHarmonics, 0.0)};
    for (size_t h = 3; h < static_cast<size_t>(kHarmonics); h += 3) {
        s.amplitude[h] = 3 * phaseCurrent.amplitude[h];
        s.phase[h] = phaseCurrent.phase[h];
    }
    return s;
}

bool Write(const std::string& folder, const std::string& name, const Waveform& values)
{
    std::string bytes;
    bytes.reserve(values.size() * 8);
    for (const double value : values) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 64; shift += 8)
            bytes += static_cast<char>((bits >> shift) & 0xFF);
    }
    std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "acsrc-recordings: cannot write " << folder << "/" << name << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: acsrc-recordings FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];

    const Shape sine = [](double p) { return std::sin(2 * kPi * p); };
    const Shape clipped = [](double p) { return std::clamp(std::sin(2 * kPi * p), -kClipLevel, kClipLevel); };
    const Shape square = [](double p) {
        // Trapezoid: edges of kSquareEdge centred on the zero crossings.
        const double edge = kSquareEdge * kFrequency;
        const double q = p < 0.5 ? p : p - 0.5;
        const double level = q < edge / 2 ? q / (edge / 2) : q > 0.5 - edge / 2 ? (0.5 - q) / (edge / 2) : 1.0;
        return p < 0.5 ? level : -level;
    };

    // The sine output and its load. The load current is scaled to 1.6 A rms,
    // which is the same load with every impedance scaled alike.
    const double sinePeak = kVoltageRms / Rms(Sampled(sine));
    const Waveform sineCurrentRaw = LoadCurrent(sine, sinePeak);
    const double currentScale = kCurrentRms / Rms(sineCurrentRaw);
    Waveform current = sineCurrentRaw;
    for (double& x : current)
        x *= currentScale;
    const Waveform voltage = TerminalVoltage(Scaled(Sampled(sine), kVoltageRms), current);

    // The clipped sine at the same rms, and the same load.
    const double clippedPeak = kVoltageRms / Rms(Sampled(clipped));
    Waveform csCurrent = LoadCurrent(clipped, clippedPeak);
    for (double& x : csCurrent)
        x *= currentScale;
    const Waveform csVoltage = TerminalVoltage(Scaled(Sampled(clipped), kVoltageRms), csCurrent);

    const Waveform sqVoltage = Scaled(Sampled(square), kVoltageRms);

    const Spectrum voltageSpectrum = Harmonics(voltage);
    const Spectrum currentSpectrum = Harmonics(current);
    const Spectrum neutralSpectrum = NeutralHarmonics(currentSpectrum);

    const std::pair<const char*, const Waveform*> files[] = {
        {"Voltage", &voltage},
        {"Current", &current},
        {"CSVoltage", &csVoltage},
        {"CSCurrent", &csCurrent},
        {"SqVoltage", &sqVoltage},
        {"Voltage Harmonics", &voltageSpectrum.amplitude},
        {"Voltage Harmonics Phase", &voltageSpectrum.phase},
        {"Current Harmonics", &currentSpectrum.amplitude},
        {"Current Harmonic Phase", &currentSpectrum.phase},
        {"Neutral Current Harmonics", &neutralSpectrum.amplitude},
        {"Neutral Current Harmonics Phase", &neutralSpectrum.phase},
    };
    for (const auto& [name, values] : files)
        if (!Write(folder, name, *values))
            return 1;
    return 0;
}
