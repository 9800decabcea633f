// The image-build scripts.
#include "graphics/PNGMorf.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/JpegPNG.h"

#include <numbers>
#include <optional>

namespace {

// A plain char pointer, so sums that start with it need a std::string as the next operand.
const char* const ScriptTag = "[TPNGMorf.RunScript] ";

// Including the =" in the search keeps color from matching colorvalue. The search is
// case-sensitive and takes no blanks around the equals sign, and it also matches a longer key that
// ends in this one.
bool HasValue(const std::string& line, const std::string& key) { return line.find(key + "=\"") != std::string::npos; }

// A number as TextToInt reads it, which must be the whole text and in range.
int32_t StrictInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryTextToInt(text, value))
        throw StandardException("'" + text + "' is not a valid integer value");
    return value;
}

int32_t Number(const std::string& line, const std::string& key) { return StrictInt(GetQuotedValue(line, key)); }

// The default stands in for a missing key only; a key that is present with a bad number still
// throws.
int32_t Number(const std::string& line, const std::string& key, int32_t missing)
{
    return HasValue(line, key) ? Number(line, key) : missing;
}

uint8_t ByteValue(const std::string& text)
{
    const int32_t value = StrictInt(text);
    // Tested before the cast, which would otherwise turn 256 into 0.
    if (value < 0 || value > 255)
        throw StandardException(ScriptTag + std::string("Value out of range 0..255: '") + text + "'");
    return static_cast<uint8_t>(value);
}

uint8_t Byte(const std::string& line, const std::string& key, uint8_t missing)
{
    return HasValue(line, key) ? ByteValue(GetQuotedValue(line, key)) : missing;
}

