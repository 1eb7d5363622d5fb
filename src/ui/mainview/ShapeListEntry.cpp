/*
 * Finds the list entry matching a reply by a case-insensitive prefix test, scanning names in order
 * so the first match wins.
 */
#include "ui/mainview/ShapeListEntry.h"

#include "platform/Text.h"

namespace {

// Only ASCII a to z are raised; every other byte compares as it is.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool BeginsWithInAnyCase(const std::string& name, const std::string& prefix)
{
    if (prefix.size() > name.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Upper(name[i]) != Upper(prefix[i]))
            return false;
    return true;
}

} // namespace

int FindShapeListEntry(const std::vector<std::string>& names, const std::string& reply)
{
    // If the prefix comes out empty, every name matches, so the result is 0 for any non-empty
    // list.
    const std::string prefix = TrimRight(reply);
    for (size_t i = 0; i < names.size(); ++i)
        if (BeginsWithInAnyCase(names[i], prefix))
            return static_cast<int>(i);
    return -1;
}
