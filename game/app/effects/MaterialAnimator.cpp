/*
 * Plays animation clips whose animated values are copied into the materials of the renderers under
 * the parent object, then puts the materials back as they were. Play picks up the materials, takes
 * a snapshot of them, starts the clip and records its property names. Tick reads the current
 * values for those names from MaterialAnimParams and writes them to the live materials. When a
 * clip ends or is stopped, the properties no other active clip uses return to their snapshot
 * values. Setup has to run before Play, because it creates the params, the animation component and
 * the lists that the other methods share.
 */
#include "game/app/effects/MaterialAnimator.h"

#include <string>

#include "Runtime/Objects/Object.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Material;
using tressel::String;

constexpr const char* kGameImage = "Game.dll";
// The position in this table picks the field in GetColor, so both must keep the same order.
const char* const kColorNames[kMaterialAnimPropertyCount] = {"_AnimColor1", "_AnimColor2", "_AnimColor3", "_AnimColor4",
                                                              "_AnimColor5", "_AnimColor6", "_AnimColor7"};
const char* const kFloatNames[kMaterialAnimPropertyCount] = {"_AnimFloat1", "_AnimFloat2", "_AnimFloat3", "_AnimFloat4",
                                                              "_AnimFloat5", "_AnimFloat6", "_AnimFloat7"};
// A material joins the live list when it has one of these.
const char* const kSnapshotProbes[] = {"_AnimColor6", "_AnimColor1", "_AnimColor4", "_AnimColor7"};
// Hide flags of the snapshots: not saved, not editable.
constexpr int32_t kSnapshotHideFlags = 12;
// Particle system and trail renderers draw effects, not the character.
constexpr int kParticleSystemRendererClassId = 199;
constexpr int kTrailRendererClassId = 96;
constexpr int32_t kWrapOnce = 1;
constexpr int32_t kBlendWeighted = 0;

int IndexOf(const char* const (&names)[kMaterialAnimPropertyCount], String* name)
{
    // A null name counts as unknown and gives -1, just like a text that matches no entry.
    if (name == nullptr)
        return -1;
    const std::string text = tressel::StringToUtf8(name);
    for (int i = 0; i < kMaterialAnimPropertyCount; ++i)
        if (text == names[i])
            return i;
    return -1;
}

// Compares the characters, not the pointers, because equal property names can come from different
// string objects in different clips.
bool SameText(String* a, String* b) { return tressel::StringToUtf8(a) == tressel::StringToUtf8(b); }

template <class T>
bool ListHoldsText(tressel::List<T>* list, String* text)
{
    for (int32_t i = 0; i < tressel::ListCount(list); ++i)
        if (SameText(tressel::ListAt(list, i), text))
            return true;
    return false;
}

// Removes the first item equal to the predicate's choice; keeps the order of the others.
template <class T, class P>
bool ListRemoveFirst(tressel::List<T>* list, P matches)
{
    // With items A, B, C and a match on B, C moves to slot 1, slot 2 is emptied and size drops
    // from 3 to 2.
    for (int32_t i = 0; i < tressel::ListCount(list); ++i)
    {
        if (!matches(tressel::ListAt(list, i)))
            continue;
        for (int32_t k = i + 1; k < list->size; ++k)
            list->items->Items()[k - 1] = list->items->Items()[k];
        // Emptying the freed slot keeps the list from holding on to an object it no longer counts.
        list->items->Items()[--list->size] = T();
        // The version moves on with the change, so code that compares versions can tell that the
        // list was altered.
        ++list->version;
        return true;
    }
    return false;
}

// A null array counts as empty, so the loops below need no null check of their own.
int32_t ItemCount(tressel::Array* array) { return array != nullptr ? static_cast<int32_t>(tressel::ArrayLength(array)) : 0; }
} // namespace

// MaterialAnimParams

