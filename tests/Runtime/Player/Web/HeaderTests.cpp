// The container header reader on every prefix, malformed headers and directories.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Player/Web/WebStreamWriter.h"
#include "tests/Runtime/Player/Web/WebTestSupport.h"

using namespace WebTestSupport;

namespace
{
// Writes the most significant byte first, so 0x01020304 becomes 1, 2, 3, 4. The shift counter has
// to be signed: the loop ends when it goes from 0 to -8, which an unsigned counter can't reach.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Appends the text and one closing zero byte, so "MovraRaw" takes 9 bytes. Text that itself held a
// zero would be read back shorter and would shift the fields after it.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A header by hand: the fields as given, headerSize computed unless forced.
struct HandHeader
{
    std::string signature = "MovraRaw";
    uint32_t version = 3;
    uint32_t ready = 1;
    uint32_t levels = 1;
    // The level table as a flat list, two numbers per level: the received mark, then the decoded
    // mark. Build writes it as it stands and doesn't compare it with levels, so a test can
    // announce more levels than the table holds.
    std::vector<uint32_t> table = {10, 10};
    // Signed and 64 bits wide, so that -1 can mean "not forced" while the whole uint32_t range,
    // including 0, can still be forced.
    int64_t forcedHeaderSize = -1;
    int64_t completeFileSize = -1; // -1: header size + 10
    uint32_t padding = 0;
    // Lays out the fields in order, with zeros where the two sizes belong, and patches those once
    // the length is known. With the defaults, headerSize sits at offset 31, the level table at 43,
    // the complete size at 51 and the directory size at 55, 59 bytes in all.
    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out;
        PutString(out, signature);
        PutU32(out, version);
        PutString(out, "2.x.x");
        PutString(out, "2.6.3r1");
        PutU32(out, 0);
        const size_t sizeAt = out.size();
        PutU32(out, 0);
        PutU32(out, ready);
        PutU32(out, levels);
        for (uint32_t v : table)
            PutU32(out, v);
        size_t completeAt = 0;
        // The version decides which trailing fields exist. With the default table a version 1
        // header ends at 51 bytes, version 2 adds the complete size and ends at 55, and version 3
        // or above adds the directory size and ends at 59.
        if (version >= 2)
        {
            completeAt = out.size();
            PutU32(out, 0);
        }
        if (version >= 3)
            PutU32(out, 4);
        // Padding goes in before headerSize is computed, so it counts as part of the header: a
        // padding of 9 turns 59 into 68.
        out.resize(out.size() + padding, 0);
        const uint32_t headerSize = forcedHeaderSize >= 0 ? uint32_t(forcedHeaderSize) : uint32_t(out.size());
        for (int k = 0; k < 4; ++k)
            out[sizeAt + size_t(k)] = uint8_t(headerSize >> (24 - 8 * k));
        if (version >= 2)
        {
            // The default builds on the headerSize that was written, even a forced one. Forcing
            // 5000 gives a complete size of 5010, so that case isn't refused for a complete size
            // below the header size.
            const uint32_t complete = completeFileSize >= 0 ? uint32_t(completeFileSize) : headerSize + 10;
            for (int k = 0; k < 4; ++k)
                out[completeAt + size_t(k)] = uint8_t(complete >> (24 - 8 * k));
        }
        return out;
    }
};

// Parses the whole buffer and passes on the reader's answer: 0 for a complete header, 1 when more
// bytes are needed, 2 for a malformed one. The header is copied out whatever the answer, so
// callers check the result before they trust its fields.
int Parse(const std::vector<uint8_t>& bytes, WebStreamHeader* out = nullptr)
{
    WebStreamHeader header;
    const int result = WebStream::ParseHeader(header, bytes.data(), bytes.data() + bytes.size());
    if (out)
        *out = header;
    return result;
}

// Answers 1 for every cut before the header's end and 0 from there on.
void ExpectEveryPrefix(const std::vector<uint8_t>& container, uint32_t headerSize)
{
    // The bound is inclusive so that the uncut container is tried as well. Length 0 passes an
    // empty range and must ask for more bytes.
    for (size_t length = 0; length <= container.size(); ++length)
    {
        WebStreamHeader header;
        const int result = WebStream::ParseHeader(header, container.data(), container.data() + length);
        // A failed ASSERT leaves just this helper, not the test that called it. It stops the loop
        // at the first wrong prefix instead of reporting thousands of them.
        ASSERT_EQ(result, length < headerSize ? 1 : 0) << "prefix " << length;
        EXPECT_EQ(header.complete, result == 0);
    }
}
} // namespace

