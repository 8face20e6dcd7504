#include "slide_counter.h"

#include "desktop_pattern.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A channel may be off by this much (JPEG, 16-bit pixels) and still count as the marker's.
constexpr int kTolerance = 48;

Display* display(void* x)
{
    return static_cast<Display*>(x);
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift : { 16, 8, 0 })
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > kTolerance)
            return false;
    return true;
}

} // namespace

SlideCounter::SlideCounter(const std::string& name, int width, int height)
    : m_x(XOpenDisplay(name.c_str()))
    , m_width(width)
    , m_height(height)
{
    if (!m_x)
        throw std::runtime_error("cannot open display " + name);
    m_thread = std::thread([this] { count(); });
}

SlideCounter::~SlideCounter()
{
    m_stop = true;
    m_thread.join();
    XCloseDisplay(display(m_x));
}

int SlideCounter::slideAt(int x, int y)
{
    Display* d = display(m_x);
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    auto channel = [&](unsigned long mask) {
        const int shift = __builtin_ctzl(mask);
        const unsigned long max = mask >> shift;
        return uint32_t((pixel & mask) >> shift) * 255 / uint32_t(max);
    };
    const uint32_t rgb = channel(visual->red_mask) << 16 | channel(visual->green_mask) << 8
        | channel(visual->blue_mask);
    XDestroyImage(image);
    for (int slide = 0; slide < kSlides; ++slide)
        if (near(rgb, slideMarkerColour(slide)))
            return slide;
    return -1;
}

void SlideCounter::count()
{
    int last = -1;
    while (!m_stop) {
        const int top = slideAt(m_width / 4, m_height / 4);
        if (top >= 0 && top != last && slideAt(m_width * 3 / 4, m_height * 3 / 4) == top) {
            ++m_slides;
            last = top;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
