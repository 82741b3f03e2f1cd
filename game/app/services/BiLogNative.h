#pragma once
// BiLogNative: the analytics log as the game application calls it. The native analytics
// log is reached through this interface; until it is installed the default sink keeps
// the calls in a list (newest last) that diagnostics and tests read.
#include <memory>
#include <string>
#include <vector>

namespace Game
{
class BiLogSink
{
public:
    virtual ~BiLogSink() = default;
    virtual bool Init(const std::string& appIdA, const std::string& appIdB, const std::string& extra) = 0;
    virtual void NotifyHostName(const std::string& name) = 0;
    virtual void NotifyModuleName(const std::string& name) = 0;
    virtual void UploadLogByLogCode(const std::string& code) = 0;
    virtual void UploadLogByLogCodeAndExtInfo(const std::string& code, const std::string& info1,
                                              const std::string& info2) = 0;
};

namespace BiLogNative
{
bool Init(const std::string& appIdA, const std::string& appIdB, const std::string& extra);
void NotifyHostName(const std::string& name);
void NotifyModuleName(const std::string& name);
void UploadLogByLogCode(const std::string& code);
void UploadLogByLogCodeAndExtInfo(const std::string& code, const std::string& info1, const std::string& info2);

// Null restores the recording sink.
void SetSink(std::shared_ptr<BiLogSink> sink);
// The recording sink's calls, as "name|arg|arg..." lines.
std::vector<std::string> Recorded();
void ClearRecorded();
} // namespace BiLogNative
} // namespace Game
