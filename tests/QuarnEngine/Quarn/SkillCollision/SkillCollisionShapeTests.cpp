// Skill hit shapes through the class interface: every shape, sweep kinds, collide
// directions, degenerate directions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QuarnEngine/Quarn/SkillCollision/VT_SkillCollisionShape.h"

namespace
{
struct Target
{
    float x, y, z, r;
};

// Builds a shape through the factory and places it. The result is null when the factory refuses
// the type, so callers that pass a type in doubt must check it. By default the shape stands at the
// origin and faces +z.
std::unique_ptr<CVTSkillCollisionShape> Make(int type, float v1, float v2, float v3, int kind, float progress,
                                             SkillVector3 dir = {0, 0, 1}, SkillVector3 pos = {0, 0, 0})
{
    std::unique_ptr<CVTSkillCollisionShape> s(CVTSkillCollisionShape::Create(SkillShapeDesc{type, v1, v2, v3, kind}));
    if (s)
    {
        s->SetPosAndDir(pos, dir);
        s->m_fProgress = progress;
    }
    return s;
}

// Leaves the object's type at its default, the one the shapes accept; another test sets it to 1
// and expects no hit.
bool Hits(const CVTSkillCollisionShape& s, Target t)
{
    CVTSkillCollisionObjectCycle obj;
    obj.m_vPos = {t.x, t.y, t.z};
    obj.m_fRadius = t.r;
    return s.IsCollided(&obj);
}

struct HitCase
{
    const char* name;
    int type;
    // Read by type: width and length for a rectangle (0), radius and, in v3, the degrees to each
    // side for a fan (1), the radius alone for a circle (2).
    float v1, v2, v3;
    int kind;
    // The part of the sweep already done, from 0 to 1; 1 covers the whole shape.
    float progress;
    SkillVector3 dir;
    Target target;
    bool hit;
};

// Turns degrees into radians. With it the fan targets are placed by angle from +z towards +x: 4 *
// sin(50 * kDeg) and 4 * cos(50 * kDeg) is a point 4 away at 50 degrees.
const float kDeg = 3.1415927f / 180.0f;
}