// The blank-separated words of a value; exactly count of them.
std::vector<std::string> Words(const std::string& value, size_t count)
{
    // The result has exactly count entries, so callers may index it without a test. Too few words
    // leave empty entries at the end for the number readers to judge, and surplus words throw.
    // Only blanks separate words, not tabs.
    std::vector<std::string> words;
    size_t pos = 0;
    while (words.size() < count) {
        while (pos < value.size() && value[pos] == ' ')
            ++pos;
        const size_t end = value.find(' ', pos);
        words.push_back(value.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? value.size() : end;
    }
    while (pos < value.size() && value[pos] == ' ')
        ++pos;
    if (pos < value.size())
        throw StandardException("'" + value + "' is not a valid integer value");
    return words;
}

// Both parts have to be on the same line, but neither their order nor their distance is tested. A
// tag spread over several lines is therefore not recognised.
bool HasTag(const std::string& line, const char* open, const char* close)
{
    return line.find(open) != std::string::npos && line.find(close) != std::string::npos;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Running one step past the last character emits a final line that has no line break.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // Skipping the second half of a CR LF pair keeps it from producing an empty line: "a",
            // CR, LF, "b" gives two lines.
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

// The sides stay 64-bit until they are checked, because AddImage computes them from rectangle
// edges whose distance can exceed 32 bits. The canvas starts without alpha; CopyAlpha adds a plane
// when a picture brings one.
TPngImage BlackCanvas(int64_t width, int64_t height)
{
    if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide)
        throw StandardException(ScriptTag + std::string("Wrong picture size ") + std::to_string(width) + " x " +
                                std::to_string(height));
    TPngImage image;
    image.Width = static_cast<int32_t>(width);
    image.Height = static_cast<int32_t>(height);
    image.ColorType = PngRgb;
    image.Rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    return image;
}

long double Radians(int32_t degrees) { return degrees * std::numbers::pi_v<long double> / 180; }

// One run of a script: the canvas (read from the shared stream when the
// script works on it before making one), the copy it finally stores, and the
// script's variables.
class TScriptRun {
public:
    // Keeps references only, so the folder and the stream must outlive the run.
    TScriptRun(TFileFolder& folder, TMemoryStream& canvasStream) : m_folder(folder), m_stream(canvasStream) {}

    void Line(const std::string& line);
    // Stores the result and leaves the canvas in the shared stream.
    void Finish();

private:
    TPngImage& Canvas();
    void SetCanvas(TPngImage image);
    void Operation(TPngImage image);
    void AutoImage(const std::string& line);
    void AddImage(const std::string& line);
    void CropImage(const std::string& line);

    TFileFolder& m_folder;
    TMemoryStream& m_stream;
    std::optional<TPngImage> m_canvas; // decoded or made by this script
    // Tells Finish whether the shared stream has to be rewritten.
    bool m_canvasChanged = false;
    // The canvas as it was after the last drawing or picture operation. AutoImage does not set it,
    // so a script that only declares a canvas has no result.
    std::optional<TPngImage> m_copy;
    std::string m_outName;
    bool m_autoSize = false;
    // True until the first AddImage of the run and not set again, even if another AutoImage makes
    // a new canvas.
    bool m_first = true;
    // The size last set by AutoImage, an autosized AddImage or ScaleImage. It supplies missing
    // values for later lines; Canvas() and CropImage do not update it.
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Outlives its line: CropImage takes the edges it is not given from here.
    TRect m_srcRect;
};

// Decodes the shared stream on first use only, so a script that makes its own canvas first never
// needs a picture in there. Decoding alone does not count as a change.
TPngImage& TScriptRun::Canvas()
{
    if (!m_canvas) {
        TPngImage image;
        std::string error;
        m_stream.Seek(0);
        if (DecodePng(m_stream.Memory(), m_stream.Size(), image, error) != TCodecResult::Ok)
            throw StandardException(ScriptTag + (error.empty() ? std::string("No picture to work on") : error));
        m_canvas = std::move(image);
    }
    return *m_canvas;
}

void TScriptRun::SetCanvas(TPngImage image)
{
    m_canvas = std::move(image);
    m_canvasChanged = true;
}

// The new picture was computed from Canvas() before this call, so the old canvas can be replaced
// here.
void TScriptRun::Operation(TPngImage image)
{
    SetCanvas(std::move(image));
    m_copy = *m_canvas;
}

void TScriptRun::Line(const std::string& line)
{
    // These tests are separate ifs, so several tags on one line all run, in the order of this code
    // and not of the text, and they read their values from the same whole line.
    if (HasTag(line, "<AutoImage ", ">"))
        AutoImage(line);
    if (HasTag(line, "<AddImage ", "/>"))
        AddImage(line);
    if (line.find("<FlipImageHorizontal/>") != std::string::npos)
        Operation(TPNGMorf::FlipHorizontal(Canvas()));
    if (line.find("<FlipImageVertical/>") != std::string::npos)
        Operation(TPNGMorf::FlipVertical(Canvas()));
    if (HasTag(line, "<ImageHueChange ", "/>"))
        Operation(TPNGMorf::ImageHueChange(Canvas(), Number(line, "hue", 0), Number(line, "lightness", 0),
                                           Number(line, "saturation", 0)));
    if (HasTag(line, "<RotateImage ", "/>")) {
        const int32_t x = Number(line, "x", m_width / 2);
        const int32_t y = Number(line, "y", m_height / 2);
        Operation(TPNGMorf::RotateImage(Canvas(), x, y, Radians(Number(line, "angle", 0))));
    }
    if (HasTag(line, "<ScaleImage ", "/>")) {
        // The new size is remembered first; a side that is not given keeps its last value and is
        // not adjusted in proportion.
        m_width = Number(line, "width", m_width);
        m_height = Number(line, "height", m_height);
        Operation(TPNGMorf::ScaleImage(Canvas(), m_width, m_height));
    }
    if (HasTag(line, "<CropImage ", "/>"))
        CropImage(line);
}

void TScriptRun::AutoImage(const std::string& line)
{
    m_outName = GetQuotedValue(line, "name");
    m_autoSize = SameTextAscii(GetQuotedValue(line, "autosize"), "true");
    // With autosize the size is not known yet; the next AddImage makes the canvas.
    if (m_autoSize)
        return;
    m_width = Number(line, "width");
    m_height = Number(line, "height");
    SetCanvas(BlackCanvas(m_width, m_height));
}

void TScriptRun::AddImage(const std::string& line)
{
    const std::string name = GetQuotedValue(line, "name");
    TMemoryStream* entry = m_folder.IndexOf(name) < 0 ? nullptr : m_folder.EntryStream(name);
    if (!entry)
        throw StandardException("File " + name + " does not exist in File Folder!");
    TPngImage picture;
    std::string error;
    if (DecodePng(entry->Memory(), entry->Size(), picture, error) != TCodecResult::Ok)
        throw StandardException(ScriptTag + name + ": " + (error.empty() ? std::string("No picture") : error));

    int32_t left = Number(line, "left");
    int32_t top = Number(line, "top");
    // The edges are inclusive, as TPNGMorf::AddImage expects: a picture 100 wide gets Right 99.
    m_srcRect = {0, 0, picture.Width - 1, picture.Height - 1};
    if (HasValue(line, "srcrect")) {
        const auto w = Words(GetQuotedValue(line, "srcrect"), 4);
        m_srcRect = {StrictInt(w[0]), StrictInt(w[1]), StrictInt(w[2]), StrictInt(w[3])};
        // Equal edges are valid and select a single column or row.
        if (m_srcRect.Right < m_srcRect.Left || m_srcRect.Bottom < m_srcRect.Top)
            throw StandardException(ScriptTag + std::string("Wrong source rectangle in \"") + line + "\"");
    }
    if (m_autoSize) {
        // The canvas becomes exactly as large as the chosen part, so the part goes to its corner.
        // The line's left and top have still been read and must be valid numbers.
        left = 0;
        top = 0;
        const int64_t width = int64_t{m_srcRect.Right} - m_srcRect.Left + 1;
        const int64_t height = int64_t{m_srcRect.Bottom} - m_srcRect.Top + 1;
        SetCanvas(BlackCanvas(width, height));
        m_width = static_cast<int32_t>(width);
        m_height = static_cast<int32_t>(height);
    }
    const uint8_t colorLevel = Byte(line, "colorvalue", 0);
    uint32_t color = 0x00FFFFFF;
    if (HasValue(line, "color")) {
        const auto w = Words(GetQuotedValue(line, "color"), 3);
        // The first word goes into the low byte, which tints the first colour byte: "255 128 0"
        // gives 0x0080FF.
        color = ByteValue(w[0]) | ByteValue(w[1]) << 8 | ByteValue(w[2]) << 16;
    }
    const uint8_t alpha = Byte(line, "alfa", 255);

    // Fetched after the autosize step, which may have replaced the canvas.
    TPngImage& canvas = Canvas();
    if (!HasValue(line, "Rotate")) {
        TPNGMorf::AddImage(picture, canvas, left, top, alpha, m_srcRect, color, colorLevel, m_first);
        TPNGMorf::CopyAlpha(picture, canvas, left, top, m_srcRect, m_first, alpha);
    } else {
        // Turns the picture about its own middle before placing it. The size does not change, so
        // the source rectangle still fits. In this branch alfa affects only the alpha plane, and
        // colorvalue is not applied.
        const TPngImage turned =
            TPNGMorf::RotateImage(picture, picture.Width / 2, picture.Height / 2, Radians(Number(line, "Rotate")));
        TPNGMorf::AddImage(turned, canvas, left, top, 255, m_srcRect, color, 0, m_first);
        TPNGMorf::CopyAlpha(turned, canvas, left, top, m_srcRect, m_first, alpha);
    }
    // The drawing went through a reference and not through SetCanvas, so the change is recorded
    // here.
    m_canvasChanged = true;
    m_autoSize = false;
    m_first = false;
    m_copy = canvas;
}

void TScriptRun::CropImage(const std::string& line)
{
    // Left and Top come first because width and height are added to them. Left 10 and width 50
    // give Right 60, the exclusive edge that TPNGMorf::CropImage expects. Without a width, Right
    // keeps its old position even if Left moves.
    m_srcRect.Left = Number(line, "left", m_srcRect.Left);
    m_srcRect.Top = Number(line, "top", m_srcRect.Top);
    if (HasValue(line, "width"))
        m_srcRect.Right = static_cast<int32_t>(int64_t{Number(line, "width")} + m_srcRect.Left);
    if (HasValue(line, "height"))
        m_srcRect.Bottom = static_cast<int32_t>(int64_t{Number(line, "height")} + m_srcRect.Top);
    Operation(TPNGMorf::CropImage(Canvas(), m_srcRect));
}

void TScriptRun::Finish()
{
    if (!m_copy)
        throw StandardException(ScriptTag + std::string("The script \"") + m_outName + "\" makes no picture");
    TMemoryStream result;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodePng(*m_copy, bytes, error, InstallPngLevel))
        throw StandardException(ScriptTag + error);
    result.Write(bytes.data(), bytes.size());
    m_folder.AddFile(m_outName + ".pNg", 2, result);
    // An unchanged canvas is not encoded again, and the stream keeps its bytes. The flag is set
    // only once m_canvas holds a picture, so it can be dereferenced here.
    if (m_canvasChanged) {
        if (!EncodePng(*m_canvas, bytes, error, InstallPngLevel))
            throw StandardException(ScriptTag + error);
        m_stream.Clear();
        m_stream.Write(bytes.data(), bytes.size());
    }
    m_stream.Seek(0);
}

} // namespace

void TPNGMorf::RunScript(TMemoryStream& Script, TFileFolder& Folder, TMemoryStream& Canvas)
{
    Script.Seek(0);
    TScriptRun run(Folder, Canvas);
    // A line that throws ends the run before Finish, so no result is stored and the contents of
    // Canvas are not rewritten. After a full run Canvas holds the picture on which a later script
    // can go on working.
    for (const std::string& line : SplitLines(Script.View()))
        run.Line(line);
    run.Finish();
}
