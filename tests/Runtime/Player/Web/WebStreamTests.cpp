// Web streams fed in pieces: levels, progress, done, the error texts, the hardening.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Player/Web/WebStreamWriter.h"
#include "tests/Runtime/Player/Web/WebTestSupport.h"

using namespace WebTestSupport;

namespace
{
// Field offsets of a version-3 header with the tool's version strings and one level.
constexpr size_t kHeaderSizeAt = 31;
// Twelve bytes after headerSize: that field, the ready count and the level count take four each.
// All three offsets move if the tool's version strings change length.
constexpr size_t kLevelTableAt = 43;
// One level takes 8 bytes, so 43+8 = 51. A second level would push this field to 59, which limits
// the constant to containers with one level.
constexpr size_t kCompleteAt = 51;

// The same seed gives the same bytes in every run, so a failure can be repeated. Values stay
// between 0 and 63.
std::vector<uint8_t> Noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out)
        b = uint8_t(random() & 0x3F); // compressible but not trivially
    return out;
}

// The sizes are chosen by kind: a small file, one of 300000 bytes that arrives over several
// pieces, and an empty one, which must still be listed.
std::vector<WebStreamWriterFile> SampleFiles()
{
    return {{"CAB-first", Noise(1000, 1)}, {"dir/second", Noise(300000, 2)}, {"third", {}}};
}

std::vector<uint8_t> Container(const std::vector<WebStreamWriterFile>& files, WebStreamWriterOptions options = {})
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildWebStreamContainer(files, options, out, error)) << error;
    return out;
}

// Runs one checksum through the contents of the files in order. The directory, and any bytes
// between files, are not part of it.
uint32_t FilesCrcInWebStream(const std::vector<WebStreamWriterFile>& files)
{
    uLong crc = crc32(0, nullptr, 0);
    for (const auto& file : files)
    {
        // zlib answers its initial value for a null buffer.
        if (!file.bytes.empty())
            crc = crc32(crc, file.bytes.data(), uInt(file.bytes.size()));
    }
    return uint32_t(crc);
}

std::vector<uint8_t> ReadStreamed(const StreamedFile& file)
{
    std::vector<uint8_t> out;
    // File positions count from the start of the decoded stream, with the end exclusive. The
    // quotient picks the block and the remainder the byte in it, so a file may start in the middle
    // of a block and run across several.
    for (uint64_t at = file.start; at < file.end; ++at)
        out.push_back(file.blocks[at / kWebStreamDecodedBlockSize][at % kWebStreamDecodedBlockSize]);
    return out;
}

void FeedInPieces(WebStream* stream, const std::vector<uint8_t>& bytes, size_t piece)
{
    // The last piece carries the end flag: 10 bytes in pieces of 4 are fed as 4, 4 and 2, and the
    // flag is true for the 2.
    for (size_t at = 0; at < bytes.size(); at += piece)
    {
        const size_t length = std::min(piece, bytes.size() - at);
        stream->Feed(bytes.data() + at, length, at + length == bytes.size());
    }
    // With no bytes the loop never runs, so the end must be signalled by a call of its own.
    // Otherwise the stream would go on waiting for data.
    if (bytes.empty())
        stream->Feed(nullptr, 0, true);
}

void ExpectSampleDecoded(WebStream* stream, const std::vector<WebStreamWriterFile>& files)
{
    // The error is checked first because its text explains most later failures. A failed ASSERT
    // returns from this helper alone, and the calling test carries on.
    ASSERT_FALSE(stream->HasError()) << stream->GetError();
    ASSERT_TRUE(stream->IsDone());
    FileStream* decoded = stream->GetFileStream();
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->GetFiles().size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(decoded->GetFiles()[i].name, files[i].name);
        // Comparing inside EXPECT_TRUE keeps the file contents out of the failure message; the
        // name is enough to tell which file differs.
        EXPECT_TRUE(ReadStreamed(decoded->GetFiles()[i]) == files[i].bytes) << files[i].name;
    }
}

