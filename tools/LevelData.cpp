#include "tools/LevelData.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/Paint.h"
#include "tools/SoundData.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Columns = 15;
constexpr int Cell = SampleCellSize;

int TypeIndex(const std::string& name)
{
    const std::vector<std::string> names = SampleFishkaTypeNames();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        throw StandardException("No sample piece type is named \"" + name + "\"");
    return static_cast<int>(it - names.begin());
}

std::string Num(int64_t v) { return std::to_string(v); }

// Board x, y of the top-left corner of frag (row, column).
int FragX(int column) { return 5 + Cell * column; }
int FragY(int row) { return Cell * row; }

// Attributes x, y of a file point on frag (row, column): the loader looks
// 15 pixels above the point, so the point lies 15 pixels below the middle.
std::string PointAt(int row, int column)
{
    return " x=\"" + Num(FragX(column) + Cell / 2) + "\" y=\"" + Num(FragY(row) + Cell / 2 + 15) + "\"";
}

// A fixed sequence of numbers for a level, the same on every run.
class TLevelRandom {
public:
    explicit TLevelRandom(int level) : m_state(0x9E3779B9u * static_cast<uint32_t>(level + 1)) {}
    int Next(int n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<int>((m_state >> 8) % static_cast<uint32_t>(n));
    }

private:
    uint32_t m_state;
};

struct TPlacedPicture {
    std::string Name;
    std::string Image;
    int X = 0;
    int Y = 0;
    int Z = 0;
    bool OnTop = false;
    bool Visible = true;
};

// The layout of one level, built row by row and then written out.
class TLevelBuilder {
public:
    explicit TLevelBuilder(int level) : m_level(level), m_random(level)
    {
        m_bottom = 14 + level;
        m_reserved.resize(static_cast<size_t>((m_bottom + 1) * Columns), false);
    }

    std::string Build()
    {
        for (int c = 0; c < Columns; ++c) {
            Block(0, c);
            Block(m_bottom, c);
        }
        StartGroup();
        if (m_level >= 2)
            Wall();
        if (m_level >= 4)
            Ghost(2, m_spines.front(), "13");
        if (m_level >= 10 && m_level % 2 == 0)
            Boss();
        Rocks();
        return Text();
    }

private:
    int Frag(int row, int column) const { return row * Columns + column; }
    bool Free(int row, int column) const
    {
        return row > 0 && row < m_bottom && column >= 0 && column < Columns && !m_reserved[Frag(row, column)];
    }
    void Reserve(int row, int column)
    {
        if (row >= 0 && row <= m_bottom && column >= 0 && column < Columns)
            m_reserved[Frag(row, column)] = true;
    }
    void Block(int row, int column)
    {
        m_pieces.push_back({Frag(row, column), 0});
        Reserve(row, column);
    }
    void Piece(int row, int column, const std::string& type)
    {
        m_pieces.push_back({Frag(row, column), TypeIndex(type)});
        Reserve(row, column);
    }
    void Ghost(int row, int column, const std::string& type)
    {
        m_ghosts.push_back({row, column, TypeIndex(type)});
        Reserve(row, column);
        Reserve(row + 1, column); // its lower connector must find a free frag
    }

    // A bar under the top row whose spines point down to the first open ends.
    void StartGroup()
    {
        if (m_level == 0) {
            // The tutorial's two open ends lie where its hints point (screen
            // 300, 335 and 435, 330 while the board stands at its top).
            m_spines = {7, 10};
            Bar(1, 7, 10);
            for (int r = 2; r <= 7; ++r) {
                Piece(r, 7, "13");
                Piece(r, 10, "13");
            }
            m_openRow = 8;
            Reserve(8, 7);
            Reserve(8, 10);
            return;
        }
        const int spines = 1 + m_level % 3;
        if (spines == 1)
            m_spines = {7};
        else if (spines == 2)
            m_spines = {4, 10};
        else
            m_spines = {3, 7, 11};
        if (spines == 1)
            Piece(1, 7, "3");
        else
            Bar(1, m_spines.front(), m_spines.back());
        m_openRow = 2;
        for (int c : m_spines)
            Reserve(2, c);
    }

