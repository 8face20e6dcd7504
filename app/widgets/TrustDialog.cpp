#include "TrustDialog.h"

#include "DialogStyle.h"
#include "TextWrap.h"
#include "WindowPlanes.h"

#include <algorithm>

namespace {

constexpr uint32_t kDialogWidth = 760;
constexpr int32_t kTitleTop = 12;
constexpr int32_t kTitleHeight = 44;
constexpr int32_t kLineHeight = 28;
constexpr uint32_t kTextPoints = 20;
constexpr int32_t kTextInset = 20;
constexpr uint32_t kChoiceWidth = 160;
constexpr uint32_t kChoiceHeight = 40;
constexpr int32_t kChoiceGap = 40;
constexpr uint32_t kMargin = 16;

constexpr CascadeColor kHighlightColor(253, 253, 0, 255);
constexpr CascadeColor kHighlightTextColor(0, 0, 0, 255);

// The fingerprint's pairs after which its second line starts.
constexpr size_t kPairsPerLine = 16;

} // namespace

std::vector<std::string> trustQuestionLines(
    const std::string& server, const std::string& fingerprint, const std::string& problem)
{
    std::vector<std::string> lines { "The certificate of " + server + " does not check:", problem,
        "SHA-256 fingerprint:" };
    // "SHA256:" then pairs of 3 characters each ("AB:"), the last without its colon.
    const size_t prefix = fingerprint.find(':') + 1;
    const size_t cut = prefix + kPairsPerLine * 3;
    if (prefix == 0 || fingerprint.size() <= cut) {
        lines.push_back(fingerprint);
    } else {
        lines.push_back(fingerprint.substr(0, cut));
        lines.push_back(fingerprint.substr(cut));
    }
    return lines;
}

TrustDialog::TrustDialog() = default;

TrustDialog::~TrustDialog() = default;

CertificateAnswer TrustDialog::Request(const std::string& server, const std::string& fingerprint,
    const std::string& problem, const WaitCancellation& cancel)
{
    const std::vector<std::string> lines = trustQuestionLines(server, fingerprint, problem);
    return m_request
        .Ask([this, lines](uint64_t request) { open(request, lines); }, cancel,
            [this](uint64_t request) {
                if (m_shownRequest == request && IsShown())
                    Vanish();
            })
        .value_or(CertificateAnswer::Refuse);
}

void TrustDialog::open(uint64_t request, const std::vector<std::string>& lines)
{
    if (!m_request.Waits(request))
        return;
    m_shownRequest = request;
    m_lines = lines;
    m_bTrustHighlighted = false;
    const CascadeDims screen = CascadeScreen().GetScreenDims();
    const uint32_t width = std::min(kDialogWidth, screen.w);
    // A long reason from the TLS library takes as many lines as it needs.
    m_shownLines.clear();
    const CascadeFont textFont = dialogFont(kTextPoints);
    for (const std::string& line : m_lines) {
        for (std::string& part : wrapToWidth(line, textFont, width - 2 * uint32_t(kTextInset)))
            m_shownLines.push_back(std::move(part));
    }
    const uint32_t height = uint32_t(kTitleTop + kTitleHeight)
        + uint32_t(kLineHeight) * uint32_t(m_shownLines.size()) + kMargin + kChoiceHeight + kMargin;
    SetRectAbsolute(CascadeRect(int32_t(screen.w - width) / 2,
        int32_t(screen.h - std::min(height, screen.h)) / 2, width, height));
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

void TrustDialog::OnPaint(CascadeBitmap& bitmap)
{
    const CascadeRect rect = GetRectAbsolute();
    bitmap.FillRect(rect, kDialogPanelColor);
    bitmap.DrawTextInRect(dialogFont(28),
        CascadeRect(rect.x, rect.y + kTitleTop, rect.w, uint32_t(kTitleHeight)),
        "Trust this server?", kDialogTitleColor, kTextCenterHorizontally);
    const CascadeFont textFont = dialogFont(kTextPoints);
    int32_t top = rect.y + kTitleTop + kTitleHeight;
    for (const std::string& line : m_shownLines) {
        bitmap.DrawTextInRect(textFont,
            CascadeRect(
                rect.x + kTextInset, top, rect.w - 2 * uint32_t(kTextInset), uint32_t(kLineHeight)),
            line, kDialogTextColor, kTextCenterHorizontally);
        top += kLineHeight;
    }
    top += int32_t(kMargin);
    const int32_t left = rect.x + (int32_t(rect.w) - 2 * int32_t(kChoiceWidth) - kChoiceGap) / 2;
    const struct {
        const char* label;
        bool highlighted;
        int32_t x;
    } choices[] = { { "Trust", m_bTrustHighlighted, left },
        { "Refuse", !m_bTrustHighlighted, left + int32_t(kChoiceWidth) + kChoiceGap } };
    for (const auto& choice : choices) {
        const CascadeRect box(choice.x, top, kChoiceWidth, kChoiceHeight);
        if (choice.highlighted)
            bitmap.FillRect(box, kHighlightColor);
        bitmap.DrawTextInRect(dialogFont(22), box, choice.label,
            choice.highlighted ? kHighlightTextColor : kDialogTextColor,
            kTextCenterVertically | kTextCenterHorizontally);
    }
}
