// The native edit class, driven as a person drives it: through the input simulator, the
// clipboard and its messages, and looked at through captures of its pixels.
//
// Sections: fixture · typing and keys · message scripts · UTF-8 · selection messages · clipboard ·
// undo · limits, case and read-only · notifications · mouse · painting · the caret's blink · fonts
// · focus and dialog codes · long lines against measuring them whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "platform/win/Clipboard.h"
#include "platform/win/Edit_p.h"
#include "platform/win/GdiText.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

// ---- fixture ----
// Every glyph but the space is a box 7 wide and 10 high on an 8-pixel advance; lines are 12 high.
constexpr int32_t Adv = 8;
constexpr uint32_t Grey = 0xFF808080;  // COLOR_GRAYTEXT
constexpr uint32_t Yellow = 0xFFFFFF00;
// Where the edit's client area lies in its parent, and where the parent lies on the screen.
constexpr int32_t EditX = 10, EditY = 10;
constexpr int32_t ParentX = 100, ParentY = 100;

HFONT MakeFont(const char* Face) {
    LOGFONT L{};
    L.lfHeight = -10;
    std::strcpy(L.lfFaceName, Face);
    return CreateFontIndirect(&L);
}

class EditTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(detail::RegisterEditClass());
        Testing::RegisterFixedFont("EditBoxes", Adv, 10, 2);
        Testing::RegisterFixedFont("EditWide", 2 * Adv, 10, 2);
        Font = MakeFont("EditBoxes");
        Wide = MakeFont("EditWide");
        EmptyClipboard();
    }
    void TearDown() override {
        for (HWND W : Made) DestroyWindow(W);
        Made.clear();
        Testing::ProcessPending();
        SetCaretBlinkTime(detail::DefaultCaretBlinkTime);
        DeleteObject(Font);
        DeleteObject(Wide);
        UserTest::TearDown();
    }

    // An edit of Width × 20 at (10, 10) on a white parent, borderless so that its client area
    // is the whole window, focused, with the box font.
    HWND Make(DWORD Style = 0, const char* Text = "", int32_t Width = 100) {
        Parent = Top(Rect(ParentX, ParentY, ParentX + 300, ParentY + 100), WS_VISIBLE | WS_POPUP);
        Edit = CreateWindowEx(0, "EDIT", Text, WS_CHILD | WS_VISIBLE | Style, EditX, EditY, Width, 20, Parent,
                              reinterpret_cast<HANDLE>(intptr_t(7)), nullptr, nullptr);
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
        SetFocus(Edit);
        Testing::ProcessPending();
        Log.clear();
        return Edit;
    }

    std::string Text() const { return GetWindowTextString(Edit); }
    std::pair<DWORD, DWORD> Sel() const {
        DWORD S = 0, E = 0;
        SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        return {S, E};
    }
    void SetSel(intptr_t S, intptr_t E) const { SendMessage(Edit, EM_SETSEL, WPARAM(S), LPARAM(E)); }
    static void Type(const std::string& S) {
        Testing::TypeText(S);
        Testing::ProcessPending();
    }
    static void Press(int VK, bool Shift = false, bool Ctrl = false) {
        Testing::PressKey(VK, Shift, Ctrl);
        Testing::ProcessPending();
    }
    // Screen coordinates of a point in the edit's client area.
    static TPoint Screen(int32_t X, int32_t Y = 5) { return {ParentX + EditX + X, ParentY + EditY + Y}; }
    // Presses the left button at client x From and moves to client x To, holding it.
    static void PressAndDrag(int32_t From, int32_t To) {
        const TPoint F = Screen(From), T = Screen(To);
        Testing::AdvanceClock(1000);  // no double-click with a click before
        Testing::MoveMouse(F.X, F.Y);
        Testing::MouseDown();
        Testing::MoveMouse(T.X, T.Y);
        Testing::ProcessPending();
    }

    // The notifications of one code the parent got from the edit.
    size_t Notified(WORD Code) const {
        size_t N = 0;
        for (const TEntry& E : Log)
            if (E.Wnd == Parent && E.Msg == WM_COMMAND && HIWORD(E.WParam) == Code && LOWORD(E.WParam) == 7 &&
                E.LParam == reinterpret_cast<LPARAM>(Edit))
                ++N;
        return N;
    }

    // The edit's client area as painted.
    TScreenImage Shot() const {
        Testing::ProcessPending();
        return CaptureWindow(Edit);
    }
    // Per character cell from client X0 on, along the middle of the glyphs: 'X' inked in Ink,
    // '.' not.
    static std::string Cells(const TScreenImage& Img, int32_t X0, int Count, uint32_t Ink = Black) {
        std::string S;
        for (int K = 0; K < Count; ++K) {
            const int32_t X = X0 + K * Adv + 3;
            S += X >= 0 && X < Img.Width && Img.At(X, 5) == Ink ? 'X' : '.';
        }
        return S;
    }
    // The first client column inked in that colour along row Y; −1 when none.
    static int32_t FirstInk(const TScreenImage& Img, uint32_t Ink = Black, int32_t Y = 5) {
        for (int32_t X = 0; X < Img.Width; ++X)
            if (Img.At(X, Y) == Ink) return X;
        return -1;
    }
    // Columns of Y where the colour is exactly Ink.
    static int CountInk(const TScreenImage& Img, uint32_t Ink, int32_t Y = 5) {
        int N = 0;
        for (int32_t X = 0; X < Img.Width; ++X) N += Img.At(X, Y) == Ink;
        return N;
    }

    HFONT Font = nullptr, Wide = nullptr;
    HWND Parent = nullptr, Edit = nullptr;
};

// ---- typing and keys ----
// A keystroke (with Shift, with Ctrl), typed text, a message sent to the edit (with the answer
// it must give, when one is given), or text put on the clipboard (nil: the clipboard emptied).
struct TStep {
    int Key = 0;
    bool Shift = false, Ctrl = false;
    const char* Text = nullptr;
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    std::optional<LRESULT> Answer;
    bool Clip = false;
};
TStep K(int Key, bool Shift = false, bool Ctrl = false) {
    TStep S;
    S.Key = Key;
    S.Shift = Shift;
    S.Ctrl = Ctrl;
    return S;
}
TStep T(const char* Text) {
    TStep S;
    S.Text = Text;
    return S;
}
TStep M(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    TStep S;
    S.Msg = Msg;
    S.WParam = WParam;
    S.LParam = LParam;
    return S;
}
TStep M(UINT Msg, WPARAM WParam, const char* Text) { return M(Msg, WParam, reinterpret_cast<LPARAM>(Text)); }
TStep Ask(LRESULT Answer, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    TStep S = M(Msg, WParam, LParam);
    S.Answer = Answer;
    return S;
}
TStep Ask(LRESULT Answer, UINT Msg, WPARAM WParam, const char* Text) {
    return Ask(Answer, Msg, WParam, reinterpret_cast<LPARAM>(Text));
}
TStep Clip(const char* Text) {
    TStep S = T(Text);
    S.Clip = true;
    return S;
}

void Play(HWND Edit, const std::vector<TStep>& Steps) {
    for (size_t I = 0; I < Steps.size(); ++I) {
        const TStep& S = Steps[I];
        if (S.Clip) {
            if (S.Text)
                SetClipboardText(S.Text);
            else
                EmptyClipboard();
        } else if (S.Msg) {
            const LRESULT Got = SendMessage(Edit, S.Msg, S.WParam, S.LParam);
            Testing::ProcessPending();
            if (S.Answer) {
                EXPECT_EQ(Got, *S.Answer) << "the answer of step " << I;
            }
        } else if (S.Text) {
            Testing::TypeText(S.Text);
            Testing::ProcessPending();
        } else {
            Testing::PressKey(S.Key, S.Shift, S.Ctrl);
            Testing::ProcessPending();
        }
    }
}

struct TKeyCase {
    const char* Name;
    const char* Start;  // the text; the caret starts at its end
    std::vector<TStep> Steps;
    const char* Text;
    DWORD SelStart, SelEnd;
};

