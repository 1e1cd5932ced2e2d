// The native edit with text in every script: caret stops by grapheme cluster, Backspace by
// code point and Delete by cluster, arrows in the direction the text shows, a selection in
// pieces, and the paragraph that reads right to left.
//
// Sections: fixture · clusters · arrows in visual order · selection · right to left · composing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/Edit_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/Imm.h"
#include "platform/win/TextLayout.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

// ---- fixture ----
constexpr int32_t EditX = 10, EditY = 10, EditW = 300;

class EditScripts : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(detail::RegisterEditClass());
        LOGFONT L{};
        L.lfHeight = -16;
        std::strcpy(L.lfFaceName, "DejaVu Sans");
        Font = CreateFontIndirect(&L);
    }
    void TearDown() override {
        if (Parent) DestroyWindow(Parent);
        Testing::ProcessPending();
        DeleteObject(Font);
        UserTest::TearDown();
    }
    HWND Make(const std::string& Text, DWORD ExStyle = 0) {
        if (Parent) DestroyWindow(Parent);
        Parent = Top(Rect(100, 100, 500, 200), WS_VISIBLE | WS_POPUP);
        Edit = CreateWindowEx(ExStyle, "EDIT", Text.c_str(), WS_CHILD | WS_VISIBLE, EditX, EditY, EditW, 24, Parent,
                              reinterpret_cast<HANDLE>(intptr_t(7)), nullptr, nullptr);
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
        SetFocus(Edit);
        Testing::ProcessPending();
        return Edit;
    }
    std::string Text() const { return GetWindowTextString(Edit); }
    size_t Caret() const {
        DWORD S = 0, E = 0;
        SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        return E;
    }
    void Place(size_t Pos) const { SendMessage(Edit, EM_SETSEL, WPARAM(Pos), LPARAM(Pos)); }
    static void Press(int VK, bool Shift = false) {
        Testing::PressKey(VK, Shift, false);
        Testing::ProcessPending();
    }
    void Backspace() const {
        SendMessage(Edit, WM_CHAR, 0x08, 0);
        Testing::ProcessPending();
    }
    // The caret's x at Pos, the text's end included (where EM_POSFROMCHAR answers −1).
    int32_t XOf(size_t Pos) const { return detail::EditCaretX(Edit, Pos); }
    // The caret stop furthest left.
    int32_t LeftEnd() const {
        int32_t X = XOf(0);
        for (size_t P : detail::CaretStops(Text())) X = std::min(X, XOf(P));
        return X;
    }

    HFONT Font = nullptr;
    HWND Parent = nullptr, Edit = nullptr;
};

// ---- clusters ----
struct TClusterCase {
    const char* Name;
    std::string Text;
    std::vector<size_t> Stops;  // every caret stop, 0 and the end among them
};

