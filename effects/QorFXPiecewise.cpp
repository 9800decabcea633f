/*
 * Evaluates a path made of straight and cubic Bezier pieces as a function of time, and builds that
 * path from a small script. SetScript gathers path nodes and settings from the commands, then
 * BuildPieces appends the pieces, shapes their curves and finally sets their durations. That order
 * matters, because a timing given as a speed needs the finished length of the curve. GetValue maps
 * a time to a piece and a fraction within it, applying the ending mode once the total duration has
 * passed. Nodes are not stored: they are derived from pieces whose end points meet, numbered from
 * 1, and SetParam moves them by that number. TotalDuration and TotalLength are kept in step by the
 * methods that change pieces.
 */
#include "effects/QorFXPiecewise.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorParser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Two points closer than this count as one node. SamePoint compares squared distances, so it
// squares this value too.
constexpr float PointTolerance = 1e-6f;
constexpr float DegToRad = static_cast<float>(std::numbers::pi / 180);

// A number of a script; anything else reads as 0.
float Lenient(std::string_view text)
{
    return static_cast<float>(XMLStrToFloat(std::string(text)));
}

// A timing text: a leading "+" stands for a speed, stored negated.
float TimingValue(std::string_view text)
{
    // The sign tells BuildPieces which unit it has: "1.5" stays 1.5 and means seconds, while
    // "+0.2" becomes -0.2 and means a speed of 0.2 units per millisecond.
    text = TrimText(text);
    const float v = Lenient(text);
    return !text.empty() && text.front() == '+' ? -v : v;
}

