#pragma once
// The surface engine: every picture of the game and every scratch buffer of the
// frame as a named surface in system memory, in the display's pixel format,
// with an optional plane of 8-bit alpha values beside it. All drawing is done
// by the processor on the surfaces' memory; the platform only makes the
// surfaces, copies opaque rectangles and shows the screen.
//
// Every operation names its surfaces by string (compared exactly) and does
// nothing when no live surface has that name. A record whose surface was
// released (after a display change, until the reload rebuilds it) has no pixel
// address and counts as unknown to every operation.
//
// Work surfaces, all 800 x 600 without alpha plane: "MemorySurface" (the frame
// as last presented), "MemoryBufer" (the frame being composed),
// "MemoryBuferAdd" (scratch for light and filters) and "Background" (the level
// background).
#include "foundation/CharsRects.h"
#include "foundation/FileFolder.h"
#include "foundation/SFunctions.h"
#include "graphics/BlendKernels.h"
#include "graphics/Codecs.h"
#include "graphics/SurfEngineCommands.h"
#include "graphics/PixelFormat.h"
#include "graphics/SurfEngineShader.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Where a picture came from, so that a reload reads it from the same place.
enum class TSurfaceOrigin : uint8_t {
    Unknown,    // added from outside: reloaded by its file name's extension
    Memory,     // a memory surface: re-made empty
    ArchivePng, // the archive entry FileName
    ArchiveJpg,
    FilePng, // the file FileName, exactly as it was given
    FileJpg,
};

struct TSurface {
    std::string Name;     // compared exactly
    std::string FileName; // archive entry or file; empty for memory surfaces
    int32_t AlphaPitch = -1; // -1 without alpha plane, else the plane's row length (= Width)
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Alpha; // Width x Height, 0 transparent to 255 opaque; empty: none
    PPlatformSurface Surface;   // null after a display change until the reload
    uint8_t* Bits = nullptr;    // the pixel memory; null without a live surface
    int32_t Pitch = 0;          // bytes per pixel row
    TSurfaceOrigin Origin = TSurfaceOrigin::Unknown;

    bool IsLive() const { return Surface != nullptr && Bits != nullptr; }
    uint8_t* AlphaBits() { return Alpha.empty() ? nullptr : Alpha.data(); }
    const uint8_t* AlphaBits() const { return Alpha.empty() ? nullptr : Alpha.data(); }
};

using TSurfaces = std::vector<TSurface>;

class TSurfaceLock;

// Dest[i] := min(255, A[i] + B[i]) for ByteCount bytes.
void AddPixelsSaturated(uint8_t* Dest, const uint8_t* A, const uint8_t* B, int32_t ByteCount);

class TSurfEngine {
public:
    // An engine without display and without surfaces.
    TSurfEngine() = default;
    TSurfEngine(const TSurfEngine&) = delete;
    TSurfEngine& operator=(const TSurfEngine&) = delete;
    ~TSurfEngine() = default;

    // Binds the engine to the platform's display: stores the four values and
    // analyses the primary's pixel format (unknown without a primary, which
    // then draws nothing). Run again on the live engine after every display
    // change; surfaces and the clip list are kept.
    void Create(TPlatform* DirectDraw, PPlatformSurface Primary, int32_t Width, int32_t Height);
    // Before a display change: releases the surface of every record (names,
    // file names, sizes and alpha planes stay, the pixel addresses go), the
    // primary and the platform.
    void ReleaseSurfaces();

    // Index of the first live surface named Name, -1 if none (also for the
    // frame's surfaces while a deferred composition seals them).
    int IndexOf(const std::string& Name) const;
    // The first live surface named Name, or null.
    TSurface* Find(const std::string& Name);
    const TSurface* Find(const std::string& Name) const;
    // (Width, Height) of the surface; (0, 0) for an unknown name.
    void GetSurfaceSize(const std::string& Name, TPoint& Size) const;
    // Appends the record. Its pixel address is taken from its surface (none
    // without one); an alpha plane of the wrong size is dropped.
    void AddSurface(TSurface Surface);
    // Removes the first live surface named Name, and every released record of
    // that name; unknown name: nothing.
    void DeleteSurface(const std::string& Name);