// Feeds a whole container and answers the stream's error ("" when none) after the end.
std::string ErrorAfterFeeding(const std::vector<uint8_t>& bytes, uint32_t crc = 0)
{
    StreamHolder holder(crc);
    FeedInPieces(holder.stream, bytes, 50000);
    holder->WaitAndAdvance();
    // A failed stream must report done as well, otherwise a caller that waits for the end would
    // never get to see the error.
    EXPECT_TRUE(holder->IsDone());
    return holder->GetError();
}

// Polls up to 400 times with 10 ms between tries, about four seconds, and answers false when the
// time is up. The predicate runs on the calling thread, so it may advance the stream itself.
template <class Predicate>
bool WaitFor(Predicate predicate)
{
    for (int i = 0; i < 400; ++i)
    {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

TEST_F(WebTest, StreamsDecodeFedAtEveryBlockBoundary)
{
    const auto files = SampleFiles();
    for (bool compressed : {true, false})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        const std::vector<uint8_t> container = Container(files, options);
        // The pieces lie one below, on and one above 131072, then at twice that size. Together
        // with the small pieces and the whole container, this covers data that ends just before,
        // on and just after a boundary.
        for (size_t piece : {size_t(4096), size_t(131071), size_t(131072), size_t(131073), size_t(262144), container.size()})
        {
            StreamHolder holder;
            FeedInPieces(holder.stream, container, piece);
            holder->WaitAndAdvance();
            ExpectSampleDecoded(holder.stream, files);
            EXPECT_EQ(holder->GetLevelsReady(), 1);
            EXPECT_FLOAT_EQ(holder->GetProgress(), 1.0f);
            EXPECT_FALSE(holder->IsActive()) << "every level ready leaves the active list";
        }
    }
    // Blocks kept for reuse after all these streams must stay within their limit. The empty output
    // below also shows that decoding a good container logs nothing.
    EXPECT_LE(GetSpareReceiveBlockCount(), size_t(kWebStreamMaxSpareBlocks));
    EXPECT_EQ(Output(), "");
}

TEST_F(WebTest, SmallContainerFedByteByByte)
{
    const std::vector<WebStreamWriterFile> files = {{"CAB-a", {1, 2, 3, 4, 5}}, {"b", Noise(300, 3)}};
    for (bool compressed : {true, false})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        const std::vector<uint8_t> container = Container(files, options);
        StreamHolder holder;
        // With pieces of one byte, every field and string of the header is split across calls, as
        // are the LZMA header and the directory. Nothing can count on arriving whole.
        FeedInPieces(holder.stream, container, 1);
        holder->WaitAndAdvance();
        ExpectSampleDecoded(holder.stream, files);
    }
}

TEST_F(WebTest, LevelsBecomeReadyInOrderWhileTheDownloadRuns)
{
    const std::vector<WebStreamWriterFile> files = {{"CAB-a", Noise(1000, 4)}, {"b", Noise(400000, 5)}};
    WebStreamWriterOptions options;
    options.compressed = false;
    // The numbers count files: level 0 ends after the first file and level 1 after the second.
    // With one ready level, the stream may be done before "b" has arrived.
    options.levelEnds = {1, 2};
    options.readyLevelCount = 1;
    const std::vector<uint8_t> container = Container(files, options);
    StreamHolder holder;
    EXPECT_FLOAT_EQ(holder->GetProgress(), 0.0f);
    // The body is stored, so the container is longer than the 401000 bytes of its files. This
    // first part holds all of "CAB-a" but not all of "b".
    holder->Feed(container.data(), 262144, false);
    // Feed may return before the bytes are decoded, so the test polls. Advance is called in the
    // predicate because the count of ready levels moves forward there.
    ASSERT_TRUE(WaitFor([&] {
        holder->Advance();
        return holder->GetLevelsReady() == 1;
    }));
    EXPECT_TRUE(holder->IsDone());
    EXPECT_FLOAT_EQ(holder->GetProgressForLevel(0), 1.0f);
    const float second = holder->GetProgressForLevel(1);
    EXPECT_GT(second, 0.0f);
    EXPECT_LT(second, 1.0f);
    {
        // Only the files whose bytes have all arrived are listed so far.
        MutexLocker lock(holder->GetFileStream()->GetFileMutex());
        ASSERT_EQ(holder->GetFileStream()->GetFiles().size(), 1u);
    }
    // Done and active are separate states: the ready level makes the stream done, but it stays in
    // the active list until level 1 is ready too.
    EXPECT_TRUE(holder->IsActive());
    holder->Feed(container.data() + 262144, container.size() - 262144, true);
    holder->WaitAndAdvance();
    ExpectSampleDecoded(holder.stream, files);
    EXPECT_EQ(holder->GetLevelsReady(), 2);
    EXPECT_FALSE(holder->IsActive());

    // The valid levels are 0 and 1. Asking for 2 or -1 answers 0 and logs one message each, hence
    // the two occurrences.
    EXPECT_FLOAT_EQ(holder->GetProgressForLevel(2), 0.0f);
    EXPECT_FLOAT_EQ(holder->GetProgressForLevel(-1), 0.0f);
    EXPECT_EQ(CountOccurrences(Output(), "GetProgressForLevel level index is out of range"), 2);
}

