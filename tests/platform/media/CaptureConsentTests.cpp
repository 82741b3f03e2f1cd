// The capture-consent stand-in: every kind authorised by default; in ask mode kinds wait
// undetermined for the asker's answer, which decides them and runs the waiting callbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/media/CaptureConsent.h"

namespace
{
// RecordAsk and CountAnswer take no context argument, so what they observe has to live in globals.
// ConsentReset empties both before a test uses them.
std::vector<uint32_t> g_Asked;
int g_Answered = 0;

void RecordAsk(uint32_t kind) { g_Asked.push_back(kind); }
void CountAnswer() { ++g_Answered; }

// Declared first in each test that touches the shared consent state. The destructor puts the
// non-asking mode back even when an assertion fails, so ask mode does not leak into the next test.
// The constructor leaves the mode alone, so each test calls Reset itself.
struct ConsentReset
{
    ConsentReset()
    {
        g_Asked.clear();
        g_Answered = 0;
    }
    ~ConsentReset() { CaptureConsent::Reset(false); }
};
} // namespace

TEST(CaptureConsent, WithoutAskModeEveryKindIsAuthorisedAndRequestsAnswerAtOnce)
{
    ConsentReset reset;
    CaptureConsent::Reset(false);
    CaptureConsent::SetAsker(&RecordAsk);
    EXPECT_EQ(CaptureConsent::GetStatus(1), CaptureConsent::kAuthorized);
    EXPECT_EQ(CaptureConsent::GetStatus(2), CaptureConsent::kAuthorized);
    // Authorisation by default covers kinds 1 and 2; kind 4 is denied even here.
    EXPECT_EQ(CaptureConsent::GetStatus(4), CaptureConsent::kDenied);
    CaptureConsent::RequestAccess(1, &CountAnswer);
    // The callback has already run when RequestAccess returns, and the asker, though set, was not
    // consulted.
    EXPECT_EQ(g_Answered, 1);
    EXPECT_TRUE(g_Asked.empty());
}

TEST(CaptureConsent, InAskModeTheAnswerDecidesOnlyTheKindsItNames)
{
    ConsentReset reset;
    CaptureConsent::Reset(true);
    EXPECT_TRUE(CaptureConsent::IsAsking());
    CaptureConsent::SetAsker(&RecordAsk);
    EXPECT_EQ(CaptureConsent::GetStatus(1), CaptureConsent::kNotDetermined);
    CaptureConsent::RequestAccess(1, &CountAnswer);
    CaptureConsent::RequestAccess(2, &CountAnswer);
    EXPECT_EQ(g_Asked, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(g_Answered, 0);

    CaptureConsent::Answer(1, true);
    EXPECT_EQ(g_Answered, 1);
    EXPECT_EQ(CaptureConsent::GetStatus(1), CaptureConsent::kAuthorized);
    EXPECT_EQ(CaptureConsent::GetStatus(2), CaptureConsent::kNotDetermined);
    CaptureConsent::Answer(2, false);
    EXPECT_EQ(g_Answered, 2);
    EXPECT_EQ(CaptureConsent::GetStatus(2), CaptureConsent::kDenied);
    // A decided kind answers later requests at once without asking.
    CaptureConsent::RequestAccess(2, &CountAnswer);
    // Kind 2 was refused, yet its callback still runs: a callback means the kind is decided, not
    // that it was granted.
    EXPECT_EQ(g_Answered, 3);
    EXPECT_EQ(g_Asked.size(), 2u);
    // A second answer finds no waiting callback.
    CaptureConsent::Answer(3, true);
    // 3 is 1 | 2, so this answer names both kinds, but their callbacks were used up by the earlier
    // answers.
    EXPECT_EQ(g_Answered, 3);
}

TEST(CaptureConsent, WithoutAnAskerARequestWaitsAndResetForgetsIt)
{
    ConsentReset reset;
    CaptureConsent::Reset(true);
    CaptureConsent::RequestAccess(1, &CountAnswer);
    EXPECT_EQ(g_Answered, 0);
    CaptureConsent::Reset(true);
    // The request was made before the second Reset, which dropped its callback, so this answer has
    // nothing to run.
    CaptureConsent::Answer(1, true);
    EXPECT_EQ(g_Answered, 0);
}

TEST(CaptureConsent, OnlyTheValueAskSelectsAskMode)
{
    const char* const previous = std::getenv("MOVRA_CAPTURE_AUTHORIZATION");
    unsetenv("MOVRA_CAPTURE_AUTHORIZATION");
    EXPECT_FALSE(CaptureConsent::AskModeFromEnvironment());
    setenv("MOVRA_CAPTURE_AUTHORIZATION", "ask", 1);
    EXPECT_TRUE(CaptureConsent::AskModeFromEnvironment());
    // The comparison is case-sensitive. The overwrite flag of 1 matters because "ask" is still set
    // from the step before.
    setenv("MOVRA_CAPTURE_AUTHORIZATION", "ASK", 1);
    EXPECT_FALSE(CaptureConsent::AskModeFromEnvironment());
    if (previous != nullptr)
        setenv("MOVRA_CAPTURE_AUTHORIZATION", previous, 1);
    else
        unsetenv("MOVRA_CAPTURE_AUTHORIZATION");
}
