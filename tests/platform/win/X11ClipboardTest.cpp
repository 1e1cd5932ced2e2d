// The clipboard and the primary selection between our edits and other X programs (xclip), under
// a real X server: both directions, UTF-8, Latin-1 STRING, a 1 MiB text (which goes in INCR
// steps), ownership that outlives the copying window, password edits that give nothing, and an
// owner that never answers. Skipped without $DISPLAY or xclip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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


// An owner of CLIPBOARD on a connection and thread of its own that answers UTF8_STRING in INCR
// steps of a few bytes, or names a property in its answer that it never sets.
class TFakeOwner {
public:
    // InSteps starts an INCR transfer; PropertyNeverSet sends the same notification but stores
    // nothing, leaving the requestor to find an empty place.
    enum TMode { InSteps, PropertyNeverSet };
    // When the display cannot be opened, D stays null and no thread starts. Owns() is then false,
    // and the destructor has nothing to join or close.
    TFakeOwner(TMode Mode, std::string Text, size_t Step) : Mode(Mode), Text(std::move(Text)), Step(Step) {
        D = XOpenDisplay(nullptr);
        if (!D) return;
        W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
        Clipboard = XInternAtom(D, "CLIPBOARD", False);
        Utf8 = XInternAtom(D, "UTF8_STRING", False);
        Incr = XInternAtom(D, "INCR", False);
        XSetSelectionOwner(D, Clipboard, W, CurrentTime);
        XSync(D, False);
        // XSetSelectionOwner returns no usable result, so ownership is confirmed by asking the
        // server who holds the selection now.
        Owner = XGetSelectionOwner(D, Clipboard) == W;
        // The thread starts last: from here on only Serve uses the connection, until the
        // destructor has joined it.
        Thread = std::thread([this] { Serve(); });
    }
    ~TFakeOwner() {
        // The order matters: Serve must have ended before the display it polls is closed. It
        // notices Stop after at most one 10 ms poll once its events are handled.
        Stop = true;
        if (Thread.joinable()) Thread.join();
        if (D) XCloseDisplay(D);
    }
    bool Owns() const { return Owner; }

private:
    void Serve() {
        while (!Stop) {
            // Events that Xlib has already read into its queue no longer make the socket readable,
            // so the queue is emptied before polling. Otherwise a queued request could sit there
            // while poll waits.
            while (XPending(D)) {
                XEvent E;
                XNextEvent(D, &E);
                Handle(E);
            }
            pollfd P{ConnectionNumber(D), POLLIN, 0};
            // The timeout lets the loop look at Stop even when no event arrives.
            poll(&P, 1, 10);
        }
    }
    void Handle(const XEvent& E) {
        if (E.type == SelectionRequest) {
            const XSelectionRequestEvent& R = E.xselectionrequest;
            XEvent N{};
            // The property starts as 0, which tells the requestor that the conversion was refused.
            // Only the UTF8_STRING branch fills it in, so TARGETS, STRING and other targets are
            // turned down.
            N.xselection = XSelectionEvent{SelectionNotify, 0, True, D, R.requestor, R.selection, R.target, 0, R.time};
            if (R.target == Utf8) {
                N.xselection.property = R.property;
                if (Mode == InSteps) {
                    // Selected before the INCR property is written, because the requestor's
                    // deletion of that property is the signal for the first step. A deletion that
                    // came before the selection would go unseen and stall the transfer.
                    XSelectInput(D, R.requestor, PropertyChangeMask);
                    // Xlib takes format 32 data as an array of long, even where long has 64 bits,
                    // so the size must be a long and not a 32-bit integer.
                    const long Size = long(Text.size());
                    XChangeProperty(D, R.requestor, R.property, Incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&Size), 1);
                    Requestor = R.requestor;
                    Property = R.property;
                    // Each new request starts again from the first byte, whatever an earlier
                    // transfer had reached.
                    Sent = 0;
                    Sending = true;
                }
            }
            XSendEvent(D, R.requestor, False, NoEventMask, &N);
            XFlush(D);
        } else if (E.type == PropertyNotify && Sending && E.xproperty.window == Requestor &&
                   E.xproperty.atom == Property && E.xproperty.state == PropertyDelete) {
            // Sent never exceeds the text size, so the subtraction cannot wrap. With 5018 bytes
            // and a step of 7, there are 716 full steps, one of 6 bytes, and then one of 0.
            const size_t N = std::min(Step, Text.size() - Sent);
            XChangeProperty(D, Requestor, Property, Utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(Text.data() + Sent), int(N));
            Sent += N;
            // An empty property marks the end of an INCR transfer, so it has to be written too.
            // Clearing Sending afterwards keeps the deletion of that last property from being
            // answered.
            Sending = N != 0;
            XFlush(D);
        }
    }

    TMode Mode;
    std::string Text;
    size_t Step;
    ::Display* D = nullptr;
    Window W = 0, Requestor = 0;
    Atom Clipboard = 0, Utf8 = 0, Incr = 0, Property = 0;
    size_t Sent = 0;
    bool Sending = false, Owner = false;
    // Written by the test's thread while Serve reads it, hence atomic. The other members are set
    // before the thread starts or are used by Serve alone from then on.
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