TEST_F(WebTest, UpdateWebStreamsAdvancesActiveStreams)
{
    const auto files = SampleFiles();
    StreamHolder holder;
    const std::vector<uint8_t> container = Container(files);
    holder->Feed(container.data(), container.size(), true);
    // UpdateWebStreams takes the place of the direct Advance call. The stream isn't passed in, so
    // it must have been found through the active list.
    EXPECT_TRUE(WaitFor([&] {
        UpdateWebStreams();
        return holder->IsDone();
    }));
    ExpectSampleDecoded(holder.stream, files);
}

TEST_F(WebTest, ErrorTexts)
{
    const auto files = SampleFiles();
    const std::vector<uint8_t> web = Container(files);
    WebStreamWriterOptions rawOptions;
    rawOptions.compressed = false;
    const std::vector<uint8_t> raw = Container(files, rawOptions);
    WebStreamHeader webHeader, rawHeader;
    ASSERT_EQ(WebStream::ParseHeader(webHeader, web.data(), web.data() + web.size()), 0);
    ASSERT_EQ(WebStream::ParseHeader(rawHeader, raw.data(), raw.data() + raw.size()), 0);
    // Offset of the first body byte. In a compressed container the 13-byte LZMA header starts
    // here: one property byte, four bytes of dictionary size and eight of unpacked size.
    const size_t webBody = webHeader.headerSize;

    // An empty error means that any error text will do. It serves the cases where the wording
    // includes decoder details or depends on where the damage is noticed.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty download", {}, "Invalid Movra Web File (Can't parse header)."});
    cases.push_back({"not a container", {'h', 'e', 'l', 'l', 'o', 0, 1, 2}, "Invalid Movra Web File (Can't parse header)."});
    {
        std::vector<uint8_t> shortBody(web.begin(), web.begin() + long(webBody) + 5);
        cases.push_back({"LZMA header cut", shortBody, "Invalid Movra Web File (LZMA header to short, got 5, needed 13)."});
    }
    {
        std::vector<uint8_t> badProps = web;
        badProps[webBody] = 0xFF;
        cases.push_back({"bad properties", badProps, ""});
    }
    {
        std::vector<uint8_t> corrupt = web;
        // Starting 40 bytes into the body leaves the LZMA header intact, so the failure has to
        // come from the compressed data.
        for (size_t i = webBody + 40; i < corrupt.size(); i += 7)
            corrupt[i] ^= 0x5A;
        cases.push_back({"corrupt LZMA data", corrupt, ""});
    }
    {
        std::vector<uint8_t> cut(raw.begin(), raw.end() - 10);
        cases.push_back({"stored body cut", cut, "Bad file length."});
    }
    {
        std::vector<uint8_t> longer = raw;
        longer.push_back(0);
        cases.push_back({"stored body one byte long", longer, "Bad file length."});
    }
    {
        std::vector<uint8_t> huge = web;
        // Sets the low four bytes of the unpacked size, which is stored low byte first. The upper
        // four stay 0, which gives the 4294967295 in the message.
        for (int k = 0; k < 4; ++k)
            huge[webBody + 5 + size_t(k)] = 0xFF;
        cases.push_back({"huge LZMA size", huge, "Invalid Movra Web File (Body too large, 4294967295 bytes)."});
    }
    {
        // A version 1 header has no complete size, and a stored body carries no length of its own.
        // Nothing would tell the reader where the body ends, so it is refused.
        WebStreamWriterOptions v1 = rawOptions;
        v1.streamVersion = 1;
        cases.push_back({"stored version 1", Container(files, v1), "Invalid Movra Web File (Stored body without its size)."});
    }
    for (const Case& c : cases)
    {
        Captured().clear();
        const std::string error = ErrorAfterFeeding(c.bytes);
        if (c.error.empty())
            EXPECT_FALSE(error.empty()) << c.what;
        else
            EXPECT_EQ(error, c.error) << c.what;
    }
    // Picks cases by position: 3 is the bad property byte and 6 the stored body with one byte too
    // many. Inserting a case above these means changing both numbers.
    EXPECT_NE(ErrorAfterFeeding(cases[3].bytes).find("Invalid Movra Web File (Couldn't Decode LZMA Header, Error "),
              std::string::npos);
    EXPECT_NE(ErrorAfterFeeding(cases[3].bytes).find("props: ff"), std::string::npos);
    Captured().clear();
    ErrorAfterFeeding(cases[6].bytes);
    EXPECT_EQ(CountOccurrences(Output(), "Processing more than expected"), 1);
}

