// Hints on the simulated clock: when the hint window shows and goes, whose ShowHint and Hint
// count, the short/long split, OnHint and OnShowHint, and the window itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"

#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TPoint;
using Windows::TRect;

// Form (ShowHint) ── A "Save|Saves the file", C "Cee", N (ShowHint off, its own "No"),
//                    P "Panel" ── Q (no hint of its own)
class HintsTest : public VclFixture {
public:
    void SetUp() override {
        VclFixture::SetUp();
        Timers0 = Windows::Testing::LiveTimers();
        F.reset(MakeForm());
        F->SetShowHint(true);
        A = Probe("A", {10, 10, 60, 40}, "Save|Saves the file");
        C = Probe("C", {60, 10, 110, 40}, "Cee");
        N = Probe("N", {120, 10, 170, 40}, "No");
        N->SetShowHint(false);
        P = Probe("P", {10, 80, 110, 160}, "Panel");
        Q = new TProbe(F.get(), P, "Q", nullptr, {10, 10, 50, 50});
        F->Show();
        Run();
    }
    void TearDown() override {
        Application->SetOnShowHint(nullptr);
        Application->SetOnHint(nullptr);
        Application->SetShowHint(true);
        F.reset();
        EXPECT_EQ(Application->HintWindow(), nullptr);
        EXPECT_EQ(Windows::Testing::LiveTimers(), Timers0) << "a hint timer outlived its hint";
        VclFixture::TearDown();
    }
    TProbe* Probe(const char* Name, TRect Bounds, const char* Hint) {
        auto* Pr = new TProbe(F.get(), F.get(), Name, nullptr, Bounds);
        Pr->SetHint(Hint);
        return Pr;
    }
    static void MoveTo(TControl* Over, TPoint Local = {5, 5}) {
        const TPoint S = Over->ClientToScreen(Local);
        Windows::Testing::MoveMouse(S.X, S.Y);
        Run();
    }
    static void Wait(uint32_t Ms) { Windows::Testing::AdvanceClock(Ms); }
    // The text the hint window shows, "" when none shows.
    static std::string Shown() {
        THintWindow* W = Application->HintWindow();
        return W ? W->Caption() : std::string();
    }
    // Rests on Over until its hint shows.
    static void ShowOn(TControl* Over) {
        MoveTo(Over);
        Wait(Application->HintPause());
    }

    std::unique_ptr<TProbeForm> F;
    TProbe *A = nullptr, *C = nullptr, *N = nullptr, *P = nullptr, *Q = nullptr;
    size_t Timers0 = 0;
};

TEST_F(HintsTest, ShowsTheShortHintAtHintPauseAndHidesItAtHintHidePause) {
    EXPECT_EQ(Application->HintPause(), 500u);
    EXPECT_EQ(Application->HintHidePause(), 2500u);
    EXPECT_EQ(Application->HintShortPause(), 50u);
    MoveTo(A);
    Wait(499);
    EXPECT_EQ(Shown(), "") << "not before HintPause";
    Wait(1);
    EXPECT_EQ(Shown(), "Save");
    MoveTo(A, {30, 20});
    EXPECT_EQ(Shown(), "Save") << "moving within the control keeps it";
    Wait(2500 - 10 - 1);  // the move took 10 ms of it
    EXPECT_EQ(Shown(), "Save");
    Wait(1);
    EXPECT_EQ(Shown(), "") << "gone at HintHidePause";
    Wait(5000);
    EXPECT_EQ(Shown(), "") << "not again while the pointer stays";
    MoveTo(F.get(), {200, 150});
    ShowOn(A);
    EXPECT_EQ(Shown(), "Save") << "again after leaving and coming back";
}

TEST_F(HintsTest, LeavingClickingOrTypingHidesTheHintForGood) {
    const struct {
        const char* Name;
        std::function<void(TControl*)> Act;
    } Cases[] = {
        {"onto no window", [](TControl*) { Windows::Testing::MoveMouse(1270, 1010); }},
        {"onto the form, which has no hint", [&](TControl*) { MoveTo(F.get(), {200, 150}); }},
        {"a click", [](TControl* On) {
             const TPoint S = On->ClientToScreen({5, 5});
             Windows::Testing::Click(S.X, S.Y);
         }},
        {"a right click", [](TControl* On) {
             const TPoint S = On->ClientToScreen({5, 5});
             Windows::Testing::Click(S.X, S.Y, 1);
         }},
        {"a key", [](TControl*) { Windows::Testing::PressKey('X'); }},
        {"Tab, which the form takes", [](TControl*) { Windows::Testing::PressKey(Windows::VK_TAB); }},
    };
    for (const auto& K : Cases) {
        MoveTo(F.get(), {200, 150});
        ShowOn(A);
        ASSERT_EQ(Shown(), "Save") << K.Name;
        K.Act(A);
        Run();
        EXPECT_EQ(Shown(), "") << K.Name;
        Wait(3000);
        EXPECT_EQ(Shown(), "") << K.Name << ": nothing shows it again without a new crossing";
    }
}

