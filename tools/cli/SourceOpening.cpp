#include "SourceOpening.h"

#include "CliArguments.h"
#include "instrument/AcPowerSource.h"
#include "io/IoStatus.h"
#include "platform/Prompt.h"

namespace {

bool Refuse(CACPowerSource& source, std::ostream& err, const std::string& reason)
{
    err << reason << '\n';
    source.Close();
    return false;
}

} // namespace

bool OpenIdentifiedSource(const CliArguments& a, CACPowerSource& source, std::ostream& err)
{
    const int status = source.OpenWithSettings(a.ioType, a.interfaceName, a.address, a.timeoutMs, a.boardIndex,
                                               a.baudRate, a.parity, a.comPort);
    if (status != 0) {
        const std::string& text = source.Session().GetLastErrorText();
        err << "Cannot open the connection (status " << status << ")" << (text.empty() ? "" : ": " + text) << '\n';
        return false;
    }
    // The simulated session has no source to ask, and its replies are empty.
    if (source.GetIoType() == Simulation)
        return true;
    // A script reads what it is told: a reply that is not a number is an
    // error here, never the 0 or the prefix the windows would show.
    source.SetStrictNumberReplies(true);
    std::string identity;
    try {
        identity = source.Identify();
    } catch (const CAcSrcException& e) {
        return Refuse(source, err, "Cannot identify the source: " + e.GetMessage());
    }
    if (CACPowerSource::IsSupportedIdentity(identity))
        return true;
    if (ShowPrompt("The source answered \"" + identity + "\" to *IDN?.\n" + CACPowerSource::MSG_NOT_SUPPORTED,
                   PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
        return true;
    return Refuse(source, err, "Not a supported source: \"" + identity + "\"");
}
