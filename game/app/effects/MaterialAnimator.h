#pragma once
// Material effects on a character: legacy animation clips animate the colour and float fields
// of a parameter behaviour (MaterialAnimParams); MaterialAnimator, on a child of the
// character, plays them on its own Animation component and each frame copies the animated
// values into every material of the character's renderers that has one of the known shader
// properties. It snapshots those materials before the first play and restores a property
// from the snapshot once no playing clip animates it. Classes of "Game.dll", namespace Game.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
constexpr int kMaterialAnimPropertyCount = 7;

struct MaterialAnimParams : MovraEngine::MovraBehaviour
{
    MovraEngine::Color colorValue1;
    MovraEngine::Color colorValue2;
    float floatValue1;
    float floatValue2;
    MovraEngine::Color colorValue3;
    MovraEngine::Color colorValue4;
    float floatValue3;
    float floatValue4;
    float floatValue5;
    MovraEngine::Color colorValue5;
    float floatValue6;
    MovraEngine::Color colorValue6;
    float floatValue7;
    MovraEngine::Color colorValue7;

    // The defaults of the fields.
    void Construct();
    // The field of that property; magenta for any other name.
    MovraEngine::Color GetColor(tressel::String* name);
    // The field of that property; 0 for any other name.
    float GetFloat(tressel::String* name);
    static bool IsColorProperty(tressel::String* name);

    // "_AnimColor1" ... "_AnimColor7" and "_AnimFloat1" ... "_AnimFloat7".
    static const char* ColorPropertyName(int index);
    static const char* FloatPropertyName(int index);
};

// A material effect: the clip and the properties it animates; its object name is its key.
struct MaterialAnimClip : MovraEngine::ScriptableObject
{
    enum
    {
        kLayered = 0,
        kExclusive = 1,
    };
    int32_t mode;
    MovraEngine::AnimationClip* clip;
    tressel::ArrayOf<tressel::String*>* names;
    tressel::ArrayOf<bool>* isColor;
};

struct MaterialAnimator : MovraEngine::MovraBehaviour
{
    tressel::List<MovraEngine::Material*>* liveMaterials;
    MovraEngine::Animation* animation;
    MaterialAnimParams* params;
    tressel::ArrayOf<MovraEngine::Material*>* snapshots;
    tressel::List<MaterialAnimClip*>* activeClips;
    tressel::List<tressel::String*>* colorNames;
    tressel::List<tressel::String*>* floatNames;
    int32_t layerCount;
    bool playing;

    // Engine messages: set-up on Awake, the per-frame copy in LateUpdate (after the clips were
    // sampled), teardown on OnDestroy.
    void Awake() { Setup(); }
    void LateUpdate() { Tick(); }
    void OnDestroy();

    void Setup();
    void Tick();
    void Play(MaterialAnimClip* clip);
    void Stop(MaterialAnimClip* clip);
    void Rebuild();
    void BuildSnapshots();
    void AddProperties(MaterialAnimClip* clip);
    void RemoveProperties(MaterialAnimClip* clip);
    void RestoreAll(bool release);
    void StopAll();

    // Renderer classes whose materials are never touched: particle system (199) and trail
    // (96) renderers draw effects, not the character's own look.
    static bool IsExcludedRenderer(int classID);
};

// Keeps the classes in the program; call before the run time starts.
void RegisterMaterialAnimator();
} // namespace Game
