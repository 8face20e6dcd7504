// A FIFO of Linux input_event records, as the remote-input source reads a named "input=" path:
// made at a path and held open for writing, so that the reader never sees its end. Header-only.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class EventFifo {
public:
    explicit EventFifo(std::string path)
        : m_path(std::move(path))
    {
        EXPECT_EQ(mkfifo(m_path.c_str(), 0600), 0) << std::strerror(errno);
        m_fd = open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~EventFifo() { close(m_fd); }
    EventFifo(const EventFifo&) = delete;
    EventFifo& operator=(const EventFifo&) = delete;

    // A key record and the report that ends it; value 1 press, 2 repeat, 0 release.
    void key(uint16_t code, int32_t value)
    {
        send(EV_KEY, code, value);
        send(EV_SYN, SYN_REPORT, 0);
    }
    void send(uint16_t type, uint16_t code, int32_t value)
    {
        input_event event {};
        event.type = type;
        event.code = code;
        event.value = value;
        writeBytes(&event, sizeof event);
    }
    void writeBytes(const void* bytes, size_t size)
    {
        ASSERT_EQ(write(m_fd, bytes, size), ssize_t(size));
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};