TEST_F(EditTest, KeysEditAsTheyDoOnThePlatform) {
    const TStep ShiftLeft = K(VK_LEFT, true), ShiftRight = K(VK_RIGHT, true);
    const TKeyCase Cases[] = {
        {"typing inserts at the caret", "", {T("hello")}, "hello", 5, 5},
        {"backspace takes the character before", "abc", {K(VK_BACK)}, "ab", 2, 2},
        {"delete takes the character after", "abc", {K(VK_HOME), K(VK_DELETE)}, "bc", 0, 0},
        {"home then typing", "world", {K(VK_HOME), T("hello ")}, "hello world", 6, 6},
        {"end after home", "abc", {K(VK_HOME), K(VK_END), T("!")}, "abc!", 4, 4},
        {"left and right step", "abc", {K(VK_LEFT), K(VK_LEFT), K(VK_RIGHT), T("-")}, "ab-c", 3, 3},
        {"shift extends, typing replaces", "abcd", {ShiftLeft, ShiftLeft, T("X")}, "abX", 3, 3},
        {"left collapses to the start", "abcd", {K(VK_HOME), ShiftRight, ShiftRight, K(VK_LEFT)}, "abcd", 0, 0},
        {"right collapses to the end", "abcd", {K(VK_HOME), ShiftRight, ShiftRight, K(VK_RIGHT)}, "abcd", 2, 2},
        {"shift+home selects back to the start", "abc", {K(VK_LEFT), K(VK_HOME, true)}, "abc", 0, 2},
        {"backspace removes a selection only", "abcd", {ShiftLeft, ShiftLeft, K(VK_BACK)}, "ab", 2, 2},
        {"ctrl+a selects all, typing replaces it", "old text", {K('A', false, true), T("new")}, "new", 3, 3},
        {"enter, tab, escape insert nothing", "ab", {K(VK_RETURN), K(VK_TAB), K(VK_ESCAPE), T("\r\n\t")}, "ab", 2, 2},
        {"nothing to take at either end", "ab", {K(VK_DELETE), K(VK_HOME), K(VK_BACK)}, "ab", 0, 0},
    };
    for (const TKeyCase& C : Cases) {
        Make(0, C.Start);
        SetSel(-1, 0);
        Press(VK_END);
        Play(Edit, C.Steps);
        EXPECT_EQ(Text(), C.Text) << C.Name;
        EXPECT_EQ(Sel(), std::make_pair(C.SelStart, C.SelEnd)) << C.Name;
        DestroyWindow(Parent);
        Made.clear();
    }
}

// ---- message scripts ----
// What the platform's edit does with each script: from a text and styles, with the caret at the
// text's end, the steps give this text, this selection, these answers and so many beeps.
struct TScriptCase {
    const char* Name;
    DWORD Style;
    const char* Start;
    std::vector<TStep> Steps;
    const char* Text;
    DWORD SelStart, SelEnd;
    size_t Beeps = 0;
};

TEST_F(EditTest, MessageScriptsRunAsOnThePlatform) {
    const TStep CtrlV = K('V', false, true), CtrlA = K('A', false, true);
    const auto Select = [](WPARAM S, LPARAM E) { return M(EM_SETSEL, S, E); };
    const TScriptCase Cases[] = {
        // Line breaks: a paste brings its first line; text set or replaced keeps them.
        {"a paste inserts its first line", 0, "ab", {Clip("x\r\ny"), CtrlV}, "abx", 3, 3},
        {"a line feed ends the line too", 0, "ab", {Clip("one\ntwo"), M(WM_PASTE)}, "abone", 5, 5},
        {"an empty first line still takes the selection", 0, "abc", {Select(0, 1), Clip("\nx"), M(WM_PASTE)}, "bc", 0, 0},
        {"set text keeps CR and LF", 0, "", {Ask(TRUE, WM_SETTEXT, 0, "a\r\nb\n")}, "a\r\nb\n", 0, 0},
        {"a replacement keeps them", 0, "ab", {Ask(0, EM_REPLACESEL, TRUE, "\r\n")}, "ab\r\n", 4, 4},
        {"typed line breaks insert nothing", 0, "ab", {K(VK_RETURN), K(VK_RETURN, false, true)}, "ab", 2, 2},
        // No character at the text's end: EM_POSFROMCHAR answers −1 there.
        {"the position of a character", 0, "abc", {Ask(MAKELRESULT(16, 0), EM_POSFROMCHAR, 2)}, "abc", 3, 3},
        {"none at the end", 0, "abc", {Ask(-1, EM_POSFROMCHAR, 3), Ask(-1, EM_POSFROMCHAR, 100)}, "abc", 3, 3},
        {"none in an empty text", 0, "", {Ask(-1, EM_POSFROMCHAR, 0)}, "", 0, 0},
        // A password's selection goes with a paste of nothing.
        {"an empty clipboard empties a password's selection", ES_PASSWORD, "secret", {Clip(nullptr), CtrlA, CtrlV},
         "", 0, 0},
        {"by message too", ES_PASSWORD, "secret", {Clip(nullptr), Select(1, 3), M(WM_PASTE)}, "sret", 1, 1},
        {"not in a read-only password", ES_PASSWORD | ES_READONLY, "secret", {Clip(nullptr), CtrlA, CtrlV}, "secret",
         0, 6},
        {"a plain edit keeps it", 0, "plain", {Clip(nullptr), CtrlA, CtrlV}, "plain", 0, 5},
        // Undo on a single-line edit answers TRUE, whether it undid or not.
        {"undo with nothing to undo", 0, "ab", {M(EM_EMPTYUNDOBUFFER), Ask(TRUE, EM_UNDO), Ask(TRUE, WM_UNDO)}, "ab", 2, 2},
        {"undo that undoes", 0, "ab", {K(VK_BACK), Ask(TRUE, WM_UNDO)}, "ab", 1, 2},
        {"undo in a read-only edit", ES_READONLY, "ab", {Ask(TRUE, EM_UNDO)}, "ab", 2, 2},
        {"with ES_MULTILINE it says whether it undid", ES_MULTILINE, "ab", {Ask(FALSE, EM_UNDO), K(VK_BACK),
                                                                           Ask(TRUE, EM_UNDO)}, "ab", 1, 2},
        // Case styles convert every letter; ES_NUMBER refuses typed non-digits with a beep.
        {"upper case beyond ASCII", ES_UPPERCASE, "é", {T("ßж"), M(EM_REPLACESEL, TRUE, "ÿ")}, "ÉßЖŸ", 8, 8},
        {"a lower case that grows", ES_LOWERCASE, "", {T("\xC8\xBA")}, "\xE2\xB1\xA5", 3, 3},  // U+023A, U+2C65
        {"digits only", ES_NUMBER, "1", {T("2a3-é "), K(VK_BACK)}, "12", 2, 2, 4},
        {"by WM_CHAR too", ES_NUMBER, "", {M(WM_CHAR, 'x'), M(WM_CHAR, '7')}, "7", 1, 1, 1},
        {"commands still work", ES_NUMBER, "12", {CtrlA, K('C', false, true), K(VK_END), CtrlV}, "1212", 4, 4},
        {"pastes are not filtered", ES_NUMBER, "1", {Clip("x-2"), CtrlV, M(EM_REPLACESEL, TRUE, "y")}, "1x-2y", 5, 5},
        {"a read-only edit refuses without a beep", ES_NUMBER | ES_READONLY, "1", {T("a")}, "1", 1, 1},
        // EM_SETSEL: −1 as the start deselects; other negative values lie past the end.
        {"(−2, −1) then a replacement appends", 0, "abc", {K(VK_HOME), Select(WPARAM(-2), -1), M(EM_REPLACESEL, TRUE, "d")},
         "abcd", 4, 4},
        {"a negative start is the end", 0, "abc", {Select(WPARAM(-5), 1)}, "abc", 1, 3},
        {"32 bits of it", 0, "abc", {Select(WPARAM(0xFFFFFFFEu), 0)}, "abc", 0, 3},
        {"−1 deselects, the caret stays", 0, "abc", {Select(0, 2), Select(WPARAM(-1), 0)}, "abc", 2, 2},
        // Delete with Ctrl takes the rest of the line; with Shift, a selection is cut and else the
        // character before the caret goes.
        {"ctrl+delete to the end", 0, "hello world", {Select(5, 5), K(VK_DELETE, false, true)}, "hello", 5, 5},
        {"ctrl+delete a selection", 0, "abcdef", {Select(1, 3), K(VK_DELETE, false, true)}, "adef", 1, 1},
        {"ctrl+delete read-only", ES_READONLY, "abc", {Select(1, 1), K(VK_DELETE, false, true)}, "abc", 1, 1},
        {"shift+delete takes the character before", 0, "abc", {Select(2, 2), K(VK_DELETE, true)}, "ac", 1, 1},
        {"shift+delete at the start", 0, "abc", {Select(0, 0), K(VK_DELETE, true)}, "abc", 0, 0},
        {"shift+delete cuts a selection", 0, "abcd", {Select(1, 3), K(VK_DELETE, true), K(VK_END), CtrlV}, "adbc", 4, 4},
        {"shift+delete read-only", ES_READONLY, "abc", {K(VK_DELETE, true)}, "abc", 3, 3},
        {"shift+delete runs with backspace as one change", 0, "abcd",
         {K(VK_DELETE, true), K(VK_BACK), K('Z', false, true)}, "abcd", 2, 4},
    };
    for (const TScriptCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(C.Style, C.Start);
        Press(VK_END);
        const size_t Beeps = Testing::Beeps();
        Play(Edit, C.Steps);
        EXPECT_EQ(Text(), C.Text);
        EXPECT_EQ(Sel(), std::make_pair(C.SelStart, C.SelEnd));
        EXPECT_EQ(Testing::Beeps() - Beeps, C.Beeps);
        DestroyWindow(Parent);
        Made.clear();
    }
}

