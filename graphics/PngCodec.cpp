// PNG reading and writing over libpng.
//
// libpng reports an error by calling our handler, which jumps back to the
// setjmp in RunPngRead or RunPngWrite. Those two functions therefore hold no
// object with a destructor of its own: everything they fill lives in the job
// record of their caller, which frees it in the ordinary way afterwards.
#include "graphics/Codecs.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Both jobs derive from this record. libpng hands the job back as an untyped pointer which
// OnPngError reads as a PngJob, so it has to stay the first base of each job.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {};
};

// libpng does not allow an error handler to return, so this one ends in the jump. The text is
// copied into the job first, cut to 255 characters, because DecodePng and EncodePngRaw read it
// after libpng's structures are gone.
void OnPngError(png_structp png, png_const_charp text)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", text ? text : "PNG error");
    png_longjmp(png, 1);
}

// Warnings are dropped and the work goes on; with no handler given, libpng would print them to
// stderr.
void OnPngWarning(png_structp, png_const_charp) {}

struct PngReadJob : PngJob {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    TPngImage* image = nullptr;
    std::vector<uint8_t> pixels; // RGB or RGBA, as the transformations give them
    std::vector<png_bytep> rows;
    int channels = 0;
    // Set once every row has been read. It lives in the job and not in a local variable, so
    // DecodePng can still read it after an error jump.
    bool pixelsDone = false;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, while pos + count could. With size
    // 100 and pos 90, a request for 20 bytes fails because 20 > 10.
    if (count > job->size - job->pos)
        png_error(png, "Unexpected end of the picture data");
    std::memcpy(out, job->data + job->pos, count);
    job->pos += count;
}

