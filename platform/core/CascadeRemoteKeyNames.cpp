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
