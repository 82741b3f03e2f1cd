// The managed maths value types against the same operations on the engine's native
// maths (ratios expected near 1), and the internal-call members against a direct call
// of their native bodies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"

namespace
{
// Elements handled in one timed iteration; the reported time is for the whole array and not for
// one operation.
const int kCount = 1024;

// A fixed seed gives the same sequence on every call, so the managed and the native side of a pair
// work on identical numbers.
std::vector<float> MakeFloats(size_t count, uint32_t seed)
{
    std::vector<float> v(count);
    uint32_t state = seed;
    for (float& f : v)
    {
        // The multiplication is meant to wrap: unsigned arithmetic is taken modulo 2 to the 32nd.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and maps them to the range from -1
        // up to but not including 1. A state of 0x80000000 gives 8388608 / 16777216 = 0.5, hence
        // 0.
        f = static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
    }
    return v;
}

// The same bytes seen as either side's type.
template <class T>
std::vector<T> Make(uint32_t seed)
{
    // For a three-float vector this asks for 1024 * 12 / 4 = 3072 floats.
    std::vector<float> floats = MakeFloats(kCount * sizeof(T) / sizeof(float), seed);
    std::vector<T> out(kCount);
    // Fills the objects byte by byte, which holds only for types made of nothing but floats. The
    // cast to void* tells the compiler that writing over a class type is intended.
    std::memcpy(static_cast<void*>(out.data()), floats.data(), floats.size() * sizeof(float));
    return out;
}

// Does its work in the constructor, so one object at namespace scope is enough to register the
// bindings.
struct Registered
{
    Registered() { RegisterMathsBindings(); }
};
// Built during static initialisation, before main runs any benchmark, so the internal-call members
// used below are registered by then.
const Registered g_Registered;

using MV3 = MovraEngine::Vector3;
using MQ = MovraEngine::Quaternion;
using MM = MovraEngine::Matrix4x4;

// Pattern for the array benchmarks here: inputs are made outside the timed loop from seeds 1 and
// 2, and each iteration overwrites the same output array.
void ManagedVector3Add(benchmark::State& state)
{
    std::vector<MV3> a = Make<MV3>(1), b = Make<MV3>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i] + b[i];
        // Letting the pointer escape and then clobbering memory forces the compiler to treat the
        // stores as used; otherwise the loop could be dropped.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
// Has the same loop and seeds as its managed partner, so a difference in time comes from the
// operator and its type. The other native versions are paired in the same way.
void NativeVector3Add(benchmark::State& state)
{
    std::vector<Vector3f> a = Make<Vector3f>(1), b = Make<Vector3f>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i] + b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// A reduction with no output array, so the sum itself is passed to DoNotOptimize to keep the loop
// alive.
void ManagedVector3Dot(benchmark::State& state)
{
    std::vector<MV3> a = Make<MV3>(1), b = Make<MV3>(2);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
            sum += MV3::Dot(a[i], b[i]);
        benchmark::DoNotOptimize(sum);
    }
}
// Adds in the same order as the managed loop, since a compiler may not freely reorder float
// additions.
void NativeVector3Dot(benchmark::State& state)
{
    std::vector<Vector3f> a = Make<Vector3f>(1), b = Make<Vector3f>(2);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
            sum += Dot(a[i], b[i]);
        benchmark::DoNotOptimize(sum);
    }
}

