/*
 * Shows two effects: a timed colour pulse on the player and a second drawing of one box in a flat
 * colour. The pulse is built in code as curves in an animation clip, wrapped in a material clip
 * and handed to the player's MaterialAnimator; LogTint later reads the result from the body's
 * material. The box is set up once in Awake, after which the OverlayCamera component does the
 * work. Objects are found by name, and a missing one leads to a log line and no effect.
 */
#include "data/demo/scripts/DemoEffects.h"

#include <string>

#include "base/FormatString.h"
#include "game/app/effects/MaterialAnimator.h"
#include "game/app/effects/OverlayCamera.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr int32_t kPulseFrame = 240;
// Length in seconds, while the start and the log points count frames. At 30 frames a second the
// peak, 2 s in, falls 60 frames after the start and the end 120 after it; at another rate the
// logged frames catch other moments of the pulse.
constexpr float kPulseSeconds = 4.0f;
// The frames whose tint is logged: before, in the middle of and after the pulse.
constexpr int32_t kLogFrames[] = {kPulseFrame - 1, kPulseFrame + 60, kPulseFrame + 121};

void LogEffects(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Curve from rest to peak at half time and back, with zero slopes at the keys so that it eases in
// and out. Pulse(1, 0.15) is 1 at 0 s, 0.15 at 2 s and 1 at 4 s; equal arguments give a constant.
MovraEngine::AnimationCurve* Pulse(float rest, float peak)
{
    using MovraEngine::Keyframe;
    auto* keys = tressel::NewArrayOf<Keyframe>(tressel::ClassOf<Keyframe>(), 3);
    keys->Items()[0] = Keyframe{0.0f, rest, 0.0f, 0.0f};
    keys->Items()[1] = Keyframe{kPulseSeconds / 2, peak, 0.0f, 0.0f};
    keys->Items()[2] = Keyframe{kPulseSeconds, rest, 0.0f, 0.0f};
    return MovraEngine::AnimationCurve::New(keys);
}

struct DemoEffects : MovraEngine::MovraBehaviour
{
    void Update()
    {
        using namespace MovraEngine;
        const int32_t frame = Time::get_frameCount();
        // An equality test, so the pulse starts once, at that frame; a script enabled later does
        // not start it.
        if (frame == kPulseFrame)
            StartPulse();
        for (int32_t logged : kLogFrames)
            if (frame == logged)
                LogTint(frame);
    }

    static void StartPulse()
    {
        using namespace MovraEngine;
        GameObject* holder = GameObject::Find(tressel::NewString("PlayerEffects"));
        auto* animator = holder != nullptr ? holder->GetComponent<Game::MaterialAnimator>() : nullptr;
        if (animator == nullptr)
        {
            LogEffects("DemoEffects: the Player's material animator is missing");
            return;
        }
        AnimationClip* clip = AnimationClip::New();
        tressel::TypeObject* params = TypeOfClass<Game::MaterialAnimParams>();
        // Red and alpha stay at 1 while green and blue fall, so the tint goes from white to (1,
        // 0.15, 0.1, 1), a strong red, and back. The constant curves are there so that all four
        // channels are given a value.
        clip->SetCurve(tressel::NewString(""), params, tressel::NewString("colorValue1.r"), Pulse(1.0f, 1.0f));
        clip->SetCurve(tressel::NewString(""), params, tressel::NewString("colorValue1.g"), Pulse(1.0f, 0.15f));
        clip->SetCurve(tressel::NewString(""), params, tressel::NewString("colorValue1.b"), Pulse(1.0f, 0.1f));
        clip->SetCurve(tressel::NewString(""), params, tressel::NewString("colorValue1.a"), Pulse(1.0f, 1.0f));
        auto* effect = ScriptableObject::CreateInstance<Game::MaterialAnimClip>();
        effect->set_name(tressel::NewString("PlayerFlash"));
        effect->mode = Game::MaterialAnimClip::kExclusive;
        effect->clip = clip;
        // The two arrays run in step: entry 0 names the shader property and its flag marks it as a
        // colour. They need the same length.
        effect->names = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(), 1);
        // A managed reference is stored through the helper, while the plain bool below is written
        // straight into its array.
        tressel::SetArrayElementRef(effect->names, 0, tressel::NewString("_AnimColor1"));
        effect->isColor = tressel::NewArrayOf<bool>(tressel::ClassOf<bool>(), 1);
        effect->isColor->Items()[0] = true;
        // Comes last, when the clip, the names and the flags are in place.
        animator->Play(effect);
    }

    static void LogTint(int32_t frame)
    {
        using namespace MovraEngine;
        GameObject* body = GameObject::Find(tressel::NewString("PlayerBody"));
        // The lookup by name returns a general component; the cast holds because a MeshRenderer is
        // a Renderer.
        auto* renderer = body != nullptr ? static_cast<Renderer*>(body->GetComponentByName(tressel::NewString("MeshRenderer")))
                                         : nullptr;
        Material* material = renderer != nullptr ? renderer->get_sharedMaterial() : nullptr;
        if (material == nullptr)
        {
            LogEffects("DemoEffects: the player's body has no material");
            return;
        }
        // Reads the property the pulse drives, so near the peak the log should be close to 1.00
        // 0.15 0.10 1.00.
        const Color tint = material->GetColor(tressel::NewString("_AnimColor1"));
        LogEffects(FormatString("DemoEffects: frame %d player tint %.2f %.2f %.2f %.2f", frame, static_cast<double>(tint.r),
                                static_cast<double>(tint.g), static_cast<double>(tint.b), static_cast<double>(tint.a)));
    }
};

