#pragma once
// One line of a compiled document: a band at a fixed y that takes draw chunks until the next
// one does not fit, and aligns them when it is finished.
#include <cstdint>
#include <string>
#include <vector>

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/ObjectPool.h"

namespace MarkupEngine
{
enum RichHorizontalAlignment : int32_t
{
    kAlignLeft = 0,
    kAlignRight = 1,
    kAlignCenter = 2,
    kAlignJustify = 3,
};
enum RichVerticalAlignment : int32_t
{
    kAlignTop = 0,
    kAlignMiddle = 1,
    kAlignBottom = 2,
};

class LayoutLine final : public PoolableObject
{
public:
    // Ended because the next chunk did not fit; only such lines are justified.
    bool wrapped = false;
    int32_t y = 0;
    int32_t maximumWidth = 0;
    int32_t usedWidth = 0;
    int32_t height = 0;
    int32_t savedUsedWidth = 0;
    int32_t savedHeight = 0;

    // The fit test always counts a blank after the last chunk, even when none is added.
    bool AddChunk(DrawChunk* chunk, bool addSpace, bool checkWidth);
    void RemoveLast();
    int32_t RemainingWidth() const;
    void AlignHorizontally(int32_t alignment);
    void AlignVertically(int32_t alignment);
    static void Finish(LayoutLine* line, int32_t horizontal, int32_t vertical);
    void Clear(bool dispose);
    DrawChunk* LastChunk() const { return m_Chunks.empty() ? nullptr : m_Chunks.back(); }
    std::vector<DrawChunk*>& Chunks() { return m_Chunks; }
    const std::vector<DrawChunk*>& Chunks() const { return m_Chunks; }
    std::string ToString() const;

    void OnAcquire() override;
    void OnRelease() override { Clear(true); }

private:
    std::vector<DrawChunk*> m_Chunks;
};

using LayoutLinePool = TypedPool<LayoutLine>;
} // namespace MarkupEngine
