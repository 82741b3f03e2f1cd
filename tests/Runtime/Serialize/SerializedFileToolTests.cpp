#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace SerializeTestSupport;

namespace
{
// Runs the tool; answers its exit status and what it printed (both streams).
int RunTool(const std::string& arguments, std::string& output)
{
    const std::string command = std::string(MOVRA_SERIALIZED_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    output.clear();
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SerializedFileToolTest : public PersistentManagerTest
{
};

TEST_F(SerializedFileToolTest, WritesADescriptionThatTheReaderAndTheDumpAgreeOn)
{
    const std::string description = std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Serialize/fixtures/sample_level.txt";
    const std::string output = m_Folder / "level.assets";
    std::string printed;
    ASSERT_EQ(RunTool("write " + description + " " + output, printed), 0) << printed;

    SerializedFile file;
    ASSERT_TRUE(file.InitFromFile(output, nullptr, 7168, 2, 0, 0));
    EXPECT_TRUE(file.HasLongIdentifiers());
    ASSERT_EQ(file.GetObjects().size(), 3u);
    EXPECT_EQ(file.GetObjects()[2].classID, 28);
    ASSERT_EQ(file.ExternalCount(), 2u);
    EXPECT_EQ(file.GetExternal(0).type, 3);
    EXPECT_EQ(file.GetExternal(0).guid[2], 0xE0000000u);
    EXPECT_EQ(file.GetExternal(1).ignored, "x");
    ASSERT_EQ(file.GetTypeTrees().size(), 1u);
    EXPECT_EQ(file.GetTypeTrees()[0].root.m_Type, "TextAsset");
    EXPECT_EQ(GetFileSize(output + ".resS"), 5);

    Object* readme = m_Manager->ReadObject(m_Manager->GetInstanceIdForPath(output, 1));
    ASSERT_NE(readme, nullptr);
    m_Tracked.push_back(readme->GetInstanceID());
    EXPECT_STREQ(readme->GetName(), "readme");

    ASSERT_EQ(RunTool("dump " + output, printed), 0);
    EXPECT_NE(printed.find("header: metadata size " + std::to_string(file.GetHeader().metadataSize) +
                           ", file size " + std::to_string(file.GetHeader().fileSize) + ", version 9"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("  path 3 class 28 (Texture2D) type 28"), std::string::npos);
    EXPECT_NE(printed.find("  2: \"sharedassets1.assets\" type 0"), std::string::npos);
    EXPECT_NE(printed.find("trailing text: \"done\""), std::string::npos);
    EXPECT_NE(printed.find(".resS (5 bytes)"), std::string::npos);
}

TEST_F(SerializedFileToolTest, RefusesBadDescriptionsAndFiles)
{
    const std::string description = m_Folder / "bad.txt";
    File file;
    ASSERT_TRUE(file.Open(description, kFileWriteMode));
    const std::string text = "version 9\nobject 1 49\n  int8 300\n";
    file.Write(text.data(), text.size());
    file.Close();
    std::string printed;
    EXPECT_EQ(RunTool("write " + description + " " + (m_Folder / "bad.assets"), printed), 1);
    EXPECT_NE(printed.find("line 3: '300' is not a valid int8 value"), std::string::npos) << printed;
    EXPECT_EQ(RunTool("dump " + description, printed), 1);
    EXPECT_NE(printed.find("is not a readable serialized file"), std::string::npos) << printed;
    EXPECT_EQ(RunTool("dump", printed), 2);
}
}
