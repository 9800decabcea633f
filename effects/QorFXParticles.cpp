/*
 * Runs particle effects over time: the effect updates its systems, each system updates its
 * particles, drops expired ones and throws new ones, and a template builds each new particle. A
 * particle's parameters stand in the same order as the template's parameter types, and that shared
 * index ties value, morph and type together. Morphs come from the effect's library and are shared
 * between particles unless the type asks for a clone, so a shared morph's clock is set again
 * before each particle reads it. Call Start before Initialize, because the first particles are
 * born at the effect's CurrentTime, and then Update with rising times.
 */
#include "effects/QorFXParticles.h"

#include "effects/QorFXPiecewise.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/Random.h"

#include <algorithm>

// ---------------------------------------------------------------- template

TQorParticleTemplate::TQorParticleTemplate()
{
    SetDefaultName();
    // The order of these calls gives the types their indexes, which must agree with the pt
    // constants used to read a particle's Params.
    AddParamType("Position", 2);
    AddParamType("Alpha", 1);
    AddParamType("Color", 3);
    AddParamType("ColorValue", 1);
    AddParamType("Frame", 1);
    AddParamType("Size", 2);
}

// Describing a known name again resets that type in place, so its index stays valid for existing
// users. MorphInits are kept, and their local indexes may then no longer fit the new morph.
int32_t TQorParticleTemplate::AddParamType(std::string_view name, int dim)
{
    int32_t index = IndexOfParamType(name);
    if (index < 0) {
        ParamTypes.emplace_back();
        ParamTypes.back().Name = ShortName(name);
        index = static_cast<int32_t>(ParamTypes.size()) - 1;
    }
    TQorParticleParamType& t = ParamTypes[static_cast<size_t>(index)];
    // A dimension outside the range is pulled in: 0 becomes 1 and 5 becomes 3.
    t.Dim = static_cast<uint8_t>(std::clamp(dim, 1, 3));
    t.MorphIndex = -1;
    t.ClonedMorph = false;
    t.HasLiveValue = false;
    t.LiveMin = TQorVector();
    t.LiveMax = TQorVector();
    return index;
}

// Linear search without regard to ASCII case; the first match wins and -1 means none.
int32_t TQorParticleTemplate::IndexOfParamType(std::string_view name) const
{
    const std::string wanted(name);
    for (size_t i = 0; i < ParamTypes.size(); ++i)
        if (SameTextAscii(ParamTypes[i].Name, wanted))
            return static_cast<int32_t>(i);
    return -1;
}

const TQorParticleParamType* TQorParticleTemplate::GetParamType(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(ParamTypes.size()))
        return nullptr;
    return &ParamTypes[static_cast<size_t>(index)];
}

TQorMorph* TQorParticleTemplate::EffectMorph(int32_t index) const
{
    return Effect ? Effect->GetMorph(index) : nullptr;
}

namespace {

// The value of a parameter that no morph drives.
TQorVector DefaultParamValue(size_t index)
{
    // A particle without morphs is opaque, white and of size 1. The other parameters, including
    // types added after the built-in ones, start at zero.
    switch (index) {
    case ptAlpha: return MakeVector(1, 0, 0);
    case ptColor: return MakeVector(255, 255, 255);
    case ptSize: return MakeVector(1, 1, 1);
    default: return TQorVector();
    }
}

// Null for an index out of range and also for an init that holds no morph of its own, so callers
// need just one test.
TQorMorph* InitMorphAt(TMorphInits& inits, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(inits.size()))
        return nullptr;
    return inits[static_cast<size_t>(index)].Morph.get();
}

TQorMorph* ListMorphAt(const std::vector<TQorMorph*>& list, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

} // namespace

