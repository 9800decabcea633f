// The running screen effects: made from a loaded prototype or an effect file,
// advanced once a frame, removed by name or when finished; and the pointer,
// itself a particle effect chosen by the tool in the hand.
#include "shell/GameEngine.h"

#include "effects/QorFXPiecewise.h"
#include "foundation/MemoryStream.h"

namespace {

// Whether tick a lies after tick b on the wrapping 32-bit clock.
bool TickAfter(uint32_t a, int32_t b) { return static_cast<int32_t>(a - static_cast<uint32_t>(b)) > 0; }

// A tick field that holds a time: 0 and -1 mean none.
bool IsTime(int32_t tick) { return tick != 0 && tick != -1; }

// A screen effect record without its effect, without kill time.
TPartEffect NewRecord(const std::string& name, const std::string& picture, int32_t x, int32_t y, bool isText,
                      const TRect* clip, bool scrollable, int32_t repeatPeriod)
{
    // The fields not set here keep the defaults of TPartEffect. Effect stays empty until the
    // caller fills it.
    TPartEffect record;
    record.Name = name;
    record.Picture = picture;
    record.X = x;
    record.Y = y;
    record.IsText = isText;
    record.Scrollable = scrollable;
    record.RepeatPeriod = repeatPeriod;
    // With -1, IsTime is false for KillTime, so UpdateScreenEffects ends the effect by its own
    // Finished flag unless a caller sets a time later.
    record.KillTime = -1;
    // A null clip leaves Clip at its default; otherwise the rectangle is copied, so the caller's
    // one need not outlive the call.
    if (clip)
        record.Clip = *clip;
    return record;
}

} // namespace

// Compares the exact name without an extension, such as "efMove", and returns the first match or
// null. The pointer stays owned by EffectPrototypes and dies when LoadGameEffects or FormDestroy
// clears that list, so callers copy from it instead of keeping it.
TQorParticleEffect* TQorGameEngine::FindEffectPrototype(const std::string& name) const
{
    for (const auto& [prototypeName, effect] : EffectPrototypes)
        if (prototypeName == name)
            return effect.get();
    return nullptr;
}

// Fills out with a stream of its own over the entry's bytes, so reading it does not move the
// position of the folder's stream. A FileFolder that is not there yet counts as a missing entry,
// and both throw.
void TQorGameEngine::ReadArchiveEntry(const std::string& name, TMemoryStream& out)
{
    TMemoryStream* entry = FileFolder ? FileFolder->EntryStream(name) : nullptr;
    if (!entry)
        throw QorException("Can not find " + name + "in file folder");
    out = TMemoryStream(entry->Bytes());
    out.Seek(0);
}

// Leaves the effect as it is when it has no function of that name, or when the function is not a
// piecewise one and the cast gives null.
void TQorGameEngine::SetEffectPath(TQorParticleEffect& effect, const std::string& function, const std::string& script)
{
    const int32_t index = effect.IndexOfFunction(function);
    if (index < 0)
        return;
    if (auto* path = dynamic_cast<TQorPiecewiseFunc*>(effect.GetFunction(index)))
        path->SetScript(script);
}

// Takes over the record and puts it at the end of the list. A startTime of -1 means the current
// frame's time. With start false the effect gets its start time but no Initialize, and
// UpdateScreenEffects passes it by. The returned reference holds until PartEffects next grows or
// loses an entry.
TPartEffect& TQorGameEngine::AddPartEffect(TPartEffect record, int32_t startTime, bool start)
{
    record.Started = start;
    if (record.Effect) {
        // Start comes before Initialize here and wherever else an effect is set going; keep that
        // order.
        record.Effect->Start(startTime == -1 ? FrameTime : static_cast<uint32_t>(startTime));
        if (start)
            record.Effect->Initialize();
    }
    PartEffects.push_back(std::move(record));
    return PartEffects.back();
}

// Runs a copy of the prototype, so several effects can run from one prototype at once, each with
// its own state. A null templ does nothing, which lets callers pass the result of
// FindEffectPrototype unchecked.
void TQorGameEngine::CreateQorEffect(const std::string& name, const TQorParticleEffect* templ, int32_t x, int32_t y,
                                     int32_t startTime, const std::string& picture, bool isText, const TRect* clip,
                                     bool scrollable, bool start, int32_t repeatPeriod)
{
    if (!templ)
        return;
    TPartEffect record = NewRecord(name, picture, x, y, isText, clip, scrollable, repeatPeriod);
    record.Effect = std::make_unique<TQorParticleEffect>();
    record.Effect->Assign(templ);
    AddPartEffect(std::move(record), startTime, start);
}

