#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "base/FileUtilities.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/TestTempDir.h"

using namespace SerializeTestSupport;

namespace
{
// Runs the tool; answers its exit status and what it printed (standard output and
// standard error apart).
int RunTool(const std::string& arguments, std::string& output, std::string* errors = nullptr)
{
    std::string errorPath = (TestProcessTempDir() / "movra-serialized-stderr-XXXXXX").string();
    const int fd = mkstemp(errorPath.data());
    if (fd < 0)
        return -1;
    close(fd);
    const std::string command = std::string(MOVRA_SERIALIZED_TOOL) + " " + arguments + " 2>" + errorPath;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    output.clear();
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    std::string error;
    if (FILE* f = fopen(errorPath.c_str(), "rb"))
    {
        while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
            error.append(buffer, got);
        fclose(f);
    }
    remove(errorPath.c_str());
    if (errors != nullptr)
        *errors = error;
    else
        output += error;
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
    EXPECT_EQ(file.GetTypeTreeCount(), 1u);
    EXPECT_EQ(GetFileSize(output + ".resS"), 5);

    Object* readme = m_Manager->ReadObject(m_Manager->GetInstanceIdForPath(output, 1));
    ASSERT_NE(readme, nullptr);
    m_Tracked.push_back(readme->GetInstanceID());
    EXPECT_STREQ(readme->GetName(), "readme");

    std::string errors;
    ASSERT_EQ(RunTool("dump " + output, printed, &errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_NE(printed.find("type trees: 1\n"), std::string::npos);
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

// A refused file is named with the check that refused it, and every diagnostic (the
// engine's own reports too) goes to standard error.
TEST_F(SerializedFileToolTest, SaysWhyAFileIsRefused)
{
    const std::string description = std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Serialize/fixtures/sample_level.txt";
    const std::string good = m_Folder / "good.assets";
    std::string printed;
    ASSERT_EQ(RunTool("write " + description + " " + good, printed), 0) << printed;
    File in;
    ASSERT_TRUE(in.Open(good, kFileReadMode));
    std::vector<uint8_t> original(static_cast<size_t>(GetFileSize(good)));
    ASSERT_EQ(in.Read(0, original.data(), original.size()), original.size());
    in.Close();

    auto putBE = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
        const char* report; // the engine's own report, or null
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "0 bytes hold no 20-byte header", nullptr},
        {"version", [&](std::vector<uint8_t>& b) { putBE(b, 8, 10); }, "format version 10 is not one", nullptr},
        {"file size", [&](std::vector<uint8_t>& b) { putBE(b, 4, static_cast<uint32_t>(b.size() + 1)); },
         "file size", nullptr},
        {"byte order", [](std::vector<uint8_t>& b) { b[16] = 2; }, "the byte-order byte is 2", nullptr},
        {"data offset", [&](std::vector<uint8_t>& b) { putBE(b, 12, static_cast<uint32_t>(b.size() + 8)); },
         "data offset", nullptr},
        {"metadata cut", [&](std::vector<uint8_t>& b) { putBE(b, 0, 30); }, "metadata",
         "because it is corrupted."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = original;
        c.damage(bytes);
        const std::string path = m_Folder / "damaged.assets";
        File out;
        ASSERT_TRUE(out.Open(path, kFileWriteMode));
        out.Write(bytes.data(), bytes.size());
        out.Close();
        std::string errors;
        EXPECT_EQ(RunTool("dump " + path, printed, &errors), 1);
        EXPECT_EQ(printed, "");
        EXPECT_NE(errors.find("is not a readable serialized file: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        if (c.report != nullptr)
        {
            EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
        }
    }
}
}
