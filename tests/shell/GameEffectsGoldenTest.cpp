// A frame of screen effects as a golden picture: sprites, additive light, an
// animated strip, tinted and faded particles, a board effect that scrolls,
// fades and is cut by its clip.
#include "DrawFixture.h"

#include "tests/graphics/GoldenImage.h"

#include <array>
#include <cmath>

namespace {

// One particle system of a golden scene with its own template and constants.
struct TSceneSystem {
    std::string Resource;
    int OutputMode = 0;
    int FrameCount = 0;
    float X = 0, Y = 0;
    float Alpha = 1;
    int Frame = 0;
    // Colour parts run from 0 to 255 while Alpha runs from 0 to 1. The one tinted particle of the
    // scenes is the one that sets ColorValue, to 0.5; the others leave it at 0 with plain white.
    float Red = 255, Green = 255, Blue = 255;
    float ColorValue = 0;
};

// Builds one effect's XML. The index of a system is the suffix that ties its parts together:
// system 1 at (45, 20) gets the function FPosition1 with the value (45,20), the morph MPosition1
// that reads it, the particle P1 that refers to the morph and the system S1 that uses P1 as its
// template. An empty list gives an effect without systems.
std::string SceneXml(const std::vector<TSceneSystem>& systems)
{
    std::string functions, morphs, particles, list;
    for (size_t i = 0; i < systems.size(); ++i) {
        const TSceneSystem& s = systems[i];
        const std::string n = std::to_string(i);
        // Besides returning the parameter's text it appends the function and the morph to the
        // outer strings, so each call must run once per system and name; a second call would
        // repeat the names.
        const auto constant = [&](const std::string& name, int dim, const std::string& value) {
            functions += "<Function Name=\"F" + name + n + "\" Dim=\"" + std::to_string(dim) +
                         "\" Type=\"constant\"><Value>(" + value + ")</Value></Function>";
            morphs += TTestEffect::Morph("M" + name + n, "F" + name + n, dim);
            return "<Parameter Name=\"" + name + "\" Dim=\"" + std::to_string(dim) + "\" Morph=\"M" + name + n +
                   "\" />";
        };
        const auto num = [](float v) { return TTestEffect::Num(v); };
        std::string params = constant("Position", 2, num(s.X) + "," + num(s.Y));
        params += constant("Alpha", 1, num(s.Alpha));
        params += constant("Color", 3, num(s.Red) + "," + num(s.Green) + "," + num(s.Blue));
        params += constant("ColorValue", 1, num(s.ColorValue));
        params += constant("Frame", 1, std::to_string(s.Frame));
        particles += "<Particle Name=\"P" + n + "\">" + params + "</Particle>";
        list += "<ParticleSystem Name=\"S" + n + "\" Template=\"P" + n + "\"><InitParticles>1</InitParticles><Resource>" +
                s.Resource + "</Resource><OutputMode>" + std::to_string(s.OutputMode) + "</OutputMode><FrameCount>" +
                std::to_string(s.FrameCount) + "</FrameCount></ParticleSystem>";
    }
    return "<ParticleEffect Name=\"Scene\"><Functions>" + functions + "</Functions><Morphs>" + morphs +
           "</Morphs><Particles>" + particles + "</Particles><ParticleSystems>" + list +
           "</ParticleSystems></ParticleEffect>";
}

class GameEffectsGoldenTest : public DrawFixture {
protected:
    // A round picture: colour (r, g, b) darkening toward the rim, its alpha
    // falling off with the distance from the centre.
    void Ball(const std::string& name, int size, int frames, const std::vector<std::array<uint8_t, 3>>& colours)
    {
        // The frames lie side by side in one surface, so a strip of 4 frames of 16 pixels is 64
        // wide and 16 high. The colours list must hold at least one entry per frame, as it is
        // indexed without a check.
        Make(name, size * frames, size, 0, 0, 0);
        TSurface& s = *E().SurfEngine.Find(name);
        for (int f = 0; f < frames; ++f)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Distance from the centre in radii. At size 16 the centre is 7.5 and the
                    // radius 8: pixel (7, 7) has d about 0.09 and k about 0.91, while the corner
                    // (0, 0) has d about 1.33, which the clamp below turns into k 0.
                    const double d = std::hypot(x - (size - 1) / 2.0, y - (size - 1) / 2.0) / (size / 2.0);
                    const double k = std::max(0.0, 1.0 - d);
                    const auto& c = colours[static_cast<size_t>(f)];
                    Fill(name, TRect{f * size + x, y, f * size + x + 1, y + 1}, uint8_t(c[0] * (0.4 + 0.6 * k)),
                         uint8_t(c[1] * (0.4 + 0.6 * k)), uint8_t(c[2] * (0.4 + 0.6 * k)));
                    // The factor 1.5 keeps the inner third of the radius opaque: alpha reaches 255
                    // from k = 2/3 upward and drops to 0 at the rim. The colour bottoms out at 40
                    // percent instead.
                    s.Alpha[static_cast<size_t>(y * s.Width + f * size + x)] = uint8_t(255 * std::min(1.0, 1.5 * k));
                }
    }
};

TEST_F(GameEffectsGoldenTest, ScreenEffectsFrame)
{
    Fill("MemoryBufer", TRect{0, 0, 80, 100}, 30, 40, 90);
    Fill("MemoryBufer", TRect{80, 0, 160, 100}, 90, 50, 30);
    Ball("ball", 16, 1, {{250, 220, 60}});
    Ball("glow", 24, 1, {{120, 120, 90}});
    Ball("strip", 16, 4, {{250, 60, 60}, {60, 250, 60}, {60, 60, 250}, {250, 250, 250}});

    // The two glows stand 10 and 8 pixels apart and are 24 wide, so they overlap and their light
    // has to add up there.
    AddPrototype("efScene", SceneXml({
                                {"ball", 0, 0, 20, 20},
                                {"ball", 0, 0, 45, 20, 0.5f},
                                {"ball", 0, 0, 70, 20, 1, 0, 255, 0, 255, 0.5f},
                                {"glow", 1, 0, 100, 20},
                                {"glow", 1, 0, 110, 28},
                                {"strip", 0, 4, 135, 20, 1, 2},
                                {"strip", 1, 4, 20, 60, 1, 1},
                            }));
    AddPrototype("efBoard", SceneXml({
                                {"ball", 0, 0, 0, 0},
                                {"strip", 0, 4, 20, 0, 1, 3},
                                {"glow", 1, 0, 40, 0},
                            }));
    E().FrameTime = 100;
    E().CreateQorEffect("Scene", E().FindEffectPrototype("efScene"), 0, 0, -1, "", false, nullptr, false, true, 0);
    const TRect clip{0, 0, 140, 70};
    // The board effect's y is a board coordinate: 400 + 245 - 585 gives the 60 on the screen. Its
    // glow stands at x 90 + 40 = 130, close enough to the clip's right edge at 140 to be cut.
    E().CreateQorEffect("Board", E().FindEffectPrototype("efBoard"), 90, 400, -1, "", false, &clip, true, true, 0);
    E().Rules->Level.CurrentY = 245 + 340; // the board effect stands at y 60 on the screen
    E().Rules->Level.BoardAlpha = 160;

    E().DrawQorScreenEffects("MemoryBufer");
    const TRect area{0, 0, 160, 100};
    ExpectGolden(CaptureSurface(*E().SurfEngine.Find("MemoryBufer"), &area),
                 std::string(QOR_TEST_DATA) + "/shell/golden/effects32.png", 0xF506EEC5u);
}

} // namespace
