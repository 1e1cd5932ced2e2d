// TCustomEdit and TEdit on a form, used as a person uses them (the input simulator and the
// application's loop), and the ways descendants build on them: the inherited paint ending in
// the native edit's text, CMEnter as the inherited handling, the masked edit's ancestor.
//
// Sections: fixture · typing and events · entering and auto-select · text and selection without
// a window · properties · colours and painting · height · descendants · mouse · form files ·
// screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TPoint;
using Windows::TRect;
using Lines = std::vector<std::string>;

// ---- fixture ----
// The box font: every glyph but the space a box 7 wide and 10 high on an 8-pixel advance.
constexpr int32_t Adv = 8;
constexpr int32_t Edge = 2;  // the sunken client edge of a Ctl3D edit

class CustomEditTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("EditBoxes", Adv, 10, 2);
        Windows::Testing::RegisterFixedFont("EditTall", Adv, 20, 4);
        Windows::EmptyClipboard();
        F.reset(MakeForm());
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }

    template <class T = TEdit>
    T* Make(const std::string& Name, TRect Bounds = {10, 10, 130, 31}, const std::string& Text = "") {
        auto* E = new T(F.get());
        E->SetName(Name);
        E->SetParent(F.get());
        E->Font()->SetName("EditBoxes");
        E->SetBoundsRect(Bounds);
        E->SetText(Text);
        return E;
    }
    void Show() {
        F->Show();
        Run();
    }
    // A point of the edit's client area on the screen.
    static TPoint At(TControl* C, int32_t X, int32_t Y = 5) { return C->ClientToScreen({X, Y}); }
    static void Click(TControl* C, int32_t X) {
        const TPoint P = At(C, X);
        Windows::Testing::Click(P.X, P.Y);
        Run();
    }
    static std::pair<int32_t, int32_t> Sel(TCustomEdit* E) { return {E->SelStart(), E->SelLength()}; }
    // The edit's window as painted; (0, 0) is the window's corner, the client area is inside
    // its edge.
    static Windows::TScreenImage Shot(TWinControl* C) {
        Run();
        return Windows::CaptureWindow(C->Handle());
    }
    static Windows::DWORD Style(TWinControl* C) {
        return Windows::DWORD(Windows::GetWindowLong(C->Handle(), Windows::GWL_STYLE));
    }

    std::unique_ptr<TProbeForm> F;
};

// ---- typing and events ----
TEST_F(CustomEditTest, TypingEditsTheTextAndEachChangeFiresOnChange) {
    TEdit* E = Make("E");
    int Changes = 0;
    E->SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, E);
        ++Changes;
    });
    Show();
    ASSERT_TRUE(E->Focused()) << "the first tab stop gets the focus";
    Type("héllo");
    Press(Windows::VK_BACK);
    Press(Windows::VK_HOME);
    Press(Windows::VK_DELETE);
    EXPECT_EQ(E->Text(), "éll");
    EXPECT_EQ(Changes, 7);
    EXPECT_TRUE(E->Modified());

    E->SetText("set");
    EXPECT_EQ(Changes, 8) << "a text set from code is a change";
    EXPECT_FALSE(E->Modified());
    E->SetText("set");
    EXPECT_EQ(Changes, 8) << "the same text is none";
    E->Clear();
    EXPECT_EQ(E->Text(), "");
    EXPECT_EQ(Changes, 9);
}

TEST_F(CustomEditTest, KeyEventsComeFirstAndMaySwallowOrChangeTheKey) {
    TEdit* E = Make("E");
    std::vector<uint16_t> Downs;
    int Ups = 0;
    E->SetOnKeyPress([](TObject*, uint32_t& Key) {
        if (Key == 'x') Key = 0;
        if (Key == 'a') Key = 0x00E9;  // é
    });
    E->SetOnKeyDown([&](TObject*, uint16_t& Key, TShiftState) {
        Downs.push_back(Key);
        if (Key == Windows::VK_HOME) Key = 0;
    });
    E->SetOnKeyUp([&](TObject*, uint16_t&, TShiftState) { ++Ups; });
    Show();
    Type("axb");
    Press(Windows::VK_HOME);
    Type("c");
    EXPECT_EQ(E->Text(), "ébc") << "x swallowed, a changed, Home never reached the edit";
    EXPECT_THAT(Downs, ::testing::ElementsAre('A', 'X', 'B', Windows::VK_HOME, 'C'));
    EXPECT_EQ(Ups, 5);
}

