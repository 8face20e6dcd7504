// The session's desktop events: a new size set up on the framework thread while the session
// waits, the pointer's shape, and the picture's changes.
#include "ConnectNotices.h"
#include "ConnectionController.h"

#include <memory>

std::optional<Framebuffer> ConnectionController::takeDesktopSize(unsigned width, unsigned height)
{
    const std::optional<std::optional<Framebuffer>> taken = m_resize.Ask(
        [this, width, height](uint64_t request) {
            if (m_resize.Waits(request))
                m_resize.Give(request, resizeOnFrameworkThread(width, height));
        },
        *m_waits);
    return taken ? *taken : std::nullopt;
}

std::optional<Framebuffer> ConnectionController::resizeOnFrameworkThread(
    unsigned width, unsigned height)
{
    Framebuffer fb;
    const DesktopView::ShowResult result = m_view.resizeDesktop(width, height, fb);
    if (result == DesktopView::ShowResult::Shown)
        return fb;
    // Nothing is left to draw into: the session ends as at an orderly stop. Its thread waits
    // for this call, so it is joined afterwards, before the failure is shown.
    m_session->stop();
    CascadeApp::s_pTheApp->Post([this, result, width, height] {
        stop();
        if (result == DesktopView::ShowResult::TooLarge)
            showTooLarge(width, height);
        else
            CascadeApp::s_pTheApp->Terminate(1);
    });
    return std::nullopt;
}

void ConnectionController::takeCursorShape(const CursorShape& shape)
{
    auto copy = std::make_shared<CursorShape>(shape);
    CascadeApp::s_pTheApp->Post([this, copy] { m_view.setCursorShape(*copy); });
}

void ConnectionController::updateDrawn(std::span<const DrawnRect> drawn)
{
    m_view.videoChanged(drawn);
}
