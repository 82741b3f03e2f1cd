#include <cstring>
#include <functional>
#include <random>

#include "tests/QuarnEngine/Quarn/AFile/AFileTestUtil.h"

using namespace afiletest;

namespace
{
std::vector<unsigned char> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

std::string ReadEntry(AFilePackage& pck, const char* name)
{
    unsigned char* buf = nullptr;
    uint32_t len = 0;
    if (!pck.OpenSharedFile(name, &buf, &len))
        return "<missing>";
    std::string s(reinterpret_cast<char*>(buf), len);
    std::free(buf);
    return s;
}

class PackageTest : public AFileTest
{
public:
    void SetUp() override
    {
        AFileTest::SetUp();
        g_AFilePackMan.SetLayer(kLayer, m_Dir.string().c_str(), false);
    }

    // Entry-table start of a package written under the current key set.
    uint32_t TableStart(const std::vector<unsigned char>& d) const
    {
        uint32_t end = static_cast<uint32_t>(d.size());
        return ReadU32(d, end - AFPCK_TRAILER_SIZE + 8) ^ AFilePackMan::GetKeySet().mask0;
    }

    // Rebuilds the table of pkg.pck from raw record bodies, keeping data and header.
    void RewriteTable(const std::vector<std::vector<unsigned char>>& bodies, uint32_t count)
    {
        std::vector<unsigned char> d = ReadFile("pkg.pck");
        const AFilePackKeySet& k = AFilePackMan::GetKeySet();
        uint32_t t = TableStart(d);
        std::vector<unsigned char> trailer(d.end() - AFPCK_TRAILER_SIZE, d.end());
        d.resize(t);
        for (const auto& body : bodies)
        {
            size_t at = d.size();
            d.resize(at + 8);
            WriteU32(d, at, static_cast<uint32_t>(body.size()) ^ k.mask0);
            WriteU32(d, at + 4, static_cast<uint32_t>(body.size()) ^ k.mask0 ^ k.mask1);
            d.insert(d.end(), body.begin(), body.end());
        }
        WriteU32(trailer, 272, count);
        d.insert(d.end(), trailer.begin(), trailer.end());
        WriteU32(d, 4, static_cast<uint32_t>(d.size()));
        WriteFile("pkg.pck", d);
    }

    static std::vector<unsigned char> RawBody(const FILEENTRY& fe)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&fe);
        return std::vector<unsigned char>(p, p + sizeof(fe));
    }

    static FILEENTRY Entry(const char* name, uint32_t offset, uint32_t length, uint32_t stored)
    {
        FILEENTRY fe;
        std::memset(&fe, 0, sizeof(fe));
        std::strncpy(fe.szFileName, name, sizeof(fe.szFileName) - 1);
        fe.dwOffset = offset;
        fe.dwLength = length;
        fe.dwCompressedLength = stored;
        return fe;
    }
};
}

TEST_F(PackageTest, CreatedPackageHasSafeHeaderTrailerAndReopens)
{
    MakePackage("pkg.pck", {{"lua\\main.lua", "print('main')\n"}, {"data\\items.tab", std::string(500, 'x')}});
    std::vector<unsigned char> d = ReadFile("pkg.pck");
    ASSERT_GT(d.size(), 292u);
    EXPECT_EQ(ReadU32(d, 0), AFPCK_SAFEHEADER_MAGIC0);
    EXPECT_EQ(ReadU32(d, 4), d.size());
    EXPECT_EQ(ReadU32(d, 8), AFPCK_SAFEHEADER_MAGIC1);
    EXPECT_EQ(ReadU32(d, d.size() - 4), AFPCK_VERSION);
    EXPECT_EQ(ReadU32(d, d.size() - 8), 2u);
    std::string desc(reinterpret_cast<const char*>(&d[d.size() - 280 + 16]));
    EXPECT_EQ(desc.rfind("Sorvanel File Package", 0), 0u);

    ReaderResult r = RunReader("pkg.pck");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries["data\\items.tab"].length, 500u);
    EXPECT_LT(r.entries["data\\items.tab"].stored, 500u);
    EXPECT_EQ(r.entries["lua\\main.lua"].crc, Crc(Bytes("print('main')\n")));

    AFilePackage pck;
    ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    EXPECT_EQ(ReadEntry(pck, "lua/main.lua"), "print('main')\n");
    EXPECT_EQ(ReadEntry(pck, "DATA\\Items.tab"), std::string(500, 'x'));
    pck.Close(true);
}

