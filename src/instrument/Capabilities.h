#pragma once
// The capability word of an AC source: what the connected model can do. The
// identification sets it; the rest of the program only reads the bits.

enum Capability : int {
    CAP_VOLT_RANGE = 0x001,
    CAP_DC_OFFSET = 0x002,
    CAP_NEUTRAL_HARM = 0x004,
    CAP_PEAK_CURRENT = 0x008,
    CAP_MODEL_FLAG_10 = 0x010, // set for some models; nothing tests it
    CAP_IMPEDANCE = 0x020,
    CAP_MULTI_OUTPUT = 0x040,
    CAP_SYST_CONF = 0x080,
    CAP_EXT_INPUT = 0x100,
    CAP_BINARY_DATA = 0x200,
};

// The word before any identification.
constexpr int CAP_DEFAULT = CAP_DC_OFFSET | CAP_PEAK_CURRENT;
