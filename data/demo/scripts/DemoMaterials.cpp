#include "data/demo/scripts/DemoMaterials.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kMaterialsImage = "Game.dll";

void LogMaterials(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

std::string MaterialsText(tressel::String* text) { return text != nullptr ? tressel::StringToUtf8(text) : std::string(); }

struct DemoMaterials : MovraEngine::MovraBehaviour
{
    int32_t frames;

    void Start()
    {
        using namespace MovraEngine;
        Shader* shader = Shader::Find(tressel::NewString("Diffuse"));
        if (!MovraEngine::Object::op_Implicit(shader))
        {
            LogMaterials("DemoMaterials found no \"Diffuse\" shader");
            return;
        }
        Material* material = Material::New(shader);
        material->set_name(tressel::NewString("DemoMaterialsTint"));
        material->SetColor(tressel::NewString("_Color"), Color(0.2f, 0.6f, 0.9f, 0.5f));
        // A float the shader does not declare lives in the material's sheet until a rebuild.
        material->SetFloat(tressel::NewString("_Shininess"), 0.7f);
        material->EnableKeyword(tressel::NewString("DEMO_GLOW"));

        const Color color = material->GetColor(tressel::NewString("_Color"));
        const float shininess = material->GetFloat(tressel::NewString("_Shininess"));
        std::string keywords;
        tressel::ArrayOf<tressel::String*>* list = material->get_shaderKeywords();
        for (uint32_t i = 0; list != nullptr && i < list->length; ++i)
            keywords += (i ? "," : "") + MaterialsText((*list)[static_cast<int32_t>(i)]);
        LogMaterials(FormatString("DemoMaterials %s with shader %s: colour (%.2f, %.2f, %.2f, %.2f), _Shininess %.2f, "
                                  "keywords %s, passes %d, queue %d",
                                  MaterialsText(material->get_name()).c_str(),
                                  MaterialsText(material->get_shader()->get_name()).c_str(), static_cast<double>(color.r),
                                  static_cast<double>(color.g), static_cast<double>(color.b),
                                  static_cast<double>(color.a), static_cast<double>(shininess), keywords.c_str(),
                                  material->get_passCount(), material->get_renderQueue()));
    }

    // Compiles every variant once instead of at its first draw, and logs how many it made: once
    // the first picture is shown (the player's loop runs twice before its first present), so that
    // start-up does not wait for variants that picture does not draw.
    void Update()
    {
        if (++frames == 3)
            MovraEngine::Shader::WarmupAllShaders();
    }
};

tressel::ClassDef<DemoMaterials, MovraEngine::MovraBehaviour> s_DemoMaterials(
    kMaterialsImage, "Demo", "DemoMaterials",
    [](tressel::ClassBuilder<DemoMaterials>& c)
    {
        c.Field("frames", &DemoMaterials::frames, tressel::kFieldPrivate);
        c.Method<&DemoMaterials::Start>("Start");
        c.Method<&DemoMaterials::Update>("Update");
    });
} // namespace
} // namespace Demo

void RegisterDemoMaterials() {}
