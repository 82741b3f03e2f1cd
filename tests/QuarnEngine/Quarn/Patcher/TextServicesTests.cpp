// Text conversions, file services, digests, size texts, wide formatting, the log file and
// the ini tokenizer.
#include <cstddef>
#include <cstring>

#include "QuarnEngine/Quarn/AFile/AMemFile.h"
#include "QuarnEngine/Quarn/AFile/AWScriptFile.h"
#include "QuarnEngine/Quarn/Patcher/PatcherListeners.h"
#include "QuarnEngine/Quarn/Patcher/WFormat.h"
#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace text_services_tests
{
using namespace patcher_test_util;
using namespace PatcherSpace;

TEST(PatcherText, Utf8ConversionsAndSurrogates)
{
    std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    EXPECT_EQ(WideToUtf8(pair), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), pair);
    std::wstring whole = {static_cast<wchar_t>(0x1F600)};
    EXPECT_EQ(WideToUtf8(whole), "\xEF\x98\x80"); // cut to 0xF600
    EXPECT_EQ(WideToUtf8(L"a\u00e9\u4e2d"), "a\xC3\xA9\xE4\xB8\xAD");
    std::u16string u = u"x\u00e9";
    EXPECT_EQ(WideFromUtf16(u.data(), u.data() + u.size()), L"x\u00e9");
    EXPECT_EQ(WideFromUtf16z(nullptr), L"");
}

TEST(PatcherText, FileNamesFoldersAndDigests)
{
    struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } names[] = {{L"a\\b/c", L"c"}, {L"a\\b", L"b"}, {L"ab", L"ab"}};
    for (auto& n : names)
        EXPECT_EQ(WGetFileName(n.in), n.out);
    std::wstring s = L"x";
    AppendSlash(s);
    AppendSlash(s);
    EXPECT_EQ(s, L"x/");
    std::string dir = MakeTempDir("text");
    WMakeDirs(Utf8ToWide(dir + "//b/c.txt"));
    EXPECT_TRUE(fs::is_directory(dir + "/b"));
    EXPECT_FALSE(fs::exists(dir + "/b/c.txt"));
    std::string file = dir + "/f.bin";
    WriteText(file, "abc");
    char md5[33];
    WCalcFileMd5(Utf8ToWide(file), md5, nullptr);
    EXPECT_STREQ(md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(WCheckFileMd5(Utf8ToWide(file), "00000000000000000000000000000000", false, nullptr));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(WCheckFileMd5(Utf8ToWide(file), "00000000000000000000000000000000", true, nullptr));
    EXPECT_FALSE(fs::exists(file));
    WCalcFileMd5(Utf8ToWide(file), md5, nullptr);
    EXPECT_STREQ(md5, "");
    fs::remove_all(dir);
}

TEST(PatcherText, ReopenSeekAndTellByWidePath)
{
    std::string dir = MakeTempDir("reopen");
    // A path outside ASCII goes through the same conversion as every other wide path.
    std::wstring first = Utf8ToWide(dir + "/\xc3\xa9t\xc3\xa9.txt");
    std::wstring second = Utf8ToWide(dir + "/b.txt");
    FILE* fp = WFopen(first, L"wb");
    ASSERT_NE(fp, nullptr);
    std::fputs("hello", fp);
    EXPECT_EQ(FileTell(fp), 5);
    EXPECT_EQ(FileSeek(fp, 1, SEEK_SET), 0);
    std::fputs("E", fp);
    EXPECT_EQ(FileTell(fp), 2);
    fp = WFreopen(second, L"wb", fp);
    ASSERT_NE(fp, nullptr);
    std::fputs("xy", fp);
    fp = WFreopen(first, L"rb", fp);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(FileSeek(fp, -2, SEEK_END), 0);
    EXPECT_EQ(std::fgetc(fp), 'l');
    EXPECT_EQ(FileTell(fp), 4);
    EXPECT_EQ(FileSeek(fp, -10, SEEK_SET), -1) << "before the start";
    std::fclose(fp);
    EXPECT_EQ(ReadText(dir + "/\xc3\xa9t\xc3\xa9.txt"), "hEllo");
    EXPECT_EQ(ReadText(dir + "/b.txt"), "xy");
    fs::remove_all(dir);
}

