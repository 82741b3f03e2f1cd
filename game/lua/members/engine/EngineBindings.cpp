// The bindings of the engine classes scripts hold (objects, components, transforms,
// renderers, textures, the static facades, static batching), one line per member with the template
// binder (the value types colours, rotations and bounds are the core library's own; hits get a
// class table); the public members no line names come from each class's metadata. A class another
// library bound first is left as it is.
#include "game/systems/behaviours/EffectLuaBindings.h"
#include "game/systems/widgets/LuaTweenNode.h"
#include "game/lua/LuaBinder.h"
#include "platform/tressel/Class.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using MovraEngine::Object;
using MovraEngine::Component;
using MovraEngine::Behaviour;
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::TextAsset;
using MovraEngine::Shader;
using MovraEngine::Material;
using MovraEngine::Texture;
using MovraEngine::Texture2D;
using MovraEngine::RenderTexture;
using MovraEngine::Mesh;
using MovraEngine::Renderer;
using MovraEngine::SkinnedMeshRenderer;
using MovraEngine::LineRenderer;
using MovraEngine::ParticleSystemRenderer;
using MovraEngine::SpriteRenderer;
using MovraEngine::Camera;
using MovraEngine::Screen;
using MovraEngine::RenderSettings;
using MovraEngine::QualitySettings;
using MovraEngine::Animation;
using MovraEngine::AnimationState;
using MovraEngine::AnimationClip;
using MovraEngine::AnimationEvent;
using MovraEngine::Animator;
using MovraEngine::Application;
using MovraEngine::Input;
using MovraEngine::Time;
using MovraEngine::Resources;
using MovraEngine::SystemInfo;
using MovraEngine::Profiler;
using MovraEngine::Collider;
using MovraEngine::BoxCollider;
using MovraEngine::Color;
using MovraEngine::Quaternion;
using MovraEngine::Vector3;
using Game::LuaClass;

// SetEulerAngles on Transform takes three numbers or one vector. These two free functions give the
// binder one plain signature for each form, with the receiver first, and both end in
// set_eulerAngles, so (0, 90, 0) and Vector3(0, 90, 0) set the same angles.
void SetEulerFromNumbers(Transform* self, float x, float y, float z) { self->set_eulerAngles(Vector3(x, y, z)); }
void SetEulerFromVector(Transform* self, Vector3 euler) { self->set_eulerAngles(euler); }

// The first component of the named class on the object (nil when none).
int GameObjectGetComponent(lua_State* L)
{
    GameObject* self = LuaBind::Receiver<GameObject>(L);
    // The brackets around LuaApi::lua_tostring keep Lua's macro of the same name from expanding,
    // which would turn the call into lua_tolstring with a third argument. The same holds for the
    // calls below.
    return LuaBind::Result<Component*>::Push(L, self->GetComponentByName((LuaApi::lua_tostring)(L, 2)));
}
// The same lookup for a Component receiver. GameObject is bound under Object and not under
// Component, so it cannot inherit this one and has its own version above.
int ComponentGetComponent(lua_State* L)
{
    Component* self = LuaBind::Receiver<Component>(L);
    return LuaBind::Result<Component*>::Push(L, self->GetComponentByName((LuaApi::lua_tostring)(L, 2)));
}

// A game class by its name (the game's components have no namespace), else the engine's lookup.
int GameObjectAddComponent(lua_State* L)
{
    GameObject* self = LuaBind::Receiver<GameObject>(L);
    tressel::String* className = (LuaApi::lua_tostring)(L, 2);
    Component* added = nullptr;
    tressel::Class* klass =
        className != nullptr ? tressel::FindClassByTypeName(tressel::StringToUtf8(className).c_str()) : nullptr;
    // A class found by name is passed as a type object, so exactly that class is asked for.
    // Otherwise, and for a null name, the engine gets the script's string and resolves it itself.
    if (klass != nullptr)
        added = self->AddComponent(static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(klass)));
    else
        added = self->AddComponent(className);
    return LuaBind::Result<Component*>::Push(L, added);
}
// The child at a slash path below the object (nil when none).
int GameObjectFindChild(lua_State* L)
{
    GameObject* self = LuaBind::Receiver<GameObject>(L);
    Transform* found = self->get_transform()->Find((LuaApi::lua_tostring)(L, 2));
    // op_Implicit has to say the transform is there before get_gameObject is called on it. The
    // script receives the game object and not the transform: "Panel/Title" gives the object named
    // Title.
    return LuaBind::Result<GameObject*>::Push(L, Object::op_Implicit(found) ? found->get_gameObject() : nullptr);
}