TEST_F(PackageTest, PackageOpensOnlyUnderItsKeySet)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}});
    af_SelectPackageKey(78);
    EXPECT_EQ(g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false), nullptr);
    EXPECT_TRUE(Logged("AFilePackage::Open(), GuardBytes corrupted [pkg.pck]"));
    EXPECT_TRUE(Logged("AFilePackMan::OpenFilePackage(), Can not open package [pkg:pkg.pck][layer:3]"));
    af_SelectPackageKey(77);
    EXPECT_NE(g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false), nullptr);
}

TEST_F(PackageTest, AppendAfterReopenLeavesOldTableAsDeadSpace)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    std::vector<unsigned char> before = ReadFile("pkg.pck");
    {
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
        EXPECT_EQ(pck.GetDataEnd(), before.size());
        ASSERT_TRUE(Put(pck, "c.txt", Bytes("gamma"), false));
        ASSERT_TRUE(pck.Close(true));
    }
    std::vector<unsigned char> after = ReadFile("pkg.pck");
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(ReadU32(after, 4), after.size());
    EXPECT_TRUE(std::equal(before.begin() + 12, before.end(), after.begin() + 12));
    ReaderResult r = RunReader("pkg.pck");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.entries["c.txt"].crc, Crc(Bytes("gamma")));
}

TEST_F(PackageTest, SameNameInOtherCaseOrSeparatorFindsTheLaterEntry)
{
    MakePackage("pkg.pck", {});
    AFilePackage pck;
    ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    ASSERT_TRUE(Put(pck, "Data\\X.txt", Bytes("first"), false));
    ASSERT_TRUE(Put(pck, "data/x.txt", Bytes("second"), false));
    EXPECT_EQ(ReadEntry(pck, "DATA/X.TXT"), "second");
    ASSERT_TRUE(pck.Close(true));
    ReaderResult r = RunReader("pkg.pck");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.count, 2u);

    AFilePackage again;
    ASSERT_TRUE(again.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    EXPECT_EQ(again.GetFileNumber(), 2);
    EXPECT_EQ(ReadEntry(again, "data\\x.txt"), "second");
}

TEST_F(PackageTest, RemovedEntryLeavesTheTableButNotTheFile)
{
    std::vector<unsigned char> marker = Noise(64, 5); // stored raw: noise does not compress
    MakePackage("pkg.pck", {{"keep.txt", "kept"}, {"drop.bin", std::string(marker.begin(), marker.end())}});
    {
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
        EXPECT_FALSE(pck.MarkRemovedFile("missing.txt"));
        EXPECT_TRUE(Logged("AFilePackage::MarkRemovedFile(), Can not find file missing.txt"));
        Log().clear();
        EXPECT_FALSE(pck.MarkRemovedFileQuiet("missing.txt"));
        EXPECT_TRUE(Log().empty());
        ASSERT_TRUE(pck.MarkRemovedFile("drop.bin"));
        FILEENTRY fe;
        EXPECT_FALSE(pck.CheckFileEntry("drop.bin", &fe));
        ASSERT_TRUE(pck.Close(true));
    }
    ReaderResult r = RunReader("pkg.pck");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.entries.count("drop.bin"), 0u);
    std::vector<unsigned char> d = ReadFile("pkg.pck");
    EXPECT_NE(std::search(d.begin(), d.end(), marker.begin(), marker.end()), d.end());
}