TEST(PatcherText, SizeTexts)
{
    struct
    {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {{500, L"0.5 K"}, {1048576, L"1.0 M"}, {1073741823ull, L"1024.0 M"}, {1073741824ull, L"1.0 G"}};
    for (auto& c : cases)
        EXPECT_EQ(FormatSizeText(c.bytes), c.text);
}

TEST(WFormat, ConversionsTable)
{
    struct
    {
        const wchar_t* format;
        int value;
        const wchar_t* out;
    } cases[] = {{L"%5d", -42, L"  -42"},  {L"%-5d|", -42, L"-42  |"}, {L"%05d", -42, L"-0042"},
                 {L"%#x", 255, L"0xff"},   {L"%#o", 8, L"010"},        {L"%+d", 5, L"+5"},
                 {L"% d", 5, L" 5"},       {L"%.3d", 7, L"007"},       {L"%X", 255, L"FF"},
                 {L"%.0d", 0, L"0"},       {L"%u", -1, L"4294967295"}, {L"%hd", 65535, L"-1"},
                 {L"%c", 'Z', L"Z"},       {L"100%%", 0, L"100%"},     {L"%*d", 4, L"   0"}};
    for (auto& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.format));
        wchar_t buf[64];
        if (std::wstring(c.format) == L"%*d")
            WFormatString(buf, 64, c.format, c.value, 0);
        else
            WFormatString(buf, 64, c.format, c.value);
        EXPECT_EQ(std::wstring(buf), c.out);
    }
    wchar_t buf[16];
    EXPECT_EQ(WFormatString(buf, 16, L"%.3s|%ls", L"abcdef", L"x"), 5);
    EXPECT_EQ(std::wstring(buf), L"abc|x");
    EXPECT_EQ(WFormatString(buf, 10, L"%s", L"123456789012345"), 15);
    EXPECT_EQ(std::wstring(buf), L"123456789");
    EXPECT_EQ(WFormatString(nullptr, 0, L"%d", 12345), 5);
    EXPECT_EQ(WFormatString(buf, 16, L"%ld", static_cast<int64_t>(1) << 40), 13);
    // %n counts every character of the output so far, stored or not.
    int target = 77;
    WFormatString(buf, 16, L"ab%n", &target);
    EXPECT_EQ(target, 2);
    EXPECT_EQ(std::wstring(buf), L"ab");
    WFormatString(buf, 3, L"%5d%n|", 1, &target);
    EXPECT_EQ(target, 5);
}

TEST(WFormat, SignaturesDecideWhetherATranslationIsUsed)
{
    EXPECT_EQ(WFormatSignature(L"reading pack (%d%%)"), WFormatSignature(L"lecture (%d%%)"));
    EXPECT_NE(WFormatSignature(L"reading pack (%d%%)"), WFormatSignature(L"lecture %s"));
    EXPECT_NE(WFormatSignature(L"%d"), WFormatSignature(L"%d %n"));
}

TEST(LogFile, RotatesWhenOpenedOnly)
{
    std::string dir = MakeTempDir("log");
    std::wstring path = Utf8ToWide(dir + "/update.log");
    for (int n = 1; n <= 5; ++n)
        WriteText(dir + "/update.log_bak" + std::to_string(n), "old" + std::to_string(n));
    WriteText(dir + "/update.log", std::string(307201, 'x'));
    LogFileStream log;
    ASSERT_EQ(log.Open(path.c_str(), 5, 307200), 0);
    EXPECT_EQ(ReadText(dir + "/update.log_bak5"), "old4");
    EXPECT_EQ(ReadText(dir + "/update.log_bak2"), "old1");
    EXPECT_EQ(ReadText(dir + "/update.log_bak1").size(), 307201u);
    EXPECT_EQ(ReadText(dir + "/update.log"), std::string("\xFF\xFE", 2));
    log.Write(L"hi").Flush();
    EXPECT_EQ(ReadText(dir + "/update.log"), std::string("\xFF\xFEh\0i\0", 6));
    // Writing past the limit keeps one file; the next opening rotates it.
    LogFileStream small;
    ASSERT_EQ(small.Open(Utf8ToWide(dir + "/s.log").c_str(), 1, 100), 0);
    for (int i = 0; i < 20; ++i)
        small.Write(L"0123456789");
    small.Flush();
    EXPECT_EQ(fs::file_size(dir + "/s.log"), 402u);
    EXPECT_FALSE(fs::exists(dir + "/s.log_bak1"));
    small.Close();
    ASSERT_EQ(small.Open(Utf8ToWide(dir + "/s.log").c_str(), 1, 100), 0);
    EXPECT_EQ(fs::file_size(dir + "/s.log_bak1"), 402u);
    EXPECT_EQ(ReadText(dir + "/s.log"), std::string("\xFF\xFE", 2));
    // Without backups the opening empties an oversized log.
    LogFileStream none;
    ASSERT_EQ(none.Open(Utf8ToWide(dir + "/n.log").c_str(), 0, 10), 0);
    none.Write(L"0123456789abc");
    none.Flush();
    EXPECT_EQ(fs::file_size(dir + "/n.log"), 28u);
    none.Close();
    ASSERT_EQ(none.Open(Utf8ToWide(dir + "/n.log").c_str(), 0, 10), 0);
    EXPECT_EQ(ReadText(dir + "/n.log"), std::string("\xFF\xFE", 2));
    fs::remove_all(dir);
}