class X11ClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The display is taken once for the whole suite; each test's SetUp then only checks the
        // outcome.
        if (std::getenv("DISPLAY")) Opened = Windows::UseX11Display();
    }
    void SetUp() override {
        // A missing display or tool skips the test, but a display that is named and cannot be
        // opened is a failure. TearDown runs after a skip as well, when F is still null.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        ASSERT_TRUE(Opened) << "DISPLAY is set but the X server cannot be opened";
        if (!X11Test::Have("xclip")) GTEST_SKIP() << "xclip not installed";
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
        // Leaves no copied text to the next test. The mouse selection test expects a clipboard
        // read to fail, which leftover text would break.
        Windows::EmptyClipboard();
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
        // The exit code tells a refused conversion from a successful one that gave empty text.
        return Code == 0 ? Got : "<failed>";
    }
    // Another client takes Sel with Bytes, served as Target; false when it did not get it in time.
    bool OtherClientOwns(std::unique_ptr<TChild>& Owner, const std::string& Sel, const std::string& Target,
                         const std::string& Bytes) {
        const std::string In = X11Test::TempPath("in_" + Sel);
        X11Test::WriteFile(In, Bytes);
        // Taken before the child starts, so that an owner already present is not mistaken for the
        // new one.
        const Window Before = XGetSelectionOwner(Dpy, Selection(Sel == "primary" ? "PRIMARY" : "CLIPBOARD"));
        // With exec, xclip replaces the shell and the child's process is xclip itself; -quiet
        // keeps it in the foreground, so the selection lasts as long as that process.
        Owner = std::make_unique<TChild>("exec xclip -quiet -i -selection " + Sel + " -t " + Target + " " + In +
                                         " >/dev/null 2>&1");
        const bool Owned = Settle([&] {
            const Window W = XGetSelectionOwner(Dpy, Selection(Sel == "primary" ? "PRIMARY" : "CLIPBOARD"));
            return W != 0 && W != Before && W != Windows::X11SelectionWindow();
        });
        std::remove(In.c_str());  // xclip has read it by the time it owns the selection
        return Owned;
    }

    static inline bool Opened = false;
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
    // Grows to 193 copies of 26 bytes, 5018 in all. As 26 is no multiple of 7, the cuts fall at
    // different places from copy to copy.
    std::string Long;
    while (Long.size() < 5000) Long += Utf8Text;  // 7-byte steps cut its characters apart
    const struct {
        const char* Name;
        TFakeOwner::TMode Mode;
        std::string Expected;
    } Cases[] = {
        {"INCR in 7-byte steps", TFakeOwner::InSteps, Long},
        {"an answer naming a property never set", TFakeOwner::PropertyNeverSet, "keep me"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Lives for one case: its destructor joins the thread and drops the selection before the
        // next owner is made.
        TFakeOwner Owner(C.Mode, Long, 7);
        ASSERT_TRUE(Owner.Owns());
        Settle();  // as a user's keystroke would, between one paste and the next
        E->SetText("keep me");
        E->SelectAll();
        E->PasteFromClipboard();
        EXPECT_TRUE(E->Text() == C.Expected) << "got " << E->Text().size() << " bytes: " << E->Text().substr(0, 40);
    }
}

}  // namespace
