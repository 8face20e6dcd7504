// The main window's video surface: the screen geometry and the scaler that shows the desktop.
#include "FrameworkCall.h"
#include "ScalerGeometry.h"
#include "TrevaloWindow.h"
#include "cursor.h"
#include "deskfeed.h"
#include "desktopsize.h"
#include "fbgl.h"
#include "rfbproto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The hooks have no user data; the shown scaler and its window are the ones the thread decodes
// for.
const VideoScaler* s_pShownScaler = nullptr;
TrevaloWindow* s_pVideoWindow = nullptr;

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

    if (!m_scaler.Open(m_colorFormat) || !showSource(source)) {
        failVideo(source);
        return;
    }
    std::printf("Setup video scaler OK\n");
    placeLocalPointer(source);

    s_pShownScaler = &m_scaler;
    s_pVideoWindow = this;
    deskfeed_set_update_hook(notifyVideoChanged);
    deskfeed_set_resize_hook(takeNewSizeFromCommThread);
    deskfeed_set_cursor_hook(takeCursorShapeFromCommThread);
    std::printf("OnAppInit: about to start thread\n");
    m_bDesktopShown = true;
    m_driver.startUpdates(m_pScalerVRAM);
    std::printf("Setting focus\n");
    SetFocus(true);
}

bool TrevaloWindow::showSource(const CascadeDims& source)
{
    unsigned long pitch = 0;
    if (!m_scaler.SetSourceWindow(source, pitch))
        return false;
    global_framebuffer.v_xsize = int(pitch);
    m_nScalerRowBytes = uint32_t(pitch) * m_nScalerBytesPerPixel;
    m_pScalerVRAM = m_scaler.AllocateScalerVRAM(source.h * m_nScalerRowBytes);
    if (!m_pScalerVRAM)
        return false;
    m_scalerOutputRect = fitToScaleRect(source, currentScaleRect(CascadeScreen()));
    if (!m_scaler.SetSourceVRAM(m_pScalerVRAM) || !m_scaler.SetDestWindow(m_scalerOutputRect, false)
        || !m_scaler.SetCropWindow(m_scalerOutputRect))
        return false;
    // The picture starts as one even colour until the first update arrives.
    std::memset(m_pScalerVRAM, 0x88, size_t(source.h) * m_nScalerRowBytes);
    return m_scaler.Show(kBlendModeAdd);
}

void TrevaloWindow::failVideo(const CascadeDims& source)
{
    releaseScaler();
    std::fprintf(
        stderr, "Could not set up the video scaler%s\n", scalerSizeProblem(source).c_str());
    if (source.w > VideoScaler::kMaxSourceSide || source.h > VideoScaler::kMaxSourceSide) {
        showTooLarge(source);
        return;
    }
    CascadeApp::s_pTheApp->Terminate(1);
}

bool TrevaloWindow::takeNewSizeFromCommThread(unsigned width, unsigned height)
{
    TrevaloWindow* window = s_pVideoWindow;
    bool taken = false;
    return runOnFrameworkThread([&] { taken = window->takeNewSize(CascadeDims(width, height)); },
               window->m_driver.stopFlag())
        && taken;
}

bool TrevaloWindow::takeNewSize(const CascadeDims& source)
{
    std::printf("dims: %d x %d\n", int(source.w), int(source.h));
    // The communication thread waits meanwhile: the old memory can go back at once.
    m_scaler.FreeScalerVRAM(m_pScalerVRAM);
    m_pScalerVRAM = nullptr;
    if (!showSource(source)) {
        // Nothing is left to draw into: the thread ends as at an orderly stop. It waits for
        // this call, so it is joined afterwards, before the failure is shown.
        m_driver.requestStop();
        CascadeApp::s_pTheApp->Post([this, source] {
            m_driver.stop();
            failVideo(source);
        });
        return false;
    }
    deskfeed_set_framebuffer(m_pScalerVRAM, global_framebuffer.v_xsize, source.w, source.h);
    u32MouseX = std::min<uint32_t>(u32MouseX, source.w - 1);
    u32MouseY = std::min<uint32_t>(u32MouseY, source.h - 1);
    placeLocalPointer(source);
    return true;
}

void TrevaloWindow::takeCursorShapeFromCommThread(const CursorShape& shape)
{
    TrevaloWindow* window = s_pVideoWindow;
    auto copy = std::make_shared<CursorShape>(shape);
    CascadeApp::s_pTheApp->Post([window, copy] {
        // A shape still on its way when the desktop was given up is dropped.
        if (window->m_bDesktopShown)
            window->m_localPointer.SetShape(*copy);
    });
}

void TrevaloWindow::placeLocalPointer(const CascadeDims& source)
{
    m_localPointer.SetPicture(source, m_scalerOutputRect);
    m_localPointer.MoveTo(u32MouseX, u32MouseY);
}

void TrevaloWindow::releaseScaler()
{
    if (m_scaler.IsOpen())
        m_scaler.Close();
    if (m_pScalerVRAM)
        m_scaler.FreeScalerVRAM(m_pScalerVRAM);
    m_pScalerVRAM = nullptr;
    m_bDesktopShown = false;
    // The server's pointer goes with its picture, so that none floats over the picker.
    m_localPointer.SetShape(CursorShape {});
}