static std::vector<std::wstring> Tokens(const std::u16string& text, bool cross, bool* endedFalse = nullptr)
{
    std::u16string withBom = u"\xFEFF" + text;
    AMemFile mem;
    mem.Attach(reinterpret_cast<unsigned char*>(withBom.data()), static_cast<uint32_t>(withBom.size() * 2), 0);
    AWScriptFile script;
    EXPECT_TRUE(script.Open(&mem));
    mem.Detach();
    std::vector<std::wstring> out;
    std::wstring token;
    while (ReadNextToken(script, cross, token))
        out.push_back(token);
    if (endedFalse)
        *endedFalse = true;
    return out;
}

TEST(ScriptTokens, LinesCommentsAndQuotes)
{
    auto t = Tokens(u"a = \"b c\" ; // note\nnext", false);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], L"a");
    EXPECT_EQ(t[1], L"=");
    EXPECT_EQ(t[2], L"b c");
    auto all = Tokens(u"a = \"b c\" ; // note\nnext /* x\ny */ (1, 2) a=b", true);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[3], L"next");
    EXPECT_EQ(all[4], L"1, 2");
    EXPECT_EQ(all[5], L"a=b");
    EXPECT_TRUE(Tokens(std::u16string(3000, u'x'), true).empty()); // over 2047 characters
}

TEST(Translations, PairsFormatsAndMissingMark)
{
    Patcher& p = Patcher::Instance();
    p.Release();
    p.LoadIni(L"a=b\nx = y\nempty = \"\"\n\"reading pack (%d%%)\" = \"lecture (%d%%)\"\n\"fmt %d\" = \"bad %s\"");
    EXPECT_TRUE(p.translations.empty()); // no byte order mark
    p.LoadIni(L"\xFEFF" L"x = y\nempty = \"\"\n\"reading pack (%d%%)\" = \"lecture (%d%%)\"\n\"fmt %d\" = \"bad %s\"\na=b\nlate = z");
    EXPECT_EQ(p.Translate(L"x"), L"y");
    EXPECT_EQ(p.Translate(L"a=b"), L"a=b");
    EXPECT_EQ(p.Translate(L"late"), L"late"); // the parse ended at the malformed pair
    EXPECT_EQ(p.Translate(L"empty"), L"empty");
    EXPECT_EQ(p.TranslateFormat(L"reading pack (%d%%)"), L"lecture (%d%%)");
    EXPECT_EQ(p.TranslateFormat(L"fmt %d"), L"fmt %d");
    p.Release();
}

TEST(LocalRecord, FormatsAndResolvePath)
{
    VersionTriple c{}, b{};
    std::string prev;
    EXPECT_TRUE(Patcher::ParseLocalVersion("version:1\ncurrent:1.2.3\nbase:1.0.0", c, b, prev));
    EXPECT_EQ(c.build, 3);
    EXPECT_EQ(prev, "none");
    EXPECT_FALSE(Patcher::ParseLocalVersion("version:3\ncurrent:1.2.3\nbase:1.0.0\npreview:x", c, b, prev));
    EXPECT_FALSE(Patcher::ParseLocalVersion("version:2\ncurrent:1.2.3\nbase:1.0.0", c, b, prev));
    EXPECT_TRUE(Patcher::ParseLocalVersion("version:2\ncurrent:2.0.1\nbase:2.0.0\npreview:abc", c, b, prev));
    EXPECT_EQ(prev, "abc");
    Patcher& p = Patcher::Instance();
    std::wstring saved = p.rootFolder;
    p.rootFolder = L"/r";
    EXPECT_EQ(p.ResolvePath(L"patcher/temp/"), L"/r/patcher/temp/");
    for (const wchar_t* same : {L"/abs/x", L"\\x", L"c:x"})
        EXPECT_EQ(p.ResolvePath(same), same);
    p.rootFolder = L"";
    EXPECT_EQ(p.ResolvePath(L"patcher/temp/"), L"patcher/temp/");
    p.rootFolder = saved;
}

