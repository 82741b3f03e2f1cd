/*
 * Turns a line-based text description of tasks into binary pack files. ParseTaskPackText fills a
 * TaskPackDescription, a tree of templates whose fixed byte blocks are set by offset or by field
 * name and whose variable parts sit in lists. WriteTaskPack deals the top-level tasks out to
 * numbered sub-pack files, turning each into bytes through SerializeTaskRecord, which takes nested
 * children along. The main file is written last because it holds the MD5 digests of the finished
 * sub-packs. Numbers are stored in the host's byte order, and failures are handed back as a
 * message in the error argument.
 */
#include "tools/taskpack/TaskPackWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "QuarnEngine/Quarn/Net/MD5Hash.h"
#include "tools/ToolOutput.h"

namespace
{
// Copies bytes instead of writing through a pointer because many offsets, such as 563, are not
// multiples of 4. Nothing here checks the range: the caller must keep off + 4 within N.
template <size_t N>
void PutU32(std::array<unsigned char, N>& a, size_t off, uint32_t v)
{
    std::memcpy(a.data() + off, &v, 4);
}
template <size_t N>
uint32_t GetU32(const std::array<unsigned char, N>& a, size_t off)
{
    uint32_t v;
    std::memcpy(&v, a.data() + off, 4);
    return v;
}

// Growing byte buffer behind both the records and the files. Its current size serves as the write
// position, which WriteTaskPack uses to work out record offsets.
class Out
{
public:
    void Bytes(const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        data.insert(data.end(), b, b + n);
    }
    void U8(uint8_t v) { data.push_back(v); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    // The length prefix counts UTF-16 units, not bytes, and no terminator follows. A text of two
    // letters therefore takes 4 + 4 = 8 bytes, and an empty one just the zero count.
    void Wide(const std::u16string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        Bytes(s.data(), s.size() * 2);
    }
    std::vector<unsigned char> data;
};

// The lead byte tells how many bytes follow, and each adds six bits. Malformed input is not
// refused: a stray byte is taken as a code point of its own, and a sequence cut off by the end of
// the text yields what was read so far.
std::u16string FromUtf8(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();)
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t extra = 0;
        if (c >= 0xF0)
        {
            cp = c & 0x07;
            extra = 3;
        }
        else if (c >= 0xE0)
        {
            cp = c & 0x0F;
            extra = 2;
        }
        else if (c >= 0xC0)
        {
            cp = c & 0x1F;
            extra = 1;
        }
        i++;
        for (size_t k = 0; k < extra && i < s.size(); k++, i++)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000)
        {
            // Code points beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600;
            // its upper part 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
    }
    return out;
}

void SerializeAward(Out& o, const TaskPackAward& a)
{
    // Works on a copy so that the counts can be taken from the lists while the caller's award
    // stays unchanged. Five further words are forced to zero, whatever the block held there.
    std::array<unsigned char, 592> fixed = a.fixed;
    PutU32(fixed, 563, static_cast<uint32_t>(a.groups.size()));
    PutU32(fixed, 567, static_cast<uint32_t>(a.reputations.size()));
    PutU32(fixed, 571, 0);
    PutU32(fixed, 575, 0);
    PutU32(fixed, 579, 0);
    PutU32(fixed, 551, 0);
    PutU32(fixed, 555, 0);
    o.Bytes(fixed.data(), fixed.size());
    for (const auto& g : a.groups)
    {
        // A group is its flag byte, a zero word, the item count and then the items of 53 bytes
        // each. A group without items still takes 9 bytes.
        o.U8(g.random);
        o.U32(0);
        o.U32(static_cast<uint32_t>(g.items.size()));
        for (const auto& it : g.items)
            o.Bytes(it.data(), it.size());
    }
    for (const auto& r : a.reputations)
        o.Bytes(r.data(), r.size());
    o.U32(0);  // pairs
}

