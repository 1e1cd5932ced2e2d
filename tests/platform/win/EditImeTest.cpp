// Input methods in the native edit, headless: a framework's composition and results delivered
// through the input context as WM_IME_* messages, read back from the control's text, its
// notifications and its pixels.
//
// Sections: fixture · composing and committing · what ends a composition · limits and styles ·
// drawing · where the candidate list goes · windows that are no edit · the input context.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Edit_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/Imm.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

// ---- fixture ----
// Every glyph but the space is a box 7 wide and 10 high on an 8-pixel advance; lines are 12 high.
constexpr int32_t Adv = 8;
constexpr int32_t EditX = 10, EditY = 10, ParentX = 100, ParentY = 100;
constexpr WORD EditId = 7;
const std::vector<uint8_t> Input2{ATTR_INPUT, ATTR_INPUT};

// A test's look at each message the edit gets, before the edit handles it.
std::function<void(HWND, UINT)> EditHook;

// The edit's own messages go into the log too, then on to the edit.
LRESULT RecordingEdit(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    Log.push_back(TEntry{Wnd, Msg, WParam, LParam});
    if (EditHook) EditHook(Wnd, Msg);
    return detail::EditWndProc(Wnd, Msg, WParam, LParam);
}

class EditImeTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(detail::RegisterEditClass());
        Testing::RegisterFixedFont("ImeBoxes", Adv, 10, 2);
        LOGFONT L{};
        L.lfHeight = -10;
        std::strcpy(L.lfFaceName, "ImeBoxes");
        Font = CreateFontIndirect(&L);
        Testing::ImeCommitsOnFocusLoss(true);
    }
    void TearDown() override {
        EditHook = nullptr;
        Testing::ImeCompose("");
        Testing::ImeCommitsOnFocusLoss(true);
        for (HWND W : Made) DestroyWindow(W);
        Made.clear();
        Testing::ProcessPending();
        DeleteObject(Font);
        UserTest::TearDown();
    }

    // A focused edit of 200 × 20 at (10, 10) on a popup parent, holding Text with the caret at its end.
    void Make(DWORD Style = 0, const char* Text = "") {
        Parent = Top(TRect{ParentX, ParentY, ParentX + 300, ParentY + 100}, WS_VISIBLE | WS_POPUP);
        Edit = CreateWindowEx(0, "EDIT", Text, WS_CHILD | WS_VISIBLE | Style, EditX, EditY, 200, 20, Parent,
                              reinterpret_cast<HANDLE>(intptr_t(EditId)), nullptr, nullptr);
        SetWindowLongPtr(Edit, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&RecordingEdit));
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
        SendMessage(Edit, EM_SETSEL, WPARAM(-2), LPARAM(-1));
        SetFocus(Edit);
        Testing::ProcessPending();
        Log.clear();
    }

    std::string Text() const { return GetWindowTextString(Edit); }
    size_t Changes() const {
        size_t N = 0;
        for (const TEntry& E : Log)
            N += E.Wnd == Parent && E.Msg == WM_COMMAND && HIWORD(E.WParam) == EN_CHANGE && LOWORD(E.WParam) == EditId;
        return N;
    }
    // What the edit shows as being composed; "" when nothing.
    std::string Composing() const {
        const detail::TEditComposition* C = detail::EditComposition(Edit);
        return C ? C->Text : "";
    }
    TScreenImage Shot() const {
        Testing::ProcessPending();
        return CaptureWindow(Edit);
    }
    // Per character cell from client x 0, along row Y: 'X' where the cell's middle is Ink, '.' not.
    static std::string Cells(const TScreenImage& Img, int Count, uint32_t Ink, int32_t Y = 5) {
        std::string S;
        for (int K = 0; K < Count; ++K) S += Img.At(K * Adv + 3, Y) == Ink ? 'X' : '.';
        return S;
    }

    HFONT Font = nullptr;
    HWND Parent = nullptr, Edit = nullptr;
};