const TClusterCase ClusterCases[] = {
    {"base and mark", "ae\xCC\x81x", {0, 1, 4, 5}},
    {"skin tone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD!", {0, 8, 9}},
    {"ZWJ sequence", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", {0, 11}},
    {"two flags", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {0, 8, 16}},
    {"Hangul jamo", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", {0, 9}},
    // Indic: one stop per conjunct.
    {"Devanagari namaste", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", {0, 3, 6, 18}},
    {"Devanagari ksha", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", {0, 9}},
    {"Hebrew with points", "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C", {0, 6, 8}},
    {"Arabic lam-alef", "\xD9\x84\xD8\xA7", {0, 2, 4}},
    {"Thai nam", "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3", {0, 9}},
};

TEST(CaretStops, AreTheGraphemeClusterBoundaries) {
    for (const TClusterCase& C : ClusterCases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(detail::CaretStops(C.Text), C.Stops);
    }
}

// Backspace takes back the last code point typed (a mark, a vowel sign, a point, a virama), as
// the platform's edit does; an emoji sequence, a flag, a keycap and CR LF go whole, and a
// selection goes whatever it holds.
struct TBackspaceCase {
    const char* Name;
    std::string Text;
    size_t From, To;  // the selection; the caret where they are equal
    std::string After;
};

const TBackspaceCase BackspaceCases[] = {
    {"decomposed Latin", "e\xCC\x81", 3, 3, "e"},
    {"a mark before a letter", "ae\xCC\x81x", 4, 4, "aex"},
    {"Thai nam", "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3", 9, 9, "\xE0\xB8\x99\xE0\xB9\x89"},
    {"Arabic ba with kasra", "\xD8\xA8\xD9\x90", 4, 4, "\xD8\xA8"},
    {"Hebrew shin with qamats and shin dot", "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C", 6, 6, "\xD7\xA9\xD6\xB8\xD7\x9C"},
    {"Myanmar kra with two vowel signs", "\xE1\x80\x80\xE1\x80\xBC\xE1\x80\xAD\xE1\x80\xAF", 12, 12,
     "\xE1\x80\x80\xE1\x80\xBC\xE1\x80\xAD"},
    {"Khmer stack, the vowel", "\xE1\x9E\x9F\xE1\x9F\x92\xE1\x9E\x8F\xE1\x9F\x92\xE1\x9E\x9A\xE1\x9E\xB8", 18, 18,
     "\xE1\x9E\x9F\xE1\x9F\x92\xE1\x9E\x8F\xE1\x9F\x92\xE1\x9E\x9A"},
    {"Khmer stack, the coeng", "\xE1\x9E\x9F\xE1\x9F\x92\xE1\x9E\x8F\xE1\x9F\x92\xE1\x9E\x9A\xE1\x9E\xB8", 6, 6,
     "\xE1\x9E\x9F\xE1\x9E\x8F\xE1\x9F\x92\xE1\x9E\x9A\xE1\x9E\xB8"},
    {"Devanagari namaste", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", 18, 18,
     "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4"},
    {"Devanagari ksha", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", 9, 9, "\xE0\xA4\x95\xE0\xA5\x8D"},
    {"Hangul jamo", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 9, 9, "\xE1\x84\x80\xE1\x85\xA1"},
    {"Arabic lam-alef", "\xD9\x84\xD8\xA7", 4, 4, "\xD9\x84"},
    {"skin tone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", 8, 8, ""},
    {"ZWJ sequence", "a\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 12, 12, "a"},
    {"the second of two flags", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 16, 16,
     "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},
    {"keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", 7, 7, ""},
    {"keycap without the selector", "#\xE2\x83\xA3", 4, 4, ""},
    {"emoji with its presentation selector", "\xE2\x9D\xA4\xEF\xB8\x8F", 6, 6, ""},
    {"flag of a subdivision (tags)",
     "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF",
     28, 28, ""},
    {"an emoji with a mark: the mark", "\xE2\x9D\xA4\xCC\x81", 5, 5, "\xE2\x9D\xA4"},
    {"CR LF", "a\r\n", 3, 3, "a"},
    {"nothing before the caret", "e\xCC\x81", 0, 0, "e\xCC\x81"},
    {"a selection of whole clusters", "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3x\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", 0, 10,
     "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"},
};

TEST_F(EditScripts, BackspaceTakesTheLastCodePointOrAWholeEmojiSequence) {
    for (const TBackspaceCase& C : BackspaceCases) {
        SCOPED_TRACE(C.Name);
        const std::string Want = C.After;
        if (C.From == C.To) {
            EXPECT_EQ(C.Text.substr(0, detail::BackspaceFrom(C.Text, C.To)) + C.Text.substr(C.To), Want);
        }
        // Line breaks never enter the edit's text.
        if (C.Text.find('\n') != std::string::npos) continue;
        Make(C.Text);
        SendMessage(Edit, EM_SETSEL, WPARAM(C.From), LPARAM(C.To));
        Backspace();
        EXPECT_EQ(Text(), Want);
        EXPECT_EQ(Caret(), C.To - (C.Text.size() - Want.size()));
    }
}

TEST_F(EditScripts, DeleteAndTheArrowsStepOverWholeClusters) {
    for (const TClusterCase& C : ClusterCases) {
        SCOPED_TRACE(C.Name);
        Make(C.Text);
        Place(0);
        // Left to right or right to left, the stops are met one by one in one direction.
        const bool Rtl = XOf(C.Text.size()) < XOf(0);
        std::vector<size_t> Met{Caret()};
        for (size_t K = 1; K < C.Stops.size(); ++K) {
            Press(Rtl ? VK_LEFT : VK_RIGHT);
            Met.push_back(Caret());
        }
        EXPECT_EQ(Met, C.Stops);
        Place(0);
        Press(VK_DELETE);
        EXPECT_EQ(Text(), C.Text.substr(C.Stops[1]));
    }
}

// ---- arrows in visual order ----
// Right moves the caret right on screen, Left left, through text of both directions; every
// stop is met on the way across.
TEST_F(EditScripts, ArrowsMoveTheWayTheyPointThroughMixedText) {
    for (DWORD Ex : {DWORD(0), WS_EX_RTLREADING}) {
        SCOPED_TRACE(Ex);
        const std::string T = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 def";
        Make(T, Ex);
        // From the stop furthest left, Right to the one furthest right.
        size_t Start = 0;
        for (size_t P : detail::CaretStops(T))
            if (XOf(P) < XOf(Start)) Start = P;
        Place(Start);
        std::vector<int32_t> Xs{XOf(Caret())};
        for (int K = 0; K < 40; ++K) {
            Press(VK_RIGHT);
            if (XOf(Caret()) == Xs.back()) break;
            Xs.push_back(XOf(Caret()));
        }
        for (size_t I = 1; I < Xs.size(); ++I) EXPECT_GT(Xs[I], Xs[I - 1]);
        std::vector<int32_t> Back{Xs.back()};
        for (size_t K = 1; K < Xs.size(); ++K) {
            Press(VK_LEFT);
            Back.push_back(XOf(Caret()));
        }
        EXPECT_EQ(std::vector<int32_t>(Xs.rbegin(), Xs.rend()), Back);
        EXPECT_GE(Xs.size(), 14u) << "stops skipped";
    }
}

TEST_F(EditScripts, InHebrewRightStepsBackInTheText) {
    const std::string T = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    Make(T, WS_EX_RTLREADING | WS_EX_RIGHT);
    Place(4);
    Press(VK_LEFT);
    EXPECT_EQ(Caret(), 6u);
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    EXPECT_EQ(Caret(), 2u);
}

// ---- selection ----
// "abc שלום": selecting "c ש" shows as two pieces on screen, the c with the space and, apart
// from them at the far end of the Hebrew word, the ש.
TEST_F(EditScripts, ASelectionAcrossDirectionsIsHighlightedInPieces) {
    const std::string T = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    Make(T);
    SendMessage(Edit, EM_SETSEL, 2, 6);
    Testing::ProcessPending();
    const TScreenImage Img = CaptureWindow(Edit);
    const COLORREF C = GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t High = 0xFF000000u | (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF);
    // The top row of the line is background, highlight or nothing: no ink reaches it.
    const auto Highlighted = [&](int32_t X) { return Img.At(X, 0) == High; };
    // Runs of highlighted columns.
    std::vector<std::pair<int32_t, int32_t>> Runs;
    for (int32_t X = 0; X < Img.Width; ++X)
        if (Highlighted(X)) {
            if (!Runs.empty() && Runs.back().second == X) Runs.back().second = X + 1;
            else Runs.push_back({X, X + 1});
        }
    ASSERT_EQ(Runs.size(), 2u);
    // The first from c to the Hebrew word's left end, the second ending at its right end.
    EXPECT_EQ(Runs[0].first, XOf(2));
    EXPECT_EQ(Runs[1].second, XOf(4));
    EXPECT_LT(Runs[0].second, Runs[1].first);
}

// ---- right to left ----
TEST_F(EditScripts, ARightToLeftEditAlignsRightWithTheCaretAtTheRight) {
    // Empty: the caret at the right end of the line.
    Make("", WS_EX_RTLREADING | WS_EX_RIGHT);
    EXPECT_EQ(XOf(0), EditW - 1);
    const std::string T = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12";
    Make(T, WS_EX_RTLREADING | WS_EX_RIGHT);
    // The text's start at the right; ink only from the line's left end on, in the right half.
    EXPECT_EQ(XOf(0), EditW - 1);
    SetFocus(nullptr);
    const TScreenImage Img = CaptureWindow(Edit);
    int32_t LeftInk = Img.Width;
    for (int32_t Y = 0; Y < Img.Height; ++Y)
        for (int32_t X = 0; X < Img.Width; ++X)
            if ((Img.At(X, Y) & 0xFFFFFF) != 0xFFFFFF) LeftInk = std::min(LeftInk, X);
    EXPECT_GT(LeftEnd(), EditW / 2);
    EXPECT_GE(LeftInk, LeftEnd() - 2);
    EXPECT_LT(LeftInk, LeftEnd() + 4);
    // The number shows left of the Hebrew word, in its own order: 1 before 2.
    EXPECT_LT(XOf(9), XOf(10));
    EXPECT_LT(XOf(10), XOf(0));
    // Reading right to left without the right alignment keeps the text at the left.
    Make(T, WS_EX_RTLREADING);
    EXPECT_EQ(LeftEnd(), 0);
    EXPECT_LT(XOf(0), EditW / 2);
}

// ---- composing ----
// What an input method composes shows where it will go: in a paragraph read right to left, left
// of the text typed so far, underlined there, the caret at its left end.
TEST_F(EditScripts, AHebrewCompositionShowsLeftOfTheTextUnderlined) {
    const std::string T = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom
    Make(T, WS_EX_RTLREADING | WS_EX_RIGHT);
    Place(T.size());
    const int32_t TextLeft = LeftEnd();
    TEXTMETRIC M{};
    const HDC DC = GetDC(Edit);
    const HGDIOBJ Old = SelectObject(DC, Font);
    GetTextMetricsA(DC, &M);
    SelectObject(DC, Old);
    ReleaseDC(Edit, DC);
    Testing::ImeCompose("\xD7\x90\xD7\x91");  // alef bet
    Testing::ProcessPending();
    const TScreenImage Img = CaptureWindow(Edit);
    const int32_t Row = M.tmHeight - 1;
    int32_t From = Img.Width, To = -1;  // the underline's columns
    for (int32_t X = 0; X < Img.Width; ++X)
        if ((Img.At(X, Row) & 0xFFFFFF) == 0) {
            From = std::min(From, X);
            To = std::max(To, X);
        }
    ASSERT_GE(To, From) << "no underline";
    EXPECT_GT(To - From, 8) << "under the two letters";
    EXPECT_LE(To, TextLeft + 1) << "left of the text, none under it";
    EXPECT_EQ(Text(), T);
    Testing::ImeCommit("\xD7\x90\xD7\x91");
    EXPECT_EQ(Text(), T + "\xD7\x90\xD7\x91");
    EXPECT_LT(LeftEnd(), TextLeft) << "committed where it showed";
}

}  // namespace
}  // namespace UserTests
