#include "instrument/RecordingFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The folder of the running executable, empty when it cannot be told.
std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::string text = path.lexically_normal().string();
    const std::string root = folder.lexically_normal().string();
    return !root.empty() && text.compare(0, root.size(), root) == 0 &&
           (text.size() == root.size() || text[root.size()] == '/' || root.back() == '/');
}

} // namespace

std::vector<std::string> RecordingFolders()
{
    if (const char* folder = std::getenv("ACSRC_DATA_DIR"))
        return {folder};
    std::vector<std::string> folders;
    const std::filesystem::path exeFolder = ExecutableFolder();
    // An installed program, wherever its prefix, keeps its data in
    // PREFIX/share/acsrc next to PREFIX/bin.
    if (!exeFolder.empty())
        folders.push_back((exeFolder.parent_path() / "share" / "acsrc").string());
    folders.push_back(ACSRC_DATA_DIR);
    // A program still in its build tree reads the files the build generated;
    // an installed one never looks into a build tree.
    if (exeFolder.empty() || IsInside(exeFolder, ACSRC_BUILD_ROOT))
        folders.push_back(ACSRC_BUILD_DATA_DIR);
    return folders;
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
