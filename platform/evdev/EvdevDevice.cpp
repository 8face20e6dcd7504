#include "EvdevDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answered with ENOTTY by a file that is no input device, and with ENOSYS by an emulator
// (qemu-user) that does not pass the input ioctls on.
bool isSkipped(int result)
{
    return result < 0 && (errno == ENOTTY || errno == ENOSYS);
}

} // namespace

int EvdevSystemIoctl(int fd, unsigned long request, void* arg)
{
    return ::ioctl(fd, request, arg);
}

bool EvdevLooksLikeRemote(const EvdevKeySet& keys)
{
    static constexpr uint16_t kRemoteOnly[] = { KEY_OK, KEY_SELECT, KEY_BACK, KEY_EXIT, KEY_MENU,
        KEY_INFO, KEY_RED, KEY_GREEN, KEY_YELLOW, KEY_BLUE, KEY_CHANNELUP, KEY_CHANNELDOWN };
    bool bRemote = false;
    for (uint16_t key : kRemoteOnly)
        bRemote = bRemote || keys.test(key);
    bool bKeyboard = true;
    for (uint16_t key = KEY_Q; key <= KEY_P; ++key)
        bKeyboard = bKeyboard && keys.test(key);
    return bRemote && !bKeyboard;
}

std::unique_ptr<EvdevDevice> EvdevDevice::Open(
    const std::string& path, const EvdevIoctl& ioctl, std::string& whyNot)
{
    struct stat info { };
    const bool bFifo = stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    const int fd = open(path.c_str(), (bFifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<EvdevDevice> device(new EvdevDevice(fd, path, ioctl));
    if (!device->Query(whyNot))
        return nullptr;
    return device;
}

EvdevDevice::EvdevDevice(int fd, std::string path, EvdevIoctl ioctl)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_name(std::filesystem::path(m_path).filename())
    , m_ioctl(std::move(ioctl))
{
}

EvdevDevice::~EvdevDevice()
{
    close(m_fd);
}

bool EvdevDevice::Query(std::string& whyNot)
{
    char name[256] = {};
    const int named = m_ioctl(m_fd, EVIOCGNAME(sizeof name - 1), name);
    if (named > 0 && name[0] != '\0')
        m_name = name;
    uint8_t bits[(KEY_CNT + 7) / 8] = {};
    const int listed = m_ioctl(m_fd, EVIOCGBIT(EV_KEY, sizeof bits), bits);
    if ((named < 0 && !isSkipped(named)) || (listed < 0 && !isSkipped(listed))) {
        whyNot = std::strerror(errno);
        return false;
    }
    for (size_t key = 0; key < KEY_CNT; ++key)
        m_keys[key] = (bits[key / 8] >> (key % 8)) & 1;
    return true;
}

bool EvdevDevice::Grab(std::string& whyNot)
{
    int on = 1;
    const int result = m_ioctl(m_fd, EVIOCGRAB, &on);
    if (result < 0 && !isSkipped(result)) {
        whyNot = std::strerror(errno);
        return false;
    }
    return true;
}

bool EvdevDevice::Read(std::vector<EvdevKeyEvent>& keys)
{
    uint8_t chunk[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t got = read(m_fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EAGAIN;
        if (got == 0)
            return false;
        m_partial.insert(m_partial.end(), chunk, chunk + got);
        size_t used = 0;
        for (; used + sizeof(input_event) <= m_partial.size(); used += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, m_partial.data() + used, sizeof event);
            if (event.type == EV_KEY)
                keys.push_back({ event.code, event.value });
        }
        m_partial.erase(m_partial.begin(), m_partial.begin() + long(used));
    }
}
