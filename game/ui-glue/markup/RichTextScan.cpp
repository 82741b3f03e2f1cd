#include "game/ui-glue/markup/RichTextScan.h"

#include <limits>

namespace Game::RichTextScan
{
// Step costs. The engine takes two steps per node it tries (entering it, and its parent
// taking the result back), one less for a node that takes over its parent's frame (the
// second part of a sequence or choice and a rule's target, whose parents carry no
// capture). Each constant below is that sum for one piece of the grammar, written as the
// node counts it adds up.
namespace
{
// A plain unit at top level: escape (6), block (12, in tail position 11), link (16, 15),
// then the character (3) under the item's three choices (6).
constexpr int64_t kTopPlainCost = 41;
// Inside a block: the choice (2), escape (6), the end-tag lookahead's sequence (5), the
// choice of block (12), link (15) and any character (1) under it (3).
constexpr int64_t kContentPlainCost = 44;

class RichTextScanner
{
public:
    RichTextScanner(const std::u16string& text, int64_t budget, std::vector<Piece>& out)
        : s(text.data()), n(int32_t(text.size())), limit(budget > 0 ? budget : std::numeric_limits<int64_t>::max()),
          pieces(out)
    {
    }

    Result Run()
    {
        // root capture, copy scope and the repetition (2 each), less the root's own return.
        steps = 5;
        int32_t p = 0;
        while (true)
        {
            if (const int32_t q = PlainRunEnd(p); q > p)
            {
                // Every alternative fails at its first unit, then the character is taken.
                steps += kTopPlainCost * int64_t(q - p);
                AddChars(p, q);
                p = q;
                if (steps > limit)
                    return {Outcome::OverBudget, steps};
                continue;
            }
            if (TopItem(p))
            {
                if (steps > limit)
                    return {Outcome::OverBudget, steps};
                continue;
            }
            if (stopped)
                return {tooDeep ? Outcome::TooDeep : Outcome::OverBudget, steps};
            break;
        }
        if (steps > limit)
            return {Outcome::OverBudget, steps};
        return {Outcome::Matched, steps};
    }

private:
    // A unit at which no escape, hex tag, end tag or link starts.
    static bool IsPlain(char16_t c) { return c != u'\\' && c != u'{' && c != u'['; }
    int32_t PlainRunEnd(int32_t p) const
    {
        while (p < n && IsPlain(s[p]))
            ++p;
        return p;
    }

    bool At(int32_t p, char16_t c) const { return p < n && s[p] == c; }
    bool AtEndTag(int32_t p) const { return p + 3 <= n && s[p] == u'{' && s[p + 1] == u'/' && s[p + 2] == u'}'; }

    void AddChars(int32_t p, int32_t end)
    {
        if (!pieces.empty() && pieces.back().kind == PieceKind::Chars && pieces.back().end == p)
            pieces.back().end = end;
        else
            pieces.push_back({PieceKind::Chars, p, end, 0, 0});
    }
    void AddChar(int32_t p) { AddChars(p, p + 1); }

    // One hex digit: digit / a-f / A-F, the inner choice tried first.
    static int32_t HexCost(char16_t c, bool& ok)
    {
        ok = true;
        if (c >= u'0' && c <= u'9')
            return 6;
        if (c >= u'a' && c <= u'f')
            return 7;
        ok = c >= u'A' && c <= u'F';
        return 8;
    }

    // letter ('a'-'z' / 'A'-'Z') / '_'
    static int32_t IdentStartCost(char16_t c, bool& ok)
    {
        ok = true;
        if (c >= u'a' && c <= u'z')
            return 6;
        if (c >= u'A' && c <= u'Z')
            return 7;
        ok = c == u'_';
        return 8;
    }

    // identStart / digit
    static int32_t IdentCharCost(char16_t c, bool& ok)
    {
        int32_t cost = 2 + IdentStartCost(c, ok);
        if (ok)
            return cost;
        ok = c >= u'0' && c <= u'9';
        return cost + 1;
    }

    // escape lead, then one character through the handler.
    bool Escape(int32_t& p)
    {
        if (!At(p, u'\\'))
        {
            steps += 6;
            return false;
        }
        steps += 9;
        if (p + 1 >= n)
            return false;
        pieces.push_back({PieceKind::Drop, p, p + 1, 0, 0});
        AddChar(p + 1);
        p += 2;
        return true;
    }

    // opener, six hex digits, closer.
    bool HexOpen(int32_t p)
    {
        steps += 8;
        if (!At(p, u'{'))
            return false;
        steps += 1;
        for (int32_t i = 1; i <= 6; ++i)
        {
            bool ok = false;
            steps += p + i < n ? HexCost(s[p + i], ok) : 8;
            if (!ok)
                return false;
        }
        steps += 3;
        return At(p + 7, u'}');
    }

