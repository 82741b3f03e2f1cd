// The local notifications' stand-in: each request is recorded as given (in memory and as one
// line of the record file), a null request is refused with 0 and not recorded, clearing is
// counted.
#include "platform/services/LocalNotificationRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/TestTempDir.h"

namespace
{
namespace Recorder = Platform::LocalNotificationRecorder;

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LocalNotificationRecorderTest, RequestsAreRecordedAsGiven)
{
    TestTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = (dir.Path() / "notifications.txt").string();
    setenv("MOVRA_NOTIFICATION_FILE", path.c_str(), 1);
    Recorder::ResetForTests();
    const std::string request = R"({"content":"Two\nlines","date":3,"hour":21,"min":5})";
    EXPECT_EQ(TkCsdk_ScheduleLocalNotification(request.c_str()), 0);
    EXPECT_EQ(TkCsdk_ScheduleLocalNotification(nullptr), 0);
    EXPECT_EQ(TkCsdk_ClearLocalNotifications(), 0);
    unsetenv("MOVRA_NOTIFICATION_FILE");
    EXPECT_EQ(Recorder::Scheduled(), (std::vector<std::string>{request}));
    EXPECT_EQ(Recorder::ClearCount(), 1);
    EXPECT_EQ(FileLines(path), (std::vector<std::string>{R"(schedule {"content":"Two\nlines","date":3,"hour":21,"min":5})",
                                                         "clear"}));
}
} // namespace