// Words break at white space and after hyphens, and own the white space after them.
constexpr const char* Sentence = "hello, big  world-wide.web x";

TEST_F(EditTest, ControlWithArrowsMovesAndSelectsByWords) {
    Make(0, Sentence, 300);
    auto Stops = [&](int VK, int Times) {
        std::vector<DWORD> Got;
        for (int I = 0; I < Times; ++I) {
            Press(VK, false, true);
            Got.push_back(Sel().first);
        }
        return Got;
    };
    Press(VK_HOME);
    EXPECT_EQ(Stops(VK_RIGHT, 6), (std::vector<DWORD>{7, 12, 18, 27, 28, 28})) << "word starts, then the end";
    EXPECT_EQ(Stops(VK_LEFT, 6), (std::vector<DWORD>{27, 18, 12, 7, 0, 0}));

    // With Shift the caret end moves the same way and the anchor stays.
    Press(VK_HOME);
    Press(VK_RIGHT, true, true);
    Press(VK_RIGHT, true, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(12)));
    Press(VK_LEFT, true, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(7)));
    SetSel(18, 18);
    Press(VK_LEFT, true, true);
    Press(VK_LEFT, true, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(7), DWORD(18))) << "back past the anchor's word";
    Press(VK_RIGHT, false, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(12), DWORD(12))) << "without Shift it moves from the caret";

    // A password is one word: stopping at its spaces would show where they are.
    Make(ES_PASSWORD, Sentence, 300);
    Press(VK_LEFT, false, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(0)));
    Press(VK_RIGHT, true, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(28)));
}

TEST_F(EditTest, MultiLineStyleStaysOneLine) {
    Make(ES_MULTILINE, "a\r\nb\nc");
    EXPECT_EQ(Text(), "a\r\nb\nc") << "line breaks set are kept";
    Press(VK_END);
    Press(VK_RETURN);
    Type("\n");
    EXPECT_EQ(Text(), "a\r\nb\nc") << "nor typed";
    SetClipboardText("x\r\ny\n");
    Press('V', false, true);
    EXPECT_EQ(Text(), "a\r\nb\ncx") << "a paste brings its first line";
    EXPECT_EQ(SendMessage(Edit, EM_GETLINECOUNT, 0, 0), 1);
}

// ---- UTF-8 ----
TEST_F(EditTest, MultiByteCharactersAreNeverSplit) {
    Make(0, "");
    Type("aé€😀b");  // 1 + 2 + 3 + 4 + 1 bytes
    ASSERT_EQ(Text(), "aé€😀b");
    std::vector<DWORD> Stops;
    for (int I = 0; I < 5; ++I) {
        Press(VK_LEFT);
        Stops.push_back(Sel().first);
    }
    EXPECT_EQ(Stops, (std::vector<DWORD>{10, 6, 3, 1, 0}));
    Press(VK_END);
    Press(VK_LEFT);
    Press(VK_BACK);
    EXPECT_EQ(Text(), "aé€b") << "backspace takes the whole emoji";
    Press(VK_HOME);
    Press(VK_RIGHT);
    Press(VK_DELETE);
    EXPECT_EQ(Text(), "a€b");
    Press(VK_RIGHT, true);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(1), DWORD(4)));

    // Positions inside a character snap back to its start.
    SetSel(2, 3);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(1), DWORD(1)));
}

// Whichever way bytes come in, set as a C string or pasted, they read as the same text: up to the
// first NUL, with one U+FFFD for each maximal ill-formed part; a paste takes the first line of it.
TEST_F(EditTest, BytesReadAsTheSameTextSetOrPasted) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        const char* Name;
        std::string Bytes, Expected;
    } Cases[] = {
        {"a sequence cut short is one part", "x\xE2\x82y", "x" + R + "y"},
        {"Unicode's own example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"an overlong form, byte by byte", "\xE0\x80\xAF", R + R + R},
        {"a surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"bytes never in UTF-8", "\xC0\xAF\xFF", R + R + R},
        {"an emoji cut at the end", "ok\xF0\x9F\x98", "ok" + R},
        {"a NUL ends the text", std::string("before\0after", 12), "before"},
        {"PNG bytes", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), R + "PNG\r\n\x1A\n"},
        {"lines", "one\ntwo\r\n\rthree\r", "one\ntwo\r\n\rthree\r"},
    };
    Make(0, "");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetWindowText(Edit, C.Bytes.c_str());
        EXPECT_EQ(Text(), C.Expected) << "set";
        SetClipboardText(C.Bytes);
        SetWindowText(Edit, "");
        SendMessage(Edit, WM_PASTE, 0, 0);
        EXPECT_EQ(Text(), C.Expected.substr(0, C.Expected.find_first_of("\r\n"))) << "pasted";
    }
}

// ---- selection messages ----
TEST_F(EditTest, SetSelTakesMinusOneAndPositionsBeyondTheText) {
    Make(0, "abcdef");
    // The second value is the caret: Shift+Left moves that end.
    struct TCase {
        intptr_t Start, End;
        std::pair<DWORD, DWORD> Sel, AfterShiftLeft;
    };
    const TCase Cases[] = {
        {1, 3, {1, 3}, {1, 2}},   {4, 2, {2, 4}, {1, 4}},     {0, -1, {0, 6}, {0, 5}},
        {2, 100, {2, 6}, {2, 5}}, {100, 100, {6, 6}, {5, 6}},
    };
    for (const TCase& C : Cases) {
        SetSel(C.Start, C.End);
        EXPECT_EQ(Sel(), C.Sel) << C.Start << "," << C.End;
        const LRESULT Packed = SendMessage(Edit, EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(uintptr_t(Packed)), C.Sel.first);
        EXPECT_EQ(HIWORD(uintptr_t(Packed)), C.Sel.second);
        Press(VK_LEFT, true);
        EXPECT_EQ(Sel(), C.AfterShiftLeft) << C.Start << "," << C.End;
    }
    SetSel(1, 4);
    SetSel(-1, 0);
    EXPECT_EQ(Sel(), std::make_pair(DWORD(4), DWORD(4))) << "-1 deselects, keeping the caret";
    // 32-bit callers' −1.
    SendMessage(Edit, EM_SETSEL, 0, LPARAM(0xFFFFFFFFu));
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(6)));

    SetSel(1, 3);
    SendMessage(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("XYZ"));
    EXPECT_EQ(Text(), "aXYZdef");
    EXPECT_EQ(Sel(), std::make_pair(DWORD(4), DWORD(4)));
}

