/*
 * Adds the upload and delete-waveform commands, which store a waveform file in the source under a
 * user name or remove a stored one. Upload validates the name and reads the file. It then asks the
 * source for its catalog to decide between adding and replacing, converts the data to download
 * points and stores them, printing the source's own text on failure. Delete validates the name and
 * passes any refusal text from the source through to err.
 */
#include "WaveformCommands.h"

#include <algorithm>

#include "CliApp.h"
#include "instrument/AcPowerSource.h"
#include "instrument/WaveformName.h"
#include "platform/Text.h"
#include "waveform/RandomSource.h"
#include "waveform/WaveformDownload.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformMessages.h"

namespace {

// The download dialog's name rules: cut to 12 characters, letters and
// digits only, a letter first, and none of the built-in shapes (which the
// source knows in any case).
bool CheckName(const std::string& typed, std::string& name, std::ostream& err)
{
    // The name is cut before it is checked, so a long typed name is judged and stored by its first
    // characters. Built-in shapes are compared in upper case, so a lower-case spelling does not
    // get past the check.
    name = CutWaveformName(typed);
    if (name.empty() || FindBadNameCharacter(name) != std::string::npos) {
        err << BadNameMessage(typed) << '\n';
        return false;
    }
    if (CACPowerSource::IsBuiltInShape(ToUpperAscii(name))) {
        err << '"' << name << "\" is a built-in waveshape of the source and cannot be replaced.\n";
        return false;
    }
    return true;
}

int Upload(CliContext& c)
{
    std::string name;
    // The name is checked before the file is read, so a bad name fails as a usage error without
    // touching the file or the source.
    if (!CheckName(c.operands[1], name, c.err))
        return CLI_USAGE;
    WaveformData data;
    std::string detail;
    if (const int message = CWaveformFile::Read(c.operands[0], data, nullptr, &detail)) {
        c.err << WaveformMessageText(message) << '\n';
        if (!detail.empty())
            c.err << detail << '\n';
        return CLI_FAILURE;
    }
    std::vector<std::string> catalog;
    if (c.source.GetWaveformCatalog(catalog) != 0) {
        c.err << WaveformDownloadMessageText(WAVE_MSG_CATALOG_FAILED) << '\n';
        return CLI_FAILURE;
    }
    // An existing catalog entry with the same name, as SameWaveformName compares them, turns the
    // store into a replacement.
    const bool replace = std::any_of(catalog.begin(), catalog.end(),
                                     [&](const std::string& entry) { return SameWaveformName(entry, name); });
    CClockRandomSource random;
    const std::vector<double> points = DownloadPoints(data, random);
    std::string sourceText;
    const int result = StoreWaveform(c.source, name, replace, points.data(), static_cast<int>(points.size()),
                                     &sourceText);
    if (result != WAVE_STORE_DONE) {
        c.err << WaveformDownloadMessageText(WAVE_MSG_DOWNLOAD_FAILED) << '\n';
        if (!sourceText.empty())
            c.err << sourceText << '\n';
        return CLI_FAILURE;
    }
    // Reports the number of points actually sent, which comes from DownloadPoints rather than from
    // the file.
    c.out << (replace ? "replaced " : "added ") << name << " (" << points.size() << " points)\n";
    return CLI_OK;
}

int DeleteWaveform(CliContext& c)
{
    const std::string& name = c.operands[0];
    // Unlike upload, the typed name is checked as it stands, without cutting.
    if (!IsValidWaveformName(name)) {
        c.err << InvalidWaveformNameMessage(name) << '\n';
        return CLI_USAGE;
    }
    std::string sourceText;
    // The source itself refuses the shape on its output, with its own text.
    if (DeleteStoredWaveform(c.source, name, false, &sourceText) == WaveformDeleteResult::Deleted) {
        c.out << "deleted " << name << '\n';
        return CLI_OK;
    }
    c.err << WaveformDownloadMessageText(WAVE_MSG_DELETE_FAILED) << '\n';
    if (!sourceText.empty())
        c.err << sourceText << '\n';
    return CLI_FAILURE;
}

} // namespace

void AddWaveformCommands(CommandTable& commands)
{
    // Each command takes exactly its stated number of operands.
    commands.emplace("upload", Command{"upload FILE.wfm NAME",
                                       "store the file's waveform (as the editor shows it) in the source under NAME",
                                       2, 2, Upload});
    commands.emplace("delete-waveform",
                     Command{"delete-waveform NAME", "delete a user waveform from the source", 1, 1, DeleteWaveform});
}