    // A new surface of Width x Height in the display's format in Surface
    // (released first), with its pixel address and row length. False when the
    // platform refuses it. Other failures raise QorException "Exception Error
    // in TSurfEngine.CreateSurface.".
    static bool CreateSurface(TPlatform* DirectDraw, PPlatformSurface& Surface, int32_t Width, int32_t Height,
                              uint8_t*& Bits, int32_t& Pitch);
    // A memory surface: empty file name, no alpha plane, contents undefined
    // until drawn. False, and nothing added, when it cannot be made.
    bool CreateEmptySurface(const std::string& Name, int32_t Width, int32_t Height);
    // The four work surfaces ("MemorySurface", "MemoryBufer", "MemoryBuferAdd",
    // "Background") at the screen's size; false when one cannot be made.
    bool CreateWorkSurfaces();
    // Gives a live surface without alpha plane a plane filled with Value.
    void CreateAlphaPlane(const std::string& Name, uint8_t Value);

    // Pictures from the archive and from files. A PNG entry gets its own alpha
    // plane for colour types 4 and 6 and a plane of 255 otherwise; a PNG file
    // gets a plane only for types 4 and 6; a JPEG never has one. True when the
    // surface was added. A missing entry or file, an empty picture, or a
    // surface the platform refuses add nothing and return false; a picture
    // that cannot be decoded raises StandardException naming it. A JPEG entry
    // that cannot be decoded is deciphered (a copy, the entry stays as it is)
    // and decoded again. Path is not used.
    bool LoadPNGFromFolder(TFileFolder& Folder, const std::string& Name, const std::string& FileName,
                           const std::string& Path = {});
    bool LoadPNGFromFile(const std::string& Name, const std::string& FileName);
    bool LoadJPGFromFolder(TFileFolder& Folder, const std::string& Name, const std::string& FileName);
    bool LoadJPGFromFile(const std::string& Name, const std::string& FileName);

    // Writes the image's colours into the surface from its top-left corner, in
    // the surface's own format. False without a platform or a lockable surface.
    bool CopyPNGToSurface(TPlatformSurface& Surface, const TPngImage& Image);
    // Writes the bitmap's rectangle (inclusive; null: the whole bitmap) to the
    // surface's top-left corner in the engine's format (16 or 32 bits).
    bool CopyBitmapToSurface(TPlatformSurface& Surface, const TRgbImage& Bitmap, const TRect* SrcRect = nullptr);

    // Rebuilds every released surface after a display change: first the
    // blank-separated PriorityNames, appended at the end, then every other
    // record in list order, each from where it came (archive entry or exact
    // file; memory surfaces re-made empty without alpha plane), so that the
    // list ends with the priority pictures first. A picture is replaced only
    // once its new surface has loaded; one that cannot be reloaded is logged,
    // and stays released (a missing source drops it). A memory surface that
    // cannot be re-made stops the reload, leaving the rest released. OnProgress
    // gets percentages as the records are rebuilt. Folder may be null; Path is
    // the folder of loose pictures that came from outside the engine's loaders.
    void ReloadSurfaces(TFileFolder* Folder, const std::string& Path, int32_t Width, int32_t Height,
                        const std::string& PriorityNames);

    // ---- Opaque copies, clip lists and presentation

    // Opaque copy of SrcRect of Source (right/bottom exclusive, changed in
    // place; null: the whole source) to (X, Y) of Dest. A rectangle reaching
    // past the screen's right or bottom edge is shortened; negative fields
    // become 0, and negative X or Y become 0 without shifting the rectangle.
    // A copy that does not fit is skipped whole. Any failure raises
    // QorException "Exception Error in TSurfEngine.DrawSurface.  naSource: "
    // + Source + " naDest: " + Dest.
    void DrawSurface(const std::string& Source, const std::string& Dest, int32_t X, int32_t Y,
                     TRect* SrcRect = nullptr);
    // Copies every rectangle of Rects (screen coordinates) from Back to
    // Screen: in a window first cut to the window's visible region; a
    // rectangle reaching outside the screen is skipped.
    void PresentRects(TPlatformSurface& Screen, TPlatformSurface& Back, TRects& Rects);
    // Reads the window's visible region again when the platform reports a
    // change. Failures raise QorException "Exception error in
    // TSurfEngine.CheckClipper!".
    void CheckClipper();
    // Replaces Rects by their pieces inside the visible region (unchanged when
    // the window is wholly visible or no region was read yet). Failures raise
    // QorException "Exception error in TSurfEngine.ClipRedrawRects!".
    void ClipRedrawRects(TRects& Rects);

