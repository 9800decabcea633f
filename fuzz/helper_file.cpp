// A helper character's file from arbitrary bytes: the first byte chooses the
// skill levels and colour themes, the rest is the file, which is then applied,
// drawn, and shown on the between-level screen over a host where every picture
// and widget exists.
#include "FuzzGameHost.h"

#include "rules/GameRules.h"

#include "foundation/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TFuzzGameHost host;
    host.Now = 1000;
    host.PrevNow = 980;
    host.AnyResource = std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    host.PictureSize = {40, 30};
    host.WidgetValue = "12";
    TQorGameRules rules(host);
    for (int s = 1; s <= 7; ++s) {
        rules.Game.SkillLevels[s] = static_cast<uint8_t>((data[0] >> (s % 4)) % 5);
        rules.Game.SkillColors[s] = static_cast<uint8_t>((data[0] >> s) % 5);
    }
    rules.Game.Helper = 2;
    rules.Game.OfferedSkill = data[0] % 9;
    rules.Game.HoveredSkill = data[0] % 7;
    rules.MouseX = 700;
    rules.MouseY = 200;
    if (!rules.LoadHelperFile(2))
        return 0;
    for (auto step : {+[](TQorGameRules& r) { r.ApplyHelperSkills(2); },
                      +[](TQorGameRules& r) { r.DrawHelper(2, "Background", 0, 0, false); },
                      +[](TQorGameRules& r) { r.DrawHelper(2, "MemoryBufer", 200, 300, true); },
                      +[](TQorGameRules& r) { r.MakeBLLabels(); }, +[](TQorGameRules& r) { r.ShowSkillHint(); },
                      +[](TQorGameRules& r) { r.CheckShowBLHints(); },
                      +[](TQorGameRules& r) {
                          for (int s = -1; s <= 8; ++s)
                              r.MakeSkillHintText(s);
                      }}) {
        try {
            step(rules);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
