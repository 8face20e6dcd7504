// QEMU's VNC server for tests: a PC with QEMU's standard VGA and no disk but a boot sector of
// our own (photo_boot.S), which paints a photo-like picture at 640 x 480 and halts; its VNC
// server on a loopback port of its own, allowed to send JPEG (lossy=on) wherever the picture
// suits it, not only where it changes often (non-adaptive=on). The constructor returns once the
// picture is painted and the server listens; the destructor ends QEMU.
#pragma once

#include "child_process.h"
#include "rgb565_image.h"

#include <memory>
#include <string>

class QemuVncServer {
public:
    // True when QEMU can be run here, else false with why.
    static bool available(std::string* why);

    // logDir receives QEMU's log and its monitor socket. Throws std::runtime_error when QEMU
    // cannot be started or the picture does not come.
    explicit QemuVncServer(const std::string& logDir);

    int port() const { return 5900 + m_display; }
    std::string target() const { return "127.0.0.1:" + std::to_string(port()); }
    // QEMU's own screenshot (screendump through its monitor), reduced to RGB565 as QEMU reduces
    // its pixels for a 16-bit client: the top bits of each channel. Throws on failure.
    Rgb565Image screenshot() const;

private:
    std::string m_dir;
    std::string m_monitor;
    int m_display = -1;
    std::unique_ptr<ChildProcess> m_qemu;
};