void MaterialAnimParams::Construct()
{
    // Tick copies whatever these fields hold, so a property that a clip names but does not change
    // shows these starting values.
    colorValue1 = Color{1, 1, 1, 1};
    colorValue2 = Color{0, 0, 0, 0};
    floatValue1 = 1.0f;
    floatValue2 = 0.0f;
    colorValue3 = Color{0, 0, 0, 0};
    colorValue4 = Color{0, 0, 0, 1};
    floatValue3 = 0.0f;
    floatValue4 = 1.5f;
    floatValue5 = 0.0f;
    colorValue5 = Color{0, 0, 0, 0};
    floatValue6 = 0.0f;
    colorValue6 = Color{0, 0, 0, 0};
    floatValue7 = 1.0f;
    colorValue7 = Color{0, 0, 0, 0};
}

Color MaterialAnimParams::GetColor(String* name)
{
    // Entry i belongs to kColorNames[i]: "_AnimColor3" is found at index 2 and returns
    // colorValue3.
    Color* const fields[kMaterialAnimPropertyCount] = {&colorValue1, &colorValue2, &colorValue3, &colorValue4,
                                                       &colorValue5, &colorValue6, &colorValue7};
    const int index = IndexOf(kColorNames, name);
    // An unknown or null name gives opaque magenta, which stands out on screen.
    return index >= 0 ? *fields[index] : Color{1, 0, 1, 1};
}

float MaterialAnimParams::GetFloat(String* name)
{
    float* const fields[kMaterialAnimPropertyCount] = {&floatValue1, &floatValue2, &floatValue3, &floatValue4,
                                                       &floatValue5, &floatValue6, &floatValue7};
    const int index = IndexOf(kFloatNames, name);
    // After Construct, "_AnimFloat4" is found at index 3 and gives 1.5; an unknown or null name
    // gives 0.
    return index >= 0 ? *fields[index] : 0.0f;
}

// False means "not one of the colour names", which covers float names, unknown names and null
// alike.
bool MaterialAnimParams::IsColorProperty(String* name) { return IndexOf(kColorNames, name) >= 0; }

const char* MaterialAnimParams::ColorPropertyName(int index)
{
    // The index counts from 0, so 0 gives "_AnimColor1" and 6 gives "_AnimColor7"; -1 or 7 gives
    // null.
    return index >= 0 && index < kMaterialAnimPropertyCount ? kColorNames[index] : nullptr;
}

const char* MaterialAnimParams::FloatPropertyName(int index)
{
    return index >= 0 && index < kMaterialAnimPropertyCount ? kFloatNames[index] : nullptr;
}

// MaterialAnimator

bool MaterialAnimator::IsExcludedRenderer(int classID)
{
    return classID == kParticleSystemRendererClassId || classID == kTrailRendererClassId;
}

void MaterialAnimator::Setup()
{
    // Components already on the object are reused, so values set on them beforehand are kept.
    params = get_gameObject()->GetComponent<MaterialAnimParams>();
    if (params == nullptr)
        params = get_gameObject()->AddComponent<MaterialAnimParams>();
    animation = get_gameObject()->GetComponent<MovraEngine::Animation>();
    if (animation == nullptr)
        animation = get_gameObject()->AddComponent<MovraEngine::Animation>();
    if (animation != nullptr)
        animation->set_playAutomatically(false);
    activeClips = tressel::NewList<MaterialAnimClip*>();
    colorNames = tressel::NewList<String*>();
    floatNames = tressel::NewList<String*>();
}

