#include "CascadeFile.h"

#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kResourceRoot = "/usr/local/cascade/";

// The source tree's assets/ while it is there (a build run in place), else the installed copy.
std::string resourceFolder()
{
    std::error_code error;
    if (std::filesystem::is_directory(CASCADE_SOURCE_ASSETS, error))
        return CASCADE_SOURCE_ASSETS;
    return CASCADE_INSTALLED_ASSETS;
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

std::string CascadeFile::ResolvePath(const std::string& name)
{
    if (!name.starts_with(kResourceRoot))
        return name;
    return resourceFolder() + "/" + name.substr(kResourceRoot.size());
}
