// Equivalent grammars against LPeg (Lua 5.1 with the lpeg module, run as a process) on
// random strings: the same match length or the same failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "game/ui-glue/pegnet/PegBuilder.h"

using namespace Game::PegNet;

namespace
{
// One grammar written twice. The lpeg text is pasted into the Lua script as it stands, so it must
// be a valid expression there.
struct OracleGrammar
{
    PegResult ours;
    const char* lpeg; // an lpeg expression over the locals P and S
};

std::vector<OracleGrammar> OracleGrammars()
{
    PegResult a = Peg::Literal(u"a");
    PegResult b = Peg::Literal(u"b");
    PegResult c = Peg::Literal(u"c");
    // The order of the rows matters: the script prints one number per grammar in this order, and
    // the test reads them back by index.
    return {
        {PegResult::Or(u"ab", u"ac"), "P'ab' + P'ac'"},
        {PegResult::Many(a | b, 0) + c, "(P'a' + P'b')^0 * P'c'"},
        {PegResult::And(a) + PegResult::Many(a, 1) + !b, "#P'a' * P'a'^1 * -P'b'"},
        {PegResult::Many(Peg::Literal(u"ba") | c, 1), "(P'ba' + P'c')^1"},
        {!Peg::Literal(u"aa") + 1 + PegResult::Many(b | (c + a), 0), "-P'aa' * 1 * (P'b' + P'c' * P'a')^0"},
        {PegResult::Many(Peg::CharSet(u"ab") + !c, 2) + PegResult::Many(c, 0), "(S'ab' * -P'c')^2 * P'c'^0"},
        {PegResult::Many(PegResult::Many(a, 1) | (b + c), 0) + Peg::Literal(u"b"), "(P'a'^1 + P'b' * P'c')^0 * P'b'"},
        {a.Repeat(2) + PegResult::Or(b, 2), "P'a' * P'a' * (P'b' + 2)"},
    };
}

// Answers everything the command prints to its standard output, or an empty string if the process
// can't be started.
std::string RunProcess(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}
} // namespace

TEST(PegOracle, MatchLengthsAgreeWithLpegOnRandomStrings)
{
    const int count = 10000;
    // The fixed seed gives the same strings on every run, so a mismatch can be reproduced.
    std::mt19937 random(20261218);
    std::vector<std::string> inputs;
    for (int i = 0; i < count; ++i)
    {
        // Lengths run from 0 to 12, so the empty string is tested too. The 'a' is only filler that
        // the loop overwrites.
        std::string s(random() % 13, 'a');
        for (char& ch : s)
            ch = "abc"[random() % 3];
        inputs.push_back(s);
    }
    std::vector<OracleGrammar> grammars = OracleGrammars();

    // The process id keeps test runs going on at the same time out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("peg-oracle-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // Both streams live in this inner block, so they are flushed and closed before Lua reads
        // the files.
        std::ofstream in(dir / "inputs.txt");
        for (const std::string& s : inputs)
            in << s << '\n';
        std::ofstream script(dir / "oracle.lua");
        script << "local lpeg = require 'lpeg'\nlocal P, S = lpeg.P, lpeg.S\nlocal grammars = {\n";
        for (const OracleGrammar& g : grammars)
            script << "  " << g.lpeg << ",\n";
        // LPeg's match answers the position after the match, counted from 1, so the length is p -
        // 1. An empty match gives 0 and stays distinct from -1, a failure.
        script << "}\nfor line in io.lines(arg[1]) do\n  local out = {}\n"
                  "  for i, g in ipairs(grammars) do local p = g:match(line); out[i] = p and (p - 1) or -1 end\n"
                  "  print(table.concat(out, ' '))\nend\n";
    }
    // Standard error is merged in, so Lua's own messages show up in the assertion texts below.
    std::string output =
        RunProcess("lua5.1 " + (dir / "oracle.lua").string() + " " + (dir / "inputs.txt").string() + " 2>&1");
    // Removed before the first assertion, because a failing ASSERT leaves the test at once.
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(output.empty()) << "lua5.1 with lpeg did not run (install lua5.1 and lua-lpeg-dev)";

    std::istringstream lines(output);
    std::string line;
    int mismatches = 0;
    for (int i = 0; i < count; ++i)
    {
        ASSERT_TRUE(std::getline(lines, line)) << "lpeg oracle output ended early: " << output.substr(0, 200);
        std::istringstream fields(line);
        std::u16string input(inputs[size_t(i)].begin(), inputs[size_t(i)].end());
        for (size_t g = 0; g < grammars.size(); ++g)
        {
            int expected = -2;
            ASSERT_TRUE(fields >> expected) << "unreadable oracle line: " << line;
            ParseResultPtr r = grammars[g].ours.Parse(input);
            // A failed parse becomes -1, the same marker the script prints.
            int ours = r ? r->Length() : -1;
            // The counter goes up for every mismatch, but only the first ten are reported one by
            // one. The final check covers the total.
            if (ours != expected && ++mismatches <= 10)
                ADD_FAILURE() << "grammar " << g << " on \"" << inputs[size_t(i)] << "\": " << ours << " vs lpeg "
                              << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
