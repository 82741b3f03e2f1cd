#pragma once
// The physics kit's height field: a grid of 32-bit samples (height in bits 0-15, material in
// bits 16-22 and 24-30, the tessellation flag in bit 23), row r and column c at r * columns + c,
// and the shape that places it: sample (r, c) sits at (r * rowScale, height * heightScale,
// c * columnScale) in the shape's frame. Each cell is split along its diagonal from (r, c) to
// (r + 1, c + 1).
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;

namespace physicskit
{
class KitHeightField : public std::enable_shared_from_this<KitHeightField>
{
public:
    // Null for a grid smaller than 2 x 2 or a sample count that does not match.
    static std::shared_ptr<KitHeightField> Create(int rows, int columns, const std::vector<uint32_t>& samples);
    // Replaces the samples (the same rule as Create); shapes made before keep the old ones.
    bool Load(int rows, int columns, const std::vector<uint32_t>& samples);

    int GetRows() const { return m_Rows; }
    int GetColumns() const { return m_Columns; }
    const std::vector<uint32_t>& GetSamples() const { return m_Samples; }
    int16_t GetHeight(int row, int column) const;
    int GetMaterial(int row, int column) const;

private:
    int m_Rows = 0;
    int m_Columns = 0;
    std::vector<uint32_t> m_Samples;
};

struct KitHeightFieldShape
{
    std::shared_ptr<KitHeightField> field;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    int materialIndexHighBits = 0;
};

// The Bullet shape of a height field (null for an unusable description).
std::unique_ptr<btCollisionShape> MakeKitHeightFieldShape(const KitHeightFieldShape& desc);
// Whether a Bullet shape was made by MakeKitHeightFieldShape.
bool IsKitHeightFieldShape(const btCollisionShape* shape);
// A ray in the shape's frame (origin o, unit direction d, length) against the field's
// triangles: the entry distance and the upward-facing unit normal.
bool RayAgainstKitHeightField(const btCollisionShape* shape, const double o[3], const double d[3], double length,
                              double& t, double n[3]);
} // namespace physicskit