// Bounds count as hits, and a target's radius widens the shape. A rectangle widens with square
// corners: for the target at (1.5, 10.5) with radius 0.6 the bounds become 1.6 and 10.6, so it
// hits, although the corner at (1, 10) is about 0.71 away. The fan's disc at 70 degrees is 10
// degrees past the edge, 4 * sin(10) or about 0.69 away, within its radius of 1.
TEST(SkillCollisionShape, HitTests)
{
    const SkillVector3 Z = {0, 0, 1};
    // At progress 0.5, kind 0 covers the near half, kind 1 the left, kind 2 the right and kind 4
    // the far one. For the rectangle of length 10, kind 4 reaches from 5 to 10, so z 7 hits and z
    // 3 doesn't; for the circle of radius 5 it is the ring from 2.5 to 5, so 3 hits and 2 doesn't.
    // Kind 3 acts as kind 0.
    const HitCase cases[] = {
        // Rectangle 2 wide, 10 long from the origin along +z.
        {"rect inside", 0, 2, 10, 0, 0, 1, Z, {0, 0, 5, 0}, true},
        {"rect side bound", 0, 2, 10, 0, 0, 1, Z, {1, 0, 5, 0}, true},
        {"rect past side", 0, 2, 10, 0, 0, 1, Z, {1.01f, 0, 5, 0}, false},
        {"rect far bound", 0, 2, 10, 0, 0, 1, Z, {0, 0, 10, 0}, true},
        {"rect past far", 0, 2, 10, 0, 0, 1, Z, {0, 0, 10.01f, 0}, false},
        {"rect behind", 0, 2, 10, 0, 0, 1, Z, {0, 0, -0.01f, 0}, false},
        {"rect square corner", 0, 2, 10, 0, 0, 1, Z, {1.5f, 0, 10.5f, 0.6f}, true},
        {"rect height ignored", 0, 2, 10, 0, 0, 1, Z, {0, 50, 5, 0}, true},
        {"rect turned to +x", 0, 2, 10, 0, 0, 1, {1, 0, 0}, {9, 0, 0.5f, 0}, true},
        {"rect turned, outside", 0, 2, 10, 0, 0, 1, {1, 0, 0}, {0.5f, 0, 9, 0}, false},
        // A singular frame makes every rectangle test a hit, wherever the target is.
        {"rect zero direction", 0, 2, 10, 0, 0, 1, {0, 0, 0}, {0, 0, 5, 0}, true},
        {"rect zero direction, far", 0, 2, 10, 0, 4, 0.5f, {0, 0, 0}, {90, 0, -70, 0}, true},
        {"rect vertical direction", 0, 2, 10, 0, 0, 1, {0, 1, 0}, {0, 0, 5, 0}, true},
        {"rect vertical direction, far", 0, 2, 10, 0, 1, 0.5f, {0, -3, 0}, {-40, 0, 60, 0}, true},
        {"rect sweep 0 half", 0, 2, 10, 0, 0, 0.5f, Z, {0, 0, 6, 0}, false},
        {"rect sweep 3 as 0", 0, 2, 10, 0, 3, 0.5f, Z, {0, 0, 4, 0}, true},
        {"rect sweep 1 left half", 0, 2, 10, 0, 1, 0.5f, Z, {-0.5f, 0, 5, 0}, true},
        {"rect sweep 1 not right", 0, 2, 10, 0, 1, 0.5f, Z, {0.5f, 0, 5, 0}, false},
        {"rect sweep 2 right half", 0, 2, 10, 0, 2, 0.5f, Z, {0.5f, 0, 5, 0}, true},
        {"rect sweep 4 far part", 0, 2, 10, 0, 4, 0.5f, Z, {0, 0, 7, 0}, true},
        {"rect sweep 4 not near", 0, 2, 10, 0, 4, 0.5f, Z, {0, 0, 3, 0}, false},
        // Fan of radius 5, 60 degrees each side.
        {"fan inside angle", 1, 5, 0, 60, 0, 1, Z, {4 * std::sin(50 * kDeg), 0, 4 * std::cos(50 * kDeg), 0}, true},
        {"fan outside angle", 1, 5, 0, 60, 0, 1, Z, {4 * std::sin(70 * kDeg), 0, 4 * std::cos(70 * kDeg), 0}, false},
        {"fan disc reaches angle", 1, 5, 0, 60, 0, 1, Z, {4 * std::sin(70 * kDeg), 0, 4 * std::cos(70 * kDeg), 1}, true},
        {"fan at apex", 1, 5, 0, 60, 0, 1, Z, {0, 0, 0, 0}, true},
        {"fan disc covers apex", 1, 5, 0, 60, 0, 1, Z, {0, 0, -0.5f, 1}, true},
        {"fan radius bound", 1, 5, 0, 60, 0, 1, Z, {0, 0, 5, 0}, true},
        {"fan past radius", 1, 5, 0, 60, 0, 1, Z, {0, 0, 5.01f, 0}, false},
        {"fan height ignored", 1, 5, 0, 60, 0, 1, Z, {0, -9, 3, 0}, true},
        {"fan zero direction", 1, 5, 0, 60, 0, 1, {0, 0, 0}, {0, 0, 3, 0}, false},
        {"fan zero direction, disc covers apex", 1, 5, 0, 60, 0, 1, {0, 0, 0}, {0, 0, -0.5f, 1}, true},
        {"fan vertical direction, at apex", 1, 5, 0, 60, 2, 0.5f, {0, 1, 0}, {0, 0, 0, 0}, true},
        {"fan sweep 4 ring", 1, 5, 0, 60, 4, 0.5f, Z, {0, 0, 4, 0}, true},
        {"fan sweep 4 not inner", 1, 5, 0, 60, 4, 0.5f, Z, {0, 0, 2, 0}, false},
        {"fan sweep 1 left side", 1, 5, 0, 60, 1, 0.5f, Z, {4 * std::sin(-40 * kDeg), 0, 4 * std::cos(-40 * kDeg), 0}, true},
        {"fan sweep 1 not right", 1, 5, 0, 60, 1, 0.5f, Z, {4 * std::sin(40 * kDeg), 0, 4 * std::cos(40 * kDeg), 0}, false},
        {"fan sweep 2 right side", 1, 5, 0, 60, 2, 0.5f, Z, {4 * std::sin(40 * kDeg), 0, 4 * std::cos(40 * kDeg), 0}, true},
        // Circle of radius 5.
        {"circle bound", 2, 5, 0, 0, 0, 1, Z, {6, 0, 0, 1}, true},
        {"circle diagonal", 2, 5, 0, 0, 0, 1, Z, {6 * 0.6f, 0, -6 * 0.8f, 1.0001f}, true},
        {"circle bound behind", 2, 5, 0, 0, 0, 1, Z, {0, 0, -6, 1}, true},
        {"circle past", 2, 5, 0, 0, 0, 1, Z, {0, 0, 6.01f, 1}, false},
        {"circle centre", 2, 5, 0, 0, 0, 1, Z, {0, 0, 0, 0}, true},
        {"circle height ignored", 2, 5, 0, 0, 0, 1, Z, {0, 100, 4, 0}, true},
        {"circle sweep 0 grows", 2, 5, 0, 0, 0, 0.5f, Z, {0, 0, 3, 0}, false},
        {"circle sweep 4 ring", 2, 5, 0, 0, 4, 0.5f, Z, {0, 0, 3, 0}, true},
        {"circle sweep 4 not inner", 2, 5, 0, 0, 4, 0.5f, Z, {0, 0, 2, 0}, false},
        {"circle sweep 1 left half", 2, 5, 0, 0, 1, 0.5f, Z, {-3, 0, 0.5f, 0}, true},
        {"circle sweep 1 not right", 2, 5, 0, 0, 1, 0.5f, Z, {3, 0, 0.5f, 0}, false},
        {"circle sweep 2 right half", 2, 5, 0, 0, 2, 0.5f, Z, {3, 0, 0.5f, 0}, true},
    };
    for (const HitCase& c : cases)
    {
        std::unique_ptr<CVTSkillCollisionShape> s = Make(c.type, c.v1, c.v2, c.v3, c.kind, c.progress, c.dir);
        // Stops at a missing shape, since the next line dereferences it.
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(Hits(*s, c.target), c.hit) << c.name;
    }
}

