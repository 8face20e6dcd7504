// What trevalo-snapshot answers its session: the stored credentials, a password from standard
// input, only the certificate fingerprint given on the command line, a buffer of the new size
// after a size change, and each update counted. The session's thread calls it; the main thread
// reads the buffer once that thread has been joined.
#pragma once

#include "StoredCredentials.h"
#include "update_watch.h"
#include "video_buffer.h"

#include <string>

class SnapshotDelegate : public StoredCredentials {
public:
    // fingerprint: the one given with --fingerprint, empty for none. video outlives the session.
    SnapshotDelegate(std::string fingerprint, VideoBuffer& video, UpdateWatch& watch)
        : m_fingerprint(std::move(fingerprint))
        , m_video(video)
        , m_watch(watch)
    {
    }

    bool askPassword(
        const std::string& server, char* buf, size_t size, const SessionStop& stop) override;
    bool askLogin(const std::string& server, PlainLogin& login, const SessionStop& stop) override;
    CertificateAnswer askTrust(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const SessionStop& stop) override;
    std::optional<Framebuffer> takeDesktopSize(unsigned width, unsigned height) override;
    // Why a size change was not taken for want of memory; empty when none was.
    const std::string& outOfMemory() const { return m_outOfMemory; }
    void takeCursorShape(const CursorShape&) override { }
    void updateDrawn(std::span<const DrawnRect>) override { m_watch.noteUpdate(); }

private:
    std::string m_fingerprint;
    VideoBuffer& m_video;
    UpdateWatch& m_watch;
    std::string m_outOfMemory;
};

// The buffer's memory as a session's framebuffer.
Framebuffer framebufferOf(VideoBuffer& video);
