/*
 * Builds the emulated source's command list once, along with the tree that looks headers up in it.
 * A fixed list gives each set or query header its handler, argument, required feature and forms.
 * The FETCh and MEASure query headers are then generated by joining each root with every path of
 * the measurement table and of a short list of harmonic, rank and crossing queries. Commands()
 * keeps that vector for the program's lifetime. Tree() registers every pattern with its index in
 * the vector, so a match found in the tree leads back to the entry's handler and fields.
 */
#include <deque>
#include <string>

#include "EmulatorCommands.h"

namespace {

using C = CAcSourceEmulator;

// Short names for the feature bits used in the entries below; an entry with 0 in this column asks
// for none of them.
constexpr unsigned DC = FEATURE_DC_OFFSET;
constexpr unsigned PEAK = FEATURE_PEAK_CURRENT;
constexpr unsigned IMP = FEATURE_IMPEDANCE;
constexpr unsigned MULTI = FEATURE_MULTI_OUTPUT;
constexpr unsigned EXT = FEATURE_EXT_INPUT;
constexpr unsigned NEUTRAL = FEATURE_NEUTRAL;
constexpr unsigned CONF = FEATURE_SYST_CONF;

// One measurement query below FETCh and MEASure. array picks CmdArray over CmdScalar, arg is the
// ScalarQuantity or ArrayQuantity it reads, and feature is the bit the model must have, or 0.
struct Measurement {
    const char* path; // below FETCh / MEASure
    int arg;
    bool array;
    unsigned feature;
};

// Every path begins with a colon or with [:SCALar], so joining it straight to a root gives a full
// header such as FETCh[:SCALar]:VOLTage:AC. The table has 18 scalar and 9 array rows, one for each
// value of the two enums; only the neutral rows carry a feature.
constexpr Measurement kMeasurements[] = {
    {"[:SCALar]:VOLTage:AC", SCALAR_VOLTS_AC, false, 0},
    {"[:SCALar]:VOLTage:ACDC", SCALAR_VOLTS_ACDC, false, 0},
    {"[:SCALar]:VOLTage[:DC]", SCALAR_VOLTS_DC, false, 0},
    {"[:SCALar]:VOLTage:HARMonic:THD", SCALAR_VOLTS_THD, false, 0},
    {"[:SCALar]:CURRent:AC", SCALAR_AMPS_AC, false, 0},
    {"[:SCALar]:CURRent:ACDC", SCALAR_AMPS_ACDC, false, 0},
    {"[:SCALar]:CURRent[:DC]", SCALAR_AMPS_DC, false, 0},
    {"[:SCALar]:CURRent:HARMonic:THD", SCALAR_AMPS_THD, false, 0},
    {"[:SCALar]:CURRent:AMPLitude:MAXimum", SCALAR_AMPS_PEAK, false, 0},
    {"[:SCALar]:CURRent:CREStfactor", SCALAR_AMPS_CREST, false, 0},
    {"[:SCALar]:CURRent:NEUTral[:AC]", SCALAR_NEUTRAL_AC, false, NEUTRAL},
    {"[:SCALar]:POWer:AC[:REAL]", SCALAR_POWER, false, 0},
    {"[:SCALar]:POWer:AC:APParent", SCALAR_APPARENT, false, 0},
    {"[:SCALar]:POWer:AC:REACtive", SCALAR_REACTIVE, false, 0},
    {"[:SCALar]:POWer:AC:PFACtor", SCALAR_POWER_FACTOR, false, 0},
    {"[:SCALar]:POWer:AC:TOTal", SCALAR_TOTAL_POWER, false, 0},
    {"[:SCALar]:POWer[:DC]", SCALAR_DC_POWER, false, 0},
    {"[:SCALar]:FREQuency", SCALAR_FREQUENCY, false, 0},
    {":ARRay:VOLTage", ARRAY_VOLTS, true, 0},
    {":ARRay:CURRent", ARRAY_AMPS, true, 0},
    {":ARRay:CURRent:NEUTral", ARRAY_NEUTRAL, true, NEUTRAL},
    {":ARRay:VOLTage:HARMonic[:AMPLitude]", ARRAY_VOLTS_HARMONICS, true, 0},
    {":ARRay:VOLTage:HARMonic:PHASe", ARRAY_VOLTS_PHASES, true, 0},
    {":ARRay:CURRent:HARMonic[:AMPLitude]", ARRAY_AMPS_HARMONICS, true, 0},
    {":ARRay:CURRent:HARMonic:PHASe", ARRAY_AMPS_PHASES, true, 0},
    {":ARRay:CURRent:NEUTral:HARMonic[:AMPLitude]", ARRAY_NEUTRAL_HARMONICS, true, NEUTRAL},
    {":ARRay:CURRent:NEUTral:HARMonic:PHASe", ARRAY_NEUTRAL_PHASES, true, NEUTRAL},
};

} // namespace