    // Pieces from column a to b of a row, joined left to right, with a
    // connector down at a, b and every spine between.
    void Bar(int row, int a, int b)
    {
        for (int c = a; c <= b; ++c) {
            std::string borders;
            if (c > a)
                borders += "4";
            if (c < b)
                borders += "2";
            if (std::find(m_spines.begin(), m_spines.end(), c) != m_spines.end())
                borders += "3";
            std::sort(borders.begin(), borders.end());
            Piece(row, c, borders);
        }
    }

    // A row of blocked frags with one passage, a bonus point, and a gate that
    // the point's bonus element opens.
    void Wall()
    {
        const int m = 6 + m_level / 2;
        const int c = 3 + (m_level * 5) % 9;
        const int gate = c <= 7 ? c + 3 : c - 5; // three frags, apart from the passage
        for (int col = 0; col < Columns; ++col)
            if (col != c && (col < gate || col > gate + 2))
                Block(m, col);
        for (int col = gate; col <= gate + 2; ++col)
            Reserve(m, col);
        m_pictures.push_back({"Gate", "Gate.png", FragX(gate), FragY(m), 0, false, true});
        Reserve(m, c);
        Reserve(m - 1, c);
        Reserve(m + 1, c);
        Reserve(m + 2, c);

        // The element's effects: a sparkle over the passage, started when it
        // fires and killed a while later.
        m_effects += "    <Effect Name=\"BonusGlow\" Filename=\"efSparkle.xml\" x=\"" + Num(FragX(c) + Cell / 2) +
                     "\" y=\"" + Num(FragY(m) + Cell / 2) + "\" Period=\"1500\" Visible=\"false\" Scrollable=\"true\"/>\n";

        std::string element = "    <BonusElement>\n";
        element += "      <Points><Point Border=\"" + Num(TypeIndex("13")) + "\"" + PointAt(m, c) + "/></Points>\n";
        std::string bombs;
        // A rock beside the passage, blown away by a picture bomb.
        if (m_level % 3 == 0 && Free(m + 2, c + 1 < Columns ? c + 1 : c - 1)) {
            const int rc = c + 1 < Columns ? c + 1 : c - 1;
            Rock(m + 2, rc, "Rock1.png", "BlownRock");
            bombs += "        <Bomb x=\"" + Num(FragX(rc) + Cell / 2) + "\" y=\"" + Num(FragY(m + 2) + Cell / 2) +
                     "\" r=\"40\" picturebomb=\"true\" bombimage=\"Rock1.png\" effectname=\"Blast\"/>\n";
        }
        // The piece that reached the point turns into a ghost to be put again.
        if (m_level >= 5 && m_level % 4 == 1)
            bombs += "        <Bomb" + PointAt(m - 1, c) + " r=\"1\" ghost=\"true\" effectname=\"Ghost\"/>\n";
        if (!bombs.empty())
            element += "      <Bombs>\n" + bombs + "      </Bombs>\n";
        element += "      <Effects>\n        <StartEffect Name=\"BonusGlow\"/>\n"
                   "        <PlaySound Name=\"AllBonuses.ogg\" WaitBeforeStart=\"100\"/>\n"
                   "        <KillEffect Name=\"BonusGlow\" WaitBeforeKill=\"4000\"/>\n      </Effects>\n";
        // Below the wall nothing is built before the point fires, so the
        // ghost put under the passage always finds its frag free.
        if (m_level >= 4)
            element += "      <PutFishkas><Fishka" + PointAt(m + 1, c) + " type=\"" + Num(TypeIndex("13")) +
                       "\" ghost=\"true\"/></PutFishkas>\n";
        element += "      <Pictures><DeletePicture x=\"" + Num(FragX(gate) + Cell + Cell / 2) + "\" y=\"" +
                   Num(FragY(m) + Cell / 2 + 15) + "\"/>";
        // A rock below the wall that shows up when the element fires.
        const int hiddenRow = m + 3;
        const int hiddenCol = gate + 1;
        if (hiddenRow < m_bottom - 1 && Free(hiddenRow, hiddenCol)) {
            Rock(hiddenRow, hiddenCol, "Rock1.png", "FallenRock");
            m_pictures.back().Visible = false;
            element += "<ShowPicture Name=\"FallenRock\"/>";
        }
        element += "</Pictures>\n    </BonusElement>\n";
        m_elements += element;
    }