TEST_F(PackageTest, ReplaceStoresNewBytesAndKeepsOldAsDeadSpace)
{
    MakePackage("pkg.pck", {{"a.txt", "old text"}});
    AFilePackage pck;
    ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    EXPECT_FALSE(Put(pck, "none.txt", Bytes("x"), true));
    EXPECT_TRUE(Logged("AFilePackage::ReplaceFile(), Can not find file none.txt"));
    ASSERT_TRUE(Put(pck, "A.TXT", Bytes(std::string(300, 'n')), true));
    EXPECT_EQ(ReadEntry(pck, "a.txt"), std::string(300, 'n'));
    ASSERT_TRUE(pck.Close(true));
    ReaderResult r = RunReader("pkg.pck");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.entries["a.txt"].length, 300u);
}

TEST_F(PackageTest, OpenRefusesNamesWithoutExtension)
{
    AFilePackage pck;
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {{"data", "AFilePackage::Open(), only file with extension can be opened!"},
                 {".pck", "AFilePackage::Open(), only file with extension can be opened!"},
                 {"", "AFilePackage::Open(), can not open a null or empty file name!"}};
    for (const auto& c : cases)
    {
        Log().clear();
        EXPECT_FALSE(pck.Open(kLayer, c.name, AFilePackage::OPENEXIST, false)) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name;
    }
    MakePackage("dir/lua.pck", {{"main.lua", "x"}});
    ASSERT_TRUE(pck.Open(kLayer, "dir/lua.pck", AFilePackage::OPENEXIST, false));
    EXPECT_STREQ(pck.GetFolder(), "dir\\lua\\");
}

TEST_F(PackageTest, AppendRefusesOversizeEntriesAndReadOnlyPackages)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}});
    AFilePackage pck;
    ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    unsigned char byte = 0;
    EXPECT_FALSE(pck.AppendFile("huge.bin", &byte, 0x7FFFFF01, 0x7FFFFF01));
    EXPECT_TRUE(Logged("CheckFileEntryValid, file entry [huge.bin]'s length is not correct!"));
    EXPECT_TRUE(Logged("AFilePackage::AppendFile(), Invalid File Entry!"));
    EXPECT_FALSE(pck.AppendFile(std::string(260, 'n').c_str(), &byte, 1, 1));
    pck.Close(true);

    g_AFilePackMan.SetLayerReadOnly(kLayer, true);
    g_AFilePackMan.SetLayerKeepEntryRecords(kLayer, false);
    AFilePackage* ro = g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false);
    ASSERT_NE(ro, nullptr);
    EXPECT_TRUE(ro->IsReadOnly());
    EXPECT_EQ(ro->GetFileEntryByIndex(0)->szFileName, nullptr);
    EXPECT_EQ(ReadEntry(*ro, "pkg/a.txt"), "alpha");
    EXPECT_FALSE(ro->AppendFile("b.txt", "b", 1, 1));
    EXPECT_TRUE(Logged("AFilePackage::AppendFile(), Read only package, can not append!"));
    EXPECT_FALSE(ro->MarkRemovedFile("a.txt"));
    EXPECT_TRUE(Logged("AFilePackage::MarkRemovedFile(), Read only package, can not remove file!"));
}

