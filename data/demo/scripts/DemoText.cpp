/*
 * Lays out one fixed rich text string through a managed text generator and logs the result, with
 * no drawing of its own. Start creates the generator and fills it, OnMouseDown only logs, and
 * OnDestroy disposes of what Start made. The generator is the one piece of state the three share.
 */
#include "data/demo/scripts/DemoText.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

namespace Demo
{
namespace
{
constexpr const char* kTextImage = "Game.dll";
constexpr const char* kDemoRichText = "<b>Movra</b> <color=#ffcc00>Demo</color>\n<i>text layout</i> with best fit";

void LogText(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoText : MovraEngine::MovraBehaviour
{
    MovraEngine::TextGenerator* generator;

    void Start()
    {
        using namespace MovraEngine;
        Font* font =
            AsInstance<Font>(Resources::GetBuiltinResource(TypeOfClass<Font>(), tressel::NewString("BuiltinFont.ttf")));
        generator = TextGenerator::New();
        TextLayoutSettings settings{};
        settings.font = font;
        settings.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.fontSize = 24;
        settings.lineSpacing = 1.0f;
        settings.richText = true;
        settings.scaleFactor = 1.0f;
        // With best fit on, the size comes from the range 10 to 40 set below, so the log asks the
        // generator for the size it used and does not repeat the 24 given above.
        settings.bestFit = true;
        settings.bestFitMinSize = 10;
        settings.bestFitMaxSize = 40;
        settings.updateBounds = true;
        settings.extents = Vector2(240.0f, 60.0f);
        // The counts are logged whether or not this succeeds; a false result only adds "(no
        // layout)" to the line.
        const bool made = generator->Populate(tressel::NewString(kDemoRichText), settings);
        LogText(FormatString("DemoText: %d characters, %d lines, size %d%s", generator->get_characterCount(),
                             generator->get_lineCount(), generator->get_fontSizeUsedForBestFit(),
                             made ? "" : " (no layout)"));
    }

    void OnMouseDown() { LogText("DemoText: logo tapped"); }

    void OnDestroy()
    {
        // The generator is still null if the object goes away before Start has run. Clearing the
        // field afterwards keeps a second call from disposing of it twice.
        if (generator != nullptr)
            generator->Dispose();
        generator = nullptr;
    }
};

tressel::ClassDef<DemoText, MovraEngine::MovraBehaviour> s_DemoText(kTextImage, "Demo", "DemoText",
                                                                    [](tressel::ClassBuilder<DemoText>& c) {
    c.Field("generator", &DemoText::generator, tressel::kFieldPrivate);
    c.Method<&DemoText::Start>("Start");
    c.Method<&DemoText::OnMouseDown>("OnMouseDown");
    c.Method<&DemoText::OnDestroy>("OnDestroy");
});
} // namespace
} // namespace Demo

void RegisterDemoText() { MovraEngine::RegisterMovraEngineText(); }
