/*
 * Opens a short-lived connection to the display, reads the current cursor through XFIXES and
 * copies it into an XCursorImage. Smart pointers hold the connection and the image, so both are
 * released when a later step throws.
 */
#include "x_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <memory>
#include <stdexcept>

XCursorImage currentCursor(const std::string& display)
{
    const std::unique_ptr<Display, int (*)(Display*)> connection(
        XOpenDisplay(display.c_str()), XCloseDisplay);
    if (!connection)
        throw std::runtime_error("cannot open display " + display);
    // The query requires both out-parameters, though only its result matters here.
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(connection.get(), &eventBase, &errorBase))
        throw std::runtime_error(display + " has no XFIXES extension");
    const std::unique_ptr<XFixesCursorImage, int (*)(void*)> image(
        XFixesGetCursorImage(connection.get()), XFree);
    if (!image)
        throw std::runtime_error("no cursor image from " + display);
    XCursorImage cursor { image->width, image->height, image->xhot, image->yhot, {} };
    // Xlib hands the pixels over as longs, one 32-bit value each.
    cursor.argb.assign(image->pixels, image->pixels + size_t(image->width) * image->height);
    return cursor;
}