// Every damaged package is refused with a report; the file stays as it was.
TEST_F(PackageTest, CorruptPackagesAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(PackageTest&)> damage;
        const char* message; // null: refused without a report
    };
    const Case cases[] = {
        {"check word",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             d[t.TableStart(d) + 4] ^= 0x40;
             t.WriteFile("pkg.pck", d);
         },
         "AFilePackage::Open(), Check Byte Error!"},
        {"record longer than the table",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             const AFilePackKeySet& k = AFilePackMan::GetKeySet();
             uint32_t at = t.TableStart(d);
             WriteU32(d, at, 0x00FFFFFFu ^ k.mask0);
             WriteU32(d, at + 4, 0x00FFFFFFu ^ k.mask0 ^ k.mask1);
             t.WriteFile("pkg.pck", d);
         },
         "Entry table is truncated"},
        {"count beyond the table",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             WriteU32(d, d.size() - 8, 1000000);
             t.WriteFile("pkg.pck", d);
         },
         "does not fit the entry table"},
        {"table offset outside",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             uint32_t masked = ReadU32(d, d.size() - 280 + 8);
             WriteU32(d, d.size() - 280 + 8, masked ^ 0x00F00000u);
             t.WriteFile("pkg.pck", d);
         },
         "Entry table lies outside the package"},
        {"record inflates short",
         [](PackageTest& t) {
             std::vector<unsigned char> shortEntry(270, 0);
             uLongf len = 400;
             std::vector<unsigned char> z(len);
             compress2(z.data(), &len, shortEntry.data(), 270, 1);
             z.resize(len);
             t.RewriteTable({z}, 1);
         },
         "AFilePackage::Open(), decode file entry fail!"},
        {"name without terminator",
         [](PackageTest& t) {
             FILEENTRY fe = Entry("", 12, 1, 1);
             std::memset(fe.szFileName, 'n', sizeof(fe.szFileName));
             t.RewriteTable({RawBody(fe)}, 1);
         },
         "AFilePackage::Open(), decode file entry fail!"},
        {"version",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             WriteU32(d, d.size() - 4, 0x00030000);
             t.WriteFile("pkg.pck", d);
         },
         "AFilePackage::Open(), Incorrect version!"},
        {"description",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             std::memset(&d[d.size() - 280 + 16], 'z', 20);
             t.WriteFile("pkg.pck", d);
         },
         nullptr},
        {"safe header size beyond the file",
         [](PackageTest& t) {
             std::vector<unsigned char> d = t.ReadFile("pkg.pck");
             WriteU32(d, 4, static_cast<uint32_t>(d.size() + 100));
             t.WriteFile("pkg.pck", d);
         },
         "Package is truncated or corrupt [pkg.pck]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakePackage("pkg.pck", {{"a.txt", "alpha"}, {"b.txt", std::string(400, 'b')}});
        g_AFilePackMan.SetLayer(kLayer, m_Dir.string().c_str(), false);
        c.damage(*this);
        std::vector<unsigned char> damaged = ReadFile("pkg.pck");
        Log().clear();
        EXPECT_EQ(g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false), nullptr);
        if (c.message)
            EXPECT_TRUE(Logged(c.message)) << (Log().empty() ? "" : Log()[0]);
        else
            EXPECT_EQ(Log().size(), 1u); // only the manager's report
        EXPECT_TRUE(Logged("AFilePackMan::OpenFilePackage(), Can not open package"));
        EXPECT_EQ(ReadFile("pkg.pck"), damaged);
        EXPECT_EQ(g_AFilePackMan.GetNumPackages(kLayer), 0);
    }
}

// A damaged entry does not cost the package: it opens, the good entries read, and only the
// damaged one fails, with its own report, when it is read. A stream that inflates to fewer
// bytes than recorded reads with the inflated size.
TEST_F(PackageTest, DamagedEntryFailsAloneWhenRead)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}, {"b.txt", std::string(400, 'b')}});
    g_AFilePackMan.SetLayer(kLayer, m_Dir.string().c_str(), false);
    FILEENTRY b;
    {
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
        ASSERT_TRUE(pck.GetFileEntry("b.txt", &b));
        pck.Close(true);
    }
    ASSERT_LT(b.dwCompressedLength, b.dwLength);
    RewriteTable({RawBody(Entry("a.txt", 12, 5, 5)), RawBody(Entry("outside.txt", 5000, 100, 100)),
                  RawBody(Entry("huge.txt", 12, 0xF0000000u, 10)),
                  RawBody(Entry("b.txt", b.dwOffset, b.dwLength, b.dwCompressedLength)),
                  RawBody(Entry("long.txt", b.dwOffset, 500, b.dwCompressedLength))},
                 5);
    Log().clear();
    AFilePackage* pck = g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false);
    ASSERT_NE(pck, nullptr);
    EXPECT_TRUE(Log().empty()) << Log()[0];
    EXPECT_EQ(ReadEntry(*pck, "pkg/a.txt"), "alpha");
    EXPECT_EQ(ReadEntry(*pck, "pkg/b.txt"), std::string(400, 'b'));
    EXPECT_EQ(ReadEntry(*pck, "pkg/long.txt"), std::string(400, 'b'));
    const struct
    {
        const char* name;
        const char* message;
    } damaged[] = {{"pkg/outside.txt", "AFilePackage::ReadFile(), Entry [outside.txt] lies outside the package data"},
                   {"pkg/huge.txt", "AFilePackage::ReadFile(), Entry [huge.txt] has impossible lengths"}};
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.name);
        Log().clear();
        EXPECT_EQ(ReadEntry(*pck, d.name), "<missing>");
        EXPECT_TRUE(Logged(d.message));
        EXPECT_TRUE(Logged("AFilePackage::OpenSharedFile, Failed to read file data"));
        FILEENTRY e;
        ASSERT_TRUE(pck->GetFileEntry(d.name + 4, &e));
        std::vector<unsigned char> buffer(1000);
        uint32_t length = static_cast<uint32_t>(buffer.size());
        if (e.dwLength <= length)
        {
            EXPECT_FALSE(pck->ReadFile(e, buffer.data(), &length));
        }
        length = static_cast<uint32_t>(buffer.size());
        if (e.dwCompressedLength <= length)
        {
            EXPECT_FALSE(pck->ReadCompressedFile(e, buffer.data(), &length));
        }
    }
    // The short stream through ReadFile: the inflated size is the answer.
    FILEENTRY e;
    ASSERT_TRUE(pck->GetFileEntry("long.txt", &e));
    std::vector<unsigned char> buffer(500);
    uint32_t length = 500;
    ASSERT_TRUE(pck->ReadFile(e, buffer.data(), &length));
    EXPECT_EQ(length, 400u);
}

