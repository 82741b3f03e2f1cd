// Every program of the tree answers --help and an unknown option alike: the usage on standard
// output with status 0, and one line naming the option on standard error with status 2.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestTempDir.h"
#include "tests/TextFile.h"
#include "tools/ToolCommandLine.h"

namespace
{
// Runs the built programs through a shell and compares their exit status, standard output and
// standard error with fixed expectations. Programs() supplies the names and paths, Ask() starts
// one program and waits for it, and the Answer it returns is what the tests judge. The tables hold
// OUT/, DIR/ and PORT as marks that are replaced by real values just before a run. The option
// check is also called in this process, with captured streams, and the last test starts nothing:
// it compares the same program list with the README and the tools page.
struct Answer
{
    // Stays -1 when the pipe cannot be opened. No case expects -1 from Ask(), so such a run fails
    // the status check.
    int status = -1;
    std::string out, err;
};

// The program and the error file are put in single quotes, but the arguments go to the shell as
// they stand, which splits them into words. A caller therefore has to quote a path in them that
// may hold a space. Calls that share a folder also share stderr.txt, so they have to run one after
// another; the redirection empties the file at each start.
Answer Ask(const TestTempDir& dir, const std::string& program, const std::string& arguments)
{
    const std::string errFile = (dir / "stderr.txt").string();
    // The pipe of popen carries standard output alone, so standard error goes to a file and the
    // two can be compared apart. With /dev/null as input, a program that reads standard input
    // meets its end at once instead of waiting for the terminal.
    const std::string command = "'" + program + "' " + arguments + " </dev/null 2>'" + errFile + "'";
    Answer answer;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return answer;
    char buffer[4096];
    size_t got;
    // Reads until the program closes its output, before pclose, so a long answer cannot fill the
    // pipe and leave both sides waiting. Appending by count keeps zero bytes.
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        answer.out.append(buffer, got);
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code: the code has to be taken out of it, and only
    // after a normal exit. Any other end becomes -1.
    answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, when the program has ended and its messages are in the file.
    answer.err = ReadWhole(errFile);
    return answer;
}

// "name=path|name=path|..." as the build passes it.
std::vector<std::pair<std::string, std::string>> Programs()
{
    std::vector<std::pair<std::string, std::string>> programs;
    std::stringstream list(MOVRA_TOOL_PROGRAMS);
    // Splits at each bar, then at the first equals sign, so a path may itself contain one:
    // "a=/x/a|b=/x/k=v" gives a with /x/a and b with /x/k=v. An item without an equals sign, such
    // as an empty one, is passed over.
    for (std::string item; std::getline(list, item, '|');)
        if (const size_t eq = item.find('='); eq != std::string::npos)
            programs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    return programs;
}

// A UDP port of 127.0.0.1 that nothing answers on: a socket of this process holds it, and
// reads nothing, so a connection attempt to it times out.
int UnservedUdpPort()
{
    // The lambda runs once, at the first call, and later calls return the same port. The
    // descriptor is left open on purpose of the binding: closing it would free the port for
    // another process during the run.
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port field is still zero from the initialisation, which asks the system to choose a
        // free port. A result of 0 from this function means that no socket could be bound.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 0;
        socklen_t length = sizeof address;
        // Asks which port the system chose; it comes in network byte order, hence ntohs.
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

// The pointers lead into the strings of the caller, which have to outlive the result and stay
// unchanged while it is in use. No null pointer closes the list, so the count has to be passed
// along with it.
std::vector<char*> Argv(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return argv;
}
} // namespace

TEST(ToolCommandLine, EveryProgramAnswersHelpAndRefusesAnUnknownOptionAlike)
{
    TestTempDir dir("movra-tool-cli");
    const auto programs = Programs();
    // An empty or cut list would let the loop below pass without checking much, so the test stops
    // here if fewer than 30 programs arrive.
    ASSERT_GE(programs.size(), 30u);
    for (const auto& [name, path] : programs)
    {
        const Answer help = Ask(dir, path, "--help");
        EXPECT_EQ(help.status, 0) << name << "\n" << help.err;
        // rfind with position 0 can match only at the start, so this is a prefix test: a usage
        // printed after some other text fails.
        EXPECT_EQ(help.out.rfind("usage:", 0), 0u) << name << " --help:\n" << help.out;
        EXPECT_EQ(help.err, "") << name;

        // After a command word too: the check runs before the tool reads its arguments.
        for (const char* arguments : {"--bogus-option", "build --bogus-option"})
        {
            const Answer bogus = Ask(dir, path, arguments);
            EXPECT_EQ(bogus.status, 2) << name << " " << arguments << "\n" << bogus.err;
            EXPECT_EQ(bogus.out, "") << name << " " << arguments;
            // The whole text is compared, so an extra line or a missing newline fails as well. For
            // movra-mesh it is "movra-mesh: unknown option --bogus-option (movra-mesh --help lists
            // the options)"; the name in the build's list thus has to be the one the program
            // prints.
            EXPECT_EQ(bogus.err,
                      name + ": unknown option --bogus-option (" + name + " --help lists the options)\n")
                << arguments;
        }
    }
}

// Every tool that writes makes the folder its output goes into, as a build step expects.
TEST(ToolCommandLine, EveryWriterMakesAMissingOutputFolder)
{
    TestTempDir dir("movra-tool-output");
    const std::string demo = std::string(MOVRA_SOURCE_DIR) + "/data/demo/";
    const std::string png = demo + "textures/checker.png";
    // One file is looked for per case, even where the command writes two: for movra-outline it is
    // the mesh, not the SVG.
    const struct
    {
        const char* program;
        std::string arguments; // OUT/ stands for a folder that does not exist yet
        const char* output;
    } cases[] = {
        {"movra-image", "convert " + png + " OUT/x.img --format RGBA32", "x.img"},
        {"movra-image", "decode OUT/d.png " + png, "d.png"},
        {"movra-mesh", "build " + demo + "meshes/floor.txt OUT/x.mesh", "x.mesh"},
        {"movra-texture", "build " + png + " OUT/x.tex", "x.tex"},
        {"movra-atlas", "--out OUT/a.png " + png, "a.png"},
        {"movra-outline", "--svg OUT/o.svg --mesh OUT/o.txt " + png, "o.txt"},
        {"movra-xuiatlas", "pack --out OUT/a.png --sprites OUT/s.txt c=" + png, "s.txt"},
        {"afpack", "create OUT/p.pak " + demo + "textures", "p.pak"},
    };
    // Lets a case find its program by name. The lookup with at() throws for a name the build did
    // not pass, which fails the test rather than running an empty path.
    std::map<std::string, std::string> paths;
    for (const auto& [name, path] : Programs())
        paths[name] = path;
    int n = 0;
    for (const auto& c : cases)
    {
        // The number gives each case a folder of its own, so none profits from one that an earlier
        // case made. Two levels are absent, missing1 and below for the first case, so a tool that
        // makes just the last level fails.
        const std::string out = (dir / ("missing" + std::to_string(++n)) / "below").string();
        std::string arguments = c.arguments;
        // Replaces each mark in turn, since a command may hold several. In the fourth case
        // OUT/x.tex becomes missing4/below/x.tex under the test's folder. The search starts again
        // from the front, so the loop ends only if the folder's own path does not contain the
        // mark.
        for (size_t at; (at = arguments.find("OUT/")) != std::string::npos;)
            arguments.replace(at, 4, out + "/");
        const Answer answer = Ask(dir, paths.at(c.program), arguments);
        EXPECT_EQ(answer.status, 0) << c.program << " " << arguments << "\n" << answer.err;
        // Status 0 alone is not enough: the file has to be in the new folder, not merely reported
        // as written.
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + c.output)) << c.program << " " << arguments;
    }
}

