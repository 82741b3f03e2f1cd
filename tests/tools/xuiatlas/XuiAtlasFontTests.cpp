// movra-xuiatlas font: a bitmap-font page and text descriptor baked from DejaVu Sans, read back
// by an independent Python reader (tests/tools/xuiatlas/bmfont_check.py) that decodes the PNG
// itself; the descriptor's fields against the request; the inputs it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string FontScratch(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/movra-xuiatlas-font-" + std::to_string(getpid()) + "-" + name;
}

int RunShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

int Bake(const std::string& arguments, const std::string& errors)
{
    return RunShell(std::string(MOVRA_XUIATLAS_TOOL) + " font " + arguments + " > /dev/null 2> " + errors);
}

std::string Check(const std::string& descriptor, const std::string& page)
{
    const std::string output = FontScratch("check.txt");
    RunShell("python3 " MOVRA_SOURCE_DIR "/tests/tools/xuiatlas/bmfont_check.py " + descriptor + " " + page + " > " +
             output + " 2>&1");
    std::string text = ReadText(output);
    std::remove(output.c_str());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

TEST(XuiAtlasFont, BakedPagesReadBackIndependently)
{
    ASSERT_EQ(access(kSans, R_OK), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    struct Case
    {
        const char* options;
        const char* expected;
    };
    const Case cases[] = {
        {"--size 20 --chars +-0123456789", "ok 12"},
        {"--size 12", "ok 95"},
        {"--size 40 --width 64 --chars ABCDEFGHIJ", "ok 10"},
        {"--size 16 --chars \"Wel come é\"", "ok 8"},
    };
    for (const Case& c : cases)
    {
        const std::string page = FontScratch("page.png"), descriptor = FontScratch("font.fnt"),
                          errors = FontScratch("errors.txt");
        ASSERT_EQ(Bake(std::string(c.options) + " --out " + page + " --bmfont " + descriptor + " " + kSans, errors), 0)
            << c.options << ": " << ReadText(errors);
        EXPECT_EQ(Check(descriptor, page), c.expected) << c.options;
        const std::string text = ReadText(descriptor);
        EXPECT_NE(text.find("page id=0 file=\"movra-xuiatlas-font-"), std::string::npos) << "the page by its file name";
        EXPECT_NE(text.find(" pages=1 "), std::string::npos);
        for (const std::string& path : {page, descriptor, errors})
            std::remove(path.c_str());
    }
}

TEST(XuiAtlasFont, KerningPairsOfTheFontAreWritten)
{
    const std::string page = FontScratch("kern.png"), descriptor = FontScratch("kern.fnt"),
                      errors = FontScratch("kern.txt");
    ASSERT_EQ(Bake("--size 32 --chars AVTo --out " + page + " --bmfont " + descriptor + " " + kSans, errors), 0);
    const std::string text = ReadText(descriptor);
    EXPECT_NE(text.find("kerning first=65 second=86 amount=-"), std::string::npos) << text;
    EXPECT_EQ(Check(descriptor, page), "ok 4");
    for (const std::string& path : {page, descriptor, errors})
        std::remove(path.c_str());
}

TEST(XuiAtlasFont, BadRequestsWriteNothing)
{
    const std::string page = FontScratch("bad.png"), descriptor = FontScratch("bad.fnt"),
                      errors = FontScratch("bad.txt"), notFont = FontScratch("not-a-font.ttf");
    {
        FILE* f = fopen(notFont.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("not a font", f);
        fclose(f);
    }
    struct Case
    {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--out " + page + " " + kSans, "usage:"},
        {"--out " + page + " --bmfont " + descriptor + " " + notFont, "not a font FreeType can read"},
        {"--chars '" + std::string("\xff") + "' --out " + page + " --bmfont " + descriptor + " " + kSans, "not UTF-8"},
        {"--size 2 --out " + page + " --bmfont " + descriptor + " " + kSans, "--size needs"},
        {"--chars " + std::string("\xe4\xb8\xad") + " --out " + page + " --bmfont " + descriptor + " " + kSans,
         "none of the characters has a glyph"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Bake(c.arguments, errors), 1) << c.arguments;
        EXPECT_NE(ReadText(errors).find(c.message), std::string::npos) << c.arguments << ": " << ReadText(errors);
        EXPECT_NE(access(page.c_str(), F_OK), 0) << c.arguments;
        EXPECT_NE(access(descriptor.c_str(), F_OK), 0) << c.arguments;
        std::remove(page.c_str());
        std::remove(descriptor.c_str());
    }
    for (const std::string& path : {errors, notFont})
        std::remove(path.c_str());
}
