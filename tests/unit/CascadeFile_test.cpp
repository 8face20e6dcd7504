/*
 * Checks how resource paths are mapped to real files and what opening and reading report when
 * there is no file. Paths under the resource root are redirected to an installed folder beside the
 * program if there is one, else to the source assets; other paths pass through unchanged.
 */
#include "CascadeFile.h"
#include "scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(CascadeFile, ResourceRootIsServedFromTheAssets)
{
    const std::string resolved
        = CascadeFile::ResolvePath("/usr/local/cascade/graphics/common/spinner-wide-normal.png");
    EXPECT_TRUE(resolved.ends_with("/assets/graphics/common/spinner-wide-normal.png")) << resolved;
    EXPECT_EQ(CascadeFile::ResolvePath("/etc/hostname"), "/etc/hostname");
    // Shares the root's leading characters but is not inside that folder, so a plain prefix
    // comparison would wrongly redirect it.
    EXPECT_EQ(CascadeFile::ResolvePath("/usr/local/cascadefoo"), "/usr/local/cascadefoo");

    CascadeFile file;
    file.SetName("/usr/local/cascade/graphics/common/spinner-wide-highlight.png");
    ASSERT_TRUE(file.Open("r"));
    std::string contents;
    ASSERT_TRUE(file.ReadAll(contents));
    // A PNG file starts with one non-text byte, followed by these three letters.
    EXPECT_EQ(contents.substr(1, 3), "PNG");
}

// An installed copy beside the program wins over the source tree, which is still there.
TEST(CascadeFile, AnInstalledCopyBesideTheProgramWinsOverTheSourceAssets)
{
    const ScratchDir prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    // Only the path matters: no program file is created, and the share folder is looked for next
    // to bin. The second call must look again, since the folder appears between the two.
    const std::string program = (prefix.path() / "bin" / "trevalo").string();
    EXPECT_TRUE(CascadeFile::ResourceFolderFor(program).ends_with("/assets"));

    std::filesystem::create_directories(prefix.path() / "share" / "trevalo");
    EXPECT_EQ(
        CascadeFile::ResourceFolderFor(program), (prefix.path() / "share" / "trevalo").string());
}

TEST(CascadeFile, MissingOrUnnamedFilesDoNotOpen)
{
    CascadeFile file;
    EXPECT_FALSE(file.Open("r"));
    file.SetName("/usr/local/cascade/graphics/common/no-such-image.png");
    EXPECT_FALSE(file.Open("r"));
    EXPECT_FALSE(file.IsOpen());
    std::string contents;
    EXPECT_FALSE(file.ReadAll(contents));
}

} // namespace
