// The clipboard and the primary selection between our edits and other X programs (xclip), under
// a real X server: both directions, UTF-8, Latin-1 STRING, a 1 MiB text (which goes in INCR
// steps), ownership that outlives the copying window, password edits that give nothing, and
// owners written here that misbehave: one that never answers, one whose bytes are no text (a NUL
// inside, PNG), one too slow to finish, one offering more than the paste limit. Skipped without
// $DISPLAY or xclip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/win/X11TestSupport.h"

#include <X11/Xatom.h>

namespace {

using namespace Vcl;
using X11Test::Settle;
using X11Test::TChild;

// Mixes characters of one, two, three and four UTF-8 bytes, 26 bytes in all, so a conversion that
// handles only some lengths shows up as a mismatch.
const std::string Utf8Text = "Grüße, 日本語 🙂 ok";

// The text starts at 1048576 bytes. Replacing six letters by "ünï", which is five bytes, leaves
// 1048575; the second replacement puts two bytes in place of two. The repeating alphabet makes a
// lost or repeated block change the content.
std::string Big() {
    std::string S;
    S.reserve(1 << 20);
    for (size_t I = 0; S.size() < (1u << 20); ++I) S += char('a' + I % 26);
    S.replace(1000, 6, "ünï");  // multi-byte characters inside the first step and across the end of one
    // The two bytes of this character land at offsets 262143 and 262144, so a cut at 256 KiB falls
    // between them.
    S.replace(256 * 1024 - 1, 2, "é");
    return S;
}


// What a hand-written owner of CLIPBOARD does when asked for UTF8_STRING: sends Text in INCR
// steps of Step bytes, each Delay after it is asked for, announcing Announced bytes (Text's size
// unless set), Text over and over up to Total bytes when that is set; or sets Text as one
// property; or names a property in its answer that it never sets.
struct TOwnerPlan {
    enum TMode { InSteps, Whole, PropertyNeverSet } Mode = InSteps;
    std::string Text;
    size_t Step = 7;
    std::chrono::milliseconds Delay{0};
    long Announced = -1;
    size_t Total = 0;
};

// The owner on a connection and thread of its own. It watches the requestor's window, counting
// the pieces it is asked for and the bytes it sends, and noticing when the window goes.
class TFakeOwner {
public:
    explicit TFakeOwner(TOwnerPlan P) : Plan(std::move(P)) {
        D = XOpenDisplay(nullptr);
        if (!D) return;
        W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
        Clipboard = XInternAtom(D, "CLIPBOARD", False);
        Utf8 = XInternAtom(D, "UTF8_STRING", False);
        Incr = XInternAtom(D, "INCR", False);
        XSetSelectionOwner(D, Clipboard, W, CurrentTime);
        XSync(D, False);
        Owner = XGetSelectionOwner(D, Clipboard) == W;
        Thread = std::thread([this] { Serve(); });
    }
    ~TFakeOwner() {
        Stop = true;
        if (Thread.joinable()) Thread.join();
        if (D) XCloseDisplay(D);
    }
    bool Owns() const { return Owner; }
    // Requests for a piece: deletions of the property, the announcement's among them.
    int Asked() const { return AskedCount; }
    size_t SentBytes() const { return SentTotal; }
    bool RequestorGone() const { return Gone; }

private:
    using TClock = std::chrono::steady_clock;
    void Serve() {
        while (!Stop) {
            while (XPending(D)) {
                XEvent E;
                XNextEvent(D, &E);
                Handle(E);
            }
            if (Due && TClock::now() >= *Due) {
                Due.reset();
                SendPiece();
            }
            pollfd P{ConnectionNumber(D), POLLIN, 0};
            poll(&P, 1, 5);
        }
    }
    void Handle(const XEvent& E) {
        if (E.type == SelectionRequest) {
            const XSelectionRequestEvent& R = E.xselectionrequest;
            XEvent N{};
            N.xselection = XSelectionEvent{SelectionNotify, 0, True, D, R.requestor, R.selection, R.target, 0, R.time};
            if (R.target == Utf8) {
                N.xselection.property = R.property;
                Requestor = R.requestor;
                Property = R.property;
                XSelectInput(D, R.requestor, PropertyChangeMask | StructureNotifyMask);
                if (Plan.Mode == TOwnerPlan::InSteps) {
                    const long Size = Plan.Announced >= 0 ? Plan.Announced : long(Plan.Text.size());
                    XChangeProperty(D, R.requestor, R.property, Incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&Size), 1);
                    Sending = true;
                } else if (Plan.Mode == TOwnerPlan::Whole) {
                    XChangeProperty(D, R.requestor, R.property, Utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(Plan.Text.data()), int(Plan.Text.size()));
                    SentTotal += Plan.Text.size();
                }
            }
            XSendEvent(D, R.requestor, False, NoEventMask, &N);
            XFlush(D);
        } else if (E.type == PropertyNotify && E.xproperty.window == Requestor && E.xproperty.atom == Property &&
                   E.xproperty.state == PropertyDelete) {
            ++AskedCount;
            if (Sending) Due = TClock::now() + Plan.Delay;
        } else if (E.type == DestroyNotify && E.xdestroywindow.window == Requestor) {
            Gone = true;
            Sending = false;
            Due.reset();
        }
    }
    void SendPiece() {
        const size_t At = Sent % Plan.Text.size();
        const size_t N = std::min({Plan.Step, Plan.Text.size() - At, std::max(Plan.Total, Plan.Text.size()) - Sent});
        XChangeProperty(D, Requestor, Property, Utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Plan.Text.data() + At), int(N));
        Sent += N;
        SentTotal += N;
        Sending = N != 0;
        XFlush(D);
    }

    TOwnerPlan Plan;
    ::Display* D = nullptr;
    Window W = 0, Requestor = 0;
    Atom Clipboard = 0, Utf8 = 0, Incr = 0, Property = 0;
    size_t Sent = 0;
    bool Sending = false, Owner = false;
    std::optional<TClock::time_point> Due;
    std::atomic<int> AskedCount{0};
    std::atomic<size_t> SentTotal{0};
    std::atomic<bool> Gone{false};
    // Written by the test's thread while Serve reads it, hence atomic. The other members are set
    // before the thread starts or are used by Serve alone from then on.
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

