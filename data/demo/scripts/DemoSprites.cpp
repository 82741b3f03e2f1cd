#include "data/demo/scripts/DemoSprites.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kSpritesImage = "Game.dll";

void LogSprites(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

MovraEngine::SpriteRenderer* SpriteRendererNamed(const char* name)
{
    MovraEngine::GameObject* holder = MovraEngine::GameObject::Find(tressel::NewString(name));
    return holder != nullptr ? holder->GetComponent<MovraEngine::SpriteRenderer>() : nullptr;
}

std::string FourText(const MovraEngine::Vector4& v)
{
    return FormatString("(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(v.x), static_cast<double>(v.y),
                        static_cast<double>(v.z), static_cast<double>(v.w));
}

struct DemoSprites : MovraEngine::MovraBehaviour
{
    void Start()
    {
        using namespace MovraEngine;
        SpriteRenderer* shield = SpriteRendererNamed("DemoShield");
        Sprite* sprite = MovraEngine::Object::op_Implicit(shield) ? shield->get_sprite() : nullptr;
        if (!MovraEngine::Object::op_Implicit(sprite))
        {
            LogSprites("DemoSprites found no shield sprite");
            return;
        }
        const Vector2 minimum = Sprites::DataUtility::GetMinSize(sprite);
        LogSprites(FormatString("DemoSprites shield: outer UV %s, inner UV %s, padding %s, minimum size (%.0f, %.0f)",
                                FourText(Sprites::DataUtility::GetOuterUV(sprite)).c_str(),
                                FourText(Sprites::DataUtility::GetInnerUV(sprite)).c_str(),
                                FourText(Sprites::DataUtility::GetPadding(sprite)).c_str(),
                                static_cast<double>(minimum.x), static_cast<double>(minimum.y)));

        // The gem comes from the same atlas texture: the row still draws as one batch.
        SpriteRenderer* coin = SpriteRendererNamed("DemoCoin05");
        SpriteRenderer* gem = SpriteRendererNamed("DemoCoin11");
        if (!MovraEngine::Object::op_Implicit(coin) || !MovraEngine::Object::op_Implicit(gem))
        {
            LogSprites("DemoSprites found no coin row");
            return;
        }
        coin->set_sprite(gem->get_sprite());
        LogSprites("DemoSprites DemoCoin05 now shows " + tressel::StringToUtf8(coin->get_sprite()->get_name()));

        // The label's text mesh lays its text out in the built-in font: its renderer draws
        // with that font's material (and so its texture).
        GameObject* label = GameObject::Find(tressel::NewString("DemoLabel"));
        Renderer* renderer = label != nullptr ? label->GetComponent<Renderer>() : nullptr;
        Font* font = AsInstance<Font>(Resources::GetBuiltinResource(TypeOfClass<Font>(), tressel::NewString("BuiltinFont.ttf")));
        if (!MovraEngine::Object::op_Implicit(renderer) || !MovraEngine::Object::op_Implicit(font))
        {
            LogSprites("DemoSprites found no label or no built-in font");
            return;
        }
        renderer->set_sharedMaterial(font->get_material());
        LogSprites("DemoSprites DemoLabel draws with the material of " + tressel::StringToUtf8(font->get_name()));
    }
};

// A region's caption in the level: a text mesh whose renderer starts without a material (the
// data cannot name the built-in font's material, which only the font holds at run time), so
// it would draw with the error shader. On start it takes the built-in font's material, whose
// texture holds the glyphs the text mesh lays out.
struct DemoCaption : MovraEngine::MovraBehaviour
{
    void Start()
    {
        auto* renderer = get_gameObject()->GetComponent<MovraEngine::Renderer>();
        auto* font = MovraEngine::AsInstance<MovraEngine::Font>(MovraEngine::Resources::GetBuiltinResource(
            MovraEngine::TypeOfClass<MovraEngine::Font>(), tressel::NewString("BuiltinFont.ttf")));
        if (!MovraEngine::Object::op_Implicit(renderer) || !MovraEngine::Object::op_Implicit(font))
        {
            LogSprites("DemoCaption " + tressel::StringToUtf8(get_gameObject()->get_name()) +
                       " found no renderer or no built-in font");
            return;
        }
        renderer->set_sharedMaterial(font->get_material());
    }
};

tressel::ClassDef<DemoCaption, MovraEngine::MovraBehaviour> s_DemoCaption(
    kSpritesImage, "Demo", "DemoCaption",
    [](tressel::ClassBuilder<DemoCaption>& c) { c.Method<&DemoCaption::Start>("Start"); });

tressel::ClassDef<DemoSprites, MovraEngine::MovraBehaviour> s_DemoSprites(
    kSpritesImage, "Demo", "DemoSprites",
    [](tressel::ClassBuilder<DemoSprites>& c) { c.Method<&DemoSprites::Start>("Start"); });
} // namespace
} // namespace Demo

void RegisterDemoSprites() {}
