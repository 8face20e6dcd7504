#include "snapshot_delegate.h"

#include "passwordprompt.h"

#include <cstdio>
#include <new>

bool SnapshotDelegate::askPassword(
    const std::string&, char* buf, size_t size, const SessionStop& stop)
{
    // Run with no terminal, as getpass does: the password from standard input.
    return readPasswordFromStandardInput(
        "Password: ", buf, size, [&stop] { return stop.requested(); });
}

bool SnapshotDelegate::askLogin(const std::string&, PlainLogin& login, const SessionStop&)
{
    return askLoginOnTerminal(login);
}

CertificateAnswer SnapshotDelegate::askTrust(const std::string& server,
    const std::string& fingerprint, const std::string&, const SessionStop&)
{
    // There is no one to ask: only the given fingerprint is trusted, and only for this run.
    if (!m_fingerprint.empty() && m_fingerprint == fingerprint)
        return CertificateAnswer::TrustOnce;
    std::fprintf(stderr,
        "trevalo-snapshot: to trust the certificate of %s, give --fingerprint %s (after checking "
        "it on the server)\n",
        server.c_str(), fingerprint.c_str());
    return CertificateAnswer::Refuse;
}

std::optional<Framebuffer> SnapshotDelegate::takeDesktopSize(unsigned width, unsigned height)
{
    if (std::string error = checkScalerSize(width, height); !error.empty()) {
        std::fprintf(stderr, "trevalo-snapshot: %s\n", error.c_str());
        return std::nullopt;
    }
    // The session's thread is the only one that uses the buffer meanwhile; the old one goes
    // first, so that a smaller new one may have its memory.
    m_video = {};
    try {
        m_video = allocateVideoBuffer(static_cast<int>(width), static_cast<int>(height));
    } catch (const std::bad_alloc&) {
        m_outOfMemory = ::outOfMemory(int(width), int(height));
        std::fprintf(stderr, "trevalo-snapshot: %s\n", m_outOfMemory.c_str());
        return std::nullopt;
    }
    return framebufferOf(m_video);
}

Framebuffer framebufferOf(VideoBuffer& video)
{
    return { video.pixels.data(), video.pitch, video.width, video.height };
}
