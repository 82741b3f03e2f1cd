/*
 * Tests the classes that read and write files on disk, inside packages and in memory, along with
 * the item-based wrappers, folder listing and the UTF-16 script reader. The fixture puts layer 0
 * on the test folder, so short names resolve there and packages are mounted below it by prefix.
 * Many cases depend on the four-byte mark MOXT or MOXB: opening a file reads it to tell text from
 * binary and leaves the position at 4. Short reads, seeks beyond the ends and damaged lengths are
 * checked for the disk, image or memory classes.
 */
#include <cstdlib>
#include <cstring>

#include "QuarnEngine/Quarn/AFile/ADirImage.h"
#include "QuarnEngine/Quarn/AFile/AFile.h"
#include "QuarnEngine/Quarn/AFile/AFileImage.h"
#include "QuarnEngine/Quarn/AFile/AFileWrapper.h"
#include "QuarnEngine/Quarn/AFile/AMemFile.h"
#include "QuarnEngine/Quarn/AFile/AWScriptFile.h"
#include "tests/QuarnEngine/Quarn/AFile/AFileTestUtil.h"

using namespace afiletest;

namespace
{
class FileClassTest : public AFileTest
{
public:
    void SetUp() override
    {
        AFileTest::SetUp();
        g_AFilePackMan.SetLayer(0, m_Dir.string().c_str(), true);
    }
};

// Returns a malloc block without a closing zero, to match the free that the tests use on a memory
// file's buffer. Empty input still gets one byte, since malloc(0) may answer null.
unsigned char* HeapCopy(const std::string& s)
{
    unsigned char* p = static_cast<unsigned char*>(std::malloc(s.size() ? s.size() : 1));
    std::memcpy(p, s.data(), s.size());
    return p;
}
}

TEST_F(FileClassTest, DiskFileWritesAndDetectsTags)
{
    {
        AFile f;
        ASSERT_TRUE(f.Open("t.txt", AFILE_CREATENEW | AFILE_TEXT));
        EXPECT_TRUE(f.WriteLine("first line"));
        EXPECT_TRUE(f.WriteString(AString("str")));
        f.Close();
    }
    std::vector<unsigned char> d = ReadFile("t.txt");
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "MOXT");

    AFile f;
    ASSERT_TRUE(f.Open("t.txt", AFILE_OPENEXIST));
    EXPECT_TRUE(f.IsText());
    // The mark has been consumed, so reading starts with the first line.
    EXPECT_EQ(f.GetPos(), 4u);
    char line[64];
    uint32_t len = 0;
    ASSERT_TRUE(f.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "first line");
    // The length is one more than the text: ten characters give 11.
    EXPECT_EQ(len, 11u);
    AString s;
    ASSERT_TRUE(f.ReadString(s));
    EXPECT_STREQ(s, "str");
    EXPECT_FALSE(f.ReadLine(line, sizeof(line), &len));
    EXPECT_NE(f.GetTimeStamp(), 0u);

    WriteFile("plain.txt", "untagged");
    ASSERT_TRUE(f.Open("plain.txt", AFILE_OPENEXIST));
    // Without a mark the file counts as text and nothing is skipped: the position is 0 and all 8
    // bytes are content.
    EXPECT_TRUE(f.IsText());
    EXPECT_EQ(f.GetPos(), 0u);
    EXPECT_EQ(f.GetFileLength(), 8u);

    WriteFile("bin.dat", "MOXB\x01\x02");
    ASSERT_TRUE(f.Open("bin.dat", AFILE_OPENEXIST));
    EXPECT_TRUE(f.IsBinary());
    EXPECT_EQ(f.GetPos(), 4u);
    EXPECT_FALSE(f.Open("missing.dat", AFILE_OPENEXIST));
    EXPECT_TRUE(Log().empty());

    // A string length read from the file must fit the file.
    WriteFile("badstr.dat", std::string("MOXB\xff\xff\x00\x00", 8));
    ASSERT_TRUE(f.Open("badstr.dat", AFILE_OPENEXIST));
    EXPECT_FALSE(f.ReadString(s));
}