// Writes one template as its fixed block followed by the variable sections in a set order. The
// counts in the block tell how long many of those sections are, so a section moved, added or
// dropped here shifts everything behind it.
void SerializeTemplate(Out& o, const TaskPackTemplate& t)
{
    std::array<unsigned char, 2773> f = t.fixed;
    // The id and the counts that belong to lists are overwritten here, so values the description
    // put at these offsets have no effect. The other bytes go out as they were set.
    PutU32(f, 0, t.id);
    PutU32(f, 103, static_cast<uint32_t>(t.spanStart.size()));
    PutU32(f, 789, static_cast<uint32_t>(t.reqItems.size()));
    PutU32(f, 796, static_cast<uint32_t>(t.givenItems.size()));
    PutU32(f, 2379, static_cast<uint32_t>(t.targets.size()));
    PutU32(f, 2405, static_cast<uint32_t>(t.finishItems.size()));
    PutU32(f, 829, static_cast<uint32_t>(t.reputations.size()));
    // The block has room for 30 units of the name, bytes 4 to 63, and a longer name is cut. The
    // full name follows later in the record, ahead of the other texts.
    for (size_t i = 0; i < 30 && i < t.name.size(); i++)
        std::memcpy(f.data() + 4 + 2 * i, &t.name[i], 2);
    o.Bytes(f.data(), f.size());
    if (f[64])
        o.Zeros(60);
    // Starts and ends alternate, 24 bytes each. spanEnd must be as long as spanStart, which the
    // parser ensures by pushing to both together.
    for (size_t i = 0; i < t.spanStart.size(); i++)
    {
        o.Bytes(t.spanStart[i].data(), 24);
        o.Bytes(t.spanEnd[i].data(), 24);
    }
    for (const auto& it : t.reqItems)
        o.Bytes(it.data(), it.size());
    // Sections without a list in the template are filled with zeros, as long as the count in the
    // fixed block asks for. If a description sets the word at 268 to 2, for example, the matching
    // section below becomes 2 * 185 = 370 zero bytes, so count and data still agree.
    o.Zeros(size_t(GetU32(f, 821)) * 13);
    for (const auto& r : t.reputations)
        o.Bytes(r.data(), r.size());
    o.Zeros(size_t(GetU32(f, 833)) * 24 + size_t(GetU32(f, 837)) * 24);
    o.Zeros((size_t(GetU32(f, 800)) + GetU32(f, 804) + GetU32(f, 809)) * 2);
    o.U32(static_cast<uint32_t>(t.exclusions.size()));
    for (int32_t e : t.exclusions)
        o.U32(static_cast<uint32_t>(e));
    for (const auto& it : t.givenItems)
        o.Bytes(it.data(), it.size());
    o.Zeros(size_t(GetU32(f, 268)) * 185);
    if (f[2277])
        o.Zeros(size_t(GetU32(f, 2313)) * 34);
    o.Zeros(size_t(GetU32(f, 2320)) * 20);
    for (const auto& it : t.targets)
        o.Bytes(it.data(), it.size());
    o.Zeros(size_t(GetU32(f, 2401)) * 8);
    for (const auto& it : t.finishItems)
        o.Bytes(it.data(), it.size());
    // Only methods 14 and 18 add a section here. Event data set for a task with another method is
    // not written.
    uint32_t method = GetU32(f, 2349);
    if (method == 14)
        o.Bytes(t.method14.data(), t.method14.size());
    else if (method == 18)
        o.Zeros(64);
    o.Zeros(size_t(GetU32(f, 2418)) * 8);
    o.Zeros((size_t(GetU32(f, 337)) + GetU32(f, 2422) + GetU32(f, 2426)) * 4);
    // A task of type 7 carries 33 more bytes: a zero word, 21 zeros, another zero word and the
    // required count.
    if (GetU32(f, 65) == 7)
    {
        o.U32(0);
        o.Zeros(21);
        o.U32(0);
        o.U32(t.type7Required);
    }
    o.Zeros(size_t(GetU32(f, 2462)) * 93 + size_t(GetU32(f, 2487)) * 104 + size_t(GetU32(f, 2495)) * 56);
    // Success comes first and failure second, matching the parser, which maps "s" to index 0 and
    // "f" to 1.
    SerializeAward(o, t.awards[0]);
    SerializeAward(o, t.awards[1]);
    static const size_t kScaleParams[] = {20, 24, 1024, 1024, 80, 160, 80, 88};
    // Each size is written twice, each time behind a zero word. The sizes add up to 2500, so the
    // whole stretch is 2 * 2500 + 16 * 4 = 5064 bytes.
    for (size_t s = 0; s < 8; s++)
        for (int side = 0; side < 2; side++)
        {
            o.U32(0);
            o.Zeros(kScaleParams[s]);
        }
    o.Wide(t.name);
    for (const auto& text : t.texts)
        o.Wide(text);
    for (const auto& talk : t.talks)
    {
        o.U32(talk.id);
        o.Zeros(128);
        o.U32(static_cast<uint32_t>(talk.windows.size()));
        for (const auto& w : talk.windows)
        {
            o.U32(w.id);
            o.U32(w.parent);
            o.Wide(w.text);
            o.U32(static_cast<uint32_t>(w.options.size()));
            for (const auto& opt : w.options)
            {
                o.U32(opt.first);
                char16_t units[64] = {};
                // An option's text has a fixed width of 64 units. Copying at most 63 into the
                // zeroed array keeps the last one zero, so the text is always terminated. With its
                // id and the closing zero word an option takes 136 bytes.
                for (size_t i = 0; i < 63 && i < opt.second.size(); i++)
                    units[i] = opt.second[i];
                o.Bytes(units, sizeof(units));
                o.U32(0);
            }
        }
        o.U32(0);
        o.U32(0);
    }
    // Children are written whole, one after the other, inside the parent's record. The calls go
    // depth first, so a child's own children come before its next sibling.
    o.U32(static_cast<uint32_t>(t.children.size()));
    for (const auto& c : t.children)
        SerializeTemplate(o, c);
}

