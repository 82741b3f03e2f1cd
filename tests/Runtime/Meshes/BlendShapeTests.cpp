/*
 * Checks how blend shape frames are weighted and added to a vertex. BlendFixture sets up the job,
 * Apply runs it at one weight, and the tests read the resulting floats. The source vertex is all
 * zero, so the output is exactly the offset that was added.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Meshes/BlendShapes.h"

namespace
{
// One vertex (position, normal, tangent: 10 floats), one channel with the given full
// weights; every frame moves the position by (1, 0, 0) times its frame number + 1.
struct BlendFixture
{
    std::vector<float> source = std::vector<float>(10, 0.0f);
    std::vector<float> out = std::vector<float>(10, 0.0f);
    BlendShapeData data;
    float weight = 0.0f;
    // The job points at this object's own source, data and weight. A copied fixture would still
    // work on the original's members, so use each one where it was built.
    BlendShapeJob job;

    explicit BlendFixture(const std::vector<float>& fullWeights, bool frameNormals = true)
    {
        MeshBlendShapeChannel channel;
        channel.name = "shape";
        channel.frameIndex = 0;
        channel.frameCount = static_cast<int>(fullWeights.size());
        data.channels.push_back(channel);
        for (size_t f = 0; f < fullWeights.size(); ++f)
        {
            BlendShapeVertex v;
            v.vertex = Vector3f(static_cast<float>(f + 1), 0, 0);
            v.normal = Vector3f(0, 1, 0);
            v.tangent = Vector3f(0, 0, 1);
            v.index = 0;
            data.vertices.push_back(v);
            MeshBlendShape frame;
            frame.firstVertex = static_cast<uint32_t>(f);
            frame.vertexCount = 1;
            frame.hasNormals = frameNormals;
            frame.hasTangents = frameNormals;
            data.shapes.push_back(frame);
            data.fullWeights.push_back(fullWeights[f]);
        }
        job.inVertices = source.data();
        // Ten floats make 40 bytes: the normal starts at float 3, the tangent at float 6.
        job.inStride = 40;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = true;
        job.hasTangents = true;
        job.vertexCount = 1;
        job.blendShapeWeights = &weight;
        job.blendShapeCount = 1;
        job.blendShapes = &data;
    }
    float Apply(float w)
    {
        weight = w;
        ApplyBlendShapes(job, reinterpret_cast<uint8_t*>(out.data()));
        return out[0];
    }
};
} // namespace

// Weights between two frames interpolate: with frames at 50 and 100, weight 75 is halfway from 1
// to 2, giving 1.5. Below the first frame the offset scales from zero, and past the last it stays
// at that frame. A full weight of 0 applies the frame whole, and a weight of 0.0001 must add
// nothing at all, not 0.000002.
TEST(BlendShapes, FramesBlendByWeight)
{
    struct Case
    {
        std::vector<float> fullWeights;
        float weight;
        float x;
    };
    // Frame k moves x by k + 1.
    const Case cases[] = {
        {{100}, 50, 0.5f},        {{100}, 150, 1.0f},      {{50, 100}, 25, 0.5f},   {{50, 100}, 50, 1.0f},
        {{50, 100}, 75, 1.5f},    {{50, 100}, 100, 2.0f},  {{50, 100}, 0.0001f, 0}, {{50, 100}, 250, 2.0f},
        {{0}, 10, 1.0f},          {{50, 100, 200}, 150, 2.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "frames " << c.fullWeights.size() << " weight " << c.weight);
        BlendFixture fixture(c.fullWeights);
        EXPECT_FLOAT_EQ(fixture.Apply(c.weight), c.x);
    }
}

TEST(BlendShapes, NormalsOnlyWhenBothSidesHaveThem)
{
    BlendFixture withNormals({100});
    withNormals.Apply(100);
    EXPECT_EQ(withNormals.out[4], 1.0f);
    EXPECT_EQ(withNormals.out[8], 1.0f);
    EXPECT_EQ(withNormals.out[9], 0.0f); // the tangent's w is left alone

    BlendFixture frameWithout({100}, false);
    frameWithout.Apply(100);
    EXPECT_EQ(frameWithout.out[0], 1.0f);
    EXPECT_EQ(frameWithout.out[4], 0.0f);

    BlendFixture jobWithout({100});
    jobWithout.job.hasNormals = false;
    jobWithout.job.hasTangents = false;
    jobWithout.Apply(100);
    EXPECT_EQ(jobWithout.out[0], 1.0f);
    EXPECT_EQ(jobWithout.out[4], 0.0f);
}

TEST(BlendShapes, OffsetsPastTheJobsVerticesAreSkipped)
{
    BlendFixture fixture({100});
    // The job has one vertex, so index 5 lies outside its output and must not be written.
    fixture.data.vertices[0].index = 5;
    EXPECT_EQ(fixture.Apply(100), 0.0f);
}