TEST_F(PackageTest, TruncatedPackagesAreRefused)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}, {"b.txt", std::string(400, 'b')}});
    const std::vector<unsigned char> whole = ReadFile("pkg.pck");
    const size_t cuts[] = {0, 11, 12, 100, whole.size() - 300, whole.size() - 281, whole.size() - 100,
                           whole.size() - 1};
    for (size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        WriteFile("pkg.pck", std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        Log().clear();
        EXPECT_EQ(g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false), nullptr);
        EXPECT_FALSE(Log().empty());
    }
}

TEST_F(PackageTest, DamagedEntryDataFailsOnlyThatEntry)
{
    std::string big(4000, 'q');
    MakePackage("pkg.pck", {{"a.txt", "alpha"}, {"big.txt", big}});
    std::vector<unsigned char> d = ReadFile("pkg.pck");
    // big.txt is compressed and written after a.txt: damage its stream's middle.
    uint32_t t = TableStart(d);
    d[t - 6] ^= 0xFF;
    d[t - 7] ^= 0xFF;
    WriteFile("pkg.pck", d);
    AFilePackage* pck = g_AFilePackMan.OpenFilePackage(kLayer, "pkg.pck", "pkg", false);
    ASSERT_NE(pck, nullptr);
    EXPECT_EQ(ReadEntry(*pck, "pkg/big.txt"), "<missing>");
    EXPECT_TRUE(Logged("AFilePackage::OpenSharedFile, Failed to read file data [pkg/big.txt] !"));
    EXPECT_EQ(ReadEntry(*pck, "pkg/a.txt"), "alpha");
}

TEST_F(PackageTest, PackageWithoutSafeHeaderEndsAtTheEndOfItsFile)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}});
    std::vector<unsigned char> d = ReadFile("pkg.pck");
    std::fill(d.begin(), d.begin() + 12, 0);
    WriteFile("pkg.pck", d);
    {
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
        EXPECT_FALSE(pck.HasSafeHeader());
        EXPECT_EQ(ReadEntry(pck, "a.txt"), "alpha");
        ASSERT_TRUE(Put(pck, "b.txt", Bytes("beta"), false));
        ASSERT_TRUE(pck.Close(true));
    }
    AFilePackage pck;
    ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    EXPECT_EQ(ReadEntry(pck, "a.txt"), "alpha");
    EXPECT_EQ(ReadEntry(pck, "b.txt"), "beta");
    EXPECT_LT(ReadFile("pkg.pck").size(), d.size() + 300);
}