TEST_F(WebTest, LzmaDictionaryAboveTheLimitFailsBeforeAllocating)
{
    // A 16 MiB dictionary (preset 7) is within the limit and decodes.
    const auto files = SampleFiles();
    WebStreamWriterOptions options;
    options.lzmaPreset = 7;
    const std::vector<uint8_t> web = Container(files, options);
    WebStreamHeader header;
    ASSERT_EQ(WebStream::ParseHeader(header, web.data(), web.data() + web.size()), 0);
    // The dictionary size follows the single property byte that opens the body.
    const size_t dictionaryAt = header.headerSize + 1;
    // The unpatched container must decode first. Otherwise the errors below could come from
    // something other than the dictionary size.
    ASSERT_EQ(ErrorAfterFeeding(web), "");

    struct Case
    {
        uint32_t dictionary;
        const char* error;
    };
    const Case cases[] = {
        {0x80000000u, "Invalid Movra Web File (LZMA dictionary of 2147483648 bytes is above the limit of 33554432 bytes)."},
        {0xFFFFFFFFu, "Invalid Movra Web File (LZMA dictionary of 4294967295 bytes is above the limit of 33554432 bytes)."},
        // At the limit the decoder's own state tips it over.
        {33554432u, "Invalid Movra Web File (LZMA dictionary of 33554432 bytes is above the limit of 33554432 bytes)."},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> patched = web;
        // LZMA stores this number low byte first, unlike the container's own fields: 0x80000000 is
        // written as 0, 0, 0, 0x80.
        for (int k = 0; k < 4; ++k)
            patched[dictionaryAt + size_t(k)] = uint8_t(c.dictionary >> (8 * k));
        EXPECT_EQ(ErrorAfterFeeding(patched), c.error) << c.dictionary;
    }
}

