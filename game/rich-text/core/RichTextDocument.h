#pragma once
// A compiled piece of rich text: markup laid out at a width into lines of draw chunks, drawn
// through the current device, hit-tested for links and movable as a whole.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/rich-text/core/LayoutCompiler.h"
#include "game/rich-text/core/ObjectPool.h"
#include "game/rich-text/core/Reader.h"

namespace MarkupEngine
{
class RichTextDocument final : public PoolableObject
{
public:
    int32_t width = 0;
    int32_t height = 0;
    // Passed to every font load of the compile.
    bool markup = false;
    bool breakAtPunctuation = false;

    void Compile(std::u16string_view text, int32_t layoutWidth, bool markupFlag, bool punctuation);
    void CompileChunks(MarkupChunkEnumerator& chunks, int32_t layoutWidth, const OptionalText& identifier,
                       const std::shared_ptr<RichFont>& font, RichColor color, int32_t horizontal, int32_t vertical,
                       int32_t depth = 0);
    void Draw(void* userData, float value);
    // The target of the link under the point, or null.
    const std::u16string* GetLink(int32_t x, int32_t y) const;
    const LinkInfo* GetLinkInfo(int32_t x, int32_t y) const;
    void Offset(int32_t dx, int32_t dy);
    int32_t CompiledHeight() const;
    int32_t CompiledWidth() const;
    LayoutCompiler* Compiler() const { return m_Compiler; }

    void OnAcquire() override;
    void OnRelease() override;

private:
    void MergeLinkedRuns();

    Core::Reader m_Reader;
    LayoutCompiler* m_Compiler = nullptr;
};

using RichTextDocumentPool = TypedPool<RichTextDocument>;

// Joins the words of a linked run that had a blank between them.
inline constexpr const char16_t* kMergeSeparator = u" ";
} // namespace MarkupEngine
