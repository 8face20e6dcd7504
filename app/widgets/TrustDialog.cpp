#include "TrustDialog.h"

#include "DialogStyle.h"
#include "TextWrap.h"
#include "WindowPlanes.h"

#include <algorithm>

namespace {

// Lengths of the 1280 x 720 layout.
constexpr uint32_t kDialogWidth = 760;
constexpr int32_t kTitleTop = 12;
constexpr int32_t kTitleLineHeight = 38;
constexpr int32_t kTitleGap = 6;
constexpr int32_t kLineHeight = 28;
constexpr int32_t kTextInset = 20;
constexpr uint32_t kChoiceMinWidth = 160;
constexpr uint32_t kChoicePadding = 16;
constexpr uint32_t kChoiceHeight = 40;
constexpr int32_t kChoiceGap = 40;
constexpr uint32_t kHintHeight = 30;
constexpr uint32_t kMargin = 16;
constexpr uint32_t kTitlePoints = 28;
constexpr uint32_t kTextPoints = 20;
constexpr uint32_t kChoicePoints = 22;
constexpr uint32_t kHintPoints = 18;

constexpr const char* kHints = "Left, Right: choose     Select: take it     Back: refuse";

// The fingerprint's pairs after which its second line starts.
constexpr size_t kPairsPerLine = 16;

void appendFingerprint(std::vector<std::string>& lines, const std::string& fingerprint)
{
    // "SHA256:" then pairs of 3 characters each ("AB:"), the last without its colon.
    const size_t prefix = fingerprint.find(':') + 1;
    const size_t cut = prefix + kPairsPerLine * 3;
    if (prefix == 0 || fingerprint.size() <= cut) {
        lines.push_back(fingerprint);
        return;
    }
    lines.push_back(fingerprint.substr(0, cut));
    lines.push_back(fingerprint.substr(cut));
}

} // namespace

std::vector<std::string> plainCertificateProblems(const std::string& problem)
{
    // GnuTLS's words for each check that failed, and what they mean to someone at a TV.
    const std::pair<const char*, const char*> kMeanings[] = {
        { "issuer is unknown",
            "Nobody this TV knows vouches for it: it is signed by the server itself or by an "
            "unknown issuer, as a server's own certificate usually is." },
        { "issuer is not a CA", "It is signed by a certificate that may not sign others." },
        { "does not match", "It is made out to another name than the server's address." },
        { "expired", "It has expired." },
        { "not yet", "It is not valid yet: is the TV's clock right?" },
        { "revoked", "Its issuer has withdrawn it." },
        { "insecure algorithm", "It is signed in a way that is no longer safe." },
        { "signature", "Its signature is not valid." },
    };
    std::vector<std::string> plain;
    for (const auto& [words, meaning] : kMeanings) {
        if (problem.find(words) != std::string::npos)
            plain.emplace_back(meaning);
    }
    if (plain.empty())
        plain.emplace_back("It cannot be checked against the certificates this TV trusts.");
    return plain;
}

TrustQuestion newCertificateQuestion(
    const std::string& server, const std::string& fingerprint, const std::string& problem)
{
    TrustQuestion question { "Trust this server?",
        { "The certificate of " + server + " is not trusted:" }, "Trust" };
    for (std::string& reason : plainCertificateProblems(problem))
        question.lines.push_back(std::move(reason));
    question.lines.push_back("SHA-256 fingerprint:");
    appendFingerprint(question.lines, fingerprint);
    return question;
}

TrustQuestion changedCertificateQuestion(
    const std::string& server, const std::string& trusted, const std::string& fingerprint)
{
    TrustQuestion question { "The certificate of " + server + " has changed",
        { "It is not the one trusted before. Trust the new one only if you know why it changed "
          "(the server was set up again, or got a new certificate).",
            "Trusted before:" },
        "Trust the new one" };
    appendFingerprint(question.lines, trusted);
    question.lines.push_back("Now:");
    appendFingerprint(question.lines, fingerprint);
    return question;
}

TrustDialog::TrustDialog()
    : m_titleFont(dialogFont(m_layout, kTitlePoints))
    , m_textFont(dialogFont(m_layout, kTextPoints))
    , m_choiceFont(dialogFont(m_layout, kChoicePoints))
    , m_hintFont(dialogFont(m_layout, kHintPoints))
{
}

TrustDialog::~TrustDialog() = default;

CertificateAnswer TrustDialog::Request(const std::string& server, const std::string& fingerprint,
    const std::string& problem, const WaitCancellation& cancel)
{
    return ask(newCertificateQuestion(server, fingerprint, problem), cancel);
}

CertificateAnswer TrustDialog::RequestChange(const std::string& server, const std::string& trusted,
    const std::string& fingerprint, const WaitCancellation& cancel)
{
    return ask(changedCertificateQuestion(server, trusted, fingerprint), cancel);
}

CertificateAnswer TrustDialog::ask(const TrustQuestion& question, const WaitCancellation& cancel)
{
    return m_request
        .Ask([this, question](uint64_t request) { open(request, question); }, cancel,
            [this](uint64_t request) {
                if (m_shownRequest == request && IsShown())
                    Vanish();
            })
        .value_or(CertificateAnswer::Refuse);
}

