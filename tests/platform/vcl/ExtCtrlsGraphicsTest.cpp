// TBevel, TShape and TImage painted on a form against small pictures, at 96 and 192 DPI; where
// TImage puts its picture; and a form file with labels, bevels, images and shapes read strictly
// and written back byte for byte.
//
// Sections: helpers · TBevel · TShape · TImage · the form file.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <vector>
#include <memory>
#include <sstream>
#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "tests/platform/vcl/LettersSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TRect;

// ---- helpers ----
class Graphics : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        F->SetColor(clLime);
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    template <class T>
    T* Add(const TRect& Bounds) {
        auto* C = new T(F.get());
        C->SetParent(F.get());
        C->SetBoundsRect(Bounds);
        return C;
    }
    TLetters Shot(const TRect& R) {
        F->Show();
        F->Repaint();
        return CaptureLetters(F.get(), R, Inks);
    }
    const TInks Inks{{'.', clLime},  {'s', clGray}, {'W', clWhite}, {'k', clBlack},
                     {'g', clGreen}, {'r', clRed},  {'b', clBlue},  {'y', clYellow}};
    std::unique_ptr<TProbeForm> F;
};

// ---- TBevel ----
TEST_F(Graphics, BevelShapesAndStylesInShadowAndHighlight) {
    struct TCase {
        const char* Name;
        TBevelShape Shape;
        TBevelStyle Style;
        TLetters Want;  // the bevel's 6 × 5 pixels
    };
    const TCase Cases[] = {
        {"lowered box", bsBox, bsLowered, {"sssssW", "s....W", "s....W", "s....W", "sWWWWW"}},
        {"raised box", bsBox, bsRaised, {"WWWWWs", "W....s", "W....s", "W....s", "Wsssss"}},
        {"etched frame", bsFrame, bsLowered, {"sssss.", "sWWWsW", "sW..sW", "sssssW", ".WWWWW"}},
        {"raised frame", bsFrame, bsRaised, {"WWWWW.", "WsssWs", "Ws..Ws", "WWWWWs", ".sssss"}},
        {"top line", bsTopLine, bsLowered, {"ssssss", "WWWWWW", "......", "......", "......"}},
        {"bottom line", bsBottomLine, bsLowered, {"......", "......", "......", "ssssss", "WWWWWW"}},
        {"left line", bsLeftLine, bsLowered, {"sW....", "sW....", "sW....", "sW....", "sW...."}},
        {"right line", bsRightLine, bsRaised, {"....Ws", "....Ws", "....Ws", "....Ws", "....Ws"}},
        {"spacer", bsSpacer, bsLowered, {"......", "......", "......", "......", "......"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* B = Add<TBevel>({3, 2, 9, 7});
        B->SetShape(C.Shape);
        B->SetStyle(C.Style);
        const TLetters P = Shot({3, 2, 9, 7});
        EXPECT_EQ(P, C.Want);
        delete B;
    }
}

// Read from a 96-DPI form file on a 192-DPI screen: twice the size, the lines still one pixel.
TEST_F(Graphics, BevelScaledTo192DpiKeepsOnePixelLines) {
    const TScreenAt Screen(192);
    TForm Form(nullptr);
    ReadComponentText("object F: TForm\n  Color = clLime\n  PixelsPerInch = 96\n  object B: TBevel\n    Left = 2\n"
                      "    Top = 2\n    Width = 4\n    Height = 3\n  end\nend\n",
                      &Form);
    auto* B = dynamic_cast<TBevel*>(Form.FindComponent("B"));
    ASSERT_TRUE(B);
    EXPECT_EQ(B->BoundsRect(), (TRect{4, 4, 12, 10}));
    Form.Show();
    Form.Repaint();
    EXPECT_EQ(CaptureLetters(&Form, {4, 4, 12, 10}, Inks),
              (TLetters{"sssssssW", "s......W", "s......W", "s......W", "s......W", "sWWWWWWW"}));
    SaveFormPng(&Form, "TBevel_192");
    Form.Hide();
}

// A circle of a 96-DPI file on a 192-DPI screen: twice the size, the one-pixel pen as it was.
TEST_F(Graphics, ShapeScaledTo192DpiIsTheSameFigureTwiceAsLarge) {
    const TScreenAt Screen(192);
    TForm Form(nullptr);
    ReadComponentText("object F: TForm\n  Color = clLime\n  PixelsPerInch = 96\n  object S: TShape\n    Left = 1\n"
                      "    Top = 1\n    Width = 12\n    Height = 12\n    Brush.Color = clYellow\n"
                      "    Shape = stCircle\n  end\nend\n",
                      &Form);
    Form.Show();
    Form.Repaint();
    const TLetters P = CaptureLetters(&Form, {2, 2, 26, 26}, Inks);
    SaveFormPng(&Form, "TShape_192");
    Form.Hide();
    EXPECT_EQ(InkBox(P, 'k'), (TRect{0, 0, 24, 24}));
    for (size_t Y = 0; Y < 24; ++Y) {
        EXPECT_EQ(P[Y], std::string(P[Y].rbegin(), P[Y].rend())) << "row " << Y;
        EXPECT_EQ(P[Y], P[23 - Y]) << "row " << Y;
    }
    EXPECT_EQ(P[12].substr(0, 3), "kyy") << "the outline one pixel wide";
}

// ---- TShape ----
TEST_F(Graphics, ShapesFillTheirBoundsAsTheyArePlaced) {
    struct TCase {
        const char* Name;
        TShapeType Shape;
        int PenWidth;
        TRect Bounds;  // on the form; pictures of (0, 0, 16, 12)
        TRect Ink;     // the bounding box of what is drawn
    };
    const TCase Cases[] = {
        {"rectangle", stRectangle, 1, {0, 0, 16, 12}, {0, 0, 16, 12}},
        {"square, centred", stSquare, 1, {0, 0, 16, 12}, {2, 0, 14, 12}},
        {"ellipse", stEllipse, 1, {0, 0, 16, 12}, {0, 0, 16, 12}},
        {"circle, centred", stCircle, 1, {0, 0, 16, 12}, {2, 0, 14, 12}},
        {"round square, centred", stRoundSquare, 1, {0, 0, 16, 12}, {2, 0, 14, 12}},
        {"a wide pen stays inside", stEllipse, 3, {0, 0, 16, 12}, {0, 0, 16, 12}},
        {"an even pen stays inside", stCircle, 2, {0, 0, 16, 12}, {2, 0, 14, 12}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* S = Add<TShape>(C.Bounds);
        S->SetShape(C.Shape);
        S->Pen()->SetWidth(C.PenWidth);
        S->Brush()->SetColor(clYellow);
        const TLetters P = Shot({0, 0, 16, 12});
        TRect Ink{16, 12, 0, 0};
        for (int32_t Y = 0; Y < 12; ++Y)
            for (int32_t X = 0; X < 16; ++X)
                if (P[size_t(Y)][size_t(X)] != '.')
                    Ink = {std::min(Ink.Left, X), std::min(Ink.Top, Y), std::max(Ink.Right, X + 1),
                           std::max(Ink.Bottom, Y + 1)};
        EXPECT_EQ(Ink, C.Ink);
        // Round ones: mirror-symmetric both ways; the ellipses leave their corners out.
        if (C.Shape != stRectangle && C.Shape != stSquare) {
            for (size_t Y = 0; Y < 12; ++Y) {
                EXPECT_EQ(P[Y], std::string(P[Y].rbegin(), P[Y].rend())) << "row " << Y;
                EXPECT_EQ(P[Y], P[11 - Y]) << "row " << Y;
            }
            if (C.Shape != stRoundSquare) EXPECT_EQ(P[0][size_t(C.Ink.Left)], '.');
        }
        EXPECT_EQ(P[6][8], 'y') << "filled with the brush";
        delete S;
    }
}

TEST_F(Graphics, ShapePictureAtOneHundredPercent) {
    auto* S = Add<TShape>({0, 0, 12, 12});
    S->SetShape(stCircle);
    S->Brush()->SetColor(clYellow);
    const TLetters Want{
        "....kkkk....", "..kkyyyykk..", ".kyyyyyyyyk.", ".kyyyyyyyyk.", "kyyyyyyyyyyk", "kyyyyyyyyyyk",
        "kyyyyyyyyyyk", "kyyyyyyyyyyk", ".kyyyyyyyyk.", ".kyyyyyyyyk.", "..kkyyyykk..", "....kkkk....",
    };
    EXPECT_EQ(Shot({0, 0, 12, 12}), Want);
    S->Pen()->SetStyle(psClear);
    EXPECT_EQ(Shot({0, 0, 12, 12})[0], "...yyyyy....") << "without a pen 11 × 11, as the platform";
}

// ---- TImage ----
TEST_F(Graphics, ImageDestRectFollowsStretchProportionalAndCenter) {
    struct TCase {
        const char* Name;
        int32_t PW, PH, CW, CH;
        bool Stretch, Proportional, Center;
        TRect Want;
    };
    const TCase Cases[] = {
        {"own size at the top left", 20, 10, 40, 40, false, false, false, {0, 0, 20, 10}},
        {"centred", 20, 10, 40, 40, false, false, true, {10, 15, 30, 25}},
        {"stretched to the bounds", 20, 10, 40, 40, true, false, false, {0, 0, 40, 40}},
        {"stretched keeping the aspect", 20, 10, 40, 40, true, true, false, {0, 0, 40, 20}},
        {"and centred", 20, 10, 40, 40, true, true, true, {0, 10, 40, 30}},
        {"proportional leaves a smaller one", 20, 10, 40, 40, false, true, false, {0, 0, 20, 10}},
        {"proportional shrinks a larger one", 80, 40, 40, 40, false, true, false, {0, 0, 40, 20}},
        {"a tall one fills the height", 10, 30, 40, 20, true, true, false, {0, 0, 6, 20}},
        {"unless the width runs out", 10, 20, 4, 40, true, true, false, {0, 0, 4, 8}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* I = Add<TImage>({0, 0, C.CW, C.CH});
        I->Picture()->Bitmap()->SetSize(C.PW, C.PH);
        I->SetStretch(C.Stretch);
        I->SetProportional(C.Proportional);
        I->SetCenter(C.Center);
        EXPECT_EQ(I->DestRect(), C.Want);
        delete I;
    }
}

TEST_F(Graphics, ImageDrawsBitmapsStretchedOrTransparentAndPngsByAlpha) {
    auto* I = Add<TImage>({1, 1, 5, 5});
    TBitmap* B = I->Picture()->Bitmap();
    B->SetSize(2, 2);
    B->ScanLine(0)[0] = Argb(clRed);
    B->ScanLine(0)[1] = Argb(clBlue);
    B->ScanLine(1)[0] = Argb(clYellow);
    B->ScanLine(1)[1] = Argb(clBlack);
    EXPECT_EQ(Shot({0, 0, 6, 6}), (TLetters{"......", ".rb...", ".yk...", "......", "......", "......"}));
    I->SetStretch(true);
    EXPECT_EQ(Shot({0, 0, 6, 6}), (TLetters{"......", ".rrbb.", ".rrbb.", ".yykk.", ".yykk.", "......"}));
    I->SetTransparent(true);  // the bottom-left pixel's colour is left out
    EXPECT_EQ(Shot({0, 0, 6, 6}), (TLetters{"......", ".rrbb.", ".rrbb.", "...kk.", "...kk.", "......"}));

    // A PNG with a half-transparent red pixel over the lime form, and a clear one.
    TPngImage Png;
    Png.SetPixels(2, 1, {0x80FF0000, 0x00FFFFFF});
    I->SetStretch(false);
    I->Picture()->SetGraphic(&Png);
    F->Show();
    F->Repaint();
    const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
    TRect Client;
    Windows::GetClientRectInWindow(F->Handle(), &Client);
    EXPECT_EQ(Img.At(Client.Left + 1, Client.Top + 1) & 0xFFFFFF, 0x807F00u) << "red half over lime";
    EXPECT_EQ(Img.At(Client.Left + 2, Client.Top + 1) & 0xFFFFFF, 0x00FF00u) << "the lime through the clear pixel";
}

TEST_F(Graphics, ImageAutoSizeTakesThePicturesSize) {
    auto* I = Add<TImage>({10, 10, 115, 115});
    I->SetAutoSize(true);
    I->Picture()->Bitmap()->SetSize(20, 7);
    EXPECT_EQ(I->BoundsRect(), (TRect{10, 10, 30, 17}));
    I->SetAutoSize(false);
    I->Picture()->Bitmap()->SetSize(40, 40);
    EXPECT_EQ(I->BoundsRect(), (TRect{10, 10, 30, 17}));
}

// Bounds from outside may lie anywhere in the 32-bit range: every kind paints what of it shows.
TEST_F(Graphics, EveryKindPaintsAtTheEndsOfTheRange) {
    constexpr int32_t Max = INT32_MAX, Min = INT32_MIN;
    const TRect Bounds[] = {{-1000000000, -1000000000, 1000000000, 1000000000}, {0, 0, Max, Max}, {Min, Min, 0, 0}};
    for (const TRect& B : Bounds) {
        SCOPED_TRACE(std::to_string(B.Left) + "," + std::to_string(B.Top));
        for (TBevelShape S : {bsBox, bsFrame, bsTopLine, bsRightLine}) Add<TBevel>(B)->SetShape(S);
        for (TShapeType S : {stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle}) {
            auto* Shape = Add<TShape>(B);
            Shape->SetShape(S);
            Shape->Pen()->SetWidth(3);
        }
        auto* L = Add<TLabel>(B);
        L->SetAutoSize(false);
        L->SetLayout(tlBottom);
        L->SetCaption("Far");
        L->SetBoundsRect(B);
        auto* I = Add<TImage>(B);
        I->Picture()->Bitmap()->SetSize(2, 2);
        I->SetStretch(true);
        I->SetProportional(true);
        I->SetCenter(true);
        F->Show();
        F->Repaint();
        for (int K = F->ControlCount() - 1; K >= 0; --K) delete F->Controls(K);
    }
}

// ---- the form file ----
std::string Fixture(const std::string& Name) {
    std::ifstream In(std::string(QIV_FORMS_DIR) + "/" + Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

TEST_F(Graphics, AFormOfLabelsBevelsImagesAndShapesReadsStrictlyAndWritesBackTheSame) {
    const std::string Text = Fixture("labels-graphics.txt");
    ASSERT_FALSE(Text.empty());
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    EXPECT_EQ(WriteComponentText(&Form), Text);

    auto* Name = dynamic_cast<TLabel*>(Form.FindComponent("NameLabel"));
    auto* Logo = dynamic_cast<TImage*>(Form.FindComponent("Logo"));
    auto* Flag = dynamic_cast<TImage*>(Form.FindComponent("Flag"));
    ASSERT_TRUE(Name && Logo && Flag);
    EXPECT_EQ(Name->FocusControl(), Form.FindComponent("NameEdit"));
    ASSERT_TRUE(dynamic_cast<TPngImage*>(Logo->Picture()->Graphic()));
    EXPECT_EQ(Logo->Picture()->Width(), 4);
    EXPECT_EQ(Logo->Picture()->Height(), 3);
    ASSERT_TRUE(dynamic_cast<TBitmap*>(Flag->Picture()->Graphic()));
    EXPECT_EQ(Flag->Picture()->Bitmap()->ScanLine(0)[0] & 0xFFFFFF, 0xFF0000u) << "the top row is red";

    // Read again, what it wrote reads the same; reading the pixels changes nothing written.
    TForm Again(nullptr);
    ReadComponentText(WriteComponentText(&Form), &Again);
    EXPECT_EQ(WriteComponentText(&Again), Text);

    Form.Show();
    Form.Repaint();
    SaveFormPng(&Form, "labels-graphics_96");
    Form.Hide();
}

// An auto-sized image of a form file designed at 48 DPI, read at 96: the form scales, the image
// stays the size of its picture and writes back as it reads.
TEST_F(Graphics, AnAutoSizedImageStaysItsPicturesSizeWhenTheFormScales) {
    const std::string Text =
        "object F: TForm\n  PixelsPerInch = 48\n  object I: TImage\n    Left = 4\n    Top = 4\n"
        "    Width = 2\n    Height = 2\n    AutoSize = True\n    Picture.Data = {\n"
        "      07544269746D617046000000424D460000000000000036000000280000000200\n"
        "      000002000000010018000000000010000000C40E0000C40E0000000000000000\n"
        "      000001020304050600000708090A0B0C0000}\n  end\nend\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    auto* I = dynamic_cast<TImage*>(Form.FindComponent("I"));
    ASSERT_TRUE(I);
    EXPECT_EQ(I->BoundsRect(), (TRect{8, 8, 10, 10})) << "placed twice as far, as large as the picture";
    const std::string Written = WriteComponentText(&Form);
    TForm Again(nullptr);
    ReadComponentText(Written, &Again);
    EXPECT_EQ(WriteComponentText(&Again), Written);
}

// Bounds a file gives after the picture and AutoSize do not make an auto-sized image larger.
TEST_F(Graphics, AnAutoSizedImageIsItsPicturesSizeWhateverTheOrderOfTheFile) {
    const std::string Text =
        "object F: TForm\n  object I: TImage\n    AutoSize = True\n    Picture.Data = {\n"
        "      07544269746D617046000000424D460000000000000036000000280000000200\n"
        "      000002000000010018000000000010000000C40E0000C40E0000000000000000\n"
        "      000001020304050600000708090A0B0C0000}\n    Left = 4\n    Top = 4\n"
        "    Width = 120\n    Height = 21\n  end\nend\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    auto* I = dynamic_cast<TImage*>(Form.FindComponent("I"));
    ASSERT_TRUE(I);
    EXPECT_EQ(I->BoundsRect(), (TRect{4, 4, 6, 6}));
}

TEST_F(Graphics, PictureDataThatIsNoGraphicFailsTheReadWithItsLine) {
    struct TCase {
        const char* Name;
        std::string Data;  // hex
        std::string Message;
    };
    const TCase Cases[] = {
        {"an unknown class", "0A544A504547496D616765FFD8FF", "Unknown picture class 'TJPEGImage' in the picture data"},
        {"a class name longer than the data", "09545069", "Unknown picture class '' in the picture data"},
        {"a bitmap whose count is wrong", "07544269746D617010000000424D", "Bitmap image is not valid"},
        {"a damaged PNG", "0954506E67496D61676589504E470D0A1A0A00000000", "The PNG image is not valid"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm Form(nullptr);
        const std::string Text =
            "object F: TForm\n  object I: TImage\n    Picture.Data = {" + C.Data + "}\n  end\nend\n";
        try {
            ReadComponentText(Text, &Form);
            ADD_FAILURE() << "read";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Line(), 3);
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
        }
        EXPECT_EQ(Form.ComponentCount(), 0) << "nothing of the read stays";
    }
}

}  // namespace
