#pragma once
// The main window with a 32-bit headless display, its work surfaces and a
// small archive in memory, with helpers that make pictures of one colour,
// read pixels and write effect descriptions.
#include "ShellFixture.h"

#include "graphics/PixelFormat.h"
#include "shell/GameRulesHost.h"

#include <cstdlib>
#include <optional>

// An effect description of one particle system whose particles keep their
// place: count particles at (x, y), drawing resource by outputMode.
struct TTestEffect {
    std::string Resource = "dot";
    int OutputMode = 0;
    int FrameCount = 0;
    int Particles = 1;
    float X = 0;
    float Y = 0;
    std::optional<float> Alpha;     // constant alpha
    std::optional<int> Frame;       // constant frame
    std::optional<float> Lifetime;  // seconds
    std::string Extra;              // more systems, written as they are

    static TTestEffect Of(const std::string& resource)
    {
        TTestEffect effect;
        effect.Resource = resource;
        return effect;
    }

    std::string Xml() const
    {
        std::string functions = "<Function Name=\"FPos\" Dim=\"2\" Type=\"constant\"><Value>(" + Num(X) + "," +
                                Num(Y) + ")</Value></Function>";
        std::string morphs = Morph("MPos", "FPos", 2);
        std::string params = "<Parameter Name=\"Position\" Dim=\"2\" Morph=\"MPos\" />";
        if (Alpha) {
            functions += "<Function Name=\"FAlpha\" Dim=\"1\" Type=\"constant\"><Value>(" + Num(*Alpha) +
                         ")</Value></Function>";
            morphs += Morph("MAlpha", "FAlpha", 1);
            params += "<Parameter Name=\"Alpha\" Dim=\"1\" Morph=\"MAlpha\" />";
        }
        if (Frame) {
            functions += "<Function Name=\"FFrame\" Dim=\"1\" Type=\"constant\"><Value>(" + std::to_string(*Frame) +
                         ")</Value></Function>";
            morphs += Morph("MFrame", "FFrame", 1);
            params += "<Parameter Name=\"Frame\" Dim=\"1\" Morph=\"MFrame\" />";
        }
        return "<?xml version=\"1.0\"?>\r\n<ParticleEffect Name=\"Test\"" +
               (Lifetime ? " Lifetime=\"" + Num(*Lifetime) + "\"" : std::string()) + "><Functions>" + functions +
               "</Functions><Morphs>" + morphs + "</Morphs><Particles><Particle Name=\"P\">" + params +
               "</Particle></Particles><ParticleSystems><ParticleSystem Name=\"S\" Template=\"P\"><InitParticles>" +
               std::to_string(Particles) + "</InitParticles><Resource>" + Resource + "</Resource><OutputMode>" +
               std::to_string(OutputMode) + "</OutputMode>" +
               (FrameCount ? "<FrameCount>" + std::to_string(FrameCount) + "</FrameCount>" : std::string()) +
               "</ParticleSystem>" + Extra + "</ParticleSystems></ParticleEffect>";
    }

    static std::string Num(float v)
    {
        std::string s = std::to_string(v);
        return s;
    }
    static std::string Morph(const std::string& name, const std::string& function, int dim)
    {
        return "<Morph Name=\"" + name + "\" Dim=\"" + std::to_string(dim) + "\"><Functions><Function Name=\"" +
               function + "\" /></Functions></Morph>";
    }
};

// A picture that flies along the path script its function "FContour" gets.
inline std::string MoveEffectXml()
{
    return "<ParticleEffect Name=\"Move\"><Functions><Function Name=\"FContour\" Dim=\"2\" Type=\"piecewise\" />"
           "</Functions><Morphs><Morph Name=\"MContour\" Dim=\"2\"><Functions><Function Name=\"FContour\" />"
           "</Functions></Morph></Morphs><Particles><Particle Name=\"P\"><Parameter Name=\"Position\" Dim=\"2\" "
           "Morph=\"MContour\" /></Particle></Particles><ParticleSystems><ParticleSystem Name=\"S\" Template=\"P\">"
           "<InitParticles>1</InitParticles><Resource>move.png</Resource></ParticleSystem></ParticleSystems>"
           "</ParticleEffect>";
}

class DrawFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
        platform.SetDesktopDepth(32);
        ASSERT_TRUE(platform.InitDisplay({false, 800, 600, 32}, error)) << error;
        E().SurfEngine.Create(&platform, platform.Primary(), 800, 600);
        E().SurfEngine.Surfaces.reserve(64);
        ASSERT_TRUE(E().SurfEngine.CreateWorkSurfaces());
        for (const char* name : {"MemoryBufer", "MemoryBuferAdd", "MemorySurface", "Background"})
            E().SurfEngine.FillSurface(name, 0);
        E().FileFolder = std::make_unique<TFileFolder>(TFileFolder::CreateNew(Path("game.zxc")));
    }

    // A picture of one colour; alpha -1: without alpha plane.
    void Make(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b, int alpha = 255)
    {
        ASSERT_TRUE(E().SurfEngine.CreateEmptySurface(name, w, h));
        Fill(name, TRect{0, 0, w, h}, r, g, b);
        if (alpha >= 0)
            E().SurfEngine.CreateAlphaPlane(name, uint8_t(alpha));
    }
    // Fills a rectangle (right and bottom exclusive) of a surface.
    void Fill(const std::string& name, TRect rect, uint8_t r, uint8_t g, uint8_t b)
    {
        E().SurfEngine.Find(name)->Surface->Fill(Px(r, g, b), &rect);
    }
    uint32_t Px(uint8_t r, uint8_t g, uint8_t b) { return RgbToPixel(E().SurfEngine.Layout, r, g, b); }
    uint32_t At(const std::string& name, int x, int y) { return E().SurfEngine.Find(name)->Surface->Pixel(x, y); }
    uint32_t Frame(int x, int y) { return At("MemoryBufer", x, y); }
    // Whether a pixel of the frame holds the colour, give or take the
    // rounding of the blends (which divide by 256).
    bool Near(const std::string& name, int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint32_t p = Rgb(name, x, y);
        const int got[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
        const int want[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 4)
                return false;
        return true;
    }
    bool FrameNear(int x, int y, uint8_t r, uint8_t g, uint8_t b) { return Near("MemoryBufer", x, y, r, g, b); }
    // The 0x00RRGGBB colour of a pixel.
    uint32_t Rgb(const std::string& name, int x, int y) { return At(name, x, y) & 0xFFFFFFu; }

    // Columns x0..x1 of row y of a surface that hold the colour.
    std::vector<int> ColumnsOf(const std::string& name, int y, int x0, int x1, uint32_t pixel)
    {
        std::vector<int> columns;
        for (int x = x0; x <= x1; ++x)
            if (At(name, x, y) == pixel)
                columns.push_back(x);
        return columns;
    }

    void AddEntry(const std::string& name, const std::string& bytes)
    {
        E().FileFolder->AddFile(name, 0, TMemoryStream(bytes));
    }
    // A prototype loaded from a description, kept by the window under name.
    TQorParticleEffect& AddPrototype(const std::string& name, const std::string& xml)
    {
        auto effect = std::make_unique<TQorParticleEffect>();
        TMemoryStream stream(xml);
        effect->LoadFromStream(&stream);
        TQorParticleEffect& kept = *effect;
        E().EffectPrototypes.emplace_back(name, std::move(effect));
        return kept;
    }
    // A running copy of a description, started at start and initialised.
    std::unique_ptr<TQorParticleEffect> Running(const std::string& xml, uint32_t start)
    {
        auto effect = std::make_unique<TQorParticleEffect>();
        TMemoryStream stream(xml);
        effect->LoadFromStream(&stream);
        effect->Start(start);
        effect->Initialize();
        return effect;
    }
    // A font of the font engine over a picture, drawing through the window.
    void AddFont(const std::string& name, const std::string& picture, const std::string& metrics)
    {
        TQorXMLTag tag;
        tag.Name = "Font";
        tag.AddTag("Name", name);
        tag.AddTag("Height", "8");
        tag.AddTag("Picture", picture);
        tag.AddTag("Metrics", metrics);
        ASSERT_NE(E().FontEngine->AddFont(tag), nullptr);
        E().FontEngine->Graphic = &E();
    }
    TGameRulesHost& Host() { return *E().RulesHost; }
};