class X11ClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY")) Opened = Windows::UseX11Display();
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        ASSERT_TRUE(Opened) << "DISPLAY is set but the X server cannot be opened";
        if (!X11Test::Have("xclip")) GTEST_SKIP() << "xclip not installed";
        // The whole-paste deadline generous, so that a loaded machine never meets it; the tests of
        // the limits set their own.
        Windows::SetPasteLimits({Limits.MaxBytes, Limits.AnswerMs, 30000});
        Dpy = Windows::X11Connection();
        F = std::make_unique<TForm>(nullptr);
        F->SetCaption("Clipboard test form");
        F->SetBounds(40, 30, 360, 160);
        E = MakeEdit(F.get(), 20);
        Pw = MakeEdit(F.get(), 60);
        Pw->SetPasswordChar('*');
        Pw->SetText("secret");
        F->Show();
        Settle();
    }
    void TearDown() override {
        F.reset();
        Windows::EmptyClipboard();
        Windows::SetPasteLimits(Limits);
    }

    // Pastes over a selected "keep me" from the owner; what the edit holds afterwards.
    std::string PasteOverSelection(TFakeOwner& Owner) {
        EXPECT_TRUE(Owner.Owns());
        Settle();  // as a user's keystroke would, between one paste and the next
        E->SetText("keep me");
        E->SelectAll();
        E->PasteFromClipboard();
        return E->Text();
    }

    static OrvixEdit::TOrvixEdit* MakeEdit(TForm* Form, int32_t Top) {
        auto* Edit = new OrvixEdit::TOrvixEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(20, Top, 300, 24);
        // Zero lifts the length limit, as in VCL edits, so that the 1 MiB paste is not cut short.
        Edit->SetMaxLength(0);
        return Edit;
    }
    Atom Selection(const char* Name) const { return XInternAtom(Dpy, Name, False); }

    // What another client gets converting Sel to Target; "<failed>" when it got nothing.
    std::string OtherClientReads(const std::string& Sel, const std::string& Target) {
        const std::string Out = X11Test::TempPath("out");
        TChild Reader("xclip -o -selection " + Sel + " -t " + Target + " > " + Out + " 2>/dev/null");
        const int Code = Reader.Wait();
        const std::string Got = X11Test::ReadFile(Out);
        std::remove(Out.c_str());
        return Code == 0 ? Got : "<failed>";
    }
    // Another client takes Sel with Bytes, served as Target; false when it did not get it in time.
    bool OtherClientOwns(std::unique_ptr<TChild>& Owner, const std::string& Sel, const std::string& Target,
                         const std::string& Bytes) {
        const std::string In = X11Test::TempPath("in_" + Sel);
        X11Test::WriteFile(In, Bytes);
        const Atom Name = Selection(Sel == "primary" ? "PRIMARY" : "CLIPBOARD");
        // A client killed a moment ago may still own it until the server sees it gone, and the next
        // client can be given the same window id: first let no other client own it.
        Settle([&] {
            const Window W = XGetSelectionOwner(Dpy, Name);
            return W == 0 || W == Windows::X11SelectionWindow();
        });
        const Window Before = XGetSelectionOwner(Dpy, Name);
        Owner = std::make_unique<TChild>("exec xclip -quiet -i -selection " + Sel + " -t " + Target + " " + In +
                                         " >/dev/null 2>&1");
        const bool Owned = Settle([&] {
            const Window W = XGetSelectionOwner(Dpy, Name);
            return W != 0 && W != Before && W != Windows::X11SelectionWindow();
        });
        std::remove(In.c_str());  // xclip has read it by the time it owns the selection
        return Owned;
    }

    static inline bool Opened = false;
    const Windows::TPasteLimits Limits = Windows::GetPasteLimits();
    ::Display* Dpy = nullptr;
    std::unique_ptr<TForm> F;
    OrvixEdit::TOrvixEdit* E = nullptr;
    OrvixEdit::TOrvixEdit* Pw = nullptr;
};

