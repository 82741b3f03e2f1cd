// The patcher's terse prompts and statuses as the drawn boot view words them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/systems/boot/flow/BootWording.h"

// The one-argument AsSentence drops a leading "has", capitalises the first letter after the
// surrounding blanks are trimmed, closes up the space before a final question mark and adds a
// period where no closing mark stands. Blank input gives an empty string, not a lone period.
TEST(BootWording, ThePatchersTextsReadAsSentences)
{
    const struct
    {
        const char* given;
        const char* shown;
    } cases[] = {
        {"has required new version (size 1.5 K). update now",
         "Required new version (size 1.5 K). Update now."},
        {"has compatible new version (size 20.0 M). update now ?",
         "Compatible new version (size 20.0 M). Update now?"},
        {"has new version", "New version."},
        {"current version can not auto update", "Current version can not auto update."},
        {"  update failed  ", "Update failed."},
        // Already a sentence: unchanged.
        {"The update is finished.", "The update is finished."},
        {"Download the update now?", "Download the update now?"},
        // Other scripts pass untouched; only the closing mark is added.
        {"\xe6\x9b\xb4\xe6\x96\xb0", "\xe6\x9b\xb4\xe6\x96\xb0."},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Game::Boot::AsSentence(c.given), c.shown) << c.given;
}

// The byte count replaces the rounded size inside the parentheses, in steps of 1024 with two
// decimals: 1495 / 1024 = 1.4599 reads as 1.46 KB, and 20971520 / 1048576 reads as 20.00 MB.
TEST(BootWording, ThePatchersSizeReadsAsTheTransferLineWordsIt)
{
    const struct
    {
        const char* given;
        // Zero and -1 both leave the text's own size standing. A size without its closing
        // parenthesis is not replaced either, though the capital and the period are still applied.
        int64_t bytes;
        const char* shown;
    } cases[] = {
        {"has required new version (size 1.5 K). update now", 1495,
         "Required new version (size 1.46 KB). Update now."},
        {"has compatible new version (size 20.0 M). update now ?", 20971520,
         "Compatible new version (size 20.00 MB). Update now?"},
        {"has required new version (size 512 B). update now", 512, "Required new version (size 512.00 B). Update now."},
        // No size known, or none in the text: the sentence alone.
        {"has required new version (size 1.5 K). update now", 0, "Required new version (size 1.5 K). Update now."},
        {"has required new version (size 1.5 K). update now", -1, "Required new version (size 1.5 K). Update now."},
        {"has new version", 1495, "New version."},
        {"an unclosed (size 1.5 K", 1495, "An unclosed (size 1.5 K."},
    };
    // The byte count belongs in the failure message because three rows share the same text and
    // differ only in it.
    for (const auto& c : cases)
        EXPECT_EQ(Game::Boot::AsSentence(c.given, c.bytes), c.shown) << c.given << " " << c.bytes;
}
