// Align, Anchors and Constraints as the class library lays controls out, and the explicit bounds
// and design-time properties form files carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using ::testing::HasSubstr;
using ::testing::Not;
using Windows::TRect;

class LayoutTest : public VclTest::VclFixture {};

// A container without a window: its client area is its bounds.
class TBox : public TCustomControl {
public:
    explicit TBox(TComponent* Owner, TWinControl* AParent = nullptr) : TCustomControl(Owner) {
        FControlStyle.Include(csAcceptsControls);
        SetBounds(0, 0, 200, 100);
        if (AParent) SetParent(AParent);
    }
};

TShape* Child(TBox& Box, TRect Bounds, TAlign Align = alNone, TAnchors Anchors = {akLeft, akTop}) {
    auto* S = new TShape(&Box);
    S->SetParent(&Box);
    S->SetBoundsRect(Bounds);
    S->SetAnchors(Anchors);
    S->SetAlign(Align);
    return S;
}

std::string Str(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

// ---- align ----
struct AlignCase {
    const char* Name;
    std::vector<std::pair<TAlign, TRect>> Children;  // in creation order
    std::vector<const char*> Expected;               // their bounds after the layout
};

const AlignCase AlignCases[] = {
    {"TopStacksByTopNotByCreation",
     {{alTop, {0, 50, 10, 70}}, {alTop, {0, 5, 10, 15}}},
     {"0,10,200,30", "0,0,200,10"}},
    {"BottomStacksUpFromTheBottom",
     {{alBottom, {0, 70, 10, 90}}, {alBottom, {0, 90, 10, 100}}},
     {"0,70,200,90", "0,90,200,100"}},
    {"SidesTakeWhatTopAndBottomLeave",
     {{alLeft, {0, 0, 30, 5}}, {alTop, {0, 0, 5, 20}}, {alRight, {0, 0, 40, 5}}, {alBottom, {0, 0, 5, 10}}},
     {"0,20,30,90", "0,0,200,20", "160,20,200,90", "0,90,200,100"}},
    {"ClientFillsTheRest",
     {{alClient, {5, 5, 6, 6}}, {alLeft, {0, 0, 50, 1}}, {alTop, {0, 0, 1, 25}}},
     {"50,25,200,100", "0,25,50,100", "0,0,200,25"}},
    {"LeftAndRightStackFromTheirSides",
     {{alLeft, {60, 0, 80, 1}}, {alLeft, {0, 0, 10, 1}}, {alRight, {150, 0, 170, 1}}, {alRight, {180, 0, 200, 1}}},
     {"10,0,30,100", "0,0,10,100", "160,0,180,100", "180,0,200,100"}},
    {"TooSmallAClientAreaLeavesNothingNegative",
     {{alTop, {0, 0, 1, 80}}, {alTop, {0, 90, 1, 150}}, {alClient, {0, 0, 1, 1}}},
     {"0,0,200,80", "0,80,200,140", "0,140,200,140"}},
};

class AlignTest : public LayoutTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignTest, LaysOutTheSidesInOrder) {
    const AlignCase& C = GetParam();
    TBox Box(nullptr);
    std::vector<TShape*> Made;
    // All in place before the first layout, as a form file has them.
    Box.DisableAlign();
    for (const auto& [Align, Bounds] : C.Children) Made.push_back(Child(Box, Bounds, Align));
    Box.EnableAlign();
    std::vector<std::string> Got;
    for (TShape* S : Made) Got.push_back(Str(S->BoundsRect()));
    EXPECT_EQ(Got, std::vector<std::string>(C.Expected.begin(), C.Expected.end()));
    // The parent's resize lays them out again on the new client area.
    Box.SetBounds(0, 0, 400, 300);
    for (TShape* S : Made) {
        if (S->Align() == alTop || S->Align() == alBottom) EXPECT_EQ(S->Width(), 400);
        if (S->Align() == alClient) EXPECT_EQ(S->BoundsRect().Right, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignTest, ::testing::ValuesIn(AlignCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LayoutTest, HidingOrMovingAnAlignedControlRestacksItsSide) {
    TBox Box(nullptr);
    TShape* A = Child(Box, {0, 0, 1, 10}, alTop);
    TShape* B = Child(Box, {0, 10, 1, 30}, alTop);
    TShape* Rest = Child(Box, {0, 0, 1, 1}, alClient);
    EXPECT_EQ(Str(Rest->BoundsRect()), "0,30,200,100");
    A->Hide();
    EXPECT_EQ(B->Top(), 0);
    EXPECT_EQ(Str(Rest->BoundsRect()), "0,20,200,100");
    A->Show();
    EXPECT_EQ(B->Top(), 10);
    // Moved below B, A goes below it; a taller B pushes the client control down.
    A->SetTop(50);
    EXPECT_EQ(B->Top(), 0);
    EXPECT_EQ(A->Top(), 20);
    B->SetHeight(40);
    EXPECT_EQ(A->Top(), 40);
    EXPECT_EQ(Str(Rest->BoundsRect()), "0,50,200,100");
    // Freed, it gives its space back.
    delete B;
    EXPECT_EQ(A->Top(), 0);
    EXPECT_EQ(Rest->Top(), 10);
}

TEST_F(LayoutTest, BackToAlNoneAControlTakesItsExplicitBoundsAgain) {
    TBox Box(nullptr);
    TShape* S = Child(Box, {20, 30, 70, 60});
    S->SetAlign(alClient);
    EXPECT_EQ(Str(S->BoundsRect()), "0,0,200,100");
    EXPECT_EQ(Str({S->ExplicitLeft(), S->ExplicitTop(), S->ExplicitWidth(), S->ExplicitHeight()}), "20,30,50,30");
    S->SetAlign(alNone);
    EXPECT_EQ(Str(S->BoundsRect()), "20,30,70,60");
    // A height set while aligned at the top is its own and stays when it goes.
    S->SetAlign(alTop);
    S->SetHeight(44);
    EXPECT_EQ(Str(S->BoundsRect()), "0,0,200,44");
    S->SetAlign(alNone);
    EXPECT_EQ(Str(S->BoundsRect()), "0,0,200,44");
}

TEST_F(LayoutTest, DisableAlignLaysOutOnceAtTheEnd) {
    TBox Box(nullptr);
    Box.DisableAlign();
    TShape* A = Child(Box, {0, 0, 1, 10}, alTop);
    TShape* B = Child(Box, {0, 0, 1, 10}, alBottom);
    EXPECT_EQ(A->Width(), 1);
    EXPECT_EQ(B->Top(), 0);
    Box.EnableAlign();
    EXPECT_EQ(A->Width(), 200);
    EXPECT_EQ(B->Top(), 90);
}

// ---- anchors ----
struct AnchorCase {
    const char* Name;
    TAnchors Anchors;
    const char* After;  // bounds of a 20,10,60,30 control once its 200 × 100 parent is 300 × 160
};

const AnchorCase AnchorCases[] = {
    {"LeftTopStays", {akLeft, akTop}, "20,10,60,30"},
    {"RightMoves", {akRight, akTop}, "120,10,160,30"},
    {"LeftAndRightStretch", {akLeft, akTop, akRight}, "20,10,160,30"},
    {"BottomMoves", {akLeft, akBottom}, "20,70,60,90"},
    {"AllFourStretchBoth", {akLeft, akTop, akRight, akBottom}, "20,10,160,90"},
    // The centre (40, 20) keeps its place in proportion: (60, 32).
    {"NoneKeepsTheCentreInProportion", {}, "40,22,80,42"},
};

class AnchorTest : public LayoutTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorTest, FollowTheParentsSides) {
    TBox Box(nullptr);
    TShape* S = Child(Box, {20, 10, 60, 30}, alNone, GetParam().Anchors);
    Box.SetBounds(0, 0, 300, 160);
    EXPECT_EQ(Str(S->BoundsRect()), GetParam().After);
    // Back to the old size, back to the old place: the rules hold, no drift.
    Box.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(Str(S->BoundsRect()), "20,10,60,30");
}

INSTANTIATE_TEST_SUITE_P(Cases, AnchorTest, ::testing::ValuesIn(AnchorCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LayoutTest, AMoveByCodeIsWhatAnchoringKeepsFromThenOn) {
    TBox Box(nullptr);
    TShape* S = Child(Box, {20, 10, 60, 30}, alNone, {akRight, akTop});
    Box.SetWidth(250);
    EXPECT_EQ(S->Left(), 70);
    S->SetLeft(100);  // 110 from the right edge now
    Box.SetWidth(300);
    EXPECT_EQ(S->Left(), 150);
    // An anchored control in an aligned panel follows the panel when the form resizes.
    TBox Outer(nullptr);
    auto* Inner = new TBox(&Outer, &Outer);
    Inner->SetAlign(alClient);
    TShape* Button = Child(*Inner, {150, 70, 190, 90}, alNone, {akRight, akBottom});
    Outer.SetBounds(0, 0, 260, 140);
    EXPECT_EQ(Str(Button->BoundsRect()), "210,110,250,130");
}

// ---- constraints ----
TEST_F(LayoutTest, ConstraintsBoundEverySizeAControlIsGiven) {
    TBox Box(nullptr);
    TShape* S = Child(Box, {0, 0, 50, 50});
    S->Constraints()->SetMaxWidth(40);  // refits at once
    EXPECT_EQ(S->Width(), 40);
    S->Constraints()->SetMinHeight(60);
    EXPECT_EQ(S->Height(), 60);
    S->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(Str(S->BoundsRect()), "0,0,10,60");
    S->SetBounds(0, 0, 5, 500);
    EXPECT_EQ(Str(S->BoundsRect()), "0,0,5,500");
    // A minimum above the maximum wins.
    S->Constraints()->SetMinWidth(45);
    EXPECT_EQ(S->Width(), 45);
    // Aligned, the control keeps its limits; the next one starts where this one ends.
    TShape* Left = Child(Box, {0, 0, 10, 10}, alLeft);
    Left->Constraints()->SetMaxHeight(30);
    TShape* Rest = Child(Box, {0, 0, 10, 10}, alClient);
    Rest->Constraints()->SetMaxWidth(100);
    EXPECT_EQ(Str(Left->BoundsRect()), "0,0,10,30");
    EXPECT_EQ(Str(Rest->BoundsRect()), "10,0,110,100");
    // Scaling scales the limits with the bounds.
    S->ScaleBy(2, 1);
    EXPECT_EQ(S->Constraints()->MaxWidth(), 80);
    EXPECT_EQ(S->Constraints()->MinWidth(), 90);
    EXPECT_EQ(S->Width(), 90);
}

// ---- form files ----
const char* const LayoutForm =
    "object Form1: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = []\n"
    "  ClientHeight = 200\n"
    "  ClientWidth = 300\n"
    "  PixelsPerInch = 120\n"
    "  TextHeight = 13\n"
    "  DesignTimePPI = 120\n"
    "  LCLVersion = '2.2.6.0'\n"
    "  object Top1: TShape\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 300\n"
    "    Height = 40\n"
    "    HelpType = htKeyword\n"
    "    HelpKeyword = 'banner'\n"
    "    Align = alTop\n"
    "    ExplicitWidth = 185\n"
    "  end\n"
    "  object Corner: TShape\n"
    "    Left = 250\n"
    "    Top = 150\n"
    "    Width = 40\n"
    "    Height = 40\n"
    "    HelpContext = 12\n"
    "    Anchors = [akRight, akBottom]\n"
    "  end\n"
    "  object NameEdit: TEdit\n"
    "    Left = 8\n"
    "    Top = 48\n"
    "    Width = 284\n"
    "    Height = 21\n"
    "    Anchors = [akLeft, akTop, akRight]\n"
    "    TabOrder = 0\n"
    "    DesignSize = (\n"
    "      284\n"
    "      21)\n"
    "    ExplicitTop = 50\n"
    "  end\n"
    "end\n";

TEST_F(LayoutTest, AFormFileLaysOutOnceReadAndWritesBackTheSame) {
    VclTest::TScreenAt At(120);  // the file's resolution: nothing scales
    TForm Form(nullptr);
    ReadComponentText(LayoutForm, &Form);
    auto* Top1 = dynamic_cast<TShape*>(Form.FindComponent("Top1"));
    auto* Corner = dynamic_cast<TShape*>(Form.FindComponent("Corner"));
    auto* NameEdit = dynamic_cast<TEdit*>(Form.FindComponent("NameEdit"));
    ASSERT_TRUE(Top1 && Corner && NameEdit);
    EXPECT_EQ(Top1->ExplicitWidth(), 185);
    EXPECT_EQ(Top1->HelpType(), htKeyword);
    EXPECT_EQ(Corner->HelpContext(), 12);
    EXPECT_EQ(NameEdit->DesignSize(), (std::vector<int64_t>{284, 21}));
    EXPECT_EQ(Form.DesignTimePPI(), 120);
    EXPECT_EQ(Form.LCLVersion(), "2.2.6.0");
    EXPECT_EQ(WriteComponentText(&Form), LayoutForm);

    // The window has the client area the file gave: nothing moves.
    Form.HandleNeeded();
    EXPECT_EQ(Str(Corner->BoundsRect()), "250,150,290,190");
    // Resized by the user, the form lays out again.
    Form.SetClientWidth(400);
    Form.SetClientHeight(260);
    EXPECT_EQ(Top1->Width(), 400);
    EXPECT_EQ(Str(Corner->BoundsRect()), "350,210,390,250");
    EXPECT_EQ(NameEdit->Width(), 384);
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("    Width = 384\n"));
    EXPECT_THAT(Text, HasSubstr("    ExplicitWidth = 185\n"));
    // Moved by their anchors, controls keep the bounds they were given as their explicit ones.
    EXPECT_THAT(Text, HasSubstr("    Anchors = [akRight, akBottom]\n    ExplicitLeft = 250\n    ExplicitTop = 150\n  end\n"));
    EXPECT_THAT(Text, HasSubstr("    ExplicitTop = 50\n    ExplicitWidth = 284\n  end\n"));
    EXPECT_THAT(Text, Not(HasSubstr("ExplicitHeight")));
}

// The compatible IDE's DesignTimePPI scales the form as PixelsPerInch does.
TEST_F(LayoutTest, DesignTimePPIScalesTheFormFromTheDesignersResolution) {
    VclTest::TScreenAt At(192);
    TForm Form(nullptr);
    ReadComponentText("object F: TForm\n  ClientHeight = 100\n  ClientWidth = 150\n  DesignTimePPI = 96\n"
                      "  object S: TShape\n    Left = 10\n    Top = 10\n    Width = 20\n    Height = 20\n"
                      "    Anchors = [akRight, akBottom]\n  end\n"
                      "  object E: TEdit\n    Left = 10\n    Top = 50\n    Width = 100\n"
                      "    Constraints.MaxWidth = 110\n  end\nend\n",
                      &Form);
    auto* S = dynamic_cast<TShape*>(Form.FindComponent("S"));
    auto* E = dynamic_cast<TEdit*>(Form.FindComponent("E"));
    ASSERT_TRUE(S && E);
    EXPECT_EQ(Form.ClientWidth(), 300);
    EXPECT_EQ(Str(S->BoundsRect()), "20,20,60,60");
    EXPECT_EQ(E->Constraints()->MaxWidth(), 220);
    EXPECT_EQ(E->Width(), 200);
    E->SetWidth(300);
    EXPECT_EQ(E->Width(), 220);
    EXPECT_EQ(Form.DesignTimePPI(), 96) << "written back as the file said";
    // Anchoring holds at the new resolution.
    Form.SetClientWidth(320);
    EXPECT_EQ(S->Left(), 40);
    EXPECT_THROW(Form.SetDesignTimePPI(5), EInvalidOperation);
}

}  // namespace

namespace {

// The compatible IDE's .lfm files: bounds in their own order, the resolution and the IDE's
// version on the form and on a frame, all read strictly and kept.
TEST_F(LayoutTest, TheCompatibleIdesFilesLoadStrictlyAndKeepTheirDesignRecords) {
    VclTest::TScreenAt At(96);
    TForm Form(nullptr);
    ReadComponentText("object Form1: TForm\n  Left = 352\n  Height = 240\n  Top = 250\n  Width = 320\n"
                      "  Caption = 'Form1'\n  DesignTimePPI = 96\n  LCLVersion = '3.0.0.3'\n"
                      "  inline Frame1: TFrame\n    Left = 0\n    Height = 80\n    Top = 0\n    Width = 200\n"
                      "    Align = alTop\n    DesignTimePPI = 120\n    LCLVersion = '3.0.0.3'\n  end\nend\n",
                      &Form);
    EXPECT_EQ(Form.LCLVersion(), "3.0.0.3");
    auto* Frame = dynamic_cast<TFrame*>(Form.FindComponent("Frame1"));
    ASSERT_TRUE(Frame);
    EXPECT_EQ(Frame->DesignTimePPI(), 120);
    EXPECT_EQ(Frame->LCLVersion(), "3.0.0.3");
    EXPECT_EQ(Frame->Width(), Form.ClientWidth()) << "aligned to the top of the form";
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("    DesignTimePPI = 120\n    LCLVersion = '3.0.0.3'\n"));
    EXPECT_THAT(Text, HasSubstr("  LCLVersion = '3.0.0.3'\n"));
    EXPECT_THAT(Text, Not(HasSubstr("  DesignTimePPI = 96\n"))) << "the default is not written";
}

}  // namespace