// Loads the effect from the archive by itself, without a prototype. Whatever goes wrong inside, be
// it the font, the surface, the entry or its contents, reaches the caller as one QorException that
// names the effect.
void TQorGameEngine::CreateQorEffectFromFile(const std::string& name, const std::string& fileName, int32_t x,
                                             int32_t y, int32_t startTime, const std::string& picture, bool isText,
                                             const TRect* clip, bool scrollable, const std::string& fontName,
                                             int32_t color, bool start, int32_t repeatPeriod)
{
    try {
        TPartEffect record = NewRecord(name, picture, x, y, isText, clip, scrollable, repeatPeriod);
        record.Color = color;
        record.Started = start;
        PartEffects.push_back(std::move(record));
        const size_t index = PartEffects.size() - 1;

        if (isText) {
            // A text effect needs a font and its picture is not checked; any other effect needs
            // its surface loaded already, unless picture is empty.
            const int fontIndex = FontEngine->IndexOf(fontName);
            if (fontIndex < 0)
                throw QorException("Can not find font " + fontName + " in Effect " + name + "!");
            PartEffects[index].FontIndex = fontIndex;
        } else if (!picture.empty() && SurfEngine.IndexOf(picture) < 0) {
            throw QorException("Can not find surface " + picture + " in Effect " + name + "!");
        }

        TMemoryStream stream;
        ReadArchiveEntry(fileName, stream);
        auto effect = std::make_unique<TQorParticleEffect>();
        try {
            effect->LoadFromStream(&stream);
        } catch (const std::exception&) {
            throw QorException("Error in CTQorGameEngine.CreateQorEffectFromFile. Could not LoadFromStream");
        }
        effect->Start(startTime == -1 ? FrameTime : static_cast<uint32_t>(startTime));
        if (start)
            effect->Initialize();
        // The record receives the effect only when it is loaded and started, so
        // UpdateScreenEffects cannot meet a half-read one.
        PartEffects[index].Effect = std::move(effect);
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.CreateQorEffectFromFile " + name);
    }
}

// An index out of range is ignored, which lets DeletePartEffectByName hand over the -1 of a failed
// search. The entries behind the removed one move down by one, so indexes and references to them
// go stale.
void TQorGameEngine::DeletePartEffect(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= PartEffects.size())
        return;
    PartEffects.erase(PartEffects.begin() + index);
    // The whole screen is drawn again, so that the last image of the removed effect does not stay
    // behind.
    RedrawRects = {WholeScreen};
}

