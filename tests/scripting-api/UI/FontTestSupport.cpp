/*
 * Makes fonts in native code with hand-set metrics, hands out their managed wrappers and keeps the
 * native pointers in one static list. DestroyFixtureFonts walks that list, so a font from
 * MakeFixtureFont must not be used after it. The class registration is queued separately and has
 * to come before the run time starts.
 */
#include "tests/scripting-api/UI/FontTestSupport.h"

#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Text/TextBindings.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace UITests
{
namespace
{
// Referenced so that the text bodies' unit stays in the program.
[[maybe_unused]] void (*const g_KeepTextBindings)() = &RegisterTextBindings;

std::vector<::Font*>& MadeFonts()
{
    static std::vector<::Font*> made;
    return made;
}
} // namespace

MovraEngine::Font* MakeFixtureFont(int size, bool dynamic)
{
    auto* native = static_cast<::Font*>(ProduceObject(::Font::kClassId, 0, 40, kCreateObjectDefault));
    native->SetDefaultValues();
    native->SetFontSize(size);
    native->SetLineSpacingField(12.0f);
    native->SetAscent(8.0f);
    for (int c = 'a'; c <= 'z'; ++c)
        native->AddCharacterInfo(Rectf(0.25f, 0.5f, 0.125f, 0.0625f), Rectf(0.0f, -1.0f, 5.0f, -9.0f), c, false, size,
                                 0, 5.0f);
    native->AddCharacterInfo(Rectf(), Rectf(0.0f, 0.0f, 3.0f, 0.0f), ' ', false, size, 0, 3.0f);
    // Runs once all 27 characters are in, the 26 letters and the space.
    native->RebuildCharacterLookup();
    if (dynamic)
        native->SetConvertCase(-2);
    MadeFonts().push_back(native);
    return static_cast<MovraEngine::Font*>(GetScriptingWrapper(native));
}

void DestroyFixtureFonts()
{
    for (::Font* font : MadeFonts())
        DestroyObjectNoChecks(font);
    // Without this, a second call would destroy the same fonts again.
    MadeFonts().clear();
}

void RegisterFixtureFontClass() { EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterFontClass); }
} // namespace UITests