TEST(WebStreamHeaderTest, EveryPrefixOfToolContainers)
{
    TempFolder folder;
    WriteBytes(folder.File("a"), std::vector<uint8_t>(5000, 'a'));
    WriteBytes(folder.File("b"), std::vector<uint8_t>{1, 2, 3});
    // The flag sets vary what shapes the header: compressed or raw body, stream versions 1 and 2
    // with their shorter field lists, and a table of two levels with one of them ready.
    for (const std::string flags : {"", "--raw", "--version 1", "--version 2 --raw", "--level-ends 1,2 --ready 1"})
    {
        int status = 0;
        RunCommand(Tool() + " pack " + flags + " " + folder.File("c") + " a=" + folder.File("a") + " b=" + folder.File("b"),
                   &status);
        ASSERT_EQ(status, 0) << flags;
        const std::vector<uint8_t> container = ReadBytes(folder.File("c"));
        WebStreamHeader header;
        // The full parse supplies the headerSize that the prefix check then uses as its boundary,
        // so it has to succeed first.
        ASSERT_EQ(Parse(container, &header), 0) << flags;
        ExpectEveryPrefix(container, header.headerSize);
    }
}

TEST(WebStreamHeaderTest, PythonContainerReadsAsWritten)
{
    TempFolder folder;
    // Python's struct module builds this header without the C++ writer, so a layout mistake shared
    // by writer and reader would show. The part before headerSize is 9+4+6+8+4 = 31 bytes, and hs
    // is 31+4+8+16+8+3 = 70, the last 3 being padding. The body has 13 bytes, which makes the
    // complete size 83.
    const std::string script =
        "import struct,sys\n"
        "body=b'dir-and-files'\n"
        "lv=struct.pack('>IIII',5,6,13,13)\n"
        "rest=b'MovraRaw\\0'+struct.pack('>I',3)+b'1.2.3\\0'+b'9.9.9x1\\0'+struct.pack('>I',7)\n"
        "hs=len(rest)+4+8+len(lv)+8+3\n"
        "h=rest+struct.pack('>I',hs)+struct.pack('>II',1,2)+lv+struct.pack('>II',hs+len(body),4)+b'\\0\\0\\0'\n"
        "sys.stdout.buffer.write(h+body)\n";
    WriteBytes(folder.File("make.py"), std::vector<uint8_t>(script.begin(), script.end()));
    int status = 0;
    RunCommand("python3 " + folder.File("make.py") + " > " + folder.File("c"), &status);
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> container = ReadBytes(folder.File("c"));
    WebStreamHeader header;
    ASSERT_EQ(Parse(container, &header), 0);
    EXPECT_FALSE(header.compressed);
    EXPECT_EQ(header.streamVersion, 3u);
    EXPECT_EQ(header.playerVersion, "1.2.3");
    EXPECT_EQ(header.engineVersion, "9.9.9x1");
    EXPECT_EQ(header.reserved, 7u);
    EXPECT_EQ(header.readyLevelCount, 1u);
    ASSERT_EQ(header.levels.size(), 2u);
    EXPECT_EQ(header.levels[1], (std::pair<uint32_t, uint32_t>(13, 13)));
    EXPECT_EQ(header.completeFileSize, header.headerSize + 13);
    EXPECT_EQ(header.directorySize, 4u);
    ExpectEveryPrefix(container, header.headerSize);
}

