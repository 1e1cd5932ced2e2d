// Input methods on a real X server: keys sent with xdotool go through an ibus-daemon of the
// test's own (tests/platform/win/with_ibus.sh) and a deterministic m17n engine, and what the
// engine composes and commits is read back from the control. Skipped without $DISPLAY, xdotool,
// the daemon or the engine.
//
// Sections: fixture · composing · what ends a composition · where the candidate list goes ·
// screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win/DisplayX11.h"
#include "platform/win/Edit_p.h"
#include "platform/win/GLibLoop_p.h"
#include "platform/win/Imm.h"
#include "platform/win/Png.h"
#include "tests/platform/win/X11TestSupport.h"

namespace {

using namespace Vcl;
using X11Test::Have;

// ---- fixture ----
class X11ImeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY")) Opened = Windows::UseX11Display();
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        ASSERT_TRUE(Opened) << "DISPLAY is set but the X server cannot be opened";
        if (!Have("xdotool")) GTEST_SKIP() << "xdotool not installed";
        if (Windows::ImmFrameworkName().empty())
            GTEST_SKIP() << "no input method to talk to (Debian ibus, dbus; run under tests/platform/win/with_ibus.sh)";
        const bool Xim = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Xim") == 0;
        if (Xim && Windows::ImmFrameworkName() != "XIM")
            GTEST_SKIP() << "for the XIM run (QIV_IM_MODULE=xim XMODIFIERS=@im=ibus): test_win_x11_ime_xim";
        if (!Xim && Windows::ImmFrameworkName() != "IBus") GTEST_SKIP() << "for the IBus run: test_win_x11_ime";
        F = std::make_unique<TForm>(nullptr);
        F->SetCaption("IME test form");
        F->SetBounds(40, 30, 360, 160);
        E = new OrvixEdit::TOrvixEdit(F.get());
        E->SetParent(F.get());
        E->SetBounds(20, 20, 300, 36);
        E->Font()->SetSize(14);
        Other = new OrvixEdit::TOrvixEdit(F.get());
        Other->SetParent(F.get());
        Other->SetBounds(20, 70, 300, 28);
        F->Show();
        Settle();
        ClickInto(E);
    }
    void TearDown() override { F.reset(); }

    // The engine for what follows, once it composes (the daemon starts it in the background);
    // false when it is not installed. An engine that is there but never composes fails the test.
    // Mode: a key that puts the engine into the mode it composes in (anthy starts in Latin).
    bool UseEngine(const std::string& Name, const std::string& Mode = "") {
        if (std::system(("ibus list-engine | grep -q '^ *" + Name + " '").c_str()) != 0) return false;
        EXPECT_EQ(std::system(("ibus engine " + Name + " >/dev/null 2>&1; ibus engine | grep -qx " + Name).c_str()), 0)
            << "the daemon did not take " << Name;
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < End) {
            // The context takes the new engine when it next gets the focus.
            ClickInto(Other);
            ClickInto(E);
            if (!Mode.empty()) Keys("key " + Mode);
            E->SetText("");
            Keys("type a");
            if (Settle([&] { return !Composing().empty() || !E->Text().empty(); }) && !Composing().empty()) {
                Keys("key BackSpace");
                Settle([&] { return Composing().empty(); });
                E->SetText("");
                return true;
            }
        }
        ADD_FAILURE() << Name << " is installed but composed nothing in 20 s";
        return true;
    }
    // Handles X events, the GLib context the IBus client runs on, and messages, until Done holds
    // or TimeoutMs passed (false then); without Done, until nothing comes for a moment.
    static bool Settle(const std::function<bool()>& Done = nullptr, int TimeoutMs = 5000) {
        const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        ::Display* D = Windows::X11Connection();
        for (;;) {
            XSync(D, False);
            const bool GLib = Windows::detail::DispatchGLibPending();
            Windows::Testing::ProcessPending();
            if (Done && Done()) return true;
            pollfd P{ConnectionNumber(D), POLLIN, 0};
            const bool Quiet = !GLib && !XPending(D) && poll(&P, 1, Done ? 10 : 150) == 0;
            if (!Done && Quiet) return true;
            if (std::chrono::steady_clock::now() > End) return false;
        }
    }
    // xdotool's keys, the events handled while it runs.
    static void Keys(const std::string& Args) {
        X11Test::TChild Run("xdotool " + Args);
        ASSERT_EQ(Run.Wait(), 0) << "xdotool " << Args;
    }
    void ClickInto(TWinControl* C) {
        const Windows::TPoint P = C->ClientToScreen({C->Width() / 2, C->Height() / 2});
        Keys("mousemove " + std::to_string(P.X) + " " + std::to_string(P.Y) + " click 1");
        ASSERT_TRUE(Settle([&] { return C->Focused(); })) << "the click did not focus the edit";
    }
    std::string Composing() const {
        const Windows::detail::TEditComposition* C = Windows::detail::EditComposition(E->Handle());
        return C ? C->Text : "";
    }
    bool ComposingIs(const std::string& S) const { return Composing() == S; }
    // The form as it shows, into $QIV_TEST_OUTPUT (else the temporary directory).
    void Shoot(const std::string& Name) const {
        Settle();
        const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
        const char* Dir = std::getenv("QIV_TEST_OUTPUT");
        const std::string Path = Dir && *Dir ? std::string(Dir) + "/" + Name : X11Test::TempPath(Name);
        EXPECT_TRUE(Windows::SavePixelsAsPng(Path, Img.Pixels.data(), Img.Width, Img.Height, Img.Width)) << Path;
    }

    static inline bool Opened = false;
    std::unique_ptr<TForm> F;
    OrvixEdit::TOrvixEdit* E = nullptr;
    OrvixEdit::TOrvixEdit* Other = nullptr;
};