// Handles each parameter type in turn: picks the effect's morph or a clone of it, runs the type's
// inits on it, and hands it to the particle. Values are worked out at the birth time passed in.
TQorParticlePtr TQorParticleTemplate::CreateParticle(uint32_t time)
{
    auto particle = std::make_unique<TQorParticle>();
    for (size_t i = 0; i < ParamTypes.size(); ++i) {
        TQorParticleParamType& type = ParamTypes[i];
        TQorMorph* source = EffectMorph(type.MorphIndex);
        if (!source) {
            // A type without a morph still gets an entry, or the later parameters would move to
            // wrong indexes.
            particle->AddParam(nullptr, DefaultParamValue(i));
            continue;
        }
        TQorMorphPtr clone;
        TQorMorph* morph = source;
        // A clone gives the particle its own start time and random draws. Without one, the inits
        // below write into the library's morph, which other particles read too.
        if (type.ClonedMorph) {
            clone = std::make_unique<TQorMorph>();
            clone->InitFrom(source, Effect->FuncLib(), Effect->MorphLib());
            clone->SetStartTime(time);
            clone->Initialize();
            morph = clone.get();
        }
        // Local indexes count in GetAllMorphs order, with the morph itself last: for a morph with
        // two childless children, 0 and 1 are the children and 2 is the morph. The list is valid
        // for this type only.
        m_localList.clear();
        morph->GetAllMorphs(m_localList);
        for (TMorphInit& init : type.MorphInits) {
            // Local indexes of a type that was described again with another
            // morph may point past the new list: such inits are skipped.
            TQorMorph* target = init.IsLocal ? ListMorphAt(m_localList, init.MorphIndex) : init.Morph.get();
            if (!target)
                continue;
            for (const TQorDynamicParam& p : init.Params) {
                TQorVector value = p.Min;
                if (p.ValueKind == vkLink) {
                    // LinkSource 0 looks among the morphs of this parameter, 1 in the effect's
                    // library, and other values among the inits of this type.
                    TQorMorph* from = p.LinkSource == 0   ? ListMorphAt(m_localList, p.LinkIndex)
                                      : p.LinkSource == 1 ? EffectMorph(p.LinkIndex)
                                                          : InitMorphAt(type.MorphInits, p.LinkIndex);
                    // A link that leads nowhere leaves the target's property as it was.
                    if (!from)
                        continue;
                    value = from->GetValueByDim(time);
                } else if (p.TimeFlag) {
                    // The flag replaces the value: the target starts at the birth time and nothing
                    // else is applied. It is tested after the link kind, so a link ignores it.
                    target->SetStartTime(time);
                    continue;
                } else if (p.ValueKind == vkRange) {
                    // Each component has its own draw: 10 to 20 with a draw of 0.25 gives 12.5.
                    // Components beyond the type's Dim, which may differ from the target morph's,
                    // stay at Min.
                    for (int c = 0; c < type.Dim; ++c)
                        value[c] = p.Min[c] + static_cast<float>(RandomReal()) * (p.Max[c] - p.Min[c]);
                }
                target->ApplyProperty(p.PropertyKind, value, p.ParamIndex, p.FuncIndex);
            }
        }
        // The plain pointer stays valid when the clone moves into the particle, since only
        // ownership moves. For a shared morph the clone is null and the particle owns nothing.
        TQorMorph* used = morph;
        particle->AddParam(used, TQorVector(), std::move(clone));
    }
    particle->SetBirthTime(time);
    return particle;
}

// MorphIndex and the link indexes are copied as numbers, so they fit only an effect whose morphs
// stand in the same order. Init morphs are rebuilt against this template's Effect, which should be
// set beforehand.
bool TQorParticleTemplate::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorParticleTemplate*>(source);
    if (!src)
        return false;
    if (src == this)
        return true;
    ParamTypes.clear();
    for (const TQorParticleParamType& st : src->ParamTypes) {
        TQorParticleParamType t;
        t.Name = st.Name;
        t.Dim = st.Dim;
        t.MorphIndex = st.MorphIndex;
        t.ClonedMorph = st.ClonedMorph;
        t.HasLiveValue = st.HasLiveValue;
        t.LiveMin = st.LiveMin;
        t.LiveMax = st.LiveMax;
        for (const TMorphInit& si : st.MorphInits) {
            TMorphInit init;
            init.MorphIndex = si.MorphIndex;
            init.IsLocal = si.IsLocal;
            init.Params = si.Params;
            if (si.Morph) {
                init.Morph = std::make_unique<TQorMorph>();
                init.Morph->InitFrom(si.Morph.get(), Effect ? Effect->FuncLib() : nullptr,
                                     Effect ? Effect->MorphLib() : nullptr);
            }
            t.MorphInits.push_back(std::move(init));
        }
        ParamTypes.push_back(std::move(t));
    }
    return true;
}

// Init morphs belong to the template, so their random draws are shared by the particles created
// until the next Initialize. The first failure stops the loop.
bool TQorParticleTemplate::Initialize()
{
    for (TQorParticleParamType& t : ParamTypes)
        for (TMorphInit& init : t.MorphInits)
            if (init.Morph) {
                init.Morph->SetStartTime(Effect ? Effect->StartTime : 0);
                if (!init.Morph->Initialize())
                    return false;
            }
    return true;
}

