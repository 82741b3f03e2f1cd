// Camera and microphone permission requests: decided at once from the system's status, or
// pending until the last answer is dispatched on the main thread.
#include <vector>

#include "Runtime/Input/CaptureAuthorization.h"
#include "Runtime/Player/AsyncOperation.h"
#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
int g_CameraStatus = 0;
int g_MicrophoneStatus = 0;
std::vector<uint32_t> g_Asked;
std::vector<void (*)()> g_Answers;

int FakeStatus(uint32_t kind) { return kind == kCaptureCamera ? g_CameraStatus : kind == kCaptureMicrophone ? g_MicrophoneStatus : 2; }
void FakeRequest(uint32_t kind, void (*answered)())
{
    g_Asked.push_back(kind);
    g_Answers.push_back(answered);
}

class CaptureAuthorizationTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        InstallCaptureAuthorization();
        g_Asked.clear();
        g_Answers.clear();
        SetCaptureAuthorizationHooks({&FakeStatus, &FakeRequest});
    }
    void TearDown() override
    {
        SetCaptureAuthorizationHooks({});
        InputTest::TearDown();
    }
    void AnswerAll()
    {
        for (auto answered : g_Answers)
            answered();
        g_Answers.clear();
        DispatchPendingScreenEvents();
    }
};
} // namespace

TEST_F(CaptureAuthorizationTest, DecidedRequestsFinishAtOnceWithoutAsking)
{
    struct Case
    {
        int camera, microphone;
        uint32_t kinds;
    } cases[] = {
        {1, 1, kCaptureCamera | kCaptureMicrophone}, // both authorised
        {2, 0, kCaptureCamera | kCaptureMicrophone}, // a denial decides
        {0, 2, kCaptureCamera | kCaptureMicrophone},
        {0, 0, 0},                                   // no kind
        {1, 0, kCaptureCamera},
    };
    for (const Case& c : cases)
    {
        g_CameraStatus = c.camera;
        g_MicrophoneStatus = c.microphone;
        AsyncOperation* operation = ApplicationImpl::RequestUserAuthorization(c.kinds);
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->IsDone()) << c.camera << c.microphone << c.kinds;
        EXPECT_EQ(operation->GetProgress(), 0.0f);
        operation->Release();
    }
    EXPECT_TRUE(g_Asked.empty());
}

TEST_F(CaptureAuthorizationTest, UndecidedRequestWaitsForEveryAnswer)
{
    g_CameraStatus = 0;
    g_MicrophoneStatus = 0;
    AsyncOperation* first = ApplicationImpl::RequestUserAuthorization(kCaptureCamera | kCaptureMicrophone);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_Asked, (std::vector<uint32_t>{kCaptureCamera, kCaptureMicrophone}));
    EXPECT_FALSE(first->IsDone());

    // A second request while one is pending is refused; the first is unaffected.
    EXPECT_EQ(ApplicationImpl::RequestUserAuthorization(kCaptureCamera), nullptr);
    EXPECT_NE(Captured().find("A RequestUserAuthorization is already pending."), std::string::npos) << Captured();

    g_Answers[0]();
    DispatchPendingScreenEvents();
    EXPECT_FALSE(first->IsDone());
    g_Answers[1]();
    EXPECT_FALSE(first->IsDone()); // completes on the main thread's dispatch, not in the answer
    g_Answers.clear();
    DispatchPendingScreenEvents();
    EXPECT_TRUE(first->IsDone());

    // A later request for a still undetermined kind waits for its own answer; the earlier
    // operation stays done.
    AsyncOperation* second = ApplicationImpl::RequestUserAuthorization(kCaptureMicrophone);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsDone());
    EXPECT_TRUE(first->IsDone());
    AnswerAll();
    EXPECT_TRUE(second->IsDone());
    first->Release();
    second->Release();
}

TEST_F(CaptureAuthorizationTest, TheSlotEmptiesOnlyAfterTheContinuationRan)
{
    g_CameraStatus = 0;
    AsyncOperation* operation = ApplicationImpl::RequestUserAuthorization(kCaptureCamera);
    ASSERT_NE(operation, nullptr);
    static AsyncOperation* askedAgain;
    askedAgain = operation;
    // The clean-up runs whether or not the owner still exists: it stands for the continuation.
    operation->SetCompletionCallback(
        [](Object*, void*) {}, [](void*) { askedAgain = ApplicationImpl::RequestUserAuthorization(kCaptureCamera); },
        nullptr, 0);
    AnswerAll();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(askedAgain, nullptr);
    EXPECT_NE(Captured().find("A RequestUserAuthorization is already pending."), std::string::npos) << Captured();

    // Once the dispatch is over a new request is taken.
    AsyncOperation* later = ApplicationImpl::RequestUserAuthorization(kCaptureCamera);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->IsDone());
    AnswerAll();
    later->Release();
    operation->Release();
}