// ---- composing and committing ----
TEST_F(EditImeTest, ACompositionIsNoPartOfTheTextUntilItsResultComesAsOneChange) {
    Make(0, "ab");
    Testing::ImeCompose("n");
    Testing::ImeCompose("ni", Input2);
    Testing::ProcessPending();
    EXPECT_EQ(Composing(), "ni");
    EXPECT_EQ(Text(), "ab") << "WM_GETTEXT never sees the composition";
    EXPECT_EQ(SendMessage(Edit, WM_GETTEXTLENGTH, 0, 0), 2);
    EXPECT_EQ(Changes(), 0u) << "composing is no change";
    EXPECT_FALSE(SendMessage(Edit, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Got(Edit, {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION}));

    Testing::ImeCommit("你");
    Testing::ProcessPending();
    EXPECT_EQ(Text(), "ab你");
    EXPECT_EQ(Composing(), "");
    EXPECT_EQ(Changes(), 1u) << "the commit is one change";
    EXPECT_EQ(Got(Edit, {WM_IME_ENDCOMPOSITION, WM_CHAR}), (std::vector<UINT>{WM_IME_ENDCOMPOSITION}))
        << "the result is taken whole, not as characters";
    DWORD S = 0, E = 0;
    SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    EXPECT_EQ(S, 5u);
    EXPECT_EQ(E, 5u);
}

// The composition is drawn with the line; whoever asks for the text meanwhile, from any message
// the edit or its parent gets while it paints and tells the framework where the caret is, gets
// the text without it.
TEST_F(EditImeTest, NothingTheEditSendsWhilePaintingSeesTheComposition) {
    Make(0, "abcd");
    SendMessage(Edit, EM_SETSEL, 1, 3);
    std::vector<std::string> Seen;
    bool Looking = false;  // reading the text sends WM_GETTEXT, which comes here too
    const auto Look = [&](HWND, UINT) {
        if (Looking) return;
        Looking = true;
        Seen.push_back(Text());
        Looking = false;
    };
    EditHook = Look;
    Hook = [&](HWND W, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (W == Parent) Look(W, M);
        return std::nullopt;
    };
    for (const char* Step : {"x", "xy", "xyz"}) {
        Testing::ImeCompose(Step);
        InvalidateRect(Edit, nullptr, TRUE);
        UpdateWindow(Edit);
    }
    ASSERT_FALSE(Seen.empty());
    for (const std::string& T : Seen) EXPECT_EQ(T, "abcd");
    EXPECT_NE(Last(Edit, WM_IME_NOTIFY), nullptr) << "the framework was told where the caret is";
    Hook = nullptr;
    EditHook = nullptr;
    DWORD S = 0, E = 0;
    SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    EXPECT_EQ(S, 1u);
    EXPECT_EQ(E, 3u) << "the selection is as it was";
}

TEST_F(EditImeTest, EachCommitIsOneStepOfUndoApartFromTheTypingBeforeIt) {
    Make();
    Testing::TypeText("x");
    Testing::ProcessPending();
    Testing::ImeCompose("nihao");
    Testing::ImeCommit("你好");
    Testing::ProcessPending();
    ASSERT_EQ(Text(), "x你好");
    SendMessage(Edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "x") << "the commit goes back whole, the typing stays";
    SendMessage(Edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "x你好") << "and comes back whole";
}

TEST_F(EditImeTest, ACommitReplacesTheSelectionWhichStaysWhileComposing) {
    Make(0, "abcd");
    SendMessage(Edit, EM_SETSEL, 1, 3);
    Testing::ImeCompose("z");
    Testing::ProcessPending();
    EXPECT_EQ(Text(), "abcd");
    const TScreenImage Img = Shot();
    EXPECT_EQ(Cells(Img, 4, Black), "XXX.") << "shown: a, the composition in place of bc, d";
    Testing::ImeCommit("Z");
    EXPECT_EQ(Text(), "aZd");
}

// ---- what ends a composition ----
TEST_F(EditImeTest, EscapeCancelsOnlyTheComposition) {
    Make(0, "abcd");
    SendMessage(Edit, EM_SETSEL, 1, 3);
    Testing::ImeCompose("zz");
    Testing::PressKey(VK_ESCAPE);
    Testing::ProcessPending();
    EXPECT_EQ(Composing(), "");
    EXPECT_EQ(Text(), "abcd") << "the selection the composition covered is still there";
    DWORD S = 0, E = 0;
    SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    EXPECT_EQ(S, 1u);
    EXPECT_EQ(E, 3u);
    const TEntry* Key = Last(Edit, WM_KEYDOWN);
    ASSERT_NE(Key, nullptr);
    EXPECT_EQ(Key->WParam, WPARAM(VK_PROCESSKEY)) << "the window never sees this Escape";

    Log.clear();
    Testing::PressKey(VK_ESCAPE);
    Testing::ProcessPending();
    Key = Last(Edit, WM_KEYDOWN);
    ASSERT_NE(Key, nullptr);
    EXPECT_EQ(Key->WParam, WPARAM(VK_ESCAPE)) << "with nothing composed Escape is Escape";
}

TEST_F(EditImeTest, LosingTheFocusCommitsOrDropsAsTheFrameworkSays) {
    struct TCase {
        bool Commits;
        const char* Text;
        size_t Changes;
    };
    for (const TCase& C : {TCase{true, "abni", 1}, TCase{false, "ab", 0}}) {
        SCOPED_TRACE(C.Commits ? "commits" : "drops");
        Make(0, "ab");
        Testing::ImeCommitsOnFocusLoss(C.Commits);
        // The text is settled before the edit hears it lost the focus: whoever reads it there
        // (a data-aware control writing its field) reads it whole.
        std::string AtKill = "(no EN_KILLFOCUS)";
        Hook = [&](HWND W, UINT M, WPARAM WParam, LPARAM) -> std::optional<LRESULT> {
            if (W == Parent && M == WM_COMMAND && HIWORD(WParam) == EN_KILLFOCUS) AtKill = Text();
            return std::nullopt;
        };
        Testing::ImeCompose("ni");
        SetFocus(Parent);
        Testing::ProcessPending();
        EXPECT_EQ(AtKill, C.Text);
        EXPECT_EQ(Text(), C.Text);
        EXPECT_EQ(Composing(), "");
        EXPECT_EQ(Changes(), C.Changes);
        Hook = nullptr;
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditImeTest, ClosingTheContextCompletesTheComposition) {
    Make(0, "ab");
    Testing::ImeCompose("ni");
    const HIMC Imc = ImmGetContext(Edit);
    ASSERT_NE(Imc, nullptr);
    EXPECT_TRUE(ImmSetOpenStatus(Imc, FALSE));
    ImmReleaseContext(Edit, Imc);
    EXPECT_EQ(Text(), "abni") << "nothing typed goes missing when the framework is closed";
    Testing::ImeCompose("x");
    EXPECT_EQ(Composing(), "") << "a closed context takes no composition";
    const TEntry* N = Last(Edit, WM_IME_NOTIFY);
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->WParam, IMN_SETOPENSTATUS);
}

TEST_F(EditImeTest, NotifyCompletesOrCancels) {
    struct TCase {
        DWORD Value;
        const char* Text;
    };
    for (const TCase& C : {TCase{CPS_COMPLETE, "abni"}, TCase{CPS_CANCEL, "ab"}}) {
        Make(0, "ab");
        Testing::ImeCompose("ni");
        const HIMC Imc = ImmGetContext(Edit);
        EXPECT_TRUE(ImmNotifyIME(Imc, NI_COMPOSITIONSTR, 0, C.Value));
        EXPECT_EQ(Text(), C.Text);
        EXPECT_EQ(Composing(), "");
        DestroyWindow(Parent);
        Made.clear();
    }
}

// ---- limits and styles ----
TEST_F(EditImeTest, TheLimitCutsTheCommitWithABeepAndEnMaxtext) {
    Make(0, "ab");
    SendMessage(Edit, EM_LIMITTEXT, 7, 0);
    const size_t Beeps = Testing::Beeps();
    Testing::ImeCompose("nihao");
    EXPECT_EQ(Text(), "ab") << "the limit counts only what is committed";
    Testing::ImeCommit("你好");  // 6 bytes where 5 are left: the second character does not fit
    EXPECT_EQ(Text(), "ab你");
    EXPECT_EQ(Testing::Beeps(), Beeps + 1) << "what did not fit is not dropped without a sound";
    EXPECT_NE(Last(Parent, WM_COMMAND), nullptr);
    bool MaxText = false;
    for (const TEntry& E : Log) MaxText |= E.Wnd == Parent && E.Msg == WM_COMMAND && HIWORD(E.WParam) == EN_MAXTEXT;
    EXPECT_TRUE(MaxText);
}

// A result is typing: the control characters in it (line breaks, Tab) insert nothing, in a
// multi-line edit too; one of nothing else leaves the selection as it was.
TEST_F(EditImeTest, ACommitTakesNoControlCharacters) {
    struct TCase {
        DWORD Style;
        const char* Result;
        const char* Text;
    };
    for (const TCase& C : {TCase{0, "x\r\ny", "axyc"}, TCase{ES_MULTILINE, "x\r\ny", "axyc"},
                           TCase{0, "\t\x01z\x7f", "azc"}, TCase{0, "\r\n", "abc"}}) {
        SCOPED_TRACE(C.Result);
        Make(C.Style, "abc");
        SendMessage(Edit, EM_SETSEL, 1, 2);
        Testing::ImeCompose("n");
        Testing::ImeCommit(C.Result);
        EXPECT_EQ(Text(), C.Text);
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditImeTest, PasswordAndReadOnlyEditsTakeNoComposition) {
    struct TCase {
        DWORD Style;
        const char* Name;
        bool HasContext;
    };
    for (const TCase& C : {TCase{ES_PASSWORD, "password", false}, TCase{ES_READONLY, "read-only", true}}) {
        SCOPED_TRACE(C.Name);
        Make(C.Style, "ab");
        EXPECT_EQ(ImmGetContext(Edit) != nullptr, C.HasContext);
        const size_t Beeps = Testing::Beeps();
        Testing::ImeCompose("ni");
        Testing::ProcessPending();
        EXPECT_EQ(Composing(), "");
        Testing::ImeCommit("你");
        EXPECT_EQ(Text(), "ab");
        EXPECT_EQ(Testing::Beeps(), Beeps + (C.HasContext ? 1 : 0)) << "a refused commit sounds";
        DestroyWindow(Parent);
        Made.clear();
    }
    Make(0, "ab");
    SendMessage(Edit, EM_SETPASSWORDCHAR, '*', 0);
    EXPECT_EQ(ImmGetContext(Edit), nullptr) << "a password char set later turns input methods off";
    Testing::TypeText("c");
    Testing::ProcessPending();
    EXPECT_EQ(Text(), "abc") << "keys go straight in";
    SendMessage(Edit, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_NE(ImmGetContext(Edit), nullptr) << "and on again without one";
}

// ---- drawing ----
TEST_F(EditImeTest, TheCompositionIsDrawnAtTheCaretUnderlinedItsTargetClauseHighlighted) {
    Make(0, "ab");
    // Four characters: two being input, two the clause being converted; the cursor after the first.
    Testing::ImeCompose("wxyz", {ATTR_INPUT, ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED}, 1);
    const TScreenImage Img = Shot();
    EXPECT_EQ(Cells(Img, 7, Black), "XXXX...") << "the text, then the composition in the text colour";
    std::string Highlit;
    for (int K = 0; K < 7; ++K) Highlit += Img.At(K * Adv + 7, 5) == Navy ? 'X' : '.';
    EXPECT_EQ(Highlit, "....XX.") << "the target clause on the highlight";
    EXPECT_EQ(Img.At(4 * Adv + 3, 5), White) << "in the highlight's text colour";
    // Underlines along the line's last two rows: one pixel under the input, two under the target.
    EXPECT_EQ(Cells(Img, 7, Black, 11), "..XXXX.");
    EXPECT_EQ(Cells(Img, 7, Black, 10), "....XX.");
    // The caret where the framework put it: after the composition's first character.
    EXPECT_EQ(Img.At(3 * Adv, 11), Black);
    EXPECT_EQ(Img.At(3 * Adv, 5), Black);
}

// ---- where the candidate list goes ----
TEST_F(EditImeTest, TheCandidateListIsToldTheCaretsScreenRectangle) {
    Make(0, "abc");
    Testing::ImeCompose("n");
    Shot();
    const TRect R = Testing::ImeCursorLocation();
    EXPECT_EQ(R.Left, ParentX + EditX + 4 * Adv) << "after the composition's cursor";
    EXPECT_EQ(R.Top, ParentY + EditY);
    EXPECT_EQ(R.Height(), 12) << "the line's height: the list opens below it";
    SetWindowPos(Parent, nullptr, ParentX + 50, ParentY + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Testing::ImeCompose("ni");
    Shot();
    EXPECT_EQ(Testing::ImeCursorLocation().Left, ParentX + 50 + EditX + 5 * Adv) << "the window moved, the list follows";
    EXPECT_EQ(Testing::ImeCursorLocation().Top, ParentY + 20 + EditY);
    // A line longer than the edit, scrolled to its end: the caret's place as it shows.
    Testing::ImeCompose("");
    SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(60, 'a').c_str()));
    SendMessage(Edit, EM_SETSEL, 60, 60);
    Testing::ImeCompose("n");
    Shot();
    const int32_t EditLeft = ParentX + 50 + EditX;
    EXPECT_GT(Testing::ImeCursorLocation().Left, EditLeft + 100);
    EXPECT_LT(Testing::ImeCursorLocation().Left, EditLeft + 200) << "inside the edit, where the scrolled line puts it";
}

// ---- windows that are no edit ----
TEST_F(EditImeTest, AWindowThatKnowsNoInputMethodGetsTheResultAsCharacters) {
    const HWND W = Top(TRect{0, 0, 50, 50}, WS_VISIBLE | WS_POPUP);
    SetFocus(W);
    Log.clear();
    Testing::ImeCompose("ni");
    Testing::ImeCommit("你a");
    std::vector<WPARAM> Chars;
    for (const TEntry& E : Log)
        if (E.Wnd == W && E.Msg == WM_CHAR) Chars.push_back(E.WParam);
    EXPECT_EQ(Chars, (std::vector<WPARAM>{0x4F60, 'a'}));
}

// ---- the input context ----
TEST_F(EditImeTest, TheContextAnswersWhatIsComposed) {
    Make();
    const HIMC Imc = ImmGetContext(Edit);
    ASSERT_NE(Imc, nullptr);
    Testing::ImeCompose("aé", {ATTR_INPUT, ATTR_TARGET_CONVERTED}, 1);
    char Buf[16] = {};
    EXPECT_EQ(ImmGetCompositionStringA(Imc, GCS_COMPSTR, nullptr, 0), 3);
    EXPECT_EQ(ImmGetCompositionStringA(Imc, GCS_COMPSTR, Buf, sizeof Buf), 3);
    EXPECT_EQ(std::string(Buf, 3), "aé");
    uint8_t Attr[4] = {};
    EXPECT_EQ(ImmGetCompositionStringA(Imc, GCS_COMPATTR, Attr, sizeof Attr), 3);
    EXPECT_EQ(std::vector<uint8_t>(Attr, Attr + 3), (std::vector<uint8_t>{ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_INPUT}))
        << "missing attributes read as input";
    EXPECT_EQ(ImmGetCompositionStringA(Imc, GCS_CURSORPOS, nullptr, 0), 1);
    EXPECT_EQ(ImmGetCompositionStringA(Imc, GCS_COMPSTR, Buf, 2), 2) << "cut to the buffer";
    EXPECT_EQ(ImmGetCompositionStringA(Imc, 0x4000, Buf, sizeof Buf), IMM_ERROR_NODATA);
    Testing::ImeCompose("a\xFF", {}, 99);
    EXPECT_EQ(Composing(), "a\xEF\xBF\xBD") << "ill-formed bytes from a framework become U+FFFD";
    EXPECT_EQ(ImmGetCompositionStringA(Imc, GCS_CURSORPOS, nullptr, 0), 4) << "a cursor past the end sits at it";
    ImmReleaseContext(Edit, Imc);

    const HIMC Old = ImmAssociateContext(Edit, nullptr);
    EXPECT_EQ(Old, Imc);
    EXPECT_EQ(Text(), "a\xEF\xBF\xBD") << "taking the context away completes what it held";
    EXPECT_EQ(ImmGetContext(Edit), nullptr);
    Testing::ImeCompose("q");
    EXPECT_EQ(Composing(), "");
    EXPECT_EQ(ImmAssociateContext(Edit, Old), nullptr);
    EXPECT_EQ(ImmGetContext(Edit), Imc);
    EXPECT_EQ(ImmAssociateContext(Edit, reinterpret_cast<HIMC>(intptr_t(0x1234))), nullptr) << "no such context";
    EXPECT_EQ(ImmGetContext(Edit), Imc);
}

}  // namespace
}  // namespace UserTests
