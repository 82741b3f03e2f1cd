/*
 * Turns markup text into positioned draw chunks and answers questions about the result. Compile
 * reads the text into markup chunks and passes them to CompileChunks, which lets the layout
 * compiler build lines and then joins neighbouring runs of the same link. Drawing, hit tests and
 * moving all walk those same lines, so they see the layout of the latest compile. The layout
 * compiler is held from OnAcquire to OnRelease; outside that span the methods that need it return
 * early.
 */
#include "game/rich-text/core/RichTextDocument.h"

#include <algorithm>

#include "game/rich-text/core/MarkupChunks.h"

namespace MarkupEngine
{
namespace
{
// Compares the optional targets, so two links that both lack a target count as the same.
bool SameTarget(const LinkInfo& a, const LinkInfo& b) { return a.target == b.target; }

// Decides whether the current run can be absorbed without changing its look. The merged run keeps
// the attributes of the previous one, so whatever affects drawing has to agree.
bool Mergeable(const TextDrawChunk& previous, const TextDrawChunk& current)
{
    // An effect run and a plain run never merge; past this test both pointers are set or both are
    // null.
    const auto* previousEffect = dynamic_cast<const EffectTextDrawChunk*>(&previous);
    const auto* currentEffect = dynamic_cast<const EffectTextDrawChunk*>(&current);
    if ((previousEffect == nullptr) != (currentEffect == nullptr))
        return false;
    if (!previous.font || !current.font || !previous.font->Equals(*current.font))
        return false;
    if (previous.decorations != current.decorations || !(previous.color == current.color))
        return false;
    // The test is one-sided: the merged run keeps the previous run's flag, so a start on the
    // current run would be lost, while a start on the previous one survives.
    if (!previous.decorationStart && current.decorationStart)
        return false;
    if (previousEffect != nullptr &&
        (previousEffect->effectKind != currentEffect->effectKind ||
         !(previousEffect->effectColor == currentEffect->effectColor) ||
         previousEffect->effectDistance != currentEffect->effectDistance))
        return false;
    return true;
}
} // namespace

// A document from the pool may have been used before, so its size and flags are reset here.
void RichTextDocument::OnAcquire()
{
    m_Compiler = LayoutCompilerPool::Take();
    width = height = 0;
    markup = breakAtPunctuation = false;
}

void RichTextDocument::OnRelease()
{
    if (m_Compiler != nullptr)
        m_Compiler->Dispose();
    // The null pointer is what makes later calls on a released document return early.
    m_Compiler = nullptr;
}

void RichTextDocument::Compile(std::u16string_view text, int32_t layoutWidth, bool markupFlag, bool punctuation)
{
    // Both flags are set before CompileChunks, which reads them from the members.
    markup = markupFlag;
    breakAtPunctuation = punctuation;
    m_Reader.SetSource(std::u16string(text));
    // The list and its chunks go back to their pools also when the read or the compile throws.
    struct ReturnToPool
    {
        MarkupChunkList* list;
        ~ReturnToPool() { list->Dispose(); }
    } taken{MarkupChunkListPool::Take()};
    taken.list->Read(m_Reader);
    // Declared after the guard and therefore destroyed before it, so the enumerator never outlives
    // the list it walks.
    MarkupChunkEnumerator chunks(*taken.list);
    CompileChunks(chunks, layoutWidth, std::nullopt, nullptr, RichColor(0, 0, 0, 0), kAlignLeft, kAlignBottom);
}

void RichTextDocument::CompileChunks(MarkupChunkEnumerator& chunks, int32_t layoutWidth,
                                     const OptionalText& identifier, const std::shared_ptr<RichFont>& font,
                                     RichColor color, int32_t horizontal, int32_t vertical, int32_t depth)
{
    if (m_Compiler == nullptr)
        return;
    // The old layout is cleared before the new one is built; links and chunks obtained from it
    // must not be used afterwards.
    m_Compiler->Clear(true);
    width = layoutWidth;
    m_Compiler->breakAtPunctuation = breakAtPunctuation;
    m_Compiler->Compile(chunks, layoutWidth, identifier, font, color, horizontal, vertical, markup, depth);
    MergeLinkedRuns();
    const auto& lines = m_Compiler->Lines();
    // The bottom of the last line is the height: a last line at y 40 that is 20 high gives 60.
    height = lines.empty() ? 0 : lines.back()->y + lines.back()->height;
}

// Compacts each line in place. kept is the index of the last surviving chunk: with A, B, C where B
// joins A, C is compared with the widened A, moves to index 1 if it stays separate, and the line
// shrinks to two.
void RichTextDocument::MergeLinkedRuns()
{
    for (LayoutLine* line : m_Compiler->Lines())
    {
        std::vector<DrawChunk*>& chunks = line->Chunks();
        // An empty line has to be skipped, since the resize below would otherwise give it one null
        // chunk.
        if (chunks.size() < 2)
            continue;
        size_t kept = 0;
        for (size_t i = 1; i < chunks.size(); ++i)
        {
            DrawChunk* previous = chunks[kept];
            DrawChunk* current = chunks[i];
            const LinkInfo* previousLink = m_Compiler->LinkOf(previous);
            const LinkInfo* currentLink = m_Compiler->LinkOf(current);
            // Chunks that are not text give null here and so are never merged.
            auto* previousText = dynamic_cast<TextDrawChunk*>(previous);
            auto* currentText = dynamic_cast<TextDrawChunk*>(current);
            if (previousLink && currentLink && SameTarget(*previousLink, *currentLink) && previousText &&
                currentText && Mergeable(*previousText, *currentText))
            {
                // The blank between two words is in neither width, so it is added. In the default
                // font at size 16, "go" (16) and "home" (32) become 16 + 8 + 32 = 56, which is
                // what measuring "go home" gives.
                if (currentText->spaceBefore)
                {
                    previousText->text += kMergeSeparator;
                    previousText->width += previousText->font->whiteSize();
                }
                previousText->text += currentText->text;
                previousText->width += currentText->width;
                // The merged run ends where the current chunk ended.
                previousText->trailingSpace = currentText->trailingSpace;
                // Links are looked up by chunk pointer, so the entry goes before the chunk returns
                // to its pool, from where it can be handed out again.
                m_Compiler->ForgetLink(current);
                current->Dispose();
                continue;
            }
            chunks[++kept] = current;
        }
        chunks.resize(kept + 1);
    }
}

void RichTextDocument::Draw(void* userData, float value)
{
    if (m_Compiler == nullptr)
        return;
    for (LayoutLine* line : m_Compiler->Lines())
        for (DrawChunk* chunk : line->Chunks())
            chunk->Draw(m_Compiler->LinkOf(chunk), userData, value);
}

// A chunk without a link does not end the search, so a linked chunk later in the order is still
// found where two overlap.
const LinkInfo* RichTextDocument::GetLinkInfo(int32_t x, int32_t y) const
{
    if (m_Compiler == nullptr)
        return nullptr;
    for (const LayoutLine* line : m_Compiler->Lines())
        for (const DrawChunk* chunk : line->Chunks())
            if (chunk->Contains(x, y))
                if (const LinkInfo* link = m_Compiler->LinkOf(chunk))
                    return link;
    return nullptr;
}

// The result points into the link itself and is valid only as long as that link. No link and a
// link without a target both give null; an empty target gives a pointer to an empty string.
const std::u16string* RichTextDocument::GetLink(int32_t x, int32_t y) const
{
    const LinkInfo* link = GetLinkInfo(x, y);
    return link && link->target ? &*link->target : nullptr;
}

// Moves the chunks but not the lines, so hit tests follow the shift while CompiledHeight stays the
// same. Repeated calls add up.
void RichTextDocument::Offset(int32_t dx, int32_t dy)
{
    if (m_Compiler == nullptr)
        return;
    for (LayoutLine* line : m_Compiler->Lines())
        for (DrawChunk* chunk : line->Chunks())
        {
            chunk->x += dx;
            chunk->y += dy;
        }
}

int32_t RichTextDocument::CompiledHeight() const
{
    if (m_Compiler == nullptr || m_Compiler->Lines().empty())
        return 0;
    const LayoutLine* last = m_Compiler->Lines().back();
    return last->y + last->height;
}

// Lines using 120 and 80 give 120; when no line uses any width, the layout width is returned
// instead.
int32_t RichTextDocument::CompiledWidth() const
{
    if (m_Compiler == nullptr)
        return width;
    int32_t widest = 0;
    for (const LayoutLine* line : m_Compiler->Lines())
        widest = std::max(widest, line->usedWidth);
    return widest == 0 ? width : widest;
}
} // namespace MarkupEngine