// ---- entering and auto-select ----
TEST_F(CustomEditTest, KeyboardEntrySelectsAllAndAClickPlacesTheCaret) {
    TEdit* A = Make("A", {10, 10, 130, 31}, "alpha");
    TEdit* B = Make("B", {10, 50, 130, 71}, "bravo");
    Lines Log;
    for (TEdit* E : {A, B}) {
        E->SetOnEnter([&Log, E](TObject*) { Log.push_back(E->Name() + " enter"); });
        E->SetOnExit([&Log, E](TObject*) { Log.push_back(E->Name() + " exit"); });
    }
    Show();
    ASSERT_TRUE(A->Focused());
    EXPECT_EQ(Sel(A), std::make_pair(0, 5)) << "showing the form entered A from the keyboard";
    Log.clear();

    Press(Windows::VK_TAB);
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(Log, (Lines{"A exit", "B enter"}));
    EXPECT_EQ(Sel(B), std::make_pair(0, 5));
    EXPECT_EQ(A->Text(), "alpha") << "the Tab is no character";

    Click(A, 2 * Adv + 1);
    EXPECT_TRUE(A->Focused());
    EXPECT_EQ(Sel(A), std::make_pair(2, 0)) << "a click places the caret, it selects nothing";
    Type("-");
    EXPECT_EQ(A->Text(), "al-pha");

    B->SetAutoSelect(false);
    B->SetSelStart(1);
    Press(Windows::VK_TAB);
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(Sel(B), std::make_pair(1, 0)) << "without AutoSelect the caret stays";
}

// ---- text and selection without a window ----
TEST_F(CustomEditTest, TextSelectionAndModifiedLiveWithAndWithoutTheWindow) {
    auto* E = new TEdit(nullptr);
    int Changes = 0;
    E->SetOnChange([&](TObject*) { ++Changes; });
    E->SetText("abcdef");
    EXPECT_EQ(Changes, 1) << "no window, no EN_CHANGE: the text set is the change";
    E->SetSelStart(1);
    E->SetSelLength(3);
    E->SetModified(true);
    EXPECT_FALSE(E->HandleAllocated());
    EXPECT_EQ(Sel(E), std::make_pair(1, 3));
    EXPECT_EQ(E->SelText(), "bcd");

    E->SetParent(F.get());
    E->HandleNeeded();
    EXPECT_EQ(Windows::GetWindowTextString(E->Handle()), "abcdef") << "the window starts with the text";
    EXPECT_EQ(Sel(E), std::make_pair(1, 3));
    EXPECT_TRUE(E->Modified());
    EXPECT_EQ(Changes, 1) << "creating the window is no change";

    const Windows::HWND Old = E->Handle();
    E->SetSelStart(2);
    E->SetSelLength(2);
    E->SetModified(false);
    E->SetCharCase(ecUpperCase);  // a new window
    EXPECT_NE(E->Handle(), Old);
    EXPECT_EQ(E->Text(), "ABCDEF") << "the new window's case applies to the old text";
    EXPECT_EQ(Sel(E), std::make_pair(2, 2));
    EXPECT_FALSE(E->Modified());

    E->SetText("x");
    E->RecreateWnd();
    EXPECT_EQ(E->Text(), "X");
    EXPECT_EQ(Sel(E), std::make_pair(0, 0)) << "a selection beyond the text shrinks to it";
}

