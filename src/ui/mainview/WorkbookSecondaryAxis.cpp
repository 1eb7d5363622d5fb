/*
 * Rewrites one chart of a saved workbook package so that its second scatter series gets its own
 * group, plotted against a new pair of value axes. Of the two new axes, the bottom one is hidden,
 * and the right one has red labels with a fixed minimum, maximum and major unit. Every zip entry
 * is read into memory, only the named chart part is edited, and the package is written to a
 * temporary file that is then renamed over the original. The edit is plain text work on tag
 * positions, and it leaves the XML unchanged when the expected tags are missing or out of order.
 */
#include "ui/mainview/WorkbookSecondaryAxis.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Format.h"

namespace {

// These ids tie the new group's axId entries to the two axes added, and each axis names the other
// in crossAx.
constexpr const char* kCategoryId = "73010001";
constexpr const char* kValueId = "73010002";
constexpr const char* kRed = "FF0000";

// Only &, < and > are replaced, which is enough for element text; the result is used only inside
// the title's a:t element.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

std::string RedFont()
{
    return std::string("<a:defRPr sz=\"800\"><a:solidFill><a:srgbClr val=\"") + kRed +
           "\"/></a:solidFill></a:defRPr>";
}

std::string SecondaryAxes(const SecondaryAxis& axis)
{
    std::string xml;
    // The first added axis is deleted from view and placed at the bottom; it exists so the new
    // group has a horizontal axis to pair with.
    xml += std::string("<c:valAx><c:axId val=\"") + kCategoryId +
           "\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"1\"/><c:axPos val=\"b\"/>"
           "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"none\"/>"
           "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"" +
           kValueId + "\"/><c:crosses val=\"autoZero\"/><c:crossBetween val=\"midCat\"/></c:valAx>";
    // %.16g keeps enough digits for each double's limits to read back as the same value.
    xml += std::string("<c:valAx><c:axId val=\"") + kValueId + "\"/><c:scaling><c:orientation val=\"minMax\"/>" +
           Format("<c:max val=\"%.16g\"/><c:min val=\"%.16g\"/>", axis.maximum, axis.minimum) +
           "</c:scaling><c:delete val=\"0\"/><c:axPos val=\"r\"/>";
    // An empty title adds no title element at all.
    if (!axis.title.empty())
        xml += "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr>" + RedFont() + "</a:pPr><a:r>" +
               "<a:rPr lang=\"en-US\" sz=\"800\"><a:solidFill><a:srgbClr val=\"" + kRed +
               "\"/></a:solidFill></a:rPr><a:t>" + Escaped(axis.title) +
               "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
    // Crossing the hidden axis at its maximum puts this visible axis on the right edge; its labels
    // use five decimals and the red font.
    xml += std::string("<c:numFmt formatCode=\"0.00000\" sourceLinked=\"0\"/><c:majorTickMark val=\"none\"/>"
                       "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/>"
                       "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr>") +
           RedFont() + "</a:pPr><a:endParaRPr lang=\"en-US\"/></a:p></c:txPr><c:crossAx val=\"" + kCategoryId +
           "\"/><c:crosses val=\"max\"/><c:crossBetween val=\"midCat\"/>" +
           Format("<c:majorUnit val=\"%.16g\"/>", axis.majorUnit) + "</c:valAx>";
    return xml;
}

// The plot area's children come in the schema's order (CT_PlotArea): the
// chart groups, the axes, then the data table, the area's own shape
// properties (its fill) and extensions. Spreadsheet programs that check the
// order refuse the chart otherwise. Axes added go after the last axis there;
// npos when the plot area before plotEnd has none.
size_t AfterLastAxis(const std::string& xml, size_t plotEnd)
{
    // The furthest end wins across the axis kinds: a valAx ending at 910 and a catAx ending at 700
    // give 910.
    size_t after = std::string::npos;
    for (const std::string_view end : {"</c:valAx>", "</c:catAx>", "</c:dateAx>", "</c:serAx>"}) {
        // rfind from plotEnd only finds closing tags that start before the plot area closes.
        const size_t at = xml.rfind(end, plotEnd);
        if (at != std::string::npos && (after == std::string::npos || at + end.size() > after))
            after = at + end.size();
    }
    return after;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

bool ReadPackage(const std::string& path, Entries& entries)
{
    unzFile zip = unzOpen(path.c_str());
    if (!zip)
        return false;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    while (ok) {
        char name[512];
        unz_file_info info{};
        ok = unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(zip) == UNZ_OK;
        if (!ok)
            break;
        // The buffer is sized from the entry's recorded uncompressed size, and an empty entry
        // skips the read call.
        std::string bytes(info.uncompressed_size, '\0');
        const int read = bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        // A short read fails the package; the partial entry is still stored, but the false return
        // makes the caller give up.
        ok = read == static_cast<int>(bytes.size());
        entries.emplace_back(name, std::move(bytes));
        if (!ok)
            break;
        const int next = unzGoToNextFile(zip);
        // Reaching the end of the list stops the loop with ok still true.
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        ok = next == UNZ_OK;
    }
    unzClose(zip);
    return ok;
}

bool WritePackage(const std::string& path, const Entries& entries)
{
    // APPEND_STATUS_CREATE starts a new archive instead of adding to an existing one.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Each entry is deflated at the default level, with a zeroed file info record.
        ok = zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok)
            break;
    }
    // The archive is closed even after a failed entry, and both results must succeed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

std::string MoveSecondSeriesToSecondaryAxis(const std::string& chartXml, const SecondaryAxis& axis)
{
    // With fewer than two series there is nothing to move, and the XML is returned unchanged.
    const size_t first = chartXml.find("<c:ser>");
    const size_t second = first == std::string::npos ? first : chartXml.find("<c:ser>", first + 1);
    if (second == std::string::npos)
        return chartXml;
    const size_t secondEnd = chartXml.find("</c:ser>", second);
    const size_t groupEnd = chartXml.find("</c:scatterChart>");
    const size_t plotEnd = chartXml.find("</c:plotArea>");
    const size_t axesEnd = plotEnd == std::string::npos ? plotEnd : AfterLastAxis(chartXml, plotEnd);
    // The second series must lie inside the first scatter group, and the axes must end after that
    // group, or the positions would not fit the edits below.
    if (secondEnd == std::string::npos || groupEnd == std::string::npos || axesEnd == std::string::npos ||
        groupEnd < secondEnd || axesEnd < groupEnd)
        return chartXml;
    // The 8 is the length of "</c:ser>", so the slice runs from the series' opening tag through
    // its closing tag.
    const std::string series = chartXml.substr(second, secondEnd + 8 - second);
    std::string xml = chartXml;
    // From the back, so the earlier positions stay valid.
    xml.insert(axesEnd, SecondaryAxes(axis));
    // The new group follows the first group, before the axes, as the plot area's order requires;
    // since it lies after second, the erase below still finds the series where it was.
    xml.insert(groupEnd + std::string("</c:scatterChart>").size(),
               "<c:scatterChart><c:scatterStyle val=\"lineMarker\"/><c:varyColors val=\"0\"/>" + series +
                   "<c:axId val=\"" + kCategoryId + "\"/><c:axId val=\"" + kValueId + "\"/></c:scatterChart>");
    xml.erase(second, series.size());
    return xml;
}

bool RewriteChartPart(const std::string& path, const std::string& part, const SecondaryAxis& axis, std::string& error)
{
    Entries entries;
    if (!ReadPackage(path, entries)) {
        error = "the workbook package cannot be read";
        return false;
    }
    // Only the entry whose name equals part is edited; if none matches, the package is written
    // back unchanged.
    for (auto& [name, bytes] : entries)
        if (name == part)
            bytes = MoveSecondSeriesToSecondaryAxis(bytes, axis);
    const std::string temporary = path + ".part";
    // Writing to a separate file first leaves the original untouched if writing fails.
    if (!WritePackage(temporary, entries) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // A failed write or rename leaves no stray temporary file.
        std::remove(temporary.c_str());
        error = "the workbook package cannot be written";
        return false;
    }
    return true;
}