TEST(SkillCollisionShape, TargetsThatAreNotCircles)
{
    // All three shapes must answer false, without reading a position, both for no object and for
    // one of another type.
    for (int type = 0; type < 3; type++)
    {
        std::unique_ptr<CVTSkillCollisionShape> s = Make(type, 5, 5, 60, 0, 1);
        EXPECT_FALSE(s->IsCollided(nullptr));
        CVTSkillCollisionObjectCycle other;
        other.m_iType = 1;
        EXPECT_FALSE(s->IsCollided(&other));
    }
    // 3 is the first type past the known ones; the factory returns null for it.
    EXPECT_FALSE(CVTSkillCollisionShape::Create(SkillShapeDesc{3, 1, 1, 1, 0}));
}

TEST(SkillCollisionShape, FactoryAndClone)
{
    // 99 stands in the parameters that a shape must ignore, here and below, so a mixed-up
    // parameter shows in the width or length.
    std::unique_ptr<CVTSkillCollisionShape> rect = Make(0, 2, 10, 99, 2, 0.25f, {1, 0, 0}, {1, 2, 3});
    EXPECT_EQ(rect->m_iType, 0);
    EXPECT_FLOAT_EQ(rect->m_fWidth, 2);
    EXPECT_FLOAT_EQ(rect->m_fLength, 10);
    std::unique_ptr<CVTSkillCollisionShape> fan = Make(1, 5, 99, 90, 0, 1);
    EXPECT_FLOAT_EQ(fan->m_fLength, 5);
    // The fan keeps its angle to one side in the width, in radians: 90 degrees become pi / 2.
    EXPECT_NEAR(fan->m_fWidth, 3.1415927f / 2, 1e-6);
    std::unique_ptr<CVTSkillCollisionShape> circle = Make(2, 7, 99, 99, 0, 1);
    EXPECT_FLOAT_EQ(circle->m_fLength, 7);
    EXPECT_FLOAT_EQ(circle->m_fWidth, 0);
    // Changed after creation, so the copy has to come from the live object and not from its
    // description.
    rect->m_fHeightOffset = 4;
    std::unique_ptr<CVTSkillCollisionShape> copy(rect->Clone());
    EXPECT_EQ(copy->m_iType, 0);
    EXPECT_EQ(copy->m_iSweepKind, 2);
    EXPECT_FLOAT_EQ(copy->m_fProgress, 0.25f);
    EXPECT_FLOAT_EQ(copy->m_fHeightOffset, 4);
    EXPECT_FLOAT_EQ(copy->m_vPos.z, 3);
    EXPECT_FLOAT_EQ(copy->m_vDir.x, 1);
    // Kind 5 is replaced at creation by one of the kinds 0 to 4. Which one is left open, so the
    // range is checked over many shapes instead of a single value.
    for (int i = 0; i < 50; i++)
    {
        std::unique_ptr<CVTSkillCollisionShape> r(CVTSkillCollisionShape::Create(SkillShapeDesc{2, 1, 0, 0, 5}));
        EXPECT_GE(r->m_iSweepKind, 0);
        EXPECT_LE(r->m_iSweepKind, 4);
    }
    // The rectangle's box carries the height offset.
    SkillVector3 c, e;
    // Kind 4 at half progress leaves the part from z 5 to 10 of a rectangle 10 long: centre 7.5
    // and half size 2.5. Half the width of 2 gives 1.
    std::unique_ptr<CVTSkillCollisionShape> box = Make(0, 2, 10, 0, 4, 0.5f);
    box->m_fHeightOffset = 1.5f;
    box->GetCenterAndExt(c, e);
    EXPECT_FLOAT_EQ(c.z, 7.5f);
    EXPECT_FLOAT_EQ(c.y, 1.5f);
    EXPECT_FLOAT_EQ(e.x, 1);
    EXPECT_FLOAT_EQ(e.y, 0.01f);
    EXPECT_FLOAT_EQ(e.z, 2.5f);
}

