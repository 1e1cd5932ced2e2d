// Forms designed at one resolution and shown at another: what scales and by how much (MulDiv of
// screen over design resolution), what the edit controls scale of their own, and that a form
// scaled to 192 pixels per inch looks exactly like the same form built there directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Windows.h"
#include "tests/edit/OrvixEditTestSupport.h"

namespace {

using namespace Vcl;
using OrvixEdit::TOrvixEdit;
using OrvixTest::PlaidColour;

// The form files here give edits a height of their own (AutoSize = False), which the builds for
// host versions before 6 do not publish: those builds read such files as the IDE of that
// version does, with "Property AutoSize does not exist".
#define SKIP_WITHOUT_PUBLISHED_AUTOSIZE() \
    if (QIV_HOST_VERSION < 6) GTEST_SKIP() << "AutoSize is published from host version 6 on"

// Sets QIV_DPI for the test and puts back what was there.
class DpiTest : public VclTest::VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        if (const char* V = std::getenv("QIV_DPI")) Saved = V;
    }
    void TearDown() override {
        if (Saved)
            setenv("QIV_DPI", Saved->c_str(), 1);
        else
            unsetenv("QIV_DPI");
        VclFixture::TearDown();
    }
    static void ScreenAt(int32_t Dpi) { setenv("QIV_DPI", std::to_string(Dpi).c_str(), 1); }

    static TOrvixEdit* Edit(TForm& F, const std::string& Name) {
        auto* E = dynamic_cast<TOrvixEdit*>(F.FindComponent(Name));
        EXPECT_NE(E, nullptr) << Name;
        return E;
    }

    std::optional<std::string> Saved;
};

// The frame and caption bar around a form's client area on a screen of Dpi pixels per inch.
Windows::TRect FormFrame(int32_t Dpi) {
    Windows::TRect R{0, 0, 0, 0};
    Windows::AdjustWindowRectExForDpi(&R, Windows::WS_OVERLAPPEDWINDOW, Windows::FALSE, 0, Windows::UINT(Dpi));
    return R;
}

// A form of 400 x 300 client pixels designed at Dpi: two edits side by side (the right one's
// left edge on the left one's right edge), the second with a frame, font and limits of its own;
// a third with sizes that saturate a byte at 192.
std::string ScaledForm(int32_t Dpi, bool Scaled = true) {
    return "object Form1: TForm\n"
           "  Left = 100\n"
           "  Top = 80\n"
           "  Width = " + std::to_string(400 + FormFrame(Dpi).Width()) + "\n"
           "  Height = " + std::to_string(300 + FormFrame(Dpi).Height()) + "\n"
           "  Font.Height = -11\n"
           "  Caption = 'Scaled'\n"
           "  PixelsPerInch = " + std::to_string(Dpi) + "\n" +
           (Scaled ? "" : "  Scaled = False\n") +
           "  object Left1: TOrvixEdit\n"
           "    Left = 9\n"
           "    Top = 7\n"
           "    Width = 121\n"
           "    Height = 20\n"
           "  end\n"
           "  object Right1: TOrvixEdit\n"
           "    Left = 130\n"
           "    Top = 7\n"
           "    Width = 75\n"
           "    Height = 31\n"
           "    AutoSize = False\n"
           "    BorderSize = 3\n"
           "    ShadowSize = 2\n"
           "    CornerRound = 13\n"
           "    Margins.Left = 5\n"
           "    Margins.Top = 1\n"
           "    Margins.Right = 7\n"
           "    Margins.Bottom = 3\n"
           "    Font.Height = -13\n"
           "    Constraints.MinWidth = 50\n"
           "    Constraints.MaxHeight = 101\n"
           "  end\n"
           "  object Big: TOrvixEdit\n"
           "    Left = 9\n"
           "    Top = 60\n"
           "    Width = 300\n"
           "    Height = 200\n"
           "    AutoSize = False\n"
           "    CornerRound = 200\n"
           "    Margins.Left = 150\n"
           "  end\n"
           "end\n";
}