void ManagedVector3Cross(benchmark::State& state)
{
    std::vector<MV3> a = Make<MV3>(1), b = Make<MV3>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = MV3::Cross(a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void NativeVector3Cross(benchmark::State& state)
{
    std::vector<Vector3f> a = Make<Vector3f>(1), b = Make<Vector3f>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = Cross(a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Takes one input array only. The managed call is timed as a whole, so the native loop has to
// include its own length check to do comparable work.
void ManagedVector3Normalize(benchmark::State& state)
{
    std::vector<MV3> a = Make<MV3>(1), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = MV3::Normalize(a[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void NativeVector3Normalize(benchmark::State& state)
{
    std::vector<Vector3f> a = Make<Vector3f>(1), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            // The native helper leaves the length check to its caller.
            float m = Magnitude(a[i]);
            // A vector no longer than 1e-5 becomes zero, which also avoids dividing by zero. (0.3,
            // 0, 0.4) has length 0.5 and becomes (0.6, 0, 0.8).
            out[i] = m > 1e-5f ? a[i] / m : Vector3f(0, 0, 0);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The inputs are raw values and not unit quaternions; the product is plain arithmetic and costs
// the same.
void ManagedQuaternionProduct(benchmark::State& state)
{
    std::vector<MQ> a = Make<MQ>(1), b = Make<MQ>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void NativeQuaternionProduct(benchmark::State& state)
{
    std::vector<Quaternionf> a = Make<Quaternionf>(1), b = Make<Quaternionf>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The quaternions aren't normalised, so the results aren't true rotations. Only the cost counts,
// and the native version gets the same inputs.
void ManagedQuaternionRotate(benchmark::State& state)
{
    std::vector<MQ> q = Make<MQ>(1);
    std::vector<MV3> v = Make<MV3>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = q[i] * v[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void NativeQuaternionRotate(benchmark::State& state)
{
    std::vector<Quaternionf> q = Make<Quaternionf>(1);
    std::vector<Vector3f> v = Make<Vector3f>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            // The engine rotates a vector through the rotation matrix of the quaternion.
            Matrix4x4f m;
            // The matrix is rebuilt for each element because each vector has its own quaternion,
            // so the conversion is part of the native cost.
            q[i].ToMatrix4x4(m);
            TransformPoints3x3(m, &v[i], &out[i], 1);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void ManagedMatrixProduct(benchmark::State& state)
{
    std::vector<MM> a = Make<MM>(1), b = Make<MM>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void NativeMatrixProduct(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = Make<Matrix4x4f>(1), b = Make<Matrix4x4f>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            // Multiply works in place on its left operand. The copy keeps a unchanged for the next
            // iteration, and its cost is part of the measured time.
            out[i] = a[i];
            out[i].Multiply(b[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Each point has its own matrix, so nothing can be carried over from one element to the next.
void ManagedMultiplyPoint3x4(benchmark::State& state)
{
    std::vector<MM> m = Make<MM>(1);
    std::vector<MV3> p = Make<MV3>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = m[i].MultiplyPoint3x4(p[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void NativeMultiplyPoint3x4(benchmark::State& state)
{
    std::vector<Matrix4x4f> m = Make<Matrix4x4f>(1);
    std::vector<Vector3f> p = Make<Vector3f>(2), out(kCount);
    for (auto _ : state)
    {
        // Called with a count of 1, so the call overhead is paid for each point, as in the managed
        // loop.
        for (int i = 0; i < kCount; ++i)
            TransformPoints3x4(m[i], &p[i], &out[i], 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Goes through the managed member, while its partner calls the native body directly; the gap
// between them is the cost of the way in.
void ManagedSlerp(benchmark::State& state)
{
    std::vector<MQ> a = Make<MQ>(1), b = Make<MQ>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = MQ::Slerp(a[i], b[i], 0.3f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void DirectSlerp(benchmark::State& state)
{
    std::vector<Quaternionf> a = Make<Quaternionf>(1), b = Make<Quaternionf>(2), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = MathsBindings::Quaternion_Slerp(&a[i], &b[i], 0.3f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void ManagedInverse(benchmark::State& state)
{
    std::vector<MM> m = Make<MM>(1), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = MM::Inverse(m[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
// Calls the binding's body on the same matrices that the managed version inverts, without the
// managed member in between.
void DirectInverse(benchmark::State& state)
{
    std::vector<Matrix4x4f> m = Make<Matrix4x4f>(1), out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = MathsBindings::Matrix4x4_Inverse(&m[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

// Registered in pairs, so the two results to compare stand next to each other in the report.
BENCHMARK(ManagedVector3Add);
BENCHMARK(NativeVector3Add);
BENCHMARK(ManagedVector3Dot);
BENCHMARK(NativeVector3Dot);
BENCHMARK(ManagedVector3Cross);
BENCHMARK(NativeVector3Cross);
BENCHMARK(ManagedVector3Normalize);
BENCHMARK(NativeVector3Normalize);
BENCHMARK(ManagedQuaternionProduct);
BENCHMARK(NativeQuaternionProduct);
BENCHMARK(ManagedQuaternionRotate);
BENCHMARK(NativeQuaternionRotate);
BENCHMARK(ManagedMatrixProduct);
BENCHMARK(NativeMatrixProduct);
BENCHMARK(ManagedMultiplyPoint3x4);
BENCHMARK(NativeMultiplyPoint3x4);
BENCHMARK(ManagedSlerp);
BENCHMARK(DirectSlerp);
BENCHMARK(ManagedInverse);
BENCHMARK(DirectInverse);