// Collects the materials to animate and copies their present state. It must run while the
// materials show their normal look, since whatever they hold now is what they are later restored
// to.
void MaterialAnimator::BuildSnapshots()
{
    MovraEngine::Transform* parent = get_transform()->get_parent();
    // Without a parent nothing is built and the old lists stay as they are.
    if (!MovraEngine::Object::op_Implicit(parent))
        return;
    liveMaterials = tressel::NewList<Material*>();
    tressel::ArrayOf<MovraEngine::Renderer*>* renderers =
        parent->get_gameObject()->GetComponentsInChildren<MovraEngine::Renderer>(false);
    for (int32_t r = 0; r < ItemCount(renderers); ++r)
    {
        MovraEngine::Renderer* renderer = renderers->Items()[r];
        auto* native = static_cast<::Object*>(renderer != nullptr ? renderer->m_CachedPtr : nullptr);
        if (native == nullptr || IsExcludedRenderer(native->GetClassID()))
            continue;
        tressel::ArrayOf<Material*>* materials = renderer->get_materials();
        for (int32_t m = 0; m < ItemCount(materials); ++m)
        {
            Material* material = materials->Items()[m];
            if (!MovraEngine::Object::op_Implicit(material))
                continue;
            for (const char* probe : kSnapshotProbes)
            {
                if (material->HasProperty(tressel::NewString(probe)))
                {
                    tressel::ListAdd(liveMaterials, material);
                    // One matching property is enough; leaving the loop here keeps a material with
                    // several of them from being added twice.
                    break;
                }
            }
        }
    }
    const int32_t count = tressel::ListCount(liveMaterials);
    snapshots = tressel::NewArrayOf<Material*>(tressel::ClassOf<Material>(), count);
    // snapshots[i] is the copy of liveMaterials[i]. Restoring relies on this pairing, so the two
    // must be built and dropped together.
    for (int32_t i = 0; i < count; ++i)
    {
        Material* live = tressel::ListAt(liveMaterials, i);
        Material* copy = Material::New(live);
        copy->set_hideFlags(kSnapshotHideFlags);
        copy->CopyPropertiesFromMaterial(live);
        tressel::SetArrayElementRef(snapshots, i, copy);
    }
}

// Starts a clip, or starts it over if it is already playing. Nothing happens before Setup has
// supplied the animation component or while the object is inactive in the scene.
void MaterialAnimator::Play(MaterialAnimClip* clip)
{
    if (animation == nullptr || !get_gameObject()->get_activeInHierarchy())
        return;
    // Tick switches the component off when the last clip has ended, so it has to be switched on
    // again here.
    set_enabled(true);
    // This comes before the clip check, so calling Play with null prepares the snapshots without
    // starting anything.
    if (ItemCount(snapshots) == 0)
        BuildSnapshots();
    if (clip == nullptr || clip->clip == nullptr)
        return;
    // The asset name is the key of the animation state, so two clip assets with the same name
    // would share one state.
    String* key = clip->get_name();
    MovraEngine::AnimationState* state = animation->get_Item(key);
    if (state == nullptr)
    {
        animation->AddClip(clip->clip, key);
        state = animation->get_Item(key);
    }
    if (state == nullptr)
        return;
    // Playing once lets the clip end by itself, which is how Tick learns that its properties can
    // be restored.
    state->set_wrapMode(static_cast<MovraEngine::WrapMode>(kWrapOnce));
    // An exclusive clip replaces what is running: names are cleared, playback stops and the
    // materials return to their snapshots before its own names are added. Earlier clips stay in
    // activeClips until the next Tick finds them no longer playing.
    if (clip->mode == MaterialAnimClip::kExclusive)
    {
        state->set_layer(layerCount);
        state->set_blendMode(static_cast<MovraEngine::AnimationBlendMode>(kBlendWeighted));
        tressel::ListClear(colorNames);
        tressel::ListClear(floatNames);
        animation->Stop();
        RestoreAll(false);
    }
    else if (clip->mode == MaterialAnimClip::kLayered)
    {
        // A layered clip goes above those already started: from a count of 0 the first gets layer
        // 1 and the second layer 2. StopAll sets the count back to 0.
        ++layerCount;
        state->set_layer(layerCount);
        state->set_blendMode(static_cast<MovraEngine::AnimationBlendMode>(kBlendWeighted));
    }
    AddProperties(clip);
    // A clip is listed once even when played again, so removing a single entry is enough when it
    // ends.
    bool known = false;
    for (int32_t i = 0; i < tressel::ListCount(activeClips) && !known; ++i)
        known = tressel::ListAt(activeClips, i) == clip;
    // States are named after the clip asset (its key).
    if (known)
    {
        // Rewinding makes a clip that is still running start over. An exclusive clip was already
        // stopped above and skips this.
        if (animation->IsPlaying(key))
            animation->Rewind(key);
    }
    else
        tressel::ListAdd(activeClips, clip);
    animation->Play(key);
    playing = true;
}