// ---- composing ----
struct TTyping {
    const char* Engine;
    const char* Keys;      // xdotool type
    const char* Before;    // the text committed while typing them
    const char* Composed;  // and the preedit after them
    const char* CommitKey; // xdotool key that commits it
    const char* Text;      // the edit's text after it
    const char* Undone;    // and after one undo
    const char* Shot;      // the form while composing, for the README
};

TEST_F(X11ImeTest, TypingComposesInlineAndCommitsIntoTheText) {
    const TTyping Cases[] = {
        // itrans commits each syllable once the next one starts.
        {"m17n:hi:itrans", "namaste", "नम", "स्ते", "space", "नमस्ते ", "नमस्ते", "ime-hindi.png"},
        // Pinyin with tone numbers: each syllable is committed once the next one starts.
        {"m17n:zh:tonepy", "ni3hao3", "你", "好", "space", "你好", "你", "ime-chinese.png"},
    };
    size_t Ran = 0;
    for (const TTyping& C : Cases) {
        SCOPED_TRACE(C.Engine);
        if (!UseEngine(C.Engine)) continue;
        ++Ran;
        E->SetText("");
        Settle();
        std::vector<std::string> Changes;
        E->SetOnChange([&](TObject*) { Changes.push_back(E->Text()); });
        Keys(std::string("type --delay 40 ") + C.Keys);
        EXPECT_TRUE(Settle([&] { return ComposingIs(C.Composed); })) << "composing: \"" << Composing() << "\"";
        EXPECT_EQ(E->Text(), C.Before) << "the composition is no part of the text";
        Shoot(C.Shot);
        for (const std::string& T : Changes) EXPECT_EQ(T.find(C.Composed), std::string::npos) << "nor of a change: " << T;
        Changes.clear();
        Keys(std::string("key ") + C.CommitKey);
        EXPECT_TRUE(Settle([&] { return E->Text() == C.Text; })) << "text: \"" << E->Text() << "\"";
        EXPECT_EQ(Composing(), "");
        EXPECT_FALSE(Changes.empty());
        E->Undo();
        EXPECT_EQ(E->Text(), C.Undone) << "a commit is one step of undo of its own";
        E->SetOnChange(nullptr);
    }
    if (Ran == 0) GTEST_SKIP() << "neither m17n:hi:itrans nor m17n:zh:tonepy installed (Debian ibus-m17n)";
}

// Kana to kanji: the reading composed as typed, then converted, the clause being converted
// highlighted as the framework marks it; Enter commits the conversion.
TEST_F(X11ImeTest, KanaKanjiConversionHighlightsTheClauseAndCommitsOnEnter) {
    if (!UseEngine("anthy", "ctrl+j")) GTEST_SKIP() << "anthy not installed (Debian ibus-anthy)";
    Keys("type --delay 40 nihongo");
    EXPECT_TRUE(Settle([&] { return ComposingIs("にほんご"); })) << "composing: \"" << Composing() << "\"";
    Keys("key space");
    EXPECT_TRUE(Settle([&] { return ComposingIs("日本語"); })) << "composing: \"" << Composing() << "\"";
    const Windows::detail::TEditComposition* C = Windows::detail::EditComposition(E->Handle());
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->Attr, std::vector<uint8_t>(C->Text.size(), Windows::ATTR_TARGET_CONVERTED)) << "the clause is the target";
    EXPECT_EQ(E->Text(), "");
    Shoot("ime-japanese.png");
    Keys("key Return");
    EXPECT_TRUE(Settle([&] { return E->Text() == "日本語"; })) << "text: \"" << E->Text() << "\"";
    EXPECT_EQ(Composing(), "");
}

