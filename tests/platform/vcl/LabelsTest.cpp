// TLabel: its size from the text, its paint (fill, layout, alignment, accelerator underline,
// disabled emboss, ellipsis) against small pictures, and the accelerator moving the focus.
//
// Sections: helpers · accelerators · sizing · painting · focus control · resolution.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "tests/platform/vcl/LettersSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TRect;

// ---- helpers ----
// Every character but the space a box 4 wide and 8 high in a cell 5 × 10; the underline of
// "&x" is row 8 of the cell across its 5 pixels.
constexpr const char* Boxes = "QIV Label Boxes";

class Labels : public VclFixture {
protected:
    static void SetUpTestSuite() { Windows::Testing::RegisterFixedFont(Boxes, 5, 8, 2); }
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        F->SetColor(clLime);
        F->Font()->SetName(Boxes);
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    TLabel* NewLabel(const std::string& Caption, TRect Bounds = {2, 2, 67, 19}) {
        auto* L = new TLabel(F.get());
        L->SetParent(F.get());
        L->SetBoundsRect(Bounds);
        L->SetCaption(Caption);
        return L;
    }
    TLetters Shot(const TRect& R) {
        F->Show();
        F->Repaint();
        return CaptureLetters(F.get(), R, Inks);
    }
    const TInks Inks{{'.', clLime}, {'k', clBlack}, {'y', clYellow}, {'W', clWhite}, {'s', clGray}};
    std::unique_ptr<TProbeForm> F;
};

// ---- accelerators ----
TEST(IsAccel, TheCharacterAfterTheFirstSingleAmpersandInEitherCase) {
    struct TCase {
        uint32_t Key;
        const char* Text;
        bool Want;
    };
    const TCase Cases[] = {
        {'N', "&Name", true},         {'n', "&Name", true},     {'a', "&Name", false},
        {'N', "Na&me", false},        {'M', "Na&me", true},     {'N', "&&Name", false},
        {'N', "&&&Name", true},       {'N', "Name&", false},    {'N', "Name", false},
        {0xE9, "&\xC3\xA9t\xC3\xA9", true},                      // é, two bytes
        {'F', "&File &Edit", true},   {'E', "&File &Edit", false},  // only the first one counts
    };
    for (const TCase& C : Cases) EXPECT_EQ(IsAccel(C.Key, C.Text), C.Want) << C.Text << " key " << C.Key;
}