TEST_F(FileClassTest, ImageReadsTaggedFilesThroughTheLayers)
{
    MakePackage("pkg.pck", {{"bin.dat", std::string("MOXB\x05\x06\x07", 7)}, {"text.txt", "MOXTline one\r\nline two"}});
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "pkg.pck", "pkg", false), nullptr);
    AFileImage img;
    ASSERT_TRUE(img.Open("pkg/bin.dat", AFILE_OPENEXIST | AFILE_BINARY));
    EXPECT_TRUE(img.IsBinary());
    EXPECT_EQ(img.GetPos(), 4u);
    unsigned char b[8];
    uint32_t n = 0;
    // A read that gets at least one byte succeeds and reports the real count, here 3 of 8. At the
    // end a read fails, unless it asks for zero bytes.
    ASSERT_TRUE(img.Read(b, 8, &n));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(b[2], 7);
    EXPECT_FALSE(img.Read(b, 1, &n));
    ASSERT_TRUE(img.Read(b, 0, &n));
    EXPECT_EQ(n, 0u);

    ASSERT_TRUE(img.Open("pkg/text.txt", AFILE_OPENEXIST));
    EXPECT_TRUE(img.IsText());
    char line[64];
    uint32_t len = 0;
    ASSERT_TRUE(img.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "line one");
    ASSERT_TRUE(img.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "line two");
    EXPECT_FALSE(img.ReadLine(line, sizeof(line), &len));

    // a, CR, LF, b
    WriteFile("crlf.txt", "a\r\nb");
    ASSERT_TRUE(img.Open("crlf.txt", AFILE_OPENEXIST));
    ASSERT_TRUE(img.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "a");
    // CR and LF are not counted separately: "a" reports 2, the same as the last line "b", which
    // has no line end at all.
    EXPECT_EQ(len, 2u);
    ASSERT_TRUE(img.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(len, 2u);
    EXPECT_FALSE(img.ReadLine(line, sizeof(line), &len));

    WriteFile("empty.txt", "");
    // The image refuses an empty file, unlike AFile, which opens empty.ini in the script test
    // below.
    EXPECT_FALSE(img.Open("empty.txt", AFILE_OPENEXIST));
    img.Close();
    EXPECT_FALSE(img.Open("no/such.txt", AFILE_OPENEXIST));
    EXPECT_TRUE(Logged("Failed to find file [no/such.txt]"));

    ASSERT_TRUE(img.Open("crlf.txt", AFILE_OPENEXIST));
    // Positions are held within the file's 4 bytes: 100 before the end becomes 0, and 100 further
    // on becomes 4. Only an unknown origin makes Seek fail.
    EXPECT_TRUE(img.Seek(-100, AFILE_SEEK_END));
    EXPECT_EQ(img.GetPos(), 0u);
    EXPECT_TRUE(img.Seek(100, AFILE_SEEK_CUR));
    EXPECT_EQ(img.GetPos(), 4u);
    EXPECT_FALSE(img.Seek(0, 7));

    // Two strings follow the mark, one of length 0 and one that claims 5 characters but has 3. The
    // literal is split before "abc" because those letters are hex digits and would otherwise join
    // the \x00 escape.
    WriteFile("strings.dat", std::string("MOXB\x00\x00\x00\x00\x05\x00\x00\x00" "abc", 15));
    ASSERT_TRUE(img.Open("strings.dat", AFILE_OPENEXIST));
    AString s("old");
    ASSERT_TRUE(img.ReadString(s));
    // Reading an empty string must clear the old text, not leave it standing.
    EXPECT_EQ(s.GetLength(), 0);
    ASSERT_TRUE(img.ReadString(s)); // declares 5, holds 3
    EXPECT_STREQ(s, "abc");
    EXPECT_FALSE(img.ReadString(s));
}

