// The remote-input source: reads TV remotes (IR receivers through rc-core, HDMI-CEC
// passthrough, HID media remotes) from Linux evdev devices on a thread of its own, and hands
// their keys, mapped to remote codes, to a delivery function. In auto mode it takes every
// device under the device folder that looks like a remote (EvdevLooksLikeRemote), including
// ones plugged in later; named paths are used as they are. Each device is grabbed and named
// once on stderr ("remote: NAME (PATH)"). A press and each of the kernel's repeats deliver a
// press; a release delivers a release; a device that goes away is dropped, and its held keys
// are released first.
//
// Threads: construct and destroy on one thread; deliver runs on the source's thread, never
// after the destructor has returned. The source never calls windows itself.
#pragma once

#include "CascadePlatformSettings.h"
#include "EvdevDevice.h"
#include "EvdevKeyMap.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct EvdevSourceOptions {
    CascadeRemoteInput input {};
    std::vector<std::pair<std::string, std::string>> keyOverrides {};
    std::string deviceFolder = "/dev/input"; // where auto mode looks
    EvdevIoctl ioctl = EvdevSystemIoctl;
};

class EvdevInputSource {
public:
    using Deliver = std::function<void(unsigned long code, bool bDown)>;

    // Opens the devices there are now and starts the thread.
    EvdevInputSource(const EvdevSourceOptions& options, Deliver deliver);
    // Stops the thread and closes the devices (which ends their grabs).
    ~EvdevInputSource();
    EvdevInputSource(const EvdevInputSource&) = delete;
    EvdevInputSource& operator=(const EvdevInputSource&) = delete;

private:
    struct Used {
        std::unique_ptr<EvdevDevice> device;
        std::set<uint16_t> held;
    };

    void WatchFolders();
    void OpenPresent();
    // Uses the device at path when it suits and is not in use yet; false when it cannot be
    // opened (whyNot says why).
    bool TryOpen(const std::string& path, std::string& whyNot);
    bool IsWanted(const std::string& path) const;
    void Run();
    void HandleFolderChanges();
    // Delivers what the device has sent; false once it is gone.
    bool HandleInput(Used& used);
    void Drop(const std::string& path);

    EvdevSourceOptions m_options;
    EvdevKeyMap m_keys;
    Deliver m_deliver;
    int m_stopFd = -1;
    int m_notifyFd = -1;
    std::vector<std::pair<int, std::string>> m_watches; // inotify watch, folder
    std::vector<Used> m_used;
    std::thread m_thread;
};