    // ---- Alpha and tint blits (16 and 32 bits; other depths draw nothing)

    // Draws the rectangle SrcRect (inclusive; null: the whole picture) of
    // Source at (X, Y) of Dest through the source's alpha plane, faded by
    // Alpha and tinted toward Color by ColorLevel (0: no tint; L keeps the
    // share L / 256 of the picture's own colour), with the rule of
    // TAlphaRule. A source without alpha plane is copied opaquely
    // (DrawSurface). Clipped to the destination; parts of SrcRect outside the
    // picture are not drawn. Any failure raises QorException "Exception Error
    // in TSurfEngine.DrawWithAlphaChannel.  naSource: " + Source + " naDest: "
    // + Dest + " x: " + X + " y: " + Y.
    void DrawWithAlphaChannel(const std::string& Source, const std::string& Dest, int32_t X, int32_t Y, uint8_t Alpha,
                              const TRect* SrcRect = nullptr, uint32_t Color = 0, uint8_t ColorLevel = 0);
    // Draws the first Count glyphs of Batch from the font picture Source (it
    // needs an alpha plane) into Dest, each in its own colour at tint level 1
    // and its own alpha, under one lock. A glyph's bottom row is never drawn;
    // glyphs are cut to the screen, the font picture and the destination.
    void ExtDraw(const std::string& Source, const std::string& Dest, std::span<const TCharRect> Batch, int32_t Count);
    // Copies the colours (DrawSurface) and the alpha bytes of SrcRect
    // (inclusive; null: the whole picture) to (X, Y); a destination without
    // alpha plane first gets one of 0.
    void DrawSurfaceWithAlpha(const std::string& Source, const std::string& Dest, int32_t X, int32_t Y,
                              const TRect* SrcRect = nullptr);

    // ---- Fills and light

    // Every byte of the surface's memory becomes Value.
    void FillSurface(const std::string& Name, uint8_t Value);
    // Every byte of the rectangle's pixels (cut to the surface) becomes Value.
    void ClearRect(const std::string& Dest, uint8_t Value, const TRect& Rect);
    // Blends the rectangle (cut to the surface): 32 bits toward Color by
    // Alpha, d := (Alpha x c + (255 - Alpha) x d) shr 8; 16 bits darkens each
    // field to (f x (255 - Alpha)) shr 8, the colour unused.
    void DrawRect(const std::string& Dest, const TRect& Rect, uint32_t Color, uint8_t Alpha);
    // Dest(Rect) := saturating sum of Add (from AddRect's top-left) and
    // Src(Rect); each rectangle is first cut to ClipRect (default: the screen
    // less its last row and column), then all three to their surfaces with
    // one common size. Rect and ClipRect default to Dest's and the screen's
    // bounds as inclusive corners, AddRect to Src's.
    void AddSurfaces(const std::string& Dest, const std::string& Add, const std::string& Src,
                     const TRect* AddRect = nullptr, const TRect* Rect = nullptr, const TRect* ClipRect = nullptr);
    // The 16-bit form, field by field up to each field's maximum; the packed
    // row routine when the processor reports MMX.
    void AddSurfaces16(const std::string& Dest, const std::string& Add, const std::string& Src,
                       const TRect* AddRect = nullptr, const TRect* Rect = nullptr, const TRect* ClipRect = nullptr);

