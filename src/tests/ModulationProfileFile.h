#pragma once
// The modulation profile file (*.mpf): a header text, the number of steps
// and one 48-byte record per step (five doubles, two 32-bit integers).
//
// A file with another header is not a profile and is ignored by the dialog;
// one whose step count is negative or larger than the file holds is refused.
// Either way the profile passed in keeps its steps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/ModulationStep.h"

enum class ModulationFileStatus {
    Ok,
    CannotOpen,  // the file cannot be created or opened
    WrongHeader, // not a modulation profile
    InvalidData, // a profile header, but the steps do not read
};

class CModulationProfileFile {
public:
    static constexpr const char* HEADER = "ZQ AC Source Modulation profile";
    static constexpr size_t STEP_RECORD_SIZE = 48;

    static std::vector<uint8_t> ToBytes(const std::vector<ModulationStep>& steps);
    static ModulationFileStatus FromBytes(const uint8_t* bytes, size_t size, std::vector<ModulationStep>& steps,
                                          std::string* detail = nullptr);
    static ModulationFileStatus FromBytes(const std::vector<uint8_t>& bytes, std::vector<ModulationStep>& steps,
                                          std::string* detail = nullptr)
    {
        return FromBytes(bytes.data(), bytes.size(), steps, detail);
    }

    // Ok or CannotOpen; a failed write leaves an existing file as it was.
    static ModulationFileStatus Write(const std::string& path, const std::vector<ModulationStep>& steps,
                                      std::string* detail = nullptr);
    static ModulationFileStatus Read(const std::string& path, std::vector<ModulationStep>& steps,
                                     std::string* detail = nullptr);
};