    // hexOpen content end
    bool Block(int32_t& p)
    {
        steps += 4;
        if (!HexOpen(p))
            return false;
        if (depth >= kMaxBlockDepth)
        {
            stopped = tooDeep = true;
            return false;
        }
        const size_t mark = pieces.size();
        pieces.push_back({PieceKind::Open, p, p + 1, 0, 0});
        pieces.push_back({PieceKind::Close, p + 7, p + 8, 0, 0});
        int32_t q = p + 8;
        // The content rule and its repetition, both in tail position.
        steps += 2;
        ++depth;
        while (true)
        {
            if (const int32_t r = PlainRunEnd(q); r > q)
            {
                steps += kContentPlainCost * int64_t(r - q);
                q = r;
                if (steps > limit)
                {
                    stopped = true;
                    break;
                }
                continue;
            }
            if (!ContentItem(q))
                break;
            if (steps > limit)
                stopped = true;
            if (stopped)
                break;
        }
        --depth;
        if (stopped)
            return false;
        // The optional end tag under its capture; it fails on a second end tag in a row.
        if (!AtEndTag(q))
        {
            steps += 5;
            pieces.push_back({PieceKind::End, q, q, 0, 0});
            p = q;
            return true;
        }
        steps += 7;
        if (AtEndTag(q + 3))
        {
            pieces.resize(mark);
            return false;
        }
        pieces.push_back({PieceKind::End, q, q + 3, 0, 0});
        p = q + 3;
        return true;
    }

    // "[@" ident "|" (!"|" .)* "|" ("\\" . / !"]" .)* "]", the six sequences left-nested.
    bool Link(int32_t& p)
    {
        steps += 16;
        if (!(p + 2 <= n && s[p] == u'[' && s[p + 1] == u'@'))
            return false;
        int32_t q = p + 2;
        bool ok = false;
        steps += 3 + (q < n ? IdentStartCost(s[q], ok) : 8);
        if (!ok)
            return false;
        ++q;
        steps += 1;
        while (true)
        {
            steps += q < n ? IdentCharCost(s[q], ok) : 11;
            if (q >= n || !ok)
                break;
            ++q;
        }
        const int32_t idEnd = q;
        steps += 1;
        if (!At(q, u'|'))
            return false;
        ++q;
        steps += 3;
        while (q < n && s[q] != u'|')
        {
            steps += 7;
            ++q;
        }
        steps += q < n ? 6 : 7;
        const int32_t labelEnd = q;
        steps += 1;
        if (!At(q, u'|'))
            return false;
        ++q;
        steps += 3;
        while (true)
        {
            if (q >= n)
            {
                steps += 12;
                break;
            }
            const char16_t c = s[q];
            if (c == u'\\')
            {
                // An escaped character; a lead at the very end is taken as itself.
                if (q + 1 < n)
                {
                    steps += 7;
                    q += 2;
                }
                else
                {
                    steps += 13;
                    q += 1;
                }
                continue;
            }
            if (c == u']')
            {
                steps += 11;
                break;
            }
            steps += 12;
            ++q;
        }
        steps += 1;
        if (!At(q, u']'))
            return false;
        ++q;
        pieces.push_back({PieceKind::Link, p, q, idEnd, labelEnd});
        p = q;
        return true;
    }

    // esc / !endTag ((block / link) / .)
    bool ContentItem(int32_t& p)
    {
        steps += 2;
        if (Escape(p))
            return true;
        steps += 5;
        if (AtEndTag(p))
            return false;
        steps += 3;
        if (Block(p))
            return true;
        if (stopped)
            return false;
        steps -= 1;
        if (Link(p))
            return true;
        steps += 1;
        if (p < n)
        {
            ++p;
            return true;
        }
        return false;
    }

    // ((esc / block) / link) / ch
    bool TopItem(int32_t& p)
    {
        steps += 6;
        if (Escape(p))
            return true;
        steps -= 1;
        if (Block(p))
            return true;
        if (stopped)
            return false;
        steps -= 1;
        if (Link(p))
            return true;
        steps += 3;
        if (p < n)
        {
            AddChar(p);
            ++p;
            return true;
        }
        return false;
    }

    const char16_t* s;
    int32_t n;
    int64_t limit;
    std::vector<Piece>& pieces;
    int64_t steps = 0;
    int32_t depth = 0;
    bool stopped = false;
    bool tooDeep = false;
};
} // namespace

Result Scan(const std::u16string& text, int64_t budget, std::vector<Piece>& pieces)
{
    pieces.clear();
    RichTextScanner scanner(text, budget, pieces);
    return scanner.Run();
}
} // namespace Game::RichTextScan
