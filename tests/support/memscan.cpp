// trevalo-memscan PID TEXT: whether the memory of process PID holds the bytes of TEXT, for the
// tests that look for secrets left behind. Reads every readable mapping that /proc/PID/maps lists
// through /proc/PID/mem, which takes root for a process that is not dumpable. Prints each place
// where TEXT lies (address and mapping), and a last line with what was read. Exit status 0 when
// found, 1 when not, 2 when the memory could not be read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Mapping {
    unsigned long start = 0;
    unsigned long end = 0;
    bool readable = false;
    std::string name;
};

std::vector<Mapping> mappingsOf(const std::string& pid)
{
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/" + pid + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        Mapping mapping;
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, mapping.name);
        if (sscanf(range.c_str(), "%lx-%lx", &mapping.start, &mapping.end) != 2)
            continue;
        mapping.readable = !perms.empty() && perms[0] == 'r';
        mappings.push_back(mapping);
    }
    return mappings;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || !*argv[2]) {
        fprintf(stderr, "usage: trevalo-memscan PID TEXT\n");
        return 2;
    }
    const std::string pid = argv[1];
    const std::string text = argv[2];
    const int memory = open(("/proc/" + pid + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) {
        perror("trevalo-memscan: /proc/PID/mem");
        return 2;
    }
    // Read in blocks that overlap by one byte less than the text, so that none is cut.
    constexpr size_t blockBytes = 1 << 20;
    std::vector<char> block(blockBytes + text.size());
    size_t found = 0;
    size_t readBytes = 0;
    size_t unreadable = 0;
    for (const Mapping& mapping : mappingsOf(pid)) {
        if (!mapping.readable)
            continue;
        for (unsigned long at = mapping.start; at < mapping.end; at += blockBytes) {
            const size_t length
                = std::min<unsigned long>(mapping.end - at, blockBytes + text.size() - 1);
            const ssize_t n = pread(memory, block.data(), length, static_cast<off_t>(at));
            if (n <= 0) {
                ++unreadable; // [vvar] and the like
                break;
            }
            readBytes += std::min<size_t>(static_cast<size_t>(n), blockBytes);
            for (auto hit = block.begin();
                 (hit = std::search(hit, block.begin() + n, text.begin(), text.end()))
                 != block.begin() + n;
                 ++hit) {
                printf("found at 0x%lx in %s\n",
                    at + static_cast<unsigned long>(hit - block.begin()),
                    mapping.name.empty() ? "[anonymous]" : mapping.name.c_str());
                ++found;
            }
        }
    }
    printf("%zu bytes read, %zu mappings unreadable, %zu found\n", readBytes, unreadable, found);
    if (readBytes == 0)
        return 2;
    return found > 0 ? 0 : 1;
}