// The height a control fits itself to with that font and frame, built directly.
int32_t FittedHeight(int32_t FontHeight, uint8_t Border, uint8_t Shadow, uint8_t MarginTop, uint8_t MarginBottom) {
    TForm F(nullptr);
    auto* E = new TOrvixEdit(&F);
    E->SetParent(&F);
    E->SetBounds(0, 0, 200, 100);
    E->SetBorderSize(Border);
    E->SetShadowSize(Shadow);
    E->Margins()->SetTop(MarginTop);
    E->Margins()->SetBottom(MarginBottom);
    E->Font()->SetHeight(FontHeight);
    E->AdjustHeight();
    return E->Height();
}

TEST_F(DpiTest, AFormFileScalesToTheScreenByMulDiv) {
    SKIP_WITHOUT_PUBLISHED_AUTOSIZE();
    struct {
        int32_t Design, Screen;
    } Cases[] = {{96, 96}, {96, 120}, {96, 144}, {96, 192}, {192, 96}, {144, 96}};
    for (const auto& C : Cases) {
        SCOPED_TRACE("designed at " + std::to_string(C.Design) + ", shown at " + std::to_string(C.Screen));
        ScreenAt(C.Screen);
        ASSERT_EQ(Screen->PixelsPerInch(), C.Screen);
        auto Sc = [&](int32_t V) { return Windows::MulDiv(V, C.Screen, C.Design); };
        auto Byte = [&](int32_t V) { return std::min(Sc(V), 255); };
        TForm F(nullptr);
        ReadComponentText(ScaledForm(C.Design), &F);
        EXPECT_EQ(F.PixelsPerInch(), C.Screen);

        // The form keeps its place; its client area scales, its frame is the screen's.
        EXPECT_EQ(F.Left(), 100);
        EXPECT_EQ(F.Top(), 80);
        EXPECT_EQ(F.Width(), Sc(400) + FormFrame(C.Screen).Width());
        EXPECT_EQ(F.Height(), Sc(300) + FormFrame(C.Screen).Height());
        EXPECT_EQ(F.Font()->Height(), Sc(-11));

        TOrvixEdit* L = Edit(F, "Left1");
        TOrvixEdit* R = Edit(F, "Right1");
        TOrvixEdit* B = Edit(F, "Big");
        ASSERT_TRUE(L && R && B);
        // Edges scale: the two still touch.
        EXPECT_EQ(L->Left(), Sc(9));
        EXPECT_EQ(L->Top(), Sc(7));
        EXPECT_EQ(L->Width(), Sc(130) - Sc(9));
        EXPECT_EQ(R->Left(), Sc(130));
        EXPECT_EQ(R->Left(), L->Left() + L->Width());
        EXPECT_EQ(R->Width(), Sc(205) - Sc(130));
        EXPECT_EQ(R->Height(), Sc(38) - Sc(7));
        // The left one follows the form's font and fits its height to it.
        EXPECT_TRUE(L->ParentFont());
        EXPECT_EQ(L->Font()->Height(), Sc(-11));
        EXPECT_EQ(L->Height(), FittedHeight(Sc(-11), Byte(1), Byte(1), Byte(2), Byte(2)));
        // The right one's own font, frame, margins and limits.
        EXPECT_FALSE(R->ParentFont());
        EXPECT_EQ(R->Font()->Height(), Sc(-13));
        EXPECT_EQ(R->BorderSize(), Byte(3));
        EXPECT_EQ(R->ShadowSize(), Byte(2));
        EXPECT_EQ(R->CornerRound(), Byte(13));
        EXPECT_EQ(R->Margins()->Left(), Byte(5));
        EXPECT_EQ(R->Margins()->Top(), Byte(1));
        EXPECT_EQ(R->Margins()->Right(), Byte(7));
        EXPECT_EQ(R->Margins()->Bottom(), Byte(3));
        EXPECT_EQ(R->Constraints()->MinWidth(), Sc(50));
        EXPECT_EQ(R->Constraints()->MaxHeight(), Sc(101));
        EXPECT_EQ(R->Constraints()->MaxWidth(), 0);
        // Byte-sized settings saturate rather than wrap.
        EXPECT_EQ(B->CornerRound(), Byte(200));
        EXPECT_EQ(B->Margins()->Left(), Byte(150));
        EXPECT_EQ(B->Height(), Sc(260) - Sc(60));

        // Shown, the windows take those bounds and the text area follows the scaled frame.
        F.Show();
        Application->ProcessMessages();
        EXPECT_EQ(F.ClientWidth(), Sc(400));
        EXPECT_EQ(F.ClientHeight(), Sc(300));
        Windows::TRect W;
        Windows::GetWindowRect(R->Handle(), &W);
        EXPECT_EQ(W.Width(), R->Width());
        EXPECT_EQ(W.Height(), R->Height());
        EXPECT_EQ(OrvixTest::ClientInWindow(R).Left, R->BorderSize() + R->CornerRound() / 2 + R->Margins()->Left());
    }
}

