// trevalo-test-desktop [--photo | --slideshow MS]: paints the test desktop (with a photo over
// most of it) onto the root window of $DISPLAY, hides the pointer over it, prints "ready" once
// the server has the picture, and stays up until killed. A slideshow shows full-screen photos
// instead, a different one every MS milliseconds.
#include "desktop_pattern.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// One 8-bit channel placed into a visual's mask (its top bits when the mask is narrower).
unsigned long toVisual(uint32_t channel, unsigned long mask)
{
    int bits = std::popcount(mask);
    return (static_cast<unsigned long>(channel) >> (8 - bits)) << std::countr_zero(mask);
}

template<typename Colour>
XImage* paintImage(
    Display* display, Visual* visual, int depth, int width, int height, Colour colour)
{
    XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    image->data
        = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = colour(x, y);
            XPutPixel(image, x, y,
                toVisual(c >> 16 & 0xff, visual->red_mask)
                    | toVisual(c >> 8 & 0xff, visual->green_mask)
                    | toVisual(c & 0xff, visual->blue_mask));
        }
    }
    return image;
}

Cursor blankCursor(Display* display, Window root)
{
    char nothing[1] = { 0 };
    Pixmap empty = XCreateBitmapFromData(display, root, nothing, 1, 1);
    XColor black {};
    Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    return cursor;
}

template<typename Colour>
Pixmap paintPixmap(Display* display, int screen, Colour colour)
{
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    const int depth = DefaultDepth(display, screen);
    Window root = RootWindow(display, screen);
    XImage* image
        = paintImage(display, DefaultVisual(display, screen), depth, width, height, colour);
    Pixmap picture = XCreatePixmap(display, root, width, height, depth);
    XPutImage(display, picture, DefaultGC(display, screen), image, 0, 0, 0, 0, width, height);
    XDestroyImage(image);
    return picture;
}

void show(Display* display, Window root, Pixmap picture)
{
    XSetWindowBackgroundPixmap(display, root, picture);
    XClearWindow(display, root);
}

} // namespace

int main(int argc, char** argv)
{
    const bool photo = argc == 2 && std::strcmp(argv[1], "--photo") == 0;
    const int slideMs
        = argc == 3 && std::strcmp(argv[1], "--slideshow") == 0 ? std::atoi(argv[2]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "trevalo-test-desktop: cannot open the display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor) {
        std::fprintf(stderr, "trevalo-test-desktop: the display is not true-colour\n");
        return 1;
    }
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    std::vector<Pixmap> pictures;
    if (slideMs > 0) {
        for (int k = 0; k < kSlides; ++k)
            pictures.push_back(paintPixmap(display, screen,
                [&, k](int x, int y) { return slidePixel(k, x, y, width, height); }));
    } else {
        const DesktopPicture kind = photo ? DesktopPicture::WithPhoto : DesktopPicture::Plain;
        pictures.push_back(paintPixmap(display, screen,
            [&](int x, int y) { return desktopPixel(x, y, width, height, kind); }));
    }
    show(display, root, pictures[0]);
    XDefineCursor(display, root, blankCursor(display, root));
    XSync(display, False);

    std::printf("ready\n");
    std::fflush(stdout);
    for (size_t k = 1; slideMs > 0; k = (k + 1) % pictures.size()) {
        usleep(static_cast<useconds_t>(slideMs) * 1000);
        show(display, root, pictures[k]);
        XSync(display, False);
    }
    for (;;)
        pause();
}