    // ---- Deferred composition
    //
    // A frame is composed over a kept picture (the level background) but only
    // its changed areas are shown, and which areas changed is known only once
    // it is drawn. Every drawing call above is made into a plain command
    // (SurfEngineCommands.h) and handed to one place, Draw. While a
    // composition is deferred, Draw keeps, in order, every command whose
    // destination is Dest or Scratch, and those two surfaces are sealed: no
    // lookup finds them (IndexOf, Find, every drawing call's own), so nothing
    // reaches their pixels but the kept commands. ComposeDeferred then copies
    // Under into Dest within the areas and does every kept command once per
    // area, cut to it. Within the areas Dest then holds exactly what doing
    // them at once over a whole copy of Under would have left; elsewhere it
    // keeps what it held. Commands on other surfaces are done at once. A
    // picture that kept commands read must not change before the
    // composition; one deleted meanwhile is owned by those commands until the
    // next deferral begins.

    // Starts keeping the commands on Dest and Scratch (the previous frame's
    // are dropped, and with them the pictures they held).
    void BeginDeferred(const std::string& Dest, const std::string& Scratch);
    // Ends the deferral: Under (empty: nothing) copied into Dest within Areas
    // (right/bottom exclusive, they may overlap), then every kept command
    // done within Areas. A kept command that fails is logged and the rest
    // are done.
    void ComposeDeferred(const TRects& Areas, const std::string& Under);
    // Ends the deferral and drops what was kept, doing nothing.
    void CancelDeferred();
    // The last composition done again over all of Dest (Under copied whole,
    // every kept command done uncut): what the frame would show if every
    // area had changed. For checking the composed areas against it.
    void ComposeDeferredWhole();
    // The commands kept since the deferral began (or of the last
    // composition), in order.
    const std::vector<TDrawCommand>& KeptCommands() const { return FKept; }
    bool Deferring() const { return FDeferring; }

    // ---- State
    TPlatform* DirectDraw = nullptr;
    PPlatformSurface Primary;
    int32_t Width = 0;
    int32_t Height = 0;
    TSurfaces Surfaces;
    TPixelFormat PixelFormat; // the primary's; zero while unknown
    TPixelLayout Layout;      // its shifts and 16-bit field widths
    TRects ClipList;          // the visible region in client coordinates; empty until read
    std::function<void(int32_t)> OnProgress;
    // The row kernels of the blits, fills and 32-bit light.
    const TBlendKernels* Kernels = &FastKernels();

    // ---- Filter images, hue change and displacement maps (SurfEngineShader.cpp)

    // Decodes the PNG archive entry Name and adds it as a filter named Name.
    // False, and nothing added, when the archive does not hold it or it holds
    // no bytes; a picture that cannot be decoded, or one wider or higher than
    // MaxShaderSide, raises StandardException and adds nothing.
    bool LoadShaderFromFolder(TFileFolder& Folder, const std::string& Name);
    // Appends a filter made from the picture's red, green and blue; a picture
    // with fewer colour bytes than its size says raises StandardException.
    void AddShader(const std::string& Name, const TRgbImage& Image);
    // Index of the first filter named exactly Name, -1 if none.
    int ShaderIndexOf(const std::string& Name) const;
    // Filters Src into Dest: the rectangle Rect of the filter (inclusive; null:
    // the whole filter) placed with its top-left at (X, Y), the same place in
    // both surfaces. Its one-pixel border is never applied. Nothing at all
    // when X or Y is negative or beyond the screen; a filter reaching past the
    // screen's last column or row is cut there. Any failure raises
    // QorException "Exception Error in TSurfEngine.DrawShader.  stShader: "...
    void DrawShader(const std::string& Dest, const std::string& Shader, const std::string& Src, int32_t X,
                    int32_t Y, const TRect* Rect = nullptr);
    // Recolours the surface in place: hue, lightness and saturation (0 to 240
    // scale) shifted by the three offsets.
    void ImageHueChange(const std::string& Name, int32_t Hue, int32_t Lightness, int32_t Saturation);
    // Displacement maps: the engine keeps none, so these find no map by the
    // names given and never change anything.
    void DrawBump(const std::string& Map, const std::string& Dest, int32_t X, int32_t Y);
    void FillBump(const std::string& Dest, const TRect& Rect, int32_t DX, int32_t DY);
    void ClearBumpByAlpha(const std::string& Dest, const std::string& Picture, int32_t X, int32_t Y,
                          uint8_t Threshold);

