#pragma once
// Light probes: a scene's baked probes (positions and nine spherical-harmonics coefficients per
// colour channel each) with a tetrahedral tessellation of the probe cloud, closed by outer
// cells that reach from the hull to infinity. The lighting at a position is found by walking
// from a hint cell towards the cell that holds the position and blending its probes with the
// position's barycentric weights.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scene/Transform.h"

class Renderer;

struct LightProbeCoefficients
{
    // Coefficient k of channel c is sh[3k + c].
    float sh[27] = {};

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[27] = {
            "sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",  "sh[7]",  "sh[8]",
            "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};

struct LightProbeTetrahedron
{
    // Four probes; an outer cell has three and a negative fourth (-1: its extrusion is solved
    // as a cubic, other negative values as a quadratic).
    int32_t indices[4] = {0, 0, 0, 0};
    // Entry i lies across the face opposite vertex i (an outer cell's fourth is the inner
    // tetrahedron on its hull face).
    int32_t neighbors[4] = {0, 0, 0, 0};
    // By columns, the layout a resource image holds: row r, column k at [3k + r].
    float matrix[12] = {};

    float& At(int row, int column) { return matrix[3 * column + row]; }
    float At(int row, int column) const { return matrix[3 * column + row]; }

    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        static const char* const kElements[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                                  "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.BeginField("matrix", "Matrix3x4f", &matrix, 0);
        for (int i = 0; i < 12; ++i)
            transfer.Transfer(At(i / 4, i % 4), kElements[i]);
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.EndField();
    }
};

class LightProbes : public NamedObject
{
public:
    static constexpr int kClassId = 197;
    static const char* GetClassStringStatic() { return "LightProbes"; }
    LightProbes(MemoryLabel label, int mode);
    ~LightProbes() override;
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_BakedPositions, "bakedPositions", 1);
        transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
        transfer.Transfer(m_Tetrahedra, "tetrahedra", 1);
        transfer.Transfer(m_HullRays, "hullRays", 1);
    }

    std::vector<Vector3f>& GetPositions() { return m_BakedPositions; }
    std::vector<LightProbeCoefficients>& GetCoefficients() { return m_BakedCoefficients; }
    std::vector<LightProbeTetrahedron>& GetTetrahedra() { return m_Tetrahedra; }
    std::vector<Vector3f>& GetHullRays() { return m_HullRays; }
    int GetTetrahedronCount() const { return static_cast<int>(m_Tetrahedra.size()); }

    // Empty when every index of the arrays is in range and the per-probe arrays match the
    // positions; else what is wrong.
    std::string Validate() const;

    void GetBarycentricCoordinates(const Vector3f& position, const LightProbeTetrahedron& cell, float weights[4],
                                   float& t) const;
    void GetBarycentricCoordinatesOuter(const Vector3f& position, const LightProbeTetrahedron& cell,
                                        float weights[4], float& t) const;
    // Walks from the hint towards the cell holding the position; the hint ends as the last cell
    // examined, whose weights are the answer even when the walk found none.
    void FindTetrahedron(const Vector3f& position, int& hint, float weights[4], float& t, int& steps) const;
    void BlendCoefficients(const LightProbeTetrahedron& cell, const float weights[4], float coefficients[27]) const;
    void GetInterpolatedSH(const Vector3f& position, Renderer* renderer, int& hint, float coefficients[27],
                           float weights[4], float& t) const;

    // The inner tetrahedron's matrix from its four probes (the inverse of the edge matrix).
    void ComputeInnerMatrix(LightProbeTetrahedron& cell) const;
    // The extrusion parameter of an outer cell from its polynomial coefficients (exposed for tests).
    static double SolveCubic(double a, double b, double c);
    static double SolveQuadratic(double a, double b, double c);

private:
    std::vector<Vector3f> m_BakedPositions;
    std::vector<LightProbeCoefficients> m_BakedCoefficients;
    std::vector<LightProbeTetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
};

// The lightmap settings' light probes, or null.
LightProbes* GetLightProbes();
// Registers LightProbes (197); before RegisterAllClasses.
void RegisterLightProbesClass();