// ---- properties ----
TEST_F(CustomEditTest, PropertiesReachTheNativeEdit) {
    TEdit* E = Make("E");
    Show();

    E->SetMaxLength(3);
    Type("abcdef");
    EXPECT_EQ(E->Text(), "abc");
    E->SetMaxLength(0);
    Type("d");
    EXPECT_EQ(E->Text(), "abcd");
    // A negative length is refused rather than taken for "no limit".
    E->SetMaxLength(2);
    try {
        E->SetMaxLength(-1);
        FAIL() << "a negative MaxLength was taken";
    } catch (const EInvalidOperation& X) {
        EXPECT_STREQ(X.what(), "MaxLength cannot be negative (-1)");
    }
    EXPECT_EQ(E->MaxLength(), 2);
    E->SelectAll();
    Type("xyz");
    EXPECT_EQ(E->Text(), "xy") << "the limit before stays";
    E->SetMaxLength(0);
    E->SelectAll();
    Type("abcd");

    E->SetReadOnly(true);
    EXPECT_TRUE(Style(E) & Windows::ES_READONLY);
    Type("z");
    E->SelectAll();
    E->CopyToClipboard();
    EXPECT_EQ(Windows::GetClipboardText(), "abcd") << "read-only text can be copied";
    Windows::SetClipboardText("P");
    E->PasteFromClipboard();
    E->CutToClipboard();
    EXPECT_EQ(E->Text(), "abcd");
    E->SetReadOnly(false);

    E->SetPasswordChar('*');
    EXPECT_EQ(Windows::SendMessage(E->Handle(), Windows::EM_GETPASSWORDCHAR, 0, 0), '*');
    E->RecreateWnd();
    EXPECT_EQ(Windows::SendMessage(E->Handle(), Windows::EM_GETPASSWORDCHAR, 0, 0), '*') << "kept by a new window";
    E->SelectAll();
    E->CopyToClipboard();
    E->CutToClipboard();
    EXPECT_EQ(Windows::GetClipboardText(), "P") << "a password never reaches the clipboard";
    EXPECT_EQ(E->Text(), "abcd");
    E->SetPasswordChar(0);
    EXPECT_FALSE(Style(E) & Windows::ES_PASSWORD);

    struct TCase {
        const char* Name;
        std::function<void()> Set;
        Windows::DWORD Style, ExStyle;
    };
    const TCase Cases[] = {
        {"defaults", [] {}, Windows::ES_AUTOHSCROLL | Windows::WS_TABSTOP, Windows::WS_EX_CLIENTEDGE},
        {"HideSelection off", [E] { E->SetHideSelection(false); }, Windows::ES_NOHIDESEL, 0},
        {"lower case", [E] { E->SetCharCase(ecLowerCase); }, Windows::ES_LOWERCASE, 0},
        {"OEMConvert", [E] { E->SetOEMConvert(true); }, Windows::ES_OEMCONVERT, 0},
        {"no 3-D: a flat border", [E] { E->SetCtl3D(false); }, Windows::WS_BORDER, 0},
    };
    for (const TCase& C : Cases) {
        C.Set();
        EXPECT_EQ(Style(E) & C.Style, C.Style) << C.Name;
        EXPECT_EQ(Windows::GetWindowLong(E->Handle(), Windows::GWL_EXSTYLE) & C.ExStyle, Windows::LONG(C.ExStyle))
            << C.Name;
    }
    EXPECT_FALSE(Windows::GetWindowLong(E->Handle(), Windows::GWL_EXSTYLE) & Windows::WS_EX_CLIENTEDGE);
    E->SetBorderStyle(bsNone);
    EXPECT_FALSE(Style(E) & Windows::WS_BORDER);
    EXPECT_EQ(E->ClientWidth(), E->Width()) << "no border at all";
}

// NumbersOnly is the native edit's ES_NUMBER, switched on the window there is or made with the
// next: typed non-digits are refused with a beep, pasted text is not filtered.
TEST_F(CustomEditTest, NumbersOnlyLetsOnlyDigitsBeTyped) {
    TEdit* E = Make("E");
    E->SetNumbersOnly(true);
    Show();
    EXPECT_TRUE(Style(E) & Windows::ES_NUMBER) << "made with the window";
    const size_t Beeps = Windows::Testing::Beeps();
    Type("1a2 ");
    EXPECT_EQ(E->Text(), "12");
    EXPECT_EQ(Windows::Testing::Beeps() - Beeps, 2u);
    Windows::SetClipboardText("-3");
    E->PasteFromClipboard();
    EXPECT_EQ(E->Text(), "12-3");

    E->SetNumbersOnly(false);
    EXPECT_FALSE(Style(E) & Windows::ES_NUMBER);
    Type("x");
    EXPECT_EQ(E->Text(), "12-3x");
    E->SetNumbersOnly(true);
    EXPECT_TRUE(Style(E) & Windows::ES_NUMBER) << "set on the window there is";
    Type("y4");
    EXPECT_EQ(E->Text(), "12-3x4");
    E->RecreateWnd();
    EXPECT_TRUE(Style(E) & Windows::ES_NUMBER) << "kept by a new window";
    EXPECT_THAT(WriteComponentText(F.get()), ::testing::HasSubstr("NumbersOnly = True"));
}

