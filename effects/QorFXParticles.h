#pragma once
// Particles, particle templates, particle systems (emitters) and particle
// effects with their description file (root element "ParticleEffect").
//
// The game's use of an effect:
//     TQorParticleEffect prototype;            // once, at start-up
//     prototype.LoadFromStream(stream);
//     TQorParticleEffect effect;               // for each showing
//     effect.Assign(&prototype);
//     effect.Start(now);
//     effect.Initialize();                     // the initial particles
//     every frame: effect.Update(now); draw each system's particles
//     (GetPosition, GetAlpha, GetColor, GetColorValue, GetFrame with the
//     system's Resource, FrameCount and OutputMode) until effect.Finished.
#include "effects/QorFXMorph.h"

#include <vector>

class TMemoryStream;
class TQorParticleEffect;
class TQorParticleSystem;

// An init morph of a parameter type: a morph prepared at every particle
// birth by its init properties.
struct TMorphInit {
    // Local: index into the parameter morph's GetAllMorphs list; otherwise
    // index into the effect's morph library.
    int32_t MorphIndex = -1;
    bool IsLocal = false;
    // The template's own copy of the effect morph (non-local only).
    TQorMorphPtr Morph;
    // PropertyKind: the target's binding index or a negative property code;
    // LinkSource: 0 local list, 1 effect morph, 2 an earlier init morph's copy.
    TQorDynamicParams Params;
};
using TMorphInits = std::vector<TMorphInit>;
// A parameter type holds at most this many init morphs.
inline constexpr size_t QorMaxInitMorphs = 1024;

struct TQorParticleParamType {
    std::string Name;
    uint8_t Dim = 1;
    int32_t MorphIndex = -1; // the driving morph in the effect's library
    bool ClonedMorph = false;
    TMorphInits MorphInits;
    bool HasLiveValue = false;
    TQorVector LiveMin;
    TQorVector LiveMax;
};
using TQorParticleParamTypes = std::vector<TQorParticleParamType>;

// Indexes of the built-in parameter types.
enum : int32_t { ptPosition = 0, ptAlpha = 1, ptColor = 2, ptColorValue = 3, ptFrame = 4, ptSize = 5 };

class TQorParticle;
using TQorParticlePtr = std::unique_ptr<TQorParticle>;

class TQorParticleTemplate : public TQorBaseObject {
    QOR_FX_CLASS(TQorParticleTemplate)
public:
    TQorParticleTemplate();

    TQorParticleEffect* Effect = nullptr;
    TQorParticleParamTypes ParamTypes;

    // Resets the type of that name (ignoring ASCII case; its init morphs
    // stay) or appends a new one; the dimension is clamped to 1..3.
    int32_t AddParamType(std::string_view name, int dim);
    int32_t IndexOfParamType(std::string_view name) const;
    const TQorParticleParamType* GetParamType(int32_t index) const;
    // A <Parameter> element; errors raise StandardException or EConvertError.
    void AddParamTypeByTag(const TQorXMLTag* tag);
    // A particle born at time, without a system.
    TQorParticlePtr CreateParticle(uint32_t time);
    // Effect must be set first: copies are made in its libraries.
    bool Assign(const TQorBaseObject* source) override;
    // Starts and initializes the template's own init morph copies.
    bool Initialize() override;

private:
    std::vector<TQorMorph*> m_localList; // scratch of CreateParticle
    TQorMorph* EffectMorph(int32_t index) const;
    void SortInitMorphs(TMorphInits& inits, int32_t lo, int32_t hi);
    static void ResolveInitLinks(TMorphInits& inits);
};

struct TQorParticleParam {
    TQorMorph* Morph = nullptr; // the particle's own copy for a cloned type
    TQorVector Value;
    TQorMorphPtr OwnedMorph;
};
using TQorParticleParams = std::vector<TQorParticleParam>;

class TQorParticle : public TQorBaseObject {
    QOR_FX_CLASS(TQorParticle)
public:
    TQorParticle() { SetDefaultName(); }

    TQorParticleSystem* System = nullptr;
    TQorParticleParams Params;
    uint32_t BirthTime = 0;
    uint32_t CurrentTime = 0;
    uint32_t TimeShift = 0;
    bool Dead = false;

    // Screen position: the Position morph's value plus the system's Position.
    TQorVector GetPosition() const;
    // A fraction; drawn times 255.
    float GetAlpha() const;
    // Red, green, blue as 0 to 255.
    TQorVector GetColor() const;
    float GetColorValue() const;
    // The Frame value to the nearest integer, saturated (NaN gives 0).
    int32_t GetFrame() const;
    uint32_t Age() const { return CurrentTime - BirthTime; }

    void SetSystem(TQorParticleSystem* system) { System = system; }
    // owned may be null; morph is then a morph the particle only uses.
    void AddParam(TQorMorph* morph, const TQorVector& value, TQorMorphPtr owned = nullptr);
    void SetBirthTime(uint32_t time);
    // Shifts the Position morph only.
    void SetTimeShift(uint32_t ms);
    virtual void Update(uint32_t time);
    // System must be set first.
    bool Assign(const TQorBaseObject* source) override;

private:
    const TQorParticleParamType* Type(size_t index) const;
};
using TQorParticles = std::vector<TQorParticlePtr>;

// The largest count of particles a description may ask for at once.
inline constexpr int32_t QorMaxParticleCount = 10000;

