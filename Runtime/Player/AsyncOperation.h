#pragma once
// Reference-counted asynchronous requests handed to scripts (done flag, progress,
// priority, scene-activation switch, completion callback), and the operations that the
// preload manager queues: level loads, asset preloads and unused-asset collections.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/LoadAwakeQueue.h"

class Object;

class AsyncOperation
{
public:
    typedef void (*Callback)(Object* owner, void* userData);
    typedef void (*Cleanup)(void* userData);

    AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation();
    virtual bool IsDone() const;
    virtual float GetProgress() const;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    void Retain();
    // Deletes the operation when the last reference goes.
    void Release();
    int GetReferenceCount() const { return m_RefCount.load(); }

    // Set by the coroutine machinery when a script waits for the operation.
    void SetCompletionCallback(Callback callback, Cleanup cleanup, void* userData, int32_t ownerInstanceID);
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    // Calls the callback with its owner when that still exists, then the clean-up; clears both.
    void FireCompletion();
    // Calls only the clean-up (the operation was cancelled); clears both.
    void CancelCompletion();

    void SetDone();
    void SetProgress(float progress) { m_Progress = progress; }
    // The field the loading thread's progress record writes.
    float* GetProgressField() { return &m_Progress; }

protected:
    std::atomic<int> m_RefCount;
    Callback m_Callback = nullptr;
    Cleanup m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackOwner = 0;
    int m_Priority = 0;
    std::atomic<bool> m_Done{false};
    float m_Progress = 0.0f;
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    virtual void Perform() = 0;
    virtual void IntegrateMainThread() = 0;
    virtual bool HasIntegrateMainThread() const = 0;
    virtual bool MustCompleteNextFrame() const = 0;
    int GetPriority() const override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }
};

enum LoadMode
{
    kLoadLevelSingle = 0,
    kLoadLevelAdditive = 1,
    kLoadMainData = 2,
    kLoadPreloadOnly = 3,
};

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    static PreloadLevelOperation* Create(const std::string& levelPath, const std::string& sharedAssetsPath,
                                         int levelIndex, int loadMode, bool mustCompleteNextFrame);
    // An operation that is already done with progress 1, never queued.
    static PreloadLevelOperation* CreateCompleted();

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow); }

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() const override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }

    std::vector<int32_t>& GetPreloadList() { return m_PreloadList; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    int GetLoadMode() const { return m_LoadMode; }
    int GetLevelIndex() const { return m_LevelIndex; }

private:
    PreloadLevelOperation();

    std::atomic<bool> m_AllowSceneActivation{true};
    std::vector<int32_t> m_PreloadList;
    int m_LevelIndex = -1;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    int m_LoadMode = kLoadLevelSingle;
    bool m_MustCompleteNextFrame = false;
    LoadAwakeQueue m_AwakeQueue;
};

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() const override { return true; }
    bool MustCompleteNextFrame() const override { return false; }
};

// Operations that a managed wrapper holds are listed from the wrapping until the wrapper's
// clean-up: a wrapper still alive when the process ends is never finalised, and the list keeps
// its operation owned rather than lost. Safe from any thread (finalisers run on any).
void ListWrappedOperation(AsyncOperation* operation);
void UnlistWrappedOperation(AsyncOperation* operation);

namespace ApplicationImpl
{
// The caller owns the creation reference.
PreloadLevelOperation* LoadLevelAsync(const std::string& levelPath, const std::string& sharedAssetsPath,
                                      int levelIndex, int loadMode, bool mustCompleteNextFrame);
// Resolves the level by name or index; null when it cannot be resolved.
AsyncOperation* LoadLevelAsyncByName(const std::string& name, int index, bool additive, bool mustCompleteNextFrame);
}

namespace ResourcesImpl
{
AsyncOperation* UnloadUnusedAssets();
}
