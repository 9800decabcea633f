// JPEG reading and writing over libjpeg.
//
// libjpeg's error exit jumps back to the setjmp in RunJpegRead or
// RunJpegWrite; those functions hold no object with a destructor, and what
// they fill lives in the caller's job record.
#include "graphics/Codecs.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Progressive pictures may hold any number of scans; a real picture has a
// dozen, a hostile one millions (each costing a pass over the coefficients).
constexpr int MaxJpegScans = 500;

// pub must stay the first member: the handlers get only its address from libjpeg and cast it back
// to the whole record.
struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 32];
};

// libjpeg does not expect its error exit to return. The text is formatted before the jump, while
// the state it describes is still in place.
void OnJpegError(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces libjpeg's default output to stderr, so warnings are dropped.
void OnJpegMessage(j_common_ptr) {}

// libjpeg calls this repeatedly while it works, so the scan limit also holds inside one long
// library call. Scan 501 ends the decoding by the same jump as a library error.
void OnJpegProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "Too many scans in the picture");
        std::longjmp(errors->jump, 1);
    }
}

// jpeg_std_error fills the whole table, so the two replacements must follow it. This must run
// before the object is created, since creation can already report an error.
void InitErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnJpegError;
    errors.pub.output_message = OnJpegMessage;
    errors.message[0] = 0;
}

// Everything that must survive the jump lives here, because locals changed after setjmp have no
// dependable value once it returns again. The codec object points into this record, so it must not
// be copied or moved while in use.
struct JpegReadJob {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    TRgbImage* image = nullptr;
    std::vector<uint8_t> pixels;
    bool tooLarge = false;
};

// Returns false after a library error or a refused picture. Cleaning up is left to DecodeJpeg,
// which also catches the bad_alloc that the pixel buffer may throw.
bool RunJpegRead(JpegReadJob& job)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    if (setjmp(job.errors.jump))
        return false;
    job.created = true; // destroying a half-made object is safe
    jpeg_create_decompress(&cinfo);
    // Creating the object clears its fields except the error manager, so the progress hook can
    // only be attached afterwards.
    job.progress.progress_monitor = OnJpegProgress;
    cinfo.progress = &job.progress;
    jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.size));
    jpeg_read_header(&cinfo, TRUE);
    // The header alone gives the size, so the check comes before jpeg_start_decompress and the
    // pixel buffer take memory. At the limit of 8192 x 8192 the pixels need 201,326,592 bytes.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > MaxPictureSide ||
        cinfo.image_height > MaxPictureSide) {
        job.tooLarge = true;
        return false;
    }
    // jpeg_read_header chooses a default output space, so this must be set after it and before
    // decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(job.errors.message, sizeof job.errors.message, "Unsupported JPEG colour layout");
        return false;
    }
    size_t rowBytes = static_cast<size_t>(cinfo.output_width) * 3;
    job.pixels.resize(rowBytes * cinfo.output_height);
    // The library advances output_scanline, so the row address is worked out afresh for each call.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = job.pixels.data() + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    job.image->Width = static_cast<int32_t>(cinfo.output_width);
    job.image->Height = static_cast<int32_t>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    return true;
}

struct JpegWriteJob {
    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    bool created = false;
    const TRgbImage* image = nullptr;
    int quality = 75;
    unsigned char* buffer = nullptr; // malloc'd by libjpeg's memory destination
    unsigned long bufferSize = 0;
};

bool RunJpegWrite(JpegWriteJob& job)
{
    jpeg_compress_struct& cinfo = job.cinfo;
    if (setjmp(job.errors.jump))
        return false;
    job.created = true;
    jpeg_create_compress(&cinfo);
    // libjpeg keeps the addresses of both fields and stores the final buffer and length there when
    // compression finishes.
    jpeg_mem_dest(&cinfo, &job.buffer, &job.bufferSize);
    cinfo.image_width = static_cast<JDIMENSION>(job.image->Width);
    cinfo.image_height = static_cast<JDIMENSION>(job.image->Height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, which must be set first; the quality then
    // replaces the default tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg does not write through its row pointers.
        JSAMPROW row = const_cast<uint8_t*>(job.image->Row(static_cast<int32_t>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

TCodecResult DecodeJpeg(const void* data, size_t size, TRgbImage& image, std::string& error)
{
    image = TRgbImage{};
    error.clear();
    if (size == 0)
        return TCodecResult::Empty;
    JpegReadJob job;
    InitErrors(job.errors);
    job.cinfo.err = &job.errors.pub;
    job.data = static_cast<const uint8_t*>(data);
    job.size = size;
    job.image = &image;
    bool ok = false;
    try {
        ok = RunJpegRead(job);
    } catch (const std::bad_alloc&) {
        std::snprintf(job.errors.message, sizeof job.errors.message, "Out of memory");
    }
    // The size check leaves no message of its own, only the flag, so the text is supplied here.
    if (job.tooLarge)
        std::snprintf(job.errors.message, sizeof job.errors.message, "Picture size out of range");
    // Reached after success, a library jump and a caught exception alike, so the decoder's memory
    // is released on each path.
    if (job.created)
        jpeg_destroy_decompress(&job.cinfo);
    if (!ok) {
        error = job.errors.message;
        image = TRgbImage{};
        return TCodecResult::Error;
    }
    image.Rgb = std::move(job.pixels);
    return TCodecResult::Ok;
}

bool EncodeJpeg(const TRgbImage& image, int quality, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    error.clear();
    // The exact byte count matters as much as the sides: RunJpegWrite takes row pointers straight
    // into Rgb without further checks.
    if (image.Width <= 0 || image.Height <= 0 || image.Width > MaxPictureSide || image.Height > MaxPictureSide ||
        image.Rgb.size() != static_cast<size_t>(image.Width) * image.Height * 3) {
        error = "Picture size out of range";
        return false;
    }
    JpegWriteJob job;
    InitErrors(job.errors);
    job.cinfo.err = &job.errors.pub;
    job.image = &image;
    job.quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    bool ok = RunJpegWrite(job);
    if (job.created)
        jpeg_destroy_compress(&job.cinfo);
    if (ok) {
        // A failed copy is caught here so that the buffer from libjpeg is still freed below.
        try {
            out.assign(job.buffer, job.buffer + job.bufferSize);
        } catch (const std::bad_alloc&) {
            std::snprintf(job.errors.message, sizeof job.errors.message, "Out of memory");
            ok = false;
        }
    }
    // The buffer is still null if compression failed before it was allocated, and free accepts
    // that.
    std::free(job.buffer);
    if (!ok)
        error = job.errors.message;
    return ok;
}