TEST_F(FileClassTest, MemoryFileGrowsViewsAndSeeks)
{
    AMemFile view;
    // With 0 as the last argument the buffer can be read but not extended, so the Write at its end
    // fails.
    view.Attach(HeapCopy("0123456789"), 10, 0);
    char buf[16] = {};
    uint32_t n = 0;
    ASSERT_TRUE(view.Read(buf, 16, &n));
    EXPECT_EQ(n, 10u);
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_FALSE(view.Read(buf, 1, &n));
    EXPECT_FALSE(view.Write("x", 1, &n));

    AMemFile mem;
    std::string big(3000, 'w');
    ASSERT_TRUE(mem.Write(big.data(), 3000, &n));
    // The first write takes exactly the 3000 bytes it needs. The two bytes after it no longer fit
    // and add a step of 1024, which gives 4024.
    EXPECT_EQ(mem.GetCapacity(), 3000u);
    EXPECT_EQ(mem.GetFileLength(), 3000u);
    ASSERT_TRUE(mem.Write("ab", 2, &n));
    EXPECT_EQ(mem.GetCapacity(), 4024u);

    AMemFile sized;
    sized.Attach(nullptr, 0, 1024);
    std::string hundred(100, 'h');
    ASSERT_TRUE(sized.Write(hundred.data(), 100, &n));
    // The ends are those of the 100 bytes written, not of the buffer: 150 before the end gives 0,
    // and 20 past it gives 100.
    EXPECT_TRUE(sized.Seek(-150, AFILE_SEEK_END));
    EXPECT_EQ(sized.GetPos(), 0u);
    EXPECT_TRUE(sized.Seek(20, AFILE_SEEK_END));
    EXPECT_EQ(sized.GetPos(), 100u);

    AMemFile lines;
    ASSERT_TRUE(lines.WriteLine("one"));
    // An empty string is still recorded, so the reads below must take it before they reach "two".
    ASSERT_TRUE(lines.WriteString(AString("")));
    ASSERT_TRUE(lines.WriteString(AString("two")));
    lines.SeekToBegin();
    char line[16];
    uint32_t len = 0;
    ASSERT_TRUE(lines.ReadLine(line, sizeof(line), &len));
    EXPECT_STREQ(line, "one");
    AString s("x");
    ASSERT_TRUE(lines.ReadString(s));
    EXPECT_EQ(s.GetLength(), 0);
    ASSERT_TRUE(lines.ReadString(s));
    EXPECT_STREQ(s, "two");
    EXPECT_FALSE(lines.ReadLine(line, sizeof(line), &len));
    // Detach hands the buffer to the caller, who must free it; the file is left with capacity 0.
    unsigned char* data = lines.Detach();
    EXPECT_EQ(lines.GetCapacity(), 0u);
    std::free(data);
}

TEST_F(FileClassTest, ReadCStringStopsAtZeroOrFails)
{
    AMemFile mem;
    uint32_t n = 0;
    // Nine bytes: "abc", its zero, and "defgh" without a closing one. The first string fills the
    // buffer of 4 exactly, and the reported length includes the zero.
    ASSERT_TRUE(mem.Write("abc\0defgh", 9, &n));
    mem.SeekToBegin();
    char buf[4];
    uint32_t len = 0;
    ASSERT_TRUE(mem.ReadCString(buf, sizeof(buf), &len));
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(len, 4u);
    EXPECT_FALSE(mem.ReadCString(buf, sizeof(buf), &len)); // five characters do not fit
}