void MaterialAnimator::Tick()
{
    if (!playing)
        return;
    // Nothing plays any more, so the materials are restored and the component switches itself off
    // until the next Play.
    if (animation == nullptr || !animation->get_isPlaying())
    {
        StopAll();
        playing = false;
        set_enabled(false);
        return;
    }
    const int32_t liveCount = liveMaterials != nullptr ? tressel::ListCount(liveMaterials) : 0;
    for (int32_t n = 0; n < tressel::ListCount(colorNames); ++n)
    {
        String* name = tressel::ListAt(colorNames, n);
        const Color value = params->GetColor(name);
        // Materials can be destroyed while a clip runs; those entries are skipped but stay in the
        // list, so the indexes still match the snapshots.
        for (int32_t i = 0; i < liveCount; ++i)
            if (Material* live = tressel::ListAt(liveMaterials, i); MovraEngine::Object::op_Implicit(live))
                live->SetColor(name, value);
    }
    for (int32_t n = 0; n < tressel::ListCount(floatNames); ++n)
    {
        String* name = tressel::ListAt(floatNames, n);
        const float value = params->GetFloat(name);
        for (int32_t i = 0; i < liveCount; ++i)
            if (Material* live = tressel::ListAt(liveMaterials, i); MovraEngine::Object::op_Implicit(live))
                live->SetFloat(name, value);
    }
    // Runs after the values are written, so the restore of a finished clip is the last write to
    // its properties. Going backwards keeps the remaining indexes valid when an entry is removed.
    for (int32_t i = tressel::ListCount(activeClips) - 1; i >= 0; --i)
    {
        MaterialAnimClip* clip = tressel::ListAt(activeClips, i);
        if (animation->IsPlaying(clip->get_name()))
            continue;
        // The clip must leave the list first; otherwise RemoveProperties would find its names
        // still in use and restore nothing.
        ListRemoveFirst(activeClips, [clip](MaterialAnimClip* c) { return c == clip; });
        RemoveProperties(clip);
    }
}

void MaterialAnimator::AddProperties(MaterialAnimClip* clip)
{
    for (int32_t i = 0; i < ItemCount(clip->names); ++i)
    {
        String* name = clip->names->Items()[i];
        // isColor runs parallel to names, and a missing flag means float: with three names and two
        // flags, the third name is a float.
        const bool color = i < ItemCount(clip->isColor) && clip->isColor->Items()[i];
        tressel::List<String*>* list = color ? colorNames : floatNames;
        // Clips may share a property; listing it once means Tick writes it once per material.
        if (!ListHoldsText(list, name))
            tressel::ListAdd(list, name);
    }
}

// Gives up the properties of a clip that has already left activeClips. If it used _AnimColor1 and
// _AnimColor2 and another active clip uses _AnimColor2, just _AnimColor1 is restored and taken off
// the list.
void MaterialAnimator::RemoveProperties(MaterialAnimClip* clip)
{
    for (int32_t i = 0; i < ItemCount(clip->names); ++i)
    {
        String* name = clip->names->Items()[i];
        bool stillAnimated = false;
        for (int32_t c = 0; c < tressel::ListCount(activeClips) && !stillAnimated; ++c)
        {
            MaterialAnimClip* other = tressel::ListAt(activeClips, c);
            for (int32_t k = 0; k < ItemCount(other->names) && !stillAnimated; ++k)
                stillAnimated = SameText(other->names->Items()[k], name);
        }
        if (stillAnimated)
            continue;
        const bool color = i < ItemCount(clip->isColor) && clip->isColor->Items()[i];
        const int32_t liveCount = liveMaterials != nullptr ? tressel::ListCount(liveMaterials) : 0;
        for (int32_t m = 0; m < liveCount && m < ItemCount(snapshots); ++m)
        {
            Material* live = tressel::ListAt(liveMaterials, m);
            Material* snapshot = snapshots->Items()[m];
            // Both materials must still exist and have the property, since the probe that let a
            // material in may have matched a different name.
            if (!MovraEngine::Object::op_Implicit(live) || !MovraEngine::Object::op_Implicit(snapshot) ||
                !live->HasProperty(name) || !snapshot->HasProperty(name))
                continue;
            if (color)
                live->SetColor(name, snapshot->GetColor(name));
            else
                live->SetFloat(name, snapshot->GetFloat(name));
        }
        // Once off the list, the name is no longer written by Tick, so the restored value stays.
        ListRemoveFirst(color ? colorNames : floatNames, [name](String* s) { return SameText(s, name); });
    }
}

