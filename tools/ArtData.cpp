/*
 * Draws SVG sources into pixel pictures and hands them to the data builder's output. ArtJobs lists
 * the work, RenderArtJob reads one source and passes its bytes to RenderSvg, and WriteRendered
 * chooses PNG or JPEG from the picture's name alone. Sources are found through paths relative to
 * the art folder, so a job means nothing without the folder it was listed from. No job list is
 * kept between calls: each caller scans the folder and reads the variants again.
 */
#include "tools/ArtData.h"

#include "tools/DataGen.h"
#include "tools/Paint.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

bool HasPictureExtension(const std::string& name)
{
    const std::string lower = AsciiLower(name);
    return lower.ends_with(".png") || lower.ends_with(".jpg");
}

// A name without a picture extension is a JPEG: the game loads every listed
// picture that does not end in "png" as one.
bool IsJpeg(const std::string& name) { return !AsciiLower(name).ends_with(".png"); }

// These deleters let unique_ptr release the library objects when Fail throws halfway through a
// render.
struct TGObjectFree {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct TSurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct TCairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

[[noreturn]] void Fail(const std::string& what, const std::string& why)
{
    throw StandardException("Cannot render \"" + what + "\": " + why);
}

void WriteRendered(const TDataOutput& out, const std::string& name, const TPngImage& image)
{
    if (!IsJpeg(name)) {
        out.WritePicture(name, image);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeJpeg(image, 95, bytes, error))
        Fail(name, error);
    out.WriteBytes(name, bytes);
}

// The picture turned a quarter clockwise: the top-left pixel goes to the top right.
TPngImage TurnedClockwise(const TPngImage& in)
{
    // The copy supplies buffers of the right size: a quarter turn keeps the pixel count, so only
    // the sides are swapped and every pixel is overwritten below.
    TPngImage out = in;
    out.Width = in.Height;
    out.Height = in.Width;
    for (int32_t y = 0; y < in.Height; ++y)
        for (int32_t x = 0; x < in.Width; ++x) {
            // In a picture 3 wide and 2 high, the top-right pixel (2, 0) goes to (1, 2), the
            // bottom right of the result.
            const int32_t nx = in.Height - 1 - y, ny = x;
            std::copy_n(in.Row(y) + x * 3, 3, out.Row(ny) + nx * 3);
            out.Alpha[size_t(ny) * out.Width + nx] = in.Alpha[size_t(y) * in.Width + x];
        }
    return out;
}

} // namespace

std::string ArtPictureName(const std::string& svgPath)
{
    // Folders are dropped here, so sources of one file name in two folders give the same picture
    // name.
    std::string name = fs::path(svgPath).filename().string();
    if (!AsciiLower(name).ends_with(".svg") || name.size() <= 4)
        throw StandardException("\"" + svgPath + "\" is not an SVG source");
    name.resize(name.size() - 4);
    // Only a picture extension counts, not just any dot: "a.b.svg" becomes "a.b.png".
    return HasPictureExtension(name) ? name : name + ".png";
}

TPngImage RenderSvg(const std::vector<uint8_t>& svg, const std::string& what, int turn, double scale)
{
    // Written as !(scale > 0) so that NaN is refused too.
    if (turn % 90 != 0 || !(scale > 0) || scale > 64)
        Fail(what, "a turn must be a multiple of 90 degrees and a scale above 0");
    // The remainder keeps the sign in C++, so -90 becomes 270 and 360 becomes 0; the turning loop
    // at the end needs a value from 0 to 270.
    turn = ((turn % 360) + 360) % 360;
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, TGObjectFree> handle(rsvg_handle_new_from_data(svg.data(), svg.size(), &error));
    if (!handle) {
        // The message is copied before the error is freed, because Fail throws and never comes
        // back.
        const std::string why = error ? error->message : "not an SVG";
        if (error)
            g_error_free(error);
        Fail(what, why);
    }
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w <= 0 || h <= 0)
        Fail(what, "the SVG root needs a width and a height in pixels");
    // Sides round to the nearest pixel: 33 at scale 0.5 is 16.5 and gives 17.
    const int32_t width = static_cast<int32_t>(std::lround(w * scale));
    const int32_t height = static_cast<int32_t>(std::lround(h * scale));
    if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide)
        Fail(what, "its size is out of range");

    std::unique_ptr<cairo_surface_t, TSurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    std::unique_ptr<cairo_t, TCairoFree> cr(cairo_create(surface.get()));
    // Drawn upright and scaled, turned afterwards pixel by pixel: librsvg
    // refuses the group surfaces (opacity) under a turned cairo matrix.
    cairo_scale(cr.get(), scale, scale);
    // The viewport stays in unscaled units, since the cairo matrix already scales it; using width
    // and height here would apply the scale twice.
    const RsvgRectangle viewport{0, 0, w, h};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
        const std::string why = error ? error->message : "librsvg failed";
        if (error)
            g_error_free(error);
        Fail(what, why);
    }
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface.get());

    TPngImage image = BlankPicture(width, height);
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    // The stride is in bytes and may exceed width * 4, so rows are located by it.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint8_t* rgb = image.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            // Premultiplied 0xAARRGGBB.
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            image.Alpha[size_t(y) * width + x] = static_cast<uint8_t>(a);
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (p >> (16 - 8 * c)) & 0xff;
                // Undoes the premultiplication, rounding to nearest: colour 64 under alpha 128
                // gives (16320 + 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by
                // zero.
                rgb[x * 3 + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
            }
        }
    }
    // One pass for each quarter, so 270 takes three, and each pass swaps the sides.
    for (; turn > 0; turn -= 90)
        image = TurnedClockwise(image);
    return image;
}

