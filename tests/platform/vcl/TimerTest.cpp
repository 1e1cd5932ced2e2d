// TTimer: OnTimer every Interval ms on the simulated clock, what stops and restarts it, what its
// handler raises, its end (inside its own handler too), and the component in form files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"

#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using ::testing::HasSubstr;

class TimerTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Timers0 = Windows::Testing::LiveTimers();
    }
    void TearDown() override {
        EXPECT_EQ(Windows::Testing::LiveTimers(), Timers0) << "a timer outlived its component";
        VclFixture::TearDown();
    }
    // Ticks counted by an OnTimer over Ms of the simulated clock.
    static int TicksOver(TTimer& T, uint32_t Ms) {
        int N = 0;
        T.SetOnTimer([&](TObject* Sender) {
            EXPECT_EQ(Sender, &T);
            ++N;
        });
        Windows::Testing::AdvanceClock(Ms);
        return N;
    }
    size_t Timers0 = 0;
};

TEST_F(TimerTest, OnTimerComesEveryIntervalWhileEnabled) {
    TTimer T(nullptr);
    EXPECT_TRUE(T.Enabled());
    EXPECT_EQ(T.Interval(), 1000u);
    EXPECT_EQ(Windows::Testing::LiveTimers(), Timers0) << "nothing to call, no timer";
    EXPECT_EQ(TicksOver(T, 3500), 3);

    const struct {
        const char* Name;
        std::function<void(TTimer&)> Change;
        uint32_t Over;
        int Ticks;
    } Cases[] = {
        {"a shorter interval", [](TTimer& T) { T.SetInterval(100); }, 1000, 10},
        {"disabled", [](TTimer& T) { T.SetEnabled(false); }, 5000, 0},
        {"enabled again", [](TTimer& T) { T.SetEnabled(true); }, 1000, 10},
        {"interval 0", [](TTimer& T) { T.SetInterval(0); }, 5000, 0},
        {"designed", [](TTimer& T) { T.SetInterval(50); T.SetDesigning(true); }, 1000, 0},
        {"running again", [](TTimer& T) { T.SetDesigning(false); }, 1000, 20},
    };
    for (const auto& C : Cases) {
        C.Change(T);
        EXPECT_EQ(TicksOver(T, C.Over), C.Ticks) << C.Name;
    }
}

TEST_F(TimerTest, WhatOnTimerRaisesGoesToTheApplicationAndTheTimerGoesOn) {
    std::vector<std::string> Reported;
    Application->SetOnException([&](TObject* Sender, const std::exception& E) {
        Reported.push_back(static_cast<TComponent*>(Sender)->Name() + ": " + E.what());
    });
    TTimer T(nullptr);
    T.SetName("Ticker");
    T.SetInterval(100);
    T.SetOnTimer([](TObject*) { throw EConvertError("'x' is not a valid integer value"); });
    Windows::Testing::AdvanceClock(200);
    Application->SetOnException(nullptr);
    EXPECT_EQ(Reported, (std::vector<std::string>{"Ticker: 'x' is not a valid integer value",
                                                  "Ticker: 'x' is not a valid integer value"}));
}

TEST_F(TimerTest, ATimerFreedEvenInItsOwnHandlerNeverFiresAgain) {
    int Ticks = 0;
    auto* T = new TTimer(nullptr);
    T->SetInterval(10);
    T->SetOnTimer([&](TObject* Sender) {
        ++Ticks;
        delete static_cast<TTimer*>(Sender);
    });
    Windows::Testing::AdvanceClock(100);
    EXPECT_EQ(Ticks, 1);

    // Owned by a form: it goes with it.
    auto* F = MakeForm();
    auto* Owned = new TTimer(F);
    Owned->SetInterval(10);
    Owned->SetOnTimer([&](TObject*) { ++Ticks; });
    delete F;
    Windows::Testing::AdvanceClock(100);
    EXPECT_EQ(Ticks, 1);
}

TEST_F(TimerTest, FormFilesHoldTimersWithTheirDefaultsLeftOut) {
    int Ticks = 0;
    TMethodTable Methods;
    Methods.Add<TNotifyEvent>("Timer1Timer", [&](TObject*) { ++Ticks; });
    const std::string Text =
        "object F: TForm\n"
        "  object Timer1: TTimer\n"
        "    Interval = 250\n"
        "    OnTimer = Timer1Timer\n"
        "    Left = 8\n"
        "    Top = 16\n"
        "  end\n"
        "  object Idle: TTimer\n"
        "    Enabled = False\n"
        "  end\n"
        "end\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form, &Methods);
    auto* T = dynamic_cast<TTimer*>(Form.FindComponent("Timer1"));
    auto* Idle = dynamic_cast<TTimer*>(Form.FindComponent("Idle"));
    ASSERT_NE(T, nullptr);
    ASSERT_NE(Idle, nullptr);
    EXPECT_EQ(T->Interval(), 250u);
    EXPECT_TRUE(T->Enabled());
    EXPECT_EQ(T->DesignInfo(), 16 << 16 | 8);
    EXPECT_FALSE(Idle->Enabled());
    EXPECT_EQ(Idle->Interval(), 1000u);
    Windows::Testing::AdvanceClock(1000);
    EXPECT_EQ(Ticks, 4);

    const std::string Written = WriteComponentText(&Form);
    EXPECT_THAT(Written, HasSubstr("  object Timer1: TTimer\n    Interval = 250\n    OnTimer = Timer1Timer\n"));
    EXPECT_THAT(Written, HasSubstr("  object Idle: TTimer\n    Enabled = False\n"));
    EXPECT_THAT(Written, ::testing::Not(HasSubstr("Interval = 1000")));
    EXPECT_THAT(Written, ::testing::Not(HasSubstr("Enabled = True")));
}

}  // namespace
