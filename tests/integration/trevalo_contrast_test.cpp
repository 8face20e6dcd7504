// How readable the TV's windows are, measured from the real window's pixels: every label, hint
// and highlight of the on-screen keyboard and the session menu over a white, a black, a
// mid-blue and a teal desktop, and of the picker, on a 720p and a 1080p output, each at least
// 4.5 : 1 against what is behind it. The figures are printed. The keys' and choices' places
// come from the windows' own layout, built here for the same output.
#include "KeyboardWindow.h"
#include "ServerSelection.h"
#include "SessionMenu.h"
#include "label_contrast.h"
#include "trevalo_program.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using apptest::colorContrast;
using apptest::labelContrast;

constexpr double kEnough = 4.5;

struct Desktop {
    const char* name;
    const char* xColor; // for xsetroot -solid
    int r, g, b;
};

const Desktop kDesktops[] = {
    { "white", "white", 255, 255, 255 },
    { "black", "black", 0, 0, 0 },
    { "mid-blue", "rgb:4b/65/b2", 75, 101, 178 },
    { "teal", "rgb:00/80/80", 0, 128, 128 },
};

struct OutputCase {
    const char* name;
    unsigned long index; // CascadeScreen's
    const char* setting; // [cascade] output
    ScreenGeometry screen;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContrastTest : public trevalotest::TrevaloProgram,
                     public testing::WithParamInterface<OutputCase> {
protected:
    ContrastTest() { tvGeometry = GetParam().screen; }
    void SetUp() override
    {
        TrevaloProgram::SetUp();
        ASSERT_TRUE(CascadeScreen::SelectOutputResolution(GetParam().index));
        std::filesystem::create_directories(scratch.path() / "cascade");
        std::ofstream(scratch.path() / "cascade" / "settings.ini")
            << "[cascade]\noutput=" << GetParam().setting << "\n";
    }
    void TearDown() override
    {
        TrevaloProgram::TearDown();
        CascadeScreen::SelectOutputResolution(1);
    }

    // One figure: printed, and at least kEnough.
    void expectEnough(const std::string& what, double ratio)
    {
        std::printf(
            "%-9s %-22s %-28s %6.2f : 1\n", GetParam().name, desktop.c_str(), what.c_str(), ratio);
        EXPECT_GE(ratio, kEnough) << what << " over " << desktop;
    }

    std::string desktop = "no desktop";
};

TEST_P(ContrastTest, EveryLabelHintAndHighlightStandsOutOverEveryDesktop)
{
    startServer();
    storeServers({ server->target() });
    startTrevaloOnDesktop();
    KeyboardWindow keys(126 | kKbdControlRow | kKbdColonKey);
    {
        const UiLayout ui;
        const CascadeDims dims = keys.GetDims();
        keys.SetRectAbsolute(ui.inside(CascadeRect(ui.px(750), ui.px(24), dims.w, dims.h)));
        keys.Create();
    }
    const CascadeWindow* first = keys.GetChildren().front();
    SessionMenu menu;
    menu.Open("Menu", { "Other server", "Keyboard", "Keymap", "Disconnect" }, {});

    for (const Desktop& d : kDesktops) {
        desktop = d.name;
        runToEndOnDisplay(server->displayName(), { "xsetroot", "-solid", d.xColor });
        // The desktop shows in the bottom left corner, where no window of ours is.
        const CascadePoint corner(int32_t(tvGeometry.width / 2), int32_t(tvGeometry.height - 30));
        const auto desktopShown = [&](const CascadeBitmap& s) {
            const CascadeColor c = s.GetPixel(uint32_t(corner.x), uint32_t(corner.y));
            return std::abs(c.Red() - d.r) <= 8 && std::abs(c.Green() - d.g) <= 8
                && std::abs(c.Blue() - d.b) <= 8;
        };
        ASSERT_TRUE(desktopShown(screenWhen(desktopShown))) << d.name;

        press({ "F1" });
        const CascadeRect firstKey = first->GetRectAbsolute();
        const auto keyboardShown = [&](const CascadeBitmap& s) {
            return apptest::colorNear(s.GetPixel(firstKey.x + 3, firstKey.y + 3), 253, 253, 0);
        };
        const CascadeBitmap withKeys = screenWhen(keyboardShown);
        trevalotest::keepPicture(
            withKeys, std::string("contrast-keyboard-") + GetParam().name + "-" + d.name);
        ASSERT_TRUE(keyboardShown(withKeys)) << "no keyboard";
        const apptest::LowestContrast lowest = apptest::lowestLabelContrast(withKeys, keys, first);
        expectEnough("keyboard label (" + lowest.label + ")", lowest.ratio);
        CascadeRect fill = firstKey;
        fill.InsetRect(3, 3);
        expectEnough("keyboard highlighted label", labelContrast(withKeys, fill));
        expectEnough("keyboard highlight",
            colorContrast(
                withKeys, { firstKey.x + 3, firstKey.y + 3 }, { firstKey.x, firstKey.y }));
        press({ "F1" });

        press({ "F10" });
        const CascadeRect chosen = menu.ChoiceRect(0);
        const auto menuShown = [&](const CascadeBitmap& s) {
            return apptest::colorNear(s.GetPixel(chosen.x, chosen.y), 253, 253, 0);
        };
        const CascadeBitmap withMenu = screenWhen(menuShown);
        trevalotest::keepPicture(
            withMenu, std::string("contrast-menu-") + GetParam().name + "-" + d.name);
        ASSERT_TRUE(menuShown(withMenu)) << "no menu";
        double lowestChoice = 100;
        for (size_t i = 0; i < menu.Choices().size(); ++i)
            lowestChoice = std::min(lowestChoice, labelContrast(withMenu, menu.ChoiceRect(i)));
        expectEnough("menu choice label", lowestChoice);
        expectEnough("menu highlighted label", labelContrast(withMenu, chosen));
        expectEnough("menu highlight",
            colorContrast(withMenu, { chosen.x, chosen.y }, { chosen.x - 2, chosen.y }));
        expectEnough("menu hint", labelContrast(withMenu, menu.HintRect()));
        press({ "BackSpace" });
    }

    // Disconnect: the picker, with nothing behind it.
    desktop = "picker";
    press({ "F10", "Up", "Return" });
    ServerSelection picker({});
    const CascadeRect row = picker.RowRect(0);
    const auto pickerShown = [&](const CascadeBitmap& s) {
        return apptest::colorNear(s.GetPixel(row.x - 2, row.y), 0, 0, 128);
    };
    const CascadeBitmap withPicker = screenWhen(pickerShown);
    trevalotest::keepPicture(withPicker, std::string("contrast-picker-") + GetParam().name);
    ASSERT_TRUE(pickerShown(withPicker)) << "no picker";
    double lowestRow = 100;
    for (uint32_t i = 0; i < picker.List().visibleCount(); ++i) {
        // The label's own background is the middle of its row picture, left of the text.
        CascadeRect cell = picker.RowRect(i);
        cell.InsetRect(int32_t(cell.w / 8), int32_t(cell.h / 5));
        lowestRow = std::min(lowestRow, labelContrast(withPicker, cell));
    }
    expectEnough("picker row label", lowestRow);
    expectEnough("picker hint", labelContrast(withPicker, picker.HintRect()));
    EXPECT_EQ(exitWithEscape(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ContrastTest,
    testing::Values(OutputCase { "720p", 1, "1280x720", { 1280, 720, 24 } },
        OutputCase { "1080p", 2, "1920x1080", { 1920, 1080, 24 } }),
    [](const testing::TestParamInfo<OutputCase>& info) {
        return "Output" + std::string(info.param.name);
    });

} // namespace
