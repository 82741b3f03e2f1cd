/*
 * Plays two movie requests through FullScreenMovie and reads them back from its record, checking
 * order and fields. The record is shared static state, so the test clears it before playing and
 * again at the end.
 */
#include <gtest/gtest.h>

#include "platform/media/FullScreenMovie.h"

TEST(FullScreenMovie, RecordsRequestsInOrderUntilCleared)
{
    FullScreenMovie::ClearRecordedRequests();
    FullScreenMovieRequest first;
    first.path = "/data/Raw/intro.mp4";
    first.background[0] = 255;
    first.controlMode = 2;
    FullScreenMovieRequest second;
    second.path = "http://127.0.0.1/clip.mp4";
    second.isURL = true;
    second.scalingMode = 3;
    EXPECT_TRUE(FullScreenMovie::Play(first));
    EXPECT_TRUE(FullScreenMovie::Play(second));
    // The reference is used only before the next clear; the final check fetches the record again.
    const auto& recorded = FullScreenMovie::GetRecordedRequests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].path, "/data/Raw/intro.mp4");
    EXPECT_EQ(recorded[0].background[0], 255);
    EXPECT_EQ(recorded[0].controlMode, 2);
    EXPECT_TRUE(recorded[1].isURL);
    EXPECT_EQ(recorded[1].scalingMode, 3);
    FullScreenMovie::ClearRecordedRequests();
    EXPECT_TRUE(FullScreenMovie::GetRecordedRequests().empty());
}
