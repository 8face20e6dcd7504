// The evdev remote-input source fed through FIFOs of struct input_event records, as a named
// "input=" path is. Auto mode's device test runs over FIFOs too, with a stand-in ioctl that
// answers for each file as a remote, a keyboard or a grabbed device would.
#include "CascadeRemoteKeys.h"
#include "EvdevInputSource.h"
#include "event_fifo.h"
#include "scratch_dir.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Delivered = std::vector<std::pair<unsigned long, bool>>;

// What the source delivered, from its thread.
class Recorder {
public:
    EvdevInputSource::Deliver deliver()
    {
        return [this](unsigned long code, bool bDown) {
            std::lock_guard guard(m_lock);
            m_keys.emplace_back(code, bDown);
            m_changed.notify_all();
        };
    }
    // The keys once count have come, or what came within a few seconds.
    Delivered waitFor(size_t count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, 5s, [&] { return m_keys.size() >= count; });
        return m_keys;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    Delivered m_keys;
};

class EvdevInputSourceTest : public testing::Test {
protected:
    std::string file(const std::string& name) const { return scratch.file(name); }

    EvdevSourceOptions named(std::vector<std::string> paths) const
    {
        return { .input = { .bAuto = false, .paths = std::move(paths) } };
    }

    // The devices' folder.
    ScratchDir scratch;
    Recorder recorder;
};

TEST_F(EvdevInputSourceTest, PressesRepeatsAndReleasesOfANamedFifoBecomeRemoteKeys)
{
    EventFifo fifo(file("remote"));
    testing::internal::CaptureStderr();
    EvdevInputSource source(named({ fifo.path() }), recorder.deliver());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "remote: remote (" + fifo.path() + ")\n");

    fifo.key(KEY_OK, 1);
    fifo.key(KEY_OK, 0);
    // Only key records count, and only keys with a remote code.
    fifo.send(EV_MSC, MSC_SCAN, 0x800f0422);
    fifo.key(KEY_F24, 1);
    fifo.key(KEY_RIGHT, 1);
    fifo.key(KEY_RIGHT, 2);
    fifo.key(KEY_RIGHT, 2);
    fifo.key(KEY_RIGHT, 0);
    // A record split across two writes counts once it is whole.
    input_event exit {};
    exit.type = EV_KEY;
    exit.code = KEY_EXIT;
    exit.value = 1;
    fifo.writeBytes(&exit, 5);
    fifo.writeBytes(reinterpret_cast<const char*>(&exit) + 5, sizeof exit - 5);
    const Delivered want = { { kRemoteSelect, true }, { kRemoteSelect, false },
        { kRemoteRight, true }, { kRemoteRight, true }, { kRemoteRight, true },
        { kRemoteRight, false }, { kRemoteExit, true } };
    EXPECT_EQ(recorder.waitFor(want.size()), want);
}

// ENOTTY comes from a file that is no input device, ENOSYS from an emulator (qemu-user) that
// does not pass the input ioctls on: either way the path is read as a file of records, with no
// name or grab. Any other failure refuses it.
TEST_F(EvdevInputSourceTest, UnansweredIoctlsLeaveAFileOfRecordsAndOtherFailuresRefuseIt)
{
    struct Case {
        int error;
        bool bRead;
    };
    for (const Case c : { Case { ENOTTY, true }, Case { ENOSYS, true }, Case { EIO, false } }) {
        const std::string name = std::strerror(c.error);
        EventFifo fifo(file(std::to_string(c.error)));
        EvdevSourceOptions options = named({ fifo.path() });
        options.ioctl = [&c](int, unsigned long, void*) {
            errno = c.error;
            return -1;
        };
        Recorder keys;
        testing::internal::CaptureStderr();
        EvdevInputSource source(options, keys.deliver());
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.bRead) {
            EXPECT_EQ(said, "remote: cannot open " + fifo.path() + ": " + name + "\n");
            continue;
        }
        EXPECT_EQ(said, "remote: " + std::to_string(c.error) + " (" + fifo.path() + ")\n") << name;
        fifo.key(KEY_OK, 1);
        EXPECT_EQ(keys.waitFor(1), (Delivered { { kRemoteSelect, true } })) << name;
    }
}

// Writers of a FIFO come and go, as test steps do: the source keeps reading it between them.
TEST_F(EvdevInputSourceTest, ANamedFifoStaysReadAcrossWriters)
{
    const std::string path = file("remote");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EvdevInputSource source(named({ path }), recorder.deliver());
    testing::internal::GetCapturedStderr();
    for (uint16_t key : { KEY_UP, KEY_DOWN }) {
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0) << std::strerror(errno);
        input_event press {};
        press.type = EV_KEY;
        press.code = key;
        press.value = 1;
        EXPECT_EQ(write(writer, &press, sizeof press), ssize_t(sizeof press));
        close(writer);
    }
    EXPECT_EQ(recorder.waitFor(2), (Delivered { { kRemoteUp, true }, { kRemoteDown, true } }));
}

