#pragma once
// A direct matcher of the rich-text conversion's grammar: the same ordered choices tried in
// the same order, so it finds the same match, and it counts the engine steps the general
// parse engine would take on the text, so the step budget cuts off exactly the same texts.
// It records what the replay would write (replaced spans, in text order) instead of
// capture events; the caller writes the output from them.
#include <cstdint>
#include <string>
#include <vector>

namespace Game::RichTextScan
{
enum class PieceKind : uint8_t
{
    Chars,  // a run of top-level (or escaped) characters, each through the character handler
    Drop,   // the escape lead: removed
    Open,   // the hex tag's opener
    Close,  // the hex tag's closer
    End,    // the block's end (the end tag, or nothing when it is missing)
    Link,   // a whole link: "[@" id "|" label "|" body "]"
};

struct Piece
{
    PieceKind kind;
    int32_t start;
    int32_t end;
    // Links only: where the id and the label end.
    int32_t idEnd;
    int32_t labelEnd;
};

enum class Outcome : uint8_t
{
    Matched,
    OverBudget,
    // Blocks nested deeper than the matcher recurses; the general engine has to parse it.
    TooDeep,
};

struct Result
{
    Outcome outcome;
    // Engine steps counted (when over budget: at least the budget plus one).
    int64_t steps;
};

// Blocks nested deeper than this hand the text to the general engine.
inline constexpr int32_t kMaxBlockDepth = 256;

// budget 0: no limit. The pieces are cleared first; they are valid only when Matched.
Result Scan(const std::u16string& text, int64_t budget, std::vector<Piece>& pieces);
} // namespace Game::RichTextScan