// Named fields of the fixed block: offset and width (1, 4, or 'f' for a float).
struct FieldDef
{
    size_t offset;
    char width;
};

// The names are matched exactly, including case. A name added here needs the right width as well,
// because the parser copies that many bytes into the block. The map is built at the first call and
// shared afterwards.
const std::map<std::string, FieldDef>& FieldTable()
{
    static const std::map<std::string, FieldDef> kFields = {
        {"type", {65, 4}},           {"kind", {69, 4}},           {"quality", {73, 4}},
        {"icon", {77, 4}},           {"timelimit", {97, 4}},      {"showlefttime", {101, 1}},
        {"acceptperiod", {119, 4}},  {"acceptinterval", {123, 4}}, {"quota", {130, 1}},
        {"childbymax", {131, 1}},    {"childbychoice", {132, 1}}, {"onechild", {133, 1}},
        {"failparent", {134, 1}},    {"finishparent", {135, 1}},  {"cangiveup", {136, 1}},
        {"repeatsuccess", {137, 1}}, {"repeatfailure", {138, 1}}, {"recordfinished", {140, 1}},
        {"autodeliver", {301, 1}},   {"manualdeliver", {303, 1}}, {"key", {324, 1}},
        {"deliverNPC", {325, 4}},    {"awardNPC", {329, 4}},      {"atnpc", {342, 1}},
        {"teamtask", {367, 1}},      {"hidden", {370, 1}},        {"deliverlimit", {373, 4}},
        {"periodday", {387, 4}},     {"periodhour", {391, 4}},    {"periodminute", {395, 4}},
        {"periodweekday", {399, 4}}, {"periodkind", {403, 4}},    {"country", {745, 4}},
        {"minlevel", {772, 4}},      {"maxlevel", {776, 4}},      {"gender", {1346, 4}},
        {"method", {2349, 4}},       {"awardmode", {2353, 4}},    {"finishminlevel", {2357, 4}},
        {"successaward", {2725, 4}}, {"failureaward", {2729, 4}}, {"premisetask", {2753, 4}},
        {"areascene", {2503, 4}},    {"areainstance", {2499, 4}}, {"areaminx", {2507, 'f'}},
        {"areaminy", {2511, 'f'}},   {"areaminz", {2515, 'f'}},   {"areamaxx", {2519, 'f'}},
        {"areamaxy", {2523, 'f'}},   {"areamaxz", {2527, 'f'}},   {"wait", {2536, 4}},
    };
    return kFields;
}

