// The rules' host: every call of the rules mapped onto the window's services.
#include "shell/GameRulesHost.h"

#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/Random.h"
#include "interface/QorForm.h"
#include "interface/QorHint.h"

#include <algorithm>
#include <filesystem>

namespace {

// The effect is handed out together with this function as its deleter, so whoever holds it last
// frees it the same way it was made, with delete.
void DeleteEffect(TQorParticleEffect* effect) { delete effect; }

TOwnedEffect Own(std::unique_ptr<TQorParticleEffect> effect)
{
    // release() gives up the unique_ptr's claim, so that exactly one owner remains.
    return TOwnedEffect(effect.release(), &DeleteEffect);
}

// Gives null for a name the effect does not have, which each caller here tests for and passes over
// in silence.
TQorParticleSystem* SystemOf(TQorParticleEffect& effect, const std::string& name)
{
    const int32_t index = effect.IndexOfSystem(name);
    return index < 0 ? nullptr : effect.GetSystem(index);
}

// The wrapping clock: tick t lies within [from, to].
bool TickWithin(int32_t t, int32_t from, int32_t to)
{
    // Comparing differences instead of the ticks themselves keeps the order right when the signed
    // value wraps. With from 2147483642, to -2147483643 and t -2147483648, the differences are 6
    // and 5, so t lies inside, though a plain comparison would say it does not. The distances must
    // stay below 2^31 ticks.
    return static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(from)) >= 0 &&
           static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(t)) >= 0;
}

} // namespace

uint32_t TGameRulesHost::FrameTime() const { return E.FrameTime; }
uint32_t TGameRulesHost::PrevFrameTime() const { return E.PrevFrameTime; }
// Hands out the window's own list, not a copy, so rectangles the rules add are the ones the window
// sees.
TRects& TGameRulesHost::RedrawRects() { return E.RedrawRects; }

void TGameRulesHost::WriteLog(const std::string& text, TLogSeverity severity)
{
    // The rules' lines go to their own file in the data folder instead of the project's log, with
    // the same time stamps and size limit.
    E.WriteLog(text, severity, "debug.log");
}

bool TGameRulesHost::ReadResource(const std::string& name, TMemoryStream& out)
{
    // Emptied first, so that a false result never leaves bytes of an earlier read in the stream.
    out.Clear();
    // Asking the folder first makes an absent entry an ordinary false result. The catch below is
    // left for entries that exist but cannot be read.
    if (!E.FileFolder || E.FileFolder->IndexOf(name) < 0)
        return false;
    try {
        E.ReadArchiveEntry(name, out);
    } catch (const std::exception&) {
        // The failed read may have filled part of the stream.
        out.Clear();
        return false;
    }
    return true;
}

void TGameRulesHost::PlaySound(const std::string& name) { E.PlaySound(name); }

void TGameRulesHost::QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period,
                                int32_t workPeriod, int32_t pausePeriod)
{
    E.QueueSound(name, startTime, repeat, period, workPeriod, pausePeriod);
}

void TGameRulesHost::ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, int32_t position,
                                 int32_t delay)
{
    // The engine takes a 16-bit position. Without the clamp the cast would wrap: 70000 would
    // become 4464 instead of 65535, and -1 would become 65535 instead of 0.
    E.ChangeMusic(name, fadeOut, fadeIn, static_cast<uint16_t>(std::clamp(position, 0, 65535)), delay);
}

bool TGameRulesHost::GetPictureSize(const std::string& name, int32_t& width, int32_t& height)
{
    E.GetPictureSize(width, height, name);
    // The result comes from the surface list, not from the size, so the caller can tell a missing
    // picture without reading anything into the numbers.
    return E.SurfEngine.Find(name) != nullptr;
}

const uint8_t* TGameRulesHost::GetPictureAlpha(const std::string& name)
{
    const TSurface* surface = E.SurfEngine.Find(name);
    return surface ? surface->AlphaBits() : nullptr;
}

void TGameRulesHost::SetWidgetProperty(const std::string& object, const std::string& property,
                                       const std::string& value)
{
    E.SetWidgetProperty(object, property, value);
}

std::string TGameRulesHost::GetWidgetProperty(const std::string& object, const std::string& property)
{
    return E.GetWidgetProperty(object, property);
}

