#pragma once
// The graphics install: turns the packed archive "game.zxc" into its working
// copy, and runs the image-build scripts that compose further pictures.
//
// The packed archive keeps a picture's colour as a JPEG and its alpha as a
// grey PNG mask; the kind of every entry is told by the extension of its name
// (everything after the first '.'), compared case-sensitively:
//
//   "PNG"   a full picture          -> "_JPG" (colour) + "_PNG" (mask)
//   "PnG"   alpha of its own, colour in base + ".jpg"
//                                   -> "_PnG" (mask) + "_jpg" (copy of the JPEG)
//   "aim"   an image-build script   -> "_aim"
//   "_PNG", "_PnG", "_aim"          -> back to "PNG", "PnG", "aim"
//   "_JPG", "_jpg"                  used by their partner entries only
//   "pNg"   a script's result       dropped (the scripts build it again)
//   anything else                   copied unchanged
//
// Converted pictures get the kind word 2, scripts 1, copies keep their own.
//
// Image-build script (".aim"): one tag per line, attributes as key="value":
//   <AutoImage name="N" width="W" height="H">   a black W x H canvas named N
//   <AutoImage name="N" autosize="true">        the next AddImage sizes it
//   <AddImage name="entry" left="X" top="Y" srcrect="L T R B" colorvalue="0"
//             color="R G B" alfa="255" Rotate="degrees"/>
//   <FlipImageHorizontal/>  upside down     <FlipImageVertical/>  mirrored
//   <ImageHueChange hue="0" saturation="0" lightness="0"/>
//   <RotateImage x="" y="" angle="degrees"/>
//   <ScaleImage width="" height=""/>
//   <CropImage left="" top="" width="" height=""/>
// The result is stored as N + ".pNg". One canvas is shared by all scripts of
// an install, so a script that makes no canvas of its own goes on from the
// previous script's picture, and a script may draw the result of an earlier
// one.
//
// Pictures in the operations below are held as decoded PNGs: RGB rows and an
// alpha plane that is empty for a picture without alpha.
#include "foundation/FileFolder.h"
#include "foundation/QorException.h"
#include "foundation/SFunctions.h"
#include "graphics/Codecs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// A packed archive the install cannot use: the file and, in words a player
// understands, what is wrong with it. what() is "The file " + FileName +
// " is damaged: " + Reason + ".".
class TDamagedArchive : public StandardException {
public:
    TDamagedArchive(const std::string& fileName, const std::string& reason);
    std::string FileName;
    std::string Reason;
};

// The entry of a working copy that names the packed archive it was made from
// by the digest of its bytes (foundation/Digest.h), and holds the digest of
// each other entry of the copy, one a line:
//   "Source=" + 16 hexadecimal digits
//   16 hexadecimal digits + " " + entry name
// A copy whose source digest is not that of the packed archive of now is
// made again; an entry whose bytes do not match its digest is found damaged
// when it is read (TFileFolder::ExpectDigests).
inline constexpr const char* InstalledFromEntry = "InstalledFrom.txt";

// The digest line of the packed archive at path ("Source=" + digest); empty
// when the file cannot be read.
std::string InstallSourceStamp(const std::string& path);

// The digests InstalledFromEntry of the working copy holds: the packed
// archive's stamp line and each entry's digest. False when the entry is
// missing or not made as the install makes it, or when it leaves out an
// entry of the copy.
bool ReadInstalledDigests(TFileFolder& copy, std::string& sourceStamp,
                          std::unordered_map<std::string, uint64_t>& digests);

// Adds InstalledFromEntry to the copy (which must not hold one yet): the
// source's stamp line and the digest of each entry as it is now.
void AddInstalledDigests(TFileFolder& copy, const std::string& sourceStamp);

// Whether dest is a whole working copy made from the packed archive source as
// it is now: it opens, its entries lie back to back up to its end as the
// install writes them, and its InstalledFromEntry holds the digest of every
// byte of source and of each entry. Reads the whole of source, and of the
// copy only its header, directory and that entry.
bool WorkingCopyIsCurrent(const std::string& source, const std::string& dest);

// Reports the install's progress: a text and a percentage from 0 to 100.
using TInstallProgress = std::function<void(const std::string& Text, int32_t Percent)>;

class TPNGMorf {
public:
    // JPEG quality of packed pictures, clamped to 0..100.
    explicit TPNGMorf(int32_t Quality);

    int32_t Quality = 90;
    // Job lines: Source="<packed archive>" Dest="<working copy>".
    std::vector<std::string> Jobs;
    // May stay unset.
    TInstallProgress OnProgress;

