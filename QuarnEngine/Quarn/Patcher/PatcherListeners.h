/*
 * Turns download and pack-reading events into the progress bars, status texts and log lines of one
 * Patcher. Two small interfaces carry the events: DownloadCallBack for transfers and
 * ReadPackCallBack for the installation of a pack. The listeners keep a plain pointer to the
 * patcher, and the update run creates them on its stack, so they must not be kept after the call
 * they were passed to.
 */
#pragma once
// The download listeners and read-pack listeners of the patcher.
#include "QuarnEngine/Quarn/Patcher/Patcher.h"

namespace PatcherSpace
{
// UseUpdatePack calls OnReadStart once, then OnReadProgress with fractions up to 1, then
// OnReadDone. A failed or stopped installation ends without OnReadDone.
class Patcher::ReadPackCallBack
{
public:
    virtual ~ReadPackCallBack() = default;
    virtual void OnReadStart() = 0;
    virtual void OnReadProgress(double fraction) = 0;
    virtual void OnReadDone() = 0;
};

class Patcher::EmptyReadPackCallBack : public ReadPackCallBack
{
public:
    void OnReadStart() override {}
    void OnReadProgress(double) override {}
    void OnReadDone() override {}
};

class Patcher::SimpleReadPackCallBack : public ReadPackCallBack
{
public:
    explicit SimpleReadPackCallBack(Patcher* p) : m_Patcher(p) {}
    void OnReadStart() override;
    void OnReadProgress(double fraction) override;
    void OnReadDone() override;
    int32_t GetLastPercent() const { return m_Last; }

private:
    Patcher* m_Patcher;
    // The last whole percent shown, kept so that the status text changes at most once per percent.
    int32_t m_Last = 0;
};

// Maps the pack's own 0..1 onto the slice from..to of the total bar and leaves the step bar alone.
class Patcher::LocalPackReadPackCallBack : public ReadPackCallBack
{
public:
    LocalPackReadPackCallBack(Patcher* p, double from, double to) : m_Patcher(p), m_From(from), m_To(to) {}
    void OnReadStart() override;
    void OnReadProgress(double fraction) override;
    void OnReadDone() override;

private:
    Patcher* m_Patcher;
    double m_From, m_To;
};

class Patcher::EmptyDownloadCallBack : public DownloadCallBack
{
public:
    void OnFileStart(uint64_t) override {}
    void OnFileDone() override {}
    bool OnProgressChange(uint64_t) override { return true; }
    void OnVerifyProgress(uint64_t, uint64_t) override {}
    void OnRetError(int32_t) override {}
    void OnNetError(int32_t, int32_t) override {}
};

// Holds what the two real listeners share and stays abstract: the other events are left to the
// derived classes.
class Patcher::BasicDownloadCallBack : public DownloadCallBack
{
public:
    explicit BasicDownloadCallBack(Patcher* p) : m_Patcher(p) {}
    void OnRetError(int32_t code) override;

protected:
    Patcher* m_Patcher;
};

class Patcher::PackFileDownloadCallBack : public BasicDownloadCallBack
{
public:
    PackFileDownloadCallBack(Patcher* p, double from, double to, uint64_t packCount, int64_t totalBytes)
        : BasicDownloadCallBack(p), m_From(from), m_To(to), m_PackCount(packCount), m_TotalBytes(totalBytes)
    {
    }
    void OnFileStart(uint64_t size) override;
    void OnFileDone() override;
    bool OnProgressChange(uint64_t received) override;
    void OnVerifyProgress(uint64_t done, uint64_t total) override;
    void OnNetError(int32_t code, int32_t systemCode) override;
    // The step and total fractions of the current counters.
    double StepFraction() const;
    double TotalFraction() const;

private:
    void Update();

    double m_From, m_To;
    uint64_t m_PackCount;
    int64_t m_TotalBytes;
    // Finished packs and the current file are counted apart, so a file that starts again from zero
    // does not disturb the bytes of the packs before it.
    uint64_t m_PacksDone = 0;
    uint64_t m_BytesDone = 0;
    uint64_t m_FileSize = 0;
    uint64_t m_FileBytes = 0;
    // Starts at -1, which no percent equals, so the first report of 0% is shown too.
    int32_t m_LastVerify = -1;
};

class Patcher::ImportantFileDownloadCallBack : public BasicDownloadCallBack
{
public:
    ImportantFileDownloadCallBack(Patcher* p, const WString& name) : BasicDownloadCallBack(p), m_Name(name) {}
    void OnFileStart(uint64_t size) override;
    void OnFileDone() override;
    bool OnProgressChange(uint64_t) override { return true; }
    void OnVerifyProgress(uint64_t, uint64_t) override {}
    void OnNetError(int32_t code, int32_t systemCode) override;

private:
    WString m_Name;
};
} // namespace PatcherSpace