// The plain edit fits its height to the scaled font as soon as it is scaled, window or not, so
// the form written back reads back the same.
TEST_F(DpiTest, APlainEditFitsItsHeightToTheScaledFont) {
    ScreenAt(96);
    TForm F(nullptr);
    ReadComponentText("object Form1: TForm\n  Font.Height = -22\n  PixelsPerInch = 192\n"
                      "  object E: TEdit\n    Width = 200\n    Height = 50\n  end\nend\n",
                      &F);
    auto* E = dynamic_cast<TEdit*>(F.FindComponent("E"));
    ASSERT_NE(E, nullptr);
    TForm G(nullptr);
    auto* Fitted = new TEdit(&G);
    Fitted->SetParent(&G);
    Fitted->Font()->SetHeight(-12);  // a change of font is what fits it
    Fitted->Font()->SetHeight(-11);
    EXPECT_EQ(E->Font()->Height(), -11);
    EXPECT_EQ(E->Height(), Fitted->Height());
    EXPECT_EQ(E->Width(), 100);
    const std::string Written = WriteComponentText(&F);
    TForm Again(nullptr);
    ReadComponentText(Written, &Again);
    EXPECT_EQ(WriteComponentText(&Again), Written);
}

TEST_F(DpiTest, AFormThatIsNotScaledKeepsItsSizesAndResolution) {
    SKIP_WITHOUT_PUBLISHED_AUTOSIZE();
    ScreenAt(192);
    TForm F(nullptr);
    ReadComponentText(ScaledForm(96, false), &F);
    EXPECT_FALSE(F.Scaled());
    EXPECT_EQ(F.PixelsPerInch(), 96);
    EXPECT_EQ(F.Width(), 408);
    EXPECT_EQ(F.Font()->Height(), -11);
    TOrvixEdit* R = Edit(F, "Right1");
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Left(), 130);
    EXPECT_EQ(R->CornerRound(), 13);
    // Written back, it says what it is for.
    EXPECT_NE(WriteComponentText(&F).find("  PixelsPerInch = 96\n  Scaled = False\n"), std::string::npos);
}

TEST_F(DpiTest, AFormFileWithoutAResolutionIsTakenAsTheScreens) {
    SKIP_WITHOUT_PUBLISHED_AUTOSIZE();
    ScreenAt(144);
    TForm F(nullptr);
    EXPECT_EQ(F.PixelsPerInch(), 144);
    ReadComponentText("object Form1: TForm\n  Width = 200\n  object E: TOrvixEdit\n    Left = 10\n  end\nend\n", &F);
    EXPECT_EQ(F.Width(), 200);
    EXPECT_EQ(Edit(F, "E")->Left(), 10);
    // A scaled form written back records the resolution it now has: read there again, it stays
    // as it is; read at the design resolution, it is back where it started.
    ScreenAt(192);
    TForm G(nullptr);
    ReadComponentText(ScaledForm(96), &G);
    const std::string Written = WriteComponentText(&G);
    EXPECT_NE(Written.find("  PixelsPerInch = 192\n"), std::string::npos);
    TForm H(nullptr);
    ReadComponentText(Written, &H);
    EXPECT_EQ(Edit(H, "Right1")->Left(), 260);
    ScreenAt(96);
    TForm Back(nullptr);
    ReadComponentText(Written, &Back);
    EXPECT_EQ(Back.PixelsPerInch(), 96);
    EXPECT_EQ(Edit(Back, "Right1")->Left(), 130);
    EXPECT_EQ(Edit(Back, "Right1")->CornerRound(), 13);
}

