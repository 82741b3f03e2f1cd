#pragma once
// Muscle clip sources: keyed curves as text, encoded into a muscle clip's streamed, dense
// and constant parts.
//
//   # comment
//   clip NAME
//   range START STOP          clip times (default 0 1)
//   loop 0|1                  loops in time (default 0)
//   curve "SLOT NAME" streamed|dense RATE|constant
//   TIME VALUE [IN-SLOPE OUT-SLOPE]     one key a line, ascending times (slopes default 0)
//
// A curve follows the cubic Hermite segment between each pair of its keys and holds its
// first and last values outside them. Slot names are the 134 human clip values.
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"

namespace AnimTool
{
enum class Encoding
{
    Streamed,
    Dense,
    Constant,
};

struct Key
{
    double time;
    double value;
    double inSlope;
    double outSlope;
};

struct SourceCurve
{
    std::string name;
    int slot = -1;
    Encoding encoding = Encoding::Streamed;
    double rate = 0;
    std::vector<Key> keys;
    int line = 0;
};

struct MuscleSource
{
    std::string clipName;
    double start = 0;
    double stop = 1;
    bool loop = false;
    std::vector<SourceCurve> curves;
};

// The name of each of the 134 slots of a muscle clip's index.
const std::vector<std::string>& HumanClipSlotNames();
int FindHumanClipSlot(const std::string& name);

// Parses a source text; false with a message naming the line on any error.
bool ParseMuscleSource(const std::string& text, MuscleSource& source, std::string& error);
// The value of a source curve at time t (Hermite segments, held ends).
double EvaluateSourceCurve(const SourceCurve& curve, double t);
// Builds the muscle clip of a parsed source into `allocator`; null with a message on error.
Kelvo::ClipMuscleConstant* EncodeMuscleSource(const MuscleSource& source, Kelvo::memory::ChainedAllocator& allocator,
                                              std::string& error);
} // namespace AnimTool