// ---------------------------------------------------------------- particle

const TQorParticleParamType* TQorParticle::Type(size_t index) const
{
    // Null without a system or template; callers then treat the parameter as having no type.
    if (!System || !System->Template)
        return nullptr;
    return System->Template->GetParamType(static_cast<int32_t>(index));
}

TQorVector TQorParticle::GetPosition() const
{
    return Params.size() > ptPosition ? Params[ptPosition].Value : TQorVector();
}

float TQorParticle::GetAlpha() const
{
    return Params.size() > ptAlpha ? Params[ptAlpha].Value.x : 1.0f;
}

TQorVector TQorParticle::GetColor() const
{
    return Params.size() > ptColor ? Params[ptColor].Value : MakeVector(255, 255, 255);
}

float TQorParticle::GetColorValue() const
{
    return Params.size() > ptColorValue ? Params[ptColorValue].Value.x : 0.0f;
}

int32_t TQorParticle::GetFrame() const
{
    // Frames are whole numbers, so a morph value of 2.6 shows frame 3.
    return Params.size() > ptFrame ? RoundToInt32(Params[ptFrame].Value.x) : 0;
}

// The morph pointer is what gets evaluated; owned only keeps a clone alive as long as the
// particle. For a shared morph it stays null.
void TQorParticle::AddParam(TQorMorph* morph, const TQorVector& value, TQorMorphPtr owned)
{
    TQorParticleParam p;
    p.Morph = morph;
    p.Value = value;
    p.OwnedMorph = std::move(owned);
    Params.push_back(std::move(p));
}

// Only clones are restarted here; a shared morph gets the birth time at each Update instead.
// Without a System the types are unknown and just the two times are stored.
void TQorParticle::SetBirthTime(uint32_t time)
{
    BirthTime = time;
    CurrentTime = time;
    if (!System)
        return;
    for (size_t i = 0; i < Params.size(); ++i) {
        const TQorParticleParamType* type = Type(i);
        if (type && type->ClonedMorph && Params[i].Morph)
            Params[i].Morph->SetStartTime(time);
    }
}

// Moves the particle ahead along its path: born at 1000 with a shift of 200, its position clock
// reads 200 at time 1000. The other parameters are not shifted. A shared position morph receives
// the shift in Update.
void TQorParticle::SetTimeShift(uint32_t ms)
{
    TimeShift = ms;
    if (!System || Params.empty())
        return;
    const TQorParticleParamType* type = Type(ptPosition);
    if (type && type->ClonedMorph && Params[ptPosition].Morph)
        Params[ptPosition].Morph->ExtraShift = ms;
}

// Evaluates the parameters in index order. Parameters without a morph or type keep their value,
// and without a System only the time is stored.
void TQorParticle::Update(uint32_t time)
{
    CurrentTime = time;
    if (!System)
        return;
    for (size_t i = 0; i < Params.size(); ++i) {
        TQorParticleParam& param = Params[i];
        TQorMorph* morph = param.Morph;
        const TQorParticleParamType* type = Type(i);
        if (!morph || !type)
            continue;
        if (!type->ClonedMorph) {
            // A shared morph answers for this particle: its clock starts at
            // the particle's birth, shifted as the particle is.
            morph->SetStartTime(BirthTime);
            if (i == ptPosition)
                morph->ExtraShift = TimeShift;
        }
        // The type's Dim chooses the evaluation, not the morph's. For a two-dimensional parameter,
        // a three-dimensional morph is projected onto the screen.
        const int dim = type->Dim;
        TQorVector v;
        if (dim == 1)
            v.x = morph->GetValue1D(time);
        else if (dim == 2)
            v = morph->Dim == 3 ? morph->GetProjectedValue(time) : morph->GetValue2D(time);
        else
            v = morph->GetValue3D(time);
        // The bounds themselves count as alive. Leaving them ends the update before the value is
        // stored, so this parameter and the later ones keep their previous values.
        if (type->HasLiveValue) {
            for (int c = 0; c < dim; ++c)
                if (v[c] < type->LiveMin[c] || v[c] > type->LiveMax[c]) {
                    Dead = true;
                    return;
                }
            Dead = false;
        }
        // Added after the live test, so live bounds for the position are relative to the system.
        if (i == ptPosition)
            v = AddVect(v, System->Position, dim);
        param.Value = v;
    }
}