void TGameRulesHost::ShowHint(const std::string& name)
{
    // dynamic_cast gives null both for a widget of another type and for a name that was not found,
    // so both take the property route.
    if (auto* hint = dynamic_cast<TQorHint*>(E.InterfaceEngine->FindObject(name)))
        hint->Show();
    else
        E.SetWidgetProperty(name, "Visible", "true");
}

bool TGameRulesHost::HintsTurnedOff()
{
    return E.TurnOffHint != 0;
}

void TGameRulesHost::PointerToSystem()
{
    // The position travels back through the rules' own fields, not through a result, so the rules
    // must read MouseX and MouseY after this call.
    const TPoint pointer = E.PointerInWindow();
    E.Rules->MouseX = pointer.X;
    E.Rules->MouseY = pointer.Y;
}

void TGameRulesHost::CreateQorEffect(const TEffectRequest& request)
{
    // A file name takes precedence over the prototype. The list of pictures is of no use here and
    // is dropped, and a failure to read the file is not reported to the caller.
    if (!request.FileName.empty()) {
        std::vector<std::string> pictures;
        CreateQorEffectFromFile(request, pictures);
        return;
    }
    // The optional clip becomes a pointer into the request, or null for no clip; it is valid only
    // as long as the request is.
    E.CreateQorEffect(request.Name, E.FindEffectPrototype(request.Prototype), request.X, request.Y,
                      request.StartTime, request.Picture, request.IsText, request.Clip ? &*request.Clip : nullptr,
                      request.Scrollable, request.Start, request.RepeatPeriod);
}

void TGameRulesHost::DeletePartEffectByName(const std::string& name) { E.DeleteScreenEffects(name); }

TOwnedEffect TGameRulesHost::CopyEffect(const std::string& prototype)
{
    const TQorParticleEffect* source = E.FindEffectPrototype(prototype);
    if (!source)
        return NoEffect();
    // The rules get an effect of their own, so that playing it does not disturb the prototype. If
    // Assign fails, the unique_ptr frees the unfinished copy.
    auto copy = std::make_unique<TQorParticleEffect>();
    if (!copy->Assign(source))
        return NoEffect();
    return Own(std::move(copy));
}

// A range of zero or less gives 0 and never reaches the generator. The leading :: picks the free
// function; without it the name would mean this method again.
int32_t TGameRulesHost::Random(int32_t n) { return n <= 0 ? 0 : ::Random(n); }
double TGameRulesHost::RandomReal() { return ::RandomReal(); }

bool TGameRulesHost::WidgetExists(const std::string& name) { return E.InterfaceEngine->FindObject(name) != nullptr; }

void TGameRulesHost::ShowModalWindow(const std::string& name) { E.InterfaceEngine->ShowModal(name); }

void TGameRulesHost::ShowWindowUnasked(const std::string& name)
{
    E.InterfaceEngine->ShowModal(name);
    E.HoldPressesFor(name);
}

// The handler runs against the window, not against this host. The :: is needed because the method
// hides the free function of the same name.
void TGameRulesHost::ExecMethod(const std::string& handler) { ::ExecMethod(&E, handler); }

// Does for a moving effect what CreateQorEffect does for a still one, but builds the record here,
// since the path has to be set on the copy before it is handed over. An unknown prototype or a
// failed copy adds nothing.
void TGameRulesHost::CreatePathEffect(const TEffectRequest& request, const std::string& function,
                                      const std::string& pathScript)
{
    const TQorParticleEffect* source = E.FindEffectPrototype(request.Prototype);
    if (!source)
        return;
    auto effect = std::make_unique<TQorParticleEffect>();
    if (!effect->Assign(source))
        return;
    // Must come before the effect is moved into the record, after which the local pointer is
    // empty.
    E.SetEffectPath(*effect, function, pathScript);
    TPartEffect record;
    record.Name = request.Name;
    record.Picture = request.Picture;
    record.X = request.X;
    record.Y = request.Y;
    record.Path = pathScript;
    record.IsText = request.IsText;
    record.Scrollable = request.Scrollable;
    record.RepeatPeriod = request.RepeatPeriod;
    if (request.Clip)
        record.Clip = *request.Clip;
    record.Effect = std::move(effect);
    // The record takes the effect with it; from here the window's list owns it.
    E.AddPartEffect(std::move(record), request.StartTime, request.Start);
}

