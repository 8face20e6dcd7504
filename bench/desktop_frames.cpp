#include "desktop_frames.h"

#include "tight_stream.h"
#include "zrle_stream.h"

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::UpdateBuilder;

const char* encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Raw:
        return "Raw";
    case Encoding::CopyRect:
        return "CopyRect";
    case Encoding::RRE:
        return "RRE";
    case Encoding::CoRRE:
        return "CoRRE";
    case Encoding::Hextile:
        return "Hextile";
    case Encoding::ZRLE:
        return "ZRLE";
    case Encoding::TightLossless:
        return "TightLossless";
    case Encoding::TightJpeg6:
        return "TightJpeg6";
    case Encoding::TightJpeg9:
        return "TightJpeg9";
    }
    return "?";
}

uint32_t encodingNumber(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Raw:
        return rfbEncodingRaw;
    case Encoding::CopyRect:
        return rfbEncodingCopyRect;
    case Encoding::RRE:
        return rfbEncodingRRE;
    case Encoding::CoRRE:
        return rfbEncodingCoRRE;
    case Encoding::Hextile:
        return rfbEncodingHextile;
    case Encoding::ZRLE:
        return rfbEncodingZRLE;
    case Encoding::TightLossless:
    case Encoding::TightJpeg6:
    case Encoding::TightJpeg9:
        return rfbEncodingTight;
    }
    return rfbEncodingRaw;
}

rfbtest::RfbStream desktopUpdate(
    const Picture& desktop, Encoding encoding, rfbtest::WirePixels wire)
{
    UpdateBuilder update(std::move(wire));
    const Box screen { 0, 0, desktop.w, desktop.h };
    switch (encoding) {
    case Encoding::Raw:
        update.raw(desktop, screen);
        break;
    case Encoding::CopyRect:
        update.copyRect({ 0, 0, desktop.w, desktop.h - kCopyRectScroll }, 0, kCopyRectScroll);
        break;
    case Encoding::RRE:
        update.rre(desktop, screen);
        break;
    case Encoding::CoRRE:
        update.corre(desktop, screen, 48);
        break;
    case Encoding::Hextile:
        update.hextile(desktop, screen);
        break;
    case Encoding::ZRLE:
        rfbtest::ZrleEncoder().rect(update, desktop, screen);
        break;
    case Encoding::TightLossless:
        rfbtest::TightEncoder().likeAServer(update, desktop, screen);
        break;
    case Encoding::TightJpeg6:
        rfbtest::TightEncoder().likeAServer(update, desktop, screen, 6);
        break;
    case Encoding::TightJpeg9:
        rfbtest::TightEncoder().likeAServer(update, desktop, screen, 9);
        break;
    }
    return update.message();
}
