/*
 * Stores property values as entries that point into one shared float array, and keeps a list of
 * blocks that live for a frame. Additions go through AddProperty, which appends an entry and its
 * words together. The setters look for the first entry of the name and overwrite its words in
 * place, so offsets never move. Colours are converted to the active space when stored and back
 * when read by GetColor.
 */
#include "Runtime/Shaders/PropertyBlock.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Logging.h"

namespace
{
// Main thread only, like the frames that fill it.
std::vector<std::unique_ptr<PropertyBlock>> g_FrameBlocks;

void ReportBlockShapeMismatch()
{
    ErrorString("The material property is different from already stored property.");
}
} // namespace

void PropertyBlock::AddProperty(int nameID, const float* source, int rows, int columns, int count)
{
    // An empty shape adds nothing, and neither does one whose rows or columns would not fit the
    // entry's byte fields.
    if (rows <= 0 || columns <= 0 || count <= 0 || rows > 255 || columns > 255)
        return;
    const size_t words = static_cast<size_t>(rows) * static_cast<size_t>(columns) * static_cast<size_t>(count);
    PropertyBlockEntry entry{};
    entry.nameID = nameID;
    entry.rows = static_cast<uint8_t>(rows);
    entry.columns = static_cast<uint8_t>(columns);
    entry.count = count;
    // Read before the words are appended, so it is their start: in a block already holding a
    // vector and a float, the next entry gets offset 5.
    entry.offset = static_cast<int32_t>(values.size());
    if (entries.size() == entries.capacity())
        entries.reserve(entries.empty() ? 1 : entries.size() * 2);
    entries.push_back(entry);
    // A null source still reserves the words, filled with zeros, so that every entry has its full
    // range in the array.
    if (source != nullptr)
        values.insert(values.end(), source, source + words);
    else
        values.resize(values.size() + words, 0.0f);
}

void PropertyBlock::AddColor(int nameID, const MaterialColor& color)
{
    const MaterialColor active = ColorToActiveSpace(color);
    const float four[4] = {active.r, active.g, active.b, active.a};
    AddProperty(nameID, four, 1, 4, 1);
}

void PropertyBlock::AddTexture(int nameID, int textureDimension, uint32_t textureID)
{
    float word;
    // Copies the bits instead of converting the number, since a float cannot represent every
    // 32-bit integer exactly. FindTexture copies them back the same way.
    std::memcpy(&word, &textureID, sizeof(word));
    AddProperty(nameID, &word, 1, 1, 1);
    // The 1 x 1 x 1 shape passes AddProperty's checks, so the last entry is the one just added.
    entries.back().textureDimension = static_cast<uint8_t>(textureDimension);
}

PropertyBlockEntry* PropertyBlock::FindFirst(int nameID)
{
    for (PropertyBlockEntry& entry : entries)
    {
        if (entry.nameID == nameID)
            return &entry;
    }
    return nullptr;
}

void PropertyBlock::SetTexture(int nameID, int textureDimension, uint32_t textureID)
{
    PropertyBlockEntry* entry = FindFirst(nameID);
    if (entry == nullptr)
    {
        AddTexture(nameID, textureDimension, textureID);
        return;
    }
    // A float entry of the name becomes the texture: only the shape has to match.
    if (entry->rows != 1 || entry->columns != 1 || entry->count != 1)
    {
        ReportBlockShapeMismatch();
        return;
    }
    std::memcpy(&values[static_cast<size_t>(entry->offset)], &textureID, sizeof(textureID));
    entry->textureDimension = static_cast<uint8_t>(textureDimension);
}

void PropertyBlock::SetVector(int nameID, const float* four)
{
    PropertyBlockEntry* entry = FindFirst(nameID);
    if (entry == nullptr)
    {
        AddProperty(nameID, four, 1, 4, 1);
        return;
    }
    // The words are overwritten in place, so a different shape could run into the next entry's
    // values.
    if (entry->rows != 1 || entry->columns != 4 || entry->count != 1)
    {
        ReportBlockShapeMismatch();
        return;
    }
    std::memcpy(&values[static_cast<size_t>(entry->offset)], four, 4 * sizeof(float));
}

void PropertyBlock::SetVectorComponent(int nameID, int columns, int index, float value)
{
    // Keeps the index inside both the four-word buffer below and the entry's own words.
    if (columns <= 0 || columns > 4 || index < 0 || index >= columns)
        return;
    PropertyBlockEntry* entry = FindFirst(nameID);
    if (entry == nullptr)
    {
        float words[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        words[index] = value;
        AddProperty(nameID, words, 1, columns, 1);
        return;
    }
    if (entry->rows != 1 || entry->columns != columns || entry->count != 1)
    {
        ReportBlockShapeMismatch();
        return;
    }
    values[static_cast<size_t>(entry->offset + index)] = value;
}

void PropertyBlock::SetColorComponent(int nameID, int columns, int index, float value)
{
    SetVectorComponent(nameID, columns, index, ColorComponentToActiveSpace(index, value));
}

const float* PropertyBlock::Find(int nameID, int rows, int columns) const
{
    for (const PropertyBlockEntry& entry : entries)
    {
        // Unlike the setters, this passes over entries of another shape and goes on searching. The
        // count is not compared, so for an array the result points at its first element.
        if (entry.nameID == nameID && entry.rows == rows && entry.columns == columns)
            return &values[static_cast<size_t>(entry.offset)];
    }
    return nullptr;
}

bool PropertyBlock::FindTexture(int nameID, uint32_t& textureID) const
{
    for (const PropertyBlockEntry& entry : entries)
    {
        // Value entries have dimension 0 and are skipped, so a float's bits are not taken for a
        // texture ID.
        if (entry.nameID == nameID && entry.textureDimension != 0)
        {
            std::memcpy(&textureID, &values[static_cast<size_t>(entry.offset)], sizeof(textureID));
            return true;
        }
    }
    return false;
}

bool PropertyBlock::GetColor(int nameID, MaterialColor& out) const
{
    const float* four = FindVector(nameID);
    if (four == nullptr)
        return false;
    out = ColorFromActiveSpace(MaterialColor{four[0], four[1], four[2], four[3]});
    return true;
}

PropertyBlock& AllocateFramePropertyBlock()
{
    // Each block has its own allocation: growing the list moves only the pointers, and references
    // handed out earlier stay valid until the release.
    g_FrameBlocks.push_back(std::make_unique<PropertyBlock>());
    return *g_FrameBlocks.back();
}

void MaterialPropertyFrameRelease()
{
    // Destroys the blocks themselves, so no reference from AllocateFramePropertyBlock may be used
    // afterwards.
    g_FrameBlocks.clear();
}

size_t GetFramePropertyBlockCount()
{
    return g_FrameBlocks.size();
}
