/*
 * Installs a name lookup for the rich-text kit in Awake, then in Start lays out a notice, scrolls
 * it and starts two HUD texts. The lookup is a static hook, so it serves the whole kit and not
 * just this view, and it has to be in place before the first layout. After the layout the compiled
 * size decides the scroll, and the compiled lines are searched for the shop link, whose place in
 * the frame is logged. The digits and the popup are independent of the notice: they start even
 * when it could not be shown.
 */
#include "data/demo/scripts/DemoHudNotice.h"

#include <string>

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/LayoutLine.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/ui-glue/hud/FloatingTextTiming.h"
#include "game/ui-glue/hud/PopupText.h"
#include "game/ui-glue/hud/SpriteNumberText.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
// The height of the notice that fits its clip (the view is scaled to it), and the frame's
// centre the HUD roots sit on.
constexpr float kNoticeVisibleHeight = 92.0f;
// Half of a frame 1136 wide and 640 high; the logged link position is counted from here.
constexpr float kHudCentreX = 568.0f;
constexpr float kHudCentreY = 320.0f;
// Scene objects the kit's faces resolve to are named "RichFace <face>".
constexpr const char* kFaceObjectPrefix = "RichFace ";

void NoticeLog(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoHudNotice : MovraEngine::MovraBehaviour
{
    // Nothing in this class assigns these two. They are handed to the popup as they are, so they
    // have to be filled from outside through the names registered below.
    MovraEngine::Material* popupMaterial;
    MovraEngine::TextAsset* popupDescriptor;

    void Awake()
    {
        // Before any script lays rich text out: the scene's faces and atlases by name, then
        // the kit's asset loader.
        MarkupEngine::RichTextSettings::objectFinder = [](const std::u16string& name) -> void*
        {
            // The name arrives as UTF-16 and the scene lookup takes UTF-8. A name "title" is tried
            // as "RichFace title" first and then as plain "title", so a face object wins over
            // another object that happens to carry the bare name.
            const std::string text = MarkupEngine::RichUtf8(name);
            for (const std::string& candidate : {kFaceObjectPrefix + text, text})
            {
                MovraEngine::GameObject* found = MovraEngine::GameObject::Find(tressel::NewString(candidate.c_str()));
                if (MovraEngine::Object::op_Implicit(found))
                    return found;
            }
            // Names that match no scene object still reach the kit's own loader, which this hook
            // would otherwise cut off.
            return XUI::XUIHTMLEntry::LoadObject(name);
        };
    }

    void Start()
    {
        ShowNotice();
        StartDigitsAndPopup();
    }

    void ShowNotice()
    {
        auto* view = get_gameObject()->GetComponent<XUI::XUIHTML>();
        auto* asset = MovraEngine::AsInstance<MovraEngine::TextAsset>(MovraEngine::Resources::Load(
            tressel::NewString("notice"), MovraEngine::TypeOfClass<MovraEngine::TextAsset>()));
        if (!MovraEngine::Object::op_Implicit(view) || !MovraEngine::Object::op_Implicit(asset))
        {
            MovraEngine::Debug::LogError(tressel::NewString("DemoHudNotice: no view or no notice"));
            return;
        }
        // The compiled width, height and lines read below come from this rebuild, so it must stay
        // ahead of them.
        view->SetTextAndRebuild(asset->get_text());
        // A notice taller than its clip is scrolled to its end, where the shop link is.
        MovraEngine::Transform* transform = get_transform();
        MovraEngine::Vector3 p = transform->get_localPosition();
        // The y scale is used for both axes further down, so the view has to be scaled evenly for
        // the link's x to be right.
        const float scale = transform->get_localScale().y;
        const float height = static_cast<float>(view->compiledHeight) * scale;
        // The overflow is rounded to whole units. With a compiled height of 300 and a scale of 0.5
        // the notice is 150 high: 150 - 92 + 0.5 = 58.5, cut to 58. At 92 or less it stays where
        // it is. The result is added to y because y points up here, which moves the text up and
        // brings its end into the clip.
        const int32_t scroll = height > kNoticeVisibleHeight ? static_cast<int32_t>(height - kNoticeVisibleHeight + 0.5f) : 0;
        p.y += static_cast<float>(scroll);
        transform->set_localPosition(p);
        // The link's widest part (a link split over two lines has two).
        std::string link = "none";
        // Starting at 0 with a strict comparison, the first of equally wide parts is kept and a
        // part of no width is passed over; the link then stays "none".
        int32_t widest = 0;
        if (MarkupEngine::RichTextDocument* document = view->get_document())
            for (const MarkupEngine::LayoutLine* line : document->Compiler()->Lines())
                for (const MarkupEngine::DrawChunk* chunk : line->Chunks())
                {
                    const MarkupEngine::LinkInfo* info = document->Compiler()->LinkOf(chunk);
                    if (info != nullptr && info->target == u"shop" && chunk->width > widest)
                    {
                        widest = chunk->width;
                        // Frame pixels, y down, of the link's centre (the roots sit on the frame's centre).
                        const MovraEngine::Vector3 origin = transform->get_parent()->get_localPosition();
                        // The parent's offset, the view's offset and the scaled middle of the part
                        // add up. With a parent x of -100, a view x of 10, a scale of 0.5 and a
                        // part 60 wide at 40: 568 - 100 + 10 + 0.5 * 70 = 513. The parent's own
                        // scale is not in the sum, so it has to be 1.
                        const float x =
                            kHudCentreX + origin.x + p.x + scale * static_cast<float>(chunk->x + chunk->width / 2);
                        // Scene y points up and the part's y points down, hence the different
                        // signs. p.y already holds the scroll, so a notice scrolled up by 58 gives
                        // a link 58 pixels higher in the frame.
                        const float y =
                            kHudCentreY - (origin.y + p.y) + scale * static_cast<float>(chunk->y + chunk->height / 2);
                        link = std::to_string(static_cast<int>(x)) + ", " + std::to_string(static_cast<int>(y));
                    }
                }
        NoticeLog("DemoHudNotice: notice " + std::to_string(view->compiledWidth) + " x " +
                  std::to_string(view->compiledHeight) + " in its panel, scrolled by " + std::to_string(scroll) +
                  ", link shop at " + link);
    }

    void StartDigitsAndPopup()
    {
        // Both texts are optional and looked up separately, so a missing one shows as "missing" in
        // the log and does not stop the other.
        MovraEngine::GameObject* digitsObject = MovraEngine::GameObject::Find(tressel::NewString("HUDNoticeDigits"));
        auto* digits = MovraEngine::Object::op_Implicit(digitsObject)
                           ? digitsObject->GetComponent<XUI::SpriteNumberText>()
                           : nullptr;
        if (MovraEngine::Object::op_Implicit(digits))
            digits->Add(tressel::NewString("gold::250"), 30.0f);
        MovraEngine::GameObject* popupObject = MovraEngine::GameObject::Find(tressel::NewString("HUDNoticePopup"));
        auto* popup = MovraEngine::Object::op_Implicit(popupObject) ? popupObject->GetComponent<XUI::PopupText>()
                                                                     : nullptr;
        if (MovraEngine::Object::op_Implicit(popup))
            popup->ShowWithDescriptorFont(tressel::NewString("+25"), popupMaterial, nullptr, popupDescriptor, 20,
                                          false, false, 30.0f, 1.0f, 2.0f, 0.0f,
                                          XUI::FloatingTextTiming::TwoKeyCurve(0.0f, 1.0f, 30.0f, 1.0f),
                                          XUI::FloatingTextTiming::TwoKeyCurve(0.0f, 1.0f, 30.0f, 1.0f), nullptr);
        // The popup shows its glyphs white, which vanish on the pale sky it drifts over: the demo
        // tints its own entry dark blue.
        if (MovraEngine::Object::op_Implicit(popup) && popup->activeEntries->count > 0)
        {
            // The count was checked above, so the index cannot be -1. The last entry is taken as
            // the one just shown.
            XUI::PopupTextEntry* shown = popup->activeEntries->items->Items()[popup->activeEntries->count - 1];
            if (MovraEngine::Object::op_Implicit(shown->label))
                shown->label->set_color(MovraEngine::Color(0.05f, 0.2f, 0.55f, 1.0f));
        }
        // Visibility is asked after both texts were started; the check in front of it keeps a
        // component that was not found from being called.
        NoticeLog(std::string("DemoHudNotice: atlas digits ") +
                  (MovraEngine::Object::op_Implicit(digits) && digits->get_isVisible() ? "shown" : "missing") +
                  ", descriptor popup " +
                  (MovraEngine::Object::op_Implicit(popup) && popup->get_isVisible() ? "shown" : "missing"));
    }
};

tressel::ClassDef<DemoHudNotice, MovraEngine::MovraBehaviour> s_DemoHudNotice(
    "Game.dll", "Demo", "DemoHudNotice",
    [](tressel::ClassBuilder<DemoHudNotice>& c)
    {
        c.Field("popupMaterial", &DemoHudNotice::popupMaterial);
        c.Field("popupDescriptor", &DemoHudNotice::popupDescriptor);
        // Awake and Start are registered by name for the engine to call. The two helpers need no
        // entry, since Start calls them directly.
        c.Method<&DemoHudNotice::Awake>("Awake");
        c.Method<&DemoHudNotice::Start>("Start");
    });
} // namespace
} // namespace Demo

void RegisterDemoHudNotice()
{
    XUI::RegisterRichTextKit();
    (void)Demo::s_DemoHudNotice;
}
