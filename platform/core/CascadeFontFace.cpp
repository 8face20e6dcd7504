#include "CascadeFontFace.h"

#include "CascadeFile.h"
#include "output_streams.h"

#include <SDL_ttf.h>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <map>
#include <utility>

namespace {

// The project's aliases over the system configuration, loaded once and released at exit
// (fontconfig keeps allocations that only its own shutdown frees).
class FontConfiguration {
public:
    FontConfiguration()
        : m_pConfig(FcInitLoadConfigAndFonts())
    {
        const std::string aliases = CascadeFile::ResolvePath("/usr/local/cascade/fonts/fonts.conf");
        if (m_pConfig != nullptr
            && !FcConfigParseAndLoad(m_pConfig, (const FcChar8*)aliases.c_str(), FcTrue))
            printError("cascade: cannot read the font aliases in %s\n", aliases.c_str());
    }
    ~FontConfiguration()
    {
        if (m_pConfig != nullptr)
            FcConfigDestroy(m_pConfig);
        FcFini();
    }
    FontConfiguration(const FontConfiguration&) = delete;
    FontConfiguration& operator=(const FontConfiguration&) = delete;

    FcConfig* Get() const { return m_pConfig; }

private:
    FcConfig* m_pConfig;
};

FcConfig* fontConfig()
{
    static const FontConfiguration configuration;
    return configuration.Get();
}

bool ttfReady()
{
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        printError("cascade: cannot start SDL_ttf: %s\n", TTF_GetError());
        return false;
    }
    return true;
}

} // namespace

CascadeFontFace::~CascadeFontFace()
{
    if (pFont != nullptr)
        TTF_CloseFont(pFont);
}

CascadeDims CascadeFontFace::Measure(const CascadeString& text) const
{
    int width = 0;
    int height = 0;
    if (!text.IsEmpty())
        TTF_SizeUTF8(pFont, text.GetCString(), &width, &height);
    return { uint32_t(width), uint32_t(TTF_FontHeight(pFont)) };
}

CascadeFontFace::Coverage CascadeFontFace::Render(const CascadeString& text) const
{
    Coverage coverage;
    if (text.IsEmpty())
        return coverage;
    SDL_Surface* rendered
        = TTF_RenderUTF8_Blended(pFont, text.GetCString(), SDL_Color { 255, 255, 255, 255 });
    if (rendered == nullptr)
        return coverage;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(rendered);
    if (converted == nullptr)
        return coverage;
    coverage.width = uint32_t(converted->w);
    coverage.height = uint32_t(converted->h);
    coverage.alpha.resize(size_t(coverage.width) * coverage.height);
    for (uint32_t y = 0; y < coverage.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(converted->pixels) + size_t(y) * converted->pitch);
        for (uint32_t x = 0; x < coverage.width; ++x)
            coverage.alpha[size_t(y) * coverage.width + x] = uint8_t(row[x] & 0xFF);
    }
    SDL_FreeSurface(converted);
    return coverage;
}

std::string CascadeFindFontFile(const std::string& face, CascadeFontWeight weight)
{
    FcConfig* config = fontConfig();
    if (config == nullptr)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)face.c_str());
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(int(weight)));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

std::shared_ptr<CascadeFontFace> CascadeOpenFontFace(const CascadeFont::Attributes& attributes)
{
    if (!ttfReady())
        return nullptr;
    const std::string path = CascadeFindFontFile(attributes.face.str(), attributes.weight);
    if (path.empty())
        return nullptr;
    const uint32_t points = attributes.points == 0 ? 1 : attributes.points;
    static std::map<std::pair<std::string, uint32_t>, std::weak_ptr<CascadeFontFace>> opened;
    auto& slot = opened[{ path, points }];
    if (auto shared = slot.lock())
        return shared;
    TTF_Font* font = TTF_OpenFont(path.c_str(), int(points));
    if (font == nullptr) {
        printError("cascade: cannot open the font %s: %s\n", path.c_str(), TTF_GetError());
        return nullptr;
    }
    auto face = std::make_shared<CascadeFontFace>();
    face->pFont = font;
    face->path = path;
    face->points = points;
    slot = face;
    return face;
}