TEST(SkillCollisionShape, CollideDirections)
{
    struct DirCase
    {
        const char* name;
        int type;
        int kind;
        float progress;
        SkillVector3 target;
        // Rectangles push along their own axes wherever the target is. Fan and circle kinds 0 and
        // 4 push along the line from the centre to the target: (3, 0, 4) has length 5 and gives
        // (0.6, 0, 0.8). The circle keeps the height in it, as (0, 3, 4) shows.
        SkillVector3 want;
    };
    const DirCase cases[] = {
        {"rect 0 forward", 0, 0, 1, {5, 0, 5}, {0, 0, 1}},
        {"rect 1 right", 0, 1, 1, {5, 0, 5}, {1, 0, 0}},
        {"rect 2 left", 0, 2, 1, {5, 0, 5}, {-1, 0, 0}},
        {"rect 4 back", 0, 4, 1, {5, 0, 5}, {0, 0, -1}},
        {"fan 0 away from apex", 1, 0, 1, {3, 0, 4}, {0.6f, 0, 0.8f}},
        {"fan 4 towards apex", 1, 4, 1, {3, 0, 4}, {-0.6f, 0, -0.8f}},
        {"fan 1 leading edge at the end", 1, 1, 1, {0, 0, 1}, {std::cos(3.1415927f / 3), 0, -std::sin(3.1415927f / 3)}},
        {"circle 0 outward", 2, 0, 1, {0, 3, 4}, {0, 0.6f, 0.8f}},
        {"circle 4 inward", 2, 4, 1, {0, 0, 4}, {0, 0, -1}},
        {"circle 1 quarter", 2, 1, 0.25f, {0, 0, 0}, {0, 0, 1}},
        {"circle 2 quarter", 2, 2, 0.25f, {0, 0, 0}, {0, 0, 1}},
    };
    for (const DirCase& c : cases)
    {
        // The first value is a width of 2 for the rectangle but a radius of 5 for the others; 10
        // matters to the rectangle only and 60 to the fan only.
        std::unique_ptr<CVTSkillCollisionShape> s = Make(c.type, c.type == 0 ? 2 : 5, 10, 60, c.kind, c.progress);
        SkillVector3 d = s->GetCollideDir(c.target);
        EXPECT_NEAR(d.x, c.want.x, 1e-5) << c.name;
        EXPECT_NEAR(d.y, c.want.y, 1e-5) << c.name;
        // The finished fan sweep of kind 1 has its edge at 60 degrees to the right, along (sin 60,
        // cos 60) in x and z. The expected push is at right angles to it, (cos 60, -sin 60), the
        // way the edge was moving.
        EXPECT_NEAR(d.z, c.want.z, 1e-5) << c.name;
    }
    // A circle of radius 0 has no usable direction and must give zeros; a division by zero that
    // produced NaN would fail these comparisons.
    std::unique_ptr<CVTSkillCollisionShape> zero = Make(2, 0, 0, 0, 1, 0.3f);
    SkillVector3 d = zero->GetCollideDir({1, 0, 0});
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.z, 0);
}