// ---- clipboard ----
TEST_F(EditTest, CutCopyAndPasteByKeysAndMessages) {
    Make(0, "hello world");
    SetSel(6, 11);
    Press('C', false, true);
    EXPECT_EQ(GetClipboardText(), "world");
    Press(VK_HOME);
    Press('V', false, true);
    EXPECT_EQ(Text(), "worldhello world");
    SetSel(0, 5);
    Press('X', false, true);
    EXPECT_EQ(Text(), "hello world");
    EXPECT_EQ(GetClipboardText(), "world");

    // The platform's other bindings.
    SetSel(0, 5);
    Press(VK_INSERT, false, true);
    EXPECT_EQ(GetClipboardText(), "hello");
    Press(VK_DELETE, true);
    EXPECT_EQ(Text(), " world");
    EXPECT_EQ(GetClipboardText(), "hello");
    Press(VK_END);
    Press(VK_INSERT, true);
    EXPECT_EQ(Text(), " worldhello");

    // Messages; WM_CLEAR does not touch the clipboard.
    SetSel(0, 6);
    SendMessage(Edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(), "hello");
    EXPECT_EQ(GetClipboardText(), "hello");
    SendMessage(Edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "hellohello");

    // An empty clipboard pastes nothing; an empty selection copies nothing.
    EmptyClipboard();
    SendMessage(Edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "hellohello");
    SetSel(3, 3);
    SendMessage(Edit, WM_COPY, 0, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(EditTest, KeyboardAndDoubleClickSelectionsBecomeThePrimarySelection) {
    struct TCase {
        const char* Name;
        DWORD Style;
        std::function<void()> Select;
        const char* Primary;  // nil: what the edit selected
    };
    const TCase Cases[] = {
        {"Shift+Left", 0, [] { for (int I = 0; I < 3; ++I) Press(VK_LEFT, true); }, "ree"},
        {"Ctrl+Shift+Left", 0, [] { Press(VK_LEFT, true, true); }, "three"},
        {"Shift+Home", 0, [] { Press(VK_HOME, true); }, "one two three"},
        {"Shift+End", 0, [this] { SetSel(4, 4); Press(VK_END, true); }, "two three"},
        {"Ctrl+A", 0, [] { Press('A', false, true); }, "one two three"},
        {"a double-click", 0, [] {
             const TPoint P = Screen(5 * Adv + 3);
             Testing::DoubleClick(P.X, P.Y);
             Testing::ProcessPending();
         }, nullptr},
        {"arrows without Shift", 0, [] { Press(VK_LEFT); Press(VK_HOME); }, "before"},
        {"a selection by message", 0, [this] { SetSel(0, 3); }, "before"},
        {"a password", ES_PASSWORD, [] { Press('A', false, true); Press(VK_LEFT, true); }, "before"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(C.Style, "one two three", 200);
        Press(VK_END);
        SetPrimarySelection("before");
        C.Select();
        const auto [S, E] = Sel();
        EXPECT_EQ(GetPrimarySelection(), C.Primary ? std::string(C.Primary) : Text().substr(S, E - S));
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditTest, PasswordsAreMaskedAndNeverLeaveTheEdit) {
    Make(ES_PASSWORD, "a b");
    EXPECT_EQ(SendMessage(Edit, EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(Cells(Shot(), 0, 4), "XXX.") << "the space is masked too";
    SetClipboardText("kept");
    SetSel(0, -1);
    Press('C', false, true);
    Press('X', false, true);
    SendMessage(Edit, WM_COPY, 0, 0);
    SendMessage(Edit, WM_CUT, 0, 0);
    EXPECT_EQ(GetClipboardText(), "kept") << "copy and cut are refused";
    EXPECT_EQ(Text(), "a b");
    Press('V', false, true);
    EXPECT_EQ(Text(), "kept") << "pasting into a password is fine";

    // EM_SETPASSWORDCHAR switches the mask off and on.
    SendMessage(Edit, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(GetWindowLong(Edit, GWL_STYLE) & ES_PASSWORD, 0);
    SetSel(0, 2);
    SendMessage(Edit, WM_COPY, 0, 0);
    EXPECT_EQ(GetClipboardText(), "ke");
    SendMessage(Edit, EM_SETPASSWORDCHAR, 0x2022, 0);
    EXPECT_EQ(SendMessage(Edit, EM_GETPASSWORDCHAR, 0, 0), 0x2022);
    SetWindowText(Edit, "é ");
    EXPECT_EQ(Cells(Shot(), 0, 3), "XX.") << "one mask character per code point";
}

// ---- undo ----
TEST_F(EditTest, OneLevelOfUndoThatUndoesItself) {
    Make(0, "start");
    EXPECT_FALSE(SendMessage(Edit, EM_CANUNDO, 0, 0)) << "setting the text leaves nothing to undo";
    Press(VK_END);
    Type(" more");
    Press('Z', false, true);
    EXPECT_EQ(Text(), "start") << "consecutive typing is one change";
    EXPECT_EQ(Sel(), std::make_pair(DWORD(5), DWORD(5)));
    Press('Z', false, true);
    EXPECT_EQ(Text(), "start more") << "undoing the undo redoes";
    EXPECT_EQ(Sel(), std::make_pair(DWORD(5), DWORD(10))) << "and selects what it put back";

    SetSel(0, 5);
    Press(VK_DELETE);
    Press(VK_END);
    Type("!");
    Press('Z', false, true);
    EXPECT_EQ(Text(), " more") << "only the last change";
    EXPECT_TRUE(SendMessage(Edit, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(), " more!");

    SetClipboardText("P");
    Press(VK_HOME);
    Press('V', false, true);
    SendMessage(Edit, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(), " more!");
    SendMessage(Edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(Edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(Edit, EM_UNDO, 0, 0)) << "a single-line edit answers TRUE all the same";
    EXPECT_EQ(Text(), " more!");

    SendMessage(Edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    EXPECT_FALSE(SendMessage(Edit, EM_CANUNDO, 0, 0)) << "a replacement that cannot be undone";
}

// Scripts from a text with the caret at its end. What an undo puts back is selected; an undo
// of the undo redoes and selects what it puts back.
TEST_F(EditTest, UndoTakesBackAWholeRunOfTypingOrDeleting) {
    const TStep Z = K('Z', false, true), Bs = K(VK_BACK), Del = K(VK_DELETE), Left = K(VK_LEFT),
                Right = K(VK_RIGHT);
    struct TCase {
        const char* Name;
        const char* Start;
        std::vector<TStep> Steps;
        const char* Text;
        DWORD SelStart, SelEnd;
        bool CanUndo = true;
    };
    const TCase Cases[] = {
        {"two backspaces are one change", "abcd", {Bs, Bs, Z}, "abcd", 2, 4},
        {"and its redo leaves a caret", "abcd", {Bs, Bs, Z, Z}, "ab", 2, 2},
        {"deletes forwards are one change", "abcd", {K(VK_HOME), Del, Del, Z}, "abcd", 0, 2},
        {"backspace and delete around the caret are one change", "abcd", {Left, Left, Bs, Del, Z}, "abcd", 1, 3},
        {"multi-byte characters", "a\xC3\xA9\xE2\x82\xAC", {Bs, Bs, Z}, "a\xC3\xA9\xE2\x82\xAC", 1, 6},
        {"a selection taken by backspace starts the run", "abcdef", {M(EM_SETSEL, 3, 5), Bs, Bs, Z}, "abcdef", 2, 5},
        {"typing over a selection puts it back selected", "hello world", {M(EM_SETSEL, 6, 11), T("there"), Z},
         "hello world", 6, 11},
        {"and redoing selects the typing", "hello world", {M(EM_SETSEL, 6, 11), T("there"), Z, Z}, "hello there", 6, 11},
        {"typing then deleting: two runs", "ab", {T("cd"), Bs, Z}, "abcd", 3, 4},
        {"deleting then typing: two runs", "abcd", {Bs, Bs, T("x"), Z}, "ab", 2, 2},
        {"moving the caret ends a run of typing", "", {T("ab"), Left, Right, T("cd"), Z}, "ab", 2, 2},
        {"moving the caret ends a run of deleting", "abcd", {Bs, Left, Right, Bs, Z}, "abc", 2, 3},
        {"a selection made and dropped ends the run", "ab", {T("cd"), K(VK_LEFT, true), K(VK_RIGHT, true), T("e"), Z},
         "abcd", 4, 4},
        {"a paste is a change of its own", "ab", {T("c"), M(WM_PASTE), Z}, "abc", 3, 3},
        {"typing after a paste starts a run", "ab", {T("c"), M(WM_PASTE), T("d"), Z}, "abcP", 4, 4},
        {"deleting after a cut starts a run", "abcdef", {M(EM_SETSEL, 4, 6), M(WM_CUT), Bs, Z}, "abcd", 3, 4},
        {"a replacement is a change of its own", "ab", {T("c"), M(EM_REPLACESEL, TRUE, "X"), T("d"), Z}, "abcX", 4, 4},
        {"a replacement that cannot be undone", "ab", {T("c"), M(EM_REPLACESEL, FALSE, "X"), Z}, "abcX", 4, 4, false},
        {"setting the text leaves nothing to undo", "ab", {T("c"), M(WM_SETTEXT, 0, "new"), Z}, "new", 0, 0, false},
        {"emptying the buffer ends the run", "ab", {T("c"), M(EM_EMPTYUNDOBUFFER), T("d"), Z}, "abc", 3, 3},
        {"the undo messages are Ctrl+Z", "ab", {Bs, M(EM_UNDO), M(WM_UNDO)}, "a", 1, 1},
        {"typing replaces what an undo selected", "abcd", {Bs, Bs, Z, T("x"), Z}, "abcd", 2, 4},
    };
    for (const TCase& C : Cases) {
        SetClipboardText("P");
        Make(0, C.Start);
        Press(VK_END);
        Play(Edit, C.Steps);
        EXPECT_EQ(Text(), C.Text) << C.Name;
        EXPECT_EQ(Sel(), std::make_pair(C.SelStart, C.SelEnd)) << C.Name;
        EXPECT_EQ(SendMessage(Edit, EM_CANUNDO, 0, 0) != 0, C.CanUndo) << C.Name;
        DestroyWindow(Parent);
        Made.clear();
    }
}

// ---- limits, case and read-only ----
TEST_F(EditTest, TheLimitDropsWhatDoesNotFitWholeCharactersOnly) {
    Make(0, "");
    SendMessage(Edit, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(SendMessage(Edit, EM_GETLIMITTEXT, 0, 0), 4);
    Type("abcdef");
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(Notified(EN_MAXTEXT), 2u);
    EXPECT_EQ(Notified(EN_CHANGE), 4u);

    SetWindowText(Edit, "a");
    SetClipboardText("é€");  // 2 + 3 bytes; only é fits in the 3 bytes left
    Press(VK_END);
    Press('V', false, true);
    EXPECT_EQ(Text(), "aé");
    SetSel(0, 1);
    Type("é");
    EXPECT_EQ(Text(), "éé") << "the limit counts the text after the change: the selection's byte is freed";
    SetSel(0, 2);
    Type("€");
    EXPECT_EQ(Text(), "éé") << "3 bytes where 2 are free: refused whole";
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(2))) << "the selection stays";

    SetWindowText(Edit, "longer than the limit");
    EXPECT_EQ(Text(), "longer than the limit") << "setting the text is not limited";
    SendMessage(Edit, EM_LIMITTEXT, 0, 0);
    EXPECT_GT(SendMessage(Edit, EM_GETLIMITTEXT, 0, 0), 1'000'000);
}

TEST_F(EditTest, CaseStylesConvertWhatEnters) {
    struct TCase {
        DWORD Style;
        const char* Set;
        const char* Typed;
        const char* Pasted;
        const char* Text;
    };
    const TCase Cases[] = {
        {ES_UPPERCASE, "Mixed é", "ab", "cD", "MIXED ÉABCD"},
        {ES_LOWERCASE, "Mixed É", "AB", "Cd", "mixed éabcd"},
        // Every letter, a code point at a time: ß has no capital of one letter and stays, İ lowers to i.
        {ES_UPPERCASE, "straße ǆ", "éж", "ÿσ", "STRAßE ǄÉЖŸΣ"},
        {ES_LOWERCASE, "ΣΑΣ Ǆ", "ÀЖ", "İ", "σασ ǆàжi"},
        {0, "Mixed", "Ab", "Cd", "MixedAbCd"},
    };
    for (const TCase& C : Cases) {
        Make(C.Style, C.Set);
        Press(VK_END);
        Type(C.Typed);
        SetClipboardText(C.Pasted);
        Press('V', false, true);
        EXPECT_EQ(Text(), C.Text) << C.Style;
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditTest, ReadOnlyRefusesChangesButNotSelectionOrCopy) {
    Make(ES_READONLY, "fixed text");
    SetClipboardText("P");
    Press(VK_END);
    Type("x");
    Press(VK_BACK);
    Press(VK_HOME, true);
    Press(VK_DELETE);
    Press('V', false, true);
    Press('X', false, true);
    SendMessage(Edit, WM_CLEAR, 0, 0);
    SendMessage(Edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "fixed text");
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(10)));
    Press('C', false, true);
    EXPECT_EQ(GetClipboardText(), "fixed text");
    EXPECT_EQ(Notified(EN_CHANGE), 0u);

    SendMessage(Edit, EM_SETREADONLY, FALSE, 0);
    Type("y");
    EXPECT_EQ(Text(), "y");
    SendMessage(Edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(GetWindowLong(Edit, GWL_STYLE) & ES_READONLY);
}

// ---- notifications ----
TEST_F(EditTest, EachChangeNotifiesTheParentAndMarksTheEditModified) {
    Make(0, "");
    EXPECT_FALSE(SendMessage(Edit, EM_GETMODIFY, 0, 0));
    Type("ab");
    EXPECT_EQ(Notified(EN_CHANGE), 2u);
    EXPECT_TRUE(SendMessage(Edit, EM_GETMODIFY, 0, 0));
    Press(VK_LEFT);
    Press(VK_HOME, true);
    SetSel(0, 2);
    EXPECT_EQ(Notified(EN_CHANGE), 2u) << "moving the caret changes nothing";

    SetWindowText(Edit, "set");
    EXPECT_EQ(Notified(EN_CHANGE), 3u);
    EXPECT_FALSE(SendMessage(Edit, EM_GETMODIFY, 0, 0)) << "a text set from outside is unmodified";
    EXPECT_EQ(Sel(), std::make_pair(DWORD(0), DWORD(0)));
    SendMessage(Edit, EM_SETMODIFY, TRUE, 0);
    EXPECT_TRUE(SendMessage(Edit, EM_GETMODIFY, 0, 0));

    // The parent may destroy the edit from its notification.
    Hook = [&](HWND, UINT M, WPARAM W, LPARAM L) -> std::optional<LRESULT> {
        if (M == WM_COMMAND && HIWORD(W) == EN_CHANGE) DestroyWindow(reinterpret_cast<HWND>(L));
        return std::nullopt;
    };
    Type("z");
    EXPECT_FALSE(IsWindow(Edit));
}

// ---- mouse ----
TEST_F(EditTest, ClickingPlacesTheCaretAtTheNearestBoundary) {
    Make(0, "abcdef");
    SetFocus(nullptr);
    struct TCase {
        int32_t X;
        DWORD Pos;
    };
    const TCase Cases[] = {{0, 0}, {3, 0}, {4, 1}, {11, 1}, {12, 2}, {46, 6}, {90, 6}};
    for (const TCase& C : Cases) {
        const TPoint P = Screen(C.X);
        Testing::Click(P.X, P.Y);
        Testing::ProcessPending();
        EXPECT_EQ(Sel(), std::make_pair(C.Pos, C.Pos)) << C.X;
    }
    EXPECT_EQ(GetFocus(), Edit) << "a click focuses the edit";
    EXPECT_EQ(GetCapture(), nullptr) << "released with the button";
    EXPECT_EQ(LOWORD(uintptr_t(SendMessage(Edit, EM_CHARFROMPOS, 0, MAKELPARAM(20, 5)))), 3);
    EXPECT_EQ(GET_X_LPARAM(SendMessage(Edit, EM_POSFROMCHAR, 2, 0)), 16);
}

TEST_F(EditTest, DraggingSelectsAndShiftClickExtends) {
    Make(0, "abcdefgh");
    const TPoint From = Screen(2 * Adv), To = Screen(5 * Adv);
    PressAndDrag(2 * Adv, 5 * Adv);
    EXPECT_EQ(GetCapture(), Edit) << "the drag holds the mouse";
    EXPECT_EQ(Sel(), std::make_pair(DWORD(2), DWORD(5)));
    const TPoint Back = Screen(1 * Adv);
    Testing::MoveMouse(Back.X, Back.Y);
    Testing::MouseUp();
    Testing::ProcessPending();
    EXPECT_EQ(Sel(), std::make_pair(DWORD(1), DWORD(2))) << "the anchor stays where the press was";
    Testing::MoveMouse(To.X, To.Y);
    Testing::ProcessPending();
    EXPECT_EQ(Sel(), std::make_pair(DWORD(1), DWORD(2))) << "no button, no drag";

    Testing::Click(From.X, From.Y);
    Testing::KeyDown(VK_SHIFT);
    Testing::Click(To.X + 3 * Adv, To.Y);
    Testing::KeyUp(VK_SHIFT);
    Testing::ProcessPending();
    EXPECT_EQ(Sel(), std::make_pair(DWORD(2), DWORD(8)));
}

TEST_F(EditTest, DoubleClickSelectsTheWordUnderThePoint) {
    struct TCase {
        DWORD Style;
        int32_t Char;  // the character cell clicked
        DWORD S, E;
    };
    const TCase Cases[] = {
        {0, 1, 0, 7},   {0, 5, 0, 7},   {0, 6, 0, 7},   {0, 7, 7, 12},  {0, 11, 7, 12},
        {0, 13, 12, 18}, {0, 17, 12, 18}, {0, 18, 18, 27}, {0, 22, 18, 27}, {0, 27, 27, 28},
        {0, 33, 27, 28},  // beyond the end: the last word
        {ES_PASSWORD, 13, 0, 28},
    };
    DWORD Style = ~DWORD(0);
    for (const TCase& C : Cases) {
        if (C.Style != Style) Make(Style = C.Style, Sentence, 300);
        const TPoint P = Screen(C.Char * Adv + 3);
        Testing::DoubleClick(P.X, P.Y);
        Testing::ProcessPending();
        EXPECT_EQ(Sel(), std::make_pair(C.S, C.E)) << "cell " << C.Char << ", style " << C.Style;
    }
}

TEST_F(EditTest, HoldingTheButtonPastTheEdgeKeepsScrollingFasterFurtherOut) {
    struct TCase {
        const char* Name;
        int Start;         // the key that places the caret first
        int32_t From, To;  // client x pressed at, and held at
        int Ticks;         // of 50 ms, the mouse still
        DWORD S, E;
        LRESULT FirstShown;
    };
    // Twenty cells in a client 41 wide: five show, the caret's column at 40. Each tick takes the
    // caret one character on, and one more for each 20 pixels the pointer is past the edge.
    const TCase Cases[] = {
        {"just past the right edge", VK_HOME, 8, 45, 3, 1, 8, 3},
        {"45 pixels past it", VK_HOME, 8, 85, 3, 1, 14, 9},
        {"until the end", VK_HOME, 8, 85, 10, 1, 20, 15},
        {"past the left edge", VK_END, 32, -10, 3, 12, 19, 12},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Make(0, "0123456789abcdefghij", 41);
        Press(C.Start);
        PressAndDrag(C.From, C.To);
        EXPECT_EQ(GetCapture(), Edit) << "the drag holds the mouse";
        Testing::AdvanceClock(C.Ticks * 50);
        EXPECT_EQ(Sel(), std::make_pair(C.S, C.E));
        EXPECT_EQ(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), C.FirstShown);
        Testing::MouseUp();
        Testing::ProcessPending();
        Testing::AdvanceClock(500);
        EXPECT_EQ(Sel(), std::make_pair(C.S, C.E)) << "released: the line stays";
        DestroyWindow(Parent);
        Made.clear();
    }

    // Back inside, the selection follows the pointer again and the line stops.
    Make(0, "0123456789abcdefghij", 41);
    Press(VK_HOME);
    PressAndDrag(8, 85);
    Testing::AdvanceClock(50);
    const TPoint Back = Screen(16);
    Testing::MoveMouse(Back.X, Back.Y);
    Testing::ProcessPending();
    const auto Held = Sel();
    EXPECT_EQ(Held, std::make_pair(DWORD(1), DWORD(5))) << "scrolled by 24: client 16 is the boundary at 40";
    Testing::AdvanceClock(500);
    EXPECT_EQ(Sel(), Held);
    EXPECT_EQ(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    Testing::MouseUp();
    Testing::ProcessPending();
}

// ---- painting ----
TEST_F(EditTest, AlignmentPlacesTheLineWhenItFits) {
    struct TCase {
        DWORD Style;
        int32_t Left;
    };
    // "abc" is 24 wide in a client 100 wide; a column stays free for the caret at the right.
    const TCase Cases[] = {{ES_LEFT, 0}, {ES_CENTER, 38}, {ES_RIGHT, 100 - 1 - 24}};
    for (const TCase& C : Cases) {
        Make(C.Style, "abc");
        SetFocus(nullptr);
        const TScreenImage Img = Shot();
        EXPECT_EQ(FirstInk(Img), C.Left) << C.Style;
        EXPECT_EQ(Cells(Img, C.Left, 4), "XXX.") << C.Style;
        EXPECT_EQ(Img.At(C.Left, 0), Black) << "the line sits at the top";
        EXPECT_EQ(Img.At(C.Left, 10), White);
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditTest, ALongLineScrollsToKeepTheCaretInView) {
    for (DWORD Align : {ES_LEFT, ES_RIGHT}) {
        Make(Align, "abc defghij", 41);  // 88 wide in 41
        SetFocus(nullptr);
        EXPECT_EQ(Cells(Shot(), 0, 5), "XXX.X") << "left-aligned while it does not fit";
        SetFocus(Edit);
        Press(VK_END);
        const TScreenImage End = Shot();
        EXPECT_EQ(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
        // The end shows with the caret after it: the line's start is 48 to the left.
        EXPECT_EQ(Cells(End, 0, 5), "XXXXX") << "f to j";
        EXPECT_EQ(End.At(40, 11), Black) << "the caret in the last column";
        Press(VK_HOME);
        EXPECT_EQ(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        EXPECT_EQ(GET_X_LPARAM(SendMessage(Edit, EM_POSFROMCHAR, 0, 0)), 0);
        DestroyWindow(Parent);
        Made.clear();
    }

    // Walking right, the view jumps by a third of its width once the caret leaves it.
    Make(0, "0123456789abcdefghij", 41);
    Press(VK_HOME);
    for (int I = 0; I < 5; ++I) Press(VK_RIGHT);
    EXPECT_EQ(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the caret at 40 still shows";
    Press(VK_RIGHT);
    EXPECT_EQ(GET_X_LPARAM(SendMessage(Edit, EM_POSFROMCHAR, 0, 0)), -13) << "a third of 41";
}

TEST_F(EditTest, TheParentsAnswerColoursTheEdit) {
    Make(0, "ab");
    SetFocus(nullptr);
    const HBRUSH Y = CreateSolidBrush(0x00FFFF);  // yellow
    std::vector<UINT> Asked;
    Hook = [&](HWND, UINT M, WPARAM W, LPARAM L) -> std::optional<LRESULT> {
        if (M != WM_CTLCOLOREDIT && M != WM_CTLCOLORSTATIC) return std::nullopt;
        Asked.push_back(M);
        EXPECT_EQ(L, reinterpret_cast<LPARAM>(Edit));
        SetTextColor(reinterpret_cast<HDC>(W), 0x0000FF);  // red
        return reinterpret_cast<LRESULT>(Y);
    };
    InvalidateRect(Edit, nullptr, TRUE);
    TScreenImage Img = Shot();
    EXPECT_EQ(Img.At(3, 5), Red);
    EXPECT_EQ(Img.At(7, 5), Yellow);
    EXPECT_EQ(Img.At(50, 15), Yellow);
    EXPECT_THAT(Asked, ::testing::AllOf(::testing::Not(::testing::IsEmpty()), ::testing::Each(WM_CTLCOLOREDIT)));

    Asked.clear();
    SendMessage(Edit, EM_SETREADONLY, TRUE, 0);
    Img = Shot();
    EXPECT_THAT(Asked, ::testing::Contains(WM_CTLCOLORSTATIC)) << "a read-only edit asks as static text";
    EXPECT_THAT(Asked, ::testing::Not(::testing::Contains(WM_CTLCOLOREDIT)));

    // Disabled: the answered background, grey text.
    EnableWindow(Edit, FALSE);
    Img = Shot();
    EXPECT_EQ(Img.At(3, 5), Grey);
    EXPECT_EQ(Img.At(50, 15), Yellow);

    // No answer: the window colours.
    Hook = nullptr;
    EnableWindow(Edit, TRUE);
    InvalidateRect(Edit, nullptr, TRUE);
    Img = Shot();
    EXPECT_EQ(Img.At(3, 5), Black);
    EXPECT_EQ(Img.At(50, 15), White);
    DeleteObject(Y);
}

TEST_F(EditTest, SelectionShowsWhileFocusedOrWithNoHideSel) {
    for (DWORD Style : {DWORD(0), ES_NOHIDESEL}) {
        Make(Style, "abcd");
        SetSel(1, 3);
        // The gap after each glyph shows the highlight or the background.
        auto Gaps = [](const TScreenImage& Img) {
            std::string S;
            for (int K = 0; K < 4; ++K) S += Img.At(K * Adv + 7, 5) == Navy ? 'H' : '.';
            return S;
        };
        TScreenImage Img = Shot();
        EXPECT_EQ(Gaps(Img), ".HH.") << "highlight behind the selection";
        EXPECT_EQ(Img.At(2 * Adv + 3, 11), Navy) << "the whole line height";
        EXPECT_EQ(Cells(Img, 0, 4, White), ".XX.") << "selected text in COLOR_HIGHLIGHTTEXT";
        EXPECT_EQ(Cells(Img, 0, 4), "X..X");
        SetFocus(nullptr);
        Img = Shot();
        const bool Shown = Style & ES_NOHIDESEL;
        EXPECT_EQ(Gaps(Img), Shown ? ".HH." : "....") << Style;
        EXPECT_EQ(Cells(Img, 0, 4), Shown ? "X..X" : "XXXX") << Style;
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditTest, TheCaretIsAOnePixelLineWhileFocused) {
    Make(0, "ab");
    SetSel(2, 2);
    // Rows 10 and 11 are below the glyphs, inside the line.
    TScreenImage Img = Shot();
    EXPECT_EQ(Img.At(2 * Adv, 0), Black);
    EXPECT_EQ(Img.At(2 * Adv, 11), Black);
    EXPECT_EQ(Img.At(2 * Adv, 12), White) << "as high as the line";
    EXPECT_EQ(Img.At(2 * Adv - 1, 11), White) << "one pixel wide";
    EXPECT_EQ(Img.At(2 * Adv + 1, 11), White);
    SetSel(0, 0);
    Img = Shot();
    EXPECT_EQ(Img.At(0, 11), Black) << "it follows the caret";
    EXPECT_EQ(Img.At(2 * Adv, 11), White);
    SetFocus(nullptr);
    EXPECT_EQ(Shot().At(0, 11), White) << "no focus, no caret";
}

TEST_F(EditTest, PaintingIntoAGivenDcStaysInsideTheClientArea) {
    Make(0, "abcdefghijklmn", 40);
    TSolid Target(60, 30, Red);
    SendMessage(Edit, WM_PAINT, reinterpret_cast<WPARAM>(Target.DC), 0);
    EXPECT_EQ(Target.Bits[5 * 60 + 3], Black) << "the text went into the given DC";
    EXPECT_EQ(Target.Bits[15 * 60 + 30], White);
    EXPECT_EQ(Target.Bits[5 * 60 + 45], Red) << "nothing beyond the client area";
    EXPECT_EQ(Target.Bits[25 * 60 + 10], Red);
}

// ---- the caret's blink ----
// The paints of each edit subclassed with NotingPaints, with the update rectangle of each.
std::vector<std::pair<HWND, TRect>> Painted;
LRESULT NotingPaints(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_PAINT && !WParam) {
        TRect R{};
        GetUpdateRect(Wnd, &R, FALSE);
        Painted.emplace_back(Wnd, R);
    }
    return detail::EditWndProc(Wnd, Msg, WParam, LParam);
}

TEST_F(EditTest, TheCaretBlinksAtTheBlinkTimeRepaintingOnlyItsColumn) {
    Make(0, "abcd");
    const HWND Other = CreateWindowEx(0, "EDIT", "efgh", WS_CHILD | WS_VISIBLE, EditX, 50, 100, 20, Parent, nullptr,
                                      nullptr, nullptr);
    SendMessage(Other, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    for (HWND W : {Edit, Other}) SetWindowLongPtr(W, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&NotingPaints));
    SetSel(4, 4);  // after the last glyph: the caret's column holds nothing else
    const TScreenImage Solid = Shot();
    ASSERT_EQ(Solid.At(4 * Adv, 11), Black);
    const auto Blink = [](HWND W, int32_t X) { return std::make_pair(W, Rect(X, 0, X + 1, 12)); };

    // Phases: solid for the blink time, then off, then on, each repainting the caret's column only.
    Painted.clear();
    Testing::AdvanceClock(529);
    EXPECT_TRUE(Painted.empty()) << "solid for the whole blink time";
    Testing::AdvanceClock(1);
    EXPECT_EQ(Painted, (std::vector<std::pair<HWND, TRect>>{Blink(Edit, 4 * Adv)}));
    const TScreenImage Off = Shot();
    int Changed = 0;
    for (int32_t Y = 0; Y < Off.Height; ++Y)
        for (int32_t X = 0; X < Off.Width; ++X)
            if (Off.At(X, Y) != Solid.At(X, Y)) {
                ++Changed;
                EXPECT_EQ(X, 4 * Adv) << "only the caret's column changes; row " << Y;
            }
    EXPECT_EQ(Changed, 12) << "the caret is as high as the line";
    Testing::AdvanceClock(530);
    EXPECT_EQ(Painted.size(), 2u);
    EXPECT_EQ(Shot().At(4 * Adv, 11), Black) << "on again";
    Testing::AdvanceClock(530);
    EXPECT_EQ(Shot().At(4 * Adv, 11), White);

    // A key shows it solid where it went and starts the blink over.
    Press(VK_LEFT);
    EXPECT_EQ(Shot().At(3 * Adv, 11), Black);
    Painted.clear();
    Testing::AdvanceClock(529);
    EXPECT_TRUE(Painted.empty());
    Testing::AdvanceClock(1);
    EXPECT_EQ(Painted, (std::vector<std::pair<HWND, TRect>>{Blink(Edit, 3 * Adv)}));

    // A new blink time takes over at the next blink; INFINITE leaves the caret on for good.
    SetCaretBlinkTime(200);
    Press(VK_RIGHT);
    Painted.clear();
    Testing::AdvanceClock(1000);
    EXPECT_EQ(Painted.size(), 5u) << "every 200 ms";
    SetCaretBlinkTime(INFINITE);
    Press(VK_LEFT);
    Painted.clear();
    Testing::AdvanceClock(5000);
    EXPECT_TRUE(Painted.empty());
    EXPECT_EQ(Shot().At(3 * Adv, 11), Black);
    SetCaretBlinkTime(530);
    Press(VK_RIGHT);

    // Only the focused edit blinks; an edit that loses the focus drops its timer.
    const size_t Timers = Testing::LiveTimers();
    SetFocus(Other);
    EXPECT_EQ(Testing::LiveTimers(), Timers) << "the blink went with the focus";
    Testing::ProcessPending();
    Painted.clear();
    Testing::AdvanceClock(530);
    EXPECT_EQ(Painted, (std::vector<std::pair<HWND, TRect>>{Blink(Other, 0)}));
    SetFocus(nullptr);
    EXPECT_EQ(Testing::LiveTimers(), Timers - 1);
    Testing::ProcessPending();
    Painted.clear();
    Testing::AdvanceClock(5000);
    EXPECT_TRUE(Painted.empty());
}

// ---- fonts ----
TEST_F(EditTest, SetFontRedrawsOnlyWhenAsked) {
    // Two glyphs ink 2 × 7 columns of a row in the box font, 2 × 15 in the wide one.
    Make(0, "ab");
    SetFocus(nullptr);
    EXPECT_EQ(CountInk(Shot(), Black), 14);
    SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Wide), FALSE);
    EXPECT_EQ(SendMessage(Edit, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(Wide));
    EXPECT_EQ(CountInk(Shot(), Black), 14) << "without redraw the old picture stays until the next paint";
    InvalidateRect(Edit, nullptr, FALSE);
    EXPECT_EQ(CountInk(Shot(), Black), 30) << "the next paint uses the new font";
    SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
    EXPECT_EQ(CountInk(Shot(), Black), 14) << "with redraw it repaints at once";
    SendMessage(Edit, WM_SETFONT, 0, TRUE);
    EXPECT_EQ(SendMessage(Edit, WM_GETFONT, 0, 0), 0) << "nil: the stock font";
    const TScreenImage Stock = Shot();
    int Inked = 0;
    for (int32_t Y = 0; Y < 14; ++Y)
        for (int32_t X = 0; X < 30; ++X) Inked += Stock.At(X, Y) != White;
    EXPECT_GT(Inked, 10);
}

// ---- focus and dialog codes ----
TEST_F(EditTest, DialogCodesAndFocusNotifications) {
    Make(0, "x");
    EXPECT_EQ(SendMessage(Edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL);
    SetFocus(nullptr);
    SetFocus(Edit);
    EXPECT_EQ(Notified(EN_KILLFOCUS), 1u);
    EXPECT_EQ(Notified(EN_SETFOCUS), 1u);
}


// ---- long lines against measuring them whole ----
// The edit measures its line in pieces and keeps the sums; these tests measure the whole text
// with the text calls after each step, in a proportional font, and expect the same answers.
class EditLineTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        LOGFONT L{};
        L.lfHeight = -11;
        std::strcpy(L.lfFaceName, "DejaVu Sans");
        Proportional = CreateFontIndirect(&L);
        DC = GetDC(nullptr);
        Old = SelectObject(DC, Proportional);
    }
    void TearDown() override {
        SelectObject(DC, Old);
        ReleaseDC(nullptr, DC);
        for (HWND W : Made) DestroyWindow(W);
        Made.clear();
        Testing::ProcessPending();
        DeleteObject(Proportional);
        EditTest::TearDown();
    }
    HWND MakeLong(DWORD Style = 0) {
        Make(Style, "", 200);
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Proportional), FALSE);
        SendMessage(Edit, EM_LIMITTEXT, 0, 0);
        return Edit;
    }
    int32_t Extent(const std::string& S, size_t From, size_t To) const {
        TSize Size{};
        GetTextExtentPoint32A(DC, S.data() + From, int(To - From), &Size);
        return Size.cx;
    }
    // Where the line starts in client coordinates, from the caret, which is always in view;
    // ShownCaret: where it is in what the line shows.
    int32_t LineStart(const std::string& Shown, size_t Caret, size_t ShownCaret) const {
        return detail::EditCaretX(Edit, Caret) - Extent(Shown, 0, ShownCaret);
    }
    // The same for a line shorter than 32767 pixels, where the text's start is a position too;
    // shaped text measures differently in pieces than as a whole.
    int32_t ShortLineStart() const { return int16_t(LOWORD(uintptr_t(SendMessage(Edit, EM_POSFROMCHAR, 0, 0)))); }

    HFONT Proportional = nullptr;
    HDC DC = nullptr;
    HGDIOBJ Old = nullptr;
};

size_t NextBoundary(const std::string& S, size_t I) {
    if (I >= S.size()) return S.size();
    ++I;
    while (I < S.size() && (uint8_t(S[I]) & 0xC0) == 0x80) ++I;
    return I;
}

size_t FloorBoundary(const std::string& S, size_t I) {
    I = std::min(I, S.size());
    while (I > 0 && I < S.size() && (uint8_t(S[I]) & 0xC0) == 0x80) --I;
    return I;
}

TEST_F(EditLineTest, PositionsAndHitsMatchMeasuringThePrefixAfterEachEdit) {
    MakeLong();
    // Narrow, wide and multi-byte characters measured by single advances, and pieces long
    // enough to span several of the edit's runs.
    const char* Pieces[] = {"a", "W", " ", "i", "\xC3\xA9", "\xD0\x96", "\xE2\x82\xAC", "\xCE\xA9", "\t", "fi", "mm"};
    std::mt19937 Rng(20261224);
    auto Pick = [&](size_t N) { return size_t(Rng() % N); };
    auto RandomText = [&](size_t Count) {
        std::string S;
        for (size_t K = 0; K < Count; ++K) S += Pieces[Pick(std::size(Pieces))];
        return S;
    };
    // The same edits on a plain string, with one level of undo as a copy of the whole text
    // from before the last change or run, and where that change lies: Old bytes at UndoPos
    // then, New bytes now.
    std::string Model;
    size_t Anchor = 0, Caret = 0;
    std::string UndoText;
    size_t UndoPos = 0, Old = 0, New = 0;
    bool CanUndo = false, Typing = false, Deleting = false;
    auto Record = [&] {
        UndoText = Model;
        UndoPos = std::min(Anchor, Caret);
        Old = std::max(Anchor, Caret) - UndoPos;
        New = 0;
        CanUndo = true;
    };
    auto ReplaceSel = [&](const std::string& S) {
        const size_t A = std::min(Anchor, Caret), B = std::max(Anchor, Caret);
        Model.replace(A, B - A, S);
        Anchor = Caret = A + S.size();
    };
    for (int Step = 0; Step < 200; ++Step) {
        const size_t N = Model.size();
        switch (Pick(6)) {
            case 0: {  // a selection: short, about a run long, anywhere, or up to the end; the caret at either end
                const size_t Kind = Pick(5), From = Kind == 2 ? N - std::min(N, Pick(1500)) : Pick(N + 1);
                const size_t To = Kind == 0 ? Pick(N + 1) : Kind == 1 ? From + 900 + Pick(300) : Kind == 2 ? N : From + Pick(40);
                const size_t A = FloorBoundary(Model, From), C = FloorBoundary(Model, To);
                SetSel(intptr_t(A), intptr_t(C));
                if (A != Anchor || C != Caret) Typing = Deleting = false;
                Anchor = A;
                Caret = C;
                break;
            }
            case 1: {  // typing
                const std::string S = Pieces[Pick(std::size(Pieces))];
                size_t I = 0;
                uint32_t Cp = uint8_t(S[0]);
                if (Cp >= 0x80) {
                    const size_t L = Cp >= 0xF0 ? 4 : Cp >= 0xE0 ? 3 : 2;
                    Cp &= 0x7Fu >> L;
                    for (I = 1; I < L; ++I) Cp = Cp << 6 | (uint8_t(S[I]) & 0x3F);
                }
                if (Cp < 0x20) break;  // Tab types nothing
                SendMessage(Edit, WM_CHAR, Cp, 0);
                if (Anchor == Caret && Cp == 0) break;
                if (!(Typing && CanUndo)) Record();
                ReplaceSel(S.substr(0, I ? I : 1));
                New += I ? I : 1;
                Typing = true;
                Deleting = false;
                break;
            }
            case 2:  // backspace; a run of them is one change
                SendMessage(Edit, WM_CHAR, 0x08, 0);
                if (Anchor != Caret) {
                    Record();
                } else if (Caret > 0) {
                    size_t P = Caret - 1;
                    while (P > 0 && (uint8_t(Model[P]) & 0xC0) == 0x80) --P;
                    Anchor = P;
                    if (Deleting && CanUndo && New == 0) {
                        Old += Caret - P;
                        UndoPos = P;
                    } else {
                        Record();
                    }
                }
                if (Anchor != Caret) {
                    ReplaceSel("");
                    Typing = false;
                    Deleting = true;
                }
                break;
            case 3:  // undo, and now and then undoing the undo
                for (int Times = 1 + int(Pick(2)); Times > 0; --Times) {
                    SendMessage(Edit, EM_UNDO, 0, 0);
                    if (CanUndo) {
                        std::swap(Model, UndoText);
                        std::swap(Old, New);
                        Anchor = UndoPos;
                        Caret = UndoPos + New;
                        Typing = Deleting = false;
                    }
                }
                break;
            default: {  // a replacement, short or spanning runs
                const std::string S = RandomText(Pick(2) || N > 12000 ? Pick(8) : 500 + Pick(1500));
                SendMessage(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(S.c_str()));
                if (S.empty() && Anchor == Caret) break;
                Record();
                ReplaceSel(S);
                New = S.size();
                Typing = Deleting = false;
                break;
            }
        }
        ASSERT_EQ(Text(), Model) << "step " << Step;
        ASSERT_EQ(Sel(), std::make_pair(DWORD(std::min(Anchor, Caret)), DWORD(std::max(Anchor, Caret))));

        const int32_t X0 = LineStart(Model, Caret, Caret);
        for (int K = 0; K < 8; ++K) {
            const size_t P = FloorBoundary(Model, Pick(Model.size() + 1));
            const LRESULT Pos = SendMessage(Edit, EM_POSFROMCHAR, P, 0);
            if (P == Model.size()) {
                EXPECT_EQ(Pos, -1) << "step " << Step << ": no character at the end";
                continue;
            }
            EXPECT_EQ(LOWORD(uintptr_t(Pos)), uint16_t(X0 + Extent(Model, 0, P))) << "step " << Step << ", position " << P;
        }
        // The boundary nearest to a point, one character at a time.
        std::vector<size_t> Pos{0};
        std::vector<int32_t> Xs{0};
        while (Pos.back() < Model.size()) {
            const size_t Next = NextBoundary(Model, Pos.back());
            Xs.push_back(Xs.back() + Extent(Model, Pos.back(), Next));
            Pos.push_back(Next);
        }
        for (int K = 0; K < 8; ++K) {
            const int32_t X = int32_t(Pick(240)) - 20;
            size_t Want = Model.size();
            for (size_t I = 0; I + 1 < Pos.size(); ++I)
                if (2 * (X - X0) < Xs[I] + Xs[I + 1]) {
                    Want = Pos[I];
                    break;
                }
            EXPECT_EQ(SendMessage(Edit, EM_CHARFROMPOS, 0, MAKELPARAM(X, 5)), LRESULT(Want))
                << "step " << Step << ", x " << X;
        }
        // The first boundary scrolled into view.
        size_t First = 0;
        if (X0 < 0)
            First = Pos[size_t(std::lower_bound(Xs.begin(), Xs.end(), -X0) - Xs.begin())];
        EXPECT_EQ(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), LRESULT(First)) << "step " << Step;
    }
}

// The edit draws only what shows; the picture is the one of drawing the whole line. Slanted
// glyphs and combining marks ink beyond their advances, over the edges of the view.
TEST_F(EditLineTest, PaintingALongLineMatchesDrawingAllOfIt) {
    LOGFONT L{};
    L.lfHeight = -13;
    L.lfItalic = TRUE;
    std::strcpy(L.lfFaceName, "DejaVu Sans");
    const HFONT Italic = CreateFontIndirect(&L);
    struct TCase {
        DWORD Style;
        HFONT Font;
    };
    const TCase Cases[] = {{0, Proportional}, {0, Italic}, {ES_PASSWORD, Proportional}, {ES_RIGHT, Italic}};
    std::string Line;
    while (Line.size() < 3000) {
        Line += "Wavy fjord \xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9 \xF0\x9F\x98\x80 fff// ";
        for (int K = 0; K < 7; ++K) Line += "e\xCC\x81";  // an accent on each
    }
    for (const TCase& C : Cases) {
        MakeLong(C.Style);
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(C.Font), FALSE);
        SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Line.c_str()));
        SelectObject(DC, C.Font);
        std::string Shown = Line;
        if (C.Style & ES_PASSWORD) {
            Shown.clear();
            for (size_t I = 0; I < Line.size(); I = NextBoundary(Line, I)) Shown += '*';
        }
        TRect R;
        GetClientRect(Edit, &R);
        WinTest::TTestDib Got(R.Width(), R.Height()), Want(R.Width(), R.Height());
        // Caret positions a few pixels apart, so the view's edges cut characters everywhere.
        for (size_t Caret = 0, Shift = 0; Caret <= Line.size(); Caret = NextBoundary(Line, Caret + 37 + Shift++ % 5)) {
            SCOPED_TRACE(testing::Message() << "style " << C.Style << ", caret " << Caret);
            SetFocus(Edit);
            SetSel(intptr_t(Caret), intptr_t(Caret));
            SetFocus(nullptr);  // no caret
            SendMessage(Edit, WM_PAINT, reinterpret_cast<WPARAM>(Got.DC), 0);
            Want.Fill(White);
            SelectObject(Want.DC, C.Font);
            SetBkMode(Want.DC, TRANSPARENT);
            SetTextColor(Want.DC, GetSysColor(COLOR_WINDOWTEXT));
            ExtTextOutA(Want.DC, ShortLineStart(), 0, ETO_CLIPPED, &R, Shown.data(), UINT(Shown.size()),
                        nullptr);
            ASSERT_EQ(Got.Pixels(), Want.Pixels());
            if (Caret == Line.size()) break;
        }
        SelectObject(DC, Proportional);
        DestroyWindow(Parent);
        Testing::ProcessPending();
    }
    DeleteObject(Italic);
}

}  // namespace
}  // namespace UserTests
