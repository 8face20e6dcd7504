// A Plain login asked on the TV: a second thread stands for the connecting one and asks through
// the engine's own lookup, while the test types on the dialogs' keyboard on the framework
// thread.
#include "CascadeSettings.h"
#include "LoginDialog.h"
#include "TrevaloApp.h"
#include "plain_login.h"
#include "test_engine.h"
#include "trevalo_app_harness.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <new>

namespace {

// While set, every block freed through operator delete is searched for it first; found is set
// when one holds it.
std::atomic<const char*> watchedText { nullptr };
std::atomic<bool> watchedTextFreed { false };

void lookBeforeFreeing(void* block)
{
    const char* text = watchedText.load();
    if (block == nullptr || text == nullptr)
        return;
    const size_t size = malloc_usable_size(block);
    if (memmem(block, size, text, strlen(text)) != nullptr)
        watchedTextFreed = true;
}

} // namespace

// The whole program's operator new and delete, so that freed blocks can be searched. They take
// blocks from malloc and give them back to free, a pairing the compiler would take for a mismatch
// where it sees operator new's pointer reach free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    lookBeforeFreeing(block);
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    lookBeforeFreeing(block);
    std::free(block);
}
#pragma GCC diagnostic pop

namespace {

using apptest::AppHarness;

// What the asking thread brings back. The user and password are copied into strings because the
// PlainLogin they come from is local to that thread's function.
struct Obtained {
    bool given = false;
    std::string user;
    std::string password;
};

class LoginDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    }

    LoginDialog& logins() { return harness.controller().loginDialog(); }

    // Runs the framework until the dialog shows.
    void waitUntilShown(EntryDialog& dialog)
    {
        // The request comes from the other thread, but the dialog appears only as the run loop is
        // stepped, so this thread has to keep stepping it. After ten seconds it gives up, and a
        // dialog that never came fails the check below instead of looping forever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dialog.IsShown() && std::chrono::steady_clock::now() < deadline) {
            harness.app().RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(dialog.IsShown());
    }

    std::future<Obtained> obtain(const std::string& server)
    {
        return std::async(std::launch::async, [this, server] {
            // The engine's lookup, asking the TV's dialogs as the application does.
            TestEngine engine({}, { "", 0, server });
            engine.delegate.login = [this](const std::string& named, PlainLogin& login) {
                const std::optional<LoginAnswer> answer
                    = logins().Request(named, login.user, harness.app().ending());
                if (answer) {
                    snprintf(login.user, sizeof login.user, "%s", answer->user.c_str());
                    snprintf(login.password, sizeof login.password, "%s", answer->password.c_str());
                }
                return answer.has_value();
            };
            PlainLogin login;
            Obtained result;
            result.given = bool(obtainPlainLogin(engine.s(), login));
            result.user = login.user;
            result.password = login.password;
            return result;
        });
    }

    // Types "1", then "12", on a freshly opened dialog's keyboard.
    void typeOne() { harness.press(kRemoteSelect); }
    // The highlight starts on "1", and one step right reaches "2".
    void typeOneTwo()
    {
        harness.press(kRemoteSelect);
        harness.press(kRemoteRight);
        harness.press(kRemoteSelect);
    }

    AppHarness harness;
};

TEST_F(LoginDialogTest, AsksTheUserNameThenTheMaskedPassword)
{
    auto obtained = obtain("pc:1");
    waitUntilShown(logins().UserStep());
    EXPECT_EQ(logins().UserStep().Title().str(), "User name for pc:1");
    harness.press(kRemoteKeyboard); // Done with nothing typed: asked again
    EXPECT_TRUE(logins().UserStep().IsShown());
    typeOne();
    EXPECT_EQ(logins().UserStep().ShownLine(), "1");
    harness.press(kRemoteKeyboard);

    waitUntilShown(logins().PasswordStep());
    EXPECT_FALSE(logins().UserStep().IsShown());
    EXPECT_EQ(logins().PasswordStep().Title().str(), "Password for 1 at pc:1");
    typeOneTwo();
    EXPECT_EQ(logins().PasswordStep().ShownLine(), "**");
    harness.press(kRemoteKeyboard);
    // Done on the password step has already released the lookup, so get() can block here although
    // nobody steps the run loop meanwhile.
    const Obtained given = obtained.get();
    EXPECT_TRUE(given.given);
    EXPECT_EQ(given.user, "1");
    EXPECT_EQ(given.password, "12");
    EXPECT_FALSE(logins().PasswordStep().IsShown());
}

TEST_F(LoginDialogTest, AStoredUserNameLeavesOnlyThePasswordToAsk)
{
    // The key is the server's name with ";" in place of ":", followed by " user". Without this
    // entry the user step would open first.
    ASSERT_TRUE(CascadeSettings(TREVALO_APP_ID).WriteStringValue("pc;1 user", "pi"));
    auto obtained = obtain("pc:1");
    waitUntilShown(logins().PasswordStep());
    EXPECT_FALSE(logins().UserStep().IsShown());
    EXPECT_EQ(logins().PasswordStep().Title().str(), "Password for pi at pc:1");
    typeOne();
    harness.press(kRemoteKeyboard);
    const Obtained given = obtained.get();
    EXPECT_TRUE(given.given);
    EXPECT_EQ(given.user, "pi");
    EXPECT_EQ(given.password, "1");
}

// A password longer than a string holds in itself grows its buffer while it is typed: no buffer
// freed on the way, nor any copy made from it, still holds it.
TEST_F(LoginDialogTest, ALongPasswordLeavesNoCopyInFreedMemory)
{
    ASSERT_TRUE(CascadeSettings(TREVALO_APP_ID).WriteStringValue("pc;1 user", "pi"));
    auto obtained = obtain("pc:1");
    waitUntilShown(logins().PasswordStep());
    watchedText = "12121212121212121212";
    // "1" and "2" in turn, 40 characters.
    for (int i = 0; i < 20; ++i) {
        typeOneTwo();
        harness.press(kRemoteLeft);
    }
    harness.press(kRemoteKeyboard);
    const Obtained given = obtained.get();
    watchedText = nullptr;
    ASSERT_TRUE(given.given);
    EXPECT_EQ(given.password.size(), 40u);
    EXPECT_FALSE(watchedTextFreed.load());
}

TEST_F(LoginDialogTest, BackAtEitherStepAndTheApplicationEndingGiveNoLogin)
{
    auto first = obtain("pc:1");
    waitUntilShown(logins().UserStep());
    harness.press(kRemoteBack);
    EXPECT_FALSE(first.get().given);

    auto second = obtain("pc:1");
    waitUntilShown(logins().UserStep());
    typeOne();
    harness.press(kRemoteKeyboard);
    waitUntilShown(logins().PasswordStep());
    harness.press(kRemoteBack);
    EXPECT_FALSE(second.get().given);

    // Exit comes last because it ends the application that the two earlier requests need running.
    auto third = obtain("pc:1");
    waitUntilShown(logins().UserStep());
    harness.press(kRemoteExit);
    ASSERT_EQ(third.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(third.get().given);
}

} // namespace