TEST_F(HintsTest, WhoseShowHintAndWhoseHintCount) {
    const struct {
        const char* Name;
        std::function<void()> Set;
        TProbe* HintsTest::*Over;
        const char* Expect;
    } Cases[] = {
        {"ParentShowHint: the form's", [] {}, &HintsTest::A, "Save"},
        {"its own ShowHint off", [] {}, &HintsTest::N, ""},
        {"form off, its own on", [this] { F->SetShowHint(false); C->SetShowHint(true); }, &HintsTest::C, "Cee"},
        {"form off, following it", [this] { F->SetShowHint(false); }, &HintsTest::A, ""},
        {"the panel's hint, following the panel, which follows the form", [] {}, &HintsTest::Q, "Panel"},
        {"its own hint over the panel's", [this] { Q->SetHint("Queue"); }, &HintsTest::Q, "Queue"},
        {"the panel off", [this] { P->SetShowHint(false); }, &HintsTest::Q, ""},
        {"the application off", [] { Application->SetShowHint(false); }, &HintsTest::A, ""},
        {"no hint up the chain", [this] { A->SetHint(""); }, &HintsTest::A, ""},
        {"only a long hint: no short one to show", [this] { A->SetHint("|Long only"); }, &HintsTest::A, ""},
    };
    for (const auto& K : Cases) {
        MoveTo(F.get(), {200, 150});
        F->SetShowHint(true);
        for (TProbe* Pr : {A, C, N, P, Q}) Pr->SetParentShowHint(true);
        N->SetShowHint(false);
        A->SetHint("Save|Saves the file");
        Q->SetHint("");
        Application->SetShowHint(true);
        K.Set();
        ShowOn(this->*K.Over);
        EXPECT_EQ(Shown(), K.Expect) << K.Name;
    }
}

TEST_F(HintsTest, TheShortHintIsBeforeTheBarAndTheLongOneAfterIt) {
    const struct {
        const char* Hint;
        const char* Short;
        const char* Long;
    } Cases[] = {
        {"Save|Saves the file", "Save", "Saves the file"},
        {"Plain", "Plain", "Plain"},
        {"a|b|c", "a", "b|c"},
        {"|long", "", "long"},
        {"short|", "short", ""},
        {"", "", ""},
    };
    for (const auto& K : Cases) {
        EXPECT_EQ(GetShortHint(K.Hint), K.Short) << K.Hint;
        EXPECT_EQ(GetLongHint(K.Hint), K.Long) << K.Hint;
    }
}

TEST_F(HintsTest, AnotherControlsHintComesAfterHintShortPauseWhileOneShows) {
    ShowOn(A);
    MoveTo(C);
    EXPECT_EQ(Shown(), "") << "the old one goes at once";
    Wait(49);
    EXPECT_EQ(Shown(), "");
    Wait(1);
    EXPECT_EQ(Shown(), "Cee");
    // From no hint, the whole pause again.
    MoveTo(F.get(), {200, 150});
    MoveTo(A);
    Wait(Application->HintShortPause());
    EXPECT_EQ(Shown(), "");
    Wait(Application->HintPause() - Application->HintShortPause());
    EXPECT_EQ(Shown(), "Save");
}

TEST_F(HintsTest, OnHintGetsTheLongHintWhenTheHintControlChanges) {
    std::vector<std::string> Got;
    Application->SetOnHint([&](TObject* Sender) {
        EXPECT_EQ(Sender, Application);
        Got.push_back(Application->Hint());
    });
    MoveTo(A);
    MoveTo(A, {20, 20});
    MoveTo(C);
    MoveTo(N);  // ShowHint off: no hint window, but the status line still gets its hint
    MoveTo(F.get(), {200, 150});
    EXPECT_EQ(Got, (std::vector<std::string>{"Saves the file", "Cee", "No", ""}));
}

