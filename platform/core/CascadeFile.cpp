#include "CascadeFile.h"

#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kResourceRoot = "/usr/local/cascade/";

const std::string& resourceFolder()
{
    static const std::string folder = [] {
        std::error_code error;
        return CascadeFile::ResourceFolderFor(
            std::filesystem::read_symlink("/proc/self/exe", error).string());
    }();
    return folder;
}

} // namespace

CascadeFile::~CascadeFile()
{
    Close();
}

void CascadeFile::SetName(const CascadeString& name)
{
    Close();
    m_name = name;
}

bool CascadeFile::Open(const char* mode)
{
    Close();
    if (m_name.IsEmpty() || mode == nullptr)
        return false;
    m_pStream = std::fopen(ResolvePath(m_name.str()).c_str(), mode);
    return m_pStream != nullptr;
}

void CascadeFile::Close()
{
    if (m_pStream != nullptr)
        std::fclose(m_pStream);
    m_pStream = nullptr;
}

bool CascadeFile::ReadAll(std::string& contents)
{
    if (m_pStream == nullptr)
        return false;
    contents.clear();
    char chunk[16384];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, m_pStream)) > 0)
        contents.append(chunk, got);
    return std::ferror(m_pStream) == 0;
}

std::string CascadeFile::ResourceFolderFor(const std::string& program)
{
    const std::filesystem::path installed
        = (std::filesystem::path(program).parent_path() / CASCADE_INSTALLED_ASSETS_FROM_BIN)
              .lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(installed, error)
        || !std::filesystem::is_directory(CASCADE_SOURCE_ASSETS, error))
        return installed.string();
    return CASCADE_SOURCE_ASSETS;
}

std::string CascadeFile::ResolvePath(const std::string& name)
{
    if (!name.starts_with(kResourceRoot))
        return name;
    return resourceFolder() + "/" + name.substr(kResourceRoot.size());
}