    void Boss()
    {
        const int top = 4;
        const std::string image = m_level % 4 == 0 ? "Boss1.png" : "Boss2.png";
        m_pictures.push_back({"Boss", image, FragX(12), FragY(top), 0, false, true});
        for (int r = top; r < top + 3; ++r)
            for (int c = 12; c <= 13; ++c)
                Reserve(r, c);
        m_bosses = "  <LevelBosses>\n    <Boss Picture=\"Boss\">\n"
                   "      <PlaySoundAndSparkle Period=\"" + Num(9000 - 150 * m_level) +
                   "\">BossSparkle.ogg</PlaySoundAndSparkle>\n"
                   "      <Action Prob=\"" + FloatToText(0.2 + m_level / 100.0) + "\" Period=\"12000\">\n"
                   "        <WeightFog>3</WeightFog>\n        <WeightFireFishka>2</WeightFireFishka>\n"
                   "        <WeightBreakSteckFishka>3</WeightBreakSteckFishka>\n"
                   "        <WeightGhostFishka>1</WeightGhostFishka>\n" +
                   std::string(m_level >= 16 ? "        <WeightBreakFishka>1</WeightBreakFishka>\n"
                                               "        <WeightBreakThreeSteckFishka>1</WeightBreakThreeSteckFishka>\n"
                                             : "") +
                   "      </Action>\n    </Boss>\n  </LevelBosses>\n";
    }

    void Rock(int row, int column, const std::string& image, const std::string& name)
    {
        m_pictures.push_back({name, image, FragX(column), FragY(row), 0, false, true});
        Reserve(row, column);
        if (image == "Rock2.png") {
            Reserve(row, column + 1);
            Reserve(row + 1, column);
            Reserve(row + 1, column + 1);
        }
    }

    // Rocks and blocked frags scattered over the free rows.
    void Rocks()
    {
        const int rocks = 2 + m_level / 3;
        int placed = 0;
        for (int tries = 0; tries < 200 && placed < rocks; ++tries) {
            const int r = m_openRow + 2 + m_random.Next(m_bottom - m_openRow - 3);
            const int c = m_random.Next(Columns);
            if (!Free(r, c))
                continue;
            Rock(r, c, "Rock1.png", "Rock" + Num(placed + 1));
            ++placed;
        }
        if (m_level >= 7) {
            for (int tries = 0; tries < 200; ++tries) {
                const int r = m_openRow + 2 + m_random.Next(m_bottom - m_openRow - 4);
                const int c = m_random.Next(Columns - 1);
                if (Free(r, c) && Free(r, c + 1) && Free(r + 1, c) && Free(r + 1, c + 1)) {
                    Rock(r, c, "Rock2.png", "BigRock");
                    break;
                }
            }
        }
        const int blocked = 1 + m_level / 4;
        for (int k = 0, tries = 0; k < blocked && tries < 200; ++tries) {
            const int r = m_openRow + 2 + m_random.Next(m_bottom - m_openRow - 3);
            const int c = m_random.Next(Columns);
            if (!Free(r, c))
                continue;
            Block(r, c);
            ++k;
        }
    }

    std::string Weights() const
    {
        std::string text = "  <FishkaWeights>\n";
        auto fish = [&](const std::string& name, int weight) {
            text += "    <Fish Name=\"" + name + "\" Weight=\"" + Num(weight) + "\"/>\n";
        };
        for (const char* cap : {"1", "2", "3", "4"})
            fish(cap, 3);
        fish("13", 5);
        fish("24", 5);
        for (const char* corner : {"12", "14", "23", "34"})
            fish(corner, 3);
        for (const char* tee : {"123", "124", "134", "234"})
            fish(tee, 2);
        fish("1234", 1);
        if (m_level >= 3) {
            fish("Domino1", 2);
            fish("Domino2", 2);
        }
        if (m_level >= 6)
            for (const char* corner : {"Corner1", "Corner2", "Corner3", "Corner4"})
                fish(corner, 1);
        if (m_level >= 10)
            fish("Square1", 1);
        return text + "  </FishkaWeights>\n";
    }