int TQorGameEngine::FindPartEffect(const std::string& name) const
{
    for (size_t i = 0; i < PartEffects.size(); ++i)
        if (PartEffects[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

// Removes the first effect of that name; DeleteScreenEffects removes every one.
void TQorGameEngine::DeletePartEffectByName(const std::string& name)
{
    DeletePartEffect(FindPartEffect(name));
}

void TQorGameEngine::DeleteScreenEffects(const std::string& name)
{
    size_t i = 0;
    while (i < PartEffects.size()) {
        // After a removal the next entry sits at the same i, so i moves on only when nothing was
        // removed.
        if (PartEffects[i].Name == name)
            DeletePartEffect(static_cast<int>(i));
        else
            ++i;
    }
}

// The first loop advances the started effects and removes or parks those that ended; the second
// restarts parked ones whose time has come. As it runs afterwards, an effect that outlasted its
// own period restarts in the same frame.
void TQorGameEngine::UpdateScreenEffects(uint32_t now)
{
    size_t i = 0;
    while (i < PartEffects.size()) {
        TPartEffect& entry = PartEffects[i];
        if (entry.Started && entry.Effect) {
            entry.Effect->Update(now);
            const bool killed = IsTime(entry.KillTime) && TickAfter(now, entry.KillTime);
            if (entry.Effect->Finished || killed) {
                if (entry.RepeatPeriod <= 0) {
                    DeletePartEffect(static_cast<int>(i));
                    // The entry reference is dead after the removal, so the loop goes straight on
                    // with the same i.
                    continue;
                }
                entry.Started = false;
                // The period counts from the start of the run, not its end. An effect started at
                // 10000 with a period of 5000 that finishes at 12000 waits until the first frame
                // later than 15000.
                entry.RestartTime = static_cast<int32_t>(entry.Effect->StartTime + static_cast<uint32_t>(entry.RepeatPeriod));
            }
        }
        ++i;
    }
    for (TPartEffect& entry : PartEffects) {
        if (entry.Started || !entry.Effect || !IsTime(entry.RestartTime) || !TickAfter(now, entry.RestartTime))
            continue;
        // The new run starts at this frame's time, not at RestartTime, so a late frame moves the
        // following restarts by the same delay.
        entry.Effect->Start(now);
        entry.Effect->Initialize();
        entry.Started = true;
        entry.RestartTime = -1;
    }
    // The pointer's effect lives outside PartEffects, so no kill time, repeat or removal by name
    // applies to it.
    if (CursorEffect)
        CursorEffect->Update(now);
}

void TQorGameEngine::ChangeCursorEffect(const std::string& fileName)
{
    // A pointer effect that is missing or does not load is logged, and the
    // pointer keeps the effect it has: the click that changed the tool goes on.
    TMemoryStream* entry = FileFolder ? FileFolder->EntryStream(fileName) : nullptr;
    if (!entry) {
        WriteLog("Can not find pointer effect " + fileName + " in file folder", TLogSeverity::Fault);
        return;
    }
    try {
        TMemoryStream stream(entry->Bytes());
        stream.Seek(0);
        auto effect = std::make_unique<TQorParticleEffect>();
        effect->LoadFromStream(&stream);
        effect->Start(Platform.GetTickCount());
        effect->Initialize();
        // The old effect is given up as the last step; a throw above leaves it in place.
        CursorEffect = std::move(effect);
    } catch (const std::exception& e) {
        WriteLog("Could not load pointer effect " + fileName + ": " + e.what(), TLogSeverity::Fault);
    }
}

// Choosing the tool already in the hand does nothing, so its effect does not begin again.
void TQorGameEngine::ChangeCursorType(uint8_t tool)
{
    TGame& game = Game();
    if (tool == game.CursorTool)
        return;
    PrevCursorTool = game.CursorTool;
    // With helper 2, attack level 3 and magic level 1 the pictures are "hp_2_attack3_.png" and
    // "hp_2_magic1.png", and the hammer's pointer file is "efHp_2_attack3.xml". The attack name is
    // kept without an ending because "_.png" is added further down.
    const std::string helper = std::to_string(game.Helper);
    const std::string attackPicture = "hp_" + helper + "_attack" + std::to_string(game.SkillLevels[skAttack]);
    const std::string magicPicture = "hp_" + helper + "_magic" + std::to_string(game.SkillLevels[skMagic]) + ".png";
    const int32_t now = static_cast<int32_t>(FrameTime);

    switch (tool) {
    case ctNormal:
        if (PrevCursorTool == ctHammer || PrevCursorTool == ctMagicWand) {
            // The weapon flies back to its icon.
            game.BackgroundRedrawTime = now + 300;
            const bool hammer = PrevCursorTool == ctHammer;
            const TRect& icon = hammer ? game.AttackIconRect : game.MagicIconRect;
            TPartEffect record;
            record.Picture = hammer ? attackPicture + "_.png" : magicPicture;
            // The path leads from the mouse to the icon's corner: "Path (400,300) (20,500)" for a
            // mouse at 400,300 and an icon at 20,500. Its timing of 0.3 matches the 300 ticks
            // added to BackgroundRedrawTime above, so change both together.
            record.Path = "Set Linear; Set Timing 0.3; Path (" + std::to_string(Rules->MouseX) + "," +
                          std::to_string(Rules->MouseY) + ") (" + std::to_string(icon.Left) + "," +
                          std::to_string(icon.Top) + "); Ending Stop;";
            // Without this prototype the flight is left out and the tool changes all the same.
            if (const TQorParticleEffect* move = FindEffectPrototype("efMove")) {
                record.Effect = std::make_unique<TQorParticleEffect>();
                record.Effect->Assign(move);
                SetEffectPath(*record.Effect, "FContour", record.Path);
                AddPartEffect(std::move(record), now, true);
            }
        }
        ChangeCursorEffect("efMouseCursor.xml");
        CursorOffset = TPoint{15, 21};
        break;
    case ctHammer:
        ChangeCursorEffect("efHp_" + helper + "_attack" + std::to_string(game.SkillLevels[skAttack]) + ".xml");
        CursorOffset = Rules->AttackHotSpot;
        // The icon leaves its place in this very frame, whether the click
        // came before the frame's tick (the player's mouse) or after it (a
        // demo's line).
        RedrawRects = {WholeScreen};
        break;
    case ctMagicWand: {
        ChangeCursorEffect("efMagicArrow.xml");
        CursorOffset = TPoint{15, 21};
        RedrawRects = {WholeScreen};
        // The wand's icon fades while the wand is in the hand.
        CreateQorEffect("MagicAlpha", FindEffectPrototype("efAlphaNul"), game.MagicIconRect.Left,
                        game.MagicIconRect.Top, -1, magicPicture, false, nullptr, false, true, 0);
        break;
    }
    default:
        break;
    }
    // A tool without a case of its own gets here too: it becomes the current tool while the
    // pointer keeps its effect and offset.
    game.CursorTool = tool;
    game.MagicPromptType = -1;
}