// A command word, value or count of arguments a program cannot take is named in one line on
// standard error, with where the usage is, and a non-zero status; so is a failure that used to
// take two lines or none. DIR/ stands for a folder of the test's own.
TEST(ToolCommandLine, EveryBadCommandOrValueIsNamedInOneLine)
{
    TestTempDir dir("movra-tool-bad");
    const std::string work = dir.Path().string();
    const std::string demo = std::string(MOVRA_SOURCE_DIR) + "/data/demo/";
    std::filesystem::create_directories(work + "/folder");
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // program opens it. It gives the package made below something to hold.
    std::ofstream(work + "/folder/a.txt") << "a";
    // The first 200 bytes keep the start of a PNG but not its end. Image tools have to report that
    // the data ends early, and afpack that it is no package.
    std::ofstream(work + "/cut.png") << ReadWhole(demo + "textures/checker.png").substr(0, 200);
    // The tail of the lines that refuse the words themselves: hint("afpack") gives " (afpack
    // --help shows the usage)". In the table it goes with status 2; cases with status 1 are
    // understood but fail at their work, and their lines carry no such tail.
    const auto hint = [](const std::string& program) { return " (" + program + " --help shows the usage)"; };
    const struct
    {
        const char* program;
        std::string arguments;
        std::string line; // the whole of standard error, less its newline
        int status;
    } cases[] = {
        {"afpack", "frob x", "afpack: unknown command frob" + hint("afpack"), 2},
        {"afpack", "--key seven list x", "afpack: --key takes a number, not seven" + hint("afpack"), 2},
        {"afpack", "list", "afpack: list takes a package and 0 more arguments" + hint("afpack"), 2},
        {"afpack", "--key 3 list DIR/p7.pck",
         "afpack: [DIR/p7.pck] was written under another key: --key 7 opens it, not --key 3", 1},
        {"afpack", "list DIR/cut.png", "afpack: [DIR/cut.png] is not a readable package: Package is truncated or corrupt", 1},
        {"movra-markup", "frob", "movra-markup: unknown command frob" + hint("movra-markup"), 2},
        {"movra-markup", "remove", "movra-markup: remove needs --name" + hint("movra-markup"), 2},
        {"movra-gfxcheck", "--device foo", "movra-gfxcheck: --device takes gles2, gles3 or metal, not foo" +
                                               hint("movra-gfxcheck"), 2},
        {"movra-gfxcheck", "--msaa", "movra-gfxcheck: --msaa needs samples from 1 to 16" + hint("movra-gfxcheck"), 2},
        {"movra-xuitext", "font.ttf:abc 10 10 1 hi",
         "movra-xuitext: the font size takes 1 to 512, not abc" + hint("movra-xuitext"), 2},
        {"movra-xuitext", "font.ttf:12 wide 10 1 hi",
         "movra-xuitext: WIDTH takes 1 to 1000000, not wide" + hint("movra-xuitext"), 2},
        {"movra-mesh", "frob", "movra-mesh: unknown command frob" + hint("movra-mesh"), 2},
        {"movra-mesh", "dump", "movra-mesh: \"dump\" is none of dump's forms" + hint("movra-mesh"), 2},
        {"movra-texture", "frob", "movra-texture: unknown command frob" + hint("movra-texture"), 2},
        {"movra-texture", "build DIR/cut.png DIR/x.tex",
         "movra-texture: DIR/cut.png is not a readable PNG (libpng error: the PNG data ends early)", 1},
        {"movra-demodata", "frob", "movra-demodata: takes <description> <output Data folder>, not 1 argument" +
                                       hint("movra-demodata"), 2},
        {"movra-demodata", "DIR/none.txt DIR/out/Data",
         "movra-demodata: cannot read the description DIR/none.txt: No such file or directory", 1},
        {"movra-font", "frob", "movra-font: unknown command frob" + hint("movra-font"), 2},
        {"movra-font", "atlas --ttf DIR/none.ttf --text a --out DIR/a.png", "movra-font: cannot read DIR/none.ttf", 1},
        {"movra-fetch", "frob", "movra-fetch: unknown command frob" + hint("movra-fetch"), 2},
        {"movra-fetch", "packs --data DIR/none state demo_pack",
         "movra-fetch: the data folder DIR/none does not exist", 1},
        {"movra-sdk", "frob", "movra-sdk: unknown call frob" + hint("movra-sdk"), 2},
        {"movra-sdk", "--timeout soon accounts",
         "movra-sdk: --timeout takes milliseconds from 1 to 3600000, not soon" + hint("movra-sdk"), 2},
        {"movra-sdkserver", "--keys DIR/none",
         "movra-sdkserver: --keys DIR/none is not a folder (the build makes the keys in <build>/sdk)", 1},
        {"movra-anim", "frob", "movra-anim: unknown command frob" + hint("movra-anim"), 2},
        {"movra-anim", "muscle build x", "movra-anim: \"muscle build x\" is none of muscle's forms" + hint("movra-anim"), 2},
        {"movra-anim", "clip DIR/w.assets", "movra-anim: \"clip DIR/w.assets\" is none of clip's forms" + hint("movra-anim"), 2},
        {"movra-anim", "controller DIR/w.assets C --frames many",
         "movra-anim: --frames takes a count of frames, not many" + hint("movra-anim"), 2},
        {"movra-anim", "evaluate DIR/w.assets C --trigger",
         "movra-anim: --trigger needs P@F" + hint("movra-anim"), 2},
        {"movra-xuiatlas", "frob", "movra-xuiatlas: unknown command frob" + hint("movra-xuiatlas"), 2},
        {"movra-xuiatlas", "pack --out DIR/a.png --sprites DIR/s.txt DIR/cut.png",
         "movra-xuiatlas: a sprite takes NAME=IN.png, not DIR/cut.png" + hint("movra-xuiatlas"), 2},
        {"movra-xuiatlas", "tight --cell 0 --out DIR/t.bytes DIR/cut.png",
         "movra-xuiatlas: --cell takes a whole number from 1 to 1024, not 0" + hint("movra-xuiatlas"), 2},
        {"movra-xuiatlas", "font --out DIR/p.png DIR/f.ttf",
         "movra-xuiatlas: font needs --bmfont FILE or --glyphs TABLE.txt" + hint("movra-xuiatlas"), 2},
        {"movra-atlas", "--padding -1 --out DIR/a.png DIR/cut.png",
         "movra-atlas: --padding takes a whole number of 0 or more, not -1" + hint("movra-atlas"), 2},
        {"movra-atlas", "--out DIR/a.png", "movra-atlas: needs an image to pack" + hint("movra-atlas"), 2},
        {"movra-atlas", "--out DIR/a.png DIR/cut.png",
         "movra-atlas: DIR/cut.png: the PNG data ends early", 1},
        {"movra-outline", "--tolerance half --svg DIR/o.svg --mesh DIR/o.txt DIR/cut.png",
         "movra-outline: --tolerance takes a whole number from 0 to 255, not half" + hint("movra-outline"), 2},
        {"movra-outline", "--svg DIR/o.svg DIR/cut.png", "movra-outline: needs --mesh OUT.txt" + hint("movra-outline"), 2},
        {"movra-audio", "frob", "movra-audio: unknown command frob" + hint("movra-audio"), 2},
        {"movra-image", "frob", "movra-image: unknown command frob" + hint("movra-image"), 2},
        {"movra-navmesh", "frob", "movra-navmesh: unknown command frob" + hint("movra-navmesh"), 2},
        {"movra-prismel", "frob", "movra-prismel: unknown command frob" + hint("movra-prismel"), 2},
        {"movra-proctex", "frob", "movra-proctex: unknown command frob" + hint("movra-proctex"), 2},
        {"movra-richtext", "frob", "movra-richtext: unknown command frob" + hint("movra-richtext"), 2},
        {"movra-serialized", "frob", "movra-serialized: unknown command frob" + hint("movra-serialized"), 2},
        {"movra-terrain", "frob", "movra-terrain: unknown command frob" + hint("movra-terrain"), 2},
        {"movra-webstream", "frob", "movra-webstream: unknown command frob" + hint("movra-webstream"), 2},
        {"movra-bundlefile", "DIR/b --cab x --flags many",
         "movra-bundlefile: --flags takes a number, not many" + hint("movra-bundlefile"), 2},
        {"movra-testserver", "frob", "movra-testserver: unexpected argument frob" + hint("movra-testserver"), 2},
        {"patchpack", "frob", "patchpack: unknown command frob" + hint("patchpack"), 2},
        {"pushmsg", "frob", "pushmsg: unknown command frob" + hint("pushmsg"), 2},
        {"taskpack", "frob", "taskpack: takes <description> <output pack path>, not 1 argument" + hint("taskpack"), 2},
        {"movra-netpeer", "--connect 127.0.0.1:PORT", "movra-netpeer: cannot connect to 127.0.0.1:PORT: ", 1},
    };
    std::map<std::string, std::string> paths;
    for (const auto& [name, path] : Programs())
        paths[name] = path;
    // A package of key set 7, for the run that opens it under another.
    ASSERT_EQ(Ask(dir, paths.at("afpack"), "--key 7 create '" + work + "/p7.pck' '" + work + "/folder'").status, 0);
    // A UDP port nobody serves: bound here for the run, so no other test takes it.
    const std::string port = std::to_string(UnservedUdpPort());
    // Used on the arguments and on the expected line alike, because many messages repeat the path
    // they were given: DIR/none.txt turns into the same full path in both. The work folder must
    // not contain DIR/ itself, or the first loop would not end; the port is digits, so the second
    // one does.
    const auto fill = [&](std::string text) {
        for (size_t at; (at = text.find("DIR/")) != std::string::npos;)
            text.replace(at, 4, work + "/");
        for (size_t at; (at = text.find("PORT")) != std::string::npos;)
            text.replace(at, 4, port);
        return text;
    };
    for (const auto& c : cases)
    {
        const std::string arguments = fill(c.arguments);
        const std::string line = fill(c.line);
        const Answer answer = Ask(dir, paths.at(c.program), arguments);
        EXPECT_EQ(answer.status, c.status) << c.program << " " << arguments << "\n" << answer.err;
        // The netpeer's line goes on with why; the others are whole.
        if (std::string(c.program) == "movra-netpeer")
        {
            // The reason after the last colon is left open, so only the start is compared.
            // Counting newlines still holds the message to a single line.
            EXPECT_EQ(answer.err.rfind(line, 0), 0u) << answer.err;
            EXPECT_EQ(std::count(answer.err.begin(), answer.err.end(), '\n'), 1) << answer.err;
        }
        else
            EXPECT_EQ(answer.err, line + "\n") << c.program << " " << arguments;
    }
}