TEST_F(WebTest, AHeaderLongerThanOneReceiveBlockIsGathered)
{
    // Padding beyond the fields makes a header of 140000 bytes.
    std::vector<uint8_t> container = Container({{"CAB-a", {1, 2, 3}}}, [] {
        WebStreamWriterOptions o;
        o.compressed = false;
        return o;
    }());
    WebStreamHeader header;
    ASSERT_EQ(WebStream::ParseHeader(header, container.data(), container.data() + container.size()), 0);
    const uint32_t grown = header.headerSize + 140000;
    // Takes the header apart from the body and puts 140000 zero bytes between them. The reader
    // skips header bytes after the fields it knows, so the result is still a valid container.
    std::vector<uint8_t> big(container.begin(), container.begin() + header.headerSize);
    big.resize(grown, 0);
    big.insert(big.end(), container.begin() + header.headerSize, container.end());
    // headerSize sits after the signature, version, two strings and reserved.
    const size_t at = kHeaderSizeAt;
    auto put = [&](size_t where, uint32_t value) {
        for (int k = 0; k < 4; ++k)
            big[where + size_t(k)] = uint8_t(value >> (24 - 8 * k));
    };
    // Both sizes must grow by the same amount. If just headerSize changed, the body length worked
    // out from the two would be 140000 bytes short.
    put(at, grown);
    put(kCompleteAt, header.completeFileSize + 140000);
    ASSERT_EQ(WebStream::ParseHeader(header, big.data(), big.data() + big.size()), 0);
    EXPECT_EQ(ErrorAfterFeeding(big), "");
    {
        StreamHolder holder(0);
        FeedInPieces(holder.stream, big, 50000);
        holder->WaitAndAdvance();
        ASSERT_TRUE(holder->IsDone());
        ASSERT_NE(holder->GetFileStream(), nullptr);
        ASSERT_EQ(holder->GetFileStream()->GetFiles().size(), 1u);
        EXPECT_EQ(holder->GetFileStream()->GetFiles()[0].name, "CAB-a");
    }
    // Cut inside that header: the download ends before the header is whole.
    const std::vector<uint8_t> cut(big.begin(), big.begin() + 135000);
    EXPECT_EQ(ErrorAfterFeeding(cut), "Invalid Movra Web File (Can't parse header).");
}

TEST_F(WebTest, ChecksumIsCheckedAndHoldsDoneUntilTheEnd)
{
    const auto files = SampleFiles();
    const uint32_t crc = FilesCrcInWebStream(files);
    for (bool compressed : {true, false})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        const std::vector<uint8_t> container = Container(files, options);
        EXPECT_EQ(ErrorAfterFeeding(container, crc), "") << compressed;
        // Flipping the lowest bit gives a checksum that is sure to differ. The message must name
        // both values, the provided one first.
        EXPECT_EQ(ErrorAfterFeeding(container, crc ^ 1),
                  FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                               crc ^ 1, crc));
    }
    // Levels complete while the download still runs: done waits for the end with a checksum.
    const std::vector<WebStreamWriterFile> two = {{"CAB-a", Noise(1000, 4)}, {"b", Noise(400000, 5)}};
    WebStreamWriterOptions options;
    options.compressed = false;
    options.levelEnds = {1, 2};
    options.readyLevelCount = 1;
    const std::vector<uint8_t> container = Container(two, options);
    StreamHolder holder(FilesCrcInWebStream(two));
    // The same data and split as in the level test without a checksum, where this point already
    // counts as done. Here the level is ready but done stays false, because the checksum covers
    // bytes that are still to come.
    holder->Feed(container.data(), 262144, false);
    ASSERT_TRUE(WaitFor([&] {
        holder->Advance();
        return holder->GetLevelsReady() == 1;
    }));
    EXPECT_FALSE(holder->IsDone());
    holder->Feed(container.data() + 262144, container.size() - 262144, true);
    holder->WaitAndAdvance();
    EXPECT_TRUE(holder->IsDone());
    EXPECT_FALSE(holder->HasError()) << holder->GetError();
}

