/*
 * Checks which font files the face names lead to, and that measured text sizes behave sensibly.
 * Extents are compared with each other rather than with exact pixel counts, so small changes in
 * the font's metrics do not break the tests.
 */
#include "CascadeFont.h"
#include "CascadeFontFace.h"

#include <gtest/gtest.h>

namespace {

TEST(CascadeFont, FaceNamesResolveToDejaVu)
{
    EXPECT_TRUE(CascadeFindFontFile("system", kNormal).ends_with("/DejaVuSans.ttf"));
    const std::string univers = CascadeFindFontFile("univercb", kNormal);
    EXPECT_NE(univers.find("DejaVuSans"), std::string::npos) << univers;
    // The name alone makes this face bold, although kNormal is asked for; "system" becomes bold
    // only through the style.
    EXPECT_NE(univers.find("Bold"), std::string::npos) << univers;
    EXPECT_TRUE(CascadeFindFontFile("system", kBold).ends_with("/DejaVuSans-Bold.ttf"));
}

TEST(CascadeFont, ExtentGrowsWithTheTextAndTheSize)
{
    CascadeFont font;
    ASSERT_TRUE(font.SetAttributes(CascadeFont::Attributes("system", kNormal, 40)));
    const CascadeDims title = font.GetTextExtent("Select a Server");
    const CascadeDims shorter = font.GetTextExtent("Select");
    EXPECT_GT(title.w, shorter.w);
    // The height is that of the line, not of the letters' ink, so different texts in one font
    // measure the same height.
    EXPECT_EQ(title.h, shorter.h);
    EXPECT_GE(title.h, 40u);
    EXPECT_EQ(font.GetTextExtent("").w, 0u);

    const CascadeFont small(CascadeFont::Attributes("system", kNormal, 20));
    EXPECT_LT(small.GetTextExtent("Select a Server").w, title.w);
    EXPECT_EQ(small.GetAttributes().points, 20u);
}

} // namespace
