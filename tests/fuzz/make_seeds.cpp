// Writes the seed corpora of the fuzz targets, one folder per target under the given root,
// from the kinds of streams and files the unit tests use: each encoding and message type, the
// set-up outcomes, typical command lines, stored passwords and a settings file.
// Usage: trevalo_fuzz_seeds <corpus root>
#include "fake_server.h"
#include "rfb_stream.h"
#include "tight_stream.h"
#include "vncauth.h"
#include "zrle_stream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::TightEncoder;
using rfbtest::UpdateBuilder;
using rfbtest::ZrleEncoder;
using rfbtest::ZrleTiles;

namespace {

std::filesystem::path root;

void writeSeed(const char* target, const std::string& name, const std::string& bytes)
{
    const std::filesystem::path folder = root / target;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

std::string bytesOf(const RfbStream& s)
{
    return std::string(s.bytes.begin(), s.bytes.end());
}

// A picture with something in every row and column, as the decoder tests use.
Picture varied(int w, int h)
{
    Picture pic(w, h, 0x1111);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 7 == 0)
                pic.at(x, y) = 0x2222;
    pic.fill({ w / 4, h / 3, w / 3, h / 4 }, 0x3333);
    return pic;
}

// The server-messages input: framebuffer size and row padding, then the stream.
void serverMessages(const std::string& name, int w, int h, int padding, const RfbStream& s)
{
    writeSeed("server_messages", name,
        be16(w) + be16(h) + std::string(1, static_cast<char>(padding)) + bytesOf(s));
}

void serverMessageSeeds()
{
    constexpr int w = 40, h = 20;
    const Picture pic = varied(w, h);
    const Box all { 0, 0, w, h };
    serverMessages("raw", w, h, 24, UpdateBuilder().raw(pic, all).message());
    serverMessages("rre", w, h, 24, UpdateBuilder().rre(pic, all).message());
    serverMessages("corre", w, h, 24, UpdateBuilder().corre(pic, all, 10).message());
    serverMessages("hextile", w, h, 24, UpdateBuilder().hextile(pic, all).message());
    serverMessages("copyrect", w, h, 0, UpdateBuilder().copyRect({ 5, 3, 20, 10 }, 0, 0).message());
    serverMessages("mixed", w, h, 8,
        UpdateBuilder()
            .raw(pic, { 0, 0, w, 4 })
            .rre(pic, { 0, 4, 20, 8 })
            .corre(pic, { 20, 4, 20, 8 }, 10)
            .hextile(pic, { 0, 12, w, 8 })
            .copyRect({ 30, 0, 10, 2 }, 0, 0)
            .message());

    RfbStream others;
    others.u8(rfbSetColourMapEntries).u8(0).u16(0).u16(2); // type, padding, first, count
    others.u16(1).u16(2).u16(3).u16(65535).u16(0).u16(0); // two entries
    others.u8(rfbBell);
    others.u8(rfbServerCutText).u8(0).u16(0).u32(5).u8('h').u8('e').u8('l').u8('l').u8('o');
    others.append(UpdateBuilder()
                      .header(2, 1, 0, 3, rfbEncodingRaw) // zero size, no payload
                      .header(0, 0, w, h, rfbEncodingSharedMemory)
                      .message());
    others.u8(7); // an unknown message type ends the stream
    serverMessages("other_messages", w, h, 3, others);

    // A Hextile edge tile 4 wide with a sub-rectangle 16 wide and high.
    UpdateBuilder edge;
    edge.header(16, 0, 20, 4, rfbEncodingHextile);
    edge.body().u8(rfbHextileBackgroundSpecified | rfbHextileAnySubrects).pixel(0x1234).u8(1);
    edge.body().u8(0x00).u8(0xFF);
    edge.body().u8(rfbHextileForegroundSpecified | rfbHextileAnySubrects).pixel(0x4321).u8(1);
    edge.body().u8(0x00).u8(0xFF);
    serverMessages("hextile_edge", w, h, 12, edge.message());

    serverMessages(
        "rect_wraps", w, h, 0, UpdateBuilder().header(65535, 0, 2, 1, rfbEncodingRaw).message());

    // Two ZRLE rectangles through one zlib stream.
    ZrleEncoder encoder;
    UpdateBuilder zrle;
    encoder.rect(zrle, pic, { 0, 0, w, h / 2 });
    encoder.rect(zrle, pic, { 0, h / 2, w, h - h / 2 }, ZrleTiles::PackedPalette);
    serverMessages("zrle", w, h, 4, zrle.message());

    // Tight: a fill, a palette rectangle through stream 1, a JPEG, then LastRect.
    TightEncoder tight;
    UpdateBuilder tightUpdate;
    tight.fill(tightUpdate, { 0, 0, w, h }, 0x1234);
    tight.basic(tightUpdate, pic, { 0, 0, w, h / 2 }, rfbtest::TightFilter::Palette, 1);
    TightEncoder::jpeg(tightUpdate, pic, { 0, h / 2, w, h - h / 2 }, 75);
    tightUpdate.header(0, 0, 0, 0, rfbEncodingLastRect);
    serverMessages("tight", w, h, 4, tightUpdate.message());

    // A smaller desktop, drawn into at once; then a cursor shape of 3 x 2.
    UpdateBuilder resize;
    resize.header(0, 0, 20, 10, rfbEncodingNewFBSize).raw(pic, { 0, 0, 20, 10 });
    resize.header(1, 1, 3, 2, rfbEncodingRichCursor);
    for (int i = 0; i < 6; ++i)
        resize.body().pixel(0x1234);
    resize.body().u8(0xA0).u8(0xE0);
    serverMessages("desktop_size_and_cursor", w, h, 2, resize.message());
}

// The ZRLE input: framebuffer size and row padding, then the inflated tiles of the whole of pic.
void zrleTiles(const std::string& name, const Picture& pic, int padding, ZrleTiles tiles)
{
    const Box all { 0, 0, pic.w, pic.h };
    writeSeed("zrle", name,
        std::string {
            static_cast<char>(pic.w), static_cast<char>(pic.h), static_cast<char>(padding) }
            + bytesOf(ZrleEncoder::tileData(pic, all, tiles)));
}

void zrleSeeds()
{
    // 70 x 66: four tiles, the right and bottom ones 6 and 2 pixels wide.
    const Picture pic = varied(70, 66);
    zrleTiles("smallest", pic, 3, ZrleTiles::Smallest);
    zrleTiles("raw", varied(9, 5), 0, ZrleTiles::Raw);
    zrleTiles("packed_palette", pic, 1, ZrleTiles::PackedPalette);
    zrleTiles("plain_rle", pic, 0, ZrleTiles::PlainRle);
    zrleTiles("palette_rle", pic, 5, ZrleTiles::PaletteRle);
}

// One rectangle of the Tight input: its box and control byte, then what follows them there.
std::string tightRect(Box b, unsigned control, const RfbStream& rest)
{
    return std::string { static_cast<char>(b.x), static_cast<char>(b.y), static_cast<char>(b.w),
        static_cast<char>(b.h), static_cast<char>(control) }
    + bytesOf(rest);
}

// A Tight input's filtered data or JPEG data with its 2-byte length in front.
RfbStream withLength(const RfbStream& data)
{
    return RfbStream().u16(static_cast<unsigned>(data.size())).append(data);
}

void tightSeeds()
{
    const Picture pic = varied(40, 24);
    const std::string size { 40, 24, 3 };
    RfbStream copy;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            copy.pixel(pic.at(x, y));
    RfbStream indices;
    for (int i = 0; i < 16 * 8; ++i)
        indices.u8(i % 3);
    RfbStream palette = RfbStream().u8(1).u8(2).pixel(0x1111).pixel(0x2222).pixel(0x3333);
    writeSeed("tight", "basic_filters",
        size + tightRect({ 0, 0, 16, 8 }, 0x00, withLength(copy))
            + tightRect({ 16, 0, 16, 8 }, 0x50, palette.append(withLength(indices)))
            + tightRect({ 0, 8, 16, 8 }, 0x62, RfbStream().u8(2).append(withLength(copy)))
            + tightRect({ 16, 8, 16, 8 }, 0x73,
                RfbStream().u8(1).u8(1).pixel(1).pixel(2).append(
                    withLength(RfbStream().u16(0xA55A).u16(0x0FF0).u16(0x1234).u16(0xFFFF)))));
    writeSeed("tight", "fill_and_jpeg",
        size + tightRect({ 0, 0, 40, 24 }, 0x8F, RfbStream().pixel(0x4321))
            + tightRect(
                { 4, 4, 16, 8 }, 0x90, withLength(rfbtest::jpegOf(pic, { 0, 0, 16, 8 }, 80))));
}

// The set-up input: the settings byte, then the stream.
void setup(const std::string& name, char settings, const std::string& stream)
{
    writeSeed("connection_setup", name, std::string(1, settings) + stream);
}

void connectionSetupSeeds()
{
    const std::string init = serverInit(64, 48, 4) + "desk";
    const std::string challenge(16, '\x5a');
    setup("no_auth_38", 0, std::string("RFB 003.008\n") + be32(rfbNoAuth) + init);
    setup("vnc_auth_stored", 0,
        std::string("RFB 003.003\n") + be32(rfbVncAuth) + challenge + be32(rfbVncAuthOK) + init);
    setup("vnc_auth_file_not_shared", 2 | 4,
        std::string("RFB 003.003\n") + be32(rfbVncAuth) + challenge + be32(rfbVncAuthOK) + init);
    setup("vnc_auth_failed", 0,
        std::string("RFB 003.007\n") + be32(rfbVncAuth) + challenge + be32(rfbVncAuthFailed));
    setup("vnc_auth_too_many", 0,
        std::string("RFB 003.003\n") + be32(rfbVncAuth) + challenge + be32(rfbVncAuthTooMany));
    setup("vnc_auth_unknown_result", 0,
        std::string("RFB 003.003\n") + be32(rfbVncAuth) + challenge + be32(7));
    setup("connection_failed", 0,
        std::string("RFB 003.003\n") + be32(rfbConnFailed) + be32(12) + "Server full.");
    setup("old_scheme", 0, std::string("RFB 003.002\n") + be32(rfbVncAuth));
    setup("old_no_auth_listen", 1, std::string("RFB 003.002\n") + be32(rfbNoAuth) + init);
    setup("version_4_1", 0, std::string("RFB 004.001\n") + be32(rfbNoAuth) + init);
    setup("unknown_scheme", 0, std::string("RFB 003.003\n") + be32(16));
    setup("not_vnc", 0, std::string("HTTP/1.1 200"));
    // Speaking 3.8 from the start (settings bit 8): the security list, and VeNCrypt up to the
    // server's first TLS record, which the client reads next.
    const std::string v38 = "RFB 003.008\n";
    setup("list_38_vnc_auth", 8, v38 + "\x02\x01\x02" + challenge + be32(rfbVncAuthOK) + init);
    setup("list_38_none", 8, v38 + std::string("\x01\x01", 2) + be32(rfbVncAuthOK) + init);
    setup("list_38_failed", 8, v38 + std::string(1, '\0') + be32(6) + "No way");
    const std::string vencrypt = v38 + "\x01\x13" + std::string("\x00\x02\x00", 3);
    setup("vencrypt_tls_vnc", 8 | 16,
        vencrypt + "\x02" + be32(258) + be32(262) + "\x01"
            + std::string("\x16\x03\x03\x00\x04\x0e\x00\x00\x00", 9));
    setup("vencrypt_unspoken", 8, vencrypt + "\x01" + be32(256));
}

void commandLine(const std::string& name, const std::vector<std::string>& entries)
{
    std::string joined;
    for (const std::string& entry : entries)
        joined += (joined.empty() ? "" : std::string(1, '\0')) + entry;
    writeSeed("process_args", name, joined);
}

void processArgsSeeds()
{
    commandLine("plain", { "server:1" });
    commandLine("options", { "-shared", "-passwd", "/tmp/p", "-depth", "8", "server:5905" });
    commandLine("encodings",
        { "-hextile", "-raw", "-copyrect", "-rre", "-corre", "-norre", "-nocorre", "-nohextile",
            "-nocopyrect", "host:99" });
    commandLine("numbers",
        { "-period", "20", "-delay", "-5", "-kdelay", " 10", "-krate", "x", "-shmid", "3",
            "-pnmcache", "4k", "10.0.0.7:100" });
    commandLine("flags",
        { "-bgr233", "-owncmap", "-truecolour", "-outlinesolid", "-debug", "-display", ":0",
            "-pnmfifo", "/tmp/f", "h:0" });
    commandLine("listen", { "-listen", "-shared", "server:0" });
    commandLine("listen_last", { "-listen" });
    commandLine("keymap", { "-m", "MythTV", "server:0" });
    commandLine("missing_argument", { "-depth" });
    commandLine("unknown_option", { "-bogus", "server:1" });
    commandLine("two_servers", { "a:1", "b:2" });
    commandLine("no_colon", { "server" });
}

void passwordSeeds()
{
    char text[vncPasswdTextSize];
    vncEncryptPasswdToString("secret", text);
    writeSeed("password", "text_form", text);
    writeSeed("password", "text_form_variants", "0x1F 0XaB  00 ff\t12\n34 5 -6 7");
    writeSeed("password", "text_form_short", "1 2 3");
    unsigned char stored[2 * vncPasswdLength];
    vncEncryptPasswd("fullctl", stored);
    vncEncryptPasswd("viewonly", stored + vncPasswdLength);
    const std::string file(reinterpret_cast<char*>(stored), sizeof stored);
    writeSeed("password", "file_8", file.substr(0, 8));
    writeSeed("password", "file_12", file.substr(0, 12));
    writeSeed("password", "file_16", file);
    writeSeed("password", "file_7", file.substr(0, 7));
}

void settingsSeeds()
{
    char text[vncPasswdTextSize];
    vncEncryptPasswdToString("pass1234", text);
    const std::string section = std::string("[") + TREVALO_APP_ID + "]\n";
    writeSeed("settings", "servers_and_passwords",
        "# the viewer's servers\n[cascade]\nfullscreen=false\n\n" + section
            + "ServerList= host;1   other;2 a;b;3 plain\nhost;1=" + text
            + "\nother;2=1 2 3\na;b;3=" + std::string(200, 'f') + "\n");
    writeSeed("settings", "escapes", section + "ServerList=x;1\\sy;2\\t\nx;1=\\x\n");
    writeSeed("settings", "unparsable", section + "ServerList=a;1\n[unclosed\n");
    writeSeed("settings", "empty", "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    serverMessageSeeds();
    zrleSeeds();
    tightSeeds();
    connectionSetupSeeds();
    processArgsSeeds();
    passwordSeeds();
    settingsSeeds();
    return 0;
}
