/*
 * Tests light probe lookup from the geometry up to a rendered quad. A lookup starts at a hinted
 * tetrahedron, walks through neighbours towards the point, and blends the probes at the corners of
 * the cell it ends in by their barycentric weights. Most tests share a small cube of probes whose
 * cells can be checked by hand, and one compares the weights with a separate solve in numpy. The
 * rest cover outer cells, refused assets, the forward renderer and loading from a resource image.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

namespace
{
// The unit cube's corners (index x + 2y + 4z) in five tetrahedra: the middle one first, then
// the corners 0, 3, 5 and 6. Faces on the cube's surface lead back to the middle one.
LightProbes* MakeCubeProbes()
{
    rendering_test::StartClasses();
    LightProbes* probes = dynamic_cast<LightProbes*>(ProduceObject(LightProbes::kClassId, 0, 40, kCreateObjectDefault));
    // The bits of v are the coordinates: v = 5 is binary 101, so corner 5 is (1, 0, 1). Each of
    // the 27 coefficients differs from probe to probe, so blending a wrong probe changes the
    // result.
    for (int v = 0; v < 8; ++v)
    {
        probes->GetPositions().push_back(Vector3f(float(v & 1), float((v >> 1) & 1), float((v >> 2) & 1)));
        LightProbeCoefficients c;
        for (int k = 0; k < 27; ++k)
            c.sh[k] = float(v * 27 + k) * 0.01f;
        probes->GetCoefficients().push_back(c);
        probes->GetHullRays().push_back(Vector3f(0, 0, 0));
    }
    const int cells[5][4] = {{1, 2, 4, 7}, {0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}};
    // Across from 1: corner 6's cell; from 2: corner 5's; from 4: corner 3's; from 7: corner 0's.
    const int neighbors[5][4] = {{4, 3, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 5; ++i)
    {
        LightProbeTetrahedron cell;
        for (int k = 0; k < 4; ++k)
        {
            cell.indices[k] = cells[i][k];
            cell.neighbors[k] = neighbors[i][k];
        }
        // Needs the cell's indices and the positions to be in place, as the matrix is built from
        // the corners.
        probes->ComputeInnerMatrix(cell);
        probes->GetTetrahedra().push_back(cell);
    }
    return probes;
}

// Barycentric weights of p in the tetrahedron (a, b, c, d) by numpy's linear solve.
std::vector<double> NumpyWeights(const std::vector<Vector3f>& v, const Vector3f& p)
{
    std::ostringstream script;
    script << "import numpy as np\n"
           << "v = np.array([" ;
    for (size_t i = 0; i < v.size(); ++i)
        script << (i ? "," : "") << "[" << v[i].x << "," << v[i].y << "," << v[i].z << "]";
    script << "], dtype=np.float64)\n"
           << "m = np.vstack([v.T, np.ones(4)])\n"
           << "w = np.linalg.solve(m, np.array([" << p.x << "," << p.y << "," << p.z << ",1.0]))\n"
           << "print(' '.join(repr(float(x)) for x in w))\n";
    // The script stands inside double quotes for the shell, so it may use single quotes only, and
    // no dollar signs or backquotes.
    const std::string command = "/usr/bin/python3 -c \"" + script.str() + "\"";
    std::vector<double> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    double value = 0;
    while (fscanf(pipe, "%lf", &value) == 1)
        out.push_back(value);
    pclose(pipe);
    return out;
}
}

TEST(LightProbes, WeightsInsideTheCellsMatchAnIndependentSolve)
{
    LightProbes* probes = MakeCubeProbes();
    ASSERT_EQ(probes->Validate(), "");
    // One point for each cell, in the order of the cells: the centre, then points near corners 0,
    // 3, 5 and 6.
    const Vector3f points[] = {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.9f, 0.85f, 0.2f),
                               Vector3f(0.8f, 0.1f, 0.9f), Vector3f(0.15f, 0.9f, 0.7f)};
    for (const Vector3f& p : points)
    {
        // Starting in corner 5's cell makes the other points walk. The one near corner 0, for
        // example, must pass through the middle cell, since corner cells have no direct link to
        // each other.
        int hint = 3;
        float weights[4], t = 0.0f, sh[27];
        probes->GetInterpolatedSH(p, nullptr, hint, sh, weights, t);
        ASSERT_GE(hint, 0);
        const LightProbeTetrahedron& cell = probes->GetTetrahedra()[static_cast<size_t>(hint)];
        std::vector<Vector3f> corners;
        for (int k = 0; k < 4; ++k)
            corners.push_back(probes->GetPositions()[static_cast<size_t>(cell.indices[k])]);
        const std::vector<double> expected = NumpyWeights(corners, p);
        ASSERT_EQ(expected.size(), 4u) << "numpy (/usr/bin/python3 with python3-numpy) gave no answer";
        float blended[27] = {};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_GE(weights[k], -1e-5f) << "found the enclosing cell";
            // The order of the weights matters as well: weight k belongs to the cell's index k,
            // which is how the corners were collected.
            EXPECT_NEAR(weights[k], expected[static_cast<size_t>(k)], 1e-5) << "weight " << k;
            for (int j = 0; j < 27; ++j)
                blended[j] += float(expected[static_cast<size_t>(k)]) *
                              probes->GetCoefficients()[static_cast<size_t>(cell.indices[k])].sh[j];
        }
        for (int j = 0; j < 27; ++j)
            EXPECT_NEAR(sh[j], blended[j], 1e-4f);
    }
    DestroyObjectImmediately(probes);
}

TEST(LightProbes, SharedFacesHintsAndEmptyAssets)
{
    LightProbes* probes = MakeCubeProbes();
    // On the face shared by the middle cell and corner 0's: found in the first cell examined.
    // (x + y + z = 1, in binary fractions so that the zero weight is exact.)
    const Vector3f onFace(0.5f, 0.25f, 0.25f);
    for (int start : {0, 1})
    {
        int hint = start;
        float weights[4], t = 0.0f;
        int steps = 0;
        probes->FindTetrahedron(onFace, hint, weights, t, steps);
        EXPECT_EQ(hint, start);
        EXPECT_EQ(steps, 1);
    }
    // A hint far out of range starts at 0.
    int hint = 1000;
    float weights[4], t = 0.0f;
    int steps = 0;
    probes->FindTetrahedron(Vector3f(0.5f, 0.5f, 0.5f), hint, weights, t, steps);
    EXPECT_EQ(hint, 0);
    // Outside the cloud the walk ends in a cell with a negative weight: extrapolation.
    hint = 0;
    // In the middle cell this point has weights -1, -1, -1 and 4. The surface faces lead back to
    // the middle cell, so no cell ever encloses the point and the walk has to stop by its step
    // count, at most one step per tetrahedron.
    probes->FindTetrahedron(Vector3f(3, 3, 3), hint, weights, t, steps);
    EXPECT_LE(steps, probes->GetTetrahedronCount());
    EXPECT_LT(std::min({weights[0], weights[1], weights[2], weights[3]}), 0.0f);

    // Without cells there is nothing to walk: the old hint of 2 is replaced by -1 and the
    // coefficients are set to zero, so callers do not read an uninitialised array.
    probes->GetTetrahedra().clear();
    float sh[27];
    hint = 2;
    probes->GetInterpolatedSH(Vector3f(0.5f, 0.5f, 0.5f), nullptr, hint, sh, weights, t);
    EXPECT_EQ(hint, -1);
    for (float c : sh)
        EXPECT_EQ(c, 0.0f);
    DestroyObjectImmediately(probes);
}

// An outer cell is a hull triangle swept along the rays at its corners. The solver finds the t at
// which the moved triangle's plane contains the point, then takes the weights within that moved
// triangle.
TEST(LightProbes, OuterCellsExtrudeTheHullTriangle)
{
    // The leading coefficient 1 is implied: x^3 - 2x^2 + x - 2 = (x - 2)(x^2 + 1) has the real
    // root 2. The next cubic has roots 1, 2 and 3, and the largest is wanted; likewise 2 out of 1
    // and 2 for the quadratic.
    EXPECT_NEAR(LightProbes::SolveCubic(-2, 1, -2), 2.0, 1e-9) << "one real root";
    EXPECT_NEAR(LightProbes::SolveCubic(-6, 11, -6), 3.0, 1e-9) << "three real roots";
    EXPECT_NEAR(LightProbes::SolveQuadratic(1, -3, 2), 2.0, 1e-12);
    EXPECT_EQ(LightProbes::SolveQuadratic(0.000001, 0.000001, 5), 0.0) << "both leading coefficients tiny";
    // The tiny leading coefficient is dropped, leaving 2t + 5 = 0. Dividing by it instead would
    // lose precision.
    EXPECT_NEAR(LightProbes::SolveQuadratic(0.000001, 2, 5), -2.5, 1e-12) << "linear";
    EXPECT_EQ(LightProbes::SolveQuadratic(1, 0, 1), 0.0) << "negative discriminant";

    rendering_test::StartClasses();
    LightProbes* probes = dynamic_cast<LightProbes*>(ProduceObject(LightProbes::kClassId, 0, 40, kCreateObjectDefault));
    // A hull triangle in z = 0 whose vertices move along -z: an outer cell solved as a
    // quadratic with t = -z (a = 0, b = 1, c = z).
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    for (const Vector3f& c : corners)
    {
        probes->GetPositions().push_back(c);
        probes->GetCoefficients().push_back(LightProbeCoefficients());
        probes->GetHullRays().push_back(Vector3f(0, 0, -1));
    }
    LightProbeTetrahedron outer;
    outer.indices[0] = 0, outer.indices[1] = 1, outer.indices[2] = 2, outer.indices[3] = -2;
    // Row 1 gives b and row 2 gives c when applied to (x, y, z, 1), so a 1 in the constant column
    // makes b = 1 and a 1 in the z column makes c = z.
    outer.At(1, 3) = 1.0f;
    outer.At(2, 2) = 1.0f;
    float weights[4], t = 0.0f;
    // With z = -2 the equation is t - 2 = 0, so t = 2. The triangle keeps its shape as it moves,
    // so the weights are 1 - 0.2 - 0.3, 0.2 and 0.3.
    probes->GetBarycentricCoordinatesOuter(Vector3f(0.2f, 0.3f, -2.0f), outer, weights, t);
    EXPECT_NEAR(t, 2.0f, 1e-6f);
    EXPECT_NEAR(weights[0], 0.5f, 1e-6f);
    EXPECT_NEAR(weights[1], 0.2f, 1e-6f);
    EXPECT_NEAR(weights[2], 0.3f, 1e-6f);
    EXPECT_EQ(weights[3], 0.0f);
    // On the inner side of the hull face: the walk is sent to the inner tetrahedron.
    probes->GetBarycentricCoordinatesOuter(Vector3f(0.2f, 0.3f, 0.5f), outer, weights, t);
    // Here t = -0.5. The negative fourth weight makes the walk leave through the face opposite the
    // fourth corner, which is the hull triangle itself. For a point outside the hull it is 0, so
    // it does not pull the walk that way.
    EXPECT_EQ(weights[3], -1.0f);
    EXPECT_LT(t, 0.0f);
    // Blending an outer cell uses its three probes only.
    probes->GetCoefficients()[0].sh[0] = 1.0f;
    probes->GetCoefficients()[1].sh[0] = 2.0f;
    probes->GetCoefficients()[2].sh[0] = 4.0f;
    float sh[27] = {};
    // The fourth index is negative and names no probe. Its weight of 100 would show at once in the
    // sum, which is 0.5 * 1 + 0.25 * 2 + 0.25 * 4 = 2.
    const float w[4] = {0.5f, 0.25f, 0.25f, 100.0f};
    probes->BlendCoefficients(outer, w, sh);
    EXPECT_FLOAT_EQ(sh[0], 0.5f + 0.5f + 1.0f);
    DestroyObjectImmediately(probes);
}

// Each case spoils a fresh, valid cube in one place. Valid probe indices are 0 to 7 and valid
// neighbours 0 to 4, so 8 and 5 are the first values past the end.
TEST(LightProbes, BadAssetsAreRefusedAtLoadAndLightNothing)
{
    struct Case
    {
        const char* name;
        void (*spoil)(LightProbes&);
        const char* message;
    };
    const Case cases[] = {
        {"probe index past the end", [](LightProbes& p) { p.GetTetrahedra()[2].indices[1] = 8; },
         "tetrahedron 2 names probe 8 of 8"},
        {"negative probe index", [](LightProbes& p) { p.GetTetrahedra()[0].indices[0] = -3; },
         "tetrahedron 0 names probe -3 of 8"},
        {"neighbour past the end", [](LightProbes& p) { p.GetTetrahedra()[4].neighbors[3] = 5; },
         "tetrahedron 4 names neighbour 5 of 5"},
        {"missing coefficients", [](LightProbes& p) { p.GetCoefficients().pop_back(); },
         "has 7 coefficient sets for 8 probes"},
        {"missing hull rays", [](LightProbes& p) { p.GetHullRays().clear(); }, "has 0 hull rays for 8 probes"},
    };
    for (const Case& c : cases)
    {
        LightProbes* probes = MakeCubeProbes();
        c.spoil(*probes);
        EXPECT_EQ(probes->Validate(), c.message) << c.name;
        // Loading runs the same kind of check and drops the tetrahedra of a bad asset, so a later
        // lookup takes the path for empty assets and gives zero light. The message is therefore
        // read before this call.
        probes->OnAfterLoad(0);
        EXPECT_EQ(probes->GetTetrahedronCount(), 0) << c.name;
        float sh[27], weights[4], t = 0.0f;
        int hint = -1;
        probes->GetInterpolatedSH(Vector3f(0.5f, 0.5f, 0.5f), nullptr, hint, sh, weights, t);
        EXPECT_EQ(sh[0], 0.0f) << c.name;
        DestroyObjectImmediately(probes);
    }
    // A sound asset keeps its cells.
    LightProbes* probes = MakeCubeProbes();
    probes->OnAfterLoad(0);
    EXPECT_EQ(probes->GetTetrahedronCount(), 5);
    DestroyObjectImmediately(probes);
}

TEST(LightProbes, ProbeLitRendererTakesTheProbesLightInTheForwardLoop)
{
    rendering_test::Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    LightmapSettings* settings =
        dynamic_cast<LightmapSettings*>(ProduceObject(LightmapSettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr) << "LightmapSettings is registered";
    SetManagerInTable(kLightmapSettings, settings);
    // Probes around the quad, every one a red ambient term only.
    LightProbes* probes = MakeCubeProbes();
    for (Vector3f& p : probes->GetPositions())
        p = (p - Vector3f(0.5f, 0.5f, 0.5f)) * 4.0f;
    for (LightProbeTetrahedron& cell : probes->GetTetrahedra())
        probes->ComputeInnerMatrix(cell);
    for (LightProbeCoefficients& c : probes->GetCoefficients())
    {
        c = LightProbeCoefficients();
        // All probes hold the same value, so the blend is the same wherever the quad's sample
        // point falls.
        c.sh[0] = 1.5f;
    }
    settings->SetLightProbesID(probes->GetInstanceID());
    ASSERT_EQ(GetLightProbes(), probes);

    Material* material = scene.MakeMaterial(scene.LoadShader("Diffuse.shader"), ColorRGBAf(1, 1, 1, 1));
    scene.AddCamera(Vector3f(0, 0, -3), kRenderPathForward);
    MeshRenderer* quad = scene.AddMesh("Quad", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(2, 2, 1), material);
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32)[0], 0) << "without probes: black (no lights, no ambient)";
    // The probes were already active in the first frame, so this flag on the renderer is what
    // changes the picture.
    quad->SetUseLightProbes(true);
    scene.Render();
    const std::vector<uint8_t> lit = scene.Pixel(32, 32);
    EXPECT_GT(lit[0], 80);
    EXPECT_EQ(lit[1], 0);
    EXPECT_EQ(lit[2], 0);
    EXPECT_GE(quad->GetLastLightProbeTetIndex(), 0) << "the renderer remembers its cell";

    // The table lets go of the settings before they are destroyed.
    SetManagerInTable(kLightmapSettings, nullptr);
    DestroyObjectImmediately(probes);
    DestroyObjectImmediately(settings);
}

// Builds by hand what a loader would read: a record of counts and offsets, and an image holding
// the arrays themselves. The loaded matrix is then compared with one computed from the positions,
// which would differ if columns were taken for rows.
TEST(LightProbes, ArraysReadFromAResourceImageTakeTheCellsMatrixByColumns)
{
    // One tetrahedron with the fourth probe at the origin and edges (1,0,0), (1,1,0), (0,0,1):
    // its matrix, the inverse of the edges, has rows (1,-1,0), (0,1,0), (0,0,1), so w0 = x - y.
    const float positions[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // Four probe indices, then four neighbours. Cell 0 is the only one, so all its neighbours lead
    // back to it.
    const int32_t cell[8] = {0, 1, 2, 3, 0, 0, 0, 0};
    const float byColumns[12] = {1, 0, 0, -1, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint8_t> image;
    // Appends the bytes and returns the offset where they begin, which is what the record stores.
    auto put = [&image](const void* data, size_t size) {
        const uint32_t offset = uint32_t(image.size());
        image.insert(image.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return offset;
    };
    float coefficients[4][27] = {};
    for (int i = 0; i < 4; ++i)
        coefficients[i][0] = float(1 << i);
    const float rays[4][3] = {};
    std::vector<uint32_t> record = {0}; // the empty name
    record.insert(record.end(), {4, put(positions, sizeof positions)});
    record.insert(record.end(), {4, put(coefficients, sizeof coefficients)});
    const uint32_t cellOffset = put(cell, sizeof cell);
    // The returned offset is not needed: the matrix belongs to the same element and must follow
    // its indices directly, 32 bytes and then 48.
    put(byColumns, sizeof byColumns);
    record.insert(record.end(), {1, cellOffset});
    record.insert(record.end(), {4, put(rays, sizeof rays)});
    ResourceImage resources;
    // Taken after the last put, because growing the vector can move its storage and leave this
    // pointer dangling.
    resources.data = image.data();
    resources.size = uint32_t(image.size());

    rendering_test::StartClasses();
    LightProbes* probes = dynamic_cast<LightProbes*>(ProduceObject(LightProbes::kClassId, 0, 40, kCreateObjectDefault));
    MemoryCacheReader source(reinterpret_cast<const uint8_t*>(record.data()), record.size() * sizeof(uint32_t));
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, record.size() * sizeof(uint32_t));
    transfer.GetReader().SetActiveResourceImage(&resources);
    // The requests must come before VirtualRead, and the names must match the fields it reads;
    // these are the arrays held in the image, not in the record.
    for (const char* field : {"bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays"})
        transfer.RequestResourceImageFor(field);
    probes->VirtualRead(transfer);
    EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
    transfer.GetReader().End();
    probes->OnAfterLoad(0);
    ASSERT_EQ(probes->GetTetrahedronCount(), 1);
    ASSERT_EQ(probes->GetPositions().size(), 4u);

    // A copy, so computing the matrix afresh leaves the loaded one untouched for the comparison.
    LightProbeTetrahedron solved = probes->GetTetrahedra()[0];
    probes->ComputeInnerMatrix(solved);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(probes->GetTetrahedra()[0].At(r, k), solved.At(r, k)) << "row " << r << " column " << k;
    float sh[27], weights[4], t = 0.0f;
    int hint = -1;
    probes->GetInterpolatedSH(Vector3f(0.6f, 0.2f, 0.1f), nullptr, hint, sh, weights, t);
    EXPECT_EQ(hint, 0);
    const float expected[4] = {0.4f, 0.2f, 0.1f, 0.3f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(weights[i], expected[i], 1e-6f) << i;
    // The first coefficients are 1, 2, 4 and 8, so the sum, 3.6 here, shows which probe received
    // which weight.
    EXPECT_NEAR(sh[0], 0.4f * 1 + 0.2f * 2 + 0.1f * 4 + 0.3f * 8, 1e-5f);
    DestroyObjectImmediately(probes);
}
