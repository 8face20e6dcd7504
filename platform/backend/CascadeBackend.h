// The seam between the framework core and a display backend (SDL, headless). Not for
// application code: the core drives a backend, and the program picks one from the backend
// table. All calls come from the framework thread, except Wake.
#pragma once

#include "CascadeBitmap.h"
#include "CascadeGeometry.h"
#include "CascadeVideoPlane.h"

#include <cstdint>
#include <string>
#include <vector>

// Receives the remote keys that a backend translates from its input.
class CascadeInputSink {
public:
    virtual void OnRemoteKey(unsigned long key, bool bDown) = 0;

protected:
    ~CascadeInputSink() = default;
};

// What changed since the frame before, as the display hands it to a backend with a frame.
struct CascadeFrameChanges {
    CascadeRect graphics; // the repainted part of the graphics plane, output pixels; may be empty
    // The video plane was shown, hidden, moved, cropped, resized or given other memory: all of
    // its picture is new, and where it was may need drawing too.
    bool bVideoReplaced = false;
    // The changed parts of the shown video source, in source pixels, inside the source.
    std::vector<CascadeRect> video;

    bool IsEmpty() const { return graphics.IsEmpty() && !bVideoReplaced && video.empty(); }
};

class CascadeBackend {
public:
    virtual ~CascadeBackend() = default;

    // The backend's name in messages ("sdl", "headless").
    virtual const char* GetName() const = 0;
    // Whether the output is the console's screen, with no desktop around it; once opened.
    virtual bool IsConsole() const { return false; }
    // Opens the output for a graphics plane of output pixels; false with the reason in whyNot.
    virtual bool Open(const CascadeDims& output, std::string& whyNot) = 0;
    // Hands pending input to sink, first waiting up to timeoutMs for some (0: no wait).
    virtual void PumpEvents(CascadeInputSink& sink, uint32_t timeoutMs) = 0;
    // Ends a PumpEvents wait early. Any thread.
    virtual void Wake() = 0;
    // Shows a frame: the graphics plane over the video plane (null when no scaler is shown),
    // where changes say they changed; changes is never empty.
    virtual void Present(const CascadeBitmap& graphics, const CascadeVideoPlane* video,
        const CascadeFrameChanges& changes)
        = 0;
};

// One entry of a backend table: the program uses the first entry whose backend opens.
struct CascadeBackendEntry {
    const char* name;
    CascadeBackend* (*create)(); // a new backend, not yet opened; the caller owns it
};
