#pragma once
// A light fixture of the service tests: the hand-driven host of the app tests, captured
// log lines and clean service statics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/game/app/AppTestSupport.h"

namespace ServiceTest
{
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // One frame: the clock moves by dt, the frame number by one, the services tick.
    void Frame(double dt = 1.0 / 30.0);
    int Count(const std::string& text) const;
    std::vector<std::string> Lines() const;

    std::shared_ptr<AppTest::FakeHost> m_Host;
    int m_Handle = 0;
};

// Runs a shell command; its standard output.
std::string RunCommand(const std::string& command);
// A unique temporary directory, created.
std::string MakeTempDir(const std::string& tag);
} // namespace ServiceTest
