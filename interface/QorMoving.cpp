/*
 * Plays picture strips one after another in a loop. SetPicture parses the description into
 * Segments, each with its frame rectangles and the time at which it ends. Animate maps the
 * engine's clock onto that timeline and copies the current segment and frame number, which Draw
 * then shows. Until Animate has chosen a frame there is none to draw.
 */
#include "interface/QorMoving.h"

#include "interface/QorInterfaceEngine.h"

QOR_PUBLISH(TQorMoving) { return {}; }

static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Each segment is name:count:frame time:extra time, closed by a semicolon; text after the last
// separator is dropped. "run:4:100:50;idle:2:200:0;" gives end times 4 * 100 + 50 = 450 and 450 +
// 2 * 200 = 850.
TMovingPics TQorMoving::ParseSegments(const std::string& description) const
{
    TMovingPics segments;
    int field = 1;
    std::string token;
    for (char c : description) {
        if (c != ':' && c != ';') {
            token += c;
            continue;
        }
        // The first field always adds the segment, so back() is valid for the later ones. Fields
        // after the fourth are ignored.
        if (field == 1)
            segments.emplace_back().PictureName = token;
        else if (field == 2)
            segments.back().FrameCount = TextToInt(token);
        else if (field == 3)
            segments.back().FrameTime = TextToInt(token);
        else if (field == 4)
            segments.back().ExtraTime = TextToInt(token);
        ++field;
        token.clear();
        if (c == ';')
            field = 1;
    }
    int64_t sum = 0;
    for (TMovingPic& seg : segments) {
        seg.EndTime = Wrap(int64_t(seg.FrameCount) * seg.FrameTime + seg.ExtraTime + sum);
        sum = seg.EndTime;
        int32_t pw = 0, ph = 0;
        GetPictureSize(seg.PictureName, pw, ph);
        // Frames narrower than a pixel are never shown: a strip without any
        // (no frame count, or more frames than pixels) keeps no rectangles.
        if (seg.FrameCount < 1 || pw / seg.FrameCount < 1)
            continue;
        const int32_t fw = pw / seg.FrameCount;
        seg.FrameRects.reserve(static_cast<size_t>(seg.FrameCount));
        // Right and Bottom are inclusive: a strip 100 wide with 4 frames gives 0 to 24, 25 to 49
        // and so on. Pixels left over by the division belong to no frame.
        for (int32_t f = 0; f < seg.FrameCount; ++f)
            seg.FrameRects.push_back({f * fw, 0, (f + 1) * fw - 1, ph - 1});
    }
    return segments;
}

void TQorMoving::SetPicture(const std::string& value)
{
    // The segments first: the widget's layout takes the first frame's size.
    Segments = ParseSegments(value);
    TQorInterfaceObject::SetPicture(value);
}

bool TQorMoving::FirstFrameSize(int32_t& width, int32_t& height) const
{
    if (Segments.empty() || Segments[0].FrameRects.empty())
        return false;
    const TRect& r = Segments[0].FrameRects[0];
    // One is added because the rectangle's edges are inclusive.
    width = r.Right - r.Left + 1;
    height = r.Bottom - r.Top + 1;
    return width >= 1 && height >= 1;
}

void TQorMoving::AlignPicture()
{
    int32_t fw = 0, fh = 0;
    if (FirstFrameSize(fw, fh))
        PlacePicture(fw, fh);
}

std::string TQorMoving::GetPictureNames() const
{
    std::string names;
    for (size_t i = 0; i < Segments.size(); ++i)
        names += (i ? QorLineBreak : "") + Segments[i].PictureName;
    return names;
}

void TQorMoving::ApplyAutoSize()
{
    int32_t fw = 0, fh = 0;
    if (AutoSize == asPicture && FirstFrameSize(fw, fh)) {
        Width = fw;
        Height = fh;
    }
}

// Parses the description again, so the frames follow the picture sizes known now.
void TQorMoving::Refresh() { SetPicture(Picture); }

void TQorMoving::Draw()
{
    IQorGraphic* graphic = Graphic();
    if (!graphic || Segments.empty() || CurrentFrame < 0 ||
        static_cast<size_t>(CurrentFrame) >= CurrentSegment.FrameRects.size())
        return;
    graphic->Draw(CurrentSegment.PictureName, "", BlendingMode, Wrap(int64_t(AbsLeft) + PictureLeft),
                  Wrap(int64_t(AbsTop) + PictureTop), 255, &CurrentSegment.FrameRects[CurrentFrame]);
}

void TQorMoving::Animate()
{
    // Also keeps the modulo below from dividing by zero.
    if (Segments.empty() || Segments.back().EndTime < 1)
        return;
    const TQorInterfaceEngine* engine = GetEngine();
    const uint32_t t = (engine ? engine->GetTickCount() : 0) % static_cast<uint32_t>(Segments.back().EndTime);
    const TMovingPic* shown = &Segments.back();
    // End times add up, so the first segment not yet over is the one to show.
    for (const TMovingPic& seg : Segments)
        if (int64_t(seg.EndTime) >= int64_t(t)) {
            shown = &seg;
            break;
        }
    int32_t frame = 0;
    const int64_t span = int64_t(shown->FrameCount) * shown->FrameTime;
    // With 4 frames of 100, t = 250 shows frame 2. In the extra time after them, t = 420 wraps to
    // 20 and shows frame 0.
    if (shown->FrameTime > 0 && span > 0)
        frame = static_cast<int32_t>((t % span) / shown->FrameTime);
    CurrentSegment = *shown;
    CurrentFrame = frame;
    Invalidate();
}
