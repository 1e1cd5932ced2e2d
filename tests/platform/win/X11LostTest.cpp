// The X server dies under a running form: Application.Run ends with the reason on standard error,
// neither hanging nor crashing, and the application can still tidy up its forms. The test starts
// (and kills) an Xvfb of its own; skipped without Xvfb.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "tests/platform/win/X11TestSupport.h"

namespace {

using namespace Vcl;

// An Xvfb of the test's own; its display name, or "" when it did not start.
std::string StartServer(std::unique_ptr<X11Test::TChild>& Server) {
    const std::string Out = X11Test::TempPath("displayfd");
    Server = std::make_unique<X11Test::TChild>("exec Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp > " + Out +
                                               " 2>/dev/null");
    std::string Number;
    X11Test::Settle(
        [&] {
            Number = X11Test::ReadFile(Out);
            return Number.find('\n') != std::string::npos || Server->Exited();
        },
        10000);
    std::remove(Out.c_str());
    if (Server->Exited() || Number.find('\n') == std::string::npos) return "";
    return ":" + Number.substr(0, Number.find('\n'));
}

TEST(X11LostTest, KillingTheServerEndsRunWithAClearError) {
    if (!X11Test::Have("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    std::unique_ptr<X11Test::TChild> Server;
    const std::string Name = StartServer(Server);
    ASSERT_NE(Name, "") << "Xvfb did not start";
    ASSERT_TRUE(Windows::UseX11Display(Name.c_str())) << Name;

    auto F = std::make_unique<TForm>(nullptr);
    F->SetBounds(10, 10, 300, 120);
    auto* E = new OrvixEdit::TOrvixEdit(F.get());
    E->SetParent(F.get());
    E->SetBounds(10, 10, 200, 24);
    E->SetText("still here");
    F->Show();
    bool Killed = false;
    Application->SetOnIdle([&](TObject*) {
        if (Killed) return;
        Killed = true;
        kill(Server->Id(), SIGKILL);
        while (!Server->Exited()) usleep(1000);
    });
    alarm(20);  // a hang ends the test here rather than in the test runner's timeout
    testing::internal::CaptureStderr();
    Application->Run();
    const std::string Said = testing::internal::GetCapturedStderr();
    alarm(0);
    Application->SetOnIdle(nullptr);

    EXPECT_TRUE(Killed);
    EXPECT_TRUE(Windows::X11ConnectionLost());
    EXPECT_NE(Said.find("X11 display: lost the connection to the X server " + Name), std::string::npos) << Said;
    // What the user typed is still there, and the windows still move, paint and go without a server.
    EXPECT_EQ(E->Text(), "still here");
    F->SetBounds(20, 20, 320, 140);
    F->Repaint();
    Windows::Testing::ProcessPending();
    F.reset();
    Windows::MSG M{};
    EXPECT_EQ(Windows::GetMessage(&M, nullptr, 0, 0), -1) << "a later loop would wait for ever";

    // Another server can take over: the broken connection is closed without harm.
    std::unique_ptr<X11Test::TChild> Next;
    const std::string NextName = StartServer(Next);
    ASSERT_NE(NextName, "");
    ASSERT_TRUE(Windows::UseX11Display(NextName.c_str()));
    EXPECT_FALSE(Windows::X11ConnectionLost());
    TForm Again(nullptr);
    Again.SetBounds(10, 10, 200, 100);
    Again.Show();
    Windows::Testing::ProcessPending();
    EXPECT_NE(Windows::X11WindowFor(Again.Handle()), 0u);
}

}  // namespace
