// A file named by path and opened with an fopen mode. Paths under the box's resource root
// /usr/local/cascade/ are served from the data folder installed beside the running program
// (prefix/share/trevalo for prefix/bin/trevalo), or from the project's assets/ folder when the
// program runs from a build tree. Owns its stream; closed by Close or the destructor.
// Framework thread only, like every Cascade object.
#pragma once

#include "CascadeString.h"

#include <cstdio>
#include <string>

class CascadeFile {
public:
    CascadeFile() = default;
    ~CascadeFile();
    CascadeFile(const CascadeFile&) = delete;
    CascadeFile& operator=(const CascadeFile&) = delete;

    // Names the file; closes the one that is open.
    void SetName(const CascadeString& name);
    const CascadeString& GetName() const { return m_name; }

    // Opens the named file with an fopen mode ("r", "rb", "w" ...); false when it cannot be
    // opened (errno tells why) or no name was set.
    bool Open(const char* mode);
    void Close();
    bool IsOpen() const { return m_pStream != nullptr; }

    // Reads from the current position to the end; false on a read error or when not open.
    bool ReadAll(std::string& contents);

    // The path the file system sees for name: the resource root mapped, other paths unchanged.
    static std::string ResolvePath(const std::string& name);
    // Where the resource root is served from for the program at that path: its installed data
    // folder when that exists, which always wins over the source tree's assets/.
    static std::string ResourceFolderFor(const std::string& program);

private:
    CascadeString m_name;
    std::FILE* m_pStream = nullptr;
};
