#pragma once
// A material property block: values that override a material's for one draw or one renderer
// without touching the material. Entries name a property, its shape and where its words start
// in the value array; the two arrays travel as they are through the threaded command stream.
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/MaterialColor.h"

// 16 bytes, in this order, as the command stream carries it.
struct PropertyBlockEntry
{
    int32_t nameID;
    uint8_t rows;                 // 1, or 4 for a 4x4 matrix
    uint8_t columns;              // 1 for a float or texture, 4 for a vector, colour or matrix
    uint8_t textureDimension = 0; // the texture's dimension code; 0 for values
    uint8_t padding = 0;
    int32_t count = 1;            // array length
    int32_t offset = 0;           // first word in the value array
};
static_assert(sizeof(PropertyBlockEntry) == 16, "the command stream carries entries as 16 bytes");

struct PropertyBlock
{
    std::vector<PropertyBlockEntry> entries;
    // Floats, or in a texture entry's single word the low 32 bits of the device texture ID.
    std::vector<float> values;

    // Appending: no search, a second entry of a name follows the first.
    void AddProperty(int nameID, const float* source, int rows, int columns, int count);
    void AddFloat(int nameID, float value) { AddProperty(nameID, &value, 1, 1, 1); }
    void AddVector(int nameID, const float* four) { AddProperty(nameID, four, 1, 4, 1); }
    // r, g, b go into the active colour space; alpha is kept.
    void AddColor(int nameID, const MaterialColor& color);
    void AddMatrix(int nameID, const float* sixteen) { AddProperty(nameID, sixteen, 4, 4, 1); }
    void AddTexture(int nameID, int textureDimension, uint32_t textureID);

    // Replacing the first entry of the name, else appending. An entry of another shape is left
    // as it is and an error is logged; only the shape is compared, so a texture set over a
    // float entry turns that entry into the texture and a float set over a texture writes its word.
    void SetTexture(int nameID, int textureDimension, uint32_t textureID);
    void SetVector(int nameID, const float* four);
    // A missing entry is appended as zeros with the word at index set.
    void SetVectorComponent(int nameID, int columns, int index, float value);
    void SetFloat(int nameID, float value) { SetVectorComponent(nameID, 1, 0, value); }
    // The value goes into the active colour space unless it is the alpha (index 3).
    void SetColorComponent(int nameID, int columns, int index, float value);

    // The words of the first entry with the name and shape (textures included); null when none.
    const float* Find(int nameID, int rows, int columns) const;
    const float* FindFloat(int nameID) const { return Find(nameID, 1, 1); }
    const float* FindVector(int nameID) const { return Find(nameID, 1, 4); }
    // The texture ID of the first texture entry (non-zero dimension) of the name; false when none.
    bool FindTexture(int nameID, uint32_t& textureID) const;
    // The 1 x 4 value back in gamma space; false (out untouched) when there is none.
    bool GetColor(int nameID, MaterialColor& out) const;

    bool IsEmpty() const { return entries.empty(); }
    void Clear()
    {
        entries.clear();
        values.clear();
    }

private:
    PropertyBlockEntry* FindFirst(int nameID);
};

// Property blocks that live until the end of the frame they were asked for in, for values
// that serve one frame's draws and have no owner of their own.
PropertyBlock& AllocateFramePropertyBlock();
// Frees every block handed out since the last release; the player loop calls it once per frame.
void MaterialPropertyFrameRelease();
size_t GetFramePropertyBlockCount();
