#pragma once
// A material property block: per-renderer overrides handed to the device for the next
// draw. Entries name a property and where its floats start in the value array.
#include <cstdint>
#include <vector>

struct PropertyBlockEntry
{
    int32_t nameID;
    int32_t rows;
    int32_t columns;
    int32_t offset;
};

struct PropertyBlock
{
    std::vector<PropertyBlockEntry> entries;
    std::vector<float> values;

    void AddVector(int nameID, const float* four)
    {
        entries.push_back(PropertyBlockEntry{nameID, 1, 4, static_cast<int32_t>(values.size())});
        values.insert(values.end(), four, four + 4);
    }
    void AddFloat(int nameID, float value)
    {
        entries.push_back(PropertyBlockEntry{nameID, 1, 1, static_cast<int32_t>(values.size())});
        values.push_back(value);
    }
    void Clear()
    {
        entries.clear();
        values.clear();
    }
};
