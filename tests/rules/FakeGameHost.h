#pragma once
// A recording stand-in for the program around the rules: every call is kept
// for the test to look at, resources come from a map or a folder, pictures
// have the sizes the test gives them, and the random generator can be
// scripted.
#include "rules/GameHost.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/Random.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TFakeGameHost : public IQorGameHost {
public:
    uint32_t Now = 0;
    TRects Rects;
    std::vector<std::string> Log;     // WriteLog lines
    std::vector<std::string> Calls;   // sounds, music, widgets, effects, as text
    std::vector<TEffectRequest> Effects;
    std::map<std::string, std::string> Resources; // lower-case name -> bytes
    std::string ResourceFolder;                   // looked in when not in Resources
    std::map<std::string, std::pair<int32_t, int32_t>> PictureSizes;
    std::map<std::string, std::vector<uint8_t>> PictureAlpha;
    std::map<std::pair<std::string, std::string>, std::string> Widgets;
    std::deque<int32_t> ScriptedRandom;           // used first, then the real generator
    std::deque<double> ScriptedRandomReal;

    uint32_t FrameTime() const override { return Now; }
    TRects& RedrawRects() override { return Rects; }
    void WriteLog(const std::string& text) override { Log.push_back(text); }

    bool ReadResource(const std::string& name, TMemoryStream& out) override
    {
        out.Clear();
        auto it = Resources.find(AsciiLower(name));
        if (it != Resources.end()) {
            out.WriteText(it->second);
        } else {
            if (ResourceFolder.empty())
                return false;
            const auto path = FindFileIgnoringCase(ResourceFolder, name);
            if (!path)
                return false;
            out.LoadFromFile(*path);
        }
        out.Seek(0);
        return true;
    }

    void PlaySound(const std::string& name) override { Calls.push_back("PlaySound " + name); }
    void QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period, int32_t workPeriod,
                    int32_t pausePeriod) override
    {
        Calls.push_back("QueueSound " + name + " " + std::to_string(startTime) + " " + (repeat ? "repeat" : "once") +
                        " " + std::to_string(period) + " " + std::to_string(workPeriod) + " " +
                        std::to_string(pausePeriod));
    }
    void ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, int32_t position,
                     int32_t delay) override
    {
        Calls.push_back("ChangeMusic " + name + " " + std::to_string(fadeOut) + " " + std::to_string(fadeIn) + " " +
                        std::to_string(position) + " " + std::to_string(delay));
    }

    bool GetPictureSize(const std::string& name, int32_t& width, int32_t& height) override
    {
        auto it = PictureSizes.find(name);
        width = it == PictureSizes.end() ? 0 : it->second.first;
        height = it == PictureSizes.end() ? 0 : it->second.second;
        return it != PictureSizes.end();
    }
    const uint8_t* GetPictureAlpha(const std::string& name) override
    {
        auto it = PictureAlpha.find(name);
        return it == PictureAlpha.end() ? nullptr : it->second.data();
    }

    void SetWidgetProperty(const std::string& object, const std::string& property, const std::string& value) override
    {
        Widgets[{object, property}] = value;
        Calls.push_back("Set " + object + "." + property + " = " + value);
    }
    std::string GetWidgetProperty(const std::string& object, const std::string& property) override
    {
        auto it = Widgets.find({object, property});
        return it == Widgets.end() ? std::string() : it->second;
    }

    void CreateQorEffect(const TEffectRequest& request) override
    {
        Effects.push_back(request);
        Calls.push_back("Effect " + request.Name);
    }
    void DeletePartEffectByName(const std::string& name) override { Calls.push_back("DeleteEffect " + name); }
    TOwnedEffect CopyEffect(const std::string& prototype) override
    {
        Calls.push_back("CopyEffect " + prototype);
        return NoEffect();
    }

    int32_t Random(int32_t n) override
    {
        if (ScriptedRandom.empty())
            return ::Random(n);
        const int32_t v = ScriptedRandom.front();
        ScriptedRandom.pop_front();
        return v;
    }
    double RandomReal() override
    {
        if (ScriptedRandomReal.empty())
            return ::RandomReal();
        const double v = ScriptedRandomReal.front();
        ScriptedRandomReal.pop_front();
        return v;
    }
};