// The IDE writes a form's client size, not its outer size: that is what scales, before and
// after the form has a window, and a form shown afterwards gets the scaled client area.
TEST_F(DpiTest, AFormFileGivingItsClientSizeAndConstraintsScalesThem) {
    ScreenAt(192);
    TForm F(nullptr);
    ReadComponentText("object Form1: TForm\n  Left = 40\n  Top = 30\n  ClientHeight = 150\n  ClientWidth = 200\n"
                      "  Constraints.MaxWidth = 500\n  Constraints.MinHeight = 120\n  PixelsPerInch = 96\nend\n",
                      &F);
    EXPECT_EQ(F.ClientWidth(), 400);
    EXPECT_EQ(F.ClientHeight(), 300);
    F.Show();
    Application->ProcessMessages();
    EXPECT_EQ(F.ClientWidth(), 400);
    EXPECT_EQ(F.ClientHeight(), 300);
    EXPECT_EQ(F.Left(), 40) << "the form stays where it is";
    // The constraints scale too, and bound what the user may drag the frame to (the window
    // manager's size hints); a limit of 0 stays free.
    Windows::MINMAXINFO Info{};
    Windows::SendMessage(F.Handle(), Windows::WM_GETMINMAXINFO, 0, reinterpret_cast<Windows::LPARAM>(&Info));
    EXPECT_EQ(Info.ptMaxTrackSize.X, 1000);
    EXPECT_EQ(Info.ptMinTrackSize.Y, 240);
    EXPECT_EQ(Info.ptMaxTrackSize.Y, 0);
    EXPECT_EQ(Info.ptMinTrackSize.X, 0);
    const std::string Written = WriteComponentText(&F);
    EXPECT_NE(Written.find("  ClientHeight = 300\n  ClientWidth = 400\n"), std::string::npos) << Written;
}

TEST_F(DpiTest, AResolutionOutOfRangeIsAReadError) {
    ScreenAt(96);
    for (const char* Bad : {"0", "23", "1201", "-96"}) {
        TForm F(nullptr);
        const std::string Text = std::string("object Form1: TForm\n  Width = 200\n  PixelsPerInch = ") + Bad + "\nend\n";
        try {
            ReadComponentText(Text, &F);
            ADD_FAILURE() << Bad << " was accepted";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), std::string("Line 3: PixelsPerInch ") + Bad + " is not from 24 to 1200");
        }
        EXPECT_EQ(F.PixelsPerInch(), 96);
        EXPECT_EQ(F.Width(), 200);
    }
    TForm F(nullptr);
    EXPECT_THROW(F.SetPixelsPerInch(1201), EInvalidOperation);
    F.SetPixelsPerInch(24);
    EXPECT_EQ(F.PixelsPerInch(), 24);
}

TEST_F(DpiTest, BoundsAtTheEdgeOfTheRangeSaturate) {
    ScreenAt(1200);
    TForm F(nullptr);
    ReadComponentText("object Form1: TForm\n  PixelsPerInch = 24\n"
                      "  object A: TShape\n    Left = 2000000000\n    Top = -2000000000\n"
                      "    Width = 2000000000\n    Height = 3\n  end\n"
                      "  object B: TShape\n    Left = 40000000\n    Width = 10000000\n  end\nend\n",
                      &F);
    auto* A = dynamic_cast<TControl*>(F.FindComponent("A"));
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Left(), INT32_MAX);
    EXPECT_EQ(A->Top(), INT32_MIN);
    EXPECT_EQ(A->Width(), 0);  // both edges at the end of the range
    EXPECT_EQ(A->Height(), 0);
    auto* B = dynamic_cast<TControl*>(F.FindComponent("B"));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Left(), 2000000000);
    EXPECT_EQ(B->Width(), INT32_MAX - 2000000000);  // only the right edge saturates
}