TEST_F(FileClassTest, WrappersReadSeekAndTell)
{
    const char data[] = "0123456789";
    AMemoryFileWrapper w(data, 10);
    int items[3];
    // Ten bytes hold two whole items of four, so 2 is answered, yet the two bytes left over are
    // consumed as well and the position is 10.
    EXPECT_EQ(w.Read(items, 4, 3), 2u);
    EXPECT_EQ(w.Tell(), 10);
    EXPECT_EQ(w.Read(items, 0, 3), 0u);
    // Seek answers 0 for success and 1 for an unknown origin. Targets outside the data are moved
    // to the nearer end instead of failing.
    EXPECT_EQ(w.Seek(-5, 0), 0);
    EXPECT_EQ(w.Tell(), 0);
    EXPECT_EQ(w.Seek(50, 1), 0);
    EXPECT_EQ(w.Tell(), 10);
    EXPECT_EQ(w.Seek(0, 3), 1);
    EXPECT_EQ(w.Write(data, 1, 1), 0u);

    WriteFile("rec.dat", std::string("MOXB\x01\x00\x00\x00\x02\x00\x00\x00", 12));
    AFileImageWrapper* iw = AFileImageWrapper::Open("rec.dat", "rb");
    ASSERT_NE(iw, nullptr);
    // Positions count from the start of the file, mark included, so seeking to 4 below returns to
    // the first record.
    EXPECT_EQ(iw->Tell(), 4);
    int32_t v[2];
    EXPECT_EQ(iw->Read(v, 4, 2), 2u);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(iw->Read(v, 4, 1), 0u);
    EXPECT_EQ(iw->Seek(4, 0), 0);
    EXPECT_EQ(iw->Seek(0, 9), 1);
    // Open gives the wrapper to the caller, who deletes it; for a missing file it answers null.
    delete iw;
    EXPECT_EQ(AFileImageWrapper::Open("none.dat", "rb"), nullptr);
}

TEST_F(FileClassTest, DirImageListsPackageFolders)
{
    // Only the direct children of a folder are listed: Sub/b.lua appears as one folder with length
    // 0, under its lower-case name "sub".
    MakePackage("pkg.pck", {{"a.lua", "12345"}, {"Sub/b.lua", "b"}});
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "pkg.pck", "pkg", false), nullptr);
    ADirImage dir;
    ASSERT_TRUE(dir.Open("pkg"));
    AFileFindData fd;
    ASSERT_TRUE(dir.FindNext(fd));
    EXPECT_EQ(fd.name, "a.lua");
    EXPECT_EQ(fd.dwLength, 5u);
    EXPECT_EQ(fd.bDirectory, 0u);
    ASSERT_TRUE(dir.FindNext(fd));
    EXPECT_EQ(fd.name, "sub");
    EXPECT_EQ(fd.bDirectory, 1u);
    EXPECT_EQ(fd.dwLength, 0u);
    EXPECT_FALSE(dir.FindNext(fd));
    EXPECT_TRUE(dir.Close());

    // A full path with a closing slash must reach the same package folder as the short name does.
    ASSERT_TRUE(dir.Open((m_Dir / "pkg/sub/").string().c_str()));
    ASSERT_TRUE(dir.FindNext(fd));
    EXPECT_EQ(fd.name, "b.lua");
    EXPECT_FALSE(dir.Open("elsewhere"));
    EXPECT_FALSE(dir.Open("pkg/none"));
}

TEST_F(FileClassTest, ScriptFileNeedsUtf16)
{
    // Two bytes of byte order mark, then two little-endian units. The mark is left out of the
    // script's range, so its length is 2. The literal is split because the "a" would otherwise be
    // read as part of the \xfe escape.
    WriteFile("utf16.ini", std::string("\xff\xfe" "a\0b\0", 6));
    WriteFile("utf8.ini", "a=b");
    WriteFile("empty.ini", "");
    AFile f;
    ASSERT_TRUE(f.Open("utf16.ini", AFILE_OPENEXIST | AFILE_NOHEAD));
    AWScriptFile script;
    ASSERT_TRUE(script.Open(&f));
    ASSERT_EQ(script.m_pEnd - script.m_pStart, 2);
    EXPECT_EQ(script.m_pStart[1], u'b');

    AFileImage img;
    ASSERT_TRUE(img.Open("utf8.ini", AFILE_OPENEXIST));
    AWScriptFile bad;
    EXPECT_FALSE(bad.Open(&img));
    EXPECT_TRUE(Logged("AWScriptFile::Open, Couldn't handle non-unicode file !"));

    ASSERT_TRUE(f.Open("empty.ini", AFILE_OPENEXIST));
    AWScriptFile empty;
    // An empty file is accepted with a log line, but m_pStart stays null, so a reader must not
    // look at the text without checking.
    EXPECT_TRUE(empty.Open(&f));
    EXPECT_TRUE(Logged("AWScriptFile::Open, Empty ini file"));
    EXPECT_EQ(empty.m_pStart, nullptr);
}