TEST(WebStreamHeaderTest, Signatures)
{
    // Nothing at all and a correct beginning of the signature both mean "wait for more", not
    // "malformed". A download may deliver its first bytes in pieces this small.
    EXPECT_EQ(Parse({}), 1);
    EXPECT_EQ(Parse({'M', 'o', 'v'}), 1);
    // The near misses cover a wrong last letter, wrong case, one letter too many and one too few.
    // "MovraRa" fails on its closing zero, which stands where the "w" should be.
    for (const char* signature : {"MovraWex", "movraweb", "MovraWebX", "MovraRa", "X"})
    {
        HandHeader hand;
        hand.signature = signature;
        EXPECT_EQ(Parse(hand.Build()), 2) << signature;
        // Just the signature and its zero, with no field after it. The answer must already be 2: a
        // wrong signature is refused at once rather than after waiting for a whole header, even
        // when, like "X", it is shorter than a valid one.
        std::vector<uint8_t> cut(signature, signature + std::strlen(signature) + 1);
        EXPECT_EQ(Parse(cut), 2) << signature;
    }
    HandHeader web;
    web.signature = "MovraWeb";
    WebStreamHeader header;
    EXPECT_EQ(Parse(web.Build(), &header), 0);
    EXPECT_TRUE(header.compressed);
}

TEST(WebStreamHeaderTest, FieldRules)
{
    struct Case
    {
        const char* what;
        HandHeader hand;
        int expected;
    };
    std::vector<Case> cases;
    {
        // Two ready levels out of one can never be reached, so the header is malformed. The next
        // case pins the edge: ready equal to the count is accepted.
        Case c{"ready above count", {}, 2};
        c.hand.ready = 2;
        cases.push_back(c);
    }
    {
        Case c{"ready equal to count", {}, 0};
        cases.push_back(c);
    }
    {
        // The count and the table are emptied together, which leaves a header of 51 bytes. A
        // stream without levels is valid input.
        Case c{"no levels", {}, 0};
        c.hand.ready = 0;
        c.hand.levels = 0;
        c.hand.table = {};
        cases.push_back(c);
    }
    {
        // At 8 bytes per level this table size doesn't fit in 32 bits: 0xFFFFFFFF * 8 would wrap
        // to 0xFFFFFFF8. The answer must be 2, since answering 1 would wait for bytes that can't
        // come.
        Case c{"huge level count", {}, 2};
        c.hand.ready = 0;
        c.hand.levels = 0xFFFFFFFFu;
        cases.push_back(c);
    }
    {
        // Three levels need 24 table bytes from offset 43, up to 67, but the header ends at 59.
        // More data can't cure that, so the answer is 2 and not 1.
        Case c{"level table past headerSize", {}, 2};
        c.hand.levels = 3;
        cases.push_back(c);
    }
    {
        // Here the header may simply not have arrived in full: 59 bytes are present of the 5000
        // announced. That is the one case in this list that answers 1.
        Case c{"headerSize larger than the bytes", {}, 1};
        c.hand.forcedHeaderSize = 5000;
        cases.push_back(c);
    }
    {
        // The headerSize field itself ends at offset 35, so a header of 20 bytes contradicts its
        // own layout.
        Case c{"headerSize inside the fixed fields", {}, 2};
        c.hand.forcedHeaderSize = 20;
        cases.push_back(c);
    }
    {
        Case c{"complete size below header size", {}, 2};
        c.hand.completeFileSize = 3;
        cases.push_back(c);
    }
    {
        Case c{"version 1 has no sizes", {}, 0};
        c.hand.version = 1;
        cases.push_back(c);
    }
    {
        Case c{"version 7 reads as 3", {}, 0};
        c.hand.version = 7;
        cases.push_back(c);
    }
    {
        Case c{"bytes after the fields are skipped", {}, 0};
        c.hand.padding = 9;
        cases.push_back(c);
    }
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.hand.Build()), c.expected) << c.what;

    HandHeader v1;
    v1.version = 1;
    WebStreamHeader header;
    ASSERT_EQ(Parse(v1.Build(), &header), 0);
    EXPECT_EQ(header.completeFileSize, 0u);
    // Parse fills a fresh header and copies it over the variable, so nothing is left from the
    // version 1 read. For version 2 the header is 55 bytes and the complete size 65.
    HandHeader v2;
    v2.version = 2;
    const std::vector<uint8_t> bytes2 = v2.Build();
    ASSERT_EQ(Parse(bytes2, &header), 0);
    EXPECT_EQ(header.completeFileSize, header.headerSize + 10);
    EXPECT_EQ(header.headerSize, bytes2.size());
    HandHeader v7;
    v7.version = 7;
    EXPECT_EQ(v7.Build().size(), bytes2.size() + 4);
}