// Copies the snapshots back over the live materials. This covers the whole material, so changes
// made elsewhere since the snapshot are lost too. With release set, it also destroys the
// snapshots, and the next Play builds new ones.
void MaterialAnimator::RestoreAll(bool release)
{
    const int32_t liveCount = liveMaterials != nullptr ? tressel::ListCount(liveMaterials) : 0;
    for (int32_t i = 0; i < liveCount && i < ItemCount(snapshots); ++i)
    {
        Material* live = tressel::ListAt(liveMaterials, i);
        if (MovraEngine::Object::op_Implicit(live) && snapshots->Items()[i] != nullptr)
            live->CopyPropertiesFromMaterial(snapshots->Items()[i]);
    }
    if (!release)
        return;
    for (int32_t i = 0; i < ItemCount(snapshots); ++i)
        if (MovraEngine::Object::op_Implicit(snapshots->Items()[i]))
            MovraEngine::Object::Destroy(snapshots->Items()[i]);
    // Both go together to keep the pairing; an empty snapshots array is also what makes Play call
    // BuildSnapshots.
    snapshots = nullptr;
    liveMaterials = nullptr;
    set_enabled(false);
}

// Resets the bookkeeping and the materials but does not stop the animation component; Stop does
// that before calling it, and Tick calls it when nothing plays. The snapshots are kept for the
// next Play.
void MaterialAnimator::StopAll()
{
    if (colorNames != nullptr)
        tressel::ListClear(colorNames);
    if (floatNames != nullptr)
        tressel::ListClear(floatNames);
    layerCount = 0;
    if (activeClips != nullptr)
        tressel::ListClear(activeClips);
    RestoreAll(false);
}

void MaterialAnimator::Stop(MaterialAnimClip* clip)
{
    if (animation == nullptr)
        return;
    // Null stands for all clips. The playing flag stays set, and the next Tick clears it.
    if (clip == nullptr)
    {
        animation->Stop();
        StopAll();
        return;
    }
    bool active = false;
    for (int32_t i = 0; activeClips != nullptr && i < tressel::ListCount(activeClips) && !active; ++i)
        active = tressel::ListAt(activeClips, i) == clip;
    // A clip that has already ended is left to Tick, which removes it and restores its properties.
    if (!active || !animation->IsPlaying(clip->get_name()))
        return;
    animation->Stop(clip->get_name());
    // Same order as in Tick: off the list first, then the properties are restored.
    ListRemoveFirst(activeClips, [clip](MaterialAnimClip* c) { return c == clip; });
    RemoveProperties(clip);
}

// Takes in a changed set of renderers or materials. Restoring comes first, so the new snapshots
// hold the normal look and not a half-played effect.
void MaterialAnimator::Rebuild()
{
    RestoreAll(true);
    BuildSnapshots();
}

// The snapshots were created here and belong to this component, so they are destroyed with it. The
// live materials keep the values they have at that moment.
void MaterialAnimator::OnDestroy()
{
    for (int32_t i = 0; i < ItemCount(snapshots); ++i)
        if (MovraEngine::Object::op_Implicit(snapshots->Items()[i]))
            MovraEngine::Object::Destroy(snapshots->Items()[i]);
    snapshots = nullptr;
    liveMaterials = nullptr;
}

