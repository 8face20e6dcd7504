// A fresh directory for one test's files (server logs, pictures, password files), removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
    // Throws std::runtime_error when no directory can be made under TMPDIR (else /tmp).
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // path() / name, as a string for command lines.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path m_path;
};