void TrustDialog::open(uint64_t request, const TrustQuestion& question)
{
    if (!m_request.Waits(request))
        return;
    m_shownRequest = request;
    m_question = question;
    m_bTrustHighlighted = false;
    const UiLayout& ui = m_layout;
    const uint32_t width = std::min(ui.px(kDialogWidth), ui.safe().w);
    const uint32_t textWidth = width - 2 * ui.px(uint32_t(kTextInset));
    // A long server name or reason takes as many lines as it needs.
    m_shownTitle = wrapToWidth(m_question.title, m_titleFont, textWidth);
    m_shownLines.clear();
    for (const std::string& line : m_question.lines) {
        for (std::string& part : wrapToWidth(line, m_textFont, textWidth))
            m_shownLines.push_back(std::move(part));
    }
    const uint32_t height = ui.px(uint32_t(kTitleTop + kTitleGap))
        + ui.px(uint32_t(kTitleLineHeight)) * uint32_t(m_shownTitle.size())
        + ui.px(uint32_t(kLineHeight)) * uint32_t(m_shownLines.size()) + ui.px(kMargin)
        + ui.px(kChoiceHeight) + ui.px(kHintHeight) + ui.px(kMargin);
    SetRectAbsolute(ui.centred(width, height));
    Materialize(kDialogPlane);
    SetFocus(true);
}

void TrustDialog::answer(CertificateAnswer given)
{
    const uint64_t request = m_shownRequest;
    m_shownRequest = 0;
    Vanish();
    m_request.Give(request, given);
}

bool TrustDialog::OnNavKey(unsigned long nKey, CascadeWindow*&)
{
    if (nKey == kRemoteLeft || nKey == kRemoteRight) {
        m_bTrustHighlighted = !m_bTrustHighlighted;
        Redraw();
    }
    // The focus stays here until the question is answered.
    return true;
}

bool TrustDialog::OnKeyDown(unsigned long nKey)
{
    switch (nKey) {
    case kRemoteSelect:
        answer(m_bTrustHighlighted ? CertificateAnswer::TrustAlways : CertificateAnswer::Refuse);
        break;
    case kRemoteBack:
        answer(CertificateAnswer::Refuse);
        break;
    default:
        break;
    }
    // Nothing pressed here reaches the windows below.
    return true;
}

std::vector<CascadeRect> TrustDialog::choiceBoxes(int32_t top) const
{
    const CascadeRect rect = GetRectAbsolute();
    const UiLayout& ui = m_layout;
    std::vector<CascadeRect> boxes;
    uint32_t total = 0;
    for (const std::string& label : { m_question.trustLabel, std::string("Refuse") }) {
        const uint32_t width = std::max(ui.px(kChoiceMinWidth),
            m_choiceFont.GetTextExtent(label).w + 2 * ui.px(kChoicePadding));
        boxes.emplace_back(0, top, width, ui.px(kChoiceHeight));
        total += width;
    }
    const int32_t gap = ui.px(kChoiceGap);
    int32_t x = rect.x + (int32_t(rect.w) - int32_t(total) - gap) / 2;
    for (CascadeRect& box : boxes) {
        box.x = x;
        x += int32_t(box.w) + gap;
    }
    return boxes;
}

void TrustDialog::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeRect rect = GetRectAbsolute();
    const UiLayout& ui = m_layout;
    bitmap.FillRect(rect, kDialogPanelColor);
    const int32_t inset = ui.px(kTextInset);
    const uint32_t textWidth = rect.w - 2 * uint32_t(inset);
    int32_t top = rect.y + ui.px(kTitleTop);
    for (const std::string& line : m_shownTitle) {
        bitmap.DrawTextInRect(m_titleFont,
            CascadeRect(rect.x + inset, top, textWidth, ui.px(uint32_t(kTitleLineHeight))), line,
            kDialogTitleColor, kTextCenterHorizontally);
        top += ui.px(kTitleLineHeight);
    }
    top += ui.px(kTitleGap);
    for (const std::string& line : m_shownLines) {
        bitmap.DrawTextInRect(m_textFont,
            CascadeRect(rect.x + inset, top, textWidth, ui.px(uint32_t(kLineHeight))), line,
            kDialogTextColor, kTextCenterHorizontally);
        top += ui.px(kLineHeight);
    }
    top += ui.px(int32_t(kMargin));
    const std::vector<CascadeRect> boxes = choiceBoxes(top);
    const std::string labels[] = { m_question.trustLabel, "Refuse" };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const bool highlighted = (i == 0) == m_bTrustHighlighted;
        if (highlighted)
            bitmap.FillRect(boxes[i], kHighlightColor);
        bitmap.DrawTextInRect(m_choiceFont, boxes[i], labels[i],
            highlighted ? kHighlightTextColor : kDialogTextColor,
            kTextCenterVertically | kTextCenterHorizontally);
    }
    top += ui.px(int32_t(kChoiceHeight));
    bitmap.DrawTextInRect(m_hintFont,
        CascadeRect(rect.x + inset, top, textWidth, ui.px(kHintHeight)), kHints, kDialogHintColor,
        kTextCenterVertically | kTextCenterHorizontally);
}
