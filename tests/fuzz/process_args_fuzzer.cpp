// Any command line. The input is split at its zero bytes into the entries after the program's
// name. A usage error ends the process through exit(1); this target is linked with
// --wrap=exit, so that such an exit during processArgs returns here instead. Leaving by longjmp
// skips the destructor of the arguments processArgs was building, so what it allocates is not
// counted as leaked: a leak check would only find those. Every other exit goes on to the real
// one.
#include "fuzz_support.h"
#include "session.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sanitizer/lsan_interface.h>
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

    __lsan_disable();
    if (setjmp(usageExit) == 0) {
        parsing = true;
        const ViewerArguments parsed = processArgs(argc, argv.data());
        parsing = false;
        if (parsed.config.explicitEncodings.size() > rfbMaxEncodings)
            abort();
    }
    __lsan_enable();
    return 0;
}
