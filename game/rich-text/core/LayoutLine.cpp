/*
 * Places draw chunks left to right on one line, then moves them to their aligned positions.
 * AddChunk gives each chunk a provisional x and keeps the width and height totals that the
 * alignment later reads, so aligning belongs after the last add or remove. The caller supplies
 * maximumWidth, y and wrapped; here they are only reset.
 */
#include "game/rich-text/core/LayoutLine.h"

#include <algorithm>

#include "base/FormatString.h"

namespace MarkupEngine
{
namespace
{
int32_t BlankAfter(const DrawChunk& chunk) { return chunk.font ? chunk.font->whiteSize() : 0; }
} // namespace

bool LayoutLine::AddChunk(DrawChunk* chunk, bool addSpace, bool checkWidth)
{
    DrawChunk* last = LastChunk();
    const int32_t x = last ? last->x + last->width + BlankAfter(*last) : 0;
    // The sum is widened so that a huge chunk width cannot wrap around. With maximumWidth 100 and
    // a last chunk at 40, width 30, blank 5, x is 75: width 25 still fits, 26 is refused. A
    // refusal changes nothing, so the same chunk can go to another line.
    if (checkWidth && int64_t(maximumWidth) < int64_t(x) + int64_t(chunk->width))
        return false;
    savedUsedWidth = usedWidth;
    savedHeight = height;
    int32_t used = usedWidth;
    // Without addSpace the blank stays in x for now but not in usedWidth; aligning closes that
    // gap.
    if (addSpace && last != nullptr)
    {
        last->trailingSpace = BlankAfter(*last);
        used += last->trailingSpace;
    }
    chunk->x = x;
    chunk->y = y;
    chunk->trailingSpace = 0;
    usedWidth = used + chunk->width;
    height = std::max(height, chunk->height);
    m_Chunks.push_back(chunk);
    return true;
}

// There is one level of undo: the saved totals are those from before the latest successful
// AddChunk.
void LayoutLine::RemoveLast()
{
    if (m_Chunks.empty())
        return;
    m_Chunks.pop_back();
    usedWidth = savedUsedWidth;
    height = savedHeight;
}

int32_t LayoutLine::RemainingWidth() const
{
    const DrawChunk* last = LastChunk();
    if (last == nullptr)
        return maximumWidth;
    return maximumWidth - (last->x + last->width + BlankAfter(*last));
}

void LayoutLine::AlignHorizontally(int32_t alignment)
{
    // Requiring two chunks also keeps the division below from dividing by zero.
    if (alignment == kAlignJustify && !(wrapped && m_Chunks.size() >= 2 && usedWidth < maximumWidth))
        alignment = kAlignLeft;
    if (alignment == kAlignJustify)
    {
        // For example, widths 20, 20, 20 with two blanks of 5 use 70 of 100, so the gap is 15 and
        // the chunks start at 0, 40 and 80. The running position stays fractional, so truncation
        // does not add up along the line.
        const double gap = double(maximumWidth - usedWidth) / double(m_Chunks.size() - 1);
        double p = 0.0;
        for (DrawChunk* chunk : m_Chunks)
        {
            chunk->x = static_cast<int32_t>(p);
            p = p + double(chunk->width + chunk->trailingSpace) + gap;
        }
        return;
    }
    int32_t running;
    switch (alignment)
    {
    case kAlignLeft:
        running = 0;
        break;
    case kAlignRight:
        running = maximumWidth - usedWidth;
        break;
    case kAlignCenter:
        running = (maximumWidth - usedWidth) / 2;
        break;
    default:
        // An unknown alignment keeps the positions set by AddChunk.
        return;
    }
    for (DrawChunk* chunk : m_Chunks)
    {
        chunk->x = running;
        running += chunk->width + chunk->trailingSpace;
    }
}

void LayoutLine::AlignVertically(int32_t alignment)
{
    for (DrawChunk* chunk : m_Chunks)
        switch (alignment)
        {
        case kAlignTop:
            chunk->y = y;
            break;
        case kAlignBottom:
            chunk->y = y + height - chunk->height;
            break;
        case kAlignMiddle:
            chunk->y = y + height / 2 - chunk->height / 2;
            break;
        default:
            return;
        }
}

void LayoutLine::Finish(LayoutLine* line, int32_t horizontal, int32_t vertical)
{
    if (line == nullptr)
        return;
    line->AlignHorizontally(horizontal);
    line->AlignVertically(vertical);
}

void LayoutLine::Clear(bool dispose)
{
    if (dispose)
        for (DrawChunk* chunk : m_Chunks)
            chunk->Dispose();
    m_Chunks.clear();
}

void LayoutLine::OnAcquire()
{
    // The chunk list needs no reset here because OnRelease has emptied it.
    wrapped = false;
    y = maximumWidth = usedWidth = height = savedUsedWidth = savedHeight = 0;
}

std::string LayoutLine::ToString() const { return FormatString("line of %d chunks", static_cast<int>(m_Chunks.size())); }
} // namespace MarkupEngine
