// The settings store's key file on disk: loading it (naming the line at fault when it does not
// parse), saving it atomically, and the lock that makes a read-modify-write whole. Every
// problem comes back as one line of text naming the file, printable on a terminal.
#pragma once

#include <glib.h>
#include <memory>
#include <string>
#include <string_view>

using CascadeKeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

CascadeKeyFile CascadeNewKeyFile();
// Loads text into file with the flags the store uses; false (with error, if given) when it does
// not parse.
bool CascadeKeyFileLoad(GKeyFile* file, std::string_view text, GError** error = nullptr);

struct CascadeLoadedStore {
    CascadeKeyFile file = CascadeNewKeyFile();
    // Why the file could not be used; the file is then empty. A missing file is no problem.
    std::string problem;
};

CascadeLoadedStore CascadeLoadStore(const std::string& path);

// Replaces the file at path with file's contents (mode 0600, in one rename, on disk before it
// returns); the problem, or empty when saved. A file whose mode forbids writing is refused.
// When path is a symbolic link, the file it leads to is replaced and the link stays.
std::string CascadeSaveStore(const std::string& path, GKeyFile* file);

// An exclusive flock on the lock file beside the store (path + ".lock", never opened through a
// symbolic link), held while the object
// lives. Waits for other holders, in this process or others. Makes the store's folder.
class CascadeStoreLock {
public:
    explicit CascadeStoreLock(const std::string& path);
    ~CascadeStoreLock();
    CascadeStoreLock(const CascadeStoreLock&) = delete;
    CascadeStoreLock& operator=(const CascadeStoreLock&) = delete;

    // Empty when the lock is held, else why not.
    const std::string& problem() const { return m_problem; }

private:
    int m_fd = -1;
    std::string m_problem;
};