TEST_F(EvdevInputSourceTest, DefaultMapWithOverridesOverIt)
{
    EventFifo fifo(file("remote"));
    EvdevSourceOptions options = named({ fifo.path() });
    options.keyOverrides = { { "KEY_F5", "kRemoteSelect" }, { "KEY_OK", "kRemoteExit" },
        { "KEY_NOPE", "kRemoteUp" }, { "KEY_F6", "kRemoteUp  # x" } };
    testing::internal::CaptureStderr();
    EvdevInputSource source(options, recorder.deliver());
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("setting evdev.KEY_NOPE = \"kRemoteUp\" is not usable, ignored"),
        std::string::npos);
    EXPECT_NE(warnings.find("setting evdev.KEY_F6 = \"kRemoteUp  # x\" is not usable (comments "
                            "go on their own line), ignored"),
        std::string::npos)
        << warnings;

    const std::pair<uint16_t, unsigned long> table[] = {
        { KEY_SELECT, kRemoteSelect }, { KEY_ENTER, kRemoteSelect }, { KEY_UP, kRemoteUp },
        { KEY_DOWN, kRemoteDown }, { KEY_LEFT, kRemoteLeft }, { KEY_RIGHT, kRemoteRight },
        { KEY_BACK, kRemoteBack }, { KEY_BACKSPACE, kRemoteBack }, { KEY_EXIT, kRemoteExit },
        { KEY_HOME, kRemoteExit }, { KEY_ESC, kRemoteExit }, { KEY_PAGEUP, kRemotePageUp },
        { KEY_CHANNELUP, kRemotePageUp }, { KEY_PAGEDOWN, kRemotePageDown },
        { KEY_CHANNELDOWN, kRemotePageDown }, { KEY_MENU, kRemoteMenu },
        { KEY_KEYBOARD, kRemoteKeyboard }, { KEY_INFO, kRemoteKeymap }, { KEY_TAB, kRemoteKeymap },
        { KEY_BLUE, kRemoteKeymap }, { KEY_RED, kRemoteClose }, { KEY_GREEN, kRemoteMiddleButton },
        { KEY_YELLOW, kRemoteRightButton }, { KEY_1, kRemoteDigit0 + 1 }, { KEY_0, kRemoteDigit0 },
        { KEY_NUMERIC_0, kRemoteDigit0 }, { KEY_NUMERIC_9, kRemoteDigit9 },
        { KEY_F5, kRemoteSelect }, // overridden
        { KEY_OK, kRemoteExit }, // overridden
    };
    Delivered want;
    for (const auto& [key, code] : table) {
        fifo.key(key, 1);
        want.emplace_back(code, true);
    }
    EXPECT_EQ(recorder.waitFor(want.size()), want);
}

// The FIFO's node goes away, as an unplugged device's does: the held key is released and the
// device dropped. A new node at the path is picked up.
TEST_F(EvdevInputSourceTest, AVanishedDeviceReleasesItsHeldKeysAndAReturningOneIsPickedUp)
{
    auto fifo = std::make_unique<EventFifo>(file("remote"));
    testing::internal::CaptureStderr();
    EvdevInputSource source(named({ fifo->path() }), recorder.deliver());
    fifo->key(KEY_UP, 1);
    ASSERT_EQ(recorder.waitFor(1).size(), 1u);
    std::filesystem::remove(fifo->path());
    const Delivered released = { { kRemoteUp, true }, { kRemoteUp, false } };
    EXPECT_EQ(recorder.waitFor(2), released);

    fifo = std::make_unique<EventFifo>(file("remote"));
    fifo->key(KEY_DOWN, 1);
    EXPECT_EQ(recorder.waitFor(3).back(), std::make_pair(kRemoteDown, true));
    testing::internal::GetCapturedStderr();
}

// A device whose reads end (an unplugged one fails with ENODEV, a file of records reaches its
// end) is dropped at once with its held key released; the other devices still count.
TEST_F(EvdevInputSourceTest, ADeviceWhoseReadsEndIsDroppedAndTheOthersStillCount)
{
    {
        input_event press {};
        press.type = EV_KEY;
        press.code = KEY_LEFT;
        press.value = 1;
        std::ofstream(file("recorded"), std::ios::binary)
            .write(reinterpret_cast<const char*>(&press), sizeof press);
    }
    EventFifo fifo(file("remote"));
    testing::internal::CaptureStderr();
    EvdevInputSource source(named({ file("recorded"), fifo.path() }), recorder.deliver());
    const Delivered released = { { kRemoteLeft, true }, { kRemoteLeft, false } };
    EXPECT_EQ(recorder.waitFor(2), released);
    fifo.key(KEY_OK, 1);
    EXPECT_EQ(recorder.waitFor(3).back(), std::make_pair(kRemoteSelect, true));
    testing::internal::GetCapturedStderr();
}

