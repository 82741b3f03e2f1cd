#pragma once
// The UI kit's set-up of the rich-text engine (its device, logger, link look and object
// finder), the kit's logger to the engine log, the type finder for links' components and
// the allow-list of component and message names that markup may name.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/rich-text/core/RichContracts.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct XUIHTMLEntry : MovraEngine::MovraBehaviour
{
    static void Setup();
    // The asset the loader loads now under the name, when it is a game object; else null.
    static MovraEngine::Object* LoadObject(const std::u16string& name);
    void Awake() { Setup(); }
};

class XUIRichLogger final : public MarkupEngine::RichLogger
{
public:
    void Log(int32_t level, const std::string& message) override;
};

struct TypeFinder
{
    // The managed type of that class name: the game's assembly first, then every loaded image.
    static tressel::TypeObject* FindType(std::u16string_view name);
};

// Markup comes from other players: a link's component, an embedded object's component and a
// clickable object's message are honoured only for names registered here.
struct RichTextAllowList
{
    static void Allow(std::u16string_view name);
    static bool IsAllowed(std::u16string_view name);
    static void Clear();
};

inline constexpr const char* kRichLogPrefixes[4] = {"RichText: ", "RichText detail: ", "RichText warning: ",
                                                   "RichText error: "};
// The link colour the kit installs (a light sky blue).
inline constexpr const char16_t* kRichKitLinkColor = u"#7fd4ff";
inline constexpr const char* kRichGameAssembly = "Game.dll";
} // namespace XUI
