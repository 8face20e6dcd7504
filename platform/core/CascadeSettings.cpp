#include "CascadeSettings.h"

#include "CascadePrintable.h"
#include "CascadeStoreFile.h"
#include "output_streams.h"

#include <cstdio>
#include <cstdlib>
#include <set>

struct CascadeSection::Store {
    std::string path;
    CascadeKeyFile file;
};

CascadeSection::CascadeSection(const CascadeString& name, const std::string& path)
    : m_strName(name)
{
    CascadeLoadedStore loaded = CascadeLoadStore(path);
    m_pStore = std::make_unique<Store>(Store { path, std::move(loaded.file) });
    m_problem = std::move(loaded.problem);
}

CascadeSection::~CascadeSection() = default;
CascadeSection::CascadeSection(CascadeSection&&) noexcept = default;
CascadeSection& CascadeSection::operator=(CascadeSection&&) noexcept = default;

bool CascadeSection::Exists() const
{
    return g_key_file_has_group(m_pStore->file.get(), m_strName.GetCString());
}

bool CascadeSection::ReadStringValue(const CascadeString& key, CascadeString& value) const
{
    GKeyFile* file = m_pStore->file.get();
    const char* section = m_strName.GetCString();
    gchar* text = g_key_file_get_string(file, section, key.GetCString(), nullptr);
    // A value that does not unescape (bad escape, not UTF-8) is given as it stands.
    if (!text)
        text = g_key_file_get_value(file, section, key.GetCString(), nullptr);
    if (!text)
        return false;
    value = text;
    g_free(text);
    return true;
}

std::vector<CascadeString> CascadeSection::GetKeys() const
{
    gsize count = 0;
    gchar** keys
        = g_key_file_get_keys(m_pStore->file.get(), m_strName.GetCString(), &count, nullptr);
    std::vector<CascadeString> result;
    for (gsize i = 0; i < count; ++i)
        result.emplace_back(keys[i]);
    g_strfreev(keys);
    return result;
}

bool CascadeSection::Create()
{
    if (Exists())
        return false;
    // GKeyFile makes a group only with a key in it; the empty group stays when it goes.
    GKeyFile* file = m_pStore->file.get();
    g_key_file_set_value(file, m_strName.GetCString(), "placeholder", "");
    g_key_file_remove_key(file, m_strName.GetCString(), "placeholder", nullptr);
    return true;
}

bool CascadeSection::WriteStringValue(const CascadeString& key, const CascadeString& value)
{
    if (!CascadeSettings::IsStorableKey(key))
        return false;
    g_key_file_set_string(
        m_pStore->file.get(), m_strName.GetCString(), key.GetCString(), value.GetCString());
    return true;
}

bool CascadeSection::RemoveValue(const CascadeString& key)
{
    return g_key_file_remove_key(
               m_pStore->file.get(), m_strName.GetCString(), key.GetCString(), nullptr)
        != FALSE;
}

CascadeSettings::CascadeSettings(const CascadeString& section)
    : m_strSection(section)
{
}

std::string CascadeSettings::StorePath()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* configHome = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (configHome && configHome[0] == '/')
        base = configHome;
    else {
        const char* home = getenv("HOME");
        base = std::string(home && home[0] ? home : g_get_home_dir()) + "/.config";
    }
    return base + "/cascade/settings.ini";
}

bool CascadeSettings::IsStorableKey(const CascadeString& key)
{
    if (key.IsEmpty() || key[0] == '#' || key.str().find_first_of("\r\n") != std::string::npos)
        return false;
    // The key must come back as itself after a trip through the file format.
    const std::string line = "[s]\n" + key.str() + "=v\n";
    CascadeKeyFile file = CascadeNewKeyFile();
    if (!CascadeKeyFileLoad(file.get(), line))
        return false;
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(file.get(), "s", &count, nullptr);
    const bool same = count == 1 && key.str() == keys[0];
    g_strfreev(keys);
    return same;
}

void CascadeSettings::ReportProblem(const std::string& problem)
{
    static std::set<std::string> reported;
    if (reported.insert(problem).second)
        printError("cascade: %s\n", CascadePrintable(problem).c_str());
}

CascadeSection CascadeSettings::Read() const
{
    return CascadeSection(m_strSection, StorePath());
}

bool CascadeSettings::Modify(
    const std::function<bool(CascadeSection&)>& change, std::string& problem)
{
    const std::string path = StorePath();
    const CascadeStoreLock lock(path);
    problem = lock.problem();
    if (!problem.empty())
        return false;
    CascadeSection section = Read();
    problem = section.Problem();
    if (problem.empty() && change(section))
        problem = CascadeSaveStore(path, section.m_pStore->file.get());
    return problem.empty();
}

namespace {

// A read for one lookup, with its problem reported.
CascadeSection readReported(const CascadeSettings& settings)
{
    CascadeSection section = settings.Read();
    if (!section.Problem().empty())
        CascadeSettings::ReportProblem(section.Problem());
    return section;
}

} // namespace

CascadeSettings CascadeSettings::ReadOnce(const CascadeString& section)
{
    CascadeSettings settings(section);
    settings.m_pReading = std::make_shared<const CascadeSection>(readReported(settings));
    return settings;
}

template<typename Lookup>
auto CascadeSettings::lookUp(const Lookup& lookup) const
{
    if (m_pReading)
        return lookup(*m_pReading);
    return lookup(readReported(*this));
}

bool CascadeSettings::change(const std::function<bool(CascadeSection&)>& edit)
{
    std::string problem;
    const bool done = Modify(edit, problem);
    if (!done)
        ReportProblem(problem);
    if (m_pReading)
        m_pReading = std::make_shared<const CascadeSection>(readReported(*this));
    return done;
}

bool CascadeSettings::SectionExists() const
{
    return lookUp([](const CascadeSection& section) { return section.Exists(); });
}

bool CascadeSettings::CreateSection()
{
    return change([](CascadeSection& section) { return section.Create(); });
}

bool CascadeSettings::ReadStringValue(const CascadeString& key, CascadeString& value) const
{
    return lookUp(
        [&](const CascadeSection& section) { return section.ReadStringValue(key, value); });
}

std::vector<CascadeString> CascadeSettings::GetKeys() const
{
    return lookUp([](const CascadeSection& section) { return section.GetKeys(); });
}

bool CascadeSettings::WriteStringValue(const CascadeString& key, const CascadeString& value)
{
    if (!IsStorableKey(key)) {
        ReportProblem("the settings store cannot hold the key \"" + key.str() + "\"");
        return false;
    }
    return change([&](CascadeSection& section) {
        section.WriteStringValue(key, value);
        return true;
    });
}

bool CascadeSettings::RemoveValue(const CascadeString& key)
{
    return change([&](CascadeSection& section) { return section.RemoveValue(key); });
}
