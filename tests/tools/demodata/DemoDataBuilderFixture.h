#pragma once
// The demo data builder run as a program on small descriptions, each test in a folder of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../TestTempDir.h"

class DemoDataBuilderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (TestProcessTempDir() / "movra-demodata-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    // Runs the builder on the description into m_Folder/Data; answers its exit status, with
    // its messages in output.
    int Build(const std::string& description, std::string& output)
    {
        const std::string input = m_Folder + "/demo.txt";
        std::ofstream(input, std::ios::binary | std::ios::trunc) << description;
        std::filesystem::remove_all(m_Folder + "/Data");
        return Run(std::string("'") + MOVRA_DEMODATA_PATH + "' '" + input + "' '" + m_Folder + "/Data' 2>&1", output);
    }

    static int Run(const std::string& command, std::string& output)
    {
        output.clear();
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return -1;
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Folder;
};