    std::string Text() const
    {
        const std::vector<std::string> music = PlayMusicNames();
        const std::string playMusic = music.empty() ? std::string() : music[static_cast<size_t>(m_level) % music.size()];
        const int period = m_level == 0 ? 7000 : 6000 - 150 * m_level;
        std::string text = "<?xml version=\"1.0\"?>\n";
        text += "<!-- " + SampleLevelFileName(m_level) + ": a sample level of the sample board. -->\n";
        text += "<VellomirII_Level CurrentY=\"245\" NewFishkaPeriod=\"" + Num(period) + "\" PlayMusic=\"" +
                playMusic + "\">\n";

        // The first belt pieces fit the start group's open ends.
        std::string sequence;
        if (m_level == 0) {
            sequence = Num(TypeIndex("13")) + " " + Num(TypeIndex("24")) + " " + Num(TypeIndex("1")) + " " +
                       Num(TypeIndex("1"));
        } else {
            for (size_t k = 0; k < 3; ++k)
                sequence += Num(TypeIndex(k < m_spines.size() ? "13" : "1")) + " ";
            sequence += Num(TypeIndex("1"));
        }
        text += "  <FishTypeSequence InSteck=\"" + std::string(m_level == 0 ? "2" : "3") + "\">" + sequence +
                "</FishTypeSequence>\n";
        text += "  <QuestFishkaPicture>QuestFishka.png</QuestFishkaPicture>\n";

        text += "  <Pictures>\n";
        text += "    <Picture Name=\"Hills\" x=\"5\" y=\"" + Num(FragY(m_bottom - 5)) +
                "\" z=\"40\"><Image Name=\"Hills.png\" t=\"0\"/></Picture>\n";
        if (m_level % 2 == 1)
            text += "    <Picture Name=\"Cloud\" x=\"" + Num(60 + 20 * m_level) +
                    "\" y=\"120\" z=\"70\" OnTop=\"true\"><Image Name=\"Cloud.png\" t=\"0\"/></Picture>\n";
        for (const TPlacedPicture& p : m_pictures)
            text += "    <Picture Name=\"" + p.Name + "\" x=\"" + Num(p.X) + "\" y=\"" + Num(p.Y) + "\" z=\"" +
                    Num(p.Z) + "\"" + (p.Visible ? "" : " visible=\"false\"") + "><Image Name=\"" + p.Image +
                    "\" t=\"0\"/></Picture>\n";
        text += "  </Pictures>\n";
        text += m_bosses;

        if (m_level >= 6) {
            text += "  <PictureMap x=\"5\" y=\"" + Num(FragY(m_bottom - 3)) +
                    "\" z=\"30\" OneWidth=\"40\" OneHeight=\"40\">\n    <Images>Grass1.png Grass2.png</Images>\n"
                    "    <MapLines>\n";
            for (int row = 0; row < 2; ++row) {
                text += "      <Line>";
                for (int c = 0; c < Columns; ++c)
                    text += Num((c + row + m_level) % 3) + (c + 1 < Columns ? " " : "");
                text += "</Line>\n";
            }
            text += "    </MapLines>\n  </PictureMap>\n";
        }

        text += "  <Fishkas>\n";
        for (const auto& [frag, type] : m_pieces)
            text += "    <Fishka frag=\"" + Num(frag) + "\" type=\"" + Num(type) + "\"/>\n";
        text += "  </Fishkas>\n";
        if (!m_ghosts.empty()) {
            text += "  <GhostFishkas>\n";
            for (const TGhost& g : m_ghosts)
                text += "    <Fishka" + PointAt(g.Row, g.Column) + " type=\"" + Num(g.Type) + "\"/>\n";
            text += "  </GhostFishkas>\n";
        }
        text += Weights();
        text += "  <Probabilities>\n    <FishkaWithBonus>" + FloatToText(0.05 + 0.005 * m_level) +
                "</FishkaWithBonus>\n";
        if (m_level >= 5)
            text += "    <QuestFishkaProb>" + FloatToText(0.04 + 0.004 * m_level) + "</QuestFishkaProb>\n";
        text += "  </Probabilities>\n";

        std::string effects = m_effects;
        if (m_level >= 8)
            effects += "    <SoundEffect Name=\"" + std::string(m_level % 2 == 0 ? "Wind.ogg" : "SeaShore.ogg") +
                       "\" Period=\"20000\"/>\n";
        if (!effects.empty())
            text += "  <LevelEffects>\n" + effects + "  </LevelEffects>\n";
        if (!m_elements.empty())
            text += "  <BonusElements>\n" + m_elements + "  </BonusElements>\n";
        text += "</VellomirII_Level>\n";
        return text;
    }