TEST(ToolCommandLine, TheOptionsAreTheOnesTheUsageNames)
{
    // The sample puts names next to what may follow or resemble them: a space, a closing bracket,
    // a value in capitals. A hyphen inside a name belongs to it, as in --level-ends, while a bare
    // "--" and "---x" must give nothing.
    const auto options = movra::tools::OptionsNamedIn(
        "usage: tool build --ttf <file> [--size <n>] [--dep PROPERTY=BUNDLE]... [--level-ends a,b]\n"
        "  --quiet  only messages; -- ends the options; ---x is no option\n");
    // Sets compare only with sets of the same type, so the comparator std::less<> has to be
    // spelled out here as in the function's result.
    EXPECT_EQ(options, (std::set<std::string, std::less<>>{"--dep", "--level-ends", "--quiet", "--size", "--ttf"}));

    const struct
    {
        std::vector<std::string> words;
        // What CheckCommandLine returns: -1 lets the tool go on, 0 means the usage was printed, 2
        // means an option was refused.
        int status;
    } cases[] = {
        {{"tool", "build", "--size", "3"}, -1},
        {{"tool", "--size=3"}, -1},
        {{"tool", "-3", "-"}, -1},              // a negative number and standard input are values
        {{"tool", "--", "--unknown"}, -1},      // after "--" nothing is an option
        {{"tool", "--sizes", "3"}, 2},          // a misspelt option is refused, not taken as a value
        {{"tool", "build", "-h"}, 0},
        {{"tool", "--unknown", "--help"}, 2},   // the first that stops the run decides
    };
    // Each case is copied because Argv() needs strings it may hand out as writable, and the table
    // is const. The copy lives until the end of the pass, longer than the pointers into it.
    for (auto c : cases)
    {
        auto argv = Argv(c.words);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The usage given here names only --ttf and --size. So -h and --help have to work without
        // being named, and --size=3 has to be recognised by the part before the equals sign.
        const int status = movra::tools::CheckCommandLine(static_cast<int>(argv.size()), argv.data(), "tool",
                                                          "usage: tool build --ttf <file> [--size <n>]");
        // Both captures are ended before the first expectation, so that a failure message reaches
        // the real output.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.words[1];
        // Reads both ways: status 0 must print something here, and -1 or 2 must print nothing.
        // With the next check, a run that may go on is silent on both streams.
        EXPECT_EQ(out.empty(), c.status != 0) << c.words[1];
        EXPECT_EQ(err.empty(), c.status != 2) << c.words[1];
    }
}

