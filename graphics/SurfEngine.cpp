// The surface engine: surfaces, their creation and deletion, the picture
// loaders and the reload after a display change.
#include "graphics/SurfEngine.h"

#include "foundation/CUnit.h"
#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <exception>

namespace {

// A picture file larger than this is not read at all.
constexpr size_t MaxPictureFileBytes = 256u << 20;

// Writes a failure to the log without raising it: a QorException logs itself
// when it is made.
void LogFailure(const std::string& text)
{
    QorException logged(text);
    (void)logged;
}

std::string LastThreeLower(const std::string& name)
{
    // The dot is not looked at: "Pic.PNG" gives "png", and a name shorter than three characters
    // comes back whole.
    return AsciiLower(name.size() >= 3 ? name.substr(name.size() - 3) : name);
}

} // namespace

// ---- Binding and records

void TSurfEngine::Create(TPlatform* directDraw, PPlatformSurface primary, int32_t width, int32_t height)
{
    DirectDraw = directDraw;
    Primary = std::move(primary);
    Width = width;
    Height = height;
    // Without a primary the format is unknown and every blit draws nothing.
    if (!Primary && DirectDraw)
        DirectDraw->MessageBeep();
    PixelFormat = Primary ? Primary->GetPixelFormat() : TPixelFormat{};
    Layout = AnalysePixelFormat(PixelFormat);
}

// Lets go of the platform surfaces but keeps the records with their names, files, sizes and alpha
// planes, from which ReloadSurfaces rebuilds. Create has to run again before that, because nothing
// can be created while DirectDraw is null.
void TSurfEngine::ReleaseSurfaces()
{
    for (TSurface& s : Surfaces) {
        s.Surface.reset();
        // Bits pointed into the surface just released.
        s.Bits = nullptr;
        s.Pitch = 0;
    }
    Primary.reset();
    DirectDraw = nullptr;
}

int TSurfEngine::IndexOf(const std::string& name) const
{
    // A sealed name counts as absent even if a live record has it. Find, DeleteSurface and the
    // operations built on them are bound by this; IndexOfLive and IndexOfRecord are not.
    return Sealed(name) ? -1 : IndexOfLive(name);
}

int TSurfEngine::IndexOfLive(const std::string& name) const
{
    // Names need not be unique, as AddSurface does not check them; the first live record wins.
    for (size_t i = 0; i < Surfaces.size(); ++i)
        if (Surfaces[i].Name == name && Surfaces[i].IsLive())
            return static_cast<int>(i);
    return -1;
}