TEST_F(EvdevInputSourceTest, ANamedPathThatCannotBeOpenedIsReportedAndUsedOnceItAppears)
{
    testing::internal::CaptureStderr();
    EvdevInputSource source(named({ file("later") }), recorder.deliver());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "remote: cannot open " + file("later") + ": No such file or directory\n");
    EventFifo fifo(file("later"));
    fifo.key(KEY_BACK, 1);
    EXPECT_EQ(recorder.waitFor(1), (Delivered { { kRemoteBack, true } }));
}

// Answers the device ioctls for the FIFOs of a folder by their names, as real devices would.
struct FakeDevice {
    const char* name;
    std::vector<uint16_t> keys;
    int grabError; // errno of EVIOCGRAB, 0 when it succeeds
};

EvdevIoctl fakeDevices(std::map<std::string, FakeDevice> devices)
{
    return [devices](int fd, unsigned long request, void* arg) {
        char link[512] = {};
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        readlink(proc.c_str(), link, sizeof link - 1);
        const auto found = devices.find(std::filesystem::path(link).filename());
        if (found == devices.end()) {
            errno = ENOTTY;
            return -1;
        }
        const FakeDevice& device = found->second;
        if (_IOC_NR(request) == _IOC_NR(EVIOCGNAME(0))) {
            std::strncpy(static_cast<char*>(arg), device.name, _IOC_SIZE(request));
            return int(std::strlen(device.name));
        }
        if (_IOC_NR(request) == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
            auto* bits = static_cast<uint8_t*>(arg);
            std::memset(bits, 0, _IOC_SIZE(request));
            for (uint16_t key : device.keys)
                bits[key / 8] |= uint8_t(1 << (key % 8));
            return int(_IOC_SIZE(request));
        }
        if (request == EVIOCGRAB && device.grabError != 0) {
            errno = device.grabError;
            return -1;
        }
        return 0;
    };
}

std::vector<uint16_t> fullKeyboard()
{
    std::vector<uint16_t> keys;
    for (uint16_t key = KEY_ESC; key <= KEY_KPDOT; ++key)
        keys.push_back(key);
    keys.push_back(KEY_MENU); // many keyboards have it: they are still keyboards
    return keys;
}

TEST_F(EvdevInputSourceTest, AutoTakesRemotesIncludingLaterOnesAndLeavesKeyboardsAndMice)
{
    EventFifo remote(file("event0")), keyboard(file("event1")), mouse(file("event2")),
        busy(file("event3")), other(file("mouse0"));
    EvdevSourceOptions options { .deviceFolder = scratch.path().string(),
        .ioctl = fakeDevices({
            { "event0", { "IR remote", { KEY_OK, KEY_UP, KEY_DOWN, KEY_1 }, 0 } },
            { "event1", { "USB keyboard", fullKeyboard(), 0 } },
            { "event2", { "Air mouse", { BTN_LEFT, BTN_RIGHT }, 0 } },
            { "event3", { "CEC remote", { KEY_SELECT, KEY_EXIT }, EBUSY } },
            { "event4", { "HID remote", { KEY_BACK, KEY_RED }, 0 } },
            { "mouse0", { "IR remote", { KEY_OK }, 0 } },
        }) };
    testing::internal::CaptureStderr();
    auto source = std::make_unique<EvdevInputSource>(options, recorder.deliver());
    // The grab error is reported, and the device is still read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "remote: IR remote (" + remote.path() + ")\n" + "remote: CEC remote (" + busy.path() + ")\n"
            + "remote: CEC remote (" + busy.path()
            + ") is not grabbed, so others see its keys too: Device or resource busy\n");

    for (EventFifo* fifo : { &keyboard, &mouse, &other, &remote, &busy })
        fifo->key(KEY_ENTER, 1);
    EXPECT_EQ(
        recorder.waitFor(2), (Delivered { { kRemoteSelect, true }, { kRemoteSelect, true } }));

    testing::internal::CaptureStderr();
    EventFifo plugged(file("event4"));
    plugged.key(KEY_RED, 1);
    EXPECT_EQ(recorder.waitFor(3).back(), std::make_pair(kRemoteClose, true));
    source.reset();
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(), "remote: HID remote (" + plugged.path() + ")\n");
}

} // namespace
