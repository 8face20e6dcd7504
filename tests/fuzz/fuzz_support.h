// Shared pieces of the fuzz targets. The engine prints a diagnostic for nearly every hostile
// input; those lines would bury libFuzzer's own report, so they go to /dev/null. libFuzzer and
// the sanitizers keep writing to the real standard error: they hold their own handle on it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline void silenceEngineOutput()
{
    FILE* null = fopen("/dev/null", "w");
    if (!null)
        abort();
    stdout = null;
    stderr = null;
}

// A private directory for the target's files, removed when the process ends normally. On tmpfs
// when there is one, so that the store's durable saves cost little.
class ScratchDir {
public:
    explicit ScratchDir(const char* name)
    {
        for (const char* base : { "/dev/shm/", "/tmp/" }) {
            m_path = std::string(base) + name + "-XXXXXX";
            if (mkdtemp(m_path.data()))
                return;
        }
        abort();
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace fuzz
