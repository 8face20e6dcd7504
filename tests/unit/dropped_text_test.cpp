#include "dropped_text.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr DropTally progressLines { "progress lines", true };

struct Drop {
    const DropTally* tally;
    std::string text;
};

struct NoteCase {
    const char* name;
    std::vector<Drop> drops;
    std::string note;
};

void PrintTo(const NoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class DroppedTextNote : public testing::TestWithParam<NoteCase> { };

TEST_P(DroppedTextNote, CountsWhatWasDroppedInTheTallysWords)
{
    DroppedText dropped;
    for (const Drop& drop : GetParam().drops) {
        dropped.add(drop.text, *drop.tally);
    }
    EXPECT_EQ(dropped.take(), GetParam().note);
    EXPECT_EQ(dropped.note(), "") << "the count starts again";
}

const NoteCase kNoteCases[] = {
    { "Nothing", {}, "" },
    { "EmptyText", { { &droppedLines, "" } }, "" },
    { "WholeLines", { { &droppedLines, "one\n" }, { &droppedLines, "two\nthree\n" } },
        "(3 lines dropped)\n" },
    { "AnUnfinishedLineCountsOnce", { { &droppedLines, "Connecting...  " } },
        "(1 lines dropped)\n" },
    { "ALineInTwoTexts", { { &droppedLines, "Connecting...  " }, { &droppedLines, "done\n" } },
        "(1 lines dropped)\n" },
    { "ALineEndThenAnUnfinishedOne", { { &droppedLines, "one\ntw" } }, "(2 lines dropped)\n" },
    { "EachTextIsAProgressLine",
        { { &progressLines, "Calling HandleRFBServerMessage...  " },
            { &progressLines, "HandleRFBServerMessage returned.\n" } },
        "(2 progress lines dropped)\n" },
    { "TwoTalliesInTheOrderOfTheirFirstDrop",
        { { &progressLines, "In VNC handler loop\n" }, { &droppedLines, "rfb msg\n" },
            { &progressLines, "x" } },
        "(2 progress lines dropped)\n(1 lines dropped)\n" },
};

INSTANTIATE_TEST_SUITE_P(Drops, DroppedTextNote, testing::ValuesIn(kNoteCases),
    [](const testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

TEST(DroppedText, ABufferOfSeveralTextsCountsEachUnderATallyOfTexts)
{
    DroppedText dropped;
    dropped.add("a\nb\nc", progressLines, 7);
    EXPECT_EQ(dropped.note(), "(7 progress lines dropped)\n");
    EXPECT_EQ(dropped.note(), "(7 progress lines dropped)\n") << "note() leaves the count";
}

TEST(DroppedText, CountsTakenBackComeFirstAndJoinTheirTallies)
{
    DroppedText earlier;
    earlier.add("rfb msg\n", droppedLines);
    DroppedText dropped;
    dropped.add("x", progressLines);
    dropped.add("read failed\n", droppedLines);
    dropped.addEarlier(earlier);
    EXPECT_EQ(dropped.take(), "(2 lines dropped)\n(1 progress lines dropped)\n");
}

} // namespace
