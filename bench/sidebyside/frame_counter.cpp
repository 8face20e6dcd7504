#include "frame_counter.h"

#include <poll.h>
#include <stdexcept>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

constexpr Time kFrameGapMs = 4;

Display* display(void* x)
{
    return static_cast<Display*>(x);
}

} // namespace

FrameCounter::FrameCounter(const std::string& name)
    : m_x(XOpenDisplay(name.c_str()))
{
    if (!m_x)
        throw std::runtime_error("cannot open display " + name);
    int errorBase = 0;
    if (!XDamageQueryExtension(display(m_x), &m_eventBase, &errorBase)) {
        XCloseDisplay(display(m_x));
        throw std::runtime_error("no XDamage on display " + name);
    }
    m_damage = XDamageCreate(display(m_x), DefaultRootWindow(display(m_x)), XDamageReportNonEmpty);
    XFlush(display(m_x));
    m_thread = std::thread([this] { count(); });
}

FrameCounter::~FrameCounter()
{
    m_stop = true;
    m_thread.join();
    XDamageDestroy(display(m_x), m_damage);
    XCloseDisplay(display(m_x));
}

void FrameCounter::count()
{
    Display* x = display(m_x);
    bool first = true;
    Time last = 0;
    while (!m_stop) {
        pollfd p { ConnectionNumber(x), POLLIN, 0 };
        if (XPending(x) == 0 && poll(&p, 1, 20) <= 0)
            continue;
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type != m_eventBase + XDamageNotify)
                continue;
            const Time when = reinterpret_cast<XDamageNotifyEvent*>(&event)->timestamp;
            if (first || when - last >= kFrameGapMs) {
                // Stored before the count, so that whoever sees the count sees this frame's time.
                m_lastFrameStart = std::chrono::steady_clock::now().time_since_epoch().count();
                ++m_frames;
            }
            first = false;
            last = when;
            // Reported again at the next drawing.
            XDamageSubtract(x, m_damage, 0, 0);
        }
        XFlush(x);
    }
}