namespace
{
int g_SpaceQuestions = 0;
int32_t g_SpaceAnswer = 0;
} // namespace

TEST(FreeSpace, OneYesAcceptsEveryLaterShortfallWithoutAsking)
{
    Patcher& p = Patcher::Instance();
    const PatcherHostCallbacks saved = p.callbacks;
    Patcher::ResetLowSpaceAcceptance();
    g_SpaceQuestions = 0;
    p.callbacks.HasFreeSpace = [](const char*, uint64_t bytes) { return bytes <= 100; };
    p.callbacks.ShowMessage = [](const char* text, int32_t kind)
    {
        EXPECT_STREQ(text, "notify not enough disk space");
        EXPECT_EQ(kind, 2);
        ++g_SpaceQuestions;
        return g_SpaceAnswer;
    };
    EXPECT_TRUE(p.EnsureFreeSpace(100));
    EXPECT_EQ(g_SpaceQuestions, 0);
    g_SpaceAnswer = 1;
    EXPECT_FALSE(p.EnsureFreeSpace(101));
    EXPECT_EQ(g_SpaceQuestions, 1);
    g_SpaceAnswer = 2;
    EXPECT_TRUE(p.EnsureFreeSpace(101));
    EXPECT_EQ(g_SpaceQuestions, 2);
    g_SpaceAnswer = 1;
    EXPECT_TRUE(p.EnsureFreeSpace(uint64_t(1) << 40));
    EXPECT_EQ(g_SpaceQuestions, 2);
    EXPECT_FALSE(p.QueryFreeSpace(101)); // the plain query still tells the truth
    Patcher::ResetLowSpaceAcceptance();
    p.callbacks = saved;
}

namespace
{
std::vector<double> g_Steps, g_Totals;
std::vector<std::string> g_Statuses;
} // namespace

TEST(PackDownloadListener, StepAndTotalProgressOverThePacksOfARun)
{
    Patcher& p = Patcher::Instance();
    const PatcherHostCallbacks saved = p.callbacks;
    p.Release();
    p.callbacks.ReportStepProgress = [](double f) { g_Steps.push_back(f); };
    p.callbacks.ReportTotalProgress = [](double f) { g_Totals.push_back(f); };
    p.callbacks.ShowStatusText = [](const char* text) { g_Statuses.push_back(text); };
    g_Steps.clear();
    g_Totals.clear();
    g_Statuses.clear();

    // Two packs of 100 and 300 bytes over the range 0.2 to 0.6.
    Patcher::PackFileDownloadCallBack two(&p, 0.2, 0.6, 2, 400);
    two.OnFileStart(100);
    EXPECT_EQ(g_Statuses.back(), "downloading pack 1/2");
    EXPECT_EQ(g_Steps.back(), 0.0);
    two.OnProgressChange(100);
    two.OnFileDone();
    EXPECT_DOUBLE_EQ(g_Totals.back(), 0.3);
    EXPECT_EQ(g_Steps.back(), 1.0);
    two.OnFileStart(300);
    EXPECT_EQ(g_Statuses.back(), "downloading pack 2/2");
    EXPECT_TRUE(two.OnProgressChange(150));
    EXPECT_DOUBLE_EQ(g_Steps.back(), 0.5);
    EXPECT_DOUBLE_EQ(g_Totals.back(), 0.45);

    // A verify percentage is shown once.
    const size_t shown = g_Statuses.size();
    two.OnVerifyProgress(50, 200);
    two.OnVerifyProgress(51, 200);
    ASSERT_EQ(g_Statuses.size(), shown + 1);
    EXPECT_EQ(g_Statuses.back(), "verifing pack (25%)");

    // Zero sizes divide by 1: nothing until a byte is counted, then everything.
    Patcher::PackFileDownloadCallBack empty(&p, 0.2, 0.6, 1, 0);
    empty.OnFileStart(0);
    empty.OnProgressChange(0);
    EXPECT_EQ(g_Steps.back(), 0.0);
    EXPECT_DOUBLE_EQ(g_Totals.back(), 0.2);
    empty.OnProgressChange(1);
    EXPECT_EQ(g_Steps.back(), 1.0);
    EXPECT_DOUBLE_EQ(g_Totals.back(), 0.6);

    p.callbacks = saved;
}

