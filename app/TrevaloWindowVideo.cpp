// The main window's video surface: the screen geometry and the scaler that shows the desktop.
#include "ScalerGeometry.h"
#include "TrevaloWindow.h"
#include "deskfeed.h"
#include "fbgl.h"
#include "rfbproto.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The update hook has no user data; the shown scaler is the one the thread decodes for.
const VideoScaler* s_pShownScaler = nullptr;

void notifyVideoChanged()
{
    s_pShownScaler->NotifySourceChanged();
}

void printRect(const char* label, const CascadeRect& rect)
{
    std::printf("%s = (%d, %d, %d, %d)\n", label, rect.x, rect.y, int(rect.w), int(rect.h));
}

// The failure's reason when the framebuffer is a size no scaler source has; empty otherwise.
std::string scalerSizeProblem(const CascadeDims& source)
{
    constexpr uint32_t kMax = VideoScaler::kMaxSourceSide;
    if (source.w > 0 && source.h > 0 && source.w <= kMax && source.h <= kMax)
        return {};
    return ": the server's framebuffer is " + std::to_string(source.w) + " x "
        + std::to_string(source.h) + " pixels; the scaler shows 1 x 1 up to " + std::to_string(kMax)
        + " x " + std::to_string(kMax);
}

CascadeRect currentScaleRect(const CascadeScreen& screen)
{
    unsigned long index = 0;
    screen.GetCurrentOutputResolution(index);
    CascadeRect scaleRect(0, 0, 0, 0);
    screen.GetOutputResolutionScaleRect(index, scaleRect);
    return scaleRect;
}

} // namespace

void TrevaloWindow::computeInitialGeometry()
{
    const CascadeScreen screen;
    const CascadeDims dims = screen.GetScreenDims();
    const CascadeRect screenRect(0, 0, dims.w, dims.h);
    const CascadeRect scaleRect = currentScaleRect(screen);
    printRect("ScreenRect", screenRect);
    printRect(" ScaleRect", scaleRect);

    SetRectAbsolute(screenRect);
    m_scalerOutputRect = screenToOutputRect(screenRect, scaleRect);
    printRect("WindowRect", screenRect);
    printRect("OutputRect", m_scalerOutputRect);

    const CascadeDims again = screen.GetScreenDims();
    SetRectAbsolute(CascadeRect(0, 0, again.w, again.h));
}

void TrevaloWindow::setupVncWindow()
{
    const CascadeDims source(getWidth(), getHeight());
    std::printf("dims: %d x %d\n", int(source.w), int(source.h));

    u32MouseX = uint16_t(source.w / 2);
    u32MouseY = uint16_t(source.h / 2);
    SendPointerEvent(int(u32MouseX), int(u32MouseY), 0);

    m_nScalerBytesPerPixel = 2;
    std::printf("\nUsing kColorFormatRGB565\n");

    unsigned long pitch = 0;
    bool bOk = m_scaler.Open(m_colorFormat) && m_scaler.SetSourceWindow(source, pitch);
    if (bOk) {
        global_framebuffer.v_xsize = int(pitch);
        m_nScalerRowBytes = uint32_t(pitch) * m_nScalerBytesPerPixel;
        m_pScalerVRAM = m_scaler.AllocateScalerVRAM(source.h * m_nScalerRowBytes);
        bOk = m_pScalerVRAM != nullptr;
    }
    if (bOk) {
        m_scalerOutputRect = fitToScaleRect(source, currentScaleRect(CascadeScreen()));
        bOk = m_scaler.SetSourceVRAM(m_pScalerVRAM)
            && m_scaler.SetDestWindow(m_scalerOutputRect, false)
            && m_scaler.SetCropWindow(m_scalerOutputRect);
    }
    if (bOk) {
        // The picture starts as one even colour until the first update arrives.
        std::memset(m_pScalerVRAM, 0x88, size_t(source.h) * m_nScalerRowBytes);
        bOk = m_scaler.Show(kBlendModeAdd);
    }
    if (!bOk) {
        releaseScaler();
        std::fprintf(
            stderr, "Could not set up the video scaler%s\n", scalerSizeProblem(source).c_str());
        CascadeApp::s_pTheApp->Terminate(1);
        return;
    }
    std::printf("Setup video scaler OK\n");

    s_pShownScaler = &m_scaler;
    deskfeed_set_update_hook(notifyVideoChanged);
    std::printf("OnAppInit: about to start thread\n");
    startCommThread();
    std::printf("Setting focus\n");
    SetFocus(true);
}

void TrevaloWindow::releaseScaler()
{
    if (m_scaler.IsOpen())
        m_scaler.Close();
    if (m_pScalerVRAM)
        m_scaler.FreeScalerVRAM(m_pScalerVRAM);
    m_pScalerVRAM = nullptr;
}