// BiDiMode reaches the native edit as its reading order and, for bdRightToLeft, its alignment;
// the window made again keeps the text.
TEST_F(CustomEditTest, BiDiModeSetsTheReadingOrderAndTheAlignment) {
    TEdit* E = Make("E", {10, 10, 200, 31}, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    Show();
    const struct {
        TBiDiMode Mode;
        Windows::DWORD Set, Clear;
    } Cases[] = {
        {bdRightToLeft, Windows::WS_EX_RTLREADING | Windows::WS_EX_RIGHT, 0},
        {bdRightToLeftNoAlign, Windows::WS_EX_RTLREADING, Windows::WS_EX_RIGHT},
        {bdRightToLeftReadingOnly, Windows::WS_EX_RTLREADING, Windows::WS_EX_RIGHT},
        {bdLeftToRight, 0, Windows::WS_EX_RTLREADING | Windows::WS_EX_RIGHT},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Mode));
        E->SetBiDiMode(C.Mode);
        const auto Ex = Windows::DWORD(Windows::GetWindowLong(E->Handle(), Windows::GWL_EXSTYLE));
        EXPECT_EQ(Ex & C.Set, C.Set);
        EXPECT_EQ(Ex & C.Clear, 0u);
        EXPECT_EQ(E->Text(), "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
        // The text's start: at the right when aligned right.
        const auto X = int16_t(Windows::LOWORD(uintptr_t(Windows::SendMessage(E->Handle(), Windows::EM_POSFROMCHAR, 0, 0))));
        if (C.Set & Windows::WS_EX_RIGHT)
            EXPECT_GT(X, E->ClientWidth() / 2);
        else
            EXPECT_LT(X, E->ClientWidth() / 2);
    }
}

TEST_F(CustomEditTest, EditingMethods) {
    TEdit* E = Make("E", {10, 10, 200, 31}, "hello world");
    Show();
    E->SetSelStart(6);
    E->SetSelLength(5);
    EXPECT_EQ(E->SelText(), "world");
    E->CutToClipboard();
    EXPECT_EQ(E->Text(), "hello ");
    E->SetSelStart(0);
    E->PasteFromClipboard();
    EXPECT_EQ(E->Text(), "worldhello ");
    EXPECT_TRUE(E->CanUndo());
    E->Undo();
    EXPECT_EQ(E->Text(), "hello ");
    E->ClearUndo();
    EXPECT_FALSE(E->CanUndo());

    E->SetSelStart(0);
    E->SetSelLength(5);
    E->SetSelText("HELLO, dear");
    EXPECT_EQ(E->Text(), "HELLO, dear ");
    EXPECT_EQ(Sel(E), std::make_pair(11, 0)) << "the caret after the new text";
    E->SelectAll();
    EXPECT_EQ(E->SelLength(), 12);
    E->ClearSelection();
    EXPECT_EQ(E->Text(), "");
}

// ---- colours and painting ----
TEST_F(CustomEditTest, TheTextAreaShowsColorAndFontColor) {
    TEdit* E = Make("E", {10, 10, 130, 31}, "ab");
    E->SetColor(clYellow);
    E->Font()->SetColor(clRed);
    Show();
    Windows::SetFocus(F->Handle());  // no caret in the way
    Windows::TScreenImage Img = Shot(E);
    EXPECT_EQ(Img.At(Edge + 3, Edge + 5), Argb(clRed));
    EXPECT_EQ(Img.At(Edge + 7, Edge + 5), Argb(clYellow));
    EXPECT_EQ(Img.At(Edge + 100, Edge + 14), Argb(clYellow)) << "the whole client area";

    E->SetColor(clAqua);
    Img = Shot(E);
    EXPECT_EQ(Img.At(Edge + 100, Edge + 14), Argb(clAqua));
    E->SetEnabled(false);
    Img = Shot(E);
    EXPECT_EQ(Img.At(Edge + 3, Edge + 5), Argb(clGrayText)) << "disabled text is grey";
    EXPECT_EQ(Img.At(Edge + 100, Edge + 14), Argb(clAqua));
}

