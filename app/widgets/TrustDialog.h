// "Trust this server?" asked on the TV about a server certificate that does not check against
// the system's CA store and has no fingerprint stored yet. Request may be called from any thread
// but the framework's (the connecting one): it has the framework thread show the server, why
// its certificate does not check and its SHA-256 fingerprint, with the choices Trust and Refuse
// (Refuse highlighted at first), and waits for the user. Left and Right move between the
// choices and Select takes one; Back refuses, as do the attempt given up and the application
// ending.
//
// Built and destroyed on the framework thread, by the application, which keeps it for its
// whole run; it must outlive every Request. One request at a time.
#pragma once

#include "Cascade.h"
#include "FrameworkRequest.h"
#include "session.h"

#include <cstdint>
#include <string>
#include <vector>

class TrustDialog : public CascadeWindow {
public:
    TrustDialog();
    ~TrustDialog() override;

    // Blocks until the user answers: TrustAlways for Trust, else Refuse (also when the dialog
    // cannot be shown, or cancel is cancelled).
    CertificateAnswer Request(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const WaitCancellation& cancel);

    // False on the framework thread, where a request would wait for itself.
    bool CanAskFromHere() const { return !m_request.OnFrameworkThread(); }

    // What the dialog shows, for tests; framework thread only.
    const std::vector<std::string>& Lines() const { return m_lines; }
    bool TrustHighlighted() const { return m_bTrustHighlighted; }

    void OnPaint(CascadeBitmap& bitmap) override;
    bool OnKeyDown(unsigned long nKey) override;
    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;
    bool WillAcceptFocus() override { return true; }

private:
    void open(uint64_t request, const std::vector<std::string>& lines);
    void answer(CertificateAnswer given);

    FrameworkRequest<CertificateAnswer> m_request;
    uint64_t m_shownRequest = 0;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_shownLines; // m_lines wrapped to the dialog's width
    bool m_bTrustHighlighted = false;
};

// The lines the dialog shows: the server and why its certificate does not check, then the
// fingerprint broken after its 16th pair so that it fits the screen.
std::vector<std::string> trustQuestionLines(
    const std::string& server, const std::string& fingerprint, const std::string& problem);
