// Bytes as text typed or pasted into the toolkit's input field, through its content filters:
// the first byte chooses the built-in validation (none, integer, float, alphanumeric, user
// name, name) and whether a script validator is chained in, the second the character limit;
// the rest is the text in UTF-8. The filtered text keeps at most one unit per unit typed and
// never more than the limit; every single character is also validated at every position.
// The field stands alone (no scene): the engine's "enabled" answer is always yes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/UnicodeText.h"
#include "game/ui-widgets/input/UIInput.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "tests/fuzz/FuzzSupport.h"

using XUI::UIInput;

namespace
{
bool AlwaysEnabled(MovraEngine::Behaviour*)
{
    return true;
}

// A script validator: upper-cases letters, refuses digits and control characters, and turns
// a space at the start into a surrogate half (whatever a script may hand back).
struct FuzzValidator : tressel::Object
{
    char16_t Check(tressel::String*, int32_t index, char16_t c)
    {
        if ((c >= u'0' && c <= u'9') || c < 0x20)
            return 0;
        if (c == u' ' && index == 0)
            return static_cast<char16_t>(0xD800);
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    }
};

tressel::ClassDef<FuzzValidator> s_FuzzValidator("Game.dll", "Fuzz", "FuzzValidator",
                                                 [](tressel::ClassBuilder<FuzzValidator>& c) {
                                                     c.Method<&FuzzValidator::Check>("Check");
                                                 });
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        tressel::AddInternalCall("MovraEngine.Behaviour::get_enabled()", tressel::InternalCallOf<&AlwaysEnabled>());
        tressel::Initialize("Fuzz Input Filters");
        return true;
    }();
    (void)started;
    if (size < 2 || size > 4096)
        return 0;
    auto* input = static_cast<UIInput*>(tressel::CreateInstance(tressel::ClassOf<UIInput>()));
    input->validation = (data[0] & 7) % 6;
    input->characterLimit = data[1];
    if ((data[0] & 8) != 0)
    {
        auto* target = static_cast<FuzzValidator*>(tressel::NewObject(tressel::ClassOf<FuzzValidator>()));
        const tressel::MethodHandle check = tressel::FindMethod(tressel::ClassOf<FuzzValidator>(), "Check", 3);
        input->validator = static_cast<UIInput::ValidateHandler*>(
            tressel::CreateDelegate(tressel::ClassOf<UIInput::ValidateHandler>(), target, check.method));
    }
    const std::u16string typed = Utf8ToUtf16(reinterpret_cast<const char*>(data + 2), size - 2);
    tressel::String* text = tressel::NewStringUtf16(typed.data(), static_cast<int32_t>(typed.size()));
    tressel::String* kept = input->FilterText(text);
    if (kept == nullptr || static_cast<size_t>(kept->length) > typed.size() ||
        (input->characterLimit > 0 && kept->length > input->characterLimit))
        __builtin_trap();
    // Each character against the text before it, at its own index and at the ends.
    for (size_t i = 0; i < typed.size() && i < 256; ++i)
    {
        tressel::String* before = tressel::NewStringUtf16(typed.data(), static_cast<int32_t>(i));
        input->ValidateChar(before, static_cast<int32_t>(i), typed[i]);
        input->ValidateChar(before, 0, typed[i]);
        input->ValidateChar(text, static_cast<int32_t>(typed.size()), typed[i]);
    }
    return 0;
}
