// One input device that the remote-input source reads: an evdev node under /dev/input, or any
// file of struct input_event records (a FIFO in tests). Opened non-blocking; ioctls that a
// non-device answers with ENOTTY (or an emulator with ENOSYS) are skipped, so a FIFO has no
// name and no key list, and needs no grab. A FIFO is opened read-write, so that it stays open
// while writers come and go. Used on one thread at a time.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <linux/input-event-codes.h>
#include <memory>
#include <string>
#include <vector>

// The ioctl call the device uses: ::ioctl, or a test's stand-in.
using EvdevIoctl = std::function<int(int fd, unsigned long request, void* arg)>;

// Calls ::ioctl.
int EvdevSystemIoctl(int fd, unsigned long request, void* arg);

using EvdevKeySet = std::bitset<KEY_CNT>;

// True for a device that reports at least one key that only remote controls have and is not a
// full keyboard (one with every key from KEY_Q to KEY_P), which is left to the display backend.
bool EvdevLooksLikeRemote(const EvdevKeySet& keys);

struct EvdevKeyEvent {
    uint16_t code;
    int32_t value; // 1 press, 0 release, 2 the kernel's repeat
};

class EvdevDevice {
public:
    // The device at path, opened, its name and keys read; null with the reason in whyNot.
    static std::unique_ptr<EvdevDevice> Open(
        const std::string& path, const EvdevIoctl& ioctl, std::string& whyNot);
    ~EvdevDevice();
    EvdevDevice(const EvdevDevice&) = delete;
    EvdevDevice& operator=(const EvdevDevice&) = delete;

    int GetFd() const { return m_fd; }
    const std::string& GetPath() const { return m_path; }
    // The device's own name, or the file name of its path when it has none.
    const std::string& GetName() const { return m_name; }
    // The keys it reports; none for a file that is no device.
    const EvdevKeySet& GetKeys() const { return m_keys; }

    // Takes the device for this process alone (EVIOCGRAB), so that X or SDL do not see its keys
    // as well; false with the reason in whyNot. A non-device needs no grab.
    bool Grab(std::string& whyNot);
    // Appends the key records waiting to be read (whole records only; a part waits for its
    // rest). False once the device is gone: unplugged (ENODEV) or at the end of its file.
    bool Read(std::vector<EvdevKeyEvent>& keys);

private:
    EvdevDevice(int fd, std::string path, EvdevIoctl ioctl);
    bool Query(std::string& whyNot);

    int m_fd;
    std::string m_path;
    std::string m_name;
    EvdevKeySet m_keys;
    EvdevIoctl m_ioctl;
    std::vector<uint8_t> m_partial;
};