class TQorParticleSystem : public TQorBaseObject {
    QOR_FX_CLASS(TQorParticleSystem)
public:
    TQorParticleSystem() { SetDefaultName(); }

    TQorParticleEffect* Effect = nullptr;
    TQorParticleTemplate* Template = nullptr;
    TQorParticles Particles;
    uint32_t InitParticles = 0;
    uint32_t InitInterval = 0;
    bool InitIntervalIsDivisor = false;
    uint32_t InitIntervalDivisor = 0;
    uint32_t MinParticles = 0;
    // 4294967295 ("MaxParticles" -1) means no limit.
    uint32_t MaxParticles = 2147483647;
    uint32_t MaxLifetime = 0;
    uint32_t ThrowInterval = 0;
    uint32_t ParticlesPerThrow = 0;
    uint32_t EmissionInterval = 0;
    uint32_t ThrowsPerEmission = 0;
    uint32_t FrameCount = 0;
    std::string Resource;
    int32_t OutputMode = 0;
    uint32_t LastThrowTime = 0;
    uint32_t LastEmissionTime = 0;
    bool Emitting = false;
    uint32_t ThrowCount = 0;
    TQorVector Position;

    // Frees the particles and takes the template (whose Effect becomes ours).
    void SetTemplate(TQorParticleTemplate* tmpl);
    int32_t ParticleCount() const { return static_cast<int32_t>(Particles.size()); }
    TQorParticle* GetParticle(int32_t index) const;
    void ClearParticles() { Particles.clear(); }
    void AddParticles(uint32_t n, bool staggered);
    // The initial particles.
    bool Initialize() override;
    void Update(uint32_t time);
    bool Assign(const TQorBaseObject* source) override;
    void SetResource(std::string_view name) { Resource = ShortName(name); }

private:
    bool MayThrow() const;
};

class TQorParticleTemplateLib : public TQorStaticCollection {
    QOR_FX_CLASS(TQorParticleTemplateLib)
public:
    TQorParticleTemplateLib() { SetDefaultName(); }
    TQorParticleTemplate* GetTemplate(int32_t index) const;
};

class TQorParticleSystemLib : public TQorStaticCollection {
    QOR_FX_CLASS(TQorParticleSystemLib)
public:
    TQorParticleSystemLib() { SetDefaultName(); }
    TQorParticleSystem* GetSystem(int32_t index) const;
    // Every system's initial particles; False at the first failure.
    bool Initialize() override;
};

class TQorParticleEffect : public TQorBaseObject {
    QOR_FX_CLASS(TQorParticleEffect)
public:
    TQorParticleEffect();
    ~TQorParticleEffect() override;

    uint32_t StartTime = 0;
    uint32_t CurrentTime = 0;
    uint32_t ParticleCount = 0;
    bool HasLifetime = false;
    uint32_t Lifetime = 4294967295u;
    bool HasMinParticles = false;
    uint32_t MinParticles = 0;
    bool Finished = false;

    // Reads a description from the stream's position; errors raise
    // StandardException or EConvertError and leave the effect unusable.
    void LoadFromStream(TMemoryStream* stream);
    // A deep copy of another effect (the prototype); shares nothing with it.
    bool Assign(const TQorBaseObject* source) override;
    // Starts the effect and every morph of its library at time.
    void Start(uint32_t time);
    // The systems' initial particles at CurrentTime.
    bool Initialize() override;
    // Advances to time; a time before StartTime is ignored.
    void Update(uint32_t time);
    void SetLifetime(uint32_t ms);
    uint32_t ElapsedTime() const { return CurrentTime - StartTime; }

    int32_t SystemCount() const { return m_systems->Count(); }
    TQorParticleSystem* GetSystem(int32_t index) const { return m_systems->GetSystem(index); }
    int32_t IndexOfSystem(std::string_view name) const { return m_systems->IndexOf(name); }
    int32_t IndexOfFunction(std::string_view name) const { return m_funcs->IndexOf(name); }
    int32_t IndexOfMorph(std::string_view name) const { return m_morphs->IndexOf(name); }
    TQorMorphFunc* GetFunction(int32_t index) const { return m_funcs->GetFunction(index); }
    TQorMorph* GetMorph(int32_t index) const { return m_morphs->GetMorph(index); }
    int32_t AddFunction(TQorMorphFuncPtr func) { return AddFuncToLib(m_funcs.get(), std::move(func)); }
    int32_t AddMorph(TQorMorphPtr morph) { return AddMorphToLib(m_morphs.get(), std::move(morph)); }
    int32_t AddTemplate(std::string_view name);
    int32_t AddSystem(std::string_view name, std::string_view templateName);

    TQorMorphFuncLib* FuncLib() const { return m_funcs.get(); }
    TQorMorphLib* MorphLib() const { return m_morphs.get(); }
    TQorParticleTemplateLib* TemplateLib() const { return m_templates.get(); }
    TQorParticleSystemLib* SystemLib() const { return m_systems.get(); }

private:
    // Freed in reverse order: systems, templates, morphs, functions.
    std::unique_ptr<TQorMorphFuncLib> m_funcs;
    std::unique_ptr<TQorMorphLib> m_morphs;
    std::unique_ptr<TQorParticleTemplateLib> m_templates;
    std::unique_ptr<TQorParticleSystemLib> m_systems;

    void ClearLibraries();
    void AnalyzeXML(const TQorXMLTag& document);
    void ReadSystemSettings(TQorParticleSystem& system, const TQorXMLTag& tag);
};
