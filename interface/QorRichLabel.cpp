/*
 * Turns a caption with tags in braces into positioned word runs and link label widgets, and draws
 * them. A change of caption, alpha or mouse-over colour leads to BreakText, which empties both
 * lists and hands the resolved font to a short-lived TRichLayout. That walks the caption,
 * gathering a word until a blank, a tag or the end closes it, then stores the word as a run and
 * applies the tags read after it. Alignment moves the runs from LineStart on once a line or table
 * cell is finished; link labels are placed last, from the final positions.
 */
#include "interface/QorRichLabel.h"

#include "foundation/NumText.h"
#include "interface/QorFont.h"
#include "interface/QorInterfaceEngine.h"

#include <limits>
#include <string_view>
#include <utility>

QOR_PUBLISH(TQorRichLabel)
{
    return {QOR_PROP(LinkColor), QOR_PROP(LinkMouseOverColor, SetLinkMouseOverColor)};
}

// Coordinates from tag numbers wrap instead of overflowing.
static int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

namespace {

// A tag's number: decimal, or hexadecimal after a "$" (the whole 32-bit
// pattern); anything else raises the integer conversion error.
int32_t TagNumber(const std::string& text)
{
    int64_t value = 0;
    bool ok = false;
    // The value is held in 64 bits so that one beyond 32 bits can be seen and refused. After a "$"
    // the loop stops at the first bad digit or once the value passes FFFFFFFF, so it cannot
    // overflow: "$0000FF" gives 255, "$FFFFFFFF" is accepted and wraps to -1, and "$" alone fails.
    if (!text.empty() && text[0] == '$') {
        ok = text.size() > 1;
        for (size_t i = 1; ok && i < text.size(); ++i) {
            char c = text[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            value = value * 16 + d;
            ok = d >= 0 && value <= 0xFFFFFFFFll;
        }
    } else {
        ok = TryTextToIntStrict(text, value) && value >= std::numeric_limits<int32_t>::min() &&
             value <= std::numeric_limits<int32_t>::max();
    }
    if (!ok)
        throw StandardException("'" + text + "' is not a valid integer value");
    return Wrap(value);
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The number of a tag "<name>n/": the text after name up to the tag's last
// character.
int32_t NumberAfter(const std::string& tag, std::string_view name)
{
    // The name must occur in the tag; the callers test that with Contains first. The last
    // character, the closing slash, is dropped unread: for "BR 20/" start is 3 and end 5, which
    // gives "20".
    size_t start = tag.find(name) + name.size();
    size_t end = tag.empty() ? 0 : tag.size() - 1;
    return TagNumber(start < end ? tag.substr(start, end - start) : std::string());
}

// One layout of a rich label's caption into its runs and link labels.
class TRichLayout {
public:
    TRichLayout(TQorRichLabel& label, const TQorFont& font, int32_t fontHeight)
        : L(label), C(label.Caption), F(font), H(fontHeight), A(int64_t(label.Width) - label.TextShiftLeft),
          SpaceW(font.TextWidth(u" "))
    {
        // Looked up once, so that StartsTag can tell without a search whether a "{" can still be
        // closed.
        LastClose = C.rfind(u'}');
        // The label's own settings form the bottom of the three stacks. Pop leaves them there, so
        // back() is valid throughout the layout.
        Colours.push_back(label.Color);
        Fonts.push_back(label.FontName);
        Aligns.push_back(AlignCode(label.Alignment));
    }

    void Run()
    {
        const size_t len = C.size();
        // P runs up to len inclusive: the extra pass finds no character but closes the last word.
        while (P <= len) {
            bool ends = Split || P >= len || (C[P] == u' ' && !Link) || StartsTag(P);
            if (ends) {
                // The order matters. The run needs the blanks counted by ReadTags, but the colour,
                // font and link state from before the tags, so these are applied after it: in
                // "a{$FF}b" the a keeps the old colour. ReadTags leaves P on the next word's first
                // character, which is added in this same pass. Blanks at the very start of the
                // caption follow no word and take no width.
                ReadTags();
                if (!Word.empty())
                    MakeRun();
                for (const std::u16string& tag : Tags)
                    ApplyTag(WideToUtf8(tag));
            }
            if (P < len && (C[P] != u' ' || Link)) {
                int32_t cw = F.TextWidth(std::u16string_view(&C[P], 1));
                // A character that does not fit ends the word and starts the
                // next one; alone in a word it stays there, wide as it is.
                if (WordWidth + cw > A && !Word.empty()) {
                    // P stays where it is, so the next pass makes a run of the word so far and
                    // looks at this character again. With A = 100 and characters 10 wide, a word
                    // of 12 letters becomes runs of 10 and 2.
                    Split = true;
                    continue;
                }
                Word += C[P];
                WordWidth += cw;
                // A doubled brace goes in as one character; its second half is skipped.
                if (P + 1 < len && (C[P] == u'{' || C[P] == u'}') && C[P + 1] == C[P])
                    ++P;
                Split = false;
            }
            ++P;
        }
        // The last line or cell may have no break tag behind it, so it is aligned here. The links
        // must wait for this, since alignment still changes the X of their runs.
        Table ? AlignTableCell() : AlignLine();
        PlaceLinks();
    }

private:
    TQorRichLabel& L;
    // A reference to the label's own Caption, which must therefore not change while Run is
    // working.
    const std::u16string& C;
    const TQorFont& F;
    const int32_t H;
    const int64_t A; // the width available to the text
    const int32_t SpaceW;
    size_t LastClose = std::u16string::npos;

    size_t P = 0;      // the caption position
    int64_t X = 0;     // the pen
    int64_t Y = 0;
    size_t LineStart = 0; // the first run of the current line or cell
    bool Table = false;
    bool Link = false;
    // Set when a character did not fit; it makes the next pass close the word although no blank or
    // tag stands there.
    bool Split = false;
    int64_t TabStop = 0;
    int CellAlign = -1;
    std::vector<int32_t> Colours;
    std::vector<std::string> Fonts;
    std::vector<int> Aligns;
    std::u16string Word;
    int64_t WordWidth = 0;
    std::vector<std::u16string> Tags;
    int32_t Blanks = 0;
    // The open link: its label (-1 when none could be made) and the number
    // of runs made before it.
    int LinkLabel = -1;
    size_t LinkFirstRun = 0;
    // The link runs and their labels.
    std::vector<std::pair<size_t, size_t>> LinkRuns;

    // The codes used by Aligns, CellAlign and the tag tables: -1 left, 0 centre, 1 right, 2
    // justify.
    static int AlignCode(TTextAlignment alignment)
    {
        switch (alignment) {
        case taCenter:
            return 0;
        case taRight:
            return 1;
        case taJustify:
            return 2;
        default:
            return -1;
        }
    }

    // "{" not doubled, with a "}" somewhere after it.
    bool StartsTag(size_t p) const
    {
        // A "{" that fails this test is ordinary text. LastClose > p also guarantees that the
        // search for "}" in ReadTags succeeds.
        return p < C.size() && C[p] == u'{' && !(p + 1 < C.size() && C[p + 1] == u'{') &&
               LastClose != std::u16string::npos && LastClose > p;
    }

    // The tags and blanks from P on.
    void ReadTags()
    {
        Tags.clear();
        Blanks = 0;
        // A pass takes at most one tag and one blank, and the loop goes on while another follows,
        // so blanks before, between and after tags add up: "a {BR/} b" counts 2, both given to the
        // run of a.
        for (;;) {
            if (StartsTag(P)) {
                // The tag ends at the first "}", so a link's script cannot contain one.
                size_t close = C.find(u'}', P + 1);
                Tags.push_back(C.substr(P + 1, close - P - 1));
                P = close + 1;
            }
            if (P < C.size() && C[P] == u' ') {
                ++Blanks;
                ++P;
            }
            if (!(P < C.size() && (C[P] == u' ' || StartsTag(P))))
                break;
        }
    }

    void MakeRun()
    {
        // The blanks after the word do not count for wrapping: at X = 80 with A = 100 a word of 20
        // stays and one of 21 moves down. The finished line is aligned before the new run is
        // stored and LineStart moves on, because AlignLine works from LineStart to the last run.
        if (X + WordWidth > A) {
            Y += H;
            X = 0;
            AlignLine();
            LineStart = L.Runs.size();
        }
        TTextBlock run;
        run.X = Wrap(X);
        run.Y = Wrap(Y);
        // A link run with a label keeps its place and width but no text, as the label shows that.
        // Without a label the text stays in the run, in LinkColor.
        bool linkRun = Link && LinkLabel >= 0;
        if (!linkRun)
            run.Text = Word;
        run.Color = static_cast<TColor>(Link && !linkRun ? L.LinkColor : Colours.back());
        run.FontName = Fonts.back();
        run.WordWidth = Wrap(WordWidth);
        run.SpaceCount = Blanks;
        run.SpaceWidth = Wrap(int64_t(Blanks) * SpaceW);
        L.Runs.push_back(std::move(run));
        X += WordWidth + L.Runs.back().SpaceWidth;
        Word.clear();
        WordWidth = 0;
    }

    template <class T> static void Pop(std::vector<T>& stack)
    {
        // The widget's own setting at the bottom stays.
        if (stack.size() > 1)
            stack.pop_back();
    }

    // Moves the pen and starts a new line or cell. Runs that still need aligning must be aligned
    // before the call, since LineStart no longer reaches them afterwards.
    void NewLine(int64_t dy)
    {
        Y += dy;
        X = 0;
        LineStart = L.Runs.size();
    }

    // The tests are independent, with no else between them, so a tag that matches several acts for
    // each. Those using Contains look anywhere in the tag, a link's script included.
    void ApplyTag(const std::string& t)
    {
        if (!t.empty() && t[0] == '$')
            Colours.push_back(TagNumber(t));
        if (t.size() >= 2 && t[0] == '/' && t[1] == '$')
            Pop(Colours);
        if (!t.empty() && t[0] == 'F') {
            // The name starts at offset 5, after "Font ", and ends at the next blank. Runs and
            // link labels take it, while widths are still measured with the layout's one font F.
            std::string name = t.size() > 5 ? t.substr(5) : std::string();
            Fonts.push_back(name.substr(0, name.find(' ')));
        }
        if (t.size() >= 2 && t[0] == '/' && t[1] == 'F')
            Pop(Fonts);
        if (t == "Table") {
            AlignLine();
            NewLine(H);
            Table = true;
        }
        // "Link Action=" is 12 characters long; what follows is the script.
        if (Contains(t, "Link Action"))
            OpenLink(t.size() > 12 ? t.substr(12) : std::string());
        if (t == "/Link")
            CloseLink();
        if (t == "BR/")
            Break(H);
        if (Contains(t, "BR "))
            Break(NumberAfter(t, "BR "));
        if (Contains(t, "HR ")) {
            int32_t gap = NumberAfter(t, "HR ");
            // The gap goes into the run's SpaceWidth as well as the pen, because Chain and Justify
            // work positions out again from the widths and would otherwise lose it. Before the
            // first run there is only the pen to move.
            if (!L.Runs.empty())
                L.Runs.back().SpaceWidth = Wrap(int64_t(L.Runs.back().SpaceWidth) + gap);
            X += gap;
        }
        static const std::pair<const char*, int> aligns[] = {{"Left", -1}, {"Center", 0}, {"Right", 1}, {"Justify", 2}};
        for (const auto& [name, code] : aligns) {
            if (t == name)
                Aligns.push_back(code);
            if (t.size() > 1 && t[0] == '/' && t.compare(1, std::string::npos, name) == 0) {
                // The last line of a justified block is left unspread. The other alignments must
                // be applied before Pop, while their code is still on top of Aligns.
                if (code != 2)
                    AlignLine();
                Pop(Aligns);
                NewLine(H);
            }
        }
        static const std::pair<const char*, int> cells[] = {{"TLeft ", -1}, {"TCenter ", 0}, {"TRight ", 1}};
        for (const auto& [name, code] : cells)
            if (Contains(t, name)) {
                // Read first, so a bad number raises before the cell is touched. AlignTableCell
                // then finishes the previous cell, which needs the old TabStop and CellAlign, so
                // these change after it.
                int32_t stop = NumberAfter(t, name);
                AlignTableCell();
                LineStart = L.Runs.size();
                TabStop = stop;
                CellAlign = code;
                X = 0;
            }
        if (t == "/Table") {
            AlignTableCell();
            NewLine(H);
            CellAlign = -1;
            TabStop = 0;
            Table = false;
        }
    }

    // A line break of dy pixels; in a table it finishes the cell and the row.
    void Break(int64_t dy)
    {
        Table ? AlignTableCell() : AlignLine();
        NewLine(dy);
    }

    void OpenLink(const std::string& script)
    {
        // P already stands past the link tag and the tags and blanks read with it, so the label's
        // caption is the text from here to the next "{".
        size_t end = C.find(u'{', P);
        std::u16string text = C.substr(std::min(P, C.size()), end == std::u16string::npos ? std::u16string::npos : end - P);
        Link = true;
        LinkFirstRun = L.Runs.size();
        LinkLabel = -1;
        const TQorClass* cls = QorClassReg().FindClass(QorLinkLabelClass);
        std::unique_ptr<TQorObject> made = cls ? cls->Create() : nullptr;
        auto* label = dynamic_cast<TQorLabel*>(made.get());
        if (!label)
            return; // the link's text stays a word of its own in LinkColor
        // LinkLabels takes ownership once the cast has shown a TQorLabel; an object of another
        // class is destroyed with made.
        made.release();
        L.LinkLabels.emplace_back(label);
        LinkLabel = static_cast<int>(L.LinkLabels.size()) - 1;
        label->SetEngine(static_cast<const TQorObject&>(L).GetEngine());
        label->OnMouseDown = script;
        label->SetFontName(Fonts.back());
        label->SetHeight(H);
        label->SetAlpha(L.Alpha);
        label->Color = L.LinkColor;
        label->MouseOverColor = L.LinkMouseOverColor;
        label->SetCaption(text);
    }

    void CloseLink()
    {
        // The link's word became a run before this tag was applied, so if a run was added since
        // OpenLink, the last one is the link's. It is paired with the label for PlaceLinks. A link
        // without text adds no pair.
        if (Link && L.Runs.size() > LinkFirstRun && LinkLabel >= 0) {
            L.Runs.back().Color = static_cast<TColor>(LinkLabel);
            LinkRuns.emplace_back(L.Runs.size() - 1, static_cast<size_t>(LinkLabel));
        }
        Link = false;
        LinkLabel = -1;
    }

    // W of the runs from LineStart on: every advance but the last run's
    // blanks.
    int64_t LineWidth() const
    {
        // Blanks after the last run are left out, as they would push centred or right-aligned text
        // to the left: words of 30 and 40 with a blank of 5 after each give 75.
        int64_t w = 0;
        for (size_t i = LineStart; i < L.Runs.size(); ++i)
            w += L.Runs[i].WordWidth + (i + 1 < L.Runs.size() ? int64_t(L.Runs[i].SpaceWidth) : 0);
        return w;
    }

    // The runs from LineStart on, the first at x, each following the one
    // before it.
    void Chain(int64_t x)
    {
        // Needs at least one run from LineStart on; the callers check that.
        L.Runs[LineStart].X = Wrap(x);
        for (size_t i = LineStart + 1; i < L.Runs.size(); ++i) {
            const TTextBlock& prev = L.Runs[i - 1];
            L.Runs[i].X = Wrap(int64_t(prev.X) + prev.WordWidth + prev.SpaceWidth);
        }
    }

    void AlignLine()
    {
        if (LineStart >= L.Runs.size())
            return;
        int64_t w = LineWidth();
        // The alignment in force when the line ends applies to the whole line. With A = 100 and w
        // = 60 it starts at 20 centred and at 40 right-aligned; a left-aligned line stays where
        // MakeRun put it.
        switch (Aligns.back()) {
        case 0:
            Chain((A - w) / 2);
            break;
        case 1:
            Chain(A - w);
            break;
        case 2:
            Justify(A - w);
            break;
        default:
            break;
        }
    }

    // Spreads gap over the blanks between the runs of the line: each gets
    // gap div S, and the rest, one pixel each, goes to blanks spread evenly.
    void Justify(int64_t gap)
    {
        auto& runs = L.Runs;
        int64_t s = 0;
        for (size_t i = LineStart; i + 1 < runs.size(); ++i)
            s += runs[i].SpaceCount;
        // Without blanks between runs there is nothing to widen, and the division below would be
        // by zero.
        if (s <= 0)
            return;
        // With gap = 11 and 4 blanks, per is 2 and rest 3. The step of 1.33 makes next round to 1,
        // 3 and 4, so the blanks grow by 3, 2, 3 and 3. With no rest, next stays 0, which k,
        // counting from 1, does not meet.
        int64_t per = gap / s;
        int64_t rest = gap - s * per;
        double step = rest > 0 ? double(s) / double(rest) : 0.0;
        double next = step;
        int64_t k = 0;
        for (size_t i = LineStart; i + 1 < runs.size(); ++i) {
            int64_t extra = 0;
            for (int32_t b = 0; b < runs[i].SpaceCount; ++b) {
                ++k;
                if (k == Round(next)) {
                    ++extra;
                    if (rest > 0)
                        next += step;
                }
            }
            // Starts from the X already moved, so the widening of earlier blanks carries on to the
            // later runs.
            runs[i + 1].X = Wrap(int64_t(runs[i].X) + runs[i].WordWidth + runs[i].SpaceWidth +
                                 per * runs[i].SpaceCount + extra);
        }
    }

    void AlignTableCell()
    {
        if (LineStart >= L.Runs.size())
            return;
        int64_t w = LineWidth();
        // A left cell adds the stop to the X its first run already has, so a second call would
        // shift it again; callers move LineStart on afterwards or are at the end of the layout. A
        // cell 40 wide at stop 300 starts at 280 centred and at 260 right-aligned.
        if (CellAlign < 0)
            Chain(L.Runs[LineStart].X + TabStop);
        else if (CellAlign == 0)
            Chain(TabStop - w / 2);
        else
            Chain(TabStop - w);
    }

    void PlaceLinks()
    {
        for (const auto& [runIndex, labelIndex] : LinkRuns) {
            const TTextBlock& run = L.Runs[runIndex];
            TQorLabel& label = *L.LinkLabels[labelIndex];
            label.SetWidth(run.WordWidth);
            label.SetAlpha(L.Alpha);
            label.Refresh();
            label.SetLeft(Wrap(int64_t(L.AbsLeft) + L.TextShiftLeft + run.X));
            label.SetTop(Wrap(int64_t(L.AbsTop) + L.TextShiftTop + run.Y));
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------
// TQorRichLabel.

TQorRichLabel::TQorRichLabel() = default;
TQorRichLabel::~TQorRichLabel() = default;

void TQorRichLabel::SetCaption(const std::u16string& value)
{
    Caption = FlattenWideWhitespace(value);
    BreakText();
    Invalidate();
}

void TQorRichLabel::SetAlpha(uint8_t value)
{
    Alpha = value;
    BreakText();
    Invalidate();
}

void TQorRichLabel::SetLinkMouseOverColor(int32_t value)
{
    // Link labels copy this colour when OpenLink makes them, so they have to be made again.
    LinkMouseOverColor = value;
    BreakText();
}

void TQorRichLabel::BreakText()
{
    // This destroys the link labels, so pointers to them must not be kept across a layout. Both
    // lists stay empty when there is no caption or font, or when the width or height is 0.
    LinkLabels.clear();
    Runs.clear();
    if (Caption.empty() || !ResolveFont() || Width == 0 || Height == 0)
        return;
    TRichLayout(*this, *Font, Font->Height).Run();
}

void TQorRichLabel::Assign(const TQorObject& source)
{
    TQorLabel::Assign(source);
    const auto* src = dynamic_cast<const TQorRichLabel*>(&source);
    if (!src)
        return;
    // Runs and link labels are not copied but laid out anew, once the colours they take up are in
    // place.
    LinkColor = src->LinkColor;
    LinkMouseOverColor = src->LinkMouseOverColor;
    BreakText();
}

void TQorRichLabel::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    for (size_t i = 0; i < LinkLabels.size(); ++i)
        LinkLabels[i]->MouseDown(button, shift, x, y);
    Invalidate();
}

void TQorRichLabel::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    for (size_t i = 0; i < LinkLabels.size(); ++i)
        LinkLabels[i]->MouseMove(shift, x, y);
    Invalidate();
}

void TQorRichLabel::Draw()
{
    TQorInterfaceObject::Draw();
    if (Font && !Runs.empty()) {
        const int64_t h = Font->Height;
        // The height comes from the last run, so line breaks after it do not count. With Height
        // 100, the last run at Y 20 and a font height of 20, the text is 40 high and moves down by
        // 30 centred or 60 at the bottom. Text taller than the widget gets a negative shift.
        const int64_t textHeight = int64_t(Runs.back().Y) + h;
        int64_t shift = 0;
        if (Layout == tlCenter)
            shift = Height / 2 - textHeight / 2;
        else if (Layout == tlBottom)
            shift = Height - textHeight;
        const int64_t left = int64_t(AbsLeft) + TextShiftLeft;
        const int64_t top = int64_t(AbsTop) + TextShiftTop + shift;
        for (const auto& run : Runs)
            Font->TextOut(Wrap(left + run.X), Wrap(top + run.Y), run.Color, 255, run.Text);
    }
    for (size_t i = 0; i < LinkLabels.size(); ++i)
        LinkLabels[i]->Draw();
}