// The README's program table has one row per program, linking to its page: the player's own, or
// the tools' page, where each other program has a section of its name.
TEST(ToolCommandLine, TheReadmeAndTheToolsPageListEveryProgram)
{
    const std::string source = MOVRA_SOURCE_DIR;
    std::map<std::string, std::string> rows; // program -> link
    std::istringstream readme(ReadWhole(source + "/README.md"));
    bool inTable = false;
    for (std::string line; std::getline(readme, line);)
    {
        if (line == "| program | what it does |")
            inTable = true;
        else if (inTable && line.rfind("| [`", 0) == 0)
        {
            // For "| [`movra-mesh`](docs/tools.md#movra-mesh)" the name starts at 4 and ends at
            // 14, the link starts three characters on at 17 and ends at 41, which gives 10 and 24
            // characters.
            const size_t nameEnd = line.find("`](");
            const size_t linkEnd = line.find(')', nameEnd);
            // Covers both searches: if the end of the name is not found, the search for the
            // bracket starts at npos and finds nothing either.
            ASSERT_NE(linkEnd, std::string::npos) << line;
            // emplace does not replace an entry, so a second row for the same program shows up as
            // false and fails.
            EXPECT_TRUE(rows.emplace(line.substr(4, nameEnd - 4), line.substr(nameEnd + 3, linkEnd - nameEnd - 3)).second)
                << line;
        }
        else if (inTable && line.rfind("|---", 0) != 0)
            inTable = false;
    }
    std::set<std::string> sections;
    std::istringstream tools(ReadWhole(source + "/docs/tools.md"));
    for (std::string line; std::getline(tools, line);)
        if (line.rfind("## ", 0) == 0)
            sections.insert(line.substr(3));

    const auto programs = Programs();
    ASSERT_GE(programs.size(), 30u);
    for (const auto& [name, path] : programs)
    {
        const auto row = rows.find(name);
        // Has to stop the test, because the row is dereferenced right after.
        ASSERT_NE(row, rows.end()) << name << " has no row in the README's program table";
        if (name == "movra-player")
            EXPECT_EQ(row->second, "docs/player.md");
        else
        {
            EXPECT_EQ(row->second, "docs/tools.md#" + name);
            EXPECT_TRUE(sections.count(name)) << name << " has no section in docs/tools.md";
        }
        // Takes out each row that has a program. What is left after the loop is named in the
        // README but not built, and is reported below.
        rows.erase(row);
    }
    for (const auto& [name, link] : rows)
        ADD_FAILURE() << "the README's program table names " << name << ", which the tree does not build";
}