std::vector<TArtVariant> ParseArtVariants(const std::string& text)
{
    std::vector<TArtVariant> variants;
    for (const TListLine& line : ListLines(text)) {
        std::string rest;
        // The words after the picture name are joined again so that the stream below can read both
        // words and numbers.
        for (size_t i = 1; i < line.Words.size(); ++i)
            rest += line.Words[i] + " ";
        std::istringstream words(rest);
        TArtVariant v;
        v.Picture = line.Words[0];
        const auto bad = [&](const std::string& why) {
            throw StandardException("variants.txt line " + std::to_string(line.Number) + ": " + why);
        };
        if (!(words >> v.Source) || !AsciiLower(v.Source).ends_with(".svg"))
            bad("a picture needs an SVG source");
        // A name without a dot passes and is later stored as JPEG; "a.gif" is refused.
        if (v.Picture.find('.') != std::string::npos && !HasPictureExtension(v.Picture))
            bad("\"" + v.Picture + "\" is not a .png or .jpg picture");
        std::string key;
        // Options may come in either order, and a repeated one replaces the earlier value.
        while (words >> key) {
            if (key == "turn") {
                if (!(words >> v.Turn) || (v.Turn != 90 && v.Turn != 180 && v.Turn != 270))
                    bad("a turn is 90, 180 or 270");
            } else if (key == "scale") {
                if (!(words >> v.Scale) || !(v.Scale > 0) || v.Scale > 16)
                    bad("a scale is a factor above 0");
            } else {
                bad("unknown word \"" + key + "\"");
            }
        }
        variants.push_back(v);
    }
    return variants;
}

std::vector<TArtJob> ArtJobs(const std::string& artFolder)
{
    std::vector<TArtJob> jobs;
    // With the error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    if (!fs::is_directory(artFolder, ec))
        return jobs;
    std::vector<fs::path> sources;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(artFolder))
        if (e.is_regular_file() && AsciiLower(e.path().extension().string()) == ".svg")
            sources.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the job order repeatable.
    std::sort(sources.begin(), sources.end());
    for (const fs::path& path : sources)
        jobs.push_back({ArtPictureName(path.string()), fs::relative(path, artFolder).generic_string(), 0, 1});
    const std::string list = JoinPath(artFolder, "variants.txt");
    if (FileExists(list)) {
        const auto bytes = ReadWholeFile(list);
        for (const TArtVariant& v : ParseArtVariants(std::string(bytes.begin(), bytes.end()))) {
            // Checked while listing, so a missing source stops WriteArtPictures before it renders
            // anything.
            if (!FileExists(JoinPath(artFolder, v.Source)))
                throw StandardException("variants.txt: \"" + v.Picture + "\" names the missing source \"" + v.Source +
                                        "\"");
            jobs.push_back(v);
        }
    }
    return jobs;
}

TPngImage RenderArtJob(const std::string& artFolder, const TArtJob& job)
{
    return RenderSvg(ReadWholeFile(JoinPath(artFolder, job.Source)), job.Source, job.Turn, job.Scale);
}

TPngImage RenderArtPicture(const std::string& artFolder, const std::string& picture)
{
    // The first match wins, so a source's own picture comes before a variant of the same name.
    for (const TArtJob& job : ArtJobs(artFolder))
        if (SameTextAscii(job.Picture, picture))
            return RenderArtJob(artFolder, job);
    throw StandardException("No SVG source of data/art draws \"" + picture + "\"");
}

std::vector<std::string> WriteArtPictures(const TDataOutput& out, const std::string& artFolder)
{
    std::vector<std::string> written;
    for (const TArtJob& job : ArtJobs(artFolder)) {
        WriteRendered(out, job.Picture, RenderArtJob(artFolder, job));
        written.push_back(job.Picture);
    }
    return written;
}

std::string SampleArtFolder() { return QOR_ART_FOLDER; }

// Before every drawn picture, so that a generator writing a name an SVG
// already took fails the build.
QOR_DATA_GENERATOR(Art, 5)
{
    WriteArtPictures(out, SampleArtFolder());
}
