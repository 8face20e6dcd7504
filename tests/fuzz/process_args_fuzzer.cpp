// Any command line. The input is split at its zero bytes into the entries after the program's
// name. A usage error ends the process through exit(1); this target is linked with
// --wrap=exit, so that such an exit during processArgs returns here instead (processArgs holds
// nothing that needs destroying, so leaving it by longjmp skips no clean-up). Every other exit
// goes on to the real one.
#include "args.h"
#include "fuzz_support.h"
#include "viewer_settings.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t maxEntries = 64;

std::jmp_buf usageExit;
bool parsing = false;

} // namespace

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (!parsing)
        __real_exit(status);
    parsing = false;
    if (status != 1)
        abort(); // usage errors end with status 1
    std::longjmp(usageExit, 1);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceEngineOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> entries { "trevalo" };
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start <= size && entries.size() <= maxEntries;) {
        const void* zero = memchr(text + start, '\0', size - start);
        const size_t end = zero ? static_cast<const char*>(zero) - text : size;
        entries.emplace_back(text + start, end - start);
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& entry : entries)
        argv.push_back(entry.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(entries.size());

    resetViewerSettings();
    if (setjmp(usageExit) == 0) {
        parsing = true;
        processArgs(argc, argv.data());
        parsing = false;
        if (!memchr(hostname, '\0', hostnameSize) || nExplicitEncodings < 0
            || nExplicitEncodings > rfbMaxEncodings)
            abort();
    }
    // The settings point into argv, which goes now.
    resetViewerSettings();
    return 0;
}