namespace
{
// A directory reader that only records (kept-in-memory rules do not apply here).
struct DirectoryProbe : UncompressedFileStream
{
    // The qualified call goes straight to FileStream and skips what UncompressedFileStream does
    // when a file is added. Without the qualifier the method would call itself without end.
    void AddFile(const std::string& name, uint64_t start, uint64_t end) override { FileStream::AddFile(name, start, end); }
};

// Builds a directory by hand: the entry count, then for each entry the name with its closing zero,
// the offset and the size. One entry named "f" takes 4+2+8 = 14 bytes. Offsets and sizes go in
// unchecked, so impossible ones can be written too.
std::vector<uint8_t> Directory(const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& entries)
{
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(entries.size()));
    for (const auto& [name, offset, size] : entries)
    {
        PutString(out, name);
        PutU32(out, offset);
        PutU32(out, size);
    }
    return out;
}
} // namespace

TEST(WebStreamDirectoryTest, NormalisesNamesAndRebuildsTheList)
{
    DirectoryProbe probe;
    // Entries are checked against this size. The third file runs from 300 to 300+700 = 1000 and so
    // ends exactly on the limit, which must still be accepted.
    probe.SetExpectedSize(1000);
    const std::vector<uint8_t> bytes =
        Directory({{"a//b/./c", 100, 10}, {"../x/../y", 200, 0}, {"/abs/file", 300, 700}});
    ASSERT_TRUE(probe.ReadDirectory(bytes.data(), bytes.size()));
    // The second read must replace the list. If it appended, six files would be counted below
    // instead of three.
    ASSERT_TRUE(probe.ReadDirectory(bytes.data(), bytes.size()));
    ASSERT_EQ(probe.GetFiles().size(), 3u);
    // Doubled slashes and "." parts vanish from a name. For "../x/../y" the leading ".." has
    // nothing to climb out of and is dropped, then "x" is cancelled by the ".." after it, which
    // leaves "y". A leading slash goes too.
    EXPECT_EQ(probe.GetFiles()[0].name, "a/b/c");
    EXPECT_EQ(probe.GetFiles()[0].start, 100u);
    EXPECT_EQ(probe.GetFiles()[0].end, 110u);
    EXPECT_EQ(probe.GetFiles()[1].name, "y");
    EXPECT_EQ(probe.GetFiles()[2].name, "abs/file");

    // A directory of four zero bytes is valid. Reading it succeeds and clears the three files
    // listed before.
    const std::vector<uint8_t> empty = Directory({});
    EXPECT_TRUE(probe.ReadDirectory(empty.data(), empty.size()));
    EXPECT_TRUE(probe.GetFiles().empty());
}

TEST(WebStreamDirectoryTest, MalformedDirectoriesFail)
{
    const std::vector<uint8_t> good = Directory({{"first", 10, 5}, {"second", 20, 5}});
    // The directory is 4+14+15 = 33 bytes long, and every shorter length is tried. Each cut gets a
    // new probe, so an error or file from the previous one can't satisfy the checks.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        DirectoryProbe probe;
        probe.SetExpectedSize(1000);
        EXPECT_FALSE(probe.ReadDirectory(good.data(), cut)) << cut;
        EXPECT_EQ(probe.GetError(), "Invalid Movra Web File (Can't read Directory).");
        // Entries before the cut stay.
        if (cut >= 4 + 6 + 8)
        {
            EXPECT_EQ(probe.GetFiles().size(), 1u) << cut;
        }
    }
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> hugeCount;
    PutU32(hugeCount, 0xFFFFFFFFu);
    // With an expected size of 1000, 990+11 ends one byte too far. In the wrapping entry
    // 0xFFFFFFF0+0x20 would come to 0x10 in 32 bits and look as if it fitted, so the end has to be
    // computed in a wider type.
    const Case cases[] = {
        {"count beyond the bytes", hugeCount},
        {"entry past the body", Directory({{"f", 990, 11}})},
        {"entry size wraps", Directory({{"f", 0xFFFFFFF0u, 0x20}})},
    };
    for (const Case& c : cases)
    {
        DirectoryProbe probe;
        probe.SetExpectedSize(1000);
        EXPECT_FALSE(probe.ReadDirectory(c.bytes.data(), c.bytes.size())) << c.what;
    }
}