// The level's "Highlight" layer: the overlay camera draws it again over the main camera's image.
constexpr int32_t kHighlightLayer = 8;

// Puts DemoBox1 on the highlight layer and an OverlayCamera on the main camera whose second,
// disabled camera draws that layer again in the flat "Hidden/DemoHighlight" shader.
struct DemoOverlay : MovraEngine::MovraBehaviour
{
    void Awake()
    {
        using namespace MovraEngine;
        GameObject* main = GameObject::Find(tressel::NewString("Main Camera"));
        GameObject* box = GameObject::Find(tressel::NewString("DemoBox1"));
        Shader* flat = Shader::Find(tressel::NewString("Hidden/DemoHighlight"));
        // All three are tested before the first change, so a failure leaves the box on its old
        // layer and adds no camera.
        if (!Object::op_Implicit(main) || !Object::op_Implicit(box) || !Object::op_Implicit(flat))
        {
            LogEffects("DemoOverlay: the main camera, DemoBox1 or the highlight shader is missing");
            return;
        }
        box->set_layer(kHighlightLayer);
        Camera* overlay = GameObject::New("Overlay Camera")->AddComponent<Camera>();
        // Disabled so that it does not render by itself; it serves the OverlayCamera component,
        // which receives it below.
        overlay->set_enabled(false);
        auto* passes = main->AddComponent<Game::OverlayCamera>();
        passes->replacementShader = flat;
        // Masks hold one bit per layer, so layer 8 becomes 1 << 8 = 256. The zero in the other
        // mask selects no layer.
        passes->replacementMask = 1 << kHighlightLayer;
        passes->normalMask = 0;
        passes->overlayCamera = overlay;
        LogEffects("DemoOverlay: DemoBox1 is drawn again in the highlight colour");
    }
};

tressel::ClassDef<DemoOverlay, MovraEngine::MovraBehaviour> s_DemoOverlay("Game.dll", "Demo", "DemoOverlay",
                                                                          [](tressel::ClassBuilder<DemoOverlay>& c) {
    c.Method<&DemoOverlay::Awake>("Awake");
});

tressel::ClassDef<DemoEffects, MovraEngine::MovraBehaviour> s_DemoEffects("Game.dll", "Demo", "DemoEffects",
                                                                          [](tressel::ClassBuilder<DemoEffects>& c) {
    c.Method<&DemoEffects::Update>("Update");
});
} // namespace
} // namespace Demo

// Besides keeping this unit linked, it registers the two Game components used above, which
// StartPulse looks up and DemoOverlay adds.
void RegisterDemoEffects()
{
    Game::RegisterMaterialAnimator();
    Game::RegisterOverlayCamera();
}