// Fields between open and close (the first open, the next close after it),
// split at "," and trimmed. False when the brackets are missing.
bool BracketFields(std::string_view text, char open, char close, std::vector<std::string_view>& fields)
{
    // The fields are views into text, so text must outlive them. Success yields at least one
    // field: "()" gives a single empty one, and "(1,,3)" gives "1", an empty field and "3".
    fields.clear();
    const size_t a = text.find(open);
    if (a == std::string_view::npos)
        return false;
    const size_t b = text.find(close, a + 1);
    if (b == std::string_view::npos)
        return false;
    std::string_view inner = text.substr(a + 1, b - a - 1);
    for (;;) {
        const size_t comma = inner.find(',');
        fields.push_back(TrimText(inner.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    return true;
}

// Up to three numbers of a bracketed point into v; more are ignored.
void SetPointFields(const std::vector<std::string_view>& fields, TQorVector& v)
{
    // Axes without a field keep their value, so "(5)" changes x alone. An empty field that is
    // present still goes through Lenient.
    for (size_t i = 0; i < fields.size() && i < 3; ++i)
        v[static_cast<int>(i)] = Lenient(fields[i]);
}

// One value sets both; two set them in order, an empty side leaves it.
void SetPairFields(const std::vector<std::string_view>& fields, float& first, float& second)
{
    // "[30]" sets both to 30, "[,45]" sets the second alone, and "[]" changes nothing because its
    // one field is empty.
    if (fields.size() == 1) {
        if (!fields[0].empty())
            first = second = Lenient(fields[0]);
    } else if (fields.size() >= 2) {
        if (!fields[0].empty())
            first = Lenient(fields[0]);
        if (!fields[1].empty())
            second = Lenient(fields[1]);
    }
}

TQorVector Negate(const TQorVector& v)
{
    return {-v.x, -v.y, -v.z};
}

} // namespace

TQorPiecewiseFunc::TQorPiecewiseFunc()
{
    SetDefaultName();
}

// Clears the path, its totals, the ending and the script settings. The settings must go too, since
// SetScript would otherwise carry them into the next script.
void TQorPiecewiseFunc::Reset()
{
    Pieces.clear();
    TotalDuration = 0;
    TotalLength = 0;
    NodeCount = 0;
    EndingMode = emStop;
    EndValue = TQorVector();
    Settings = TParserNode();
}

// The totals are copied along with the pieces instead of being recomputed, so they must be right
// in the source.
bool TQorPiecewiseFunc::Assign(const TQorBaseObject* source)
{
    if (!TQorMorphFunc::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorPiecewiseFunc*>(source);
    if (!src)
        return false;
    EndingMode = src->EndingMode;
    NodeCount = src->NodeCount;
    TotalDuration = src->TotalDuration;
    TotalLength = src->TotalLength;
    EndValue = src->EndValue;
    Settings = src->Settings;
    Pieces = src->Pieces;
    return true;
}

// A name with an index, such as "Node[3]", gives 3, the node number that SetParam expects; the
// text before the bracket is not looked at. Without a closing bracket the rest of the name is
// taken as the number.
int32_t TQorPiecewiseFunc::GetParamIdx(std::string_view name) const
{
    const size_t open = name.find('[');
    if (open == std::string_view::npos)
        return TQorMorphFunc::GetParamIdx(name);
    const size_t close = name.find(']', open + 1);
    return StrToIntStrict(name.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

// The index is not checked, so callers pass one below PieceCount. Of a piece's four control
// points, 0 and 3 are its ends and 1 and 2 are the handles that bend a Bezier piece.
TQorVector TQorPiecewiseFunc::PieceStart(int32_t i) const
{
    const TQorBezier& b = Pieces[static_cast<size_t>(i)].Points;
    return {b.p[0][0], b.p[1][0], b.p[2][0]};
}

TQorVector TQorPiecewiseFunc::PieceEnd(int32_t i) const
{
    const TQorBezier& b = Pieces[static_cast<size_t>(i)].Points;
    return {b.p[0][3], b.p[1][3], b.p[2][3]};
}

namespace {

void SetControlPoint(TQorBezier& b, int k, const TQorVector& v, int dim)
{
    for (int a = 0; a < dim; ++a)
        b.p[a][k] = v[a];
}

} // namespace

// Only the first Dim axes count, so leftovers in unused axes cannot separate two nodes. The
// squares are summed in double, where a limit as small as 1e-12 is still well resolved.
bool TQorPiecewiseFunc::SamePoint(const TQorVector& a, const TQorVector& b) const
{
    double d = 0;
    for (int i = 0; i < Dim; ++i) {
        const double c = double(a[i]) - b[i];
        d += c * c;
    }
    return d < double(PointTolerance) * PointTolerance;
}

// Calls visit with each node in path order until it answers False.
template <class Visit>
void TQorPiecewiseFunc::WalkNodes(Visit&& visit) const
{
    const int32_t count = PieceCount();
    if (count == 0)
        return;
    // A closed path reports the joint of its last and first piece as node 1 and does not report it
    // again at the end. Pieces A-B, B-C, C-A give the nodes {2,0}, {0,1}, {1,2}; open pieces A-B,
    // B-C give {-1,0}, {0,1}, {1,-1}. A single piece is treated as open even if its ends meet.
    const bool closed = count >= 2 && SamePoint(PieceEnd(count - 1), PieceStart(0));
    if (!visit(closed ? TNodeRef{count - 1, 0} : TNodeRef{-1, 0}))
        return;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (SamePoint(PieceEnd(i), PieceStart(i + 1))) {
            if (!visit(TNodeRef{i, i + 1}))
                return;
        } else if (!visit(TNodeRef{i, -1}) || !visit(TNodeRef{-1, i + 1})) {
            return;
        }
    }
    if (!closed)
        visit(TNodeRef{count - 1, -1});
}

// Counts from 1 in walking order; when the number does not exist, node is left as it was.
bool TQorPiecewiseFunc::FindNode(int32_t number, TNodeRef& node) const
{
    bool found = false;
    int32_t n = 0;
    WalkNodes([&](const TNodeRef& ref) {
        if (++n != number)
            return true;
        node = ref;
        found = true;
        return false;
    });
    return found;
}

// Adjusts TotalLength by the difference between new and old length, so piece.Length must hold what
// the piece already contributed, which is 0 for a new one. Call it after any change to the control
// points. Durations are not touched.
void TQorPiecewiseFunc::UpdatePieceLength(TQorPiece& piece)
{
    const float old = piece.Length;
    if (piece.Kind == 1) {
        piece.Length = BezierLength(piece.Points, Dim, 1e-6f);
    } else {
        TQorVector d;
        for (int a = 0; a < Dim; ++a)
            d[a] = piece.Points.p[a][3] - piece.Points.p[a][0];
        piece.Length = VectLength(d, Dim);
    }
    TotalLength += piece.Length - old;
}

void TQorPiecewiseFunc::UpdateTotalDuration()
{
    // Summed in 64 bits and capped, because a wrapped 32-bit total would end the path far too
    // early.
    uint64_t sum = 0;
    for (const TQorPiece& p : Pieces)
        sum += p.Duration;
    TotalDuration = static_cast<uint32_t>(std::min<uint64_t>(sum, 4294967295u));
}

void TQorPiecewiseFunc::SetPieceDuration(int32_t piece, uint32_t ms)
{
    if (piece < 0 || piece >= PieceCount())
        return;
    Pieces[static_cast<size_t>(piece)].Duration = ms;
    UpdateTotalDuration();
}

// The speed is in units per millisecond: a length of 200 at speed 0.5 takes 400 ms. The duration
// is fixed from the current length, so reshaping the piece later does not alter it. Speeds up to
// 1e-6 give duration 0, which also avoids dividing by zero.
void TQorPiecewiseFunc::SetPieceSpeed(int32_t piece, float speed)
{
    if (piece < 0 || piece >= PieceCount())
        return;
    const double length = Pieces[static_cast<size_t>(piece)].Length;
    SetPieceDuration(piece, speed > 1e-6f ? ClampToUInt32(length / speed) : 0);
}

void TQorPiecewiseFunc::AppendPiece(uint8_t kind, const TQorVector& from, const TQorVector& to)
{
    TQorPiece piece;
    piece.Kind = kind;
    piece.Duration = 1000;
    // The handles go at one and two thirds of the way, so an unsmoothed Bezier piece is a straight
    // line run at even speed: from 0 to 9 the points are 0, 3, 6, 9. All three axes are filled,
    // whatever Dim is.
    for (int a = 0; a < 3; ++a) {
        const float d = to[a] - from[a];
        piece.Points.p[a][0] = from[a];
        piece.Points.p[a][1] = from[a] + d / 3;
        piece.Points.p[a][2] = from[a] + 2 * d / 3;
        piece.Points.p[a][3] = to[a];
    }
    UpdatePieceLength(piece);
    Pieces.push_back(piece);
    UpdateTotalDuration();
    // A point is a new node unless an earlier piece starts or ends there.
    for (const TQorVector* p : {&from, &to}) {
        bool known = false;
        // Stops before the piece just pushed, which would otherwise match its own ends. A triangle
        // A-B, B-C, C-A therefore adds 2, 1 and 0 nodes.
        for (size_t i = 0; i + 1 < Pieces.size() && !known; ++i) {
            const TQorBezier& b = Pieces[i].Points;
            known = SamePoint(*p, {b.p[0][0], b.p[1][0], b.p[2][0]}) || SamePoint(*p, {b.p[0][3], b.p[1][3], b.p[2][3]});
        }
        if (!known)
            ++NodeCount;
    }
}

// Places the Bezier handles next to a node; the end points stay put, so node numbering is
// unaffected. Angles are in radians and turn a handle, while kIn and kOut scale its length. Linear
// pieces are left alone, and each changed piece gets its length updated.
void TQorPiecewiseFunc::SmoothNode(const TNodeRef& node, float angleIn, float kIn, float angleOut, float kOut)
{
    const int dim = Dim;
    if (node.In >= 0 && node.Out >= 0) {
        TQorPiece& in = Pieces[static_cast<size_t>(node.In)];
        TQorPiece& out = Pieces[static_cast<size_t>(node.Out)];
        const bool bezierIn = in.Kind == 1;
        const bool bezierOut = out.Kind == 1;
        if (!bezierIn && !bezierOut)
            return;
        const TQorVector q = PieceStart(node.Out);
        const TQorVector inStart = PieceStart(node.In);
        const TQorVector outEnd = PieceEnd(node.Out);
        // d and e point from the node to the previous and next node. Their lengths and the
        // rotation axis must be taken here, before both vectors are replaced by handle directions.
        TQorVector d = SubVect(inStart, q, dim);
        TQorVector e = SubVect(outEnd, q, dim);
        const float dd = VectLength(d, dim);
        const float de = VectLength(e, dim);
        const TQorVector axis = dim == 3 ? NormalizeVect(CrossVect(d, e), 3) : TQorVector();
        // Both handles get opposite directions, so the curve passes the node without a corner as
        // long as no angles are given. The weight of the chord between the two neighbours is the
        // shorter distance divided by the longer: 30 and 60 give 0.5.
        if (bezierIn && bezierOut) {
            const TQorVector chord = NormalizeVect(SubVect(outEnd, inStart, dim), dim);
            if (dd >= de) {
                const float t = dd > 0 ? de / dd : 0;
                e = NormalizeVect(LerpVect(NormalizeVect(e, dim), chord, dim, t), dim);
                d = Negate(e);
            } else {
                const float t = de > 0 ? dd / de : 0;
                d = NormalizeVect(LerpVect(NormalizeVect(d, dim), Negate(chord), dim, t), dim);
                e = Negate(d);
            }
        } else if (bezierOut) {
            // Where a curve meets a straight piece, its handle continues that straight line, so
            // the joint is smooth.
            e = Negate(NormalizeVect(d, dim));
        } else {
            d = Negate(NormalizeVect(e, dim));
        }
        if (bezierIn) {
            // With a factor of 1 the handle is 0.4 of the distance to the neighbouring node, for
            // instance 40 for a distance of 100.
            d = ScaleVect(d, dim, kIn * dd * 0.4f);
            if (std::fabs(angleIn) > 1e-6f)
                d = RotateVect(d, axis, dim, angleIn);
            SetControlPoint(in.Points, 2, AddVect(q, d, dim), dim);
            UpdatePieceLength(in);
        }
        if (bezierOut) {
            e = ScaleVect(e, dim, kOut * de * 0.4f);
            if (std::fabs(angleOut) > 1e-6f)
                e = RotateVect(e, axis, dim, angleOut);
            SetControlPoint(out.Points, 1, AddVect(q, e, dim), dim);
            UpdatePieceLength(out);
        }
        return;
    }
    // At an open end there is just one neighbour, so the handle is derived from the one at the far
    // end of the same piece. That far handle has to be set first.
    const bool openStart = node.Out >= 0;
    TQorPiece& piece = Pieces[static_cast<size_t>(openStart ? node.Out : node.In)];
    if (piece.Kind != 1)
        return;
    TQorVector p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = {piece.Points.p[0][k], piece.Points.p[1][k], piece.Points.p[2][k]};
    const TQorVector a = openStart ? SubVect(p[0], p[3], dim) : SubVect(p[3], p[0], dim);
    const TQorVector b = openStart ? SubVect(p[2], p[3], dim) : SubVect(p[1], p[0], dim);
    const float k = openStart ? kOut : kIn;
    const float angle = openStart ? angleOut : angleIn;
    const TQorVector u = NormalizeVect(a, dim);
    const TQorVector bp = ScaleVect(u, dim, DotVect(u, b, dim));
    // Subtracting the projection twice reverses the part along the chord and keeps the part across
    // it, giving a symmetric arc. With ends (0,0) and (9,0) and the far handle at (6,3), b is
    // (-3,3), bp is (-3,0) and f is (3,3), so the start handle lands at (3,3).
    TQorVector f = ScaleVect(SubVect(SubVect(b, bp, dim), bp, dim), dim, k);
    if (std::fabs(angle) > 1e-6f)
        f = RotateVect(f, dim == 3 ? NormalizeVect(CrossVect(b, a), 3) : TQorVector(), dim, angle);
    if (openStart)
        SetControlPoint(piece.Points, 1, AddVect(p[0], f, dim), dim);
    else
        SetControlPoint(piece.Points, 2, AddVect(p[3], f, dim), dim);
    UpdatePieceLength(piece);
}

// Index is a node number from 1; any other index goes to the base class. Coordinates missing from
// values keep their present value.
void TQorPiecewiseFunc::SetParam(int32_t index, std::span<const float> values)
{
    TNodeRef node;
    if (index < 1 || !FindNode(index, node)) {
        TQorMorphFunc::SetParam(index, values);
        return;
    }
    TQorVector v = node.Out >= 0 ? PieceStart(node.Out) : PieceEnd(node.In);
    for (int a = 0; a < Dim && a < static_cast<int>(values.size()); ++a)
        v[a] = values[static_cast<size_t>(a)];
    // Both pieces that meet at the node get the same point, otherwise the path would tear and the
    // nodes after it would be renumbered.
    if (node.In >= 0) {
        TQorPiece& in = Pieces[static_cast<size_t>(node.In)];
        SetControlPoint(in.Points, 3, v, Dim);
        UpdatePieceLength(in);
    }
    if (node.Out >= 0) {
        TQorPiece& out = Pieces[static_cast<size_t>(node.Out)];
        SetControlPoint(out.Points, 0, v, Dim);
        UpdatePieceLength(out);
    }
    // The handles are rebuilt with no angle and factor 1, since the script's values for the node
    // are not stored. Piece durations stay the same, so a longer piece is run through faster.
    SmoothNode(node, 0, 1, 0, 1);
}

void TQorPiecewiseFunc::GetValue(uint32_t time, bool, TQorVector& value) const
{
    value = TQorVector();
    // Held in 64 bits so that twice the total cannot overflow in the reverse-stop case.
    const uint64_t total = TotalDuration;
    uint64_t t = time;
    if (t > total) {
        switch (EndingMode) {
        case emLoop:
            t = total == 0 ? 0 : t % total;
            break;
        case emReverse:
            if (total == 0)
                t = 0;
            else
                t = (t / total) % 2 == 1 ? total - t % total : t % total;
            break;
        case emReverseStop:
            // Runs forward once and back once, so with a total of 1000, time 1300 becomes 700 and
            // 2000 becomes 0. Anything later takes the end value, as in the stop mode.
            if (t <= 2 * total) {
                t = 2 * total - t;
                break;
            }
            [[fallthrough]];
        default:
            value = EndValue;
            return;
        }
    }
    uint64_t before = 0;
    for (const TQorPiece& piece : Pieces) {
        // On a boundary the earlier piece wins and yields its end point. With durations 1000 and
        // 500, time 1200 falls in the second piece at 200/500 = 0.4. A piece of duration 0 is
        // passed over, except as the first piece at time 0, where its start is the answer.
        if (before + piece.Duration >= t) {
            const float u = piece.Duration == 0 ? 0.0f : static_cast<float>(double(t - before) / piece.Duration);
            for (int a = 0; a < Dim; ++a) {
                const float* p = piece.Points.p[a];
                if (piece.Kind == 1) {
                    const float v = 1 - u;
                    // The cubic Bezier formula, with the two middle terms sharing the factor 3uv.
                    // The fraction grows evenly with time, not with distance, so speed along a
                    // curve can vary.
                    value[a] = p[0] * v * v * v + 3 * u * v * (p[1] * v + p[2] * u) + p[3] * u * u * u;
                } else {
                    value[a] = p[0] + (p[3] - p[0]) * u;
                }
            }
            return;
        }
        before += piece.Duration;
    }
}

// Changes the defaults that ParsePath copies into its nodes, so a setting affects the paths that
// follow it and not those already read. Unknown keys and keys without a value are ignored.
void TQorPiecewiseFunc::ParseSet(std::string_view argument)
{
    const std::string arg = AsciiLower(std::string(argument));
    if (arg == "bezier") {
        Settings.Bezier = true;
        return;
    }
    if (arg == "linear") {
        Settings.Bezier = false;
        return;
    }
    const size_t blank = arg.find(' ');
    if (blank == std::string::npos)
        return;
    const std::string key = arg.substr(0, blank);
    const std::string_view value = TrimText(std::string_view(arg).substr(blank + 1));
    if (value.empty())
        return;
    if (key == "timing")
        Settings.Timing = TimingValue(value);
    else if (key == "firstangle")
        Settings.FirstAngle = Lenient(value);
    else if (key == "secondangle")
        Settings.SecondAngle = Lenient(value);
    else if (key == "poscorrectionfirst")
        Settings.PosCorrectionFirst = Lenient(value);
    else if (key == "poscorrectionsecond")
        Settings.PosCorrectionSecond = Lenient(value);
}

void TQorPiecewiseFunc::ParseEnding(std::string_view argument)
{
    const std::string lower = AsciiLower(std::string(argument));
    if (lower == "loop") {
        EndingMode = emLoop;
        return;
    }
    if (lower == "reverse") {
        EndingMode = emReverse;
        return;
    }
    // The remaining modes need a point, as in "stop (10,20)"; without one the command is dropped
    // and the previous ending stays.
    const size_t blank = lower.find(' ');
    if (blank == std::string::npos)
        return;
    std::vector<std::string_view> fields;
    if (!BracketFields(std::string_view(argument).substr(blank), '(', ')', fields) ||
        (fields.size() == 1 && fields[0].empty()))
        return;
    SetPointFields(fields, EndValue);
    const std::string word = lower.substr(0, blank);
    if (word == "reversestop")
        EndingMode = emReverseStop;
    else if (word == "stop")
        EndingMode = emStop;
}

void TQorPiecewiseFunc::ParsePath(std::string_view argument, TParserNodes& nodes) const
{
    std::vector<std::string_view> fields;
    size_t start = argument.find('(');
    while (start != std::string_view::npos) {
        // A group runs from one "(" to the next, so whatever follows a point belongs to that
        // point. In (0,0)[30]{1,2}"1.5"..(100,0) the first node gets both angles 30, corrections 1
        // and 2, timing 1.5 and a Bezier piece leading away from it.
        const size_t next = argument.find('(', start + 1);
        const std::string_view group = argument.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        start = next;
        TParserNode node = Settings;
        node.Point = TQorVector();
        if (BracketFields(group, '(', ')', fields))
            SetPointFields(fields, node.Point);
        if (BracketFields(group, '[', ']', fields))
            SetPairFields(fields, node.FirstAngle, node.SecondAngle);
        if (BracketFields(group, '{', '}', fields))
            SetPairFields(fields, node.PosCorrectionFirst, node.PosCorrectionSecond);
        const size_t quote = group.find('"');
        if (quote != std::string_view::npos) {
            const size_t endQuote = group.find('"', quote + 1);
            if (endQuote != std::string_view::npos)
                node.Timing = TimingValue(group.substr(quote + 1, endQuote - quote - 1));
        }
        if (group.find("..") != std::string_view::npos)
            node.Bezier = true;
        else if (group.find("--") != std::string_view::npos)
            node.Bezier = false;
        nodes.push_back(node);
    }
}

// Nodes make one piece fewer than their number, and each piece takes its kind and timing from the
// node it starts at, so the last node's timing is unused. New pieces are appended after any
// already there.
void TQorPiecewiseFunc::BuildPieces(const TParserNodes& nodes)
{
    if (nodes.size() < 2)
        return;
    const int32_t n0 = NodeCount;
    const int32_t c0 = PieceCount();
    // Nodes beyond the largest path are ignored.
    const size_t room = static_cast<size_t>(std::max(0, QorMaxPathPieces - c0));
    const size_t pieces = std::min(nodes.size() - 1, room);
    for (size_t k = 0; k < pieces; ++k)
        AppendPiece(nodes[k].Bezier ? 1 : 0, nodes[k].Point, nodes[k + 1].Point);
    // Built once, after all pieces are in place. It stays valid during smoothing, which moves
    // handles but not end points.
    std::vector<TNodeRef> table;
    WalkNodes([&](const TNodeRef& ref) {
        table.push_back(ref);
        return true;
    });
    auto smooth = [&](int32_t number, size_t scriptNode) {
        if (scriptNode >= nodes.size() || number < 1 || number > static_cast<int32_t>(table.size()))
            return;
        const TNodeRef& node = table[static_cast<size_t>(number - 1)];
        const TParserNode& s = nodes[scriptNode];
        SmoothNode(node, s.FirstAngle * DegToRad, s.PosCorrectionFirst, s.SecondAngle * DegToRad,
                   s.PosCorrectionSecond);
    };
    // The first new node comes last because at an open start its handle mirrors the one at the
    // other end of its piece, which this loop sets.
    for (int32_t number = n0 + 2; number <= NodeCount; ++number)
        smooth(number, static_cast<size_t>(number - n0 - 1));
    smooth(n0 + 1, 0);
    // Timing comes after smoothing, since a speed is turned into a duration using the final
    // length. A timing of 1.5 gives 1500 ms; -0.2 on a length of 100 gives 500 ms.
    for (int32_t j = c0; j < PieceCount(); ++j) {
        const float timing = nodes[static_cast<size_t>(j - c0)].Timing;
        if (timing >= 0)
            SetPieceDuration(j, ClampToUInt32(double(timing) * 1000));
        else
            SetPieceSpeed(j, -timing);
    }
}

// Reads commands that end in ";"; text after the last one is ignored, as are commands without an
// argument. Nothing is reset here, so a second script adds to the path and starts with the
// settings the first one left.
void TQorPiecewiseFunc::SetScript(std::string_view text)
{
    if (TrimText(text).empty())
        return;
    const std::string script = FlattenWhitespace(std::string(text));
    TParserNodes nodes;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = script.find(';', start);
        if (semicolon == std::string::npos)
            break;
        const std::string_view command = TrimText(std::string_view(script).substr(start, semicolon - start));
        start = semicolon + 1;
        const size_t blank = command.find(' ');
        if (blank == std::string_view::npos)
            continue;
        const std::string keyword = AsciiLower(std::string(command.substr(0, blank)));
        const std::string_view argument = TrimText(command.substr(blank + 1));
        if (keyword == "set")
            ParseSet(argument);
        else if (keyword == "path")
            ParsePath(argument, nodes);
        else if (keyword == "ending")
            ParseEnding(argument);
    }
    // Built once from the nodes of all path commands, so a second "path" continues from the last
    // point of the first.
    BuildPieces(nodes);
}