// Builds an effect that the rules own and update themselves, in a fixed order: load or copy, set
// pictures, start, set lifetime, initialize. Any std::exception on the way is logged and turned
// into an empty result, and the unique_ptr frees what was made so far.
TOwnedEffect TGameRulesHost::MakePieceEffect(const TPieceEffectRequest& request)
{
    auto effect = std::make_unique<TQorParticleEffect>();
    try {
        if (!request.FileName.empty()) {
            TMemoryStream stream;
            E.ReadArchiveEntry(request.FileName, stream);
            effect->LoadFromStream(&stream);
        } else {
            const TQorParticleEffect* source = E.FindEffectPrototype(request.Prototype);
            if (!source || !effect->Assign(source))
                return NoEffect();
        }
        // Names that the effect does not have are skipped, so one list of systems can serve
        // effects that differ.
        for (const std::string& name : request.Systems)
            if (TQorParticleSystem* system = SystemOf(*effect, name))
                system->SetResource(request.Picture);
        // -1 stands for the current frame. Any other value is taken as a tick, including negative
        // ones, which the cast maps onto the upper half of the unsigned clock.
        effect->Start(request.StartTime == -1 ? E.FrameTime : static_cast<uint32_t>(request.StartTime));
        // Zero or less keeps the lifetime that came with the file or the prototype.
        if (request.LifeTime > 0)
            effect->SetLifetime(static_cast<uint32_t>(request.LifeTime));
        effect->Initialize();
    } catch (const std::exception& e) {
        E.WriteLog("Could not make the effect " + request.Prototype + request.FileName + ": " + e.what(),
                   TLogSeverity::Fault);
        return NoEffect();
    }
    return Own(std::move(effect));
}

void TGameRulesHost::DrawPicture(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                 int32_t tintColor, uint8_t tintLevel)
{
    // The rules name the target surface first and the engine the picture first, so the two strings
    // change places here. 255 draws at full opacity.
    E.SurfEngine.DrawWithAlphaChannel(picture, surface, x, y, 255, nullptr, static_cast<uint32_t>(tintColor),
                                      tintLevel);
}

void TGameRulesHost::DrawPictureRect(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                     const TRect& source, int32_t tintColor, uint8_t tintLevel)
{
    E.SurfEngine.DrawWithAlphaChannel(picture, surface, x, y, 255, &source, static_cast<uint32_t>(tintColor),
                                      tintLevel);
}

void TGameRulesHost::DrawPictureAlpha(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                      uint8_t alpha, const std::optional<TRect>& source, int32_t tintColor,
                                      uint8_t tintLevel)
{
    // Without a source rectangle a null pointer is passed.
    E.SurfEngine.DrawWithAlphaChannel(picture, surface, x, y, alpha, source ? &*source : nullptr,
                                      static_cast<uint32_t>(tintColor), tintLevel);
}

void TGameRulesHost::DrawPictureClipped(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                        uint8_t alpha, const TRect& clip)
{
    int32_t width = 0, height = 0;
    // The engine's call needs the full size of the picture, so a picture that is not loaded draws
    // nothing.
    if (!GetPictureSize(picture, width, height))
        return;
    // Height comes before width and y before x in this call; swapping them would still compile.
    E.DrawPictureClipped(picture, surface, nullptr, 0, 0, alpha, clip, height, width, y, x);
}

void TGameRulesHost::DrawParticleEffect(TQorParticleEffect& effect, const std::string& surface, int32_t x, int32_t y,
                                        TRect& box, const std::optional<TRect>& clip)
{
    E.DrawParticleEffect(effect, surface, x, y, box, clip ? &*clip : nullptr);
}

// Recolours a copy, so the picture itself keeps its colours for the next call. The steps are copy
// to scratch, shift the hue, draw to the target and delete the scratch.
void TGameRulesHost::DrawPictureHueChanged(const std::string& surface, const std::string& picture, int32_t x,
                                           int32_t y, int32_t hue, int32_t lightness, int32_t saturation)
{
    static const std::string scratch = "HueChangeScratch";
    const TSurface* source = E.SurfEngine.Find(picture);
    if (!source)
        return;
    // Clears a scratch surface left by a call that did not reach its end. The name is shared by
    // all calls, so two cannot overlap.
    E.SurfEngine.DeleteSurface(scratch);
    if (!E.SurfEngine.CreateEmptySurface(scratch, source->Width, source->Height))
        return;
    E.SurfEngine.DrawSurfaceWithAlpha(picture, scratch, 0, 0);
    E.SurfEngine.ImageHueChange(scratch, hue, lightness, saturation);
    E.SurfEngine.DrawWithAlphaChannel(scratch, surface, x, y, 255);
    E.SurfEngine.DeleteSurface(scratch);
}

