// The questions about a server certificate, asked on the TV for the connecting thread:
// "Trust this server?" for one that does not check against the system's CA store and has no
// fingerprint stored yet (the server, why in plain words, and its SHA-256 fingerprint; Trust or
// Refuse), and "The certificate of NAME has changed" for one whose fingerprint is not the one
// trusted before (both fingerprints; Trust the new one or Refuse). Refuse is highlighted at
// first; Left and Right move between the choices, Select takes one, Back refuses, as do the
// attempt given up and the application ending. A line of hints says which key does what.
//
// Request and RequestChange may be called from any thread but the framework's: they have the
// framework thread show the dialog and wait for the user. Built and destroyed on the framework
// thread, by the application, which keeps it for its whole run; it must outlive every request.
// One request at a time. Laid out for 1280 x 720 and scaled with the output.
#pragma once

#include "Cascade.h"
#include "FrameworkRequest.h"
#include "UiLayout.h"
#include "session.h"

#include <cstdint>
#include <string>
#include <vector>

// What a dialog asks: its title, its lines, and the label of the choice that trusts.
struct TrustQuestion {
    std::string title;
    std::vector<std::string> lines;
    std::string trustLabel;
};

// "Trust this server?": the server and why its certificate does not check (GnuTLS's problem
// text, told in plain words), then the fingerprint broken after its 16th pair.
TrustQuestion newCertificateQuestion(
    const std::string& server, const std::string& fingerprint, const std::string& problem);
// "The certificate of NAME has changed": the fingerprint trusted before and the one now.
TrustQuestion changedCertificateQuestion(
    const std::string& server, const std::string& trusted, const std::string& fingerprint);
// The reasons in GnuTLS's verification text, each as a sentence a TV owner can follow.
std::vector<std::string> plainCertificateProblems(const std::string& problem);

class TrustDialog : public CascadeWindow {
public:
    TrustDialog();
    ~TrustDialog() override;

    // Block until the user answers: TrustAlways for the trusting choice, else Refuse (also
    // when the dialog cannot be shown, or cancel is cancelled).
    CertificateAnswer Request(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const WaitCancellation& cancel);
    CertificateAnswer RequestChange(const std::string& server, const std::string& trusted,
        const std::string& fingerprint, const WaitCancellation& cancel);

    // False on the framework thread, where a request would wait for itself.
    bool CanAskFromHere() const { return !m_request.OnFrameworkThread(); }

    // What the dialog shows, for tests; framework thread only.
    const TrustQuestion& Question() const { return m_question; }
    bool TrustHighlighted() const { return m_bTrustHighlighted; }

    void OnPaint(CascadeBitmap& bitmap) override;
    bool OnKeyDown(unsigned long nKey) override;
    bool OnNavKey(unsigned long nKey, CascadeWindow*& pProposedNewFocusWnd) override;
    bool WillAcceptFocus() override { return true; }

private:
    CertificateAnswer ask(const TrustQuestion& question, const WaitCancellation& cancel);
    void open(uint64_t request, const TrustQuestion& question);
    void answer(CertificateAnswer given);
    // The choices' boxes, Trust first, on the row whose top is top.
    std::vector<CascadeRect> choiceBoxes(int32_t top) const;

    const UiLayout m_layout;
    const CascadeFont m_titleFont;
    const CascadeFont m_textFont;
    const CascadeFont m_choiceFont;
    const CascadeFont m_hintFont;
    FrameworkRequest<CertificateAnswer> m_request;
    uint64_t m_shownRequest = 0;
    TrustQuestion m_question;
    std::vector<std::string> m_shownTitle; // m_question's, wrapped to the dialog's width
    std::vector<std::string> m_shownLines;
    bool m_bTrustHighlighted = false;
};
