/*
 * Paints the game's small sprites from formulas instead of stored art. A table gives each
 * picture's name, frame size and frame count; the name is then the key to the branch that shades
 * it, so the table and the branches must agree. For one picture, Paint asks for the shade at a
 * point of the whole strip, the point is turned into a frame number and coordinates within that
 * frame, and the branch mixes soft glows with hard shapes given as signed distances, negative
 * inside.
 */
#include "tools/SpriteData.h"

#include "tools/DataGen.h"
#include "tools/Paint.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Soft round light of radius r: full in the middle, fading to nothing at r.
double Glow(double u, double v, double r)
{
    // The falloff is squared, so the light gathers at the centre: halfway out it is already down
    // to 0.25.
    const double d = std::hypot(u, v) / r;
    return d >= 1 ? 0 : (1 - d) * (1 - d);
}

// Distance to a star of the given points, radii and turn, centred at (0, 0).
double Star(double u, double v, int points, double outer, double inner, double turn)
{
    // With y growing downwards, straight up is -Pi/2, so the added Pi/2 puts a tip at the top when
    // turn is 0.
    const double a = std::atan2(v, u) + Pi / 2 - turn;
    // The added 100 keeps fmod's argument positive, since fmod of a negative number is negative
    // and would break the fold between tip and notch.
    const double k = std::abs(std::fmod(a * points / (2 * Pi) + 100, 1.0) - 0.5) * 2; // 1 at a tip
    // This is measured along the ray from the centre, not at right angles to the edge, so only its
    // sign and zero line are exact.
    return std::hypot(u, v) - (inner + (outer - inner) * k);
}

// Signed distance to a polygon (negative inside).
double Polygon(double x, double y, const std::vector<std::pair<double, double>>& p)
{
    double d = 1e9;
    bool inside = false;
    // Starting j at the last point includes the edge that closes the outline.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto [x0, y0] = p[j];
        const auto [x1, y1] = p[i];
        const double ex = x1 - x0, ey = y1 - y0;
        const double t = std::clamp(((x - x0) * ex + (y - y0) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        d = std::min(d, std::hypot(x - x0 - ex * t, y - y0 - ey * t));
        // Even-odd rule: each edge crossed to the right of the point flips the state. The first
        // test also rules out ey == 0 before the division.
        if ((y0 > y) != (y1 > y) && x < x0 + (y - y0) * ex / ey)
            inside = !inside;
    }
    return inside ? -d : d;
}

// Only the alpha is clamped. Callers use that by passing strengths above 1, which widens the fully
// opaque core; the colours must already be in range.
TShade Light(double r, double g, double b, double a) { return {r, g, b, std::clamp(a, 0.0, 1.0)}; }

// One frame of a sprite: (u, v) from the frame's centre, w and h its size.
TShade SpriteShade(const std::string& name, int frame, double u, double v, double w, double h, double x, double y)
{
    const double r = std::min(w, h) / 2;
    if (name == "cursor.png") {
        // The arrow's tip is the picture's top-left pixel: the game draws the
        // pointer centred at the mouse plus (15, 21), half this picture's size.
        std::vector<std::pair<double, double>> arrow = {{0.5, 0.5}, {0.5, 20}, {5, 15.5}, {8.5, 23.5},
                                                        {11.5, 22}, {8, 14.5}, {14, 14.5}};
        for (auto& [px, py] : arrow)
            px = 0.5 + (px - 0.5) * 1.3, py = 0.5 + (py - 0.5) * 1.3;
        // Uses x and y from the frame's corner, not u and v, because the arrow is laid out from
        // the tip. The scaling is about (0.5, 0.5), so the tip stays put.
        const double d = Polygon(x, y, arrow);
        TShade s = Over({}, 0, 0, 0, Cover(d));
        // Adding 1.2 to the distance shrinks the white arrow by that much, which leaves the black
        // one showing as a rim.
        return Over(s, 255, 255, 255, Cover(d + 1.2));
    }
    if (name == "cursorglow.png")
        return Light(150, 200, 255, Glow(u, v, r));
    if (name == "alpha.png")
        return Light(255, 255, 255, Glow(u, v, r));
    if (name == "red.png")
        return Light(255, 40, 30, Glow(u, v, r) * 1.2);
    // The second, smaller glow sits off centre at (4, -3) to make the puff uneven. It reaches 5 +
    // 9.6 = 14.6 pixels out, still within the 16 of the frame.
    if (name == "fog.png")
        return Light(200, 205, 215, 0.6 * Glow(u, v, r) + 0.15 * Glow(u - 4, v + 3, r * 0.6));
    if (name == "smoke.png")
        return Light(90, 90, 95, 0.8 * Glow(u, v, r) + 0.2 * Glow(u + 3, v - 4, r * 0.5));
    if (name == "fire.png")
        return Light(255, 140 + 100 * Glow(u, v, r * 0.5), 30, Glow(u, v * 0.8, r));
    if (name == "spark.png")
        return Light(255, 240, 180, Glow(u, v, r) * 1.5);
    if (name == "move.png") {
        const double ring = std::abs(std::hypot(u, v) - r * 0.6) - 2;
        return Light(180, 255, 180, std::max(Cover(ring) * 0.9, Glow(u, v, r) * 0.4));
    }
    if (name == "quest.png") {
        const double ring = std::abs(std::hypot(u, v) - r * 0.7) - 2.5;
        return Light(210, 120, 255, std::max(Cover(ring), Glow(u, v, r) * 0.5));
    }
    if (name == "bonus.png")
        return Light(255, 215, 80, std::max(Cover(Star(u, v, 5, r * 0.8, r * 0.35, 0)), Glow(u, v, r) * 0.6));
    if (name == "glint.png")
        return Light(255, 255, 255, Glow(u * 0.35, v * 3, r) + Glow(u, v, r * 0.3));
    if (name == "ice.png") {
        const double crystal = Star(u, v, 6, r * 0.9, r * 0.3, 0);
        return Light(190, 230, 255, std::max(Cover(crystal) * 0.85, Glow(u, v, r) * 0.4));
    }
    if (name == "cracks.png") {
        double d = 1e9;
        for (int k = 0; k < 5; ++k) {
            const double a = k * 2 * Pi / 5 + 0.3 * (k % 2);
            const double along = u * std::cos(a) + v * std::sin(a);
            const double across = -u * std::sin(a) + v * std::cos(a);
            // Each arm is a thin bar from the centre out to 0.9 r, slanted to alternate sides; max
            // intersects its width and length, min joins the arms.
            d = std::min(d, std::max(std::abs(across + 0.15 * along * (k % 2 ? 1 : -1)) - 0.8, std::abs(along - r * 0.45) - r * 0.45));
        }
        return Light(30, 25, 20, Cover(d) * 0.9);
    }
    // Animated strips: the frame turns or pulses.
    if (name == "star.png") {
        // Frames 0 to 3 give scales of about 0.90, 1, 0.90 and 0.65. Each also turns 18 degrees,
        // so four frames make 72, one point of the star, and the turn loops without a jump.
        const double scale = 0.65 + 0.35 * std::sin(frame * Pi / 4 + Pi / 2 * 0.5);
        return Light(255, 230, 90, std::max(Cover(Star(u, v, 5, r * 0.95 * scale, r * 0.4 * scale, frame * Pi / 10)),
                                            Glow(u, v, r) * 0.4));
    }
    if (name == "shards.png") {
        const double a = frame * Pi / 4;
        // Turns the sample point rather than the triangle, which keeps the corner list constant.
        const double pu = u * std::cos(a) + v * std::sin(a), pv = -u * std::sin(a) + v * std::cos(a);
        const double d = Polygon(pu, pv, {{-r * 0.8, r * 0.5}, {r * 0.1, -r * 0.8}, {r * 0.7, r * 0.6}});
        TShade s = Over({}, 70, 110, 150, Cover(d));
        return Over(s, 200, 230, 255, Cover(d + 1.5));
    }
    if (name == "fireball.png") {
        // Even frames shrink the outer glow to 0.88 r and odd ones widen it to 1.12 r.
        const double flicker = 1 + 0.12 * ((frame % 2) ? 1 : -1);
        return Light(255, 120 + 120 * Glow(u, v, r * 0.5), 20 + 60 * Glow(u, v, r * 0.3), Glow(u, v, r * flicker) * 1.4);
    }
    // Also reached by a sprite that is in the table but has no branch above.
    throw StandardException("no sprite " + name);
}

} // namespace

