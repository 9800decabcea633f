#pragma once
// The animated picture. Its Picture is not one picture name but a list of
// segments, each a horizontal strip of equally wide frames in one picture,
// shown frame by frame at a fixed frame time and then held a while:
//
//     glow.png:8:60:1000;spark.png:4:100:0;
//
// (eight frames of 60 ms from glow.png, then 1000 ms more; then four frames of
// 100 ms from spark.png). Each field is ended by ":" or ";" and read as an
// integer; a missing one is 0, fields after the fourth are ignored, and a
// field at the very end of the text without its ending is dropped.
//
// The segment and frame on show follow from the tick count alone, so moving
// pictures with the same description run in step and a window shown again
// resumes at the same phase. Nothing is drawn before the first timer step.
#include "interface/QorWidget.h"

#include <cstdint>
#include <string>
#include <vector>

struct TMovingPic {
    std::string PictureName; // the picture holding the strip
    int32_t FrameCount = 0;
    int32_t FrameTime = 0; // milliseconds per frame
    // Frame f: (f x FW, 0, (f + 1) x FW - 1, PH - 1), right and bottom
    // inclusive, FW the picture width div FrameCount; none when the frames
    // would be less than a pixel wide.
    TRects FrameRects;
    int32_t ExtraTime = 0; // held after the frames
    // The end of this segment in the cycle: FrameCount x FrameTime +
    // ExtraTime of this and every earlier segment.
    int32_t EndTime = 0;
};
using TMovingPics = std::vector<TMovingPic>;

class TQorMoving : public TQorInterfaceObject {
    QOR_OBJECT(TQorMoving, TQorInterfaceObject)
public:
    TMovingPic CurrentSegment; // a copy of the segment on show
    int32_t CurrentFrame = 0;  // into CurrentSegment.FrameRects
    TMovingPics Segments;

    // Stores the description and cuts it into segments, then lays the
    // widget out as a picture of the first frame's size.
    void SetPicture(const std::string& value) override;
    void AlignPicture() override;
    // The picture of every segment, in order.
    std::string GetPictureNames() const override;
    // asPicture: the size of the first frame of the first segment.
    void ApplyAutoSize() override;
    // Reads the description again (the picture sizes may have changed).
    void Refresh() override;
    // The current frame at full opacity.
    void Draw() override;

    // The segment and frame for the tick count now.
    void Animate();
    void UpdateTimer() override { Animate(); }

    // The segments of a description, their frames cut from the picture sizes
    // the widget's drawing interface gives.
    TMovingPics ParseSegments(const std::string& description) const;

private:
    // The first frame of the first segment; false when there is none or it
    // is empty.
    bool FirstFrameSize(int32_t& width, int32_t& height) const;
};
