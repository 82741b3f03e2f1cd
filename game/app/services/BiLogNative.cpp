#include "game/app/services/BiLogNative.h"

namespace Game::BiLogNative
{
namespace
{
class RecordingSink : public BiLogSink
{
public:
    bool Init(const std::string& a, const std::string& b, const std::string& extra) override
    {
        lines.push_back("Init|" + a + "|" + b + "|" + extra);
        return true;
    }
    void NotifyHostName(const std::string& name) override { lines.push_back("NotifyHostName|" + name); }
    void NotifyModuleName(const std::string& name) override { lines.push_back("NotifyModuleName|" + name); }
    void UploadLogByLogCode(const std::string& code) override { lines.push_back("UploadLogByLogCode|" + code); }
    void UploadLogByLogCodeAndExtInfo(const std::string& code, const std::string& i1, const std::string& i2) override
    {
        lines.push_back("UploadLogByLogCodeAndExtInfo|" + code + "|" + i1 + "|" + i2);
    }
    std::vector<std::string> lines;
};

std::shared_ptr<RecordingSink>& Recorder()
{
    static std::shared_ptr<RecordingSink> recorder = std::make_shared<RecordingSink>();
    return recorder;
}

std::shared_ptr<BiLogSink>& Sink()
{
    static std::shared_ptr<BiLogSink> sink = Recorder();
    return sink;
}
} // namespace

bool Init(const std::string& a, const std::string& b, const std::string& extra) { return Sink()->Init(a, b, extra); }
void NotifyHostName(const std::string& name) { Sink()->NotifyHostName(name); }
void NotifyModuleName(const std::string& name) { Sink()->NotifyModuleName(name); }
void UploadLogByLogCode(const std::string& code) { Sink()->UploadLogByLogCode(code); }
void UploadLogByLogCodeAndExtInfo(const std::string& code, const std::string& i1, const std::string& i2)
{
    Sink()->UploadLogByLogCodeAndExtInfo(code, i1, i2);
}

void SetSink(std::shared_ptr<BiLogSink> sink) { Sink() = sink ? std::move(sink) : Recorder(); }
std::vector<std::string> Recorded() { return Recorder()->lines; }
void ClearRecorded() { Recorder()->lines.clear(); }
} // namespace Game::BiLogNative