// ---- the same form scaled and built directly: equal pixels ----
void PaintPlaid(TForm* Form) {
    TCanvas* C = Form->Canvas();
    const int32_t W = Form->ClientWidth(), H = Form->ClientHeight();
    for (int32_t Y = 0; Y < H; Y += 4)
        for (int32_t X = 0; X < W; X += 4) {
            C->Brush()->SetColor(PlaidColour(X, Y));
            C->FillRect({X, Y, X + 4, Y + 4});
        }
}

// At 96 pixels per inch; K multiplies every size for the direct build.
struct TEditSpec {
    const char* Name;
    int32_t Left, Top, Width, Height;  // Height 0: fitted to the font
    uint8_t Border = 1, Shadow = 1, Round = 10;
    bool Transparent = true, AntiAliased = true, TwoCorners = false;
    uint8_t Margin = 2;
};
const TEditSpec Specs[] = {
    {"Plain", 10, 10, 121, 0},
    {"Framed", 150, 10, 240, 52, 3, 4, 24},
    {"TwoCorners", 10, 80, 150, 28, 1, 1, 18, true, true, true},
    {"Hard", 180, 80, 170, 36, 2, 2, 20, true, false},
    {"Opaque", 10, 130, 121, 0, 1, 1, 10, false},
    {"Margins", 150, 130, 240, 0, 1, 1, 16, true, true, false, 6},
};

std::string SpecForm() {
    std::string T = "object Form1: TForm\n  Left = 100\n  Top = 80\n  Width = 408\n  Height = 228\n"
                    "  Font.Height = -11\n  Caption = 'Scaled'\n  PixelsPerInch = 96\n  OnPaint = FormPaint\n";
    for (const TEditSpec& S : Specs) {
        T += std::string("  object ") + S.Name + ": TOrvixEdit\n";
        T += "    Left = " + std::to_string(S.Left) + "\n    Top = " + std::to_string(S.Top) + "\n";
        T += "    Width = " + std::to_string(S.Width) + "\n    Height = " + std::to_string(S.Height ? S.Height : 20) + "\n";
        if (S.Height) T += "    AutoSize = False\n";
        T += "    BorderSize = " + std::to_string(S.Border) + "\n    ShadowSize = " + std::to_string(S.Shadow) + "\n";
        T += "    CornerRound = " + std::to_string(S.Round) + "\n";
        if (!S.Transparent) T += "    Transparent = False\n    BackColor = $0080C0A0\n";
        if (!S.AntiAliased) T += "    AntialiasMode = AMNone\n";
        if (S.TwoCorners) T += "    Corners.TopRight = False\n    Corners.BottomLeft = False\n";
        for (const char* Side : {"Left", "Top", "Right", "Bottom"})
            T += std::string("    Margins.") + Side + " = " + std::to_string(S.Margin) + "\n";
        T += std::string("    Text = '") + S.Name + "'\n";
        T += "    Properties.MouseAway.Border = $00804010\n  end\n";
    }
    return T + "end\n";
}

// The form of SpecForm built in code with every size multiplied by K, framed as the screen frames.
std::unique_ptr<TForm> DirectForm(int32_t K) {
    auto F = std::make_unique<TForm>(nullptr);
    F->SetCaption("Scaled");
    TForm* P = F.get();
    F->SetOnPaint([P](TObject*) { PaintPlaid(P); });
    F->Font()->SetHeight(-11 * K);
    const Windows::TRect Frame = FormFrame(Screen->PixelsPerInch());
    F->SetBounds(100, 80, 400 * K + Frame.Width(), 200 * K + Frame.Height());
    for (const TEditSpec& S : Specs) {
        auto* E = new TOrvixEdit(P);
        E->SetName(S.Name);
        E->SetAutoSize(S.Height == 0);
        E->SetParent(P);
        E->SetBounds(S.Left * K, S.Top * K, S.Width * K, S.Height ? S.Height * K : E->Height());
        E->SetBorderSize(uint8_t(S.Border * K));
        E->SetShadowSize(uint8_t(S.Shadow * K));
        E->SetCornerRound(uint8_t(S.Round * K));
        if (!S.Transparent) {
            E->SetTransparent(false);
            E->SetBackColor(TColor(0x0080C0A0));
        }
        if (!S.AntiAliased) E->SetAntialiasMode(OrvixEdit::AMNone);
        if (S.TwoCorners) OrvixTest::SetRounded(E, true, false, false, true);
        E->Margins()->SetLeft(uint8_t(S.Margin * K));
        E->Margins()->SetTop(uint8_t(S.Margin * K));
        E->Margins()->SetRight(uint8_t(S.Margin * K));
        E->Margins()->SetBottom(uint8_t(S.Margin * K));
        E->SetText(S.Name);
        E->Properties()->MouseAway()->SetBorder(TColor(0x00804010));
        E->UpdateRegion(true);
    }
    return F;
}

