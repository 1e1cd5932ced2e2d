// TPanel, TGroupBox: the room they leave their children, their classic paint at 96 and 192
// pixels per inch, keys, and a form file of them written back byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using VclTest::Argb;
using Windows::TRect;

// The parameterised suites below derive from this class, so their cases run under the same
// VclFixture set-up as the plain tests.
class PanelsTest : public VclTest::VclFixture {};

// Opens the file in binary so that line ends arrive untouched, which a byte-for-byte comparison
// depends on. A file that cannot be opened gives an empty string and no error, so the caller has
// to check for that.
std::string Fixture(const std::string& Name) {
    std::ifstream F(std::string(QIV_FORMS_DIR) + "/" + Name, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

// A missing name and a component of another class both end as null from the dynamic_cast. The
// failure is recorded with the name but does not stop the test.
template <class T>
T* Find(TComponent* Owner, const char* Name) {
    auto* C = dynamic_cast<T*>(Owner->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
}

// Gives the four edges, not a width and height: a box at 7,7 that is 86 wide and 36 high reads
// "7,7,93,43". As text, the expected bounds fit in a table and a mismatch prints the whole
// rectangle.
std::string Str(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

// A shown form read from Text; the screen's pixels of a control of it.
struct TShownForm {
    // The position is set after the text is read, so it replaces any position the text gives.
    // Messages are then processed so that pending paint is done before a test captures the screen.
    explicit TShownForm(const std::string& Text) : Form(new TForm(nullptr)) {
        ReadComponentText(Text, Form.get());
        Form->SetLeft(100);
        Form->SetTop(100);
        Form->Show();
        Application->ProcessMessages();
    }
    // One letter a pixel of C's client area: what Legend maps the colour to, '?' for others.
    std::vector<std::string> Letters(TControl* C, const std::vector<std::pair<char, TColor>>& Legend) const {
        // One capture serves the whole picture, so the rows all come from the same moment.
        const Windows::TScreenImage Screen = Windows::CaptureScreen();
        std::vector<std::string> Rows;
        for (int32_t Y = 0; Y < C->Height(); ++Y) {
            std::string Row;
            for (int32_t X = 0; X < C->Width(); ++X) {
                const Windows::TPoint P = C->ClientToScreen({X, Y});
                char Ch = '?';
                // The search does not stop at a match: if two legend colours are equal on the
                // screen, the later entry's letter wins.
                for (const auto& [L, Color] : Legend)
                    if (Screen.At(P.X, P.Y) == Argb(Color)) Ch = L;
                Row += Ch;
            }
            Rows.push_back(Row);
        }
        return Rows;
    }
    // Writes a picture only when QIV_TEST_OUTPUT names a directory; otherwise it does nothing. A
    // failed write counts as a test failure, though the test goes on.
    void Save(const char* Name) const {
        if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
            EXPECT_TRUE(Windows::SaveScreenshot((std::filesystem::path(Dir) / Name).string()));
        }
    }
    // The form has no owner, so this pointer alone frees it, together with the controls read into
    // it.
    std::unique_ptr<TForm> Form;
};

// ---- the room a panel leaves its children ----
struct RoomCase {
    TBevelCut Outer, Inner;
    int32_t BevelWidth, BorderWidth;
    // Written in the order of Str: left, top, right, bottom.
    const char* Client;  // an alClient child's bounds in a 100 × 50 panel
};

// The inset on a side is BevelWidth for each bevel that is not bvNone, plus BorderWidth. In the
// third row that is 2 + 2 + 3 = 7, giving 7,7,93,43. In the last it is 1 + 30 = 31: the width
// keeps 100 - 62 = 38, but 50 - 62 is negative, so the bottom stops at the top, 31.
const RoomCase RoomCases[] = {
    {bvRaised, bvNone, 1, 0, "1,1,99,49"},      // the default
    {bvNone, bvNone, 1, 0, "0,0,100,50"},       // no bevel takes nothing
    {bvRaised, bvLowered, 2, 3, "7,7,93,43"},   // both bevels and the border
    {bvSpace, bvNone, 4, 0, "4,4,96,46"},       // a blank bevel takes its width too
    {bvNone, bvRaised, 1, 30, "31,31,69,31"},   // more than there is: nothing, never inverted
};

class PanelRoomTest : public PanelsTest, public ::testing::WithParamInterface<RoomCase> {};

// The panel is never shown; the bounds come from alignment alone.
TEST_P(PanelRoomTest, AlignedChildrenShareWhatIsInsideTheBevels) {
    const RoomCase& C = GetParam();
    TPanel P(nullptr);
    P.SetBounds(0, 0, 100, 50);
    auto* Child = new TPanel(&P);
    Child->SetParent(&P);
    Child->SetAlign(alClient);
    // The child is already aligned when these setters run, so each change has to lay it out anew.
    // Setting the bevels first would not exercise that.
    P.SetBevelOuter(C.Outer);
    P.SetBevelInner(C.Inner);
    P.SetBevelWidth(C.BevelWidth);
    P.SetBorderWidth(C.BorderWidth);
    EXPECT_EQ(Str(Child->BoundsRect()), C.Client);
}

// Without a name generator the cases are named by their index, so a failure of case 2 belongs to
// the third row of the table.
INSTANTIATE_TEST_SUITE_P(Cases, PanelRoomTest, ::testing::ValuesIn(RoomCases));

TEST_F(PanelsTest, APanelRefusesNegativeWidthsAndStartsAsTheDesignerDropsIt) {
    TPanel P(nullptr);
    // Caught by hand, since EXPECT_THROW checks the type but not the message. FAIL leaves the test
    // at once if nothing is thrown.
    try {
        P.SetBevelWidth(-1);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& E) {
        EXPECT_STREQ(E.what(), "BevelWidth cannot be negative (-1)");
    }
    EXPECT_THROW(P.SetBorderWidth(-5), EInvalidOperation);
    // Still the default of 1: the refused -1 was not stored before the exception.
    EXPECT_EQ(P.BevelWidth(), 1);
    EXPECT_EQ(Str(P.BoundsRect()), "0,0,185,41");
    EXPECT_EQ(P.Color(), clBtnFace);
    EXPECT_TRUE(P.ParentBackground());
    // The caption follows the name until it is set.
    P.SetName("Panel1");
    EXPECT_EQ(P.Caption(), "Panel1");
    P.SetCaption("Totals");
    P.SetName("Panel2");
    EXPECT_EQ(P.Caption(), "Totals");
}

// ---- paint ----
// A panel of 10 × 8 designed at 96 pixels per inch: raised outer bevel, a border of one pixel,
// lowered inner bevel; the edges stay one pixel at 192, where the panel is twice the size.
std::string BevelForm(bool Caption) {
    // Without an explicit empty caption the panel would show its name, and the letters would spoil
    // the picture. ParentBackground is off so that the face is the panel's own colour and not the
    // form's.
    return std::string("object F: TForm\n  ClientHeight = 40\n  ClientWidth = 60\n  PixelsPerInch = 96\n"
                       "  object P: TPanel\n    Left = 10\n    Top = 10\n    Width = 10\n    Height = 8\n"
                       "    BevelInner = bvLowered\n    BorderWidth = 1\n") +
           (Caption ? "" : "    Caption = ''\n") + "    ParentBackground = False\n  end\nend\n";
}

// A pixel in any other colour becomes '?', which occurs in no expected row, so a stray colour
// fails the comparison.
const std::vector<std::pair<char, TColor>> BevelLegend{{'H', clBtnHighlight}, {'S', clBtnShadow}, {'F', clBtnFace}};

// Read from the edge inwards, the picture is one pixel of raised bevel, one of border and one of
// lowered bevel, so 6 pixels go in each direction. That leaves a face of 4 × 2 in the 10 × 8 panel
// and of 14 × 10 in the 20 × 16 one. The corners at the top right and bottom left belong to the
// right and bottom edges: shadow on the outer bevel, highlight on the inner.
TEST_F(PanelsTest, BevelsPaintInTheClassicColoursAt96And192Dpi) {
    struct {
        int32_t Dpi;
        std::vector<std::string> Want;
        const char* Png;
    } Cases[] = {
        {96,
         {"HHHHHHHHHS",
          "HFFFFFFFFS",
          "HFSSSSSHFS",
          "HFSFFFFHFS",
          "HFSFFFFHFS",
          "HFHHHHHHFS",
          "HFFFFFFFFS",
          "SSSSSSSSSS"},
         "vcl_panel_bevels_96.png"},
        {192,
         {"HHHHHHHHHHHHHHHHHHHS",
          "HFFFFFFFFFFFFFFFFFFS",
          "HFSSSSSSSSSSSSSSSHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFSFFFFFFFFFFFFFFHFS",
          "HFHHHHHHHHHHHHHHHHFS",
          "HFFFFFFFFFFFFFFFFFFS",
          "SSSSSSSSSSSSSSSSSSSS"},
         "vcl_panel_bevels_192.png"},
    };
    for (const auto& C : Cases) {
        // Made before the form, so that the form is loaded and shown at this resolution. Being
        // declared first, it also outlives the form in each round.
        VclTest::TScreenAt At(C.Dpi);
        TShownForm S(BevelForm(false));
        auto* P = Find<TPanel>(S.Form.get(), "P");
        EXPECT_EQ(S.Letters(P, BevelLegend), C.Want) << C.Dpi;
        S.Save(C.Png);
    }
}

// The caption is black on a white panel without a bevel, so any pixel that is not white belongs to
// the text. The alignments are set one after another on the same panel, and each step keeps what
// the previous ones set.
TEST_F(PanelsTest, TheCaptionIsPlacedByAlignmentAndGreysWhenDisabled) {
    TShownForm S("object F: TForm\n  ClientHeight = 60\n  ClientWidth = 200\n  object P: TPanel\n    Width = 200\n"
                 "    Height = 60\n    BevelOuter = bvNone\n    Caption = 'Mmm'\n    Color = clWhite\n"
                 "    Font.Color = clBlack\n    ParentBackground = False\n  end\nend\n");
    auto* P = Find<TPanel>(S.Form.get(), "P");
    // The columns and rows that hold ink (anything but the face).
    auto Ink = [&](TRect& Box, TColor& Seen) {
        const Windows::TScreenImage Screen = Windows::CaptureScreen();
        // The box starts inside out so that the first ink pixel sets all four edges. If there is
        // no ink, Left stays above Right, which the checks for an empty caption rely on.
        Box = {1 << 20, 1 << 20, -1, -1};
        for (int32_t Y = 0; Y < P->Height(); ++Y)
            for (int32_t X = 0; X < P->Width(); ++X) {
                const Windows::TPoint Pt = P->ClientToScreen({X, Y});
                if (Screen.At(Pt.X, Pt.Y) == Argb(clWhite)) continue;
                // Right and Bottom are exclusive: a single ink pixel at 5,7 gives 5,7,6,8.
                Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1), std::max(Box.Bottom, Y + 1)};
                if (Screen.At(Pt.X, Pt.Y) != 0) Seen = TColor(Screen.At(Pt.X, Pt.Y));
            }
    };
    TRect Centre, Left, Right, Top;
    TColor Seen = 0;
    Ink(Centre, Seen);
    // Stops here on an empty box, whose midpoints would mean nothing.
    ASSERT_LT(Centre.Left, Centre.Right) << "no caption painted";
    // The panel is 200 × 60, so its centre is 100,30. The tolerance is there because the ink of
    // the letters need not be centred exactly in the space the text takes.
    EXPECT_NEAR((Centre.Left + Centre.Right) / 2, 100, 2);
    EXPECT_NEAR((Centre.Top + Centre.Bottom) / 2, 30, 3);
    P->SetAlignment(taLeftJustify);
    // The change has to be repainted before Ink captures the screen again; without this the old
    // caption would be measured.
    Application->ProcessMessages();
    Ink(Left, Seen);
    EXPECT_LE(Left.Left, 2);
    P->SetAlignment(taRightJustify);
    Application->ProcessMessages();
    Ink(Right, Seen);
    // Right is exclusive, so 198 allows at most two blank columns before the panel's edge at 200.
    EXPECT_GE(Right.Right, 198);
    P->SetVerticalAlignment(taAlignTop);
    Application->ProcessMessages();
    Ink(Top, Seen);
    EXPECT_LE(Top.Top, 3);
    // Disabled: the darkest ink is the grey text colour, no black left.
    P->SetEnabled(false);
    Application->ProcessMessages();
    const Windows::TScreenImage Screen = Windows::CaptureScreen();
    bool Black = false, Grey = false;
    // Scans only the box measured just before, since disabling the panel changes the colour of the
    // caption and not its place.
    for (int32_t Y = Top.Top; Y < Top.Bottom; ++Y)
        for (int32_t X = Top.Left; X < Top.Right; ++X) {
            const Windows::TPoint Pt = P->ClientToScreen({X, Y});
            Black |= Screen.At(Pt.X, Pt.Y) == Argb(clBlack);
            Grey |= Screen.At(Pt.X, Pt.Y) == Argb(clGrayText);
        }
    EXPECT_FALSE(Black);
    // Needed beside the check for black, which a panel with no caption at all would pass too.
    EXPECT_TRUE(Grey);
    // Without ShowCaption nothing but the face.
    P->SetShowCaption(false);
    Application->ProcessMessages();
    TRect None;
    Ink(None, Seen);
    // The box is still inside out, so no pixel differed from the white face.
    EXPECT_GT(None.Left, None.Right);
}

// ParentBackground: the parent's colour, not the panel's own, shows behind it.
TEST_F(PanelsTest, ParentBackgroundShowsTheParentsColourInsteadOfTheOwn) {
    // The True case leaves the property out of the text and so relies on the panel's default,
    // which is True.
    for (bool Parent : {true, false}) {
        TShownForm S(std::string("object F: TForm\n  ClientHeight = 60\n  ClientWidth = 100\n  Color = clRed\n"
                                 "  object P: TPanel\n    Left = 10\n    Top = 10\n    Width = 50\n    Height = 30\n"
                                 "    BevelOuter = bvNone\n    Caption = ''\n    Color = clBlue\n") +
                     (Parent ? "" : "    ParentBackground = False\n") + "  end\nend\n");
        auto* P = Find<TPanel>(S.Form.get(), "P");
        // The middle of the 50 × 30 panel. With no bevel and an empty caption, only the background
        // can show there.
        const Windows::TPoint At = P->ClientToScreen({25, 15});
        EXPECT_EQ(Windows::CaptureScreen().At(At.X, At.Y), Argb(Parent ? clRed : clBlue)) << Parent;
    }
}

// The frame is two lines, a shadow and a highlight one pixel further right and down. It stays two
// pixels thick at both resolutions while the box itself grows, so the checks count from the edges
// of the actual size.
TEST_F(PanelsTest, AGroupBoxFramesItsChildrenEtchedUnderItsCaptionAt96And192Dpi) {
    for (int32_t Dpi : {96, 192}) {
        VclTest::TScreenAt At(Dpi);
        TShownForm S("object F: TForm\n  ClientHeight = 100\n  ClientWidth = 160\n  PixelsPerInch = 96\n"
                     "  object G: TGroupBox\n    Left = 10\n    Top = 10\n    Width = 120\n    Height = 70\n"
                     "    Caption = '&Options'\n    object Fill: TPanel\n      Align = alClient\n"
                     "      BevelOuter = bvNone\n      Caption = ''\n      Color = clYellow\n"
                     "      ParentBackground = False\n    end\n  end\nend\n");
        S.Save(Dpi == 96 ? "vcl_groupbox_96.png" : "vcl_groupbox_192.png");
        auto* G = Find<TGroupBox>(S.Form.get(), "G");
        auto* Fill = Find<TPanel>(S.Form.get(), "Fill");
        const Windows::TScreenImage Screen = Windows::CaptureScreen();
        // Takes coordinates of the group box and reads them from the one capture above, so the
        // probes below all see the same picture.
        auto Px = [&](int32_t X, int32_t Y) {
            const Windows::TPoint P = G->ClientToScreen({X, Y});
            return Screen.At(P.X, P.Y);
        };
        const int32_t W = G->Width(), H = G->Height();
        // The frame's top line: the first shadow row of the left column.
        int32_t T = 0;
        while (T < H && Px(0, T) != Argb(clBtnShadow)) ++T;
        // If no shadow is found, the search ends with T equal to H and this stops the test. It
        // also rules out taking a line in the lower half for the top one.
        ASSERT_LT(T, H / 2);
        EXPECT_EQ(Px(0, T), Argb(clBtnShadow));
        EXPECT_EQ(Px(1, T + 1), Argb(clBtnHighlight));
        EXPECT_EQ(Px(W - 2, H - 2), Argb(clBtnShadow));
        EXPECT_EQ(Px(W - 1, H - 1), Argb(clBtnHighlight));
        // Near both ends the line is there, so the gap at column 10 is the caption's and not a
        // missing line.
        EXPECT_EQ(Px(4, T), Argb(clBtnShadow));
        EXPECT_EQ(Px(W - 4, T), Argb(clBtnShadow));
        // The caption breaks the line: no shadow where its first letters stand.
        EXPECT_NE(Px(10, T), Argb(clBtnShadow));
        // The aligned child fills what is inside the frame, below the caption.
        EXPECT_EQ(Fill->Left(), 2);
        // Two pixels of frame on either side: 120 - 4 = 116 at 96 pixels per inch.
        EXPECT_EQ(Fill->Width(), W - 4);
        // If the line at T crosses the middle of a caption starting at row 0, the caption is about
        // 2 * T + 1 rows high. With T = 6 the child must begin at row 14 or lower.
        EXPECT_GT(Fill->Top(), 2 * T + 1);
        EXPECT_EQ(Fill->Top() + Fill->Height(), H - 2);
        EXPECT_EQ(Px(Fill->Left(), Fill->Top()), Argb(clYellow));
    }
}

// The accelerator of the caption focuses the box's first control; others are not its own.
TEST_F(PanelsTest, AGroupBoxAnswersItsAcceleratorByFocusingItsFirstControl) {
    // Second stands before First in the text but has the higher TabOrder, so the test tells the
    // first control in tab order from the first one created. In the caption, "&e" marks the
    // accelerator, while "&&" is a plain ampersand and marks nothing.
    TShownForm S("object F: TForm\n  ClientHeight = 100\n  ClientWidth = 300\n"
                 "  object Before: TEdit\n    Left = 200\n    Top = 8\n    TabOrder = 0\n  end\n"
                 "  object G: TGroupBox\n    Left = 8\n    Top = 8\n    Caption = 'Sp&eed && size'\n    TabOrder = 1\n"
                 "    object Second: TEdit\n      Left = 8\n      Top = 50\n      TabOrder = 1\n    end\n"
                 "    object First: TEdit\n      Left = 8\n      Top = 20\n      TabOrder = 0\n    end\n  end\nend\n");
    auto* G = Find<TGroupBox>(S.Form.get(), "G");
    auto* Before = Find<TEdit>(S.Form.get(), "Before");
    Before->SetFocus();
    struct {
        uint32_t Key;
        // 1 means that the box took the key, 0 that it left it for others.
        intptr_t Result;
        const char* Focused;
    } Cases[] = {{'e', 1, "First"}, {'E', 1, "First"}, {'s', 0, "Before"}, {'&', 0, "Before"}, {'z', 0, "Before"}};
    for (const auto& C : Cases) {
        // Puts the focus back each round, so that a key the box ignores is not judged by where the
        // previous key left the focus.
        Before->SetFocus();
        // Sends the message straight to the box, so the result is the box's own answer and does
        // not depend on how the form passes keys on. Both 'e' and 'E' must match.
        EXPECT_EQ(G->Perform(CM_DIALOGCHAR, C.Key, 0), C.Result) << char(C.Key);
        EXPECT_EQ(S.Form->ActiveControl()->Name(), C.Focused) << char(C.Key);
    }
    G->SetEnabled(false);
    Before->SetFocus();
    EXPECT_EQ(G->Perform(CM_DIALOGCHAR, 'e', 0), 0) << "a disabled box does not answer";
}

// ---- the scroll box ----
// A shown 200 × 120 box without a border at 96 pixels per inch, its bars 16 wide.
std::string BoxForm(const std::string& Children, const std::string& Props = "") {
    // Props stand ahead of Children because in form text an object's properties come before its
    // nested objects. Without a border the view is the full 200 × 120, less the bars that show.
    return "object F: TForm\n  ClientHeight = 140\n  ClientWidth = 220\n  PixelsPerInch = 96\n"
           "  object Box: TScrollBox\n    Width = 200\n    Height = 120\n" + Props +
           "    BorderStyle = bsNone\n" + Children + "  end\nend\n";
}

// Takes edges and writes sizes: {10, 300, 60, 330} becomes Left 10, Top 300, Width 50, Height 30.
std::string Child(const char* Name, TRect R, const char* Class = "TPanel") {
    return std::string("    object ") + Name + ": " + Class + "\n      Left = " + std::to_string(R.Left) +
           "\n      Top = " + std::to_string(R.Top) + "\n      Width = " + std::to_string(R.Width()) +
           "\n      Height = " + std::to_string(R.Height()) + "\n    end\n";
}

struct BarCase {
    // Also the name of the test case, so it has to be unique and made of letters, digits and
    // underscores.
    const char* Name;
    TRect Reach;
    // Inserted into the form text as it stands, so each line needs its own indent and line end.
    std::string Props;
    bool Horz, Vert;
};

// A bar takes 16 from the other direction, which can make the second bar necessary. A child 190
// wide fits in 200, but a height of 200 brings the vertical bar and leaves 184. A child 110 high
// fits in 120, but a width of 300 brings the horizontal bar and leaves 104. In the last row the
// range of 500 is given, not found from the child.
const BarCase BarCases[] = {
    {"Fits", {0, 0, 100, 50}, "", false, false},
    {"TallOnlyVertical", {0, 0, 150, 200}, "", false, true},
    {"TheVerticalBarMakesTheHorizontalNeeded", {0, 0, 190, 200}, "", true, true},
    {"WideOnlyHorizontal", {0, 0, 300, 50}, "", true, false},
    {"TheHorizontalBarMakesTheVerticalNeeded", {0, 0, 300, 110}, "", true, true},
    {"AnInvisibleBarNeverShows", {0, 0, 150, 200}, "    VertScrollBar.Visible = False\n", false, false},
    {"WithoutAutoScrollTheRangeGiven", {0, 0, 50, 50}, "    AutoScroll = False\n    HorzScrollBar.Range = 500\n", true,
     false},
};

class ScrollBoxBarTest : public PanelsTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ScrollBoxBarTest, ABarShowsWhileItsRangeExceedsTheView) {
    const BarCase& C = GetParam();
    TShownForm S(BoxForm(Child("P", C.Reach), C.Props));
    auto* Box = Find<TScrollBox>(S.Form.get(), "Box");
    EXPECT_EQ(Box->BarShowing(sbHorizontal), C.Horz);
    EXPECT_EQ(Box->BarShowing(sbVertical), C.Vert);
    // Checks that the space of a bar is really taken from the client area, and that a hidden bar
    // takes none.
    EXPECT_EQ(Box->ClientWidth(), 200 - (C.Vert ? 16 : 0));
    EXPECT_EQ(Box->ClientHeight(), 120 - (C.Horz ? 16 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBoxBarTest, ::testing::ValuesIn(BarCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PanelsTest, APositionScrollsTheChildrenWithinTheRange) {
    TShownForm S(BoxForm(Child("Near", {10, 10, 60, 30}) + Child("Far", {10, 300, 60, 330})));
    auto* Box = Find<TScrollBox>(S.Form.get(), "Box");
    auto* Near = Find<TPanel>(S.Form.get(), "Near");
    auto* Far = Find<TPanel>(S.Form.get(), "Far");
    // The bottom edge of Far, the lowest child.
    EXPECT_EQ(Box->VertScrollBar()->Range(), 330);
    Box->VertScrollBar()->SetPosition(100);
    // A child's Top is its place in the content less the position: 10 - 100 = -90 and 300 - 100 =
    // 200.
    EXPECT_EQ(Near->Top(), -90);
    EXPECT_EQ(Far->Top(), 200);
    EXPECT_EQ(Near->ExplicitTop(), 10) << "a scroll is no move of the control's own";
    // Past the end: the last position that still fills the view.
    Box->VertScrollBar()->SetPosition(1000);
    // The range less the view: at 210 the bottom of Far, 330, stands exactly at the view's bottom,
    // 120.
    EXPECT_EQ(Box->VertScrollBar()->Position(), 330 - 120);
    EXPECT_EQ(Far->Top() + Far->Height(), 120);
    Box->VertScrollBar()->SetPosition(-5);
    EXPECT_EQ(Box->VertScrollBar()->Position(), 0);
    EXPECT_EQ(Near->Top(), 10);
    // A margin adds to the range; the wheel scrolls by the increment a notch.
    Box->VertScrollBar()->SetMargin(20);
    EXPECT_EQ(Box->VertScrollBar()->Range(), 350);
    Box->VertScrollBar()->SetIncrement(25);
    // The wheel delta is a signed 16-bit value in the high word, hence the cast. A notch is 120,
    // so -240 is two notches down: 2 × 25 = 50.
    EXPECT_EQ(Box->Perform(Windows::WM_MOUSEWHEEL, Windows::MAKEWPARAM(0, uint16_t(-240)), 0), 1);
    EXPECT_EQ(Box->VertScrollBar()->Position(), 50);
    Box->Perform(Windows::WM_MOUSEWHEEL, Windows::MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Box->VertScrollBar()->Position(), 25);
    // Gone far, the range shrinks and the view comes back.
    delete Far;
    // Near ends at 30, and with the margin of 20 the range is 50, less than the view of 120. The
    // bar goes and the position falls back to 0, so Near is at 10 again.
    EXPECT_FALSE(Box->BarShowing(sbVertical));
    EXPECT_EQ(Near->Top(), 10);
}

TEST_F(PanelsTest, TheBarsArrowsTrackAndThumbScrollByTheMouse) {
    TShownForm S(BoxForm(Child("Far", {10, 10, 60, 1010})));
    auto* Box = Find<TScrollBox>(S.Form.get(), "Box");
    TControlScrollBar* V = Box->VertScrollBar();
    // The bar lies right of the client area: arrows 16 high at its ends, the thumb at the top.
    const auto Click = [&](int32_t X, int32_t Y) {
        // A point right of the client area is meant here: it converts to a screen position on the
        // bar.
        const Windows::TPoint P = Box->ClientToScreen({X, Y});
        Windows::Testing::Click(P.X, P.Y);
        Application->ProcessMessages();
        return V->Position();
    };
    // The middle of the bar, which is 16 wide.
    const int32_t Bar = Box->ClientWidth() + 8;
    EXPECT_EQ(Click(Bar, 118), 8) << "the lower arrow: one increment";
    EXPECT_EQ(Click(Bar, 2), 0) << "the upper arrow";
    // A page is the height of the view, 120.
    EXPECT_EQ(Click(Bar, 100), 120) << "the track below the thumb: a page";
    // The page before has moved the thumb down, so row 17, just under the upper arrow, is track
    // now.
    EXPECT_EQ(Click(Bar, 17), 0) << "the track above the thumb";
    // Dragged by half the track, the thumb goes half the way.
    const Windows::TPoint From = Box->ClientToScreen({Bar, 18});
    Windows::Testing::MoveMouse(From.X, From.Y);
    Windows::Testing::MouseDown();
    Application->ProcessMessages();
    // Two arrows of 16 leave a track of 88; less a thumb of 8, it can travel 80 pixels.
    const int32_t Free = (120 - 32) - 8;  // the track less the thumb
    Windows::Testing::MoveMouse(From.X, From.Y + Free / 2);
    Application->ProcessMessages();
    // The position runs from 0 to 1010 - 120 = 890, so half the way is 445. One pixel of travel is
    // worth 890 / 80, about 11 positions, and the tolerance of 12 allows for one such pixel.
    EXPECT_NEAR(V->Position(), (1010 - 120) / 2, 12);
    Windows::Testing::MouseUp();
    Application->ProcessMessages();
    // Moves on to the end of the track with the button up; a drag that had not ended would take
    // the position to about 890.
    Windows::Testing::MoveMouse(From.X, From.Y + Free);
    Application->ProcessMessages();
    EXPECT_NEAR(V->Position(), (1010 - 120) / 2, 12) << "released, the thumb stays";
}

TEST_F(PanelsTest, AControlTakingTheFocusIsScrolledIntoView) {
    TShownForm S(BoxForm(Child("E1", {10, 10, 110, 31}, "TEdit") + Child("E2", {10, 400, 110, 421}, "TEdit")));
    auto* Box = Find<TScrollBox>(S.Form.get(), "Box");
    auto* E2 = Find<TEdit>(S.Form.get(), "E2");
    Find<TEdit>(S.Form.get(), "E1")->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Box->VertScrollBar()->Position(), 0);
    Press(Windows::VK_TAB);
    EXPECT_TRUE(E2->Focused());
    // The box scrolls only as far as needed: a control below the view ends up at its bottom edge.
    EXPECT_EQ(E2->Top() + E2->Height(), Box->ClientHeight()) << "its bottom at the view's";
    Press(Windows::VK_TAB);
    // Scrolling up also stops as soon as the control is in view, so E1, placed at 10, leaves the
    // position at 10 and not at 0.
    EXPECT_EQ(Find<TEdit>(S.Form.get(), "E1")->Top(), 0) << "back to the first: its top at the view's";
}

TEST_F(PanelsTest, ScrollBarsPaintInTheFrameAt96And192Dpi) {
    for (int32_t Dpi : {96, 192}) {
        VclTest::TScreenAt At(Dpi);
        TShownForm S(BoxForm(Child("Far", {10, 10, 400, 400})));
        S.Save(Dpi == 96 ? "vcl_scrollbox_96.png" : "vcl_scrollbox_192.png");
        auto* Box = Find<TScrollBox>(S.Form.get(), "Box");
        const int32_t B = Dpi / 6;  // 16 at 96
        // Stops the test if the bar has another width, since the pixel positions below are counted
        // with B.
        ASSERT_EQ(Box->ClientWidth(), Box->Width() - B);
        const Windows::TScreenImage Screen = Windows::CaptureScreen();
        auto Px = [&](int32_t X, int32_t Y) {
            const Windows::TPoint P = Box->ClientToScreen({X, Y});
            return Screen.At(P.X, P.Y);
        };
        // X is the first column of the vertical bar and H the first row of the horizontal one; the
        // child of 400 × 400 makes both show.
        const int32_t X = Box->ClientWidth(), H = Box->ClientHeight();
        // The upper arrow's raised face, its tip in the button text colour, the track below the thumb.
        EXPECT_EQ(Px(X, 0), Argb(cl3DLight));
        EXPECT_EQ(Px(X + 1, 1), Argb(clBtnHighlight));
        EXPECT_EQ(Px(X + B - 1, B - 1), Argb(cl3DDkShadow));
        bool Tip = false;
        // Looks down the arrow's middle column, so the test does not fix the row in which the tip
        // is drawn.
        for (int32_t Y = 0; Y < B; ++Y) Tip |= Px(X + B / 2, Y) == Argb(clBtnText);
        EXPECT_TRUE(Tip);
        // Two rows above the lower arrow. The position is 0, so the thumb is at the other end.
        EXPECT_EQ(Px(X + B / 2, H - B - 2), Argb(clScrollBar));
        EXPECT_EQ(Px(X + 2, H + 2), Argb(clBtnFace)) << "the corner between the bars";
    }
}

// ---- form files ----
TEST_F(PanelsTest, AFormOfPanelsAndGroupBoxesLoadsStrictlyAndWritesBackByteForByte) {
    const std::string Text = Fixture("layout-panels.txt");
    // Stops when the file could not be read, before an empty text is taken for a form.
    ASSERT_FALSE(Text.empty());
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    // Compared before anything is changed, as the resizing below would alter the text written.
    EXPECT_EQ(WriteComponentText(&Form), Text);
    auto* Footer = Find<TPanel>(&Form, "Footer");
    auto* Inner = Find<TPanel>(&Form, "Inner");
    EXPECT_EQ(Footer->BorderWidth(), 3);
    EXPECT_FALSE(Footer->ParentBackground());
    EXPECT_EQ(Inner->BorderStyle(), bsSingle);
    // The footer follows the form's bottom, the anchored button its right edge.
    Form.SetClientWidth(400);
    Form.SetClientHeight(250);
    // The footer keeps its height of 41 at the new bottom, 250 - 41 = 209, and takes the full
    // width of 400. Inner keeps 8 pixels to the right edge: 400 - 392.
    EXPECT_EQ(Str(Footer->BoundsRect()), "0,209,400,250");
    EXPECT_EQ(Str(Inner->BoundsRect()), "312,8,392,33");
    // The edge style is read from a real window, and this form is never shown, so the handles are
    // asked for explicitly.
    Form.HandleNeeded();
    Inner->HandleNeeded();
    EXPECT_TRUE(Windows::GetWindowLong(Inner->Handle(), Windows::GWL_EXSTYLE) & Windows::WS_EX_CLIENTEDGE);
    // The scroll box is where the file had it scrolled to.
    auto* Box = Find<TScrollBox>(&Form, "Box");
    // Deep stands at 260 with the box scrolled by 40, so its place in the content is 300.
    EXPECT_EQ(Box->VertScrollBar()->Position(), 40);
    EXPECT_EQ(Find<TEdit>(&Form, "Deep")->Top(), 260);
}

}  // namespace
