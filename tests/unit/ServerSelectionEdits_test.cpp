// Servers managed from the TV: the picker's "Add a server…" entry, typed on the on-screen
// keyboard and checked by the store's rules, and "Remove NAME?" on Close.
#include "KeyboardWindow.h"
#include "ServerSelection.h"
#include "ServerStore.h"
#include "server_name_cases.h"
#include "trevalo_app_harness.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using apptest::AppHarness;
using testing::HasSubstr;

std::string storedList()
{
    CascadeString list;
    CascadeSettings(TREVALO_APP_ID).ReadStringValue("ServerList", list);
    return list.str();
}

// The application with the stored servers, started against one that does not answer (the
// first stored), so that the picker shows once its notice is dismissed.
class PickerEditTest : public testing::Test {
protected:
    void start(std::vector<std::string> servers)
    {
        servers.insert(servers.begin(), unreachable);
        pHarness = std::make_unique<AppHarness>(servers);
        pHarness->start({ unreachable });
        pHarness->press(kRemoteBack);
        ASSERT_TRUE(picker().IsShown());
    }
    ServerSelection& picker() { return pHarness->picker(); }
    EntryDialog& dialog() { return picker().AddDialog(); }

    // Left from the first server wraps round to the add entry.
    void openAddDialog()
    {
        pHarness->press(kRemoteLeft);
        pHarness->press(kRemoteSelect);
        ASSERT_TRUE(dialog().IsShown());
    }

    // Moves the highlight to the key with the direction keys: up or down to its row first,
    // across where no key lies straight up or down.
    bool moveTo(const CascadeWindow* key)
    {
        for (int steps = 0; steps < 40; ++steps) {
            const CascadeWindow* focus = CascadeWindow::GetFocus();
            if (focus == key)
                return true;
            const CascadeRect from = focus->GetRectAbsolute(), to = key->GetRectAbsolute();
            if (from.y != to.y) {
                pHarness->press(to.y > from.y ? kRemoteDown : kRemoteUp);
                if (CascadeWindow::GetFocus() != focus)
                    continue;
            }
            pHarness->press(to.x > from.x ? kRemoteRight : kRemoteLeft);
        }
        return false;
    }

    // Types text with remote keys: the highlight goes to each key in turn (Shift first where
    // the character is a shifted one) and Select types it.
    void type(const std::string& text)
    {
        auto& keyboard = *static_cast<KeyboardWindow*>(dialog().GetChildren().at(0));
        auto select = [&](const std::string& label) {
            for (CascadeWindow* child : keyboard.GetChildren()) {
                auto* key = static_cast<KeyboardWindow::LilTextWindow*>(child);
                if (key->GetText().str() == label) {
                    EXPECT_TRUE(moveTo(key)) << "cannot reach " << label;
                    pHarness->press(kRemoteSelect);
                    return true;
                }
            }
            return false;
        };
        for (char c : text) {
            const std::string label(1, c);
            if (c == ' ')
                ASSERT_TRUE(select("Space"));
            else if (!select(label)) {
                ASSERT_TRUE(select("Shift"));
                ASSERT_TRUE(select(label)) << "no key " << label;
                ASSERT_TRUE(select("Shift"));
            }
        }
    }

    std::string unreachable = "127.0.0.1:" + std::to_string(apptest::closedPort());
    std::unique_ptr<AppHarness> pHarness;
};

TEST_F(PickerEditTest, AddedServerIsStoredLastAndConnectedTo)
{
    FakeServer server;
    server.serveSetup(64, 48);
    start({ "b:1" });
    CascadeSettings("other.app").WriteStringValue("kept", "yes");
    openAddDialog();
    type(AppHarness::target(server));
    EXPECT_EQ(dialog().ShownLine(), AppHarness::target(server)) << "typed in the clear";

    testing::internal::CaptureStdout();
    pHarness->press(kRemoteKeyboard); // Done
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Setup video scaler OK\n"));
    EXPECT_EQ(storedList(),
        storedServerName(unreachable) + " b;1 " + storedServerName(AppHarness::target(server)));
    CascadeString kept;
    EXPECT_TRUE(CascadeSettings("other.app").ReadStringValue("kept", kept));
    EXPECT_FALSE(dialog().IsShown());
    EXPECT_FALSE(picker().IsShown());
    EXPECT_TRUE(server.waitForReceived(13 + 20));
}

