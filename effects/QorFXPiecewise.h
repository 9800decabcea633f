#pragma once
// The path function: a chain of straight or cubic Bezier pieces, each with a
// duration, and an ending mode for the time after the last piece. Paths come
// from path scripts such as
//   "Set Linear; Set Timing 0.3; Path (100,200) (300,200); Ending Stop;".
#include "effects/QorFXFunctions.h"

#include <vector>

struct TQorPiece {
    uint32_t Duration = 0; // ms
    float Length = 0;      // arc length; the chord of a line
    uint8_t Kind = 0;      // 0 line, 1 cubic Bezier
    TQorBezier Points;     // P0..P3 per axis; a line uses P0 and P3
};
using TQorPieces = std::vector<TQorPiece>;

// The settings a node of a path script takes.
struct TParserNode {
    // Zero or more: seconds of the piece starting here; negative: its size is
    // a speed in length units per ms.
    float Timing = 1.0f;
    float FirstAngle = 0;  // degrees, before the node
    float SecondAngle = 0; // degrees, after the node
    float PosCorrectionFirst = 1.0f;
    float PosCorrectionSecond = 1.0f;
    TQorVector Point;
    bool Bezier = true;
};
using TParserNodes = std::vector<TParserNode>;

// A path holds at most this many pieces; a script's further nodes are
// ignored (node registration and smoothing cost grows with the square).
inline constexpr int32_t QorMaxPathPieces = 1024;

enum : uint8_t { emStop = 0, emLoop = 1, emReverseStop = 2, emReverse = 3 };

class TQorPiecewiseFunc : public TQorMorphFunc {
    QOR_FX_CLASS(TQorPiecewiseFunc)
public:
    TQorPiecewiseFunc();

    TQorPieces Pieces;
    uint32_t TotalDuration = 0; // saturates at 4294967295
    float TotalLength = 0;
    int32_t NodeCount = 0;
    TQorVector EndValue;
    uint8_t EndingMode = emStop;
    TParserNode Settings;

    bool Assign(const TQorBaseObject* source) override;
    int32_t PieceCount() const { return static_cast<int32_t>(Pieces.size()); }
    // "word[N]" addresses path node N; other names go to the base class.
    int32_t GetParamIdx(std::string_view name) const override;
    // Index 1 or more moves that node to the values and smooths it again.
    void SetParam(int32_t index, std::span<const float> values) override;
    using TQorMorphFunc::SetParam;
    void GetValue(uint32_t time, bool derivative, TQorVector& value) const override;

    // Parses a path script and appends its pieces; a blank text does nothing.
    void SetScript(std::string_view text);
    void AppendPiece(uint8_t kind, const TQorVector& from, const TQorVector& to);
    void SetPieceDuration(int32_t piece, uint32_t ms);
    // Duration := Length / speed ms; a speed of 1e-6 or less gives 0.
    void SetPieceSpeed(int32_t piece, float speed);
    void Reset();

private:
    // A path node: the piece ending at it (In) and the piece starting at it
    // (Out); -1 where the path is open.
    struct TNodeRef {
        int32_t In = -1;
        int32_t Out = -1;
    };
    template <class Visit>
    void WalkNodes(Visit&& visit) const;
    bool FindNode(int32_t number, TNodeRef& node) const;
    void SmoothNode(const TNodeRef& node, float angleIn, float kIn, float angleOut, float kOut);
    void UpdatePieceLength(TQorPiece& piece);
    void UpdateTotalDuration();
    bool SamePoint(const TQorVector& a, const TQorVector& b) const;
    TQorVector PieceStart(int32_t i) const;
    TQorVector PieceEnd(int32_t i) const;
    void ParsePath(std::string_view argument, TParserNodes& nodes) const;
    void ParseSet(std::string_view argument);
    void ParseEnding(std::string_view argument);
    void BuildPieces(const TParserNodes& nodes);
};