namespace
{
// These definitions are objects at namespace scope, so they register the classes during static
// initialisation, without an explicit call.
tressel::ClassDef<MaterialAnimParams, MovraEngine::MovraBehaviour> s_MaterialAnimParams(
    kGameImage, "Game", "MaterialAnimParams", [](tressel::ClassBuilder<MaterialAnimParams>& c) {
        c.Field("colorValue1", &MaterialAnimParams::colorValue1);
        c.Field("colorValue2", &MaterialAnimParams::colorValue2);
        c.Field("floatValue1", &MaterialAnimParams::floatValue1);
        c.Field("floatValue2", &MaterialAnimParams::floatValue2);
        c.Field("colorValue3", &MaterialAnimParams::colorValue3);
        c.Field("colorValue4", &MaterialAnimParams::colorValue4);
        c.Field("floatValue3", &MaterialAnimParams::floatValue3);
        c.Field("floatValue4", &MaterialAnimParams::floatValue4);
        c.Field("floatValue5", &MaterialAnimParams::floatValue5);
        c.Field("colorValue5", &MaterialAnimParams::colorValue5);
        c.Field("floatValue6", &MaterialAnimParams::floatValue6);
        c.Field("colorValue6", &MaterialAnimParams::colorValue6);
        c.Field("floatValue7", &MaterialAnimParams::floatValue7);
        c.Field("colorValue7", &MaterialAnimParams::colorValue7);
        // Construct is registered as the constructor, which is how new instances get their
        // starting values.
        c.Method<&MaterialAnimParams::Construct>(".ctor");
        c.Method<&MaterialAnimParams::GetColor>("GetColor");
        c.Method<&MaterialAnimParams::GetFloat>("GetFloat");
        c.Method<&MaterialAnimParams::IsColorProperty>("IsColorProperty");
    });

tressel::ClassDef<MaterialAnimClip, MovraEngine::ScriptableObject> s_MaterialAnimClip(
    kGameImage, "Game", "MaterialAnimClip", [](tressel::ClassBuilder<MaterialAnimClip>& c) {
        c.Field("mode", &MaterialAnimClip::mode);
        c.Field("clip", &MaterialAnimClip::clip);
        c.Field("names", &MaterialAnimClip::names);
        c.Field("isColor", &MaterialAnimClip::isColor);
    });

tressel::ClassDef<MaterialAnimator, MovraEngine::MovraBehaviour> s_MaterialAnimator(
    kGameImage, "Game", "MaterialAnimator", [](tressel::ClassBuilder<MaterialAnimator>& c) {
        c.Field("liveMaterials", &MaterialAnimator::liveMaterials, tressel::kFieldPrivate);
        c.Field("animation", &MaterialAnimator::animation, tressel::kFieldPrivate);
        c.Field("params", &MaterialAnimator::params, tressel::kFieldPrivate);
        c.Field("snapshots", &MaterialAnimator::snapshots, tressel::kFieldPrivate);
        c.Field("activeClips", &MaterialAnimator::activeClips, tressel::kFieldPrivate);
        c.Field("colorNames", &MaterialAnimator::colorNames, tressel::kFieldPrivate);
        c.Field("floatNames", &MaterialAnimator::floatNames, tressel::kFieldPrivate);
        c.Field("layerCount", &MaterialAnimator::layerCount, tressel::kFieldPrivate);
        c.Field("playing", &MaterialAnimator::playing, tressel::kFieldPrivate);
        // The engine finds its messages by these names, so they must stay as written even if the
        // C++ methods are renamed.
        c.Method<&MaterialAnimator::Awake>("Awake");
        c.Method<&MaterialAnimator::LateUpdate>("LateUpdate");
        c.Method<&MaterialAnimator::OnDestroy>("OnDestroy");
        c.Method<&MaterialAnimator::Play>("Play");
        c.Method<&MaterialAnimator::Stop>("Stop");
        c.Method<&MaterialAnimator::Rebuild>("Rebuild");
    });
} // namespace

// The body is empty on purpose: calling it from elsewhere makes the linker keep this object file,
// and with it the definitions above.
void RegisterMaterialAnimator() {}
} // namespace Game
