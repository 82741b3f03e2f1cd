/*
 * Merges objects that draw with the same material into static batches, joins image bytes with
 * separate alpha bytes into one texture, and looks up a managed class by name. CombineByMaterial
 * first collects owner and material pairs, lets GroupByMaterial sort them, then builds one holder
 * object per group. TextureWithAlpha works through a temporary texture that it destroys on each
 * way out once it is made. FindType goes from the most specific lookup to the widest. The three
 * share no state.
 */
#include "game/app/SceneUtilEngine.h"

#include <string>
#include <vector>

#include "game/app/SceneUtil.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/StaticBatchCombiner.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game::SceneUtil
{
namespace
{
constexpr int32_t kFormatRGB24 = 3;
constexpr int32_t kFormatARGB32 = 5;
constexpr const char* kGameAssembly = "Game.dll";
} // namespace

// Changes the hierarchy: the objects of a combined group lose their old parent and end up under a
// holder below root. A null or destroyed root gives 0.
int32_t CombineByMaterial(MovraEngine::GameObject* root)
{
    if (root == nullptr || !MovraEngine::Object::IsAlive(root))
        return 0;
    auto* renderers = root->GetComponentsInChildren<MovraEngine::Renderer>(false);
    std::vector<std::pair<MovraEngine::GameObject*, const MovraEngine::Material*>> items;
    const int32_t count = renderers != nullptr ? static_cast<int32_t>(tressel::ArrayLength(renderers)) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::Renderer* renderer = renderers->Items()[i];
        if (renderer == nullptr)
            continue;
        // Effects stay apart: one with a play time is recycled or destroyed on its own, and
        // one whose level switch shows and hides its children needs them as they are.
        MovraEngine::GameObject* owner = renderer->get_gameObject();
        // The lifetime is looked for on the owner alone, the level switch on its children too.
        if (owner->GetComponent<Game::EffectLifetime>() != nullptr ||
            owner->GetComponentInChildren<Game::EffectLevelSwitch>() != nullptr)
            continue;
        // The material it draws with: an instance per renderer would make every group one.
        MovraEngine::Material* material = renderer->get_sharedMaterial();
        if (material == nullptr || !MovraEngine::Object::IsAlive(material))
            continue;
        items.emplace_back(owner, material);
    }
    // By identity: two materials that only share a name stay apart.
    const auto groups = GroupByMaterial(items);
    int32_t n = 0;
    for (const std::vector<MovraEngine::GameObject*>& group : groups)
    {
        // A single object has nothing to be combined with, so it stays where it was. Groups of 3,
        // 1 and 2 objects give Combined_0 and Combined_1, because n moves on only for a group that
        // was built.
        if (group.size() < 2)
            continue;
        MovraEngine::GameObject* holder =
            MovraEngine::GameObject::New((std::string(kCombinedPrefix) + std::to_string(n)).c_str());
        auto* first = group[0]->GetComponent<MovraEngine::Renderer>();
        MovraEngine::Material* shared = first->get_sharedMaterial();
        auto* array = tressel::NewArrayOf<MovraEngine::GameObject*>(tressel::ClassOf<MovraEngine::GameObject>(),
                                                                    static_cast<int32_t>(group.size()));
        for (size_t j = 0; j < group.size(); ++j)
        {
            // The members must be under the holder before Combine is called with it as the root.
            group[j]->get_transform()->set_parent(holder->get_transform());
            if (j > 0)
                group[j]->GetComponent<MovraEngine::Renderer>()->set_sharedMaterial(shared);
            array->Items()[j] = group[j];
        }
        MovraEngine::StaticBatchCombiner::Combine(array, holder);
        // The holder joins root only after its group is combined.
        holder->get_transform()->set_parent(root->get_transform());
        ++n;
    }
    return n;
}

// The image is decoded into a temporary texture, its pixels take their alpha from the second
// array, and the result is built from them with a format that has an alpha channel.
MovraEngine::Texture2D* TextureWithAlpha(tressel::ArrayOf<uint8_t>* image, tressel::ArrayOf<uint8_t>* alpha)
{
    if (image == nullptr || alpha == nullptr)
        return nullptr;
    auto* temporary = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
    temporary->Construct(0, 0, kFormatRGB24, false);
    if (!temporary->LoadImage(image))
    {
        MovraEngine::Object::DestroyImmediate(temporary);
        return nullptr;
    }
    tressel::ArrayOf<MovraEngine::Color32>* pixels = temporary->GetPixels32();
    // -1 stands for no pixels. It can't equal an array length, so even an empty alpha array is
    // turned down in that case.
    const int64_t pixelCount = pixels != nullptr ? tressel::ArrayLength(pixels) : -1;
    if (pixelCount != static_cast<int64_t>(tressel::ArrayLength(alpha)))
    {
        MovraEngine::Object::DestroyImmediate(temporary);
        return nullptr;
    }
    for (int64_t i = 0; i < pixelCount; ++i)
        pixels->Items()[i].a = alpha->Items()[i];
    auto* result = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
    // Width and height are read from the temporary after LoadImage, so it must live until this
    // point.
    result->Construct(temporary->get_width(), temporary->get_height(), kFormatARGB32, false);
    result->SetPixels32(pixels);
    result->Apply();
    MovraEngine::Object::DestroyImmediate(temporary);
    return result;
}

// The order decides which class wins when several share a name: the game's own assembly comes
// before the others.
tressel::Class* FindType(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // A comma means the name already carries its assembly. Otherwise "Game.Hero" is first tried as
    // "Game.Hero, Game.dll".
    if (name.find(',') == std::string::npos)
        if (tressel::Class* klass = tressel::FindClassByTypeName((name + ", " + kGameAssembly).c_str()))
            return klass;
    if (tressel::Class* klass = tressel::FindClassByTypeName(name.c_str()))
        return klass;
    // Splits at the last dot: "Game.UI.Panel" gives namespace "Game.UI" and class "Panel". Without
    // a dot the namespace is empty.
    const size_t dot = name.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::string simpleName = dot == std::string::npos ? name : name.substr(dot + 1);
    for (tressel::Image* image : tressel::LoadedImages())
    {
        if (image == nullptr)
            continue;
        if (tressel::Class* klass = tressel::ClassFromName(image, nameSpace.c_str(), simpleName.c_str()))
            return klass;
        // Compares the whole requested name with simple class names, so "Panel" is found here
        // whatever its namespace.
        for (tressel::Class* klass : image->classes)
            if (klass != nullptr && name == tressel::ClassName(klass))
                return klass;
    }
    return nullptr;
}
} // namespace Game::SceneUtil
