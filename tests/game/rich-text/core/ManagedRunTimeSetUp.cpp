// The engine's messages are formatted by the managed run time, which only serves attached
// threads: the program starts it, attaching its main thread, before the first test.
#include <gtest/gtest.h>

#include "platform/tressel/Runtime.h"

namespace
{
class ManagedRunTime : public ::testing::Environment
{
public:
    void SetUp() override { tressel::Initialize("Rich Text Tests"); }
};

::testing::Environment* const g_ManagedRunTime = ::testing::AddGlobalTestEnvironment(new ManagedRunTime);
} // namespace