// Guards each class below. When the name is already bound the whole chain is skipped, not merged,
// so a member added here does not reach a class that another library bound first.
bool Free(const char* name) { return !LuaWrapRegistry::IsBound(name); }

// Classes come after the base they name: Object, then Component, then Behaviour, with Transform
// and TextAsset later. Base takes a plain string, so the compiler catches neither a misspelt base
// nor one that is bound too late; a new class belongs below its base.
void AddObjectClasses()
{
    // The address of an overloaded function needs a cast to one exact signature; here it picks the
    // Destroy and Instantiate that take a single object. The same kind of cast picks the overload
    // in the chains further down.
    if (Free("Object"))
        LuaClass<Object>("Object")
            .Method<&Object::get_name>("get_name")
            .Method<&Object::set_name>("set_name")
            .Static<static_cast<void (*)(Object*)>(&Object::Destroy)>("Destroy")
            .Static<static_cast<Object* (*)(Object*)>(&Object::Instantiate)>("Instantiate")
            .Static<&Object::IsAlive>("IsAlive")
            .Commit();
    // Each chain is one statement, which is why the if has no braces; a second statement added
    // under it would run even when the name is taken. The Lua name and the member pointer are
    // written separately on a member line, so the pairs have to be kept matched by hand.
    if (Free("Component"))
        LuaClass<Component>("Component")
            .Base("Object")
            .Method<&Component::get_gameObject>("get_gameObject")
            .Method<&Component::get_transform>("get_transform")
            .Function("GetComponent", &ComponentGetComponent)
            .Commit();
    // The enabled pair sits here and not on Component, so classes that name Component as their
    // base do not get it from this chain; Renderer and Collider list their own.
    if (Free("Behaviour"))
        LuaClass<Behaviour>("Behaviour")
            .Base("Component")
            .Method<&Behaviour::get_enabled>("get_enabled")
            .Method<&Behaviour::set_enabled>("set_enabled")
            .Commit();
    // Method and Static take a C++ member or function and leave the argument conversion to the
    // binder. Function takes a raw Lua function that reads the stack itself, which is the form of
    // the three handwritten ones above.
    if (Free("GameObject"))
        LuaClass<GameObject>("GameObject")
            .Base("Object")
            .Static<&GameObject::Find>("Find")
            .Method<&GameObject::get_transform>("get_transform")
            .Function("GetComponent", &GameObjectGetComponent)
            .Function("AddComponent", &GameObjectAddComponent)
            .Function("FindChild", &GameObjectFindChild)
            .Method<&GameObject::get_name>("get_name")
            .Method<&GameObject::set_name>("set_name")
            .Method<&GameObject::SetActive>("SetActive")
            .Method<&GameObject::get_activeSelf>("get_activeSelf")
            .Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy")
            .Method<&GameObject::get_layer>("get_layer")
            .Method<&GameObject::set_layer>("set_layer")
            .Commit();
    // Overloaded binds both helper functions under one Lua name, so a script writes SetEulerAngles
    // for either form, while set_eulerAngles takes a vector only. GetComponent, get_gameObject and
    // get_transform come through the Component base.
    if (Free("Transform"))
        LuaClass<Transform>("Transform")
            .Base("Component")
            .Method<&Transform::get_position>("get_position")
            .Method<&Transform::set_position>("set_position")
            .Method<&Transform::get_localPosition>("get_localPosition")
            .Method<&Transform::set_localPosition>("set_localPosition")
            .Method<&Transform::get_localScale>("get_localScale")
            .Method<&Transform::set_localScale>("set_localScale")
            .Method<&Transform::get_eulerAngles>("get_eulerAngles")
            .Method<&Transform::set_eulerAngles>("set_eulerAngles")
            .Method<&Transform::get_rotation>("get_rotation")
            .Method<&Transform::set_rotation>("set_rotation")
            .Overloaded<&SetEulerFromNumbers, &SetEulerFromVector>("SetEulerAngles")
            .Method<&Transform::get_parent>("get_parent")
            .Method<&Transform::set_parent>("set_parent")
            .Method<&Transform::get_childCount>("get_childCount")
            .Method<&Transform::GetChild>("GetChild")
            .Commit();
    if (Free("TextAsset"))
        LuaClass<TextAsset>("TextAsset").Base("Object").Method<&TextAsset::get_text>("get_text").Commit();
}

