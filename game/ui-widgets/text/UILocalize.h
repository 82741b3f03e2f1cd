#pragma once
// Puts the localised text of a key on the widget of its own game object: the text of a
// label, the default text of the input field that owns that label, or the sprite name of a
// sprite. It localises on start, when enabled again, and when the roots broadcast a
// language change.
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UILabel;

struct UILocalize : MovraEngine::MovraBehaviour
{
    tressel::String* localizationKey;
    bool started;

    // The input field that owns a label takes the value as its default text; set by the
    // layer that defines input fields. False when no field owns the label.
    static bool (*setInputDefaultText)(UILabel* label, tressel::String* value);

    void set_value(tressel::String* value);
    void Localize();
    void Start();
    void OnEnable();
    void OnLocalize() { Localize(); }
};

namespace detail
{
void LinkUILocalize();
}
} // namespace XUI