TEST_F(HintsTest, OnShowHintMayChangeTheTextOrTheTimeOrCancel) {
    const struct {
        const char* Name;
        TShowHintEvent Handler;
        const char* Expect;
    } Cases[] = {
        {"a new text",
         [](std::string& S, bool&, THintInfo& I) {
             EXPECT_EQ(S, "Save");
             EXPECT_EQ(I.HintStr, "Save");
             EXPECT_EQ(I.CursorPos, (TPoint{5, 5}));
             S = "Save now";
         },
         "Save now"},
        {"cancelled", [](std::string&, bool& Can, THintInfo&) { Can = false; }, ""},
        {"emptied", [](std::string& S, bool&, THintInfo&) { S.clear(); }, ""},
    };
    for (const auto& K : Cases) {
        TControl* Seen = nullptr;
        Application->SetOnShowHint([&](std::string& S, bool& Can, THintInfo& I) {
            Seen = I.HintControl;
            K.Handler(S, Can, I);
        });
        MoveTo(F.get(), {200, 150});
        ShowOn(A);
        EXPECT_EQ(Seen, A) << K.Name;
        EXPECT_EQ(Shown(), K.Expect) << K.Name;
    }
    Application->SetOnShowHint([](std::string&, bool&, THintInfo& I) { I.HideTimeout = 100; });
    MoveTo(F.get(), {200, 150});
    ShowOn(A);
    Wait(99);
    EXPECT_EQ(Shown(), "Save");
    Wait(1);
    EXPECT_EQ(Shown(), "") << "its own HideTimeout";
}

TEST_F(HintsTest, TheWindowIsAnUnfocusedTopmostPopupBelowRightOfThePointerOnTheScreen) {
    A->SetFocus();
    Run();
    ShowOn(A);
    THintWindow* W = Application->HintWindow();
    ASSERT_NE(W, nullptr);
    const Windows::HWND H = W->Handle();
    EXPECT_EQ(Windows::GetFocus(), A->Handle()) << "the hint takes no focus";
    EXPECT_TRUE(Windows::GetWindowLongPtr(H, Windows::GWL_STYLE) & Windows::WS_POPUP);
    EXPECT_TRUE(Windows::GetWindowLongPtr(H, Windows::GWL_EXSTYLE) & Windows::WS_EX_TOOLWINDOW);
    const TPoint Cursor = A->ClientToScreen({5, 5});
    TRect R;
    Windows::GetWindowRect(H, &R);
    EXPECT_EQ(R.Left, Cursor.X);
    EXPECT_GT(R.Top, Cursor.Y);
    EXPECT_EQ(Windows::WindowFromPoint({R.Left + 2, R.Top + 2}), A->Handle()) << "the pointer passes through";

    const Windows::TScreenImage Img = Windows::CaptureWindow(H);
    EXPECT_EQ(Img.At(0, 0), Argb(clBlack));
    EXPECT_EQ(Img.At(R.Width() - 1, R.Height() - 1), Argb(clBlack));
    EXPECT_EQ(Img.At(1, 1), Argb(clInfoBk));
    EXPECT_EQ(Img.At(R.Width() - 2, R.Height() - 2), Argb(clInfoBk));

    // Near the bottom-right corner of the screen: kept on it, above the pointer.
    const TRect Form{1280 - 120, 1024 - 60, 1280, 1024};
    F->SetBounds(Form.Left, Form.Top, Form.Width(), Form.Height());
    Run();
    A->SetHint("A rather long hint that needs its room");
    MoveTo(F.get(), {1, 1});
    const TPoint Corner = A->ClientToScreen({40, 20});
    Windows::Testing::MoveMouse(Corner.X, Corner.Y);
    Run();
    Wait(Application->HintPause());
    ASSERT_NE(Application->HintWindow(), nullptr);
    Windows::GetWindowRect(Application->HintWindow()->Handle(), &R);
    EXPECT_LE(R.Right, 1280);
    EXPECT_LE(R.Bottom, Corner.Y);
    EXPECT_GE(R.Left, 0);
}

TEST_F(HintsTest, FreeingTheControlWhoseHintShowsTakesTheHintAlong) {
    ShowOn(A);
    ASSERT_NE(Application->HintWindow(), nullptr);
    delete A;
    A = nullptr;
    EXPECT_EQ(Application->HintWindow(), nullptr);
    Wait(3000);
    // A pending hint of a form whose window goes.
    MoveTo(C);
    F->DestroyHandle();
    Wait(1000);
    EXPECT_EQ(Application->HintWindow(), nullptr);
}

}  // namespace
