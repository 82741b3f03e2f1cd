#pragma once
// The rich-text device of the UI kit: one font per description and one image per source,
// runs of text drawn as pooled labels, images as pooled sprites, rectangles as sliced
// sprites and embedded objects as named children of the view being drawn. Everything it
// draws goes under the engine Transform handed in as the draw's parent.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "game/rich-text/core/RichContracts.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
struct Font;
struct GameObject;
struct Transform;
} // namespace MovraEngine

namespace XUI
{
struct UIAtlas;
struct RichDrawnItem;

struct RichFontKey
{
    std::u16string face;
    int32_t size = 0;
    bool bold = false;
    bool italic = false;
    int32_t spacingX = 0;
    int32_t spacingY = 0;
    bool markup = false;

    bool operator==(const RichFontKey& other) const = default;
    // The face's string hash, then each further field: h * 31 + field, wrapping at 32 bits.
    int32_t Hash() const;
    // The run time's string hash: h * 31 + unit over the UTF-16 units, wrapping.
    static int32_t FaceHash(std::u16string_view face);
};

struct RichFontKeyHash
{
    size_t operator()(const RichFontKey& key) const { return static_cast<uint32_t>(key.Hash()); }
};

class XUIRichFont final : public MarkupEngine::RichFont
{
public:
    XUIRichFont(std::u16string face, int32_t size, bool bold, bool italic, int32_t spacingX, int32_t spacingY,
                bool markup);
    ~XUIRichFont() override;

    int32_t lineSpacing() const override;
    int32_t whiteSize() const override { return m_WhiteSize; }
    MarkupEngine::RichSize Measure(std::u16string_view text) const override;
    void Draw(const MarkupEngine::StyleScope* scope, const MarkupEngine::OptionalText& name,
              MarkupEngine::RichRect rect, MarkupEngine::RichColor color, std::u16string_view text, bool skip,
              int32_t effect, MarkupEngine::RichColor effectColor, int32_t effectDistance,
              const MarkupEngine::LinkInfo* link, void* parent) const override;
    void Release() {}

    MovraEngine::Font* EngineFont() const;
    int32_t StyleFontStyle() const;

    static MovraEngine::GameObject* TakePooledLabel(bool link);
    static void SetUpPools();
    static void ReturnToPool(MovraEngine::GameObject* go, int32_t kind);
    static MovraEngine::Transform* PlainRoot();
    static MovraEngine::Transform* LinkRoot();

private:
    // The engine font lives in managed memory; a handle keeps it while the font exists.
    uint32_t m_FontHandle = 0;
    // The style measures the line height of the engine font at the font's size.
    uint32_t m_StyleHandle = 0;
    int32_t m_WhiteSize = 0;
};

class XUIRichImage final : public MarkupEngine::RichImage
{
public:
    XUIRichImage(const std::u16string& source, int32_t frameRate, int32_t pixelSnap = 0, int32_t width = 0,
                 int32_t height = 0);
    ~XUIRichImage() override;

    int32_t width() const override;
    int32_t height() const override;
    void Draw(const MarkupEngine::OptionalText& name, MarkupEngine::RichRect rect, MarkupEngine::RichColor tint,
              const MarkupEngine::LinkInfo* link, void* parent) const override;

    bool isClock = false;
    std::shared_ptr<MarkupEngine::RichFont> clockFont;
    std::u16string spriteName;
    bool animated = false;
    int32_t frameRate = -1;
    int32_t pixelSnap = 0;
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    UIAtlas* Atlas() const;