TEST_F(CustomEditTest, TheSelectionShowsOnlyWhileFocusedUnlessHideSelectionIsOff) {
    TEdit* A = Make("A", {10, 10, 130, 31}, "abcd");
    TEdit* B = Make("B", {10, 50, 130, 71}, "abcd");
    Show();
    auto Highlighted = [&](TEdit* E) { return Shot(E).At(Edge + Adv + 7, Edge + 5) == Argb(clHighlight); };
    for (TEdit* E : {A, B}) {
        E->SetSelStart(1);
        E->SetSelLength(2);
    }
    EXPECT_TRUE(Highlighted(A));
    EXPECT_FALSE(Highlighted(B));
    B->SetHideSelection(false);
    EXPECT_TRUE(Highlighted(B));
    EXPECT_EQ(Sel(B), std::make_pair(1, 2)) << "the new window keeps the selection";
}

// ---- height ----
TEST_F(CustomEditTest, AutoSizeFitsTheHeightToTheFont) {
    // tmHeight 12 (the box font) or 24 (the tall one); the stock font's is 13.
    struct TCase {
        const char* Name;
        const char* Font;
        bool Ctl3D;
        TBorderStyle Border;
        bool AutoSize;
        int32_t Height;
    };
    const TCase Cases[] = {
        {"3-D", "EditBoxes", true, bsSingle, true, 12 + 3 + 4 + 2},
        {"flat", "EditBoxes", false, bsSingle, true, 12 + 3 + 4},
        {"a font taller than the stock one", "EditTall", true, bsSingle, true, 24 + 13 / 4 + 4 + 2},
        {"no border", "EditBoxes", true, bsNone, true, 40},
        {"AutoSize off", "EditBoxes", true, bsSingle, false, 40},
    };
    for (const TCase& C : Cases) {
        auto* E = new TEdit(F.get());
        E->SetAutoSize(C.AutoSize);
        E->SetBorderStyle(C.Border);
        E->SetCtl3D(C.Ctl3D);
        E->SetParent(F.get());
        E->SetBounds(10, 10, 100, 40);
        E->Font()->SetName(C.Font);
        E->HandleNeeded();
        EXPECT_EQ(E->Height(), C.Height) << C.Name;
        delete E;
    }
    TEdit* E = Make("E");
    E->HandleNeeded();
    E->Font()->SetName("EditTall");
    EXPECT_EQ(E->Height(), 24 + 3 + 4 + 2) << "a new font, a new height";
    EXPECT_EQ(E->ClientHeight(), 24 + 3 + 2);
}

// ---- descendants ----
// A self-drawn edit: its text area lies 5 pixels inside its window; it paints its whole window
// red, then the inherited handling paints the text area.
class TFramedEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    int Enters = 0;
    std::pair<int32_t, int32_t> SelAtEnter{-1, -1};

protected:
    void Dispatch(TMessage& Message) override {
        switch (Message.Msg) {
            case Windows::WM_NCCALCSIZE: {
                TRect& R = Message.WParam ? reinterpret_cast<Windows::NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                          : *reinterpret_cast<TRect*>(Message.LParam);
                R = {R.Left + 5, R.Top + 5, R.Right - 5, R.Bottom - 5};
                break;
            }
            case Windows::WM_NCPAINT: break;
            default: TCustomEdit::Dispatch(Message); break;
        }
    }
    void WMPaint(TMessage& Message) override {
        const Windows::HDC DC = Windows::GetWindowDC(Handle());
        const Windows::TRect All{0, 0, Width(), Height()};
        const Windows::HBRUSH Red = Windows::CreateSolidBrush(ColorToRGB(clRed));
        Windows::FillRect(DC, &All, Red);
        Windows::DeleteObject(Red);
        Windows::ReleaseDC(Handle(), DC);
        TCustomEdit::WMPaint(Message);
    }
    void CMEnter(TMessage& Message) override {
        ++Enters;
        TCustomEdit::CMEnter(Message);
        SelAtEnter = {SelStart(), SelLength()};
    }
};

TEST_F(CustomEditTest, TheInheritedPaintEndsInTheTextOverTheFrame) {
    auto* E = Make<TFramedEdit>("E", {10, 10, 130, 40}, "ab");
    E->SetAutoSize(false);
    Show();
    Windows::SetFocus(F->Handle());
    const Windows::TScreenImage Img = Shot(E);
    EXPECT_EQ(E->ClientRect(), (TRect{0, 0, 110, 20}));
    EXPECT_EQ(Img.At(2, 2), Argb(clRed)) << "the frame";
    EXPECT_EQ(Img.At(117, 27), Argb(clRed));
    EXPECT_EQ(Img.At(5 + 3, 5 + 5), Argb(clWindowText)) << "the text at the top left of the text area";
    EXPECT_EQ(Img.At(5 + 7, 5 + 5), Argb(clWindow));
    EXPECT_EQ(Img.At(5 + 100, 5 + 19), Argb(clWindow)) << "the text area in Color";
    EXPECT_EQ(Img.At(5 + 100, 5 + 20), Argb(clRed)) << "and no further";
}