// Offsets into the 592-byte block of an award. There is no width, since the parser stores each of
// these values as four bytes.
const std::map<std::string, size_t>& AwardFieldTable()
{
    static const std::map<std::string, size_t> kFields = {
        {"bindMoney", 0},     {"tradeMoney", 4},           {"exp", 16},
        {"profExp", 20},      {"ulCgID", 36},              {"newtask", 48},
        {"storemark", 61},    {"factionMoney", 80},        {"factionContribution", 84},
        {"factionAuctionPoint", 88},
    };
    return kFields;
}

// Splits a line at white space; '#' starts a comment only where a token could begin. A quoted
// token keeps its opening quote as a mark, which ParseNumber refuses and Unquote removes. If the
// closing quote is absent, ok becomes false and the returned list is incomplete.
std::vector<std::string> Tokenize(const std::string& line, bool& ok)
{
    std::vector<std::string> out;
    ok = true;
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == '#')
            break;
        if (isspace(static_cast<unsigned char>(line[i])))
        {
            i++;
            continue;
        }
        std::string tok;
        if (line[i] == '"')
        {
            i++;
            while (i < line.size() && line[i] != '"')
            {
                if (line[i] == '\\' && i + 1 < line.size())
                    i++;
                tok.push_back(line[i++]);
            }
            if (i >= line.size())
            {
                ok = false;
                return out;
            }
            i++;
            out.push_back("\"" + tok);
            continue;
        }
        while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])))
            tok.push_back(line[i++]);
        out.push_back(tok);
    }
    return out;
}

// Base 0 accepts decimal, 0x and octal notation. The whole token must be used up, and v is left
// untouched on failure.
bool ParseNumber(const std::string& s, int64_t& v)
{
    if (s.empty() || s[0] == '"')
        return false;
    char* end = nullptr;
    long long x = std::strtoll(s.c_str(), &end, 0);
    if (*end != 0)
        return false;
    v = x;
    return true;
}

bool ParseFloat(const std::string& s, float& v)
{
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == 0;
}

std::string Unquote(const std::string& s)
{
    return (!s.empty() && s[0] == '"') ? s.substr(1) : s;
}

// Fills only the first 8 of the 53 bytes. The rest stay as the caller set them, and the callers
// start from a zeroed array.
void PutItem(std::array<unsigned char, 53>& item, uint32_t tid, uint32_t count)
{
    PutU32(item, 0, tid);
    PutU32(item, 4, count);
}
} // namespace

std::vector<unsigned char> SerializeTaskRecord(const TaskPackTemplate& t)
{
    Out o;
    SerializeTemplate(o, t);
    return o.data;
}

