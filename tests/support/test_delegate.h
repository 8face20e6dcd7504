// A session's delegate for tests: the store half is the real preferences' (tests point
// XDG_CONFIG_HOME at a scratch store); the questions and events go to what the test set. Set
// the answers before the session starts; the calls come on the session's thread.
#pragma once

#include "StoredCredentials.h"
#include "session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

class TestDelegate : public StoredCredentials {
public:
    // What the questions answer; empty: no answer (false, Refuse).
    std::function<bool(const std::string& server, char* buf, size_t size)> password;
    std::function<bool(const std::string& server, PlainLogin& login)> login;
    std::function<CertificateAnswer(
        const std::string& server, const std::string& fingerprint, const std::string& problem)>
        trust;
    // The question about a changed certificate; empty: the store half's refusal.
    std::function<CertificateAnswer(
        const std::string& server, const std::string& trusted, const std::string& fingerprint)>
        changedCertificate;
    // What the events do; empty: a size change is refused, the rest only counted.
    std::function<std::optional<Framebuffer>(unsigned width, unsigned height)> resize;
    std::function<void(const CursorShape& shape)> cursor;
    std::function<void(std::span<const DrawnRect> drawn)> drawn;
    std::atomic<int> updates { 0 }; // updates drawn, counted once drawn has seen them

    // Any thread: waits until at least n updates have been drawn; false on time-out.
    bool waitForUpdates(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_updateMutex);
        return m_updated.wait_for(lock, timeout, [&] { return updates >= n; });
    }

    bool askPassword(const std::string& server, char* buf, size_t size, const SessionStop&) override
    {
        return password && password(server, buf, size);
    }
    bool askLogin(const std::string& server, PlainLogin& plain, const SessionStop&) override
    {
        return login && login(server, plain);
    }
    CertificateAnswer askTrust(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const SessionStop&) override
    {
        return trust ? trust(server, fingerprint, problem) : CertificateAnswer::Refuse;
    }
    CertificateAnswer askChangedCertificate(const std::string& server, const std::string& trusted,
        const std::string& fingerprint, const SessionStop& stop) override
    {
        return changedCertificate
            ? changedCertificate(server, trusted, fingerprint)
            : StoredCredentials::askChangedCertificate(server, trusted, fingerprint, stop);
    }
    std::optional<Framebuffer> takeDesktopSize(unsigned width, unsigned height) override
    {
        return resize ? resize(width, height) : std::nullopt;
    }
    void takeCursorShape(const CursorShape& shape) override
    {
        if (cursor)
            cursor(shape);
    }
    void updateDrawn(std::span<const DrawnRect> rects) override
    {
        if (drawn)
            drawn(rects);
        {
            std::lock_guard lock(m_updateMutex);
            ++updates;
        }
        m_updated.notify_all();
    }

private:
    std::mutex m_updateMutex;
    std::condition_variable m_updated;
};
