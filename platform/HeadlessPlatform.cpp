/*
 * Plays a display, its window and its input in memory, and records what was shown so that it can
 * be read back. A window style has to be applied before InitDisplay, and surfaces and presenting
 * need the display InitDisplay makes. Present copies from the primary surface to FScreen, which
 * SaveScreenPNG encodes. Input passes through FInput, whose translated events are moved to FEvents
 * before one is pushed or polled, so events keep the order they came in.
 */
#include "platform/HeadlessPlatform.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting on entry undoes the inversion on return, so the result for one piece can be passed
    // as crc to go on with the next.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBE32(out, uint32_t(data.size()));
    // The checksum covers the type and the data but not the length, so it starts here. An index is
    // kept because the inserts may move the buffer.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

// A 24-bit PNG of the surface, its image data in stored (uncompressed)
// deflate blocks: no compression library is needed for test pictures.
std::vector<uint8_t> EncodePNG(const TPlatformSurface& s)
{
    const TPixelFormat& f = s.GetPixelFormat();
    auto expand = [](uint32_t pixel, uint32_t mask) -> uint8_t {
        uint32_t bits = TPixelFormat::MaskBits(mask);
        if (bits == 0)
            return 0;
        uint32_t v = (pixel & mask) >> TPixelFormat::MaskShift(mask);
        if (bits >= 8)
            return uint8_t(v >> (bits - 8));
        // Replicate the high bits into the low ones, so that full becomes 255.
        uint32_t out = v << (8 - bits);
        // Five bits of 22 give 176, then 176 >> 5 adds 5: 181. Full 31 gives 248 | 7 = 255. Narrow
        // masks go round several times until all eight bits are filled.
        for (uint32_t shift = bits; shift < 8; shift += bits)
            out |= (v << (8 - bits)) >> shift;
        return uint8_t(out);
    };
    std::vector<uint8_t> raw;
    raw.reserve(size_t(s.Height()) * (size_t(s.Width()) * 3 + 1));
    for (int32_t y = 0; y < s.Height(); ++y) {
        // Each row starts with its filter type; 0 means the bytes follow unchanged. The reserve
        // above counts this extra byte.
        raw.push_back(0);
        for (int32_t x = 0; x < s.Width(); ++x) {
            uint32_t p = s.Pixel(x, y);
            raw.push_back(expand(p, f.RedMask));
            raw.push_back(expand(p, f.GreenMask));
            raw.push_back(expand(p, f.BlueMask));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, the
    // second marked last. The length goes low byte first, followed by its complement: 4465 is 71
    // 11 8E EE in hex. Testing at the end writes a final block even for no data.
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The zlib stream ends with the Adler-32 of the unpacked bytes, high byte first, unlike the
    // block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, uint32_t(s.Width()));
    PutBE32(ihdr, uint32_t(s.Height()));
    // Eight bits a channel, RGB without alpha or palette, the standard compression and filter
    // methods, no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace

THeadlessPlatform::THeadlessPlatform() = default;

bool THeadlessPlatform::ApplyWindowStyle(const TWindowStyle& style, std::string& errorText)
{
    errorText.clear();
    // A refused style leaves the window as it was.
    if (style.ClientWidth < 1 || style.ClientHeight < 1) {
        errorText = "Bad window size";
        return false;
    }
    FWindow = style;
    return true;
}

void THeadlessPlatform::SetWindowIcon(const TWindowIcon& icon)
{
    // An icon whose pixel count doesn't match its size is ignored and the earlier one stays.
    // Widening before the product keeps it from overflowing 32 bits.
    if (icon.Width > 0 && icon.Height > 0 && icon.Pixels.size() == size_t(icon.Width) * size_t(icon.Height))
        FIcon = icon;
}

void THeadlessPlatform::MoveWindow(int32_t x, int32_t y)
{
    if (FWindow) {
        FWindow->X = x;
        FWindow->Y = y;
    }
    FInput.Window(TEventKind::Move, x, y);
}

TRect THeadlessPlatform::ClientScreenRect() const
{
    if (!FWindow)
        return {};
    if (FWindow->FullScreen)
        return {0, 0, FWindow->ClientWidth, FWindow->ClientHeight};
    return {FWindow->X, FWindow->Y, FWindow->X + FWindow->ClientWidth, FWindow->Y + FWindow->ClientHeight};
}

TPixelFormat THeadlessPlatform::FormatForDepth(int32_t bitsPerPixel) const
{
    if (bitsPerPixel == 16)
        return FUse555 ? PixelFormat555() : PixelFormat565();
    if (bitsPerPixel == 32)
        return PixelFormat32();
    return {};
}

bool THeadlessPlatform::InitDisplay(const TDisplayParams& params, std::string& errorText)
{
    // The old display goes before anything is checked, so a failed call leaves no primary surface.
    // FScreen is kept, and still holds the last picture.
    FreeDisplay();
    errorText.clear();
    if (!FWindow) {
        errorText = "No window";
        return false;
    }
    // A window takes the desktop's depth: asking for 16 bits on a 32-bit desktop gives 32.
    int32_t depth = params.FullScreen ? params.BitsPerPixel : FDesktopDepth;
    TPixelFormat format = FormatForDepth(depth);
    if (format.BitsPerPixel == 0 || FRefusedDepths.count(depth)) {
        errorText = "Unsupported display mode " + std::to_string(params.Width) + "x" + std::to_string(params.Height) +
                    "x" + std::to_string(depth);
        return false;
    }
    if (params.Width < 1 || params.Height < 1 || params.Width > 16384 || params.Height > 16384) {
        errorText = "Unsupported display size";
        return false;
    }
    FFullScreen = params.FullScreen;
    FPrimary = std::make_shared<TPlatformSurface>(params.Width, params.Height, format);
    FScreen = std::make_shared<TPlatformSurface>(params.Width, params.Height, format);
    if (FFullScreen) {
        FBack = std::make_shared<TPlatformSurface>(params.Width, params.Height, format);
        FClipList.clear();
        FClipChanged = false;
    } else {
        FClipList = {TRect{0, 0, params.Width, params.Height}};
        // Makes the first IsClipListChanged report the new list.
        FClipChanged = true;
    }
    return true;
}

void THeadlessPlatform::FreeDisplay()
{
    FPrimary.reset();
    FBack.reset();
    FFullScreen = false;
    FClipList.clear();
    FClipChanged = false;
}

TPixelFormat THeadlessPlatform::GetPixelFormat() const
{
    return FPrimary ? FPrimary->GetPixelFormat() : TPixelFormat{};
}

PPlatformSurface THeadlessPlatform::CreateSurface(int32_t width, int32_t height)
{
    if (!FPrimary || width < 1 || height < 1 || width > 16384 || height > 16384)
        return nullptr;
    // 0 refuses, a positive count runs down with each surface made, and a negative one sets no
    // limit.
    if (FSurfacesLeft == 0)
        return nullptr;
    if (FSurfacesLeft > 0)
        --FSurfacesLeft;
    return std::make_shared<TPlatformSurface>(width, height, FPrimary->GetPixelFormat());
}

bool THeadlessPlatform::Present(const TRects& rects)
{
    if (!FPrimary || FPrimary->IsLost())
        return false;
    // Recorded as asked for, before the clipping below.
    FPresented.push_back(rects);
    // Works on a copy: a rectangle from -5 to 10 is cut to 0 to 10, and one wholly outside ends up
    // empty and is skipped. Both surfaces have the same size and format, so the coordinates serve
    // for both.
    for (TRect r : rects) {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, FPrimary->Width());
        r.Bottom = std::min(r.Bottom, FPrimary->Height());
        if (r.Right > r.Left && r.Bottom > r.Top)
            FScreen->BltFast(r.Left, r.Top, *FPrimary, &r);
    }
    return true;
}

bool THeadlessPlatform::RestoreSurfaces()
{
    if (!FPrimary)
        return false;
    FPrimary->Restore();
    if (FBack)
        FBack->Restore();
    return true;
}

// Makes Present fail until the surfaces are restored. Those handed out by CreateSurface aren't
// tracked here and stay as they are.
void THeadlessPlatform::LoseSurfaces()
{
    if (FPrimary)
        FPrimary->SetLost(true);
    if (FBack)
        FBack->SetLost(true);
}

bool THeadlessPlatform::HasClipper() const
{
    return FPrimary && !FFullScreen;
}

// Asking clears the flag, so a change is reported once; in full screen it is dropped unreported.
bool THeadlessPlatform::IsClipListChanged()
{
    bool changed = FClipChanged && HasClipper();
    FClipChanged = false;
    return changed;
}

TRects THeadlessPlatform::GetClipList() const
{
    return HasClipper() ? FClipList : TRects();
}

void THeadlessPlatform::SetClipList(const TRects& rects)
{
    FClipList = rects;
    FClipChanged = true;
}

void THeadlessPlatform::TakeTranslated()
{
    for (const TPlatformEvent& e : FInput.Out)
        FEvents.push_back(e);
    FInput.Out.clear();
}

// Input translated earlier is queued first, or this event would overtake it.
void THeadlessPlatform::PushEvent(const TPlatformEvent& event)
{
    TakeTranslated();
    FEvents.push_back(event);
}

size_t THeadlessPlatform::PendingEvents() const
{
    return FEvents.size() + FInput.Out.size();
}

bool THeadlessPlatform::PollEvent(TPlatformEvent& event)
{
    TakeTranslated();
    if (FEvents.empty())
        return false;
    event = FEvents.front();
    FEvents.pop_front();
    return true;
}

bool THeadlessPlatform::WaitEvent(TPlatformEvent& event, uint32_t timeoutMs)
{
    if (PollEvent(event))
        return true;
    // Nothing can arrive while the caller waits: the whole time passes, as
    // a real display's wait for an event that never comes.
    AdvanceTicks(timeoutMs);
    return false;
}

void THeadlessPlatform::PostUserMessage(uint32_t message)
{
    TakeTranslated();
    FInput.User(message);
    TakeTranslated();
}

void THeadlessPlatform::ShowErrorBox(const std::string& caption, const std::string& text)
{
    FMessageBoxes.push_back({caption, text, LayoutMessageBox(text)});
}

void THeadlessPlatform::ShowProgress(const TProgressInfo& info)
{
    FProgressShown = true;
    FProgress.push_back(info);
}

bool THeadlessPlatform::SetClipboardText(const std::string& text)
{
    if (FClipboardFails)
        return false;
    // Reached only on success, so a failed call keeps the earlier text. The flag tells an empty
    // text from no text at all.
    FClipboard = text;
    FClipboardHasText = true;
    return true;
}

bool THeadlessPlatform::GetClipboardText(std::string& text)
{
    if (FClipboardFails || !FClipboardHasText)
        return false;
    text = FClipboard;
    return true;
}

// Keeps the address for the caller to inspect; nothing is opened.
bool THeadlessPlatform::OpenCheckedAddress(const std::string& address)
{
    FOpened.push_back(address);
    return true;
}

void THeadlessPlatform::SaveScreenPNG(const std::string& path) const
{
    // FScreen outlasts FreeDisplay, so the last picture can still be saved after the display is
    // gone.
    if (!FScreen)
        throw StandardException("[THeadlessPlatform.SaveScreenPNG] No screen");
    std::vector<uint8_t> png = EncodePNG(*FScreen);
    WriteFileAtomic(path, png.data(), png.size());
}