// Reads the text line by line, keeping the open tasks on a stack. Settings such as "name" or
// "field" apply to the innermost open task. The result is cleared at the start, but after a
// failure it holds what was read up to the bad line and should be thrown away.
bool ParseTaskPackText(const std::string& text, TaskPackDescription& out, std::string& error)
{
    out = TaskPackDescription{};
    // These pointers point into the task vectors, which move their elements when they grow. They
    // stay valid because a vector is only extended while none of its elements is open: out.tasks
    // when the stack is empty, and children only for the task on top. Adding to any other list of
    // tasks would break this.
    std::vector<TaskPackTemplate*> stack;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line))
    {
        lineNo++;
        bool ok = true;
        std::vector<std::string> tok = Tokenize(line, ok);
        if (!ok)
            return fail("unterminated text");
        if (tok.empty())
            continue;
        const std::string& cmd = tok[0];
        std::vector<int64_t> num;
        for (size_t i = 1; i < tok.size(); i++)
        {
            int64_t v = 0;
            // A token that is not a number is entered as 0 instead of being left out, so num[i]
            // always belongs to tok[i + 1]. Commands that mix names and numbers depend on this.
            num.push_back(ParseNumber(tok[i], v) ? v : 0);
        }
        // Counts the arguments after the command word. need(n) has to hold before num[n - 1] or
        // tok[n] is read.
        auto need = [&](size_t n) { return tok.size() >= n + 1; };
        TaskPackTemplate* cur = stack.empty() ? nullptr : stack.back();
        if (cmd == "pack")
        {
            for (size_t i = 1; i < tok.size(); i++)
            {
                size_t eq = tok[i].find('=');
                int64_t v = 0;
                if (eq == std::string::npos || !ParseNumber(tok[i].substr(eq + 1), v))
                    return fail("pack settings are name=value");
                std::string k = tok[i].substr(0, eq);
                if (k == "key")
                    out.key = static_cast<uint32_t>(v);
                else if (k == "unread")
                    out.unread = static_cast<uint32_t>(v);
                else if (k == "subpacks")
                    out.subpacks = static_cast<uint32_t>(v);
                else if (k == "compress")
                    out.compress = v != 0;
                else
                    return fail("unknown pack setting " + k);
            }
        }
        else if (cmd == "order")
        {
            if (!need(2))
                return fail("order <bit order> <task id>");
            // The first "order" line switches the automatic order off for the whole pack, so from
            // then on only tasks with a line of their own are listed.
            out.autoOrder = false;
            out.orders.emplace_back(static_cast<uint16_t>(num[0]), static_cast<uint16_t>(num[1]));
        }
        else if (cmd == "task")
        {
            if (!need(1) || num[0] <= 0)
                return fail("task <id> [eager]");
            TaskPackTemplate t;
            t.id = static_cast<uint32_t>(num[0]);
            t.eager = tok.size() > 2 && tok[2] == "eager";
            if (cur)
            {
                cur->children.push_back(t);
                // The template was copied into the vector, so the pointer must go to the stored
                // copy; later lines would otherwise fill the local one and be lost.
                stack.push_back(&cur->children.back());
            }
            else
            {
                out.tasks.push_back(t);
                stack.push_back(&out.tasks.back());
            }
        }
        else if (cmd == "end")
        {
            if (!cur)
                return fail("end without task");
            stack.pop_back();
        }
        else if (!cur)
            return fail("'" + cmd + "' outside a task");
        else if (cmd == "name")
        {
            if (!need(1))
                return fail("name \"text\"");
            cur->name = FromUtf8(Unquote(tok[1]));
        }
        else if (cmd == "text")
        {
            if (!need(2) || num[0] < 0 || num[0] >= 15)
                return fail("text <0..14> \"text\"");
            cur->texts[num[0]] = FromUtf8(Unquote(tok[2]));
        }
        else if (cmd == "u8" || cmd == "u16" || cmd == "u32" || cmd == "f32")
        {
            if (!need(2) || num[0] < 0)
                return fail(cmd + " <offset> <value>");
            size_t off = static_cast<size_t>(num[0]);
            size_t width = cmd == "u8" ? 1 : cmd == "u16" ? 2 : 4;
            // The last byte must also lie inside the 2773-byte block: u32 2769 still fits, u32
            // 2770 is refused.
            if (off + width > cur->fixed.size())
                return fail("offset beyond the fixed block");
            if (cmd == "f32")
            {
                float f = 0;
                if (!ParseFloat(tok[2], f))
                    return fail("bad number");
                std::memcpy(cur->fixed.data() + off, &f, 4);
            }
            else
            {
                // Negative values wrap, so -1 is stored as all one bits. The copy takes the first
                // bytes in memory, which are the low ones on a little-endian host: u8 with 0x1234
                // stores 0x34.
                uint32_t v = static_cast<uint32_t>(num[1]);
                std::memcpy(cur->fixed.data() + off, &v, width);
            }
        }
        else if (cmd == "field")
        {
            if (!need(2))
                return fail("field <name> <value>");
            auto it = FieldTable().find(tok[1]);
            if (it == FieldTable().end())
                return fail("unknown field " + tok[1]);
            // The float mark must be tested before the width is used as a byte count, since the
            // character 'f' would count as 102 bytes.
            if (it->second.width == 'f')
            {
                float f = 0;
                if (!ParseFloat(tok[2], f))
                    return fail("bad number");
                std::memcpy(cur->fixed.data() + it->second.offset, &f, 4);
            }
            else
            {
                uint32_t v = static_cast<uint32_t>(num[1]);
                std::memcpy(cur->fixed.data() + it->second.offset, &v, static_cast<size_t>(it->second.width));
            }
        }
        else if (cmd == "timespan")
        {
            if (!need(13))
                return fail("timespan <kind> y m d h mi wd  y m d h mi wd");
            // The kind of each span takes one byte from offset 107 on. Twelve of them fill bytes
            // 107 to 118; a thirteenth would overwrite "acceptperiod" at 119.
            if (cur->spanStart.size() >= 12)
                return fail("at most 12 time spans");
            cur->fixed[107 + cur->spanStart.size()] = static_cast<unsigned char>(num[0]);
            std::array<unsigned char, 24> s{}, e{};
            // num[0] is the kind, num[1] to num[6] the start and num[7] to num[12] the end. Six
            // words of 4 bytes fill each 24-byte array exactly.
            for (int i = 0; i < 6; i++)
            {
                PutU32(s, 4 * i, static_cast<uint32_t>(num[1 + i]));
                PutU32(e, 4 * i, static_cast<uint32_t>(num[7 + i]));
            }
            cur->spanStart.push_back(s);
            cur->spanEnd.push_back(e);
        }
        else if (cmd == "reqitem" || cmd == "givenitem" || cmd == "finishitem")
        {
            if (!need(2))
                return fail(cmd + " <tid> <count>");
            std::array<unsigned char, 53> item{};
            PutItem(item, static_cast<uint32_t>(num[0]), static_cast<uint32_t>(num[1]));
            (cmd == "reqitem" ? cur->reqItems : cmd == "givenitem" ? cur->givenItems : cur->finishItems).push_back(item);
        }
        else if (cmd == "target")
        {
            if (!need(2))
                return fail("target <monster> <kills> [item count]");
            std::array<unsigned char, 59> tg{};
            // The item counts only if its amount is given too, that is with four arguments.
            // "target 500 3" sets the leading byte to 1, with 3 at offset 1 and 500 at offset 5;
            // with a nonzero item the byte is 0.
            uint32_t item = need(4) ? static_cast<uint32_t>(num[2]) : 0;
            tg[0] = item ? 0 : 1;
            PutU32(tg, 1, static_cast<uint32_t>(num[1]));
            PutU32(tg, 5, static_cast<uint32_t>(num[0]));
            PutU32(tg, 37, item);
            PutU32(tg, 41, need(4) ? static_cast<uint32_t>(num[3]) : 0);
            cur->targets.push_back(tg);
        }
        else if (cmd == "reputation")
        {
            if (!need(6))
                return fail("reputation <id> <mode> <min> <max> <value> <limit>");
            std::array<unsigned char, 24> r{};
            for (int i = 0; i < 6; i++)
                PutU32(r, 4 * i, static_cast<uint32_t>(num[i]));
            cur->reputations.push_back(r);
        }
        else if (cmd == "prereq")
        {
            // Unlike the other lists, this one lives in the fixed block: its count at 842 and the
            // ids from 846 on. The first id goes to 846, the second to 850, and the last of 32
            // ends just before 974. The count is raised only after the id is stored.
            uint32_t n = GetU32(cur->fixed, 842);
            if (!need(1) || n >= 32)
                return fail("prereq <task id> (at most 32)");
            PutU32(cur->fixed, 846 + 4 * n, static_cast<uint32_t>(num[0]));
            PutU32(cur->fixed, 842, n + 1);
        }
        else if (cmd == "exclude")
        {
            if (!need(1))
                return fail("exclude <task id>");
            cur->exclusions.push_back(static_cast<int32_t>(num[0]));
        }
        else if (cmd == "event")
        {
            if (!need(3) || num[0] < 0 || num[0] > 3)
                return fail("event <0..3> <type> <count> [\"desc\"] [all]");
            // Each of the four events takes 274 bytes, so together they end at 1096, where
            // "eventmode" puts its word. The description is cut at 127 units: 18 + 254 = 272,
            // which keeps the last two bytes of the slot free of text.
            unsigned char* ev = cur->method14.data() + 274 * num[0];
            ev[0] = 1;
            ev[1] = static_cast<unsigned char>(num[1]);
            uint32_t c = static_cast<uint32_t>(num[2]);
            std::memcpy(ev + 14, &c, 4);
            if (need(4))
            {
                std::u16string d = FromUtf8(Unquote(tok[4]));
                std::memcpy(ev + 18, d.data(), std::min<size_t>(d.size(), 127) * 2);
            }
        }
        else if (cmd == "eventmode")
        {
            if (!need(1))
                return fail("eventmode <mode>");
            PutU32(cur->method14, 1096, static_cast<uint32_t>(num[0]));
        }
        else if (cmd == "type7required")
        {
            if (!need(1))
                return fail("type7required <count>");
            // Reaches the record only if the task's type is 7; the two lines may come in either
            // order, as the type is looked at when the record is written.
            cur->type7Required = static_cast<uint32_t>(num[0]);
        }
        else if (cmd == "award")
        {
            if (!need(1) || (tok[1] != "s" && tok[1] != "f"))
                return fail("award s|f name=value ...");
            TaskPackAward& a = cur->awards[tok[1] == "s" ? 0 : 1];
            for (size_t i = 2; i < tok.size(); i++)
            {
                size_t eq = tok[i].find('=');
                int64_t v = 0;
                if (eq == std::string::npos || !ParseNumber(tok[i].substr(eq + 1), v))
                    return fail("award values are name=value");
                auto it = AwardFieldTable().find(tok[i].substr(0, eq));
                if (it == AwardFieldTable().end())
                    return fail("unknown award field " + tok[i].substr(0, eq));
                PutU32(a.fixed, it->second, static_cast<uint32_t>(v));
            }
        }
        else if (cmd == "awarditem")
        {
            // The group is num[1], because num[0] belongs to the letter in tok[1].
            if (!need(4) || (tok[1] != "s" && tok[1] != "f") || num[1] < 0 || num[1] > 15)
                return fail("awarditem s|f <group> <tid> <count>");
            TaskPackAward& a = cur->awards[tok[1] == "s" ? 0 : 1];
            // Naming group 2 first creates groups 0 and 1 as well. If they stay without items they
            // are still written, so group numbers keep their positions in the record.
            if (a.groups.size() <= size_t(num[1]))
                a.groups.resize(size_t(num[1]) + 1);
            std::array<unsigned char, 53> item{};
            PutItem(item, static_cast<uint32_t>(num[2]), static_cast<uint32_t>(num[3]));
            a.groups[size_t(num[1])].items.push_back(item);
        }
        else if (cmd == "talk")
        {
            if (!need(3) || num[0] < 0 || num[0] > 7)
                return fail("talk <0..7> <talk id> \"window text\" [option id \"text\"]...");
            // Repeated lines for the same slot add windows to one talk, with ids 1, 2, 3 in order
            // of appearance. The talk id is taken from the latest line.
            TaskPackTalk& talk = cur->talks[num[0]];
            talk.id = static_cast<uint32_t>(num[1]);
            TaskPackTalkWindow w;
            w.id = static_cast<uint32_t>(talk.windows.size() + 1);
            w.text = FromUtf8(Unquote(tok[3]));
            for (size_t i = 4; i + 1 < tok.size(); i += 2)
            {
                int64_t oid = 0;
                ParseNumber(tok[i], oid);
                w.options.emplace_back(static_cast<uint32_t>(oid), FromUtf8(Unquote(tok[i + 1])));
            }
            talk.windows.push_back(w);
        }
        else
            return fail("unknown line '" + cmd + "'");
    }
    if (!stack.empty())
        return fail("task without end");
    if (out.autoOrder)
    {
        // Numbers the top-level tasks in the order they appear. An id is listed once, and one that
        // does not fit 16 bits is passed over without using up a number: ids 10, 70000, 10, 12
        // give the pairs (0, 10) and (1, 12).
        uint16_t order = 0;
        std::vector<uint32_t> seen;
        for (const auto& t : out.tasks)
            if (t.id < 65536 && std::find(seen.begin(), seen.end(), t.id) == seen.end())
            {
                seen.push_back(t.id);
                out.orders.emplace_back(order++, static_cast<uint16_t>(t.id));
            }
    }
    return true;
}

