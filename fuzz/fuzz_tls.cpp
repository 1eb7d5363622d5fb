// Any input either is refused with ArchiveError or reads as a list that
// writes back and reads again to the same bytes.
#include <cstdlib>

#include "platform/Archive.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TransientEditorHeader header;
    CTransientList list;
    try {
        CTransientListFile::FromBytes(data, size, header, list);
    } catch (const ArchiveError&) {
        return 0;
    }
    const std::vector<uint8_t> written = CTransientListFile::ToBytes(header, list);
    TransientEditorHeader header2;
    CTransientList list2;
    CTransientListFile::FromBytes(written, header2, list2); // must not throw
    if (CTransientListFile::ToBytes(header2, list2) != written)
        std::abort();
    return 0;
}