// ---- sizing ----
TEST_F(Labels, AutoSizeFitsTheBoundsToTheText) {
    struct TCase {
        const char* Name;
        std::string Caption;
        bool ShowAccelChar, WordWrap;
        TAlignment Alignment;
        TRect Start, Want;
    };
    const TRect S{50, 5, 80, 22};  // 30 × 17
    const TCase Cases[] = {
        {"one line", "abc", true, false, taLeftJustify, S, {50, 5, 65, 15}},
        {"empty: one space high", "", true, false, taLeftJustify, S, {50, 5, 55, 15}},
        {"a lone accelerator mark", "&", true, false, taLeftJustify, S, {50, 5, 55, 15}},
        {"the mark is not measured", "&File", true, false, taLeftJustify, S, {50, 5, 70, 15}},
        {"without ShowAccelChar it is", "&File", false, false, taLeftJustify, S, {50, 5, 75, 15}},
        {"tabs expand to eight average widths", "a\tb", true, false, taLeftJustify, S, {50, 5, 95, 15}},
        {"line breaks make lines", "ab\ncd", true, false, taLeftJustify, S, {50, 5, 60, 25}},
        {"right-justified keeps its right edge", "abc", true, false, taRightJustify, S, {65, 5, 80, 15}},
        {"centred keeps its left edge", "abc", true, false, taCenter, S, {50, 5, 65, 15}},
        {"word wrap keeps the width to wrap in", "aa bb", true, true, taLeftJustify, {50, 5, 62, 22},
         {50, 5, 60, 25}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLabel* L = NewLabel("x", C.Start);
        L->SetAlignment(C.Alignment);
        L->SetShowAccelChar(C.ShowAccelChar);
        L->SetWordWrap(C.WordWrap);
        L->SetBoundsRect(C.Start);
        L->SetCaption(C.Caption);
        EXPECT_EQ(L->BoundsRect(), C.Want);
        delete L;
    }
}

TEST_F(Labels, WithoutAutoSizeTheBoundsStayAndTurningItOnFits) {
    TLabel* L = NewLabel("", {10, 10, 40, 27});
    L->SetAutoSize(false);
    L->SetCaption("abcdefgh");
    EXPECT_EQ(L->BoundsRect(), (TRect{10, 10, 40, 27}));
    L->SetAutoSize(true);
    EXPECT_EQ(L->BoundsRect(), (TRect{10, 10, 50, 20}));
    Windows::Testing::RegisterFixedFont("QIV Label Wide", 7, 9, 3);
    L->Font()->SetName("QIV Label Wide");
    EXPECT_EQ(L->BoundsRect(), (TRect{10, 10, 66, 22})) << "a font change fits again";
}

// ---- painting ----
TEST_F(Labels, PaintsItsColourTextAndUnderlinedAccelerator) {
    TLabel* L = NewLabel("a&b");
    L->SetColor(clYellow);
    EXPECT_EQ(L->BoundsRect(), (TRect{2, 2, 12, 12}));
    const TLetters Want{
        "..............", "..............", "..kkkkykkkky..", "..kkkkykkkky..", "..kkkkykkkky..",
        "..kkkkykkkky..", "..kkkkykkkky..", "..kkkkykkkky..", "..kkkkykkkky..", "..kkkkykkkky..",
        "..yyyyykkkkk..", "..yyyyyyyyyy..", "..............", "..............",
    };
    EXPECT_EQ(Shot({0, 0, 14, 14}), Want);

    L->SetTransparent(true);
    TLetters Clear = Want;
    for (std::string& Row : Clear)
        for (char& C : Row)
            if (C == 'y') C = '.';
    EXPECT_EQ(Shot({0, 0, 14, 14}), Clear) << "transparent: the form shows through";

    L->SetShowAccelChar(false);
    L->SetCaption("a&&");
    EXPECT_EQ(Shot({0, 0, 18, 14})[10], "..................") << "no underline without ShowAccelChar";
    EXPECT_EQ(L->Width(), 15) << "and '&&' is two characters";
}

TEST_F(Labels, DisabledTextIsEmbossed) {
    TLabel* L = NewLabel("a");
    L->SetColor(clYellow);
    L->SetEnabled(false);
    const TLetters Want{
        "........", "........", "..ssssy.", "..ssssW.", "..ssssW.", "..ssssW.",
        "..ssssW.", "..ssssW.", "..ssssW.", "..ssssW.", "..yWWWW.", "..yyyyy.",
    };
    EXPECT_EQ(Shot({0, 0, 8, 12}), Want);
}

TEST_F(Labels, LayoutAndAlignmentPlaceTheText) {
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        TTextLayout Layout;
        TRect Ink;  // of "ab" (two boxes 4 × 8, 5 apart) within the 20 × 30 label at (0, 0)
    };
    const TCase Cases[] = {
        {"left, top", taLeftJustify, tlTop, {0, 0, 9, 8}},
        {"centre, centre", taCenter, tlCenter, {5, 10, 14, 18}},
        {"right, bottom", taRightJustify, tlBottom, {10, 20, 19, 28}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLabel* L = NewLabel("", {0, 0, 20, 30});
        L->SetAutoSize(false);
        L->SetAlignment(C.Alignment);
        L->SetLayout(C.Layout);
        L->SetCaption("ab");
        EXPECT_EQ(InkBox(Shot({0, 0, 20, 30}), 'k'), C.Ink);
        delete L;
    }
}

TEST_F(Labels, EllipsisCutsWhatDoesNotFitUnlessAutoSize) {
    // 30 pixels hold "abc" and "..." (dots are boxes in this face: six of them).
    TLabel* L = NewLabel("", {0, 0, 30, 10});
    L->SetAutoSize(false);
    L->SetCaption("abcdefghij");
    EXPECT_EQ(InkBox(Shot({0, 0, 40, 10}), 'k'), (TRect{0, 0, 29, 8})) << "cut at the label's edge";
    L->SetEllipsisPosition(epEndEllipsis);
    const TLetters P = Shot({0, 0, 40, 10});
    EXPECT_EQ(P[0], "kkkk.kkkk.kkkk.kkkk.kkkk.kkkk...........") << "\"abc...\"";

    // Wrapped into two lines of 30: the second line ends in the dots.
    L->SetBoundsRect({0, 0, 30, 20});
    L->SetWordWrap(true);
    L->SetCaption("aaaa bbbb cccc dddd");
    const TLetters W = Shot({0, 0, 40, 30});
    // What fits two lines with room for the dots is "aaaa bbbb"; its second line then takes the
    // dots and is cut to "bbb...".
    EXPECT_EQ(InkBox(W, 'k'), (TRect{0, 0, 29, 18}));
    EXPECT_EQ(W[10], "kkkk.kkkk.kkkk.kkkk.kkkk.kkkk...........");
    EXPECT_EQ(W[0], "kkkk.kkkk.kkkk.kkkk.....................");
}

// ---- focus control ----
class LabelAccelerators : public Labels {
protected:
    void SetUp() override {
        Labels::SetUp();
        Label = NewLabel("&Name");
        Edit = new TEdit(F.get());
        Edit->SetParent(F.get());
        Edit->SetBounds(80, 2, 100, 21);
        Other = new TEdit(F.get());
        Other->SetParent(F.get());
        Other->SetBounds(80, 40, 100, 21);
        Label->SetFocusControl(Edit);
        F->Show();
        Other->SetFocus();
        Run();
    }
    intptr_t DialogChar(uint32_t Key) {
        TMessage M{CM_DIALOGCHAR, Key, 0, 0};
        F->Broadcast(M);
        return M.Result;
    }
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TEdit* Other = nullptr;
};

TEST_F(LabelAccelerators, TheAcceleratorFocusesFocusControlAndAnswers) {
    struct TCase {
        const char* Name;
        uint32_t Key;
        std::function<void(TLabel*, TEdit*)> Setup;
        bool Moves;
    };
    const TCase Cases[] = {
        {"its letter", 'n', nullptr, true},
        {"in upper case", 'N', nullptr, true},
        {"another letter", 'x', nullptr, false},
        {"ShowAccelChar off", 'n', [](TLabel* L, TEdit*) { L->SetShowAccelChar(false); }, false},
        {"a disabled label", 'n', [](TLabel* L, TEdit*) { L->SetEnabled(false); }, false},
        {"a focus control that cannot take the focus", 'n',
         [](TLabel*, TEdit* E) { E->SetEnabled(false); }, false},
        {"no focus control", 'n', [](TLabel* L, TEdit*) { L->SetFocusControl(nullptr); }, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Label->SetShowAccelChar(true);
        Label->SetEnabled(true);
        Edit->SetEnabled(true);
        Label->SetFocusControl(Edit);
        Other->SetFocus();
        Run();
        if (C.Setup) C.Setup(Label, Edit);
        EXPECT_EQ(DialogChar(C.Key), C.Moves ? 1 : 0);
        Run();
        EXPECT_EQ(Edit->Focused(), C.Moves);
        EXPECT_EQ(Other->Focused(), !C.Moves);
    }
}

TEST_F(LabelAccelerators, AFreedFocusControlIsForgotten) {
    delete Edit;
    Edit = nullptr;
    EXPECT_EQ(Label->FocusControl(), nullptr);
    EXPECT_EQ(DialogChar('n'), 0);
}

TEST_F(LabelAccelerators, MouseEnterAndLeaveFireTheirEvents) {
    std::vector<std::string> Events;
    Label->SetOnMouseEnter([&](TObject*) { Events.push_back("enter"); });
    Label->SetOnMouseLeave([&](TObject*) { Events.push_back("leave"); });
    const Windows::TPoint In = ScreenCentre(Label);
    Windows::Testing::MoveMouse(In.X, In.Y);
    Run();
    Windows::Testing::MoveMouse(In.X + 200, In.Y + 100);
    Run();
    EXPECT_EQ(Events, (std::vector<std::string>{"enter", "leave"}));
}

// The bounds a form file gives an auto-sized label stay as read, though the form hands it a font
// that measures the text otherwise as loading ends.
TEST_F(Labels, AFormFileLabelKeepsItsBoundsUnderTheFormsFont) {
    const std::string Text =
        "object F: TForm\n  Font.Height = -22\n  Font.Name = 'MS Sans Serif'\n  PixelsPerInch = 96\n"
        "  object L: TLabel\n    Left = 8\n    Top = 8\n    Width = 40\n    Height = 13\n"
        "    Caption = '&Name:'\n  end\nend\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    auto* L = dynamic_cast<TLabel*>(Form.FindComponent("L"));
    ASSERT_TRUE(L);
    EXPECT_EQ(L->Font()->Height(), -22);
    EXPECT_EQ(L->BoundsRect(), (TRect{8, 8, 48, 21}));
    L->SetCaption("&Names:");
    EXPECT_GT(L->Height(), 13) << "a change after loading fits the bounds to the text";
}

// ---- resolution ----
// A label of a 96-DPI form file, read on a screen of 96 and of 192 pixels per inch: twice the
// bounds and a font twice as high, the text drawn twice as tall.
TEST_F(Labels, AFormFileLabelScalesWithTheForm) {
    const std::string Text =
        "object F: TForm\n  Color = clLime\n  Font.Height = -11\n  Font.Name = 'MS Sans Serif'\n"
        "  PixelsPerInch = 96\n  object L: TLabel\n    Left = 8\n    Top = 8\n    Width = 40\n    Height = 13\n"
        "    Caption = '&Name:'\n  end\nend\n";
    TRect Ink[2];
    int I = 0;
    for (int32_t Dpi : {96, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenAt Screen(Dpi);
        TForm Form(nullptr);
        ReadComponentText(Text, &Form);
        auto* L = dynamic_cast<TLabel*>(Form.FindComponent("L"));
        ASSERT_TRUE(L);
        const int32_t K = Dpi / 96;
        EXPECT_EQ(L->BoundsRect(), (TRect{8 * K, 8 * K, 48 * K, 21 * K}));
        EXPECT_EQ(L->Font()->Height(), -11 * K);
        Form.Show();
        Form.Repaint();
        TLetters P = CaptureLetters(&Form, L->BoundsRect(), {{'.', clLime}});
        for (std::string& Row : P)
            for (char& C : Row)
                if (C != '.') C = 'k';
        Ink[I++] = InkBox(P, 'k');
        SaveFormPng(&Form, "TLabel_" + std::to_string(Dpi));
        Form.Hide();
    }
    ASSERT_GT(Ink[0].Height(), 5);
    EXPECT_NEAR(Ink[1].Height(), 2 * Ink[0].Height(), 2);
    EXPECT_NEAR(Ink[1].Width(), 2 * Ink[0].Width(), 3);
}

}  // namespace