TEST_F(WebTest, LevelEdgeCases)
{
    const std::vector<WebStreamWriterFile> files = {{"CAB-a", Noise(1000, 6)}};
    {
        // No ready level: progress asks for level -1, reported as out of range, and answers 0;
        // done once the first level is ready.
        WebStreamWriterOptions options;
        options.readyLevelCount = 0;
        StreamHolder holder;
        const auto container = Container(files, options);
        holder->Feed(container.data(), container.size(), true);
        holder->WaitAndAdvance();
        EXPECT_FLOAT_EQ(holder->GetProgress(), 0.0f);
        EXPECT_TRUE(holder->IsDone());
        EXPECT_NE(Output().find("GetProgressForLevel level index is out of range"), std::string::npos) << Output();
    }
    {
        // No levels at all: done when the stream has finished, directory read.
        WebStreamWriterOptions options;
        options.readyLevelCount = 0;
        std::vector<uint8_t> container = Container(files, options);
        WebStreamHeader header;
        ASSERT_EQ(WebStream::ParseHeader(header, container.data(), container.data() + container.size()), 0);
        // Rewrite the header without its level table.
        std::vector<uint8_t> noLevels(container.begin(), container.begin() + kHeaderSizeAt + 4);
        for (int k = 0; k < 8; ++k)
            noLevels.push_back(0);
        noLevels.insert(noLevels.end(), container.begin() + kLevelTableAt + 8, container.begin() + header.headerSize);
        // Dropping one level removes 8 bytes, so headerSize and the complete size both shrink by
        // 8. The complete size field itself moves from 51 to 43.
        const uint32_t headerSize = header.headerSize - 8;
        for (int k = 0; k < 4; ++k)
            noLevels[kHeaderSizeAt + size_t(k)] = uint8_t(headerSize >> (24 - 8 * k));
        const uint32_t complete = header.completeFileSize - 8;
        for (int k = 0; k < 4; ++k)
            noLevels[kCompleteAt - 8 + size_t(k)] = uint8_t(complete >> (24 - 8 * k));
        noLevels.insert(noLevels.end(), container.begin() + header.headerSize, container.end());
        ASSERT_EQ(WebStream::ParseHeader(header, noLevels.data(), noLevels.data() + noLevels.size()), 0);
        ASSERT_TRUE(header.levels.empty());
        StreamHolder holder;
        holder->Feed(noLevels.data(), noLevels.size(), true);
        holder->WaitAndAdvance();
        EXPECT_TRUE(holder->IsDone());
        EXPECT_FALSE(holder->HasError()) << holder->GetError();
        EXPECT_EQ(holder->GetFileStream()->GetFiles().size(), 1u);
        EXPECT_FALSE(holder->IsActive());
    }
    {
        // A level that needs more than the whole body fails at completion.
        std::vector<uint8_t> container = Container(files);
        WebStreamHeader header;
        ASSERT_EQ(WebStream::ParseHeader(header, container.data(), container.data() + container.size()), 0);
        // Each level holds its received mark and then its decoded mark, four bytes each. Raising
        // the second by one asks for a byte that the decoded data doesn't have.
        const size_t decodedMark = kLevelTableAt + 4;
        const uint32_t beyond = header.levels[0].second + 1;
        for (int k = 0; k < 4; ++k)
            container[decodedMark + size_t(k)] = uint8_t(beyond >> (24 - 8 * k));
        EXPECT_EQ(ErrorAfterFeeding(container), "Invalid Movra Web File (Level beyond the end of the data).");
    }
    {
        // The same level when the stream's readiness does not wait for it: it only stays unready,
        // and the stream keeps no error.
        WebStreamWriterOptions options;
        options.readyLevelCount = 0;
        std::vector<uint8_t> container = Container(files, options);
        WebStreamHeader header;
        ASSERT_EQ(WebStream::ParseHeader(header, container.data(), container.data() + container.size()), 0);
        const size_t decodedMark = kLevelTableAt + 4;
        const uint32_t beyond = header.levels[0].second + 1;
        for (int k = 0; k < 4; ++k)
            container[decodedMark + size_t(k)] = uint8_t(beyond >> (24 - 8 * k));
        StreamHolder holder;
        holder->Feed(container.data(), container.size(), true);
        holder->WaitAndAdvance();
        EXPECT_FALSE(holder->HasError()) << holder->GetError();
        EXPECT_EQ(holder->GetLevelsReady(), 0);
    }
    {
        // A compressed body of only its 13-byte header with size 0: done, nothing listed.
        std::vector<uint8_t> lzma;
        ASSERT_TRUE(CompressLzmaAlone({}, 6, lzma));
        std::vector<uint8_t> container = Container(files);
        WebStreamHeader header;
        ASSERT_EQ(WebStream::ParseHeader(header, container.data(), container.data() + container.size()), 0);
        container.resize(header.headerSize);
        // Takes the 13 header bytes and leaves out whatever compressed data follows them, so the
        // body announces its size and then ends.
        container.insert(container.end(), lzma.begin(), lzma.begin() + 13);
        // Both marks must become 0 as well. With the old ones the level would lie beyond the end
        // of the empty data and the stream would fail instead of finishing.
        for (int k = 0; k < 8; ++k)
            container[kLevelTableAt + size_t(k)] = 0; // received and decoded marks 0
        const uint32_t complete = header.headerSize + 13;
        for (int k = 0; k < 4; ++k)
            container[kCompleteAt + size_t(k)] = uint8_t(complete >> (24 - 8 * k));
        StreamHolder holder;
        holder->Feed(container.data(), container.size(), true);
        holder->WaitAndAdvance();
        EXPECT_FALSE(holder->HasError()) << holder->GetError();
        EXPECT_TRUE(holder->IsDone());
        EXPECT_TRUE(holder->GetFileStream()->GetFiles().empty());
    }
}