// Finds released records too, which ReloadSurfaces needs after ReleaseSurfaces.
int TSurfEngine::IndexOfRecord(const std::string& name) const
{
    for (size_t i = 0; i < Surfaces.size(); ++i)
        if (Surfaces[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

TSurface* TSurfEngine::Find(const std::string& name)
{
    int i = IndexOf(name);
    // The pointer leads into the list, so it is good only until a surface is added, deleted or
    // reloaded.
    return i < 0 ? nullptr : &Surfaces[static_cast<size_t>(i)];
}

const TSurface* TSurfEngine::Find(const std::string& name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &Surfaces[static_cast<size_t>(i)];
}

void TSurfEngine::GetSurfaceSize(const std::string& name, TPoint& size) const
{
    const TSurface* s = Find(name);
    size = s ? TPoint{s->Width, s->Height} : TPoint{0, 0};
}

void TSurfEngine::AddSurface(TSurface surface)
{
    // The pixel address always comes from the live surface, and the drawing
    // code may trust the record's size and plane.
    if (surface.Surface) {
        surface.Bits = surface.Surface->Bits();
        surface.Pitch = surface.Surface->Pitch();
        surface.Width = surface.Surface->Width();
        surface.Height = surface.Surface->Height();
    } else {
        surface.Bits = nullptr;
        surface.Pitch = 0;
    }
    // A plane must have exactly one byte per pixel, 2048 for 64 x 32; any other size is dropped.
    // AlphaPitch is -1 when there is no plane, which CreateAlphaPlane relies on.
    size_t planeSize = static_cast<size_t>(std::max(surface.Width, 0)) * std::max(surface.Height, 0);
    if (surface.Alpha.empty() || surface.Alpha.size() != planeSize) {
        surface.Alpha.clear();
        surface.AlphaPitch = -1;
    } else {
        surface.AlphaPitch = surface.Width;
    }
    // Appended even if the name is taken: an older live record of that name is still the one
    // found, until it is deleted.
    Surfaces.push_back(std::move(surface));
}

void TSurfEngine::DeleteSurface(const std::string& name)
{
    const int live = IndexOf(name);
    if (live >= 0) {
        // Kept commands that still read it own it from now on.
        std::shared_ptr<const TSurface> held;
        for (TDrawCommand& command : FKept)
            ForEachPicture(command, [&](TPictureRef& ref) {
                // A reference that already holds a picture keeps it: it belongs to a surface of
                // this name deleted earlier.
                if (ref.Held || ref.Name != name)
                    return;
                // The record is moved out at the first command that needs it and shared by the
                // later ones. If no command does, it is simply dropped below.
                if (!held)
                    held = std::make_shared<const TSurface>(std::move(Surfaces[static_cast<size_t>(live)]));
                ref.Held = held;
            });
    }
    size_t out = 0;
    for (size_t i = 0; i < Surfaces.size(); ++i) {
        const TSurface& s = Surfaces[i];
        // The live record is recognised by its index, since it may have been moved from above.
        // Released records of the same name go as well, or a reload would bring the surface back;
        // further live ones stay.
        bool drop = static_cast<int>(i) == live || (s.Name == name && !s.IsLive());
        if (!drop) {
            // Closes the gaps in order: deleting B from A, B, C moves C to index 1 and leaves out
            // at 2. The test avoids moving a record onto itself.
            if (out != i)
                Surfaces[out] = std::move(Surfaces[i]);
            ++out;
        }
    }
    Surfaces.resize(out);
}

// ---- Creation

bool TSurfEngine::CreateSurface(TPlatform* directDraw, PPlatformSurface& surface, int32_t width, int32_t height,
                                uint8_t*& bits, int32_t& pitch)
{
    try {
        // Cleared first, so a failure leaves surface null. bits and pitch are written only on
        // success.
        surface.reset();
        if (!directDraw)
            return false;
        PPlatformSurface made = directDraw->CreateSurface(width, height);
        if (!made)
            return false;
        uint8_t* b = nullptr;
        int32_t p = 0;
        // Locked just to learn the address and pitch. They are kept after Unlock, so this relies
        // on the pixels staying in place while the surface lives.
        if (!made->Lock(b, p))
            return false;
        made->Unlock();
        surface = std::move(made);
        bits = b;
        pitch = p;
        return true;
    } catch (...) {
        // Whatever was thrown is replaced by this one exception, so its own text is lost to the
        // caller.
        throw QorException("Exception Error in TSurfEngine.CreateSurface.");
    }
}

bool TSurfEngine::CreateEmptySurface(const std::string& name, int32_t width, int32_t height)
{
    TSurface s;
    if (!CreateSurface(DirectDraw, s.Surface, width, height, s.Bits, s.Pitch))
        return false;
    s.Name = name;
    s.Width = width;
    s.Height = height;
    // Tells ReloadPicture to make a new surface of the same size; there is no file to restore the
    // contents from.
    s.Origin = TSurfaceOrigin::Memory;
    AddSurface(std::move(s));
    return true;
}

bool TSurfEngine::CreateWorkSurfaces()
{
    // Stops at the first failure; the surfaces made before it stay in the list.
    for (const char* name : {"MemorySurface", "MemoryBufer", "MemoryBuferAdd", "Background"})
        if (!CreateEmptySurface(name, Width, Height))
            return false;
    return true;
}

void TSurfEngine::CreateAlphaPlane(const std::string& name, uint8_t value)
{
    TSurface* s = Find(name);
    // An existing plane is left as it is, whatever value is asked for.
    if (!s || s->AlphaPitch != -1)
        return;
    s->Alpha.assign(static_cast<size_t>(s->Width) * s->Height, value);
    s->AlphaPitch = s->Width;
}

// ---- Colour copies

bool TSurfEngine::CopyPNGToSurface(TPlatformSurface& surface, const TPngImage& image)
{
    if (!DirectDraw)
        return false;
    // Read from the target itself and not from Layout, so the row converter follows the format
    // this surface really has.
    TPixelLayout layout = AnalysePixelFormat(surface.GetPixelFormat());
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (!surface.Lock(bits, pitch))
        return false;
    // Only the common area is copied: a 100 pixel wide picture on an 80 pixel surface loses its
    // right 20 columns, and a smaller one leaves the rest of the surface untouched.
    int32_t w = std::min(image.Width, surface.Width());
    int32_t h = std::min(image.Height, surface.Height());
    for (int32_t y = 0; y < h; ++y)
        ConvertRgbRow(layout, image.Row(y), bits + static_cast<size_t>(pitch) * y, w);
    surface.Unlock();
    return true;
}

bool TSurfEngine::CopyBitmapToSurface(TPlatformSurface& surface, const TRgbImage& bitmap, const TRect* srcRect)
{
    // Unlike the PNG copy, this one refuses 24-bit layouts, and also a surface whose depth differs
    // from that of the engine.
    if ((Layout.BitsPerPixel != 16 && Layout.BitsPerPixel != 32) ||
        surface.GetPixelFormat().BitsPerPixel != static_cast<uint32_t>(Layout.BitsPerPixel))
        return false;
    // Right and Bottom are inclusive, hence the - 1 here and the + 1 in the sizes below. A
    // rectangle from -5 to 20 is cut to 0 to 20 and gives 21 columns.
    TRect r = srcRect ? *srcRect : TRect{0, 0, bitmap.Width - 1, bitmap.Height - 1};
    // Only what lies in the bitmap, and fits the surface, is written.
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, bitmap.Width - 1);
    r.Bottom = std::min(r.Bottom, bitmap.Height - 1);
    int32_t w = std::min(r.Right - r.Left + 1, surface.Width());
    int32_t h = std::min(r.Bottom - r.Top + 1, surface.Height());
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (!surface.Lock(bits, pitch))
        return false;
    // A rectangle wholly outside the bitmap makes w or h zero or negative: nothing is written, and
    // no address outside the bitmap is formed.
    for (int32_t y = 0; y < h && w > 0; ++y)
        ConvertRgbRow(Layout, bitmap.Row(r.Top + y) + static_cast<size_t>(r.Left) * 3,
                      bits + static_cast<size_t>(pitch) * y, w);
    surface.Unlock();
    return true;
}

// ---- Loaders

namespace {

// Does not return, which is why the Error cases in the loaders need no break before the Ok case.
[[noreturn]] void RaisePictureError(const std::string& fileName, const std::string& error)
{
    throw StandardException("[TSurfEngine] Cannot read the picture \"" + fileName + "\": " + error);
}

} // namespace

bool TSurfEngine::LoadPng(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& fileName,
                          bool fullAlpha, TSurfaceOrigin origin)
{
    TPngImage image;
    std::string error;
    switch (DecodePng(bytes.data(), bytes.size(), image, error)) {
    case TCodecResult::Empty: return false;
    case TCodecResult::Error: RaisePictureError(fileName, error);
    case TCodecResult::Ok: break;
    }
    TSurface s;
    // The plane is moved out, as the rest of the load needs only the size and colours. fullAlpha
    // gives a picture without alpha an opaque plane of 255; otherwise it gets none.
    if (image.HasAlphaChannel())
        s.Alpha = std::move(image.Alpha);
    else if (fullAlpha)
        s.Alpha.assign(static_cast<size_t>(image.Width) * image.Height, 255);
    // The same image goes in twice: once for its size, once as the PNG that makes AddPicture
    // choose CopyPNGToSurface.
    return AddPicture(std::move(s), image, &image, name, fileName, origin);
}

bool TSurfEngine::AddPicture(TSurface s, const TRgbImage& image, const TPngImage* png, const std::string& name,
                             const std::string& fileName, TSurfaceOrigin origin)
{
    s.Width = image.Width;
    s.Height = image.Height;
    // The list is touched only at the end, so a failure here or in the copy leaves it unchanged
    // and the new surface is freed with s.
    if (!CreateSurface(DirectDraw, s.Surface, s.Width, s.Height, s.Bits, s.Pitch))
        return false;
    if (!(png ? CopyPNGToSurface(*s.Surface, *png) : CopyBitmapToSurface(*s.Surface, image)))
        return false;
    s.Name = name;
    s.FileName = fileName;
    s.Origin = origin;
    AddSurface(std::move(s));
    return true;
}

bool TSurfEngine::LoadPNGFromFolder(TFileFolder& folder, const std::string& name, const std::string& fileName,
                                    const std::string&)
{
    TMemoryStream* stream = folder.EntryStream(fileName);
    // Archive pictures ask for a full alpha plane, while LoadPNGFromFile does not.
    return stream && LoadPng(stream->Bytes(), name, fileName, true, TSurfaceOrigin::ArchivePng);
}

bool TSurfEngine::LoadPNGFromFile(const std::string& name, const std::string& fileName)
{
    // A missing file is a plain false, while data that cannot be decoded raises an exception.
    if (!FileExists(fileName))
        return false;
    return LoadPng(ReadWholeFile(fileName, MaxPictureFileBytes), name, fileName, false, TSurfaceOrigin::FilePng);
}

bool TSurfEngine::LoadJPGFromFolder(TFileFolder& folder, const std::string& name, const std::string& fileName)
{
    TMemoryStream* stream = folder.EntryStream(fileName);
    if (!stream)
        return false;
    TRgbImage image;
    std::string error;
    // Tried as stored first; only a decoding error leads to deciphering, so plain and enciphered
    // pictures need no mark. If both attempts fail, the error raised is that of the second.
    TCodecResult result = DecodeJpeg(stream->Memory(), stream->Size(), image, error);
    if (result == TCodecResult::Error) {
        // Pictures may be stored enciphered with the level key. Decipher a
        // copy: the entry keeps its bytes and loads again the next time.
        std::vector<uint8_t> plain = stream->Bytes();
        CryptBytes(plain.data(), plain.size(), LevelKey);
        result = DecodeJpeg(plain.data(), plain.size(), image, error);
        if (result == TCodecResult::Error)
            RaisePictureError(fileName, error);
    }
    if (result == TCodecResult::Empty)
        return false;
    // The null PNG makes AddPicture copy through CopyBitmapToSurface. The record starts blank, so
    // there is no alpha plane.
    return AddPicture({}, image, nullptr, name, fileName, TSurfaceOrigin::ArchiveJpg);
}

bool TSurfEngine::LoadJPGFromFile(const std::string& name, const std::string& fileName)
{
    if (!FileExists(fileName))
        return false;
    std::vector<uint8_t> bytes = ReadWholeFile(fileName, MaxPictureFileBytes);
    TRgbImage image;
    std::string error;
    // Files get no second attempt with the key, unlike archive entries.
    switch (DecodeJpeg(bytes.data(), bytes.size(), image, error)) {
    case TCodecResult::Empty: return false;
    case TCodecResult::Error: RaisePictureError(fileName, error);
    case TCodecResult::Ok: break;
    }
    return AddPicture({}, image, nullptr, name, fileName, TSurfaceOrigin::FileJpg);
}

// ---- Reload

TSurfEngine::TReload TSurfEngine::ReloadPicture(TFileFolder* folder, const std::string& path, const TSurface& old)
{
    // These refer into old, which must therefore be a record outside the list: the loaders append
    // to Surfaces and could move its elements. Both passes of ReloadSurfaces hand in a local one.
    const std::string& name = old.Name;
    const std::string& file = old.FileName;
    TSurfaceOrigin origin = old.Origin;
    try {
        if (origin == TSurfaceOrigin::Memory)
            return CreateEmptySurface(name, old.Width, old.Height) ? TReload::Loaded : TReload::Failed;
        if (origin == TSurfaceOrigin::Unknown) {
            // Added from outside: by the extension, from the archive when it
            // holds the name, else from the picture folder.
            std::string ext = LastThreeLower(file);
            bool png = ext == "png";
            if (!png && ext != "jpg")
                return TReload::Missing;
            if (folder && folder->IndexOf(file) >= 0) {
                origin = png ? TSurfaceOrigin::ArchivePng : TSurfaceOrigin::ArchiveJpg;
            } else if (auto found = FindFileIgnoringCase(path, file)) {
                // The new record stores the path found and a file origin, so the next reload opens
                // it directly without this search.
                bool loaded = png ? LoadPNGFromFile(name, *found) : LoadJPGFromFile(name, *found);
                return loaded ? TReload::Loaded : TReload::Failed;
            } else {
                return TReload::Missing;
            }
        }
        bool loaded = false;
        switch (origin) {
        case TSurfaceOrigin::ArchivePng:
        case TSurfaceOrigin::ArchiveJpg:
            if (!folder || folder->IndexOf(file) < 0)
                return TReload::Missing;
            loaded = origin == TSurfaceOrigin::ArchivePng ? LoadPNGFromFolder(*folder, name, file, path)
                                                          : LoadJPGFromFolder(*folder, name, file);
            break;
        case TSurfaceOrigin::FilePng:
        case TSurfaceOrigin::FileJpg:
            if (!FileExists(file))
                return TReload::Missing;
            loaded = origin == TSurfaceOrigin::FilePng ? LoadPNGFromFile(name, file) : LoadJPGFromFile(name, file);
            break;
        default: break;
        }
        if (!loaded)
            LogFailure("[TSurfEngine.ReloadSurfaces] Cannot make the surface \"" + name + "\"");
        return loaded ? TReload::Loaded : TReload::Failed;
    } catch (const std::exception& e) {
        LogFailure("[TSurfEngine.ReloadSurfaces] Cannot reload \"" + name + "\": " + e.what());
        return TReload::Failed;
    }
}

void TSurfEngine::ReloadSurfaces(TFileFolder* folder, const std::string& path, int32_t, int32_t,
                                 const std::string& priorityNames)
{
    // Priority pass: these come back first, so that the loading screen can be
    // drawn while the rest reloads. The old record goes once the new one is
    // there (appended behind it, so the old one is still the first record of
    // that name).
    for (int w = 1, count = WordCount(priorityNames); w <= count; ++w) {
        std::string name = GetWord(priorityNames, w);
        int index = IndexOfRecord(name);
        if (index < 0)
            continue;
        // A copy and not a move: if the reload fails, the record has to stay in the list for the
        // main pass to try again. Live records are rebuilt here as well.
        TSurface old = Surfaces[static_cast<size_t>(index)];
        TReload result = ReloadPicture(folder, path, old);
        if (result == TReload::Failed)
            continue;
        if (result == TReload::Missing)
            LogFailure("[TSurfEngine.ReloadSurfaces] The picture \"" + name + "\" is gone");
        // The index still fits, since the new record was appended behind it. A picture that is
        // gone loses its record too.
        Surfaces.erase(Surfaces.begin() + index);
    }

    // Main pass over the records as they stand: each released one is rebuilt
    // and appended, and its old record removed; live ones stay in front.
    const int32_t n = static_cast<int32_t>(Surfaces.size()) - 1;
    // Spaces the progress calls about a twentieth apart. With fewer than 21 records it is 0, and
    // each rebuilt record after the first position reports.
    const int32_t step = n / 20;
    int32_t next = 0;
    size_t cursor = 0;                  // records before it stay where they are
    size_t remaining = Surfaces.size(); // records of the pass not yet seen
    // Each turn either passes a live record or takes one out at the cursor, so the cursor is at
    // the next unseen record. From A live, B and C released, the list goes A, C, B and then A, B,
    // C. The remaining count ends the pass before the appended ones.
    for (int32_t i = 0; i <= n && remaining > 0; ++i, --remaining) {
        if (Surfaces[cursor].IsLive()) {
            ++cursor;
            continue;
        }
        // Taken out before the reload, so old stays valid while the loaders append to the list.
        TSurface old = std::move(Surfaces[cursor]);
        Surfaces.erase(Surfaces.begin() + static_cast<ptrdiff_t>(cursor));
        bool memory = old.Origin == TSurfaceOrigin::Memory ||
                      (old.Origin == TSurfaceOrigin::Unknown && old.FileName.empty());
        if (memory) {
            // Without this, a record of unknown origin and no file name would be looked up by
            // extension and reported as missing.
            old.Origin = TSurfaceOrigin::Memory;
            if (ReloadPicture(folder, path, old) != TReload::Loaded) {
                // Without its memory surfaces the frame cannot be drawn: stop,
                // leaving the rest released (unknown to every operation).
                LogFailure("[TSurfEngine.ReloadSurfaces] Cannot make the surface \"" + old.Name +
                           "\"; the reload stops");
                // Put back where it was, so that a later reload finds it again.
                Surfaces.insert(Surfaces.begin() + static_cast<ptrdiff_t>(cursor), std::move(old));
                return;
            }
        } else {
            switch (ReloadPicture(folder, path, old)) {
            case TReload::Loaded: break;
            case TReload::Missing:
                LogFailure("[TSurfEngine.ReloadSurfaces] The picture \"" + old.Name + "\" is gone");
                break;
            case TReload::Failed:
                // Kept released, in its turn, for a later reload to try again.
                Surfaces.push_back(std::move(old));
                break;
            }
        }
        // i is at least 1 here, so n is not 0 in the division. With n = 100 and step 5, if all
        // records are rebuilt, calls come at i = 1, 6, 11 and so on, giving 1, 6, 11 percent.
        if (i > next) {
            if (OnProgress)
                OnProgress(RoundToInt32(i * 100.0 / n));
            next += step;
        }
    }
}

// ---- The list of archives

void TResourceList::AddFolder(const std::string& fileName)
{
    // Each archive is held by its own pointer, so its address stays the same as the list grows.
    FFolders.push_back(std::make_unique<TFileFolder>(TFileFolder::Create(fileName)));
}
