// A notice on the TV: an opaque panel in the middle of the safe area (laid out for 1280 x 720 and
// scaled with the output), above every other window, with a
// title, a text, an optional turning spinner (while something is under way) and a hint that
// names the keys it takes. The one kind of message window of the application: connecting,
// failures, reconnecting, cues and confirmations all use it.
//
// Keys: a notice shown with Show holds the focus. Each key of its list goes to the owner's
// handler (the notice stays up until the owner hides it or shows something else); every other
// key, the direction keys included, does nothing (Exit never reaches a window).
// A cue (ShowCue) takes neither the focus nor any key and goes by itself after a while.
//
//   notice.Show({ .title = "Remove pc:1?", .hint = "Select: remove   Back: keep" },
//       { kRemoteSelect, kRemoteBack }, [this](unsigned long key) { ... notice.Hide(); });
//
// Build one per purpose and keep it: Show on a shown notice replaces what it says and which
// keys it takes. Hide gives up the focus; the owner then gives it to whom it belongs. The
// spinner and the cue's end run on the framework's timed posts (CascadeApp::PostAfter).
// Framework thread only.
#pragma once

#include "Cascade.h"
#include "UiLayout.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class NoticeWindow : public CascadeWindow {
public:
    struct Content {
        CascadeString title;
        CascadeString text; // wrapped to the panel's width
        CascadeString hint; // the keys and what they do, in small print at the bottom
        bool bSpinner = false;
    };
    using KeyHandler = std::function<void(unsigned long key)>;

    // Time between two steps of the spinner.
    static constexpr std::chrono::milliseconds kSpinnerStep { 100 };

    NoticeWindow();
    ~NoticeWindow() override;

    // Shows the notice with the focus; keys (and only they) go to onKey.
    void Show(const Content& content, std::vector<unsigned long> keys, KeyHandler onKey);
    // Shows the notice for duration without the focus and without keys.
    void ShowCue(const Content& content, std::chrono::milliseconds duration);
    void Hide();

    const Content& GetContent() const { return m_content; }

    void OnPaint(CascadeBitmap& bitmap) override;
    void OnMaterialize() override;
    bool OnKeyDown(unsigned long key) override;
    bool OnKeyUp(unsigned long key) override;
    bool OnNavKey(unsigned long key, CascadeWindow*& pProposedNewFocusWnd) override;
    bool WillAcceptFocus() override;

private:
    // Puts up (or repaints) the panel for m_content and starts its spinner if it has one.
    void present();
    void scheduleSpinnerStep(uint64_t generation);
    // The panel's rectangle for the current content, centred on the screen.
    CascadeRect panelRect() const;
    void paintSpinner(CascadeBitmap& bitmap, const CascadePoint& centre) const;

    Content m_content;
    std::vector<unsigned long> m_keys;
    KeyHandler m_onKey;
    bool m_bTakesKeys = false;
    // Changes with every Show, ShowCue and Hide, so that a timed post of an earlier one does
    // nothing.
    uint64_t m_generation = 0;
    uint32_t m_spinnerStep = 0;
    const UiLayout m_layout;
    CascadeRect m_spinnerArea; // where the spinner was painted last
    CascadeFont m_titleFont;
    CascadeFont m_textFont;
    CascadeFont m_hintFont;
};
