/*
 * Turns any exception held in an exception_ptr into a CAcSrcException: a CAcSrcException is copied
 * whole, another std::exception keeps its text cut to kMaxForeignText, and every result gets the
 * prefix.
 */
#include "io/AcSrcException.h"

#include "io/IoStatus.h"

namespace {
constexpr size_t kMaxForeignText = 1000;
}

CAcSrcException ToAcSrcException(std::exception_ptr caught, const std::string& prefix)
{
    CAcSrcException converted(EXC_FOREIGN, "Unknown error.");
    try {
        std::rethrow_exception(caught);
    } catch (const CAcSrcException& e) {
        converted = e;
    } catch (const std::exception& e) {
        converted = CAcSrcException(EXC_FOREIGN, std::string(e.what()).substr(0, kMaxForeignText));
    } catch (...) {
    }
    converted.PrependMessage(prefix);
    return converted;
}