TEST_F(CustomEditTest, CMEnterIsTheInheritedHandlingOfADescendant) {
    TEdit* First = Make("First");
    auto* E = Make<TFramedEdit>("E", {10, 50, 130, 71}, "three");
    Show();
    ASSERT_TRUE(First->Focused());
    Press(Windows::VK_TAB);
    EXPECT_EQ(E->Enters, 1);
    EXPECT_EQ(E->SelAtEnter, std::make_pair(0, 5)) << "the inherited handling selected all";
    E->SetSelStart(2);
    E->Perform(CM_ENTER, 0, 0);
    EXPECT_EQ(E->Enters, 2) << "reachable through Dispatch";
    EXPECT_EQ(E->SelAtEnter, std::make_pair(0, 5));
}

TEST_F(CustomEditTest, TheMaskedEditsAncestorKeepsItsMaskAndCanReset) {
    auto* E = Make<TCustomMaskEdit>("E", {10, 10, 130, 31}, "12:30");
    EXPECT_FALSE(E->IsMasked());
    E->SetEditMask("!90:00;1;_");
    EXPECT_EQ(E->EditMask(), "!90:00;1;_");
    EXPECT_TRUE(E->IsMasked());
    Show();
    Press(Windows::VK_HOME);
    Type("2");
    EXPECT_EQ(E->EditText(), "22:30");
    E->ValidateEdit();
    E->Reset();
    EXPECT_EQ(E->EditText(), "12:30") << "back to the text it had on entry";
    EXPECT_FALSE(E->Modified());
}

// ---- mouse ----
TEST_F(CustomEditTest, MouseEventsAndSelectingByMouse) {
    TEdit* E = Make("E", {10, 10, 200, 31}, "one two three");
    Lines Log;
    E->SetOnClick([&](TObject*) { Log.push_back("click"); });
    E->SetOnDblClick([&](TObject*) { Log.push_back("dblclick"); });
    E->SetOnMouseDown([&](TObject*, TMouseButton B, TShiftState, int32_t X, int32_t) {
        Log.push_back("down " + std::to_string(int(B)) + " " + std::to_string(X));
    });
    E->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { Log.push_back("up"); });
    Show();
    Log.clear();

    const TPoint P = At(E, 5 * Adv + 3);
    Windows::Testing::DoubleClick(P.X, P.Y);
    Run();
    EXPECT_EQ(Log, (Lines{"down 0 43", "click", "up", "dblclick", "down 0 43", "up"}));
    EXPECT_EQ(E->SelText(), "two ") << "the word and the space it owns";

    // A drag through the class library selects; the edit holds the mouse meanwhile.
    const TPoint From = At(E, 4 * Adv), To = At(E, 11 * Adv);
    Windows::Testing::AdvanceClock(1000);
    Windows::Testing::MoveMouse(From.X, From.Y);
    Windows::Testing::MouseDown();
    Windows::Testing::MoveMouse(To.X, To.Y);
    Run();
    EXPECT_EQ(Windows::GetCapture(), E->Handle());
    Windows::Testing::MouseUp();
    Run();
    EXPECT_EQ(E->SelText(), "two thr");
    EXPECT_EQ(Windows::GetCapture(), nullptr);
}