// Runs after AddObjectClasses, because Object, Component and Behaviour are named as bases here
// without being bound here. Texture and Renderer are in turn bound ahead of the classes that build
// on them.
void AddRenderingClasses()
{
    if (Free("Shader"))
        LuaClass<Shader>("Shader")
            .Base("Object")
            .Static<&Shader::Find>("Find")
            .Method<&Shader::get_isSupported>("get_isSupported")
            .Commit();
    if (Free("Material"))
        LuaClass<Material>("Material")
            .Base("Object")
            .Method<&Material::get_shader>("get_shader")
            .Method<&Material::set_shader>("set_shader")
            .Method<&Material::get_color>("get_color")
            .Method<&Material::set_color>("set_color")
            .Method<static_cast<float (Material::*)(tressel::String*)>(&Material::GetFloat)>("GetFloat")
            .Method<static_cast<void (Material::*)(tressel::String*, float)>(&Material::SetFloat)>("SetFloat")
            .Commit();
    if (Free("Texture"))
        LuaClass<Texture>("Texture")
            .Base("Object")
            .Method<&Texture::get_width>("get_width")
            .Method<&Texture::get_height>("get_height")
            .Method<&Texture::get_filterMode>("get_filterMode")
            .Method<&Texture::set_filterMode>("set_filterMode")
            .Method<&Texture::get_wrapMode>("get_wrapMode")
            .Method<&Texture::set_wrapMode>("set_wrapMode")
            .Commit();
    // New is a static function, so a script makes a texture with Texture2D.New and not through a
    // receiver. Width, height, filter and wrap mode come from the Texture base, and Apply is the
    // form without arguments.
    if (Free("Texture2D"))
        LuaClass<Texture2D>("Texture2D")
            .Base("Texture")
            .Static<&Texture2D::New>("New")
            .Method<&Texture2D::get_format>("get_format")
            .Method<&Texture2D::GetPixel>("GetPixel")
            .Method<static_cast<void (Texture2D::*)()>(&Texture2D::Apply)>("Apply")
            .Commit();
    // A chain with no member lines still matters: it gives the class its Lua name and links it to
    // its base, so a render texture answers get_width like a Texture. ParticleSystemRenderer,
    // SpriteRenderer and BoxCollider work the same way.
    if (Free("RenderTexture"))
        LuaClass<RenderTexture>("RenderTexture").Base("Texture").Commit();
    if (Free("Mesh"))
        LuaClass<Mesh>("Mesh")
            .Base("Object")
            .Method<&Mesh::get_vertexCount>("get_vertexCount")
            .Method<static_cast<void (Mesh::*)()>(&Mesh::Clear)>("Clear")
            .Commit();
    // The base is Component, so the enabled pair is named here and not taken from Behaviour. The
    // renderers below inherit it together with the materials and the bounds.
    if (Free("Renderer"))
        LuaClass<Renderer>("Renderer")
            .Base("Component")
            .Method<static_cast<bool (Renderer::*)()>(&Renderer::get_enabled)>("get_enabled")
            .Method<static_cast<void (Renderer::*)(bool)>(&Renderer::set_enabled)>("set_enabled")
            .Method<&Renderer::get_material>("get_material")
            .Method<&Renderer::set_material>("set_material")
            .Method<&Renderer::get_sharedMaterial>("get_sharedMaterial")
            .Method<&Renderer::set_sharedMaterial>("set_sharedMaterial")
            .Method<&Renderer::get_bounds>("get_bounds")
            .Commit();
    if (Free("SkinnedMeshRenderer"))
        LuaClass<SkinnedMeshRenderer>("SkinnedMeshRenderer")
            .Base("Renderer")
            .Method<&SkinnedMeshRenderer::get_sharedMesh>("get_sharedMesh")
            .Commit();
    if (Free("LineRenderer"))
        LuaClass<LineRenderer>("LineRenderer")
            .Base("Renderer")
            .Method<&LineRenderer::SetWidth>("SetWidth")
            .Method<&LineRenderer::SetVertexCount>("SetVertexCount")
            .Commit();
    if (Free("ParticleSystemRenderer"))
        LuaClass<ParticleSystemRenderer>("ParticleSystemRenderer").Base("Renderer").Commit();
    if (Free("SpriteRenderer"))
        LuaClass<SpriteRenderer>("SpriteRenderer").Base("Renderer").Commit();
    // Unlike the renderers, Camera has Behaviour as its base, so get_enabled and set_enabled reach
    // it by inheritance and are not repeated in the chain. GetComponent comes one step further up,
    // from Component.
    if (Free("Camera"))
        LuaClass<Camera>("Camera")
            .Base("Behaviour")
            .Method<&Camera::get_fieldOfView>("get_fieldOfView")
            .Method<&Camera::set_fieldOfView>("set_fieldOfView")
            .Method<&Camera::get_orthographicSize>("get_orthographicSize")
            .Method<&Camera::set_orthographicSize>("set_orthographicSize")
            .Method<&Camera::get_depth>("get_depth")
            .Method<&Camera::set_depth>("set_depth")
            .Method<&Camera::get_cullingMask>("get_cullingMask")
            .Method<&Camera::set_cullingMask>("set_cullingMask")
            .Commit();
    // Screen has no base and no receiver: its lines are all Static, so scripts call it on the
    // class, as in Screen.get_width(). The same pattern serves RenderSettings and QualitySettings
    // here and the facades Application, Input, Time, Resources, Profiler and SystemInfo further
    // down.
    if (Free("Screen"))
        LuaClass<Screen>("Screen")
            .Static<&Screen::get_width>("get_width")
            .Static<&Screen::get_height>("get_height")
            .Static<&Screen::get_dpi>("get_dpi")
            .Static<&Screen::get_sleepTimeout>("get_sleepTimeout")
            .Commit();
    if (Free("RenderSettings"))
        LuaClass<RenderSettings>("RenderSettings")
            .Static<&RenderSettings::get_fog>("get_fog")
            .Static<&RenderSettings::get_fogDensity>("get_fogDensity")
            .Commit();
    if (Free("QualitySettings"))
        LuaClass<QualitySettings>("QualitySettings")
            .Static<&QualitySettings::get_pixelLightCount>("get_pixelLightCount")
            .Static<&QualitySettings::set_pixelLightCount>("set_pixelLightCount")
            .Commit();
    // Combine (root) and Combine (game objects, root) come from the class's own members.
    if (Free("StaticBatchingUtility"))
        LuaClass<MovraEngine::StaticBatchingUtility>("StaticBatchingUtility").Commit();
}

