// A widget that shows one text of a list at a time on a bitmap: the normal bitmap, or the
// highlight bitmap while it has the focus, drawn at the widget's top-left corner with the
// current text centred on it in white. Left and Right move between the texts, wrapping;
// Up and Down change nothing; all four are consumed, so the focus stays on the widget.
// An empty list shows no text and moves nowhere. Framework thread only.
#pragma once

#include "CascadeBitmap.h"
#include "CascadeFont.h"
#include "CascadeString.h"
#include "CascadeWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class CascadeSpinnerWidget : public CascadeWindow {
public:
    CascadeSpinnerWidget();
    ~CascadeSpinnerWidget() override;

    // Copies count texts from options (null means none) and goes back to the first.
    void SetTextOptions(const CascadeString* options, uint32_t count);
    uint32_t GetChoiceCount() const { return uint32_t(m_options.size()); }
    // Shows the text at index; an index past the list is ignored.
    void SetCurrentChoiceIndex(uint32_t index);
    // The index of the shown text; 0 for an empty list.
    uint32_t GetCurrentChoiceIndex() const { return m_current; }

    // Take ownership of the bitmaps (null removes one).
    void SetBitmapNormal(CascadeBitmap* bitmap);
    void SetBitmapHighlight(CascadeBitmap* bitmap);

    void OnPaint(CascadeBitmap& bitmap) override;
    bool OnNavKey(unsigned long key, CascadeWindow*& pProposedNewFocusWnd) override;

private:
    std::vector<CascadeString> m_options;
    uint32_t m_current = 0;
    std::unique_ptr<CascadeBitmap> m_pNormal;
    std::unique_ptr<CascadeBitmap> m_pHighlight;
    CascadeFont m_font;
};