// The main thread reads the directory while the decoding thread still fills the body and owns
// the stream's error: a read that ends inside the directory must leave neither an error (which
// would hide the decoder's own, such as a checksum mismatch) nor a shortened list.
TEST(WebStreamDirectoryTest, TentativeReadsLeaveTheErrorAndTheListAlone)
{
    const std::vector<uint8_t> good = Directory({{"first", 10, 5}, {"second", 20, 5}});
    DirectoryProbe probe;
    probe.SetExpectedSize(1000);
    // A complete tentative read does fill the list. The two files it leaves are what the cut reads
    // below must not disturb.
    ASSERT_TRUE(probe.ReadDirectoryTentatively(good.data(), good.size()));
    ASSERT_EQ(probe.GetFiles().size(), 2u);
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        EXPECT_FALSE(probe.ReadDirectoryTentatively(good.data(), cut)) << cut;
        EXPECT_EQ(probe.GetError(), "") << cut;
        EXPECT_EQ(probe.GetFiles().size(), 2u) << cut;
    }
    // Stands for an error set by the decoder. Three bytes don't even hold the count, yet the
    // failed read must neither replace this text nor clear it.
    probe.SetError("CRC Mismatch.");
    EXPECT_FALSE(probe.ReadDirectoryTentatively(good.data(), 3));
    EXPECT_EQ(probe.GetError(), "CRC Mismatch.");
}

TEST(WebStreamToolTest, ContainerCheckedByPythonAndXz)
{
    TempFolder folder;
    std::vector<uint8_t> payload(70000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t((i * 7) ^ (i >> 5));
    WriteBytes(folder.File("p"), payload);
    int status = 0;
    RunCommand(Tool() + " pack " + folder.File("c") + " CAB-x=" + folder.File("p"), &status);
    ASSERT_EQ(status, 0);
    // Python reads the header with struct, hands the body to xz and checks the directory entry.
    const std::string script =
        "import struct,subprocess,sys,zlib\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "assert d[:9]==b'MovraWeb\\0'\n"
        "p=9;v=struct.unpack('>I',d[p:p+4])[0];p+=4\n"
        "for _ in range(2): p=d.index(b'\\0',p)+1\n"
        "res,hs,ready,count=struct.unpack('>IIII',d[p:p+16]);p+=16+8*count\n"
        "complete,dirsize=struct.unpack('>II',d[p:p+8])\n"
        "assert complete==len(d),(complete,len(d))\n"
        "body=subprocess.run(['xz','--format=lzma','-dc'],input=d[hs:],capture_output=True).stdout\n"
        "n=struct.unpack('>I',body[:4])[0];q=4\n"
        "name=body[q:body.index(b'\\0',q)];q=body.index(b'\\0',q)+1\n"
        "off,size=struct.unpack('>II',body[q:q+8])\n"
        "f=body[off:off+size]\n"
        "print(v,n,name.decode(),size,dirsize,'%08x'%zlib.crc32(f))\n";
    WriteBytes(folder.File("check.py"), std::vector<uint8_t>(script.begin(), script.end()));
    const std::string out = RunCommand("python3 " + folder.File("check.py") + " " + folder.File("c"), &status);
    // A failed Python assertion ends the script with a non-zero status, so the header checks
    // inside it are enforced here.
    ASSERT_EQ(status, 0) << out;
    uint32_t crc = 0;
    crc = WebStreamCrc32(crc, payload.data(), payload.size());
    // The directory size is 18: 4 for the count, 6 for "CAB-x" with its zero and 8 for offset and
    // size. The checksum compares WebStreamCrc32 with zlib's result over the bytes that xz
    // unpacked.
    EXPECT_EQ(out, FormatString("3 1 CAB-x 70000 %u %08x\n", 4u + 6u + 8u, crc));

    // The tool's listing.
    const std::string listing = RunCommand(Tool() + " list " + folder.File("c"), &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(listing.find("signature MovraWeb\n"), std::string::npos) << listing;
    // The listing shows offset and size. The directory ends at 18 but the file starts at 20, so
    // code that reads the body must use the offset from the entry and not assume that the data
    // follows at once.
    EXPECT_NE(listing.find("file CAB-x 20 70000\n"), std::string::npos) << listing;
}