// Each initializer gives pattern, handler, arg, feature, set and query, in CommandDef's order.
// Entries with set false are queries only: the POINts headers, SYSTem:ERRor, SYSTem:VERSion,
// CATalog and every generated measurement. Entries with query false are commands only: INITiate,
// TRIGger immediate, ABORt, REMote, LOCal, RWLock, DEFine and DELete.
std::vector<CAcSourceEmulator::CommandDef> CAcSourceEmulator::BuildCommands()
{
    // What arg means depends on the handler. For CmdLevel, CmdTriggered, CmdMode and CmdList it is
    // a PARAM_ value. For INITiate and TRIGger it is the trigger subsystem, 1 or 3. For CmdPulse
    // (0 COUNt to 3 DCYCle), CmdFm, CmdImpedance and CmdRemote it is a position. For CmdListPoints
    // it is a PARAM_ value or the negative kListPointsDwell or kListPointsTtlt. One handler thus
    // serves many headers; CmdLevel, for example, serves voltage, offset, frequency, phase, peak
    // current and shape.
    std::vector<CommandDef> defs = {
        // Output levels, their triggered values and transient modes.
        {"[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", &C::CmdLevel, PARAM_VOLT, 0, true, true},
        {"[SOURce:]VOLTage[:LEVel]:TRIGgered[:AMPLitude]", &C::CmdTriggered, PARAM_VOLT, 0, true, true},
        {"[SOURce:]VOLTage:MODE", &C::CmdMode, PARAM_VOLT, 0, true, true},
        {"[SOURce:]VOLTage:SLEW[:IMMediate]", &C::CmdLevel, PARAM_VOLT_SLEW, 0, true, true},
        {"[SOURce:]VOLTage:SLEW:TRIGgered", &C::CmdTriggered, PARAM_VOLT_SLEW, 0, true, true},
        {"[SOURce:]VOLTage:SLEW:MODE", &C::CmdMode, PARAM_VOLT_SLEW, 0, true, true},
        {"[SOURce:]VOLTage:OFFSet[:IMMediate]", &C::CmdLevel, PARAM_OFFSET, DC, true, true},
        {"[SOURce:]VOLTage:OFFSet:TRIGgered", &C::CmdTriggered, PARAM_OFFSET, DC, true, true},
        {"[SOURce:]VOLTage:OFFSet:MODE", &C::CmdMode, PARAM_OFFSET, DC, true, true},
        {"[SOURce:]VOLTage:OFFSet:SLEW[:IMMediate]", &C::CmdLevel, PARAM_OFFSET_SLEW, DC, true, true},
        {"[SOURce:]VOLTage:OFFSet:SLEW:TRIGgered", &C::CmdTriggered, PARAM_OFFSET_SLEW, DC, true, true},
        {"[SOURce:]VOLTage:OFFSet:SLEW:MODE", &C::CmdMode, PARAM_OFFSET_SLEW, DC, true, true},
        {"[SOURce:]VOLTage:RANGe", &C::CmdRange, 0, 0, true, true},
        {"[SOURce:]FREQuency[:CW|:IMMediate]", &C::CmdLevel, PARAM_FREQ, 0, true, true},
        {"[SOURce:]FREQuency:TRIGgered", &C::CmdTriggered, PARAM_FREQ, 0, true, true},
        {"[SOURce:]FREQuency:MODE", &C::CmdMode, PARAM_FREQ, 0, true, true},
        {"[SOURce:]FREQuency:SLEW[:IMMediate]", &C::CmdLevel, PARAM_FREQ_SLEW, 0, true, true},
        {"[SOURce:]FREQuency:SLEW:TRIGgered", &C::CmdTriggered, PARAM_FREQ_SLEW, 0, true, true},
        {"[SOURce:]FREQuency:SLEW:MODE", &C::CmdMode, PARAM_FREQ_SLEW, 0, true, true},
        {"[SOURce:]PHASe[:IMMediate]", &C::CmdLevel, PARAM_PHASE, 0, true, true},
        {"[SOURce:]PHASe:TRIGgered", &C::CmdTriggered, PARAM_PHASE, 0, true, true},
        {"[SOURce:]PHASe:MODE", &C::CmdMode, PARAM_PHASE, 0, true, true},
        {"[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]", &C::CmdCurrentLimit, 0, 0, true, true},
        {"[SOURce:]CURRent:PEAK[:IMMediate]", &C::CmdLevel, PARAM_PEAK_CURRENT, PEAK, true, true},
        {"[SOURce:]CURRent:PEAK:TRIGgered", &C::CmdTriggered, PARAM_PEAK_CURRENT, PEAK, true, true},
        {"[SOURce:]CURRent:PEAK:MODE", &C::CmdMode, PARAM_PEAK_CURRENT, PEAK, true, true},
        {"[SOURce:]FUNCtion[:SHAPe][:IMMediate]", &C::CmdLevel, PARAM_SHAPE, 0, true, true},
        {"[SOURce:]FUNCtion[:SHAPe]:TRIGgered", &C::CmdTriggered, PARAM_SHAPE, 0, true, true},
        {"[SOURce:]FUNCtion[:SHAPe]:MODE", &C::CmdMode, PARAM_SHAPE, 0, true, true},
        {"[SOURce:]FUNCtion[:SHAPe]:CSINusoid", &C::CmdClippedSine, 0, 0, true, true},
        // Lists.
        {"[SOURce:]LIST:VOLTage[:LEVel]", &C::CmdList, PARAM_VOLT, 0, true, true},
        {"[SOURce:]LIST:VOLTage[:LEVel]:POINts", &C::CmdListPoints, PARAM_VOLT, 0, false, true},
        {"[SOURce:]LIST:VOLTage:SLEW", &C::CmdList, PARAM_VOLT_SLEW, 0, true, true},
        {"[SOURce:]LIST:VOLTage:SLEW:POINts", &C::CmdListPoints, PARAM_VOLT_SLEW, 0, false, true},
        {"[SOURce:]LIST:VOLTage:OFFSet", &C::CmdList, PARAM_OFFSET, DC, true, true},
        {"[SOURce:]LIST:VOLTage:OFFSet:POINts", &C::CmdListPoints, PARAM_OFFSET, DC, false, true},
        {"[SOURce:]LIST:VOLTage:OFFSet:SLEW", &C::CmdList, PARAM_OFFSET_SLEW, DC, true, true},
        {"[SOURce:]LIST:VOLTage:OFFSet:SLEW:POINts", &C::CmdListPoints, PARAM_OFFSET_SLEW, DC, false, true},
        {"[SOURce:]LIST:FREQuency[:LEVel]", &C::CmdList, PARAM_FREQ, 0, true, true},
        {"[SOURce:]LIST:FREQuency[:LEVel]:POINts", &C::CmdListPoints, PARAM_FREQ, 0, false, true},
        {"[SOURce:]LIST:FREQuency:SLEW", &C::CmdList, PARAM_FREQ_SLEW, 0, true, true},
        {"[SOURce:]LIST:FREQuency:SLEW:POINts", &C::CmdListPoints, PARAM_FREQ_SLEW, 0, false, true},
        {"[SOURce:]LIST:PHASe", &C::CmdList, PARAM_PHASE, 0, true, true},
        {"[SOURce:]LIST:PHASe:POINts", &C::CmdListPoints, PARAM_PHASE, 0, false, true},
        {"[SOURce:]LIST:CURRent", &C::CmdList, PARAM_PEAK_CURRENT, PEAK, true, true},
        {"[SOURce:]LIST:CURRent:POINts", &C::CmdListPoints, PARAM_PEAK_CURRENT, PEAK, false, true},
        {"[SOURce:]LIST:SHAPe", &C::CmdList, PARAM_SHAPE, 0, true, true},
        {"[SOURce:]LIST:SHAPe:POINts", &C::CmdListPoints, PARAM_SHAPE, 0, false, true},
        {"[SOURce:]LIST:DWELl", &C::CmdDwell, 0, 0, true, true},
        {"[SOURce:]LIST:DWELl:POINts", &C::CmdListPoints, kListPointsDwell, 0, false, true},
        {"[SOURce:]LIST:TTLTrg", &C::CmdListTtlt, 0, 0, true, true},
        {"[SOURce:]LIST:TTLTrg:POINts", &C::CmdListPoints, kListPointsTtlt, 0, false, true},
        {"[SOURce:]LIST:COUNt", &C::CmdListCount, 0, 0, true, true},
        {"[SOURce:]LIST:STEP", &C::CmdListStep, 0, 0, true, true},
        // Pulses.
        {"[SOURce:]PULSe:COUNt", &C::CmdPulse, 0, 0, true, true},
        {"[SOURce:]PULSe:PERiod", &C::CmdPulse, 1, 0, true, true},
        {"[SOURce:]PULSe:WIDTh", &C::CmdPulse, 2, 0, true, true},
        {"[SOURce:]PULSe:DCYCle", &C::CmdPulse, 3, 0, true, true},
        // Frequency modulation generator.
        {"[SOURce:]FM[:STATe]", &C::CmdFm, 0, EXT, true, true},
        {"[SOURce:]FM:FREQuency", &C::CmdFm, 1, EXT, true, true},
        {"[SOURce:]FM:DEViation", &C::CmdFm, 2, EXT, true, true},
        // Outputs.
        {"INSTrument:NSELect", &C::CmdInstrumentSelect, 0, MULTI, true, true},
        {"INSTrument:COUPle", &C::CmdInstrumentCouple, 0, MULTI, true, true},
        {"OUTPut[:STATe]", &C::CmdOutputState, 0, 0, true, true},
        {"OUTPut:COUPling", &C::CmdOutputCoupling, 0, DC, true, true},
        {"OUTPut:PON:STATe", &C::CmdPowerOn, 0, 0, true, true},
        {"OUTPut:TTLTrg[:STATe]", &C::CmdTtltState, 0, 0, true, true},
        {"OUTPut:TTLTrg:SOURce", &C::CmdTtltSource, 0, 0, true, true},
        {"OUTPut:IMPedance[:STATe]", &C::CmdImpedance, 0, IMP, true, true},
        {"OUTPut:IMPedance:REAL", &C::CmdImpedance, 1, IMP, true, true},
        {"OUTPut:IMPedance:REACtive", &C::CmdImpedance, 2, IMP, true, true},
        // Trigger subsystems: 1 the transient, 3 the acquisition.
        {"INITiate[:IMMediate][:SEQuence1|:TRANsient]", &C::CmdInitiate, 1, 0, true, false},
        {"INITiate[:IMMediate]:SEQuence3|ACQuire", &C::CmdInitiate, 3, 0, true, false},
        {"INITiate:CONTinuous[:SEQuence1|:TRANsient]", &C::CmdInitContinuous, 0, 0, true, true},
        {"TRIGger[:SEQuence1|:TRANsient][:IMMediate]", &C::CmdTrigger, 1, 0, true, false},
        {"TRIGger[:SEQuence1|:TRANsient]:SOURce", &C::CmdTriggerSource, 1, 0, true, true},
        {"TRIGger[:SEQuence1|:TRANsient]:DELay", &C::CmdTriggerDelay, 0, 0, true, true},
        {"TRIGger[:SEQuence1|:TRANsient]:SYNChronize:SOURce", &C::CmdSyncSource, 0, 0, true, true},
        {"TRIGger[:SEQuence1|:TRANsient]:SYNChronize:PHASe", &C::CmdSyncPhase, 0, 0, true, true},
        {"TRIGger:SEQuence3|ACQuire[:IMMediate]", &C::CmdTrigger, 3, 0, true, false},
        {"TRIGger:SEQuence3|ACQuire:SOURce", &C::CmdTriggerSource, 3, 0, true, true},
        {"ABORt", &C::CmdAbort, 0, 0, true, false},
        // Acquisition settings and data format.
        {"[SENSe:]SWEep:TINTerval", &C::CmdSampleInterval, 0, 0, true, true},
        {"[SENSe:]SWEep:OFFSet:POINts", &C::CmdOffsetPoints, 0, 0, true, true},
        {"[SENSe:]NSELect", &C::CmdInputSelect, 0, EXT, true, true},
        {"FORMat[:DATA]", &C::CmdFormat, 0, 0, true, true},
        {"FORMat:BORDer", &C::CmdByteOrder, 0, 0, true, true},
        // System.
        {"SYSTem:ERRor[:NEXT]", &C::CmdSystemError, 0, 0, false, true},
        {"SYSTem:VERSion", &C::CmdSystemVersion, 0, 0, false, true},
        {"SYSTem:CONFigure[:MODE]", &C::CmdSystemConfig, 0, CONF, true, true},
        {"SYSTem:CONFigure:NOUTputs", &C::CmdOutputCount, 0, 0, true, true},
        {"SYSTem:REMote", &C::CmdRemote, 0, 0, true, false},
        {"SYSTem:LOCal", &C::CmdRemote, 1, 0, true, false},
        {"SYSTem:RWLock", &C::CmdRemote, 2, 0, true, false},
        // Waveform storage; DATA is another name for TRACe.
        {"TRACe[:DATA]", &C::CmdTraceData, 0, 0, true, true},
        {"DATA[:DATA]", &C::CmdTraceData, 0, 0, true, true},
        {"TRACe:DEFine", &C::CmdTraceDefine, 0, 0, true, false},
        {"DATA:DEFine", &C::CmdTraceDefine, 0, 0, true, false},
        {"TRACe:DELete[:NAME]", &C::CmdTraceDelete, 0, 0, true, false},
        {"DATA:DELete[:NAME]", &C::CmdTraceDelete, 0, 0, true, false},
        {"TRACe:CATalog", &C::CmdTraceCatalog, 0, 0, false, true},
        {"DATA:CATalog", &C::CmdTraceCatalog, 0, 0, false, true},
    };

    // Harmonic scalars, rank and crossings.
    struct Special {
        const char* path;
        Handler handler;
        int arg;
    };
    // Specials carry their own handler and need no feature. The harmonic scalars reuse the
    // ArrayQuantity of the matching array as arg, while rank and the two crossing queries take 0.
    const Special specials[] = {
        {"[:SCALar]:VOLTage:HARMonic[:AMPLitude]", &C::CmdHarmonicScalar, ARRAY_VOLTS_HARMONICS},
        {"[:SCALar]:VOLTage:HARMonic:PHASe", &C::CmdHarmonicScalar, ARRAY_VOLTS_PHASES},
        {"[:SCALar]:CURRent:HARMonic[:AMPLitude]", &C::CmdHarmonicScalar, ARRAY_AMPS_HARMONICS},
        {"[:SCALar]:CURRent:HARMonic:PHASe", &C::CmdHarmonicScalar, ARRAY_AMPS_PHASES},
        {"[:SCALar]:VOLTage:RANK", &C::CmdRank, 0},
        {"[:SCALar]:TVOLTage", &C::CmdCrossing, 0},
        {"[:SCALar]:TVOLTage:ABSolute", &C::CmdAbsoluteCrossing, 0},
    };
    // CommandDef holds only a const char* pattern, so each joined text must outlive the vector. A
    // deque keeps earlier elements in place as it grows, where a vector could move them and leave
    // the stored pointers dangling. It is static so the texts last as long as the vector kept by
    // Commands.
    static std::deque<std::string> patterns; // keeps the built texts alive
    for (const char* root : {"FETCh", "MEASure"}) {
        // MEASure headers add kMeasureFlag to arg. FETCh[:SCALar]:CURRent:AC gets SCALAR_AMPS_AC,
        // which is 4, and MEASure[:SCALar]:CURRent:AC gets 1004.
        const int flag = std::string(root) == "MEASure" ? kMeasureFlag : 0;
        for (const Measurement& m : kMeasurements) {
            patterns.push_back(std::string(root) + m.path);
            // Generated entries are queries only and follow the fixed list: first the 27
            // measurements and 7 specials for FETCh, then the same 34 for MEASure, 68 in all.
            defs.push_back({patterns.back().c_str(), m.array ? &C::CmdArray : &C::CmdScalar, m.arg + flag, m.feature,
                            false, true});
        }
        for (const Special& s : specials) {
            patterns.push_back(std::string(root) + s.path);
            defs.push_back({patterns.back().c_str(), s.handler, s.arg + flag, 0, false, true});
        }
    }
    return defs;
}

// Built on the first call and kept. The function-local static is initialized only once, even if
// threads race to that first call. Every later call returns the same vector, whose indices are the
// ids Tree registers.
const std::vector<CAcSourceEmulator::CommandDef>& CAcSourceEmulator::Commands()
{
    static const std::vector<CommandDef> defs = BuildCommands();
    return defs;
}

const CCommandTree& CAcSourceEmulator::Tree()
{
    // Each pattern is added with its index in Commands(), so the entry order there fixes the ids.
    // The tree is built on first use and calls Commands() first if that has not yet run.
    static const CCommandTree tree = [] {
        CCommandTree built;
        const std::vector<CommandDef>& defs = Commands();
        for (size_t i = 0; i < defs.size(); ++i)
            built.Add(defs[i].pattern, static_cast<int>(i));
        return built;
    }();
    return tree;
}
