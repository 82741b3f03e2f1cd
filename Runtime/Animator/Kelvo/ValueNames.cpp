/*
 * Pairs a fixed list of names with their hashes and hands the pairs out as one table in list
 * order. The table is filled on the first request and shared by later callers, who look entries up
 * by position.
 */
#include "Runtime/Animator/Kelvo/ValueNames.h"

#include <cstring>

#include "Runtime/Animation/AnimationBinding.h"

namespace Kelvo
{
namespace
{
// A name's position is its built-in index, so inserting or reordering entries shifts the ids that
// callers get: "GravityWeight" has to stay at 43. A list shorter than the count would still
// compile, leaving null pointers that the strlen below would read.
const char* const kBuiltinValueNames[kBuiltinValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y",
    "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin", "MaxMax",
    "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem",
    "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight",
    "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset",
    "TransitionStartTime", "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT",
    "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet",
    "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX",
    "ScaleY", "ScaleZ", "DynamicCurve",
};

struct BuiltValueNameTable
{
    ValueNameEntry entries[kBuiltinValueCount];
    BuiltValueNameTable()
    {
        // Entries point at the string literals themselves, which live as long as the program, so
        // no name is copied.
        for (int i = 0; i < kBuiltinValueCount; ++i)
            entries[i] = {AnimationAttributeHash(kBuiltinValueNames[i], strlen(kBuiltinValueNames[i])), kBuiltinValueNames[i]};
    }
};
} // namespace

const ValueNameEntry* KelvoValueNameTable()
{
    // Built once under the guard of a function-local static; never freed.
    static const BuiltValueNameTable* table = new BuiltValueNameTable();
    return table->entries;
}
} // namespace Kelvo