// Every libpng call of one decode. Returns false with job.message set on a
// library error. Allocation failures throw std::bad_alloc, outside any libpng
// frame.
bool RunPngRead(PngReadJob& job)
{
    // setjmp gives 0 on the direct call and non-zero when OnPngError jumps back here, so any
    // png_error further down ends as a false return.
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_set_read_fn(job.png, &job, ReadFromMemory);
    // Must come before png_read_info, which checks the header against these limits. They also
    // bound the rowBytes * height allocation below.
    png_set_user_limits(job.png, MaxPictureSide, MaxPictureSide);
    png_read_info(job.png, job.info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(job.png, job.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    job.image->Width = static_cast<int32_t>(width);
    job.image->Height = static_cast<int32_t>(height);
    job.image->ColorType = static_cast<uint8_t>(colorType);
    job.image->BitDepth = static_cast<uint8_t>(depth);

    // Taken from the file as stored, before the transformations turn tRNS into a real channel; it
    // predicts the channel count that is checked below.
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(job.png, job.info, PNG_INFO_tRNS);
    png_set_expand(job.png); // palettes, grey below 8 bits, tRNS to an alpha channel
    png_set_strip_16(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_interlace_handling(job.png);
    // Applies the transformations requested above to the info record. The channel, depth and row
    // size queries below describe the output rows only after this call, and all the requests have
    // to precede it.
    png_read_update_info(job.png, job.info);

    job.channels = png_get_channels(job.png, job.info);
    if (job.channels != (alpha ? 4 : 3) || png_get_bit_depth(job.png, job.info) != 8)
        png_error(job.png, "Unsupported PNG layout");
    // Rows are packed without padding, for instance 20 bytes for 5 RGBA pixels. The row pointers
    // rely on this, so any other size from libpng is refused.
    size_t rowBytes = static_cast<size_t>(width) * job.channels;
    if (png_get_rowbytes(job.png, job.info) != rowBytes)
        png_error(job.png, "Unsupported PNG row size");

    job.pixels.resize(rowBytes * height);
    job.rows.resize(height);
    // The pointers reach into pixels, which must not be resized until png_read_image has filled
    // it.
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = job.pixels.data() + rowBytes * y;
    png_read_image(job.png, job.rows.data());
    // What follows the pixels (text chunks, the end marker) does not change
    // the picture: a fault there is no reason to refuse it.
    job.pixelsDone = true;
    png_read_end(job.png, nullptr);
    return true;
}

struct PngWriteJob : PngJob {
    const TPngRaw* raw = nullptr;
    std::vector<uint8_t>* out = nullptr;
    int level = 6;
    // Carries the failure out of the catch block in WriteToMemory.
    bool outOfMemory = false;
};

void WriteToMemory(png_structp png, png_bytep data, size_t count)
{
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    // An exception must not travel through libpng's C frames, so it is caught here and turned into
    // a libpng error.
    try {
        job->out->insert(job->out->end(), data, data + count);
    } catch (...) {
        job->outOfMemory = true;
    }
    // Raised after the catch block has ended, since a jump out of the block would skip the
    // clean-up of the exception.
    if (job->outOfMemory)
        png_error(png, "Out of memory");
}

// A vector has nothing to flush, but a function has to be given: with null, libpng may fall back
// to its stdio flush and treat the job as a FILE.
void FlushMemory(png_structp) {}

bool RunPngWrite(PngWriteJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    const TPngRaw& raw = *job.raw;
    png_set_write_fn(job.png, &job, WriteToMemory, FlushMemory);
    png_set_compression_level(job.png, job.level);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(raw.Width), static_cast<png_uint_32>(raw.Height),
                 raw.BitDepth, raw.ColorType, raw.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (raw.ColorType == PNG_COLOR_TYPE_PALETTE) {
        // EncodePngRaw has refused palettes above 768 bytes, so at most 256 entries are filled.
        png_color palette[256];
        int count = static_cast<int>(raw.Palette.size() / 3);
        for (int i = 0; i < count; ++i)
            palette[i] = {raw.Palette[i * 3], raw.Palette[i * 3 + 1], raw.Palette[i * 3 + 2]};
        png_set_PLTE(job.png, job.info, palette, count);
    }
    if (!raw.Trns.empty()) {
        if (raw.ColorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(job.png, job.info, raw.Trns.data(), static_cast<int>(raw.Trns.size()), nullptr);
        } else {
            // Grey: one 16-bit sample; RGB: three, all big-endian as stored.
            auto sample = [&](size_t i) {
                // The high byte comes first: the bytes 1 and 2 give 1 * 256 + 2 = 258.
                return static_cast<png_uint_16>(raw.Trns[i * 2] << 8 | raw.Trns[i * 2 + 1]);
            };
            // Only grey and RGB get here, because EncodePngRaw refuses Trns for the types with an
            // alpha channel.
            png_color_16 key{};
            if (raw.ColorType == PNG_COLOR_TYPE_GRAY) {
                key.gray = sample(0);
            } else {
                key.red = sample(0);
                key.green = sample(1);
                key.blue = sample(2);
            }
            png_set_tRNS(job.png, job.info, nullptr, 0, &key);
        }
    }
    // Writes everything ahead of the pixels, so the header, palette and transparency must be set
    // by now.
    png_write_info(job.png, job.info);
    // Gives 7 passes for Adam7 and 1 otherwise. Each pass is fed all the rows of the picture, and
    // libpng picks the pixels that belong to it.
    int passes = png_set_interlace_handling(job.png);
    size_t rowBytes = raw.RowBytes();
    for (int pass = 0; pass < passes; ++pass)
        for (int32_t y = 0; y < raw.Height; ++y)
            png_write_row(job.png, raw.Data.data() + rowBytes * y);
    png_write_end(job.png, nullptr);
    return true;
}

// Samples per pixel; a palette pixel is a single index. The 0 for an unknown type is what
// EncodePngRaw tests to refuse it.
int ChannelsOf(uint8_t colorType)
{
    switch (colorType) {
    case PngGrey: return 1;
    case PngRgb: return 3;
    case PngPalette: return 1;
    case PngGreyAlpha: return 2;
    case PngRgbAlpha: return 4;
    default: return 0;
    }
}

} // namespace

TCodecResult DecodePng(const void* data, size_t size, TPngImage& image, std::string& error)
{
    image = TPngImage{};
    error.clear();
    // No data is reported as Empty with no error text, so callers can tell it from a broken
    // picture.
    if (size == 0)
        return TCodecResult::Empty;
    PngReadJob job;
    job.data = static_cast<const uint8_t*>(data);
    job.size = size;
    job.image = &image;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    bool ok = false;
    if (!job.png || !job.info) {
        std::snprintf(job.message, sizeof job.message, "Out of memory");
    } else {
        try {
            // A false return with pixelsDone set means that libpng failed after the last row, and
            // the picture is accepted.
            ok = RunPngRead(job) || job.pixelsDone;
        } catch (const std::bad_alloc&) {
            std::snprintf(job.message, sizeof job.message, "Out of memory");
        }
    }
    // Done before the result is looked at, so success, library error and failed allocation all
    // free libpng's structures here.
    png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
    if (!ok) {
        error = job.message;
        image = TPngImage{};
        return TCodecResult::Error;
    }
    size_t count = static_cast<size_t>(image.Width) * image.Height;
    if (job.channels == 4) {
        // Split RGBA into the colour rows and the alpha plane, in place.
        image.Alpha.resize(count);
        uint8_t* p = job.pixels.data();
        // Going upwards is what makes this work in place: writes at i * 3 never overtake reads at
        // i * 4. Pixel 1 writes bytes 3 to 5 from bytes 4 to 6, and byte 3, the alpha of pixel 0,
        // has been saved by then.
        for (size_t i = 0; i < count; ++i) {
            image.Alpha[i] = p[i * 4 + 3];
            p[i * 3] = p[i * 4];
            p[i * 3 + 1] = p[i * 4 + 1];
            p[i * 3 + 2] = p[i * 4 + 2];
        }
        job.pixels.resize(count * 3);
    }
    image.Rgb = std::move(job.pixels);
    return TCodecResult::Ok;
}

size_t TPngRaw::RowBytes() const
{
    // Rounds up to whole bytes: 10 pixels of one 1-bit channel give (10 + 7) / 8 = 2. An unknown
    // colour type gives 0.
    return (static_cast<size_t>(Width) * ChannelsOf(ColorType) * BitDepth + 7) / 8;
}

bool EncodePngRaw(const TPngRaw& raw, std::vector<uint8_t>& out, std::string& error, int level)
{
    out.clear();
    error.clear();
    // Comes before RowBytes is used, which would turn a negative width into a huge size.
    if (raw.Width <= 0 || raw.Height <= 0 || raw.Width > MaxPictureSide || raw.Height > MaxPictureSide) {
        error = "Picture size out of range";
        return false;
    }
    if (ChannelsOf(raw.ColorType) == 0 || raw.Data.size() != raw.RowBytes() * raw.Height) {
        error = "Picture data does not match its layout";
        return false;
    }
    if (raw.ColorType == PngPalette && (raw.Palette.empty() || raw.Palette.size() % 3 || raw.Palette.size() > 768)) {
        error = "Bad palette";
        return false;
    }
    // The largest transparency allowed: one alpha byte per palette entry, 2 bytes for a grey key,
    // 6 for an RGB key. A palette may bring fewer bytes than entries; the two keys must match
    // exactly. Colour type bit 4 marks an alpha channel, which excludes Trns altogether.
    size_t trnsSize = raw.ColorType == PngPalette ? raw.Palette.size() / 3 : raw.ColorType == PngGrey ? 2 : 6;
    if (!raw.Trns.empty() && ((raw.ColorType & 4) || raw.Trns.size() > trnsSize ||
                              (raw.ColorType != PngPalette && raw.Trns.size() != trnsSize))) {
        error = "Bad transparency";
        return false;
    }
    PngWriteJob job;
    job.raw = &raw;
    job.out = &out;
    job.level = level < 0 ? 0 : level > 9 ? 9 : level;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    bool ok = false;
    if (!job.png || !job.info)
        std::snprintf(job.message, sizeof job.message, "Out of memory");
    else
        ok = RunPngWrite(job);
    png_destroy_write_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr);
    if (!ok) {
        error = job.message;
        // Part of the file may have been written before the error, and the caller is not to see
        // it.
        out.clear();
    }
    return ok;
}

bool EncodePng(const TPngImage& image, std::vector<uint8_t>& out, std::string& error, int level)
{
    // A negative side counts as 0. An empty picture therefore passes the check below and is
    // refused by EncodePngRaw for its size.
    size_t count = static_cast<size_t>(image.Width > 0 ? image.Width : 0) * (image.Height > 0 ? image.Height : 0);
    if (image.Rgb.size() != count * 3 || (!image.Alpha.empty() && image.Alpha.size() != count)) {
        out.clear();
        error = "Picture data does not match its size";
        return false;
    }
    // BitDepth is left at its default, which has to be 8 for the size check in EncodePngRaw to
    // accept this data.
    TPngRaw raw;
    raw.Width = image.Width;
    raw.Height = image.Height;
    if (image.Alpha.empty()) {
        raw.ColorType = PngRgb;
        raw.Data = image.Rgb;
    } else {
        raw.ColorType = PngRgbAlpha;
        raw.Data.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            raw.Data[i * 4] = image.Rgb[i * 3];
            raw.Data[i * 4 + 1] = image.Rgb[i * 3 + 1];
            raw.Data[i * 4 + 2] = image.Rgb[i * 3 + 2];
            raw.Data[i * 4 + 3] = image.Alpha[i];
        }
    }
    return EncodePngRaw(raw, out, error, level);
}
