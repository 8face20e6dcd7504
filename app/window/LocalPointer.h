// The pointer the viewer draws itself on the graphics plane: the server's cursor shape at the
// pointer's position, scaled with the picture, so that it moves the moment a key is pressed.
// A child of the main window that never takes the focus; it shows nothing until a shape has
// come (a server that draws the pointer into the picture sends none), and nothing while hidden.
// Framework thread only.
#pragma once

#include "CascadeBitmap.h"
#include "CascadeWindow.h"
#include "session.h"

#include <cstdint>
#include <vector>

class LocalPointer : public CascadeWindow {
public:
    void OnPaint(CascadeBitmap& bitmap) override;
    bool WillAcceptFocus() override { return false; }

    // A new shape from the server; for an empty one, an arrow of the viewer's own.
    void SetShape(const CursorShape& shape);
    // No pointer at all, as before any shape came: the picture has gone.
    void Clear();
    // The framebuffer's size and the output rectangle where the scaler shows it.
    void SetPicture(const CascadeDims& framebuffer, const CascadeRect& outputRect);
    // The pointer's position, in framebuffer pixels.
    void MoveTo(uint32_t x, uint32_t y);
    // Hidden while the keyboard is up.
    void SetHidden(bool hidden);

private:
    // Scales the shape for the picture and places it at the pointer.
    void place();
    // Output pixels per framebuffer pixel.
    double scale() const;
    CascadePoint scaledTopLeft() const;

    CascadeDims m_shapeDims;
    CascadePoint m_hotSpot;
    std::vector<CascadeColor> m_shape; // the server's shape, opaque where its mask is set
    CascadeBitmap m_scaled;
    CascadeDims m_framebuffer;
    CascadeRect m_outputRect;
    CascadePoint m_pointer;
    bool m_bHidden = false;
};