// ---- what ends a composition ----
TEST_F(X11ImeTest, EscapeDropsTheCompositionAndTheEngineStartsAfresh) {
    if (!UseEngine("m17n:hi:itrans")) GTEST_SKIP() << "m17n:hi:itrans not installed (Debian ibus-m17n)";
    E->SetText("ab");
    Settle();
    Keys("type --delay 40 na");
    ASSERT_TRUE(Settle([&] { return !Composing().empty(); }));
    Keys("key Escape");
    EXPECT_TRUE(Settle([&] { return Composing().empty(); }));
    EXPECT_EQ(E->Text(), "ab");
    Keys("type --delay 40 ma");
    ASSERT_TRUE(Settle([&] { return ComposingIs("म"); })) << "composing: \"" << Composing() << "\"";
}

TEST_F(X11ImeTest, LosingTheFocusSettlesTheCompositionAsTheEngineSays) {
    if (!UseEngine("m17n:hi:itrans")) GTEST_SKIP() << "m17n:hi:itrans not installed (Debian ibus-m17n)";
    E->SetText("");
    Settle();
    Keys("type --delay 40 na");
    ASSERT_TRUE(Settle([&] { return ComposingIs("न"); })) << "composing: \"" << Composing() << "\"";
    ClickInto(Other);
    EXPECT_TRUE(Settle([&] { return Composing().empty(); }));
    EXPECT_EQ(E->Text(), "न") << "m17n commits what it composed when the focus leaves";
    Keys("type --delay 40 ka");
    const auto OtherComposing = [&] {
        const Windows::detail::TEditComposition* C = Windows::detail::EditComposition(Other->Handle());
        return C ? C->Text : "";
    };
    EXPECT_TRUE(Settle([&] { return OtherComposing() == "क"; })) << "composing there: \"" << OtherComposing() << "\"";
    EXPECT_EQ(E->Text(), "न") << "the first edit keeps what it had";
}

TEST_F(X11ImeTest, DisabledAndPasswordEditsTakeKeysStraight) {
    if (!UseEngine("m17n:hi:itrans")) GTEST_SKIP() << "m17n:hi:itrans not installed (Debian ibus-m17n)";
    E->SetText("");
    E->SetImeMode(imDisable);
    Keys("type --delay 40 na");
    EXPECT_TRUE(Settle([&] { return E->Text() == "na"; })) << "text: \"" << E->Text() << "\"";
    E->SetImeMode(imDontCare);
    E->SetText("");
    E->SetPasswordChar('*');
    Keys("type --delay 40 ma");
    EXPECT_TRUE(Settle([&] { return E->Text() == "ma"; })) << "text: \"" << E->Text() << "\"";
}

// ---- where the candidate list goes ----
TEST_F(X11ImeTest, TheCandidateListIsPlacedAtTheCaretAndFollowsTheWindow) {
    if (!UseEngine("m17n:hi:itrans")) GTEST_SKIP() << "m17n:hi:itrans not installed (Debian ibus-m17n)";
    E->SetText("");
    Keys("type --delay 40 na");
    ASSERT_TRUE(Settle([&] { return !Composing().empty(); }));
    const Windows::TPoint Origin = E->ClientToScreen({0, 0});
    const Windows::TRect R = Windows::Testing::ImeCursorLocation();
    EXPECT_GT(R.Left, Origin.X) << "after the composition, inside the edit";
    EXPECT_LT(R.Left, Origin.X + E->Width());
    EXPECT_GE(R.Top, Origin.Y);
    EXPECT_LE(R.Bottom, Origin.Y + E->Height());
    F->SetBounds(F->Left() + 30, F->Top() + 40, F->Width(), F->Height());
    EXPECT_TRUE(Settle([&] { return Windows::Testing::ImeCursorLocation().Left == R.Left + 30; }));
    EXPECT_EQ(Windows::Testing::ImeCursorLocation().Top, R.Top + 40);
}

// ---- the X input method ----
TEST_F(X11ImeTest, XimFallbackComposesInlineAndCommitsIntoTheText) {
    const char* Modifiers = std::getenv("XMODIFIERS");
    if (!Modifiers || std::string(Modifiers).find("@im=ibus") == std::string::npos)
        GTEST_SKIP() << "XMODIFIERS does not name ibus's XIM server";
    if (!UseEngine("m17n:hi:itrans")) GTEST_SKIP() << "m17n:hi:itrans not installed (Debian ibus-m17n)";
    std::vector<std::string> Changes;
    E->SetOnChange([&](TObject*) { Changes.push_back(E->Text()); });
    Keys("type --delay 40 namaste");
    EXPECT_TRUE(Settle([&] { return ComposingIs("स्ते"); })) << "composing: \"" << Composing() << "\"";
    EXPECT_EQ(E->Text(), "नम");
    for (const std::string& T : Changes) EXPECT_EQ(T.find("स्ते"), std::string::npos) << "a change with the composition: " << T;
    Keys("key space");
    EXPECT_TRUE(Settle([&] { return E->Text() == "नमस्ते "; })) << "text: \"" << E->Text() << "\"";
    EXPECT_EQ(Composing(), "");
    E->SetOnChange(nullptr);
}

}  // namespace
