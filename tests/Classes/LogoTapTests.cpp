// A tap on the demo's logo, as a player's finger gives it: the player loop hands the frame's
// mouse to the managed mouse events, the camera's GUI layer finds the logo's GUI texture, and
// the logo's script gets OnMouseDown. A tap elsewhere reaches nothing. Both taps end the shared
// run of the engine UI tour.
#include <gtest/gtest.h>

#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/TextCount.h"

namespace
{
const char* const kLogoTapped = "DemoText: logo tapped\n";
} // namespace

// The engine UI tour ends with a tap on the logo and one at its x at the bottom of the frame.
TEST(LogoTap, OfTwoTapsOnlyTheOneOnTheLogoReachesItsMouseDown)
{
    const std::string missing = DemoTour::Missing("engine-ui-tour");
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string text = DemoTour::Output("engine-ui-tour");
    EXPECT_EQ(CountOf(text, kLogoTapped), 1u) << text;
    // Every query the mouse events make on the way has a native body.
    EXPECT_EQ(text.find("MissingMethodException"), std::string::npos) << text;
}
