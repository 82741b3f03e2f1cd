#pragma once
// The classes the scripts are promised by name: the engine classes, the UI kit's and the game's
// own. The running game binds every one of them (and more); the Lua library binds a few itself.
#include <array>

namespace LuaTest
{
inline constexpr std::array<const char*, 60> kExposedClasses = {
    // Engine classes.
    "Animation", "AnimationClip", "AnimationEvent", "AnimationState", "Animator", "Application", "AudioClip",
    "AudioSource", "Behaviour", "Bounds", "BoxCollider", "Camera", "Collider", "Color", "Component", "GameObject",
    "Input", "LineRenderer", "Material", "Mesh", "Object", "ParticleSystemRenderer", "QualitySettings", "Quaternion",
    "RaycastHit", "RenderSettings", "RenderTexture", "Renderer", "Resources", "Screen", "Shader",
    "SkinnedMeshRenderer", "SpriteRenderer", "SystemInfo", "TextAsset", "Texture", "Texture2D", "Time", "Transform",
    "iPhone",
    // The UI kit.
    "UIWidget", "UILabel", "UISprite", "UIPanel", "UIAtlas", "UIFont", "UIProgressBar", "UICamera", "UIRoot",
    "SpringPanel", "TweenColor", "TweenPosition", "TweenScale", "UIRealTimeClock",
    // The game.
    "SoundManager", "VoiceMessage", "GameFiles", "NetProtocol", "Octets", "OctetsStream",
};
} // namespace LuaTest
