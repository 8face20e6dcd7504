#include "CascadeStoreFile.h"

#include "CascadePrintable.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr GKeyFileFlags keyFileFlags
    = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);

// The store holds obfuscated passwords: only its owner may read it.
constexpr int storeFileMode = 0600;
constexpr int storeDirectoryMode = 0700;

// How much of the file one trial parse takes while the line at fault is looked for: big
// enough that a long file costs about one parse more, small enough that the lines of the
// chunk that fails are quick to try one by one.
constexpr size_t chunkBytes = 64 * 1024;

using Error = std::unique_ptr<GError, decltype(&g_error_free)>;
using GText = std::unique_ptr<gchar, decltype(&g_free)>;

// The whole lines at the start of text, at least minBytes long unless text is shorter.
std::string_view leadingLines(std::string_view text, size_t minBytes)
{
    size_t end = 0;
    while (end < text.size() && end < minBytes) {
        const size_t newline = text.find('\n', end);
        end = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    return text.substr(0, end);
}

// A line parses the same wherever it stands, but for the group it is in and the file's first
// group (where alone an "Encoding" key is checked). This keeps both headers, so that a piece
// of the file can be parsed on its own as it parses in its place.
class GroupContext {
public:
    bool parses(std::string_view piece) const
    {
        const std::string text
            = m_first + (m_current == m_first ? "" : m_current) + std::string(piece);
        return CascadeKeyFileLoad(CascadeNewKeyFile().get(), text);
    }

    // Follows the group headers in piece (whole lines); gives its number of lines.
    size_t follow(std::string_view piece)
    {
        size_t lines = 0;
        for (; !piece.empty(); ++lines) {
            const std::string_view line = leadingLines(piece, 1);
            // Of the lines that parse, only a group header starts with '['.
            const size_t start = line.find_first_not_of(" \t\n\v\f\r");
            if (start != std::string_view::npos && line[start] == '[') {
                m_current = std::string(line) + (line.ends_with('\n') ? "" : "\n");
                if (m_first.empty())
                    m_first = m_current;
            }
            piece.remove_prefix(line.size());
        }
        return lines;
    }

private:
    std::string m_first;
    std::string m_current;
};

// The index of the first line of chunk that fails in its place; 0 when only the whole fails.
size_t badLineIn(std::string_view chunk, GroupContext groups)
{
    for (size_t index = 0; !chunk.empty(); ++index) {
        const std::string_view line = leadingLines(chunk, 1);
        if (!groups.parses(line))
            return index;
        groups.follow(line);
        chunk.remove_prefix(line.size());
    }
    return 0;
}

// The number of the first line of data that does not parse, found in one pass; 0 when no
// line can be named.
size_t firstBadLine(std::string_view data)
{
    GroupContext groups;
    size_t chunkLine = 1;
    while (!data.empty()) {
        const std::string_view chunk = leadingLines(data, chunkBytes);
        if (!groups.parses(chunk))
            return chunkLine + badLineIn(chunk, groups);
        chunkLine += groups.follow(chunk);
        data.remove_prefix(chunk.size());
    }
    return 0;
}

std::string unreadable(const std::string& path, size_t line, const char* why)
{
    return "the settings file " + CascadePrintable(path) + " cannot be read"
        + (line ? " at line " + std::to_string(line) : "") + ": " + CascadePrintable(why);
}

// The file that path names, past any symbolic links (a settings file kept elsewhere and linked
// in): a save replaces that file, not the link. A link loop or a missing target stops at the
// last name reached.
std::string followLinks(std::string path)
{
    constexpr int kMostLinks = 40; // as the kernel allows
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat status { };
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        GText target(g_file_read_link(path.c_str(), nullptr), &g_free);
        if (!target)
            break;
        if (g_path_is_absolute(target.get())) {
            path = target.get();
        } else {
            GText directory(g_path_get_dirname(path.c_str()), &g_free);
            GText joined(g_build_filename(directory.get(), target.get(), nullptr), &g_free);
            path = joined.get();
        }
    }
    return path;
}

// Root may write any file, so the mode bits say what the user meant as well as the kernel.
bool isReadOnly(const std::string& path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        return false;
    return (status.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
}

} // namespace

CascadeKeyFile CascadeNewKeyFile()
{
    return CascadeKeyFile(g_key_file_new(), &g_key_file_free);
}

bool CascadeKeyFileLoad(GKeyFile* file, std::string_view text, GError** error)
{
    return g_key_file_load_from_data(file, text.data(), text.size(), keyFileFlags, error);
}

CascadeLoadedStore CascadeLoadStore(const std::string& path)
{
    CascadeLoadedStore loaded;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* rawError = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &rawError)) {
        Error error(rawError, &g_error_free);
        if (!g_error_matches(rawError, G_FILE_ERROR, G_FILE_ERROR_NOENT))
            loaded.problem = unreadable(path, 0, rawError->message);
        return loaded;
    }
    GText owned(contents, &g_free);
    if (CascadeKeyFileLoad(loaded.file.get(), { contents, length }, &rawError))
        return loaded;
    Error error(rawError, &g_error_free);
    // What was parsed before the fault goes before the search.
    loaded.file = CascadeNewKeyFile();
    loaded.problem = unreadable(path, firstBadLine({ contents, length }), rawError->message);
    return loaded;
}

std::string CascadeSaveStore(const std::string& linkedPath, GKeyFile* file)
{
    const std::string path = followLinks(linkedPath);
    if (isReadOnly(path))
        return "the settings file " + CascadePrintable(linkedPath) + " is read-only";
    gsize length = 0;
    GText data(g_key_file_to_data(file, &length, nullptr), &g_free);
    GError* rawError = nullptr;
    const auto flags = static_cast<GFileSetContentsFlags>(
        G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    if (!g_file_set_contents_full(path.c_str(), data.get(), static_cast<gssize>(length), flags,
            storeFileMode, &rawError)) {
        Error error(rawError, &g_error_free);
        return "cannot save the settings file: " + CascadePrintable(rawError->message);
    }
    return {};
}

CascadeStoreLock::CascadeStoreLock(const std::string& path)
{
    GText directory(g_path_get_dirname(path.c_str()), &g_free);
    if (g_mkdir_with_parents(directory.get(), storeDirectoryMode) != 0) {
        m_problem
            = "cannot save the settings file " + CascadePrintable(path) + ": " + g_strerror(errno);
        return;
    }
    const std::string lockPath = path + ".lock";
    // Never through a link: another user's link would have us create or lock their file.
    m_fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, storeFileMode);
    int locked = -1;
    while (m_fd >= 0 && (locked = flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) { }
    if (locked != 0) {
        m_problem = "cannot lock the settings file with " + CascadePrintable(lockPath) + ": "
            + g_strerror(errno);
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
}

CascadeStoreLock::~CascadeStoreLock()
{
    // Closing the only descriptor of the lock file lets the lock go.
    if (m_fd >= 0)
        close(m_fd);
}