// Returns false with a message at the first problem. Sub-packs already written then stay on disk,
// while the main file is not touched, as it is opened only after the last of them has succeeded.
bool WriteTaskPack(const TaskPackDescription& d, const std::string& mainPath, std::string& error)
{
    uint32_t n = d.subpacks;
    std::vector<std::vector<const TaskPackTemplate*>> packs(n);
    for (size_t i = 0; i < d.tasks.size(); i++)
    {
        if (n == 0)
        {
            error = "templates need at least one sub-pack";
            return false;
        }
        // Tasks are dealt out in turn: five tasks over two sub-packs give 0, 2, 4 and 1, 3. No
        // sub-packs at all is accepted only when there are no tasks, which also keeps the
        // remainder from dividing by zero.
        packs[i % n].push_back(&d.tasks[i]);
    }
    std::vector<std::array<unsigned char, 16>> digests;
    for (uint32_t k = 0; k < n; k++)
    {
        Out o;
        uint32_t m = static_cast<uint32_t>(packs[k].size());
        o.U32(0x59348923u);
        o.U32(m);
        size_t offsetsAt = o.data.size();
        // Room for the offset table is kept first and filled in as the records are added. With two
        // records the table covers bytes 8 to 15, so the first record starts at 16.
        o.Zeros(size_t(m) * 4);
        for (uint32_t i = 0; i < m; i++)
        {
            const TaskPackTemplate& t = *packs[k][i];
            int32_t offset = static_cast<int32_t>(o.data.size());
            // The address is worked out anew for each record because the buffer may have moved
            // while growing. The offset leads to the record's 13-byte header (id, stored size,
            // full size, eager flag), not to its data.
            std::memcpy(o.data.data() + offsetsAt + 4 * i, &offset, 4);
            std::vector<unsigned char> raw = SerializeTaskRecord(t);
            std::vector<unsigned char> stored = raw;
            if (d.compress)
            {
                // compress2 takes the buffer's capacity in len and leaves the actual size there.
                // The result is kept only if it is strictly shorter, so equal stored and full
                // sizes mark a record that is not compressed. If compression fails, the plain
                // bytes are stored.
                uLongf len = compressBound(static_cast<uLong>(raw.size()));
                std::vector<unsigned char> z(len);
                if (compress2(z.data(), &len, raw.data(), static_cast<uLong>(raw.size()), 9) == Z_OK &&
                    len < raw.size())
                {
                    z.resize(len);
                    stored = z;
                }
            }
            o.U32(t.id);
            o.U32(static_cast<uint32_t>(stored.size()));
            o.U32(static_cast<uint32_t>(raw.size()));
            o.U8(t.eager ? 1 : 0);
            o.Bytes(stored.data(), stored.size());
        }
        // The number is appended to the whole main path and starts at 1, so a main path
        // "tasks.data" gets "tasks.data1", "tasks.data2" and so on.
        std::string path = mainPath + std::to_string(k + 1);
        movra::tools::MakeOutputFolder(path);
        FILE* fp = std::fopen(path.c_str(), "wb");
        if (!fp || std::fwrite(o.data.data(), 1, o.data.size(), fp) != o.data.size())
        {
            if (fp)
                std::fclose(fp);
            error = "cannot write " + path;
            return false;
        }
        std::fclose(fp);
        QNET::MD5Hash md5;
        // The digest covers exactly the bytes written to the sub-pack, its header and offset table
        // included, so any change to that layout changes the main file too.
        md5.Update(o.data.data(), o.data.size());
        QNET::Octets digest;
        md5.Final(digest);
        std::array<unsigned char, 16> dg{};
        std::memcpy(dg.data(), digest.begin(), 16);
        digests.push_back(dg);
    }
    Out o;
    o.U32(0x96834863u);
    o.U32(259);
    o.U32(d.key);
    o.U32(d.unread);
    // Counts top-level tasks only; children travel inside their parent's record.
    o.U32(static_cast<uint32_t>(d.tasks.size()));
    o.U32(n);
    o.U32(static_cast<uint32_t>(d.orders.size()));
    // Digests follow the seven header words in sub-pack order, and the order pairs come after
    // them. With two sub-packs and three orders the file has 28 + 32 + 12 = 72 bytes.
    for (const auto& dg : digests)
        o.Bytes(dg.data(), 16);
    for (const auto& pr : d.orders)
    {
        o.Bytes(&pr.first, 2);
        o.Bytes(&pr.second, 2);
    }
    movra::tools::MakeOutputFolder(mainPath);
    FILE* fp = std::fopen(mainPath.c_str(), "wb");
    if (!fp || std::fwrite(o.data.data(), 1, o.data.size(), fp) != o.data.size())
    {
        if (fp)
            std::fclose(fp);
        error = "cannot write " + mainPath;
        return false;
    }
    std::fclose(fp);
    return true;
}