    struct TGhost {
        int Row;
        int Column;
        int Type;
    };

    int m_level;
    TLevelRandom m_random;
    int m_bottom = 0;
    int m_openRow = 2;
    std::vector<bool> m_reserved;
    std::vector<int> m_spines;
    std::vector<std::pair<int, int>> m_pieces; // frag, piece type (0 = blocked)
    std::vector<TGhost> m_ghosts;
    std::vector<TPlacedPicture> m_pictures;
    std::string m_bosses;
    std::string m_effects;
    std::string m_elements;
};

// ----- pictures ---------------------------------------------------------------

struct TColour {
    double R = 0, G = 0, B = 0;
};

void Put(TPngImage& image, int32_t x, int32_t y, TColour c, double alpha)
{
    uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 3;
    p[0] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.R), 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.G), 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp<int64_t>(Round(c.B), 0, 255));
    image.Alpha[static_cast<size_t>(y) * image.Width + x] =
        static_cast<uint8_t>(std::clamp<int64_t>(Round(alpha * 255), 0, 255));
}

// A fixed grain in -1..1 for a pixel.
double Grain(int32_t x, int32_t y, uint32_t salt)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFF) / 127.5 - 1;
}

// A shaded blob in an ellipse filling the picture, lit from the top left,
// its rim soft over a pixel or two.
TPngImage Blob(int32_t width, int32_t height, TColour base, uint32_t salt, double margin)
{
    TPngImage image = BlankPicture(width, height);
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double rx = width / 2.0 - margin, ry = height / 2.0 - margin;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1.08)
                continue;
            const double light = 1.15 - 0.45 * (dx + dy + 1.0) / 2 + 0.06 * Grain(x, y, salt);
            const TColour c{base.R * light, base.G * light, base.B * light};
            Put(image, x, y, c, std::clamp((1.08 - d) / 0.08, 0.0, 1.0));
        }
    return image;
}

TPngImage Gate()
{
    // Three planks bound by two iron bands.
    TPngImage image = BlankPicture(3 * Cell, Cell);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const bool seam = x % Cell == 0 || x % Cell == Cell - 1;
            const bool band = (y >= 8 && y < 12) || (y >= 28 && y < 32);
            TColour c = band ? TColour{70, 72, 80} : TColour{128, 86, 44};
            if (seam)
                c = {60, 40, 20};
            const double g = 1 + 0.08 * Grain(x, y / 3, 5);
            Put(image, x, y, {c.R * g, c.G * g, c.B * g}, 1);
        }
    return image;
}

TPngImage Boss(TColour body, uint32_t salt)
{
    TPngImage image = Blob(2 * Cell, 3 * Cell, body, salt, 0.5);
    // Two glowing eyes.
    for (int eye = 0; eye < 2; ++eye) {
        const int32_t ex = eye == 0 ? 26 : 53, ey = 40;
        for (int32_t y = ey - 5; y <= ey + 5; ++y)
            for (int32_t x = ex - 5; x <= ex + 5; ++x)
                if ((x - ex) * (x - ex) + (y - ey) * (y - ey) <= 25)
                    Put(image, x, y, {255, 220, 60}, 1);
    }
    return image;
}

