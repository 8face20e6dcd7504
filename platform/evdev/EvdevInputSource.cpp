#include "EvdevInputSource.h"

#include "output_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFolderEvents = IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

std::string parentOf(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent;
}

} // namespace

EvdevInputSource::EvdevInputSource(const EvdevSourceOptions& options, Deliver deliver)
    : m_options(options)
    , m_keys(options.keyOverrides)
    , m_deliver(std::move(deliver))
    , m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Watched before the first look, so that no device slips in between.
    WatchFolders();
    OpenPresent();
    m_thread = std::thread([this] { Run(); });
}

EvdevInputSource::~EvdevInputSource()
{
    const uint64_t one = 1;
    if (write(m_stopFd, &one, sizeof one) < 0)
        printError("remote: cannot stop the input thread: %s\n", std::strerror(errno));
    m_thread.join();
    if (m_notifyFd >= 0)
        close(m_notifyFd);
    close(m_stopFd);
}

void EvdevInputSource::WatchFolders()
{
    std::vector<std::string> folders;
    if (m_options.input.bAuto)
        folders.push_back(m_options.deviceFolder);
    for (const std::string& path : m_options.input.paths) {
        if (std::find(folders.begin(), folders.end(), parentOf(path)) == folders.end())
            folders.push_back(parentOf(path));
    }
    m_notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notifyFd < 0) {
        printError(
            "remote: devices plugged in later are not seen: inotify: %s\n", std::strerror(errno));
        return;
    }
    // A folder that is not there (no input devices at all) has nothing to watch.
    for (const std::string& folder : folders) {
        const int watch = inotify_add_watch(m_notifyFd, folder.c_str(), kFolderEvents);
        if (watch >= 0)
            m_watches.emplace_back(watch, folder);
    }
}

void EvdevInputSource::OpenPresent()
{
    std::string whyNot;
    for (const std::string& path : m_options.input.paths) {
        if (!TryOpen(path, whyNot))
            printError("remote: cannot open %s: %s\n", path.c_str(), whyNot.c_str());
    }
    if (!m_options.input.bAuto)
        return;
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_options.deviceFolder, error)) {
        if (IsWanted(entry.path()))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    unsigned unreadable = 0;
    for (const std::string& path : found)
        unreadable += !TryOpen(path, whyNot);
    if (m_used.empty() && unreadable > 0)
        printError("remote: %u devices under %s cannot be opened (%s); no remote control is read\n",
            unreadable, m_options.deviceFolder.c_str(), whyNot.c_str());
}

bool EvdevInputSource::IsWanted(const std::string& path) const
{
    const auto& named = m_options.input.paths;
    if (std::find(named.begin(), named.end(), path) != named.end())
        return true;
    return m_options.input.bAuto && parentOf(path) == m_options.deviceFolder
        && std::filesystem::path(path).filename().string().starts_with("event");
}

bool EvdevInputSource::TryOpen(const std::string& path, std::string& whyNot)
{
    const auto inUse = [&](const Used& used) { return used.device->GetPath() == path; };
    if (std::any_of(m_used.begin(), m_used.end(), inUse))
        return true;
    std::unique_ptr<EvdevDevice> device = EvdevDevice::Open(path, m_options.ioctl, whyNot);
    if (device == nullptr)
        return false;
    // Keyboards, mice and the rest stay with the display backend; named paths are taken as
    // they are.
    if (m_options.input.bAuto && !EvdevLooksLikeRemote(device->GetKeys()))
        return true;
    printError("remote: %s (%s)\n", device->GetName().c_str(), path.c_str());
    if (std::string grabError; !device->Grab(grabError))
        printError("remote: %s (%s) is not grabbed, so others see its keys too: %s\n",
            device->GetName().c_str(), path.c_str(), grabError.c_str());
    m_used.push_back({ std::move(device), {} });
    return true;
}

void EvdevInputSource::Run()
{
    for (;;) {
        std::vector<pollfd> waits = { { m_stopFd, POLLIN, 0 }, { m_notifyFd, POLLIN, 0 } };
        for (const Used& used : m_used)
            waits.push_back({ used.device->GetFd(), POLLIN, 0 });
        // No time-out: the thread sleeps until a key, a device change or the stop.
        if (poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            printError("remote: the input thread stops: poll: %s\n", std::strerror(errno));
            return;
        }
        if (waits[0].revents != 0)
            return;
        std::vector<std::string> gone;
        for (size_t i = 2; i < waits.size(); ++i) {
            Used& used = m_used[i - 2];
            if (waits[i].revents == 0)
                continue;
            const bool bAlive = HandleInput(used);
            if (!bAlive || (waits[i].revents & (POLLERR | POLLHUP | POLLNVAL)))
                gone.push_back(used.device->GetPath());
        }
        for (const std::string& path : gone)
            Drop(path);
        if (waits[1].revents != 0)
            HandleFolderChanges();
    }
}

bool EvdevInputSource::HandleInput(Used& used)
{
    std::vector<EvdevKeyEvent> events;
    const bool bAlive = used.device->Read(events);
    for (const EvdevKeyEvent& event : events) {
        const unsigned long code = m_keys.Lookup(event.code);
        if (code == 0)
            continue;
        if (event.value == 1 || event.value == 2) {
            used.held.insert(event.code);
            m_deliver(code, true);
        } else if (event.value == 0 && used.held.erase(event.code) > 0) {
            m_deliver(code, false);
        }
    }
    return bAlive;
}

void EvdevInputSource::HandleFolderChanges()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(m_notifyFd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto watch = std::find_if(m_watches.begin(), m_watches.end(),
                [&](const auto& watched) { return watched.first == event->wd; });
            if (watch == m_watches.end() || event->len == 0)
                continue;
            const std::string path = (std::filesystem::path(watch->second) / event->name).string();
            std::string whyNot;
            if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                Drop(path);
            else if (IsWanted(path))
                TryOpen(path, whyNot); // a node udev has not made readable yet comes again
        }
    }
}

void EvdevInputSource::Drop(const std::string& path)
{
    const auto used = std::find_if(m_used.begin(), m_used.end(),
        [&](const Used& candidate) { return candidate.device->GetPath() == path; });
    if (used == m_used.end())
        return;
    for (uint16_t key : used->held)
        m_deliver(m_keys.Lookup(key), false);
    m_used.erase(used);
}
