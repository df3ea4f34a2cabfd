// The caption's controller part: only the lockstep controller shows its lag.
#include <gtest/gtest.h>

#include "control/engine_gamecontrol.h"
#include "control/engine_network.h"
#include "shell/frame_caption.h"

namespace {

// ControllerCaptionSuffix reads the global Controller: nothing for no controller or a replay, "
// Lag:" plus the signed Lag value, zero included, for a TTcpController. The global is saved first
// and restored at the end.
TEST(CaptionSuffixTest, OnlyTheLockstepControllerAddsItsLag) {
    TController* const before = Controller;
    Controller = nullptr;
    EXPECT_EQ(ControllerCaptionSuffix(), "");

    TReplayController replay;
    Controller = &replay;
    EXPECT_EQ(ControllerCaptionSuffix(), "");

    TTcpController host(TTcpController::TUnconnected{}, true);
    Controller = &host;
    EXPECT_EQ(ControllerCaptionSuffix(), " Lag:0");
    host.Lag = 17;
    EXPECT_EQ(ControllerCaptionSuffix(), " Lag:17");
    host.Lag = -3;
    EXPECT_EQ(ControllerCaptionSuffix(), " Lag:-3");
    Controller = before;
}

}  // namespace
