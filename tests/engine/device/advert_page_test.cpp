// The advert page's line: how to close an interstitial with the control in use, a video's
// countdown whatever the control.
#include <gtest/gtest.h>

#include "engine/device/advert_page.h"

namespace {

using vx::AdKind;
using vx::Control;

TEST(AdvertPage, TheLineNamesTheControlInUse) {
    struct Case {
        AdKind kind;
        int secondsToReward;
        Control control;
        const char* line;
    };
    const Case cases[] = {
        {AdKind::Interstitial, 0, Control::Touch, "Tap the cross to go back"},
        {AdKind::Interstitial, 0, Control::Keys, "Press Enter to go back"},
        {AdKind::Interstitial, 0, Control::Pad, "Press A to go back"},
        {AdKind::Rewarded, 3, Control::Keys, "Reward in 3"},
        {AdKind::Rewarded, 0, Control::Pad, "Reward earned!"},
    };
    for (const Case& c : cases) EXPECT_EQ(vx::device::advertLine(c.kind, c.secondsToReward, c.control), c.line);
}

}  // namespace