    // Runs every job in order. Throws StandardException "Can not find file " +
    // Source + "!" when a job's source is missing (also when its destination
    // already exists); a job whose destination is a current working copy of
    // its source (WorkingCopyIsCurrent) is done, any other destination (none,
    // damaged, cut short, made from another archive) is made again. Missing
    // folders of the destination are made. Errors of a job pass; nothing of
    // that job is written then.
    void Execute();
    // Converts the archive Source into a new archive Dest, runs its scripts,
    // adds InstalledFromEntry and saves it, whether Dest is current or not. Nothing is written unless all of
    // it succeeds. A Source that does not open whole, holds no entries, is
    // shorter than its directory says, or whose entries or scripts cannot be
    // converted throws TDamagedArchive; a failed write of Dest passes as it
    // is.
    void ProcessJob(const std::string& Source, const std::string& Dest);
    // Converts or copies every entry of Src into Dest (see the table above).
    // Throws StandardException "File " + partner + " does not exist!" for a
    // missing partner entry and "Can not convert file " + name + "!" for an
    // entry whose picture conversion fails; archive errors pass.
    void ConvertFolder(TFileFolder& Src, TFileFolder& Dest);
    // Runs every entry whose name ends in ".aim" (entries added meanwhile are
    // not visited), sharing one canvas.
    void RunScripts(TFileFolder& Folder);
    // Runs one script on Canvas, reading its pictures from Folder, and adds
    // the result as the canvas name + ".pNg" (kind 2). Throws
    // StandardException for a missing picture ("File " + name + " does not
    // exist in File Folder!"), a bad number ("'x' is not a valid integer
    // value"), a bad size, a script that makes no picture, and a picture that
    // cannot be read.
    void RunScript(TMemoryStream& Script, TFileFolder& Folder, TMemoryStream& Canvas);

    // ---- The picture operations. The stream forms read Src (and, for the
    // drawing operations, Dest) as PNG pictures and write the result into Dest
    // as a PNG; they throw StandardException when a picture cannot be read.

    // Draws the colours of Src's SrcRect (edges inclusive) with its top-left
    // corner at (Left, Top) of Dest, weighted by Src's alpha and Alpha, tinted
    // towards Color ($00BBGGRR) unless ColorLevel is 0; First writes the
    // colours without blending. Clipped to Dest and Src.
    static void AddImage(const TPngImage& Src, TPngImage& Dest, int32_t Left, int32_t Top, uint8_t Alpha,
                         const TRect& SrcRect, uint32_t Color, uint8_t ColorLevel, bool First);
    static void AddImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t Left, int32_t Top, uint8_t Alpha,
                         const TRect& SrcRect, uint32_t Color, uint8_t ColorLevel, bool First);
    // Combines Src's alpha (scaled by Alpha) into Dest's alpha plane as
    // AddImage places the colours; First starts Dest from a transparent plane,
    // otherwise a Dest without alpha starts from an opaque one. Nothing
    // happens when Src has no alpha.
    static void CopyAlpha(const TPngImage& Src, TPngImage& Dest, int32_t Left, int32_t Top, const TRect& SrcRect,
                          bool First, uint8_t Alpha);
    static void CopyAlpha(TMemoryStream& Src, TMemoryStream& Dest, int32_t Left, int32_t Top, const TRect& SrcRect,
                          bool First, uint8_t Alpha);
    // Src turned about (CentreX, CentreY) by Angle radians (counter-clockwise
    // on the screen), same size; what comes from outside is black and
    // transparent.
    static TPngImage RotateImage(const TPngImage& Src, int32_t CentreX, int32_t CentreY, long double Angle);
    static void RotateImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t CentreX, int32_t CentreY,
                            long double Angle);
    // Src scaled to Width x Height: bilinear when enlarging, ShrinkImage when
    // either side gets smaller. Throws for a size below 1 or above
    // MaxPictureSide.
    static TPngImage ScaleImage(const TPngImage& Src, int32_t Width, int32_t Height);
    static void ScaleImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t Width, int32_t Height);
    // Src reduced to Width x Height by weighted means of the source pixels
    // that round to each destination pixel; a pixel that none reaches stays
    // black.
    static TPngImage ShrinkImage(const TPngImage& Src, int32_t Width, int32_t Height);
    static void ShrinkImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t Width, int32_t Height);
    // The part of Src inside Rect (Right and Bottom exclusive) as an RGB with
    // alpha picture of Rect's size, black and opaque where Rect leaves Src.
    // Throws for a size below 1 or above MaxPictureSide.
    static TPngImage CropImage(const TPngImage& Src, const TRect& Rect);
    static void CropImage(TMemoryStream& Src, TMemoryStream& Dest, const TRect& Rect);
    // Upside down (rows exchanged).
    static TPngImage FlipHorizontal(const TPngImage& Src);
    static void FlipHorizontal(TMemoryStream& Src, TMemoryStream& Dest);
    // Mirrored left to right (columns exchanged).
    static TPngImage FlipVertical(const TPngImage& Src);
    static void FlipVertical(TMemoryStream& Src, TMemoryStream& Dest);
    // Every pixel recoloured by offsets on the 0..240 hue, lightness and
    // saturation scale; the colour enters with red and blue exchanged (stored
    // scripts choose their hues for this), alpha stays.
    static TPngImage ImageHueChange(const TPngImage& Src, int32_t Hue, int32_t Lightness, int32_t Saturation);
    static void ImageHueChange(TMemoryStream& Src, TMemoryStream& Dest, int32_t Hue, int32_t Lightness,
                               int32_t Saturation);
    // The pixel's colour bytes as blue, green, red; zeros outside the picture.
    static void GetPixel(const TPngImage& Image, int32_t X, int32_t Y, uint8_t& B0, uint8_t& B1, uint8_t& B2);

private:
    void Progress(int64_t done, int64_t total, const std::string& name) const;
};

// The percentage text of the install's progress: at most four significant
// digits, '.' as the decimal separator ("33.33", "100", "12.5").
std::string ProgressPercentText(double percent);