struct RefusedCase {
    const char* name;
    size_t alsoStored; // servers stored besides the unreachable one and "b:1"
    size_t alsoStoredLength; // the length of each of their names
    std::string typed;
    const char* problem;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddRefusedTest : public PickerEditTest, public testing::WithParamInterface<RefusedCase> { };

// A refused name is explained in the dialog, which stays open; the store is unchanged.
TEST_P(AddRefusedTest, SaysWhyAndStoresNothing)
{
    std::vector<std::string> servers = { "b:1" };
    for (size_t i = 0; i < GetParam().alsoStored; ++i) {
        const std::string host = "s" + std::to_string(i);
        servers.push_back(
            host + std::string(GetParam().alsoStoredLength - host.size() - 2, 'x') + ":1");
    }
    start(servers);
    const std::string before = storedList();
    openAddDialog();
    type(GetParam().typed);
    pHarness->press(kRemoteKeyboard);
    EXPECT_TRUE(dialog().IsShown());
    EXPECT_THAT(dialog().Message().str(), HasSubstr(GetParam().problem));
    EXPECT_EQ(storedList(), before);
}

INSTANTIATE_TEST_SUITE_P(Names, AddRefusedTest,
    testing::Values(RefusedCase { "Empty", 0, 0, "", "cannot be empty" },
        RefusedCase { "Space", 0, 0, "a b:1", "cannot contain a space" },
        RefusedCase { "AlreadyStored", 0, 0, "b:1", "b:1 is already stored" },
        RefusedCase { "StoreFull", 48, 6, "c:1", "already holds 50 servers" },
        // About 1,000 characters stored; the name would take the list past 1,023.
        RefusedCase {
            "ListTooLong", 4, 245, std::string(25, 'c') + ":1", "list would be longer than 1023" }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

class AddRefusedNameTest : public PickerEditTest,
                           public testing::WithParamInterface<RefusedServerName> { };

// A name the viewer could not connect to is refused in the dialog, as trevalo-servers and the
// command line refuse it.
TEST_P(AddRefusedNameTest, SaysWhyInTheDialog)
{
    start({ "b:1" });
    const std::string before = storedList();
    openAddDialog();
    type(GetParam().name);
    pHarness->press(kRemoteKeyboard);
    EXPECT_TRUE(dialog().IsShown());
    EXPECT_EQ(dialog().Message().str(), GetParam().reason);
    EXPECT_EQ(storedList(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AddRefusedNameTest, testing::ValuesIn(kRefusedServerNames), refusedNameLabel);

// The TV's changes keep the store's rules for the file too: a read-only one is left alone.
TEST_F(PickerEditTest, AReadOnlySettingsFileIsExplainedAndKept)
{
    start({ "b:1" });
    const std::filesystem::path file = CascadeSettings::StorePath();
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    const std::string before = storedList();
    openAddDialog();
    type("c:1");
    pHarness->press(kRemoteKeyboard);
    EXPECT_TRUE(dialog().IsShown());
    EXPECT_EQ(dialog().Message().str(), "the settings file " + file.string() + " is read-only");
    EXPECT_EQ(storedList(), before);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read);
}

TEST_F(PickerEditTest, CloseAsksToRemoveBackKeepsSelectRemoves)
{
    start({ "b:1", "c:2" });
    ASSERT_TRUE(ServerStore().savePassword("b;1", "secret"));
    pHarness->press(kRemoteRight); // b:1
    pHarness->press(kRemoteClose);
    EXPECT_EQ(picker().Title(), "Remove b:1?");
    pHarness->press(kRemoteRight); // the question stays with its server
    EXPECT_EQ(picker().GetCurrentChoiceIndex(), 1u);
    pHarness->press(kRemoteBack);
    EXPECT_EQ(picker().Title(), "Select a Server");
    EXPECT_THAT(storedList(), HasSubstr("b;1"));

    pHarness->press(kRemoteClose);
    pHarness->press(kRemoteSelect);
    EXPECT_EQ(picker().Title(), "Select a Server");
    EXPECT_EQ(storedList(), storedServerName(unreachable) + " c;2");
    EXPECT_FALSE(ServerStore().hasPassword("b;1"));
    EXPECT_EQ(picker().GetChoiceCount(), 3u); // two servers and the add entry
    EXPECT_TRUE(picker().IsShown());

    // Close on the add entry asks nothing.
    pHarness->press(kRemoteLeft);
    pHarness->press(kRemoteClose);
    EXPECT_EQ(picker().Title(), "Select a Server");
}

} // namespace