TEST_F(PackageTest, SplitPackageContinuesInPkxFile)
{
    AFilePackage::SetSplitSize(4096);
    std::vector<unsigned char> a = Noise(3000, 1), b = Noise(3000, 2), c = Noise(3000, 3);
    {
        AFilePackage pck;
        ASSERT_TRUE(pck.InnerOpen(kLayer, "big.pck", "big", AFilePackage::CREATENEW, false, false));
        ASSERT_TRUE(Put(pck, "a.bin", a, false));
        ASSERT_TRUE(Put(pck, "b.bin", b, false));
        ASSERT_TRUE(Put(pck, "c.bin", c, false));
        ASSERT_TRUE(pck.Close(true));
    }
    ASSERT_TRUE(fs::exists(m_Dir / "big.pkx"));
    EXPECT_EQ(fs::file_size(m_Dir / "big.pck"), 4096u);
    std::vector<unsigned char> main = ReadFile("big.pck");
    EXPECT_EQ(ReadU32(main, 4), 4096u + fs::file_size(m_Dir / "big.pkx"));

    ReaderResult r = RunReader("big.pck", 4096);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.entries["b.bin"].crc, Crc(b));
    EXPECT_EQ(r.entries["c.bin"].crc, Crc(c));

    AFilePackage* pck = g_AFilePackMan.OpenFilePackage(kLayer, "big.pck", "big", false);
    ASSERT_NE(pck, nullptr);
    EXPECT_EQ(ReadEntry(*pck, "big/c.bin"), std::string(c.begin(), c.end()));
    EXPECT_EQ(ReadEntry(*pck, "big/b.bin"), std::string(b.begin(), b.end()));
    g_AFilePackMan.ClosePackages(kLayer);

    // Without its continuation the package is incomplete and refused.
    fs::remove(m_Dir / "big.pkx");
    Log().clear();
    EXPECT_EQ(g_AFilePackMan.OpenFilePackage(kLayer, "big.pck", "big", false), nullptr);
    EXPECT_TRUE(Logged("Package is truncated or corrupt [big.pck]"));
}

TEST_F(PackageTest, SplitFileWritesReadsSeeksAndTruncatesAcrossTheBoundary)
{
    AFilePackage::SetSplitSize(1024);
    AFilePackage::packfile f;
    ASSERT_TRUE(f.Open(Path("s.pck").c_str(), "w+b"));
    std::vector<unsigned char> data = Noise(512, 9);
    ASSERT_EQ(f.Seek(1024 - 256, SEEK_SET), 0);
    ASSERT_EQ(f.Write(data.data(), 1, 512), 512u);
    f.Flush();
    EXPECT_EQ(fs::file_size(m_Dir / "s.pck"), 1024u);
    EXPECT_EQ(fs::file_size(m_Dir / "s.pkx"), 256u);

    std::vector<unsigned char> back(512);
    ASSERT_EQ(f.Seek(1024 - 256, SEEK_SET), 0);
    ASSERT_EQ(f.Read(back.data(), 1, 512), 512u);
    EXPECT_EQ(back, data);

    ASSERT_EQ(f.Seek(-10, SEEK_END), 0);
    EXPECT_EQ(f.GetPos(), 1024u + 256u - 10u);
    ASSERT_EQ(f.Seek(-5000, SEEK_CUR), 0);
    EXPECT_EQ(f.GetPos(), 0u);

    ASSERT_TRUE(f.Truncate(1100));
    EXPECT_EQ(fs::file_size(m_Dir / "s.pkx"), 76u);
    ASSERT_TRUE(f.Truncate(1000));
    EXPECT_FALSE(fs::exists(m_Dir / "s.pkx"));
    EXPECT_EQ(fs::file_size(m_Dir / "s.pck"), 1000u);
    f.Close();

    // A missing continuation reads nothing past the boundary.
    AFilePackage::packfile g;
    WriteFile("t.pck", Noise(1024, 3));
    ASSERT_TRUE(g.Open(Path("t.pck").c_str(), "rb"));
    EXPECT_FALSE(g.OpenContinuation(2000));
    ASSERT_EQ(g.Seek(1000, SEEK_SET), 0);
    EXPECT_EQ(g.Read(back.data(), 1, 100), 24u);
}

