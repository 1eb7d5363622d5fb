/*
 * Saves a settings document with chosen values and checks that RunShowFile prints all of its
 * fields as JSON with status 0. Files of another version, damaged files and empty files make it
 * return 1 with nothing on stdout and a message on stderr. Each fixture writes to a temporary path
 * of its own, removed when the test ends.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "app/KestrixDoc.h"
#include "cli/FileCommands.h"
#include "platform/Archive.h"

namespace {

class ShowSettings : public testing::Test {
protected:
    // The process id in the name keeps separate test processes from sharing one file.
    ShowSettings() : m_path(testing::TempDir() + "show_" + std::to_string(::getpid()) + ".set") {}
    ~ShowSettings() override { std::filesystem::remove(m_path); }

    int Show(std::string& out, std::string& err)
    {
        std::ostringstream outStream, errStream;
        const int status = RunShowFile(m_path, outStream, errStream);
        out = outStream.str();
        err = errStream.str();
        return status;
    }

    std::string m_path;
};

TEST_F(ShowSettings, PrintsEveryFieldAsJson)
{
    // The document builds its source through this factory, which ignores its bool argument.
    CKestrixDoc doc([](bool) { return std::make_unique<CACPowerSource>(); });
    doc.Settings().updateRate = 9;
    doc.Settings().commandLogPlacement = {1, 2, 3, 4};
    doc.Settings().textB = "B\xB5"; // the micro sign of the 8-bit code page
    doc.Instrument().Session().SetInterface("gpib2", NiGpib);
    ASSERT_TRUE(doc.SaveFile(m_path));

    std::string out, err;
    ASSERT_EQ(Show(out, err), 0) << err;
    const auto json = nlohmann::json::parse(out);
    EXPECT_EQ(json["type"], "set");
    EXPECT_EQ(json["updateRate"], 9);
    EXPECT_EQ(json["commandLogPlacement"], nlohmann::json({1, 2, 3, 4}));
    // The 8-bit micro sign written into the file must be printed as U+00B5 in the JSON text.
    EXPECT_EQ(json["textB"], "B\u00B5");
    EXPECT_EQ(json["userFrequencyMax"], 5000);
    EXPECT_EQ(json["instrument"]["interfaceName"], "gpib2");
    EXPECT_EQ(json["instrument"]["ioType"], NiGpib);
    EXPECT_EQ(json["instrument"]["timeout"], 5000);
    EXPECT_EQ(json.size(), 29u); // type, version, the 26 settings, the instrument
}

TEST_F(ShowSettings, OtherVersionAndDamagedFilesFail)
{
    // Each file starts with a length byte and then the version text it counts; the first case
    // carries a different version, the second the right version followed by data the reader
    // rejects, and the third is empty.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{9, '1', '9', '9', '9', 'A', '0', '1', '0', '1'},
         "settings file of another version (\"1999A0101\"); this program reads \"1999A0100\""},
        {{9, '1', '9', '9', '9', 'A', '0', '1', '0', '0', 5, 0}, "not a valid settings file: "},
        {{}, "not a valid settings file: "},
    };
    for (const auto& [bytes, message] : cases) {
        WriteFileBytesAtomically(m_path, bytes);
        std::string out, err;
        EXPECT_EQ(Show(out, err), 1);
        EXPECT_EQ(out, "");
        // Only the prefix is compared, because the reason after "not a valid settings file: " is
        // the reader's own text.
        EXPECT_EQ(err.rfind("acsrc-cli: " + m_path + ": " + message, 0), 0u) << err;
    }
}

} // namespace