TPngImage Hills()
{
    // Two ranges of soft hills, the farther one paler.
    TPngImage image = BlankPicture(600, 160);
    for (int32_t x = 0; x < image.Width; ++x) {
        const double far = 70 + 25 * std::sin(x / 57.0) + 10 * std::sin(x / 19.0 + 1);
        const double near = 110 + 20 * std::sin(x / 83.0 + 2) + 6 * std::sin(x / 13.0);
        for (int32_t y = 0; y < image.Height; ++y) {
            if (y >= near)
                Put(image, x, y, {60, 110 - (y - near) / 3, 50}, 0.9);
            else if (y >= far)
                Put(image, x, y, {120, 150, 130}, 0.6);
        }
    }
    return image;
}

TPngImage Cloud()
{
    TPngImage image = BlankPicture(160, 80);
    const double puffs[][3] = {{45, 48, 28}, {80, 36, 34}, {115, 48, 28}, {80, 55, 26}};
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            double a = 0;
            for (const auto& p : puffs) {
                const double d = std::hypot(x - p[0], y - p[1]) / p[2];
                a = std::max(a, std::clamp((1 - d) * 3, 0.0, 1.0));
            }
            if (a > 0)
                Put(image, x, y, {240 - y * 0.6, 244 - y * 0.5, 255}, 0.8 * a);
        }
    return image;
}

TPngImage Grass(uint32_t salt)
{
    TPngImage image = BlankPicture(Cell, Cell);
    for (int32_t y = 0; y < Cell; ++y)
        for (int32_t x = 0; x < Cell; ++x) {
            const double g = Grain(x, y, salt);
            if (y > 24 + 8 * g)
                Put(image, x, y, {50 + 20 * g, 120 + 40 * g, 40}, 0.85);
        }
    return image;
}

TPngImage QuestPicture()
{
    // A violet tile with a pale question mark.
    TPngImage image = Blob(36, 36, {150, 90, 200}, 77, 0.5);
    const char* const mark[] = {"..###..", ".#...#.", ".....#.", "....#..", "...#...", ".......", "...#..."};
    for (int32_t row = 0; row < 7; ++row)
        for (int32_t col = 0; col < 7; ++col)
            if (mark[row][col] == '#')
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 3; ++x)
                        Put(image, 8 + col * 3 + x, 7 + row * 3 + y, {250, 240, 255}, 1);
    return image;
}

} // namespace

std::string SampleLevelFileName(int level) { return "Level" + std::to_string(level) + ".xml"; }

std::string MakeSampleLevel(int level)
{
    if (level < 0 || level >= SampleLevelCount)
        throw StandardException("There is no sample level " + std::to_string(level));
    return TLevelBuilder(level).Build();
}

std::vector<std::string> SampleLevelPictureFiles()
{
    return {"QuestFishka.png", "Rock1.png", "Rock2.png", "Gate.png", "Boss1.png", "Boss2.png",
            "Hills.png",       "Cloud.png", "Grass1.png", "Grass2.png"};
}

TPngImage MakeLevelPicture(const std::string& fileName)
{
    if (fileName == "QuestFishka.png")
        return QuestPicture();
    if (fileName == "Rock1.png")
        return Blob(Cell, Cell, {120, 112, 104}, 1, 1);
    if (fileName == "Rock2.png")
        return Blob(2 * Cell, 2 * Cell, {110, 100, 96}, 2, 1);
    if (fileName == "Gate.png")
        return Gate();
    if (fileName == "Boss1.png")
        return Boss({150, 40, 40}, 3);
    if (fileName == "Boss2.png")
        return Boss({50, 60, 150}, 4);
    if (fileName == "Hills.png")
        return Hills();
    if (fileName == "Cloud.png")
        return Cloud();
    if (fileName == "Grass1.png")
        return Grass(11);
    if (fileName == "Grass2.png")
        return Grass(12);
    throw StandardException("No level picture is named \"" + fileName + "\"");
}

void WriteSampleLevels(const TDataOutput& out)
{
    for (int level = 0; level < SampleLevelCount; ++level)
        out.WriteText(SampleLevelFileName(level), MakeSampleLevel(level));
    for (const std::string& name : SampleLevelPictureFiles()) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!EncodePng(MakeLevelPicture(name), bytes, error, 9))
            throw StandardException("Cannot encode the level picture \"" + name + "\": " + error);
        out.WriteBytes(name, bytes);
    }
}

QOR_DATA_GENERATOR(Levels, 20)
{
    WriteSampleLevels(out);
}
