// The main window's video surface: the screen geometry and the scaler that shows the desktop.
#include "ScalerGeometry.h"
#include "TrevaloWindow.h"
#include "output_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

void printRect(const char* label, const CascadeRect& rect)
{
    printOutput("%s = (%d, %d, %d, %d)\n", label, rect.x, rect.y, int(rect.w), int(rect.h));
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

DesktopView::ShowResult TrevaloWindow::showDesktop(unsigned width, unsigned height, Framebuffer& fb)
{
    const CascadeDims source(width, height);
    printOutput("dims: %d x %d\n", int(source.w), int(source.h));

    m_desktop = source;
    u32MouseX = uint16_t(source.w / 2);
    u32MouseY = uint16_t(source.h / 2);
    sendPointer(0);

    m_nScalerBytesPerPixel = 2;
    printOutput("\nUsing kColorFormatRGB565\n");

    if (!m_scaler.Open(m_colorFormat) || !showSource(source))
        return failVideo(source);
    printOutput("Setup video scaler OK\n");
    placeLocalPointer(source);
    fb = framebufferFor(source);
    m_bDesktopShown = true;
    printOutput("OnAppInit: about to start thread\n");
    printOutput("Setting focus\n");
    SetFocus(true);
    return ShowResult::Shown;
}

bool TrevaloWindow::showSource(const CascadeDims& source)
{
    if (!m_scaler.SetSourceWindow(source, m_nScalerPitch))
        return false;
    m_nScalerRowBytes = uint32_t(m_nScalerPitch) * m_nScalerBytesPerPixel;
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

Framebuffer TrevaloWindow::framebufferFor(const CascadeDims& source) const
{
    Framebuffer fb;
    fb.v_buf = reinterpret_cast<Pixel*>(m_pScalerVRAM);
    fb.v_xsize = int(m_nScalerPitch);
    fb.v_width = std::min(int(source.w), fb.v_xsize);
    fb.v_height = int(source.h);
    return fb;
}

DesktopView::ShowResult TrevaloWindow::failVideo(const CascadeDims& source)
{
    releaseDesktop();
    printError("Could not set up the video scaler%s\n", scalerSizeProblem(source).c_str());
    if (source.w > VideoScaler::kMaxSourceSide || source.h > VideoScaler::kMaxSourceSide)
        return ShowResult::TooLarge;
    return ShowResult::Failed;
}

DesktopView::ShowResult TrevaloWindow::resizeDesktop(
    unsigned width, unsigned height, Framebuffer& fb)
{
    const CascadeDims source(width, height);
    printOutput("dims: %d x %d\n", int(source.w), int(source.h));
    // The session waits meanwhile: the old memory can go back at once.
    m_scaler.FreeScalerVRAM(m_pScalerVRAM);
    m_pScalerVRAM = nullptr;
    if (!showSource(source))
        return failVideo(source);
    m_desktop = source;
    fb = framebufferFor(source);
    u32MouseX = std::min<uint32_t>(u32MouseX, source.w - 1);
    u32MouseY = std::min<uint32_t>(u32MouseY, source.h - 1);
    placeLocalPointer(source);
    return ShowResult::Shown;
}

void TrevaloWindow::setCursorShape(const CursorShape& shape)
{
    // A shape still on its way when the desktop was given up is dropped.
    if (m_bDesktopShown)
        m_localPointer.SetShape(shape);
}

void TrevaloWindow::videoChanged(std::span<const DrawnRect> drawn)
{
    // Only what the update drew goes to the screen.
    for (const DrawnRect& rect : drawn)
        m_scaler.NotifySourceChanged(
            CascadeRect(rect.x, rect.y, uint32_t(rect.w), uint32_t(rect.h)));
}

void TrevaloWindow::connectionLost()
{
    closeOverlays();
}

void TrevaloWindow::placeLocalPointer(const CascadeDims& source)
{
    m_localPointer.SetPicture(source, m_scalerOutputRect);
    m_localPointer.MoveTo(u32MouseX, u32MouseY);
}

void TrevaloWindow::releaseDesktop()
{
    // Nothing that stands over a picture outlives it.
    if (m_menu.IsShown())
        m_menu.Close();
    if (m_scaler.IsOpen())
        m_scaler.Close();
    if (m_pScalerVRAM)
        m_scaler.FreeScalerVRAM(m_pScalerVRAM);
    m_pScalerVRAM = nullptr;
    m_bDesktopShown = false;
    // The server's pointer goes with its picture, so that none floats over the picker.
    m_localPointer.Clear();
}
