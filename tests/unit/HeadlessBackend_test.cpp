#include "CascadeApp.h"
#include "CascadeBitmap.h"
#include "CascadeFile.h"
#include "CascadeRemoteKeys.h"
#include "CascadeWindow.h"
#include "HeadlessBackend.h"
#include "scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

class KeyLog : public CascadeWindow {
public:
    std::vector<std::pair<unsigned long, bool>> keys;
    bool OnKeyDown(unsigned long key) override
    {
        keys.emplace_back(key, true);
        return true;
    }
    bool OnKeyUp(unsigned long key) override
    {
        keys.emplace_back(key, false);
        return true;
    }
    void OnPaint(CascadeBitmap& bitmap) override
    {
        bitmap.FillRect({ 0, 0, 10, 10 }, CascadeColor(10, 20, 30, 255));
    }
};

class HeadlessApp : public CascadeApp {
public:
    KeyLog window;
    void OnAppInit() override
    {
        window.SetRectAbsolute({ 0, 0, 10, 10 });
        window.Materialize(kAppNormal);
        window.SetFocus(false);
    }
};

TEST(HeadlessBackend, DeliversFedKeysInOrder)
{
    HeadlessApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(app.Start(backend));
    backend.FeedKeyDown(kRemoteSelect);
    backend.FeedKeyDown(kRemoteSelect); // a repeat
    backend.FeedKeyUp(kRemoteSelect);
    backend.FeedKey(kRemoteBack);
    app.RunUntilIdle();
    const std::vector<std::pair<unsigned long, bool>> expected = {
        { kRemoteSelect, true },
        { kRemoteSelect, true },
        { kRemoteSelect, false },
        { kRemoteBack, true },
        { kRemoteBack, false },
    };
    EXPECT_EQ(app.window.keys, expected);
    app.Finish();
}

TEST(HeadlessBackend, SavesTheComposedFrameAsAPng)
{
    HeadlessApp app;
    HeadlessBackend backend;
    EXPECT_TRUE(backend.ComposeFrame().IsEmpty());
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    app.Finish();

    ScratchDir folder;
    const std::string path = folder.file("frame.png");
    ASSERT_TRUE(backend.SaveFramePng(path));
    CascadeFile file;
    file.SetName(path.c_str());
    ASSERT_TRUE(file.Open("rb"));
    CascadeBitmap saved;
    ASSERT_TRUE(saved.CreateFromFile(file, 2));
    EXPECT_EQ(saved.GetDims(), CascadeDims(1280, 720));
    EXPECT_EQ(saved.GetPixel(5, 5), CascadeColor(10, 20, 30, 255));
    EXPECT_EQ(saved.GetPixel(50, 5), CascadeColor(0, 0, 0, 255));
    EXPECT_FALSE(backend.SaveFramePng("/nonexistent/folder/frame.png"));
}

} // namespace