// ---- form files ----
TEST_F(CustomEditTest, AnEditGoesThroughAFormFile) {
    std::unique_ptr<TForm> Form(new TForm(nullptr));
    Form->SetName("Form1");
    auto* E = new TEdit(Form.get());
    E->SetName("Edit1");
    E->SetParent(Form.get());
    E->SetBounds(8, 16, 121, 21);
    E->SetText("it's é");
    E->SetMaxLength(20);
    E->SetPasswordChar('#');
    E->SetCharCase(ecUpperCase);
    E->SetReadOnly(true);
    E->SetAutoSelect(false);
    E->SetHideSelection(false);
    E->SetImeName("Latin");
    E->Constraints()->SetMaxWidth(300);
    const std::string Text = WriteComponentText(Form.get());
    EXPECT_THAT(Text, ::testing::HasSubstr("CharCase = ecUpperCase"));
    EXPECT_THAT(Text, ::testing::HasSubstr("Constraints.MaxWidth = 300"));
    EXPECT_THAT(Text, ::testing::Not(::testing::HasSubstr("AutoSize"))) << "defaults are left out";
    EXPECT_THAT(Text, ::testing::Not(::testing::HasSubstr("TabStop")));

    std::unique_ptr<TComponent> Read(CreateComponentFromText(Text));
    ASSERT_NE(Read, nullptr);
    auto* R = dynamic_cast<TEdit*>(Read->FindComponent("Edit1"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Text(), "it's é");
    EXPECT_EQ(R->MaxLength(), 20);
    EXPECT_EQ(R->PasswordChar(), uint32_t('#'));
    EXPECT_EQ(R->CharCase(), ecUpperCase);
    EXPECT_TRUE(R->ReadOnly());
    EXPECT_FALSE(R->AutoSelect());
    EXPECT_FALSE(R->HideSelection());
    EXPECT_EQ(R->ImeName(), "Latin");
    EXPECT_EQ(R->Constraints()->MaxWidth(), 300);
    EXPECT_TRUE(R->TabStop());
    EXPECT_EQ(WriteComponentText(Read.get()), Text);
}

// ---- screenshot ----
class TRightEdit : public TEdit {
public:
    using TEdit::TEdit;

protected:
    void CreateParams(TCreateParams& Params) override {
        TEdit::CreateParams(Params);
        Params.Style |= Windows::ES_RIGHT;
    }
};

TEST_F(CustomEditTest, AFormOfEditsLooksRight) {
    F->SetBounds(100, 100, 260, 230);
    auto Add = [&](TEdit* E, int32_t Top, const std::string& Text) {
        E->SetParent(F.get());
        E->SetBounds(12, Top, 220, 21);
        E->SetText(Text);
        return E;
    };
    TEdit* Normal = Add(new TEdit(F.get()), 12, "A normal edit");
    TEdit* Selected = Add(new TEdit(F.get()), 44, "Selected text, focused");
    TEdit* Password = Add(new TEdit(F.get()), 76, "secret");
    Password->SetPasswordChar('*');
    TEdit* Disabled = Add(new TEdit(F.get()), 108, "Disabled");
    Disabled->SetEnabled(false);
    TEdit* Right = Add(new TRightEdit(F.get()), 140, "Right-aligned 12,34 €");
    Show();
    Selected->SetFocus();
    Selected->SetSelStart(9);
    Selected->SetSelLength(4);
    Run();

    // The first edit's client area in screen coordinates, past the form's frame and caption.
    const Windows::TScreenImage Img = Windows::CaptureScreen();
    // Pixels of the edit's text line between client columns X0 and X1: not in the window
    // colour, or exactly in one colour.
    auto Inked = [&](TEdit* E, int32_t X0, int32_t X1, TColor Only = clNone) {
        int N = 0;
        for (int32_t Y = 2; Y < 14; ++Y)
            for (int32_t X = X0; X < X1; ++X) {
                const TPoint P = At(E, X, Y);
                N += Only == clNone ? Img.At(P.X, P.Y) != Argb(clWindow) : Img.At(P.X, P.Y) == Argb(Only);
            }
        return N;
    };
    EXPECT_GT(Inked(Normal, 0, 60), 20);
    EXPECT_EQ(Inked(Normal, 150, 210), 0);
    EXPECT_GT(Inked(Right, 150, 210), 20) << "right-aligned text at the right";
    EXPECT_EQ(Inked(Right, 0, 60), 0);
    const TPoint S = At(Selected, 60, 3);
    EXPECT_EQ(Img.At(S.X, S.Y), Argb(clHighlight));
    EXPECT_GT(Inked(Disabled, 0, 60, clGrayText), 5);
    EXPECT_EQ(Inked(Disabled, 0, 60, clWindowText), 0);
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        const std::string Path = (std::filesystem::path(Dir) / "edits.png").string();
        Windows::SetScreenSize(460, 430);
        EXPECT_TRUE(Windows::SaveScreenshot(Path));
        Windows::SetScreenSize(1280, 1024);
    }
}

}  // namespace
