#include <gtest/gtest.h>

#include "platform/tressel/Collector.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;

TEST(MathsAllocationTest, AMillionMixedOperationsAllocateNothingFromTheCollector)
{
    // First calls resolve the internal-call slots; that is not per-operation work.
    Quaternion q = Quaternion::AngleAxis(1.0f, Vector3(0, 1, 0));
    Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), q, Vector3(1, 1, 1));
    float velocity = 0.0f;
    Mathf::SmoothDamp(0, 1, velocity, 0.3f);
    Color::get_white().get_linear();
    Bounds(Vector3(0, 0, 0), Vector3(1, 1, 1)).Contains(Vector3(0, 0, 0));
    Quaternion::Slerp(q, q, 0.5f);
    Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5f);
    m.get_inverse();

    size_t before = GC_get_total_bytes();
    Vector3 v(1, 2, 3);
    float sink = 0.0f;
    for (int i = 0; i < 1000000 / 16; ++i)
    {
        float t = static_cast<float>(i & 255) / 255.0f;
        v = Vector3::Normalize(Vector3::Cross(v, Vector3(t, 1, 2)) + Vector3::Lerp(v, Vector3::get_one(), t));
        q = q * Quaternion::AngleAxis(t, Vector3(0, 1, 0));
        v = q * v;
        m = Matrix4x4::Multiply(m, Matrix4x4::TRS(v, q, Vector3::get_one()));
        v = m.MultiplyPoint3x4(v);
        sink += Vector3::Angle(v, Vector3::get_up()) + Quaternion::Angle(q, Quaternion::get_identity());
        sink += Mathf::SmoothDamp(sink, 0, velocity, 0.3f) + static_cast<float>(Mathf::RoundToInt(t * 10));
        sink += Color::Lerp(Color::get_red(), Color::get_blue(), t).get_gamma().g;
        Rect r(0, 0, t, t);
        sink += r.Contains(Vector2(t, t)) ? 1.0f : 0.0f;
        Bounds b(v, Vector3::get_one());
        b.Encapsulate(Vector3(t, t, t));
        sink += b.Contains(Vector3::get_zero()) ? 1.0f : 0.0f;
        sink += Quaternion::Slerp(q, Quaternion::get_identity(), t).w + Vector3::Slerp(v, Vector3::get_up(), t).x;
        sink += Matrix4x4::Inverse(m).m00 + (v == Vector3::get_zero() ? 1.0f : 0.0f);
        sink += static_cast<float>(v.GetHashCode() & 1) + static_cast<float>(Color::ToColor32(Color::get_gray()).r);
        if (!(v.x == v.x))
            v = Vector3(1, 2, 3); // keep the walk finite
        if (!(m.m00 == m.m00) || std::fabs(m.m00) > 1e6f)
            m = Matrix4x4::get_identity();
    }
    size_t after = GC_get_total_bytes();
    EXPECT_EQ(after, before);
    EXPECT_TRUE(sink == sink || sink != sink); // keeps the loop's results alive
}