TEST_F(PackageTest, EntryTreeMergesNamesAndReportsConflicts)
{
    MakePackage("pkg.pck", {});
    AFilePackage pck;
    ASSERT_TRUE(pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false));
    EXPECT_TRUE(pck.InsertFileToDir("Lua\\Ui\\main.lua", 0));
    EXPECT_TRUE(pck.InsertFileToDir("lua/ui/Main.LUA", 1));
    EXPECT_EQ(pck.SearchEntry("lua\\ui\\main.lua"), 1);
    AFilePackage::directory* ui = pck.GetDirEntry("lua/ui/");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GetEntryCount(), 1);
    EXPECT_STREQ(ui->GetItem(0)->GetName(), "main.lua");

    EXPECT_TRUE(pck.InsertFileToDir("a\\b", 2));
    EXPECT_FALSE(pck.InsertFileToDir("a\\b\\c", 3));
    EXPECT_TRUE(Logged("AFilePackage::InsertFileToDir(), Directory conflict:a\\b\\c"));
    EXPECT_EQ(pck.SearchEntry("a\\b"), 2);
    EXPECT_FALSE(pck.InsertFileToDir("lua", 4)); // a directory of that name exists

    EXPECT_TRUE(pck.RemoveFileFromDir("lua\\ui\\main.lua"));
    ASSERT_NE(pck.GetDirEntry("lua\\ui"), nullptr);
    EXPECT_EQ(pck.GetDirEntry("lua\\ui")->GetEntryCount(), 0);
    EXPECT_EQ(pck.GetDirEntry("a\\b"), nullptr);
    EXPECT_NE(pck.GetDirEntry(""), nullptr);
}

TEST(AFilePackageUtil, UncompressCheckedCodes)
{
    std::vector<unsigned char> src(1000, 'r');
    uLongf len = compressBound(1000);
    std::vector<unsigned char> z(len);
    compress2(z.data(), &len, src.data(), 1000, 6);
    std::vector<unsigned char> out(1000);
    uint32_t outLen = 1000;
    EXPECT_EQ(zlib_UncompressChecked(z.data(), static_cast<uint32_t>(len), out.data(), &outLen), 0);
    EXPECT_EQ(outLen, 1000u);
    outLen = 10;
    EXPECT_EQ(zlib_UncompressChecked(z.data(), static_cast<uint32_t>(len), out.data(), &outLen), -1);
    outLen = 1000;
    z[3] ^= 0xFF;
    EXPECT_EQ(zlib_UncompressChecked(z.data(), static_cast<uint32_t>(len), out.data(), &outLen), -2);
    EXPECT_EQ(PackDLL_MaxPackFileSize(), 0x7FFFFF00u);
}

// Random damage anywhere in a package: the open is refused or every read answers
// cleanly; nothing crashes (run under the sanitizers as well).
TEST_F(PackageTest, RandomDamageIsHandled)
{
    MakePackage("pkg.pck", {{"a.txt", "alpha"}, {"dir\\b.txt", std::string(3000, 'b')}, {"c.bin", "c"}});
    const std::vector<unsigned char> whole = ReadFile("pkg.pck");
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; round++)
    {
        std::vector<unsigned char> d = whole;
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; i++)
        {
            // Most damage goes to the table and trailer, where the offsets live.
            size_t at = (rng() % 4 == 0) ? rng() % d.size() : d.size() - 1 - rng() % std::min<size_t>(600, d.size());
            d[at] = static_cast<unsigned char>(rng());
        }
        WriteFile("pkg.pck", d);
        AFilePackage pck;
        if (!pck.InnerOpen(kLayer, "pkg.pck", "pkg", AFilePackage::OPENEXIST, false, false))
            continue;
        for (int i = 0; i < pck.GetFileNumber(); i++)
        {
            FILEENTRY fe;
            AFilePackage::CopyEntryInfo(&fe, pck.GetFileEntryByIndex(i));
            std::vector<unsigned char> buf(fe.dwLength ? fe.dwLength : 1);
            if (fe.dwLength > 1 << 20)
                continue;
            uint32_t len = fe.dwLength;
            pck.ReadFile(fe, buf.data(), &len);
        }
        pck.Close(true);
    }
}