// The index of a virtual member in its class's table, read from the member pointer's
// representation as the Itanium C++ ABI lays it out; -1 elsewhere.
template <typename Member>
std::ptrdiff_t VirtualSlotIndex(Member member)
{
#if defined(__GXX_ABI_VERSION)
    struct Representation
    {
        std::ptrdiff_t ptr, adj;
    } rep;
    static_assert(sizeof(Member) == sizeof(Representation), "a pointer and an adjustment");
    std::memcpy(&rep, &member, sizeof rep);
#if defined(__arm__) || defined(__aarch64__)
    // The virtual bit is in the adjustment; the pointer is the table offset.
    return (rep.adj & 1) ? rep.ptr / static_cast<std::ptrdiff_t>(sizeof(void*)) : -1;
#else
    // A virtual member's pointer is 1 plus its table offset.
    return (rep.ptr & 1) ? (rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) : -1;
#endif
#else
    (void)member;
    return -1;
#endif
}

TEST(DownloadListener, VirtualSlotsFollowTheDestructorsInTheirOrder)
{
    if (VirtualSlotIndex(&DownloadCallBack::OnFileStart) < 0)
        GTEST_SKIP() << "the member pointer layout of this compiler is not known";
    // Slots 0 and 1 are the two destructors.
    const std::ptrdiff_t slots[] = {
        VirtualSlotIndex(&DownloadCallBack::OnFileStart),      VirtualSlotIndex(&DownloadCallBack::OnFileDone),
        VirtualSlotIndex(&DownloadCallBack::OnProgressChange), VirtualSlotIndex(&DownloadCallBack::OnVerifyProgress),
        VirtualSlotIndex(&DownloadCallBack::OnRetError),       VirtualSlotIndex(&DownloadCallBack::OnNetError)};
    for (std::ptrdiff_t i = 0; i < 6; ++i)
        EXPECT_EQ(slots[i], i + 2) << "listener operation " << i;
    using Reader = Patcher::ReadPackCallBack;
    EXPECT_EQ(VirtualSlotIndex(&Reader::OnReadStart), 2);
    EXPECT_EQ(VirtualSlotIndex(&Reader::OnReadProgress), 3);
    EXPECT_EQ(VirtualSlotIndex(&Reader::OnReadDone), 4);
}

TEST(CleanPackTemp, KeepsOnlyPairPacksThatLeadOn)
{
    std::string dir = MakeTempDir("clean");
    const char* files[] = {"PELAN-1.0.4-1.0.6.7z", "PELAN-1.0.3-1.0.5.7z", "Preview-abc.7z", "other.bin"};
    for (const char* f : files)
        WriteText(dir + "/" + f, "x");
    struct
    {
        Patcher* p;
        VersionTriple v;
    } none{nullptr, kNoVersion}, user{nullptr, {1, 0, 5}};
    for (const char* f : files)
        Patcher::CleanPackTempFileFunc::func(&none, (dir + "/" + f).c_str());
    for (const char* f : files)
        EXPECT_TRUE(fs::exists(dir + "/" + f));
    for (const char* f : files)
        Patcher::CleanPackTempFileFunc::func(&user, (dir + "/" + f).c_str());
    EXPECT_TRUE(fs::exists(dir + "/PELAN-1.0.4-1.0.6.7z"));
    EXPECT_FALSE(fs::exists(dir + "/PELAN-1.0.3-1.0.5.7z"));
    EXPECT_FALSE(fs::exists(dir + "/Preview-abc.7z"));
    EXPECT_FALSE(fs::exists(dir + "/other.bin"));
    fs::remove_all(dir);
}
} // namespace text_services_tests