// The particle must already have its System, because types and effect are found through it;
// otherwise only values are copied, without morphs.
bool TQorParticle::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorParticle*>(source);
    if (!src)
        return false;
    if (src == this)
        return true;
    BirthTime = src->BirthTime;
    CurrentTime = src->CurrentTime;
    TimeShift = src->TimeShift;
    Dead = src->Dead;
    Params.clear();
    TQorParticleEffect* effect = System ? System->Effect : nullptr;
    for (size_t i = 0; i < src->Params.size(); ++i) {
        const TQorParticleParam& sp = src->Params[i];
        const TQorParticleParamType* type = Type(i);
        TQorMorph* morph = nullptr;
        TQorMorphPtr owned;
        // The clone is copied from the source particle's own morph, and unlike in CreateParticle
        // no Initialize follows it here.
        if (type && type->ClonedMorph && sp.Morph && effect) {
            owned = std::make_unique<TQorMorph>();
            owned->InitFrom(sp.Morph, effect->FuncLib(), effect->MorphLib());
            morph = owned.get();
        } else if (type && effect) {
            // Looked up by index in this particle's effect, so the copy does not point into the
            // source effect's library.
            morph = effect->GetMorph(type->MorphIndex);
        }
        AddParam(morph, sp.Value, std::move(owned));
    }
    return true;
}

// ---------------------------------------------------------------- system

void TQorParticleSystem::SetTemplate(TQorParticleTemplate* tmpl)
{
    // Existing particles are laid out by the old template's types, so they must go before it is
    // replaced. Effect should be set first, because it is passed on to the template.
    ClearParticles();
    Template = tmpl;
    if (Template)
        Template->Effect = Effect;
}

TQorParticle* TQorParticleSystem::GetParticle(int32_t index) const
{
    if (index < 0 || index >= ParticleCount())
        return nullptr;
    return Particles[static_cast<size_t>(index)].get();
}

// New particles are born at the effect's CurrentTime, or at 0 without an effect.
void TQorParticleSystem::AddParticles(uint32_t n, bool staggered)
{
    const uint32_t now = Effect ? Effect->CurrentTime : 0;
    if (Template) {
        for (uint32_t k = 0; k < n; ++k) {
            TQorParticlePtr p = Template->CreateParticle(now);
            // The number is the count before adding, so a name can come up again after particles
            // were removed.
            p->SetName(Template->Name() + IntToText(ParticleCount()));
            // Must come before the next two calls, which do little or nothing without a System.
            p->SetSystem(this);
            // With an InitInterval of 50 the shifts are 0, 50, 100 and so on, which spreads the
            // particles along their path.
            p->SetTimeShift(staggered ? k * InitInterval : 0);
            // Fills in the values at once. A particle found dead here stays in the list until the
            // system's next Update.
            p->Update(now);
            Particles.push_back(std::move(p));
        }
    }
    // Restarts the wait for the next throw, even when there is no template.
    LastThrowTime = now;
}

bool TQorParticleSystem::Initialize()
{
    if (InitParticles == 0)
        return true;
    // Derives the interval from the first piecewise function of the position morph: a
    // TotalDuration of 2000 and a divisor of 20 give 100, so 20 particles cover the whole path
    // evenly.
    if (InitIntervalIsDivisor && InitIntervalDivisor > 0 && Template && Effect) {
        const TQorParticleParamType* position = Template->GetParamType(Template->IndexOfParamType("Position"));
        if (const TQorMorph* morph = position ? Effect->GetMorph(position->MorphIndex) : nullptr) {
            for (const TQorMorphFunc* f : morph->Funcs)
                if (const auto* path = dynamic_cast<const TQorPiecewiseFunc*>(f)) {
                    InitInterval = path->TotalDuration / InitIntervalDivisor;
                    break;
                }
        }
    }
    AddParticles(InitParticles, InitInterval > 0);
    return true;
}

// A throw happens whole or not at all: 95 particles plus 10 are refused at a maximum of 100. The
// sum is made in 64 bits so that it cannot wrap.
bool TQorParticleSystem::MayThrow() const
{
    return uint64_t(Particles.size()) + ParticlesPerThrow <= MaxParticles;
}