TEST_F(WebTest, ReleasingWhileDownloadingStopsTheWorker)
{
    const std::vector<uint8_t> container = Container(SampleFiles());
    WebStream* stream = new WebStream(std::string(), 0, 0);
    // The test holds its own reference here, which the Release below gives back. The stream must
    // not be used after that call, so the check reads the global count.
    stream->Retain();
    // Half the container without the end flag leaves the stream in mid-download, still on the
    // active list and expecting more.
    stream->Feed(container.data(), container.size() / 2, false);
    const size_t before = GetActiveWebStreamCount();
    stream->Release();
    // Release must have taken the stream off the active list by the time it returns; the count is
    // read straight away, with no polling.
    EXPECT_EQ(GetActiveWebStreamCount(), before - 1);
}

// Engine shut-down stops the worker of a stream still downloading and frees the spare receive
// blocks and the kept decoder dictionary, also the one that worker's decoder held; the stream
// itself stays with its owner. In a fresh process: the shut-down ends every engine unit.
TEST_F(WebTest, EngineShutdownStopsDownloadingStreams)
{
    // In this style the test program is started again for the child process, so the child doesn't
    // inherit a copy of a process whose other threads are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells what went wrong: 2 when the starting state wasn't reached, 3 when the
    // stream stayed active or its worker kept running, 4 when spare blocks or the dictionary
    // remained. Leaving through _Exit skips the destructors, so the running stream isn't destroyed
    // after the engine has shut down.
    EXPECT_EXIT(
        {
            const std::vector<uint8_t> container = Container(SampleFiles());
            {
                // A stream decoded to its end leaves a spare block and the dictionary kept.
                StreamHolder finished;
                finished->Feed(container.data(), container.size(), true);
                finished->WaitAndAdvance();
            }
            StreamHolder running;
            running->Feed(container.data(), container.size() / 2, false);
            int code = 0;
            if (GetSpareReceiveBlockCount() == 0 || !IsLzmaDictionaryKept() || !running->IsActive() ||
                !running->IsWorkerRunning())
                code = 2;
            else
            {
                // The checks before this call matter: without a spare block, a kept dictionary and
                // a running worker there would be nothing to clean up, and the test would pass
                // without proving anything.
                RunShutdownCallbacks();
                if (running->IsActive() || running->IsWorkerRunning())
                    code = 3;
                else if (GetSpareReceiveBlockCount() != 0 || IsLzmaDictionaryKept())
                    code = 4;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}