void TGameRulesHost::ChangeCursorType(uint8_t tool) { E.ChangeCursorType(tool); }

// The level background is drawn with the display's refresh.
void TGameRulesHost::RedrawBackground() { E.RefreshBackground(); }

void TGameRulesHost::InterfaceMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    E.InterfaceEngine->MouseDown(button, shift, x, y);
}

void TGameRulesHost::InterfaceMouseMove(TShiftState shift, int32_t x, int32_t y)
{
    E.InterfaceEngine->MouseMove(shift, x, y);
}

// The key is passed on by reference, so a change made by the interface is seen by the rules.
void TGameRulesHost::InterfaceKeyDown(uint16_t& key, TShiftState shift) { E.InterfaceKeyDown(key, shift); }

std::string TGameRulesHost::TopWindowName()
{
    const TQorForm* top = E.InterfaceEngine->GetTopForm();
    return top ? top->GetName() : std::string();
}

void TGameRulesHost::HideTopWindow() { E.InterfaceEngine->HideTopModal(); }

void TGameRulesHost::ShowOnlyWindow(const std::string& name)
{
    // Hiding must come first, or the new window would be hidden along with the others.
    E.InterfaceEngine->HideModalList();
    E.InterfaceEngine->ShowModal(name);
}

void TGameRulesHost::ChangeWindowMode() { E.ChangewindowMode(); }
bool TGameRulesHost::DebugMode() { return E.DebugModeOn(); }
uint32_t TGameRulesHost::TickCount() { return E.Platform.GetTickCount(); }
void TGameRulesHost::UpdateScreenEffects(uint32_t now) { E.UpdateScreenEffects(now); }

void TGameRulesHost::UpdateTitleEffect(uint32_t now)
{
    // Advances the prototype itself rather than a copy. Without such an effect the call does
    // nothing.
    if (TQorParticleEffect* title = E.FindEffectPrototype("efTitle"))
        title->Update(now);
}

bool TGameRulesHost::UpdatePieceEffect(TQorParticleEffect& effect, uint32_t now)
{
    effect.Update(now);
    // Read after the update, so an effect that ends on this very tick is reported at once.
    return effect.Finished;
}

void TGameRulesHost::SetPieceEffectPicture(TQorParticleEffect& effect, const std::string& system,
                                           const std::string& picture)
{
    if (TQorParticleSystem* found = SystemOf(effect, system))
        found->SetResource(picture);
}