void TQorParticleSystem::Update(uint32_t time)
{
    // Update and drop the dead and the old in one stable pass.
    size_t kept = 0;
    // Counts the particles still held, so removal stops at MinParticles. With five expired
    // particles and a minimum of 3, the first two go and the rest stay.
    size_t count = Particles.size();
    for (size_t i = 0; i < Particles.size(); ++i) {
        TQorParticle& p = *Particles[i];
        // A dead particle kept for the minimum is not evaluated again and keeps its last values.
        if (!p.Dead)
            p.Update(time);
        const bool expired = p.Dead || (MaxLifetime != 0 && p.Age() > MaxLifetime);
        if (expired && count > MinParticles) {
            --count;
            // The empty slot is filled by a later particle or cut off by the resize below.
            Particles[i].reset();
            continue;
        }
        if (kept != i)
            Particles[kept] = std::move(Particles[i]);
        ++kept;
    }
    Particles.resize(kept);

    if (EmissionInterval != 0) {
        // The pause runs from the end of the last emission. Unsigned differences stay right when
        // the millisecond clock wraps.
        if (!Emitting && time - LastEmissionTime >= EmissionInterval) {
            Emitting = true;
            ThrowCount = 0;
        }
        // At most one throw per Update, and missed intervals are not made up, since AddParticles
        // sets LastThrowTime to the current time. A throw refused by MayThrow is not counted, so
        // the emission waits for room.
        if (Emitting && ThrowInterval > 0 && time - LastThrowTime >= ThrowInterval && MayThrow()) {
            AddParticles(ParticlesPerThrow, false);
            ++ThrowCount;
            if (ThrowCount == ThrowsPerEmission) {
                Emitting = false;
                LastEmissionTime = time;
            }
        }
    } else if (ThrowInterval != 0 && time - LastThrowTime >= ThrowInterval && MayThrow()) {
        AddParticles(ParticlesPerThrow, false);
    }
}

// Effect and Template are not copied; they must be set before, as AddSystem does.
bool TQorParticleSystem::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorParticleSystem*>(source);
    if (!src)
        return false;
    if (src == this)
        return true;
    InitParticles = src->InitParticles;
    InitInterval = src->InitInterval;
    InitIntervalIsDivisor = src->InitIntervalIsDivisor;
    InitIntervalDivisor = src->InitIntervalDivisor;
    MinParticles = src->MinParticles;
    MaxParticles = src->MaxParticles;
    MaxLifetime = src->MaxLifetime;
    ThrowInterval = src->ThrowInterval;
    ParticlesPerThrow = src->ParticlesPerThrow;
    EmissionInterval = src->EmissionInterval;
    ThrowsPerEmission = src->ThrowsPerEmission;
    FrameCount = src->FrameCount;
    Resource = src->Resource;
    OutputMode = src->OutputMode;
    LastThrowTime = src->LastThrowTime;
    LastEmissionTime = src->LastEmissionTime;
    Emitting = src->Emitting;
    ThrowCount = src->ThrowCount;
    Position = src->Position;
    ClearParticles();
    for (const TQorParticlePtr& sp : src->Particles) {
        auto p = std::make_unique<TQorParticle>();
        // Set before Assign, which needs the system to find types and morphs.
        p->SetSystem(this);
        p->Assign(sp.get());
        Particles.push_back(std::move(p));
    }
    return true;
}

// ---------------------------------------------------------------- libraries

TQorParticleTemplate* TQorParticleTemplateLib::GetTemplate(int32_t index) const
{
    // Null also for an item of another class.
    return dynamic_cast<TQorParticleTemplate*>(GetItem(index));
}

TQorParticleSystem* TQorParticleSystemLib::GetSystem(int32_t index) const
{
    return dynamic_cast<TQorParticleSystem*>(GetItem(index));
}

bool TQorParticleSystemLib::Initialize()
{
    return ForEach([](TQorBaseObject& item) { return item.Initialize(); });
}

// ---------------------------------------------------------------- effect

TQorParticleEffect::TQorParticleEffect()
    : m_funcs(std::make_unique<TQorMorphFuncLib>()), m_morphs(std::make_unique<TQorMorphLib>()),
      m_templates(std::make_unique<TQorParticleTemplateLib>()), m_systems(std::make_unique<TQorParticleSystemLib>())
{
    SetDefaultName();
}

TQorParticleEffect::~TQorParticleEffect() = default;

// Users go before what they point to: particles hold plain pointers to morphs, and morphs to
// functions.
void TQorParticleEffect::ClearLibraries()
{
    m_systems->Clear();
    m_templates->Clear();
    m_morphs->Clear();
    m_funcs->Clear();
}

