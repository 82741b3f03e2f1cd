// The download records' native forms: every text survives the trip (empty and non-ASCII
// texts too), the numbers keep their 64-bit range, and Free clears what it released.
#include <gtest/gtest.h>

#include <climits>

#include "game/systems/downloads/NativeForms.h"

namespace
{
using namespace Game;

// Each form goes the same way: From fills it, ToManaged reads it back, Free releases its texts.
// The comparisons come before Free, because afterwards the pointers are null.
TEST(NativeForms, RoundTripsAndFree)
{
    // The second text is empty and the last one ends in a two-byte UTF-8 character, so both kinds
    // pass through the C strings.
    const DownloadEntry entry{"demo_pack", "", "http://127.0.0.1/www/demo_pack?x=1&y=2", "caf\xc3\xa9"};
    NativeDownloadEntry nativeEntry = NativeDownloadEntry::From(entry);
    // An empty text becomes an empty C string, not a null pointer; null is what a freed form
    // holds.
    EXPECT_STREQ(nativeEntry.text2, "");
    const DownloadEntry entryBack = nativeEntry.ToManaged();
    EXPECT_EQ(entryBack.key, entry.key);
    EXPECT_EQ(entryBack.text2, entry.text2);
    EXPECT_EQ(entryBack.text3, entry.text3);
    EXPECT_EQ(entryBack.text4, entry.text4);
    nativeEntry.Free();
    EXPECT_EQ(nativeEntry.key, nullptr);
    EXPECT_EQ(nativeEntry.text4, nullptr);
    // Freed twice is harmless; a freed form reads as empty texts.
    nativeEntry.Free();
    EXPECT_EQ(nativeEntry.ToManaged().text3, "");

    // The length -1 has to keep its sign.
    NativeResumeRecord record = NativeResumeRecord::From(ResumeRecord{"Mon, 28 Dec 2026 12:00:00 GMT", -1});
    EXPECT_EQ(record.ToManaged().LastModified, "Mon, 28 Dec 2026 12:00:00 GMT");
    EXPECT_EQ(record.ToManaged().Length, -1);
    record.Free();
    EXPECT_EQ(record.lastModified, nullptr);

    // The total is 2147483649, one more than 32 bits can hold signed plus one, and Done is the
    // 64-bit maximum, so narrowing either field would change it.
    const DownloadTaskInfo info{"0123456789abcdef0123456789abcdef", "http://h/p", "/d/p", kDownloadRunning,
                                (int64_t{1} << 31) + 1, INT64_MAX};
    NativeDownloadTaskInfo nativeInfo = NativeDownloadTaskInfo::From(info);
    const DownloadTaskInfo infoBack = nativeInfo.ToManaged();
    EXPECT_EQ(infoBack.Key, info.Key);
    EXPECT_EQ(infoBack.Url, info.Url);
    EXPECT_EQ(infoBack.Path, info.Path);
    EXPECT_EQ(infoBack.State, info.State);
    EXPECT_EQ(infoBack.Total, info.Total);
    EXPECT_EQ(infoBack.Done, info.Done);
    nativeInfo.Free();
    EXPECT_EQ(nativeInfo.url, nullptr);

    NativeDownloadError error = NativeDownloadError::From(DownloadError{kDownloadErrorNetwork, 404, "not found"});
    EXPECT_EQ(error.ToManaged().Code, kDownloadErrorNetwork);
    EXPECT_EQ(error.ToManaged().Status, 404);
    EXPECT_EQ(error.ToManaged().Message, "not found");
    error.Free();
    EXPECT_EQ(error.message, nullptr);
}
} // namespace
