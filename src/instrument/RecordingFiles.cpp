#include "instrument/RecordingFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

std::vector<std::string> RecordingFolders()
{
    if (const char* folder = std::getenv("ACSRC_DATA_DIR"))
        return {folder};
    return {ACSRC_DATA_DIR, ACSRC_BUILD_DATA_DIR};
}

int ReadRecording(const std::string& name, double* values, int maxCount, std::string& error)
{
    std::ifstream file(name, std::ios::binary);
    for (const std::string& folder : RecordingFolders()) {
        if (file.is_open())
            break;
        if (!folder.empty())
            file.open(folder + "/" + name, std::ios::binary);
    }
    if (!file.is_open()) {
        error = "Cannot open the recording file \"" + name + "\".";
        return -1;
    }
    int count = 0;
    unsigned char bytes[8];
    while (count < maxCount && file.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | bytes[i];
        std::memcpy(&values[count++], &bits, sizeof bits);
    }
    return count;
}
