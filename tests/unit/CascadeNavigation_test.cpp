#include "CascadeRemoteKeys.h"
#include "CascadeWindow.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class Key : public CascadeWindow {
public:
    explicit Key(std::string label)
        : m_label(std::move(label))
    {
    }
    const std::string& Label() const { return m_label; }

private:
    std::string m_label;
};

class Keyboard : public CascadeWindow {
public:
    bool WillAcceptFocus() override { return false; }
};

// The on-screen keyboard's grid of 28-pixel keys: ten columns, a gap in row 4, Shift three keys
// wide running past the right edge, and a bottom row of three wide keys.
class CascadeNavigationTest : public testing::Test {
protected:
    Keyboard keyboard;
    std::vector<std::unique_ptr<Key>> keys;
    std::map<std::string, Key*> byLabel;

    void Add(const std::string& label, int column, int row, uint32_t widthInKeys = 1)
    {
        keys.push_back(std::make_unique<Key>(label));
        keys.back()->SetRectRelative({ 28 * column, 28 * row, 28 * widthInKeys, 28 });
        keyboard.AddChild(keys.back().get());
        byLabel[label] = keys.back().get();
    }

    void SetUp() override
    {
        keyboard.SetRectAbsolute({ 750, 24, 280, 168 });
        const std::string rows[]
            = { "1234567890", "abcdefghij", "klmnopqrst", "uvwxyz,./;", "'[]\\- =`" };
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < int(rows[row].size()); ++column) {
                if (rows[row][column] != ' ')
                    Add(std::string(1, rows[row][column]), column, row);
            }
        }
        Add("Shift", 8, 4, 3);
        Add("Space", 0, 5, 3);
        Add("Back", 3, 5, 3);
        Add("Done", 6, 5, 3);
        keyboard.Materialize(kAppNormal);
    }

    void TearDown() override { keyboard.Vanish(); }

    std::string Navigate(const std::string& from, unsigned long key)
    {
        const auto* target
            = static_cast<Key*>(CascadeWindow::FindNavigationTarget(*byLabel.at(from), key));
        return target == nullptr ? "(stays)" : target->Label();
    }
};

struct NavigationCase {
    const char* from;
    unsigned long key;
    const char* to;
};

TEST_F(CascadeNavigationTest, MovesAcrossTheGridAsAUserExpects)
{
    const NavigationCase moves[] = {
        // Plain steps in the grid.
        { "a", kRemoteRight, "b" },
        { "b", kRemoteLeft, "a" },
        { "a", kRemoteUp, "1" },
        { "1", kRemoteDown, "a" },
        { "e", kRemoteDown, "o" },
        // The gap in row 4 is jumped over sideways.
        { "-", kRemoteRight, "=" },
        { "=", kRemoteLeft, "-" },
        // Below the gap lies Back, which spans columns 3 to 5.
        { "z", kRemoteDown, "Back" },
        // Wide keys: to and from the key whose column is nearest their middle.
        { "\\", kRemoteDown, "Back" },
        { "Back", kRemoteUp, "-" },
        { "Space", kRemoteUp, "[" },
        { "Done", kRemoteUp, "`" },
        { "`", kRemoteRight, "Shift" },
        { "Shift", kRemoteLeft, "`" },
        { "Shift", kRemoteUp, ";" },
        { ";", kRemoteDown, "Shift" },
        { "/", kRemoteDown, "Shift" },
        { "Shift", kRemoteDown, "Done" },
        { "Space", kRemoteRight, "Back" },
        { "Done", kRemoteLeft, "Back" },
        // Edges: no wrap-around, nothing is proposed.
        { "1", kRemoteUp, "(stays)" },
        { "1", kRemoteLeft, "(stays)" },
        { "0", kRemoteRight, "(stays)" },
        { "j", kRemoteRight, "(stays)" },
        { "Shift", kRemoteRight, "(stays)" },
        { "Done", kRemoteRight, "(stays)" },
        { "Space", kRemoteDown, "(stays)" },
        { "Done", kRemoteDown, "(stays)" },
    };
    for (const NavigationCase& move : moves)
        EXPECT_EQ(Navigate(move.from, move.key), move.to)
            << move.from << " key " << std::hex << move.key;
}

TEST_F(CascadeNavigationTest, IgnoresWindowsThatRefuseTheFocusAndOtherKeys)
{
    EXPECT_EQ(Navigate("a", kRemoteSelect), "(stays)");
    // The keyboard itself is not a sibling of its keys, so nothing outside them is proposed.
    EXPECT_EQ(CascadeWindow::FindNavigationTarget(keyboard, kRemoteDown), nullptr);
}

TEST_F(CascadeNavigationTest, NeverJumpsToAKeyOutOfLine)
{
    // With Shift gone nothing lies below ';' in its column, though keys lie below-left of it.
    keyboard.RemoveChild(byLabel.at("Shift"));
    EXPECT_EQ(Navigate(";", kRemoteDown), "(stays)");
}

} // namespace