// Gathers the animation, static facade and physics classes. They rest on Object, Component and
// Behaviour, so this too has to follow AddObjectClasses; only BoxCollider builds on a class bound
// here.
void AddFacadeClasses()
{
    // Play is fixed to the overload that takes a string and returns a bool, Stop to the one
    // without arguments. get_Item is the usual metadata name of an indexer's getter; scripts call
    // it as an ordinary method.
    if (Free("Animation"))
        LuaClass<Animation>("Animation")
            .Base("Behaviour")
            .Method<static_cast<bool (Animation::*)(tressel::String*)>(&Animation::Play)>("Play")
            .Method<static_cast<void (Animation::*)()>(&Animation::Stop)>("Stop")
            .Method<&Animation::IsPlaying>("IsPlaying")
            .Method<&Animation::get_isPlaying>("get_isPlaying")
            .Method<&Animation::get_Item>("get_Item")
            .Commit();
    // AnimationState names no base, so nothing comes from Object; get_name therefore needs its own
    // line.
    if (Free("AnimationState"))
        LuaClass<AnimationState>("AnimationState")
            .Method<&AnimationState::get_name>("get_name")
            .Method<&AnimationState::get_time>("get_time")
            .Method<&AnimationState::set_time>("set_time")
            .Method<&AnimationState::get_speed>("get_speed")
            .Method<&AnimationState::set_speed>("set_speed")
            .Method<&AnimationState::get_length>("get_length")
            .Method<&AnimationState::get_layer>("get_layer")
            .Method<&AnimationState::set_layer>("set_layer")
            .Commit();
    // AddEvent is the end of a path that starts in the next chain: a script makes an event with
    // AnimationEvent.New, fills it through the setters and hands it to the clip.
    if (Free("AnimationClip"))
        LuaClass<AnimationClip>("AnimationClip")
            .Base("Object")
            .Method<&AnimationClip::get_length>("get_length")
            .Method<&AnimationClip::AddEvent>("AddEvent")
            .Commit();
    // Without a base, an event has none of Object's members. Its time, function name, four
    // parameters and message options have both a getter and a setter line, while the animation
    // state has only a getter line.
    if (Free("AnimationEvent"))
        LuaClass<AnimationEvent>("AnimationEvent")
            .Static<&AnimationEvent::New>("New")
            .Method<&AnimationEvent::get_time>("get_time")
            .Method<&AnimationEvent::set_time>("set_time")
            .Method<&AnimationEvent::get_functionName>("get_functionName")
            .Method<&AnimationEvent::set_functionName>("set_functionName")
            .Method<&AnimationEvent::get_stringParameter>("get_stringParameter")
            .Method<&AnimationEvent::set_stringParameter>("set_stringParameter")
            .Method<&AnimationEvent::get_floatParameter>("get_floatParameter")
            .Method<&AnimationEvent::set_floatParameter>("set_floatParameter")
            .Method<&AnimationEvent::get_intParameter>("get_intParameter")
            .Method<&AnimationEvent::set_intParameter>("set_intParameter")
            .Method<&AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter")
            .Method<&AnimationEvent::set_objectReferenceParameter>("set_objectReferenceParameter")
            .Method<&AnimationEvent::get_messageOptions>("get_messageOptions")
            .Method<&AnimationEvent::set_messageOptions>("set_messageOptions")
            .Method<&AnimationEvent::get_animationState>("get_animationState")
            .Commit();
    // Float, bool and integer parameters each have a setter and a getter, while triggers have
    // SetTrigger and ResetTrigger and no getter line. Play is fixed to the overload with a string,
    // an integer and a float. StringToHash is Static and needs no animator.
    if (Free("Animator"))
        LuaClass<Animator>("Animator")
            .Base("Behaviour")
            .Method<&Animator::SetTrigger>("SetTrigger")
            .Method<&Animator::ResetTrigger>("ResetTrigger")
            .Method<&Animator::SetFloat>("SetFloat")
            .Method<&Animator::GetFloat>("GetFloat")
            .Method<&Animator::SetBool>("SetBool")
            .Method<&Animator::GetBool>("GetBool")
            .Method<&Animator::SetInteger>("SetInteger")
            .Method<&Animator::GetInteger>("GetInteger")
            .Method<static_cast<void (Animator::*)(tressel::String*, int32_t, float)>(&Animator::Play)>("Play")
            .Method<&Animator::Update>("Update")
            .Static<&Animator::StringToHash>("StringToHash")
            .Commit();
    if (Free("Application"))
        LuaClass<Application>("Application")
            .Static<&Application::get_isPlaying>("get_isPlaying")
            .Static<&Application::get_isMobilePlatform>("get_isMobilePlatform")
            .Static<&Application::get_platform>("get_platform")
            .Static<&Application::get_loadedLevelName>("get_loadedLevelName")
            .Static<&Application::get_targetFrameRate>("get_targetFrameRate")
            .Static<&Application::set_targetFrameRate>("set_targetFrameRate")
            .Commit();
    // GetKey is fixed to the overload with an integer, so scripts pass a number and not a key's
    // name.
    if (Free("Input"))
        LuaClass<Input>("Input")
            .Static<&Input::get_touchCount>("get_touchCount")
            .Static<static_cast<bool (*)(int32_t)>(&Input::GetKey)>("GetKey")
            .Static<&Input::GetMouseButton>("GetMouseButton")
            .Commit();
    if (Free("Time"))
        LuaClass<Time>("Time")
            .Static<&Time::get_time>("get_time")
            .Static<&Time::get_deltaTime>("get_deltaTime")
            .Static<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime")
            .Static<&Time::get_timeScale>("get_timeScale")
            .Static<&Time::set_timeScale>("set_timeScale")
            .Static<&Time::get_frameCount>("get_frameCount")
            .Static<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup")
            .Commit();
    // The cast picks the Load that takes only a string. Its declared result is Object, so the call
    // carries no wanted type.
    if (Free("Resources"))
        LuaClass<Resources>("Resources")
            .Static<static_cast<Object* (*)(tressel::String*)>(&Resources::Load)>("Load")
            .Commit();
    if (Free("Profiler"))
        LuaClass<Profiler>("Profiler")
            .Static<&Profiler::GetTotalAllocatedMemory>("GetTotalAllocatedMemory")
            .Commit();
    if (Free("SystemInfo"))
        LuaClass<SystemInfo>("SystemInfo")
            .Static<&SystemInfo::get_operatingSystem>("get_operatingSystem")
            .Static<&SystemInfo::get_processorCount>("get_processorCount")
            .Static<&SystemInfo::get_systemMemorySize>("get_systemMemorySize")
            .Static<&SystemInfo::get_graphicsDeviceName>("get_graphicsDeviceName")
            .Static<&SystemInfo::get_deviceModel>("get_deviceModel")
            .Commit();
    // Like Renderer, Collider hangs under Component and therefore lists the enabled pair itself;
    // BoxCollider gets it from here.
    if (Free("Collider"))
        LuaClass<Collider>("Collider")
            .Base("Component")
            .Method<&Collider::get_enabled>("get_enabled")
            .Method<&Collider::set_enabled>("set_enabled")
            .Method<&Collider::get_isTrigger>("get_isTrigger")
            .Commit();
    if (Free("BoxCollider"))
        LuaClass<BoxCollider>("BoxCollider").Base("Collider").Commit();
    // RaycastHit is bound with void as its C++ type, so the chain has no receiver type to name
    // members of; Managed supplies the class instead, and the table's members come from that
    // class's metadata.
    if (Free("RaycastHit"))
        LuaClass<void>("RaycastHit").Managed(tressel::ClassOf<MovraEngine::RaycastHit>()).Commit();
}
} // namespace

void GameLibEngineMembers::AddEngineClassBindings()
{
    // Has to run first: the rendering, facade and audio functions name Object, Component or
    // Behaviour as bases and bind none of them. Those three groups do not use each other's classes
    // as bases.
    AddObjectClasses();
    AddRenderingClasses();
    AddFacadeClasses();
    AddAudioClassBindings();
    AddEffectClassBindings();
    AddTweenNodeBindings();
}
} // namespace Game