    TSurfaceShaders Shaders; // in load order

private:
    // The one way a drawing call reaches the pixels: kept when its
    // destination is a deferred surface, else done at once over the whole
    // destination.
    void Draw(TDrawCommand Command);
    // What a command works on, looked up once for all its areas: its
    // destination, the pictures it reads (in the order ForEachPicture gives
    // them) and the area it may write (right/bottom exclusive; null: the whole
    // destination).
    struct TTarget {
        TSurface* Dest = nullptr;
        const TSurface* Picture[2] = {nullptr, nullptr};
        const TRect* Area = nullptr;
    };
    TTarget Resolve(const TDrawCommand& Command);
    // Does the command within Area, or over the whole destination when
    // Area is null.
    void Execute(const TDrawCommand& Command, const TRect* Area);
    void Run(const SurfCommand::TAlphaBlit& C, const TTarget& T);
    void Run(const SurfCommand::TGlyphs& C, const TTarget& T);
    void Run(const SurfCommand::TCopyWithAlpha& C, const TTarget& T);
    void Run(const SurfCommand::TCopy& C, const TTarget& T);
    void Run(const SurfCommand::TFill& C, const TTarget& T);
    void Run(const SurfCommand::TClear& C, const TTarget& T);
    void Run(const SurfCommand::TShade& C, const TTarget& T);
    void Run(const SurfCommand::TLight& C, const TTarget& T);
    void Run(const SurfCommand::TFilter& C, const TTarget& T);
    // Every kept command, each within every area.
    void DoKept(const TRects& Areas);
    // Whether Name is Dest or Scratch of the deferral under way.
    bool Sealed(const std::string& Name) const;
    // The picture a command reads: the one it holds, else the live surface
    // of its name (sealed or not); null if none.
    const TSurface* Picture(const TPictureRef& Ref) const;
    // The live surface named Name whether sealed or not; null if none.
    TSurface* FindLive(const std::string& Name);
    // Fills the rows of R (cut already) with Value.
    void ClearRows(TSurfaceLock& Lock, const TRect& R, uint8_t Value) const;
    // DrawSurface's shortening of the caller's rectangle to the screen.
    void ShortenCopyRect(TRect& R, int32_t X, int32_t Y) const;

    bool FDeferring = false;
    std::string FDeferDest, FDeferScratch, FUnder;
    std::vector<TDrawCommand> FKept;

    // Both surfaces in the engine's format of 16 or 32 bits.
    bool Drawable(const TSurface& a, const TSurface& b) const;
    // Index of the first record named Name, released or live; -1 if none.
    int IndexOfRecord(const std::string& Name) const;
    // Index of the first live surface named Name, sealed or not; -1 if none.
    int IndexOfLive(const std::string& Name) const;
    bool LoadPng(const std::vector<uint8_t>& bytes, const std::string& Name, const std::string& FileName,
                 bool fullAlpha, TSurfaceOrigin origin);
    // Makes the surface of a decoded picture (its colours from png when set,
    // else from image) and appends the record s, which holds its alpha plane.
    bool AddPicture(TSurface s, const TRgbImage& image, const TPngImage* png, const std::string& Name,
                    const std::string& FileName, TSurfaceOrigin origin);
    // Loads a released record's picture again; see ReloadSurfaces.
    enum class TReload { Loaded, Missing, Failed };
    TReload ReloadPicture(TFileFolder* Folder, const std::string& Path, const TSurface& Old);
};

// The start-up's list of opened archives; it only keeps them open.
class TResourceList {
public:
    TResourceList(int32_t Value, TSurfEngine* SurfEngine, std::string Path)
        : FValue(Value), FSurfEngine(SurfEngine), FPath(std::move(Path))
    {
    }
    // Opens the archive FileName and appends it; a file that cannot be opened
    // at all raises the archive's error.
    void AddFolder(const std::string& FileName);
    int Count() const { return static_cast<int>(FFolders.size()); }
    TFileFolder& Folder(int index) { return *FFolders.at(static_cast<size_t>(index)); }

private:
    // Kept as the shell hands them over; the list itself needs none of them.
    [[maybe_unused]] int32_t FValue;
    [[maybe_unused]] TSurfEngine* FSurfEngine;
    [[maybe_unused]] std::string FPath;
    std::vector<std::unique_ptr<TFileFolder>> FFolders;
};