const std::vector<TSpriteFile>& SampleSpriteFiles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TSpriteFile> files = {
        {"alpha.png", 32, 32, 1},  {"bonus.png", 32, 32, 1},   {"cracks.png", 32, 32, 1},
        {"cursor.png", 30, 42, 1}, {"cursorglow.png", 32, 32, 1}, {"fire.png", 16, 16, 1},
        {"fireball.png", 24, 24, 4}, {"fog.png", 32, 32, 1},   {"glint.png", 32, 32, 1},
        {"ice.png", 32, 32, 1},    {"move.png", 32, 32, 1},    {"quest.png", 32, 32, 1},
        {"red.png", 32, 32, 1},    {"shards.png", 16, 16, 4},  {"smoke.png", 32, 32, 1},
        {"spark.png", 8, 8, 1},    {"star.png", 24, 24, 4},
    };
    return files;
}

TPngImage MakeSpritePicture(const std::string& name)
{
    const auto& files = SampleSpriteFiles();
    const auto it = std::find_if(files.begin(), files.end(), [&](const TSpriteFile& f) { return f.Name == name; });
    if (it == files.end())
        throw StandardException("no sprite " + name);
    const TSpriteFile f = *it;
    return Paint(f.FrameWidth * f.Frames, f.FrameHeight, [&](double x, double y) {
        // The min keeps x at the strip's right edge in the last frame. In "star.png", x = 50.5
        // falls in frame 2 with fx = 2.5, so u = -9.5.
        const int frame = std::min(f.Frames - 1, static_cast<int>(x / f.FrameWidth));
        const double fx = x - frame * f.FrameWidth;
        return SpriteShade(f.Name, frame, fx - f.FrameWidth / 2.0, y - f.FrameHeight / 2.0, f.FrameWidth,
                           f.FrameHeight, fx, y);
    });
}

void WriteSpritePictures(const TDataOutput& out)
{
    for (const TSpriteFile& f : SampleSpriteFiles())
        out.WritePicture(f.Name, MakeSpritePicture(f.Name));
}

QOR_DATA_GENERATOR(Sprites, 20)
{
    WriteSpritePictures(out);
}
