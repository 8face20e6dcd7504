// What the connection controller asks of the screen: the video scaler set up for the remote
// desktop and the memory the session draws into, the pointer's shape, and the picture's
// changes. The main window implements it. Framework thread, unless a function says otherwise.
#pragma once

#include "session.h"

#include <span>

class DesktopView {
public:
    enum class ShowResult {
        Shown, // the desktop shows; fb holds the memory to draw into
        TooLarge, // no scaler takes the size: the user is told, the application goes on
        Failed, // the scaler failed for a size it takes: the application cannot go on
    };

    virtual ~DesktopView() = default;

    // Sets the scaler up for a width x height desktop, shows it scaled to fit and centred, and
    // puts the pointer in its middle. Says on standard error why when it does not.
    virtual ShowResult showDesktop(unsigned width, unsigned height, Framebuffer& fb) = 0;
    // The desktop changed size while the session waits; its old memory goes at once.
    virtual ShowResult resizeDesktop(unsigned width, unsigned height, Framebuffer& fb) = 0;
    // Closes the scaler, frees its memory and drops the server's pointer shape. Only once the
    // session no longer draws.
    virtual void releaseDesktop() = 0;
    virtual bool desktopShown() const = 0;
    virtual void setCursorShape(const CursorShape& shape) = 0;
    // Any thread: the parts of the picture an update drew.
    virtual void videoChanged(std::span<const DrawnRect> drawn) = 0;
    // The connection went away: what was typed into it (the on-screen keyboard) goes too.
    virtual void connectionLost() = 0;
};