// Shown with nothing focused and the mouse away; the window's pixels.
Windows::TScreenImage Shoot(TForm& F) {
    F.Show();
    Application->ProcessMessages();
    F.SetActiveControl(nullptr);
    Windows::SetFocus(F.Handle());
    Windows::Testing::MoveMouse(1270, 1010);
    Application->ProcessMessages();
    return Windows::CaptureWindow(F.Handle());
}

TEST_F(DpiTest, AFormScaledTo192LooksLikeTheSameFormBuiltAt192) {
    SKIP_WITHOUT_PUBLISHED_AUTOSIZE();
    struct {
        const char* Name;
        std::function<void(TForm&)> Make;
    } Ways[] = {
        {"read on a 192 screen",
         [](TForm& F) {
             ScreenAt(192);
             TMethodTable M;
             TForm* P = &F;
             M.Add<TNotifyEvent>("FormPaint", [P](TObject*) { PaintPlaid(P); });
             ReadComponentText(SpecForm(), &F, &M);
         }},
        {"read at 96 and scaled once shown",
         [](TForm& F) {
             ScreenAt(96);
             TMethodTable M;
             TForm* P = &F;
             M.Add<TNotifyEvent>("FormPaint", [P](TObject*) { PaintPlaid(P); });
             ReadComponentText(SpecForm(), &F, &M);
             Shoot(F);
             F.ScaleBy(2, 1);
         }},
    };
    for (const auto& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        TForm F(nullptr);
        Way.Make(F);
        const Windows::TScreenImage Got = Shoot(F);
        std::unique_ptr<TForm> Direct = DirectForm(2);
        const Windows::TScreenImage Want = Shoot(*Direct);
        ASSERT_EQ(Got.Width, Want.Width);
        ASSERT_EQ(Got.Height, Want.Height);
        int Differ = 0;
        for (int32_t Y = 0; Y < Got.Height; ++Y)
            for (int32_t X = 0; X < Got.Width; ++X)
                if (Got.At(X, Y) != Want.At(X, Y) && Differ++ < 5)
                    ADD_FAILURE() << "pixel (" << X << ", " << Y << "): " << std::hex << Got.At(X, Y) << " instead of "
                                  << Want.At(X, Y);
        EXPECT_EQ(Differ, 0);
        // The window regions are rebuilt at the new size, not kept or stretched.
        for (const TEditSpec& S : Specs) {
            auto* A = dynamic_cast<TOrvixEdit*>(F.FindComponent(S.Name));
            auto* B = dynamic_cast<TOrvixEdit*>(Direct->FindComponent(S.Name));
            ASSERT_TRUE(A && B);
            EXPECT_EQ(A->CornerRound(), S.Round * 2) << S.Name;
            EXPECT_EQ(A->BoundsRect(), B->BoundsRect()) << S.Name;
            OrvixTest::TRgn RA, RB;
            ASSERT_NE(Windows::GetWindowRgn(A->Handle(), RA), Windows::ERROR) << S.Name;
            ASSERT_NE(Windows::GetWindowRgn(B->Handle(), RB), Windows::ERROR) << S.Name;
            EXPECT_TRUE(Windows::EqualRgn(RA, RB)) << S.Name;
        }
    }
}

}  // namespace
