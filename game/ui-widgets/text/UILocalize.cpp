/*
 * Looks up the translation of a key and hands it to the widget on the same object. Start, later
 * enables and language changes all lead to Localize, which settles the key and passes the result
 * to set_value, where the widget's type decides how it is used.
 */
#include "game/ui-widgets/text/UILocalize.h"

#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UILocalize, MovraEngine::MovraBehaviour> s_UILocalize(
    kToolkitImage, kToolkitNamespace, "UILocalize",
    [](tressel::ClassBuilder<UILocalize>& c)
    {
        // Data saved under the older field name "key" still loads into this field.
        c.Field("localizationKey", &UILocalize::localizationKey).FormerlySerializedAs("key");
        c.Field("started", &UILocalize::started, tressel::kFieldPrivate);
        c.Method<&UILocalize::set_value>("set_value");
        c.Method<&UILocalize::Localize>("Localize");
        c.Method<&UILocalize::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UILocalize::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UILocalize::OnLocalize>("OnLocalize", MovraEngine::kPrivateMethod);
    });

bool LocalizeTextEmpty(tressel::String* s) { return s == nullptr || s->length == 0; }
} // namespace

bool (*UILocalize::setInputDefaultText)(UILabel*, tressel::String*) = nullptr;

void UILocalize::set_value(tressel::String* value)
{
    // An empty value leaves the widget as it was.
    if (LocalizeTextEmpty(value))
        return;
    UIWidget* widget = get_gameObject()->GetComponent<UIWidget>();
    if (!RectAlive(widget))
        return;
    if (tressel::IsInstanceOf(widget, tressel::ClassOf<UILabel>()))
    {
        auto* label = static_cast<UILabel*>(widget);
        // The hook may be unset. When it returns true, an input field has taken the value and the
        // label's own text is left alone.
        if (setInputDefaultText != nullptr && setInputDefaultText(label, value))
            return;
        label->set_text(value);
        return;
    }
    if (tressel::IsInstanceOf(widget, tressel::ClassOf<UISprite>()))
    {
        auto* sprite = static_cast<UISprite*>(widget);
        sprite->set_atlasSpriteName(value);
        sprite->MakePixelPerfect();
    }
}

void UILocalize::Localize()
{
    if (LocalizeTextEmpty(localizationKey))
    {
        UILabel* label = get_gameObject()->GetComponent<UILabel>();
        // The label's text serves as the key and is stored before set_value overwrites it. A label
        // reading "PLAY" keeps that key, so the next language change looks up "PLAY" and not the
        // translation.
        if (RectAlive(label))
            localizationKey = label->get_text();
    }
    if (LocalizeTextEmpty(localizationKey))
        return;
    set_value(Localization::Get(localizationKey));
}

void UILocalize::Start()
{
    started = true;
    Localize();
}

void UILocalize::OnEnable()
{
    // Does nothing until Start has run, so the first enable does not localise ahead of it.
    if (started)
        Localize();
}

void detail::LinkUILocalize() {}
} // namespace XUI