void TGameRulesHost::SetPieceEffectOffset(TQorParticleEffect& effect, const std::string& system, double x, double y,
                                          double z)
{
    // Replaces the system's position rather than adding to it, and narrows the three values to
    // float.
    if (TQorParticleSystem* found = SystemOf(effect, system))
        found->Position = TQorVector{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void TGameRulesHost::HideAllWindows() { E.InterfaceEngine->HideModalList(); }

// Kept for the window caption, which the frame loop writes in debug mode.
void TGameRulesHost::SetDebugText(const std::string& text) { DebugText = text; }

// The program's argument names the level file; only the debug mode reads it.
std::string TGameRulesHost::DebugLevelFile() { return E.DebugModeOn() ? E.CommandLineArgument : std::string(); }

std::string TGameRulesHost::GameFolder() const { return E.GameFolder; }

std::string TGameRulesHost::DataFolder() const { return E.DataFolder; }

void TGameRulesHost::ShowFailure(const std::string& text) { E.ShowErrorMessage(text); }

// Sets a kill time on short effects that are running or are due to start between the two ticks;
// nothing is deleted here. With lifeBelow 500, a running effect of lifetime 400 gets the kill time
// and one of 500 does not.
void TGameRulesHost::EndShortScreenEffects(int32_t startFrom, int32_t startTo, int32_t lifeBelow, int32_t killTime)
{
    for (TPartEffect& effect : E.PartEffects) {
        if (!effect.Effect)
            continue;
        const bool running = effect.Started;
        const bool due = !effect.Started && TickWithin(effect.RestartTime, startFrom, startTo);
        // The test for lifeBelow above 0 guards the cast: -1 would turn into 4294967295 and match
        // nearly every effect.
        if ((running || due) && lifeBelow > 0 && effect.Effect->Lifetime < static_cast<uint32_t>(lifeBelow))
            effect.KillTime = killTime;
    }
}

// Adds an effect from a file and reports which pictures it draws with, so the caller can see to
// them. A picture named on the record stands alone; a text effect reports none; otherwise each
// system's resource is listed once.
bool TGameRulesHost::CreateQorEffectFromFile(const TEffectRequest& request, std::vector<std::string>& pictures)
{
    pictures.clear();
    // The count before the call marks where new records begin, so that a failure can cut off
    // exactly those and leave the older ones.
    const size_t before = E.PartEffects.size();
    try {
        E.CreateQorEffectFromFile(request.Name, request.FileName, request.X, request.Y, request.StartTime,
                                  request.Picture, request.IsText, request.Clip ? &*request.Clip : nullptr,
                                  request.Scrollable, request.FontName, request.Color, request.Start,
                                  request.RepeatPeriod);
    } catch (const std::exception&) {
        // Logged by the exception; the half-made record goes again.
        if (E.PartEffects.size() > before)
            E.PartEffects.erase(E.PartEffects.begin() + static_cast<std::ptrdiff_t>(before), E.PartEffects.end());
        return false;
    }
    const TPartEffect& added = E.PartEffects.back();
    if (!added.IsText && !added.Picture.empty()) {
        pictures.push_back(added.Picture);
        return true;
    }
    if (added.IsText)
        return true;
    for (int32_t i = 0; i < added.Effect->SystemCount(); ++i) {
        const TQorParticleSystem* system = added.Effect->GetSystem(i);
        // Systems with output mode 2 are left out, as are empty names. The find keeps a picture
        // used by several systems from being listed twice.
        if (system && system->OutputMode != 2 && !system->Resource.empty() &&
            std::find(pictures.begin(), pictures.end(), system->Resource) == pictures.end())
            pictures.push_back(system->Resource);
    }
    return true;
}

void TGameRulesHost::KillPartEffect(const std::string& name) { E.DeletePartEffectByName(name); }

void TGameRulesHost::SetPartEffectKillTime(const std::string& name, int32_t killTime)
{
    const int index = E.FindPartEffect(name);
    // A negative index means no such effect, and the call is ignored.
    if (index >= 0)
        E.PartEffects[static_cast<size_t>(index)].KillTime = killTime;
}

void TGameRulesHost::SetPartEffectStartTime(const std::string& name, int32_t startTime)
{
    const int index = E.FindPartEffect(name);
    if (index >= 0) {
        TPartEffect& effect = E.PartEffects[static_cast<size_t>(index)];
        // Clearing Started puts the effect back among those waiting, so EndShortScreenEffects
        // judges it by RestartTime again.
        effect.Started = false;
        effect.RestartTime = startTime;
    }
}

void TGameRulesHost::DeleteAllPartEffects()
{
    // With the records gone, nothing is left to tell which areas they covered. The box is
    // therefore reset and the list of rectangles replaced by the whole screen, so that their last
    // images are painted over.
    E.PartEffects.clear();
    E.ScreenEffectsBox = NeverDrawnBox;
    E.RedrawRects = {WholeScreen};
}

void TGameRulesHost::ClearSoundQueue() { E.SoundEffects.clear(); }

bool TGameRulesHost::LoadPicture(const std::string& name, bool png)
{
    if (!E.FileFolder)
        return false;
    try {
        // The same name serves for the archive entry and for the surface, so the rules can go on
        // to draw the picture by the name they loaded.
        const bool loaded = png ? E.SurfEngine.LoadPNGFromFolder(*E.FileFolder, name, name)
                                : E.SurfEngine.LoadJPGFromFolder(*E.FileFolder, name, name);
        // A plain false and an exception are both logged and both come back as false; a missing
        // archive alone is returned without a line in the log.
        if (!loaded)
            E.WriteLog("Could not load picture " + name, TLogSeverity::Fault);
        return loaded;
    } catch (const std::exception& e) {
        E.WriteLog("Could not load picture " + name + ": " + e.what(), TLogSeverity::Fault);
        return false;
    }
}

void TGameRulesHost::DeletePicture(const std::string& name) { E.SurfEngine.DeleteSurface(name); }

// The pictures the window loaded at start-up, which the end of a level keeps.
bool TGameRulesHost::IsPermanentPicture(const std::string& name)
{
    return std::find(E.PermanentPictures.begin(), E.PermanentPictures.end(), name) != E.PermanentPictures.end();
}

void TGameRulesHost::LevelLoadingProgress(int32_t percent) { E.LevelLoadingProgress(percent); }
