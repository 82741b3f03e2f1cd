/*
 * Takes the UI toolkit through a fixed series of steps and logs what each one yields. Start does
 * the one-off work: text lookups, the language switch, a save and read-back, the rich-text notice
 * and the hooking up of tweens. Update then counts its own calls and fires single events at set
 * counts. The time stop spans two updates, which share the saved time scale, so both must run for
 * game time to go on. Finished tweens come back into the script by method name, so the names in
 * the registration at the end are part of the wiring.
 */
#include "data/demo/scripts/DemoUI.h"
#include "data/demo/scripts/DemoUIEvents.h"

#include <string>

#include "base/FormatString.h"
#include "base/UnicodeText.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/sprites/UI2DSprite.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kUIImage = "Game.dll";
// One name serves the first-run test, the save and the read-back in Start, so the file written by
// one run is what the next run's test finds.
constexpr const char* kUIFile = "demo-ui.txt";
// The frame whose update stops game time; the next one logs the clock and restores it.
constexpr int32_t kPauseFrame = 20;
// The frame at which the HUD's sprite atlas is replaced by its half-resolution copy.
constexpr int32_t kAtlasSwapFrame = 100;

void LogUI(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// The language passed in is only a label for the log line. The texts come from whatever language
// the table has current, so a caller sets the language first and logs afterwards.
void LogLookups(const std::string& language)
{
    LogUI("DemoUI: [" + language + "] " + XUI::Localization::Get("Demo Title") + " / " +
          XUI::Localization::Get("Greeting") + " / " + XUI::Localization::Get("Farewell"));
}

// The notice (resource "notice", data/demo/text/notice.rt) laid out at width 400 through the
// current rich-text device: its size and where its link to the shop lies.
void LogRichNotice()
{
    MovraEngine::Object* loaded =
        MovraEngine::Resources::Load(tressel::NewString("notice"), MovraEngine::TypeOfClass<MovraEngine::TextAsset>());
    auto* asset = MovraEngine::AsInstance<MovraEngine::TextAsset>(loaded);
    // A missing asset and an asset without bytes both end as null here, so one error line covers
    // the two cases.
    tressel::ArrayOf<uint8_t>* bytes = MovraEngine::Object::op_Implicit(asset) ? asset->get_bytes() : nullptr;
    if (bytes == nullptr)
    {
        MovraEngine::Debug::LogError(tressel::NewString("DemoUI: no rich-text notice"));
        return;
    }
    // The array's length is passed along, so the markup needs no terminating zero.
    const std::u16string markup =
        Utf8ToUtf16(reinterpret_cast<const char*>(bytes->Items()), static_cast<size_t>(bytes->length));
    // Taken only after the early return above, so each document taken here reaches the Dispose at
    // the end.
    MarkupEngine::RichTextDocument* document = MarkupEngine::RichTextSettings::TakeDocument();
    document->Compile(markup, 400, false, false);
    std::string shop = "none";
    // The loops run to the end, but the test against "none" lets only the first match in line
    // order write the position. A link cut into several chunks is therefore reported by its first
    // chunk.
    for (const MarkupEngine::LayoutLine* line : document->Compiler()->Lines())
        for (const MarkupEngine::DrawChunk* chunk : line->Chunks())
        {
            const MarkupEngine::LinkInfo* link = document->Compiler()->LinkOf(chunk);
            if (shop == "none" && link != nullptr && link->target == u"shop")
                shop = FormatString("%d, %d", chunk->x, chunk->y);
        }
    LogUI(FormatString("rich text: %d lines, %d x %d, link shop at %s",
                       static_cast<int>(document->Compiler()->Lines().size()), document->CompiledWidth(),
                       document->CompiledHeight(), shop.c_str()));
    // Comes last because the lines, chunks and sizes above are all read through the document.
    document->Dispose();
}

struct DemoUI : MovraEngine::MovraBehaviour
{
    // Counts this script's own updates, not the engine's frames. It is raised before the tests in
    // Update, so the first update is number 1, given that the field starts at zero.
    int32_t frames;
    // Holds a meaningful value only from the update that stops the time to the next one, which
    // puts it back.
    float savedTimeScale;

    void Start()
    {
        // The clock starts sampling now, so it has a step when the game time stops.
        XUI::UIRealTimeClock::get_time();
        // Read before any switch, since both the choice of the second language and the way back on
        // a later run depend on it.
        const std::string first = XUI::Localization::get_language();
        std::string known;
        // The separator goes in front of each name but the first, so two languages give "A, B"
        // with no trailing comma.
        for (const std::string& language : XUI::Localization::get_knownLanguages())
            known += (known.empty() ? "" : ", ") + language;
        LogUI("DemoUI: starting in " + first + " (known: " + known + ")");
        LogLookups(first);
        // The demo's own note tells a first run from a later one: a first run chooses the other
        // language and stores it; a later run shows the other language's texts, then goes back
        // to the stored one, so the choice survives restarts instead of flipping on each run.
        const bool firstRun = XUI::XUITools::Load(tressel::NewString(kUIFile)) == nullptr;
        // Anything other than English leads to English, so the demo swaps between two languages
        // even if the table knows more.
        const std::string second = first == "English" ? "Deutsch" : "English";
        XUI::Localization::set_language(second);
        LogLookups(XUI::Localization::get_language());
        if (!firstRun)
            XUI::Localization::set_language(first);

        // Built after the possible switch back, so it names the language that stays in force. With
        // "Deutsch" the note is "language=Deutsch", 9 + 7 = 16 bytes, and a full round trip logs
        // 16 bytes loaded.
        const std::string note = "language=" + XUI::Localization::get_language();
        auto* bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(note.size()));
        for (size_t i = 0; i < note.size(); ++i)
            bytes->Items()[i] = static_cast<uint8_t>(note[i]);
        const bool saved = XUI::XUITools::Save(tressel::NewString(kUIFile), bytes);
        tressel::ArrayOf<uint8_t>* loaded = XUI::XUITools::Load(tressel::NewString(kUIFile));
        // The bytes carry no terminator, so the string takes its length from the array. When
        // nothing could be loaded the text is empty and the log shows -1 bytes, which keeps that
        // case apart from a file of length 0.
        const std::string back = loaded ? std::string(reinterpret_cast<char*>(loaded->Items()), loaded->length) : "";
        LogUI(FormatString("DemoUI: saved %s, loaded %d bytes (%s)", saved ? "true" : "false",
                           loaded ? static_cast<int>(loaded->length) : -1, back.c_str()));
        LogRichNotice();
        StartUIEventLog();
        WatchTweens();
        TintHudCross();
    }

    // The HUD's tight cross: its quads from the tight data, the top arm (group 1) gold.
    static void TintHudCross()
    {
        auto* cross = MovraEngine::GameObject::Find(tressel::NewString("HUDSpriteCross"));
        // A missing object and a missing component both give null here, and the tint is then
        // skipped without a log line.
        auto* tight = MovraEngine::Object::op_Implicit(cross) ? cross->GetComponent<XUI::UI2DSpriteTight>() : nullptr;
        if (!MovraEngine::Object::op_Implicit(tight))
            return;
        // The group coloured next belongs to this data, so the load goes first.
        tight->LoadTightData();
        tight->SetGroupColor(1, MovraEngine::Color(1.0f, 0.75f, 0.1f, 1.0f));
    }

    // Every sprite drawing from the HUD atlas refreshes when the half-resolution copy replaces it.
    static void SwapHudAtlas()
    {
        auto* full = MovraEngine::GameObject::Find(tressel::NewString("HudAtlas"));
        auto* half = MovraEngine::GameObject::Find(tressel::NewString("HudAtlasHalf"));
        // Both atlas objects are needed. With either one absent the HUD keeps its present atlas
        // and nothing is logged.
        if (!MovraEngine::Object::op_Implicit(full) || !MovraEngine::Object::op_Implicit(half))
            return;
        XUI::UIAtlas* atlas = full->GetComponent<XUI::UIAtlas>();
        atlas->set_replacement(half->GetComponent<XUI::UIAtlas>());
        tressel::ArrayOf<MovraEngine::Object*>* sprites =
            MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<XUI::UISprite>());
        int refreshed = 0;
        for (uint32_t i = 0; sprites != nullptr && i < sprites->length; ++i)
        {
            // The cast needs no check because the array was asked for by this very type.
            auto* sprite = static_cast<XUI::UISprite*>(sprites->Items()[i]);
            // A sprite counts when its atlas is related to the replaced one and its mSpriteSet
            // flag is down. The count is taken in the same call as the replacement, before a later
            // update can raise the flag again.
            if (XUI::UIAtlas::AreRelated(sprite->get_atlas(), atlas) && !sprite->mSpriteSet)
                ++refreshed;
        }
        LogUI(FormatString("DemoUI: HUD atlas replaced by its half-resolution copy (pixel size %g), %d sprites refreshed",
                           static_cast<double>(atlas->get_pixelSize()), refreshed));
    }

    // Every tween of the scene reports its finish here, and the demo light turns warm.
    void WatchTweens()
    {
        // The light's tween is started before the search below so that it can be found and report
        // its finish too.
        auto* light = MovraEngine::GameObject::Find(tressel::NewString("Light"));
        if (MovraEngine::Object::op_Implicit(light))
            XUI::TweenColor::StartOn(light, 2.0f, MovraEngine::Color(1.0f, 0.55f, 0.2f, 1.0f));
        tressel::ArrayOf<MovraEngine::Object*>* tweens =
            MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<XUI::UITweener>());
        for (uint32_t i = 0; tweens != nullptr && i < tweens->length; ++i)
        {
            auto* tween = static_cast<XUI::UITweener*>(tweens->Items()[i]);
            // This replaces any receiver and message the tween had. It reaches only the tweens
            // found at this moment; one created later reports elsewhere or not at all.
            tween->finishReceiver = get_gameObject();
            tween->finishMessage = tressel::NewString("OnTweenFinished");
        }
    }

    // Reached through the message name set in WatchTweens. The argument arrives as a plain object,
    // and one that is not a tween is ignored.
    void OnTweenFinished(tressel::Object* finished)
    {
        auto* tween = MovraEngine::AsInstance<XUI::UITweener>(finished);
        if (tween == nullptr)
            return;
        const std::string type = XUI::XUITools::ShortTypeName(tween);
        LogUI("DemoUI: " + type + " on " + tressel::StringToUtf8(tween->get_gameObject()->get_name()) + " finished");
    }

    // The first UI root's layout height and pixel-size adjustment for this screen.
    static void LogRoot()
    {
        XUI::GrowList<XUI::UIRoot*>* roots = XUI::UIRoot::Roots();
        // With no root registered there is nothing to measure, so the log line is left out.
        if (roots->count == 0)
            return;
        XUI::UIRoot* root = roots->items->Items()[0];
        LogUI(FormatString("DemoUI: root layout height %d, pixel-size adjustment %g on %dx%d",
                           root->get_layoutHeight(), static_cast<double>(root->get_pixelSizeAdjustment()),
                           MovraEngine::Screen::get_width(), MovraEngine::Screen::get_height()));
    }

    void Update()
    {
        ++frames;
        // The roots have started (and scaled themselves) by the second frame.
        if (frames == 2)
            LogRoot();
        // Compared for equality, as are the other steps, so each happens once as the count passes
        // its number.
        if (frames == kAtlasSwapFrame)
            SwapHudAtlas();
        if (frames == kPauseFrame)
        {
            // The present scale is kept instead of assuming 1, so a game already running slow or
            // fast goes back to its own speed.
            savedTimeScale = MovraEngine::Time::get_timeScale();
            MovraEngine::Time::set_timeScale(0.0f);
        }
        else if (frames == kPauseFrame + 1)
        {
            // Logged before the restore so that the scale still reads 0. The real-time step should
            // go on while the game step stands still.
            LogUI(FormatString("DemoUI: real-time step %.4f s at time scale %.0f (game step %.4f s)",
                               static_cast<double>(XUI::UIRealTimeClock::get_deltaTime()),
                               static_cast<double>(MovraEngine::Time::get_timeScale()),
                               static_cast<double>(MovraEngine::Time::get_deltaTime())));
            MovraEngine::Time::set_timeScale(savedTimeScale);
        }
    }
};

// The strings are the names under which the run time finds the members. "OnTweenFinished" must
// stay the same as the message text set in WatchTweens.
tressel::ClassDef<DemoUI, MovraEngine::MovraBehaviour> s_DemoUI(kUIImage, "Demo", "DemoUI",
                                                                [](tressel::ClassBuilder<DemoUI>& c)
                                                                {
                                                                    c.Field("frames", &DemoUI::frames,
                                                                            tressel::kFieldPrivate);
                                                                    c.Field("savedTimeScale", &DemoUI::savedTimeScale,
                                                                            tressel::kFieldPrivate);
                                                                    c.Method<&DemoUI::Start>("Start");
                                                                    c.Method<&DemoUI::Update>("Update");
                                                                    c.Method<&DemoUI::OnTweenFinished>(
                                                                        "OnTweenFinished");
                                                                });
} // namespace
} // namespace Demo

// Naming the static object does no work at run time. It ties this source file to the caller, so
// the linker keeps the file and the registration that its static object performs.
void RegisterDemoUI()
{
    XUI::RegisterToolkitClasses();
    (void)Demo::s_DemoUI;
}