// Sets CurrentTime as well, because particles made by Initialize take it as their birth time.
void TQorParticleEffect::Start(uint32_t time)
{
    StartTime = time;
    CurrentTime = time;
    for (int32_t i = 0; i < m_morphs->Count(); ++i)
        if (TQorMorph* m = m_morphs->GetMorph(i))
            m->SetStartTime(time);
}

bool TQorParticleEffect::Initialize()
{
    return m_systems->Initialize();
}

void TQorParticleEffect::Update(uint32_t time)
{
    // Times before the start are ignored and change nothing, not even Finished.
    if (time < StartTime)
        return;
    // Must be set before the systems run, since AddParticles reads it for birth and throw times.
    CurrentTime = time;
    uint64_t count = 0;
    for (int32_t i = 0; i < m_systems->Count(); ++i)
        if (TQorParticleSystem* s = m_systems->GetSystem(i)) {
            s->Update(time);
            count += static_cast<uint64_t>(s->ParticleCount());
        }
    ParticleCount = static_cast<uint32_t>(std::min<uint64_t>(count, 4294967295u));
    // Finished is worked out anew each time, so it can return to false when the particle count
    // rises above the minimum. A reached lifetime overrides the count.
    if (HasLifetime && CurrentTime - StartTime >= Lifetime)
        Finished = true;
    else
        Finished = HasMinParticles && ParticleCount <= MinParticles;
}

// The largest 32-bit value means no time limit.
void TQorParticleEffect::SetLifetime(uint32_t ms)
{
    Lifetime = ms;
    HasLifetime = ms < 4294967295u;
}

int32_t TQorParticleEffect::AddTemplate(std::string_view name)
{
    const int32_t existing = m_templates->IndexOf(name);
    if (existing >= 0)
        return existing;
    auto t = std::make_unique<TQorParticleTemplate>();
    t->SetName(name);
    t->Effect = this;
    return m_templates->Add(std::move(t));
}

// An existing system is returned unchanged and templateName is then ignored.
int32_t TQorParticleEffect::AddSystem(std::string_view name, std::string_view templateName)
{
    const int32_t existing = m_systems->IndexOf(name);
    if (existing >= 0)
        return existing;
    auto s = std::make_unique<TQorParticleSystem>();
    s->SetName(name);
    // Before SetTemplate, which copies this pointer into the template.
    s->Effect = this;
    s->SetTemplate(m_templates->GetTemplate(m_templates->IndexOf(templateName)));
    return m_systems->Add(std::move(s));
}

// The libraries are rebuilt in the order functions, morphs, templates, systems, because each step
// looks up entries made by the earlier ones.
bool TQorParticleEffect::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorParticleEffect*>(source);
    if (!src)
        return false;
    if (src == this)
        return true;
    StartTime = src->StartTime;
    CurrentTime = src->CurrentTime;
    ParticleCount = src->ParticleCount;
    HasLifetime = src->HasLifetime;
    Lifetime = src->Lifetime;
    HasMinParticles = src->HasMinParticles;
    MinParticles = src->MinParticles;
    Finished = src->Finished;
    ClearLibraries();
    if (!m_funcs->Assign(src->m_funcs.get()))
        return false;
    m_funcs->SetName(src->m_funcs->Name());
    // Morphs are added in source order so that the indexes copied with the templates still point
    // to the same morphs.
    for (int32_t i = 0; i < src->m_morphs->Count(); ++i) {
        const TQorMorph* sm = src->m_morphs->GetMorph(i);
        if (!sm)
            continue;
        const int32_t index = AddMorph(
            TQorMorph::CreateMorph(sm->Name(), sm->Dim, sm->StartTime, m_morphs.get(), m_funcs.get(), ""));
        m_morphs->GetMorph(index)->Assign(sm);
    }
    // AddTemplate sets the template's Effect before Assign runs, so its init morphs are built with
    // this effect's libraries.
    for (int32_t i = 0; i < src->m_templates->Count(); ++i)
        if (const TQorParticleTemplate* st = src->m_templates->GetTemplate(i))
            m_templates->GetTemplate(AddTemplate(st->Name()))->Assign(st);
    for (int32_t i = 0; i < src->m_systems->Count(); ++i)
        if (const TQorParticleSystem* ss = src->m_systems->GetSystem(i))
            m_systems
                ->GetSystem(AddSystem(ss->Name(), ss->Template ? ss->Template->Name() : std::string()))
                ->Assign(ss);
    return true;
}