    static MovraEngine::GameObject* TakePooledSprite(bool link);
    static void SetUpPools();
    static void ReturnToPool(MovraEngine::GameObject* go, int32_t kind);
    static MovraEngine::Transform* PlainRoot();
    static MovraEngine::Transform* LinkRoot();
    // The clock's text for a local time.
    static std::string ClockText(int32_t hour, int32_t minute, int32_t second, int32_t millisecond);

private:
    int32_t EntrySize(bool wantWidth, int32_t clockSize) const;
    uint32_t m_AtlasHandle = 0;
};

class XUIRichDevice final : public MarkupEngine::RichDevice
{
public:
    std::shared_ptr<MarkupEngine::RichFont> GetFont(const std::u16string& face, int32_t size, bool bold, bool italic,
                                                    int32_t spacingX, int32_t spacingY, bool markup) override;
    std::shared_ptr<MarkupEngine::RichImage> GetImage(const MarkupEngine::OptionalText& source,
                                                      int32_t frameRate) override;
    std::shared_ptr<MarkupEngine::RichImage> GetImage(const MarkupEngine::OptionalText& source, int32_t frameRate,
                                                      bool pixelSnap, int32_t width, int32_t height) override;
    void FillRect(MarkupEngine::RichRect rect, MarkupEngine::RichColor color, void* parent) override;
    void Release() override;

    size_t FontCount() const { return m_Fonts.size(); }
    size_t ImageCount() const { return m_Images.size(); }

private:
    std::unordered_map<RichFontKey, std::shared_ptr<XUIRichFont>, RichFontKeyHash> m_Fonts;
    std::unordered_map<std::u16string, std::shared_ptr<XUIRichImage>> m_Images;
};

// Draws an embedded object's description as a named child of the parent (the view's
// transform): reused by name within the view, else created and configured.
void DrawRichEmbeddedObject(const MarkupEngine::RichEmbeddedObject& object, const MarkupEngine::OptionalText& name,
                            MarkupEngine::RichRect rect, void* parent);

// The parent of a draw as an engine Transform, or null when it is none.
MovraEngine::Transform* RichParentTransform(void* parent);
MovraEngine::Color RichToColor(MarkupEngine::RichColor color);
// Local position of a part drawn at (x, y) with size (w, h): centre, y down to y up.
MovraEngine::Vector3 RichPartPosition(MarkupEngine::RichRect rect, float z);

// Fixed texts of the kit.
inline constexpr const char16_t* kRichFontPathPrefix = u"Fonts/";
inline constexpr const char* kRichFontMissingWarning = "Rich text: no font for face ";
inline constexpr const char* kRichFontMissingError = "Rich text: drawing without a font for face ";
inline constexpr const char16_t* kRichWhiteSampleWide = u"a a";
inline constexpr const char16_t* kRichWhiteSampleNarrow = u"aa";
inline constexpr const char* kRichDefaultLabelName = "RichLabel";
inline constexpr const char* kRichDefaultSpriteName = "RichSprite";
inline constexpr const char* kRichLabelPoolName = "_RichLabelPool";
inline constexpr const char* kRichLinkLabelPoolName = "_RichLinkLabelPool";
inline constexpr const char* kRichSpritePoolName = "_RichSpritePool";
inline constexpr const char* kRichLinkSpritePoolName = "_RichLinkSpritePool";
inline constexpr const char* kRichParentError = "Rich text: the parent of a drawn part is not a Transform";
inline constexpr const char* kRichRectParentError = "Rich text: the parent of a rectangle is not a Transform";
inline constexpr const char16_t* kRichMarkupEscapeFrom = u"\\";
inline constexpr const char16_t* kRichMarkupEscapeTo = u"\\\\";
inline constexpr const char16_t* kRichClockSource = u"clock";
inline constexpr const char16_t* kRichClockFace = u"default";
inline constexpr const char* kRichClockLabelName = "RichClock";
inline constexpr const char* kRichAtlasMissingWarning = "Rich text: no atlas for image ";
inline constexpr const char* kRichAtlasSeparator = ":";
inline constexpr const char* kRichSourceWithoutAtlas = "Rich text: an image source names no atlas (atlas:sprite): ";
inline constexpr const char* kRichRectObjectName = "RichRect";
inline constexpr const char16_t* kRichRectAtlas = u"RichRectAtlas";
inline constexpr const char16_t* kRichRectSprite = u"white";
inline constexpr const char* kRichTypeNotFound = "Rich text: no script component type named ";
inline constexpr const char* kRichNameNotAllowed = "Rich text: markup names a component or message that is not allowed: ";
} // namespace XUI