TEST_F(X11ClipboardTest, CopiedTextReachesOtherClientsInEachForm) {
    const struct {
        const char* Name;
        // The Latin-1 literal is split before "e", since "\xDFe" would be read as a single hex
        // escape. The euro sign does not exist in Latin-1 and is expected as "?".
        std::string Text, Target, Expected;
    } Cases[] = {
        {"UTF-8", Utf8Text, "UTF8_STRING", Utf8Text},
        {"TEXT answers UTF-8", Utf8Text, "TEXT", Utf8Text},
        {"STRING is Latin-1", "Grüße €", "STRING", "Gr\xFC\xDF" "e ?"},
        {"1 MiB in INCR steps", Big(), "UTF8_STRING", Big()},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        E->SetText(C.Text);
        E->SelectAll();
        E->CopyToClipboard();
        EXPECT_EQ(XGetSelectionOwner(Dpy, Selection("CLIPBOARD")), Windows::X11SelectionWindow());
        const std::string Got = OtherClientReads("clipboard", C.Target);
        EXPECT_EQ(Got.size(), C.Expected.size());
        // Compared as a bool so that a mismatch prints 40 bytes instead of two texts of a
        // megabyte.
        EXPECT_TRUE(Got == C.Expected) << "first bytes: " << Got.substr(0, 40);
    }
    // The list of targets names every form it serves.
    const std::string Targets = OtherClientReads("clipboard", "TARGETS");
    for (const char* T : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT", "STRING"})
        EXPECT_NE(Targets.find(T), std::string::npos) << T << " missing from: " << Targets;
}

TEST_F(X11ClipboardTest, PasteTakesOtherClientsText) {
    const struct {
        const char* Name;
        std::string Bytes, Target, Expected;
    } Cases[] = {
        {"UTF-8", Utf8Text, "UTF8_STRING", Utf8Text},
        {"an owner with STRING only", "Gr\xFC\xDF" "e", "STRING", "Grüße"},
        {"1 MiB", Big(), "UTF8_STRING", Big()},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Declared inside the loop so that each case has an owner of its own.
        std::unique_ptr<TChild> Owner;
        ASSERT_TRUE(OtherClientOwns(Owner, "clipboard", C.Target, C.Bytes));
        // Cleared first, so text left by the previous case cannot pass for the pasted one.
        E->SetText("");
        E->PasteFromClipboard();
        EXPECT_EQ(E->Text().size(), C.Expected.size());
        EXPECT_TRUE(E->Text() == C.Expected) << "first bytes: " << E->Text().substr(0, 40);
    }
}

TEST_F(X11ClipboardTest, OwnershipOutlivesTheWindowThatCopied) {
    auto Other = std::make_unique<TForm>(nullptr);
    Other->SetBounds(100, 220, 300, 80);
    auto* Source = MakeEdit(Other.get(), 10);
    Other->Show();
    Settle();
    Source->SetText("copied, then the window went");
    Source->SelectAll();
    Source->CopyToClipboard();
    // The form and its edit go while their text is still on offer, so the read below has to be
    // answered without either.
    Other.reset();
    Settle();
    EXPECT_EQ(OtherClientReads("clipboard", "UTF8_STRING"), "copied, then the window went");
}

TEST_F(X11ClipboardTest, PasswordEditPutsNothingOnEitherSelection) {
    std::unique_ptr<TChild> Clip, Primary;
    ASSERT_TRUE(OtherClientOwns(Clip, "clipboard", "UTF8_STRING", "theirs"));
    ASSERT_TRUE(OtherClientOwns(Primary, "primary", "UTF8_STRING", "their primary"));
    // Everything is selected first; with no selection, copy and cut would have nothing to do and
    // the test would prove nothing.
    Pw->SelectAll();
    Pw->CopyToClipboard();
    Pw->CutToClipboard();
    // A mouse selection across the masked text.
    const Windows::TPoint L = Pw->ClientToScreen({2, Pw->ClientHeight() / 2});
    const Windows::TPoint R = Pw->ClientToScreen({Pw->ClientWidth() - 2, Pw->ClientHeight() / 2});
    Windows::Testing::MoveMouse(L.X, L.Y);
    Windows::Testing::MouseDown();
    Windows::Testing::MoveMouse(R.X, R.Y);
    Windows::Testing::MouseUp();
    Settle();
    // The cut must also leave the text in place, not just keep it off the clipboard.
    EXPECT_EQ(Pw->Text(), "secret");
    EXPECT_EQ(OtherClientReads("clipboard", "UTF8_STRING"), "theirs");
    EXPECT_EQ(OtherClientReads("primary", "UTF8_STRING"), "their primary");
}

TEST_F(X11ClipboardTest, MouseSelectionIsThePrimarySelectionAndTheMiddleButtonPastesIt) {
    E->SetText("pick these words");
    Settle();
    const Windows::TPoint L = E->ClientToScreen({2, E->ClientHeight() / 2});
    const Windows::TPoint R = E->ClientToScreen({E->ClientWidth() - 2, E->ClientHeight() / 2});
    Windows::Testing::MoveMouse(L.X, L.Y);
    Windows::Testing::MouseDown();
    Windows::Testing::MoveMouse(R.X, R.Y);
    Windows::Testing::MouseUp();
    Settle();
    // Stops here on failure, as the reads below mean nothing unless the drag selected the whole
    // text.
    ASSERT_EQ(E->SelText(), "pick these words");
    EXPECT_EQ(OtherClientReads("primary", "UTF8_STRING"), "pick these words");
    EXPECT_EQ(OtherClientReads("clipboard", "UTF8_STRING"), "<failed>") << "a mouse selection is not a copy";

    std::unique_ptr<TChild> Owner;
    ASSERT_TRUE(OtherClientOwns(Owner, "primary", "UTF8_STRING", "[middle]"));
    E->SetText("ab");
    Settle();
    Windows::Testing::Click(R.X, R.Y, 2);  // past the end of the text: the caret goes there
    Settle();
    EXPECT_EQ(E->Text(), "ab[middle]");
}

TEST_F(X11ClipboardTest, KeyboardSelectionIsThePrimarySelectionTooButNeverAPasswords) {
    using Windows::Testing::PressKey;
    const struct {
        const char* Name;
        std::function<void()> Select;
        const char* Primary;
    } Cases[] = {
        {"Shift+Left", [] { for (int I = 0; I < 5; ++I) PressKey(Windows::VK_LEFT, true); }, "words"},
        {"Shift+Home", [] { PressKey(Windows::VK_HOME, true); }, "pick these words"},
        {"Ctrl+Shift+Left", [] { PressKey(Windows::VK_LEFT, true, true); }, "words"},
        {"Ctrl+A", [] { PressKey('A', false, true); }, "pick these words"},
        {"Shift+End from the start", [] {
             PressKey(Windows::VK_HOME);
             PressKey(Windows::VK_RIGHT, true, true);
             PressKey(Windows::VK_END, true);
         }, "pick these words"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TChild> Owner;
        ASSERT_TRUE(OtherClientOwns(Owner, "primary", "UTF8_STRING", "theirs"));
        E->SetText("pick these words");
        E->SetFocus();
        E->SetSelStart(16);  // the caret at the end
        Settle();
        C.Select();
        Settle();
        EXPECT_EQ(OtherClientReads("primary", "UTF8_STRING"), C.Primary);
        EXPECT_EQ(XGetSelectionOwner(Dpy, Selection("PRIMARY")), Windows::X11SelectionWindow());
    }
    // The same keys in a password edit leave the other client's text where it is.
    std::unique_ptr<TChild> Owner;
    ASSERT_TRUE(OtherClientOwns(Owner, "primary", "UTF8_STRING", "their primary"));
    Pw->SetFocus();
    PressKey('A', false, true);
    PressKey(Windows::VK_HOME, true);
    Settle();
    EXPECT_EQ(OtherClientReads("primary", "UTF8_STRING"), "their primary");
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersCostsABoundedWaitAndNoText) {
    // A client that takes the clipboard and then never reads its events.
    ::Display* Silent = XOpenDisplay(nullptr);
    ASSERT_NE(Silent, nullptr);
    const Window W = XCreateSimpleWindow(Silent, DefaultRootWindow(Silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(Silent, XInternAtom(Silent, "CLIPBOARD", False), W, CurrentTime);
    // Pushes the buffered requests to the server, so the silent client really owns the clipboard
    // before the paste asks for it.
    XSync(Silent, False);
    E->SetText("keep me");
    // The paste would replace this selection, so the check on the text shows that a failed paste
    // deletes nothing.
    E->SelectAll();
    const auto Start = std::chrono::steady_clock::now();
    E->PasteFromClipboard();
    const auto Took = std::chrono::steady_clock::now() - Start;
    EXPECT_LT(Took, std::chrono::seconds(5)) << "the paste waited as if for ever";
    EXPECT_EQ(E->Text(), "keep me") << "the selected text was replaced by nothing";
    // Closing the connection destroys its window and so gives up the clipboard.
    XCloseDisplay(Silent);
    Settle();
}

TEST_F(X11ClipboardTest, PasteReadsManySmallStepsAndKeepsTheSelectionWhenTheAnswerIsMissing) {
    std::string Long;
    while (Long.size() < 5000) Long += Utf8Text;  // 7-byte steps cut its characters apart
    const struct {
        const char* Name;
        TOwnerPlan::TMode Mode;
        std::string Expected;
    } Cases[] = {
        {"INCR in 7-byte steps", TOwnerPlan::InSteps, Long},
        {"an answer naming a property never set", TOwnerPlan::PropertyNeverSet, "keep me"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakeOwner Owner({C.Mode, Long});
        const std::string Got = PasteOverSelection(Owner);
        EXPECT_TRUE(Got == C.Expected) << "got " << Got.size() << " bytes: " << Got.substr(0, 40);
    }
}

// Bytes in UTF8_STRING are taken as text only, by the rule text set from a string follows: up to
// a NUL, and what is no UTF-8 becomes U+FFFD, in one piece or in INCR steps that cut it apart; of
// that text a paste brings the first line.
TEST_F(X11ClipboardTest, PastedBytesReadAsTheTextTheSameBytesSetWould) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    const std::string Png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20);
    const std::string Binary = "x\x9C\xED\xC1\x01\x7F\xF4\x90\x80\x80 ok \xE2\x82";
    const struct {
        const char* Name;
        TOwnerPlan Plan;
        std::string Expected;
    } Cases[] = {
        {"a NUL inside", {TOwnerPlan::Whole, std::string("before\0after", 12)}, "before"},
        {"a NUL inside, in steps", {TOwnerPlan::InSteps, std::string("before\0after", 12), 4}, "before"},
        {"PNG bytes", {TOwnerPlan::Whole, Png}, R + "PNG"},
        {"bytes that are no UTF-8", {TOwnerPlan::Whole, Binary}, "x" + R + R + R + "\x01\x7F" + R + R + R + R + " ok " + R},
        {"bytes that are no UTF-8, in steps", {TOwnerPlan::InSteps, Binary, 3}, "x" + R + R + R + "\x01\x7F" + R + R + R + R + " ok " + R},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakeOwner Owner(C.Plan);
        const std::string Pasted = PasteOverSelection(Owner);
        EXPECT_EQ(Pasted, C.Expected);
        E->SetText(C.Plan.Text);
        EXPECT_EQ(E->Text().substr(0, E->Text().find_first_of("\r\n")), Pasted) << "the same bytes set";
    }
}

// An owner whose text does not all come in time costs one bounded wait, pastes nothing (the
// selection stays), and is told nothing more: the window it was sending to is gone. The deadlines
// are the test's own, short; the wall-clock bound is only there to catch a wait without end.
TEST_F(X11ClipboardTest, AnOwnerTooSlowToFinishCostsOneBoundedWaitAndNoText) {
    Windows::SetPasteLimits({Limits.MaxBytes, 200, 500});
    // Pasted whole, either would take 6 s or more.
    const struct {
        const char* Name;
        TOwnerPlan Plan;
    } Cases[] = {
        {"each piece later than the answer time",
         {TOwnerPlan::InSteps, std::string(7 * 15, 'z'), 7, std::chrono::milliseconds(400)}},
        {"each piece in time, the whole never",
         {TOwnerPlan::InSteps, std::string(7 * 300, 'z'), 7, std::chrono::milliseconds(20)}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakeOwner Owner(C.Plan);
        const auto Start = std::chrono::steady_clock::now();
        const std::string Got = PasteOverSelection(Owner);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5)) << "the paste waited without end";
        EXPECT_TRUE(Got == "keep me") << "pasted " << Got.size() << " bytes of a transfer never finished";
        EXPECT_EQ(E->SelText(), "keep me");
        EXPECT_TRUE(Settle([&] { return Owner.RequestorGone(); })) << "the owner may still be asked for more";
        EXPECT_LT(Owner.SentBytes(), C.Plan.Text.size());
    }
}

// More than the limit is refused whole, reading at most one piece past it; exactly the limit
// pastes.
TEST_F(X11ClipboardTest, AnOwnerOfferingMoreThanTheLimitGivesNoTextAndIsAskedForNoMore) {
    constexpr size_t Limit = 64 * 1024, Step = 16 * 1024;
    Windows::SetPasteLimits({Limit, 1000, 5000});
    const std::string Block(Step, 'b'), Full(Limit, 'f');
    const struct {
        const char* Name;
        TOwnerPlan Plan;
        int MostAsked;
        std::string Expected;
    } Cases[] = {
        {"INCR announcing 1 GiB", {TOwnerPlan::InSteps, Block, Step, {}, 1L << 30, 4 << 20}, 0, "keep me"},
        {"INCR announcing little, sending 4 MiB", {TOwnerPlan::InSteps, Block, Step, {}, 100, 4 << 20},
         int(Limit / Step) + 1, "keep me"},
        {"one property past the limit", {TOwnerPlan::Whole, Full + "!"}, 0, "keep me"},
        {"exactly the limit, in steps", {TOwnerPlan::InSteps, Full, Step}, int(Limit / Step) + 2, Full},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakeOwner Owner(C.Plan);
        const std::string Got = PasteOverSelection(Owner);
        EXPECT_TRUE(Got == C.Expected) << "got " << Got.size() << " bytes";
        EXPECT_TRUE(Settle([&] { return Owner.RequestorGone(); }));
        EXPECT_LE(Owner.Asked(), C.MostAsked);
        EXPECT_LE(Owner.SentBytes(), Limit + Step) << "read on past the limit";
    }
}

}  // namespace
