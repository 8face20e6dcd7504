#include "CascadeRemoteKeyNames.h"

#include "CascadeRemoteKeys.h"

namespace {

struct NamedCode {
    const char* name;
    unsigned long code;
};

const NamedCode kRemoteCodeNames[] = {
    { "kRemoteSelect", kRemoteSelect },
    { "kRemoteUp", kRemoteUp },
    { "kRemoteDown", kRemoteDown },
    { "kRemoteLeft", kRemoteLeft },
    { "kRemoteRight", kRemoteRight },
    { "kRemoteClose", kRemoteClose },
    { "kRemoteKeymap", kRemoteKeymap },
    { "kRemoteBack", kRemoteBack },
    { "kRemotePageUp", kRemotePageUp },
    { "kRemotePageDown", kRemotePageDown },
    { "kRemoteMiddleButton", kRemoteMiddleButton },
    { "kRemoteKeyboard", kRemoteKeyboard },
    { "kRemoteRightButton", kRemoteRightButton },
    { "kRemoteExit", kRemoteExit },
    { "kRemoteMenu", kRemoteMenu },
    { "kRemoteDigit0", kRemoteDigit0 },
    { "kRemoteDigit1", kRemoteDigit0 + 1 },
    { "kRemoteDigit2", kRemoteDigit0 + 2 },
    { "kRemoteDigit3", kRemoteDigit0 + 3 },
    { "kRemoteDigit4", kRemoteDigit0 + 4 },
    { "kRemoteDigit5", kRemoteDigit0 + 5 },
    { "kRemoteDigit6", kRemoteDigit0 + 6 },
    { "kRemoteDigit7", kRemoteDigit0 + 7 },
    { "kRemoteDigit8", kRemoteDigit0 + 8 },
    { "kRemoteDigit9", kRemoteDigit9 },
};

} // namespace

unsigned long CascadeRemoteCodeFromName(const std::string& name)
{
    for (const NamedCode& named : kRemoteCodeNames) {
        if (name == named.name)
            return named.code;
    }
    return 0;
}
