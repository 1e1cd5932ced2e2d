// qivhost render against the gallery's way of making controls: the sample form file rendered by
// the host, running and in design, in each forced state and at 192 pixels per inch, must give
// the pixels of the same controls built in code and put in that state as a user would (the
// mouse moved onto a control, the focus given to it); a form of unknown classes rendered
// tolerantly, the pixels of its placeholders made in code.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Png.h"
#include "platform/win/Windows.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using OrvixEdit::TOrvixEdit;
using Windows::TRect;
using Windows::TScreenImage;

// Where the rendered pictures go: the build's test-output folder under ctest, else the temp dir,
// never the folder the program happens to run in.
std::string OutputDir() {
    const char* D = std::getenv("QIV_TEST_OUTPUT");
    return D && *D ? D : std::filesystem::temp_directory_path().string();
}

// Runs the host; its exit status, and what it printed on both streams in Output.
int Host(const std::string& Args, std::string& Output) {
    const std::string Cmd = std::string("'") + QIVTEST_QIVHOST + "' --package '" + QIVTEST_EDIT_PKG + "' " + Args + " 2>&1";
    FILE* P = popen(Cmd.c_str(), "r");
    if (!P) return -1;
    char Buf[512];
    Output.clear();
    while (size_t N = fread(Buf, 1, sizeof Buf, P)) Output.append(Buf, N);
    const int Status = pclose(P);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::optional<TScreenImage> ReadPng(const std::string& Path) {
    png_image Img{};
    Img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Img, Path.c_str())) return std::nullopt;
    Img.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    TScreenImage R;
    R.Width = int32_t(Img.width);
    R.Height = int32_t(Img.height);
    R.Pixels.resize(size_t(R.Width) * size_t(R.Height));
    if (!png_image_finish_read(&Img, nullptr, R.Pixels.data(), 0, nullptr)) return std::nullopt;
    return R;
}

// The controls of apps/qivhost/samples/Edits.txt, as the gallery would make them.
struct TSpec {
    const char* Name;
    int32_t Left, Top, Width, Height;
    bool AutoSize = true;
    uint8_t Border = 1, Shadow = 1, Round = 10;
    bool Vivid = false, Hard = false, TwoCorners = false, Centred = false, MiddleRow = false, Margins = false;
};
const TSpec Sample[] = {
    {"Plain", 16, 16, 121, 20},
    {"Square", 152, 16, 121, 20, true, 1, 1, 0},
    {"Hard", 288, 16, 200, 20, true, 1, 1, 10, false, true},
    {"Round", 16, 56, 170, 36, false, 2, 2, 20, true},
    {"Diagonal", 208, 60, 150, 28, false, 1, 1, 18, true, false, true},
    {"Large", 16, 112, 320, 64, false, 6, 6, 30, true, false, false, false, true},
    {"Centred", 16, 196, 320, 28, true, 1, 1, 16, false, false, false, true, false, true},
};
const char* const Texts[] = {"Plain",       "Square", "AMNone: hard steps", "CornerRound 20", "Two corners",
                             "BorderSize 6, ShadowSize 6, round 30", "Margins 8 and 4, centred"};

// The sample built in code, every size multiplied by K (the frame and caption bar scale with the
// screen); in design when Design.
std::unique_ptr<TForm> BuildSample(bool Design, int32_t K) {
    auto F = std::make_unique<TForm>(nullptr);
    if (Design) F->SetDesigning(true);
    F->SetCaption("TOrvixEdit sample");
    F->Font()->SetHeight(-11 * K);
    F->SetBounds(40, 40, (512 + 8) * K, (248 + 28) * K);
    for (size_t I = 0; I < std::size(Sample); ++I) {
        const TSpec& S = Sample[I];
        auto* E = new TOrvixEdit(F.get());
        E->SetName(S.Name);
        E->SetAutoSize(S.AutoSize);
        E->SetParent(F.get());
        E->SetBounds(S.Left * K, S.Top * K, S.Width * K, S.Height * K);
        E->SetText(Texts[I]);
        E->SetBorderSize(uint8_t(S.Border * K));
        E->SetShadowSize(uint8_t(S.Shadow * K));
        E->SetCornerRound(uint8_t(S.Round * K));
        if (S.Hard) E->SetAntialiasMode(OrvixEdit::AMNone);
        if (S.TwoCorners) {
            E->Corners()->SetTopRight(false);
            E->Corners()->SetBottomLeft(false);
        }
        if (S.Centred) E->SetAlignment(taCenter);
        if (S.MiddleRow) E->SetAlignmentVert(OrvixEdit::avCenter);
        const int32_t Side = S.Margins ? 8 : 2, Ends = S.Margins ? 4 : 2;  // 2: the default
        E->Margins()->SetLeft(uint8_t(Side * K));
        E->Margins()->SetTop(uint8_t(Ends * K));
        E->Margins()->SetRight(uint8_t(Side * K));
        E->Margins()->SetBottom(uint8_t(Ends * K));
        if (S.Vivid) {
            E->Properties()->MouseAway()->SetBorder(TColor(0x00804010));
            E->Properties()->MouseAway()->SetShadow(TColor(0x00606060));
        }
        // In design a setting may have made the window, and the plain edit fits its height to
        // its own frame then: the bounds the designer saved come last.
        E->SetBounds(S.Left * K, S.Top * K, S.Width * K, S.Height * K);
    }
    // A form in design does not show by itself; its controls stay in design.
    if (Design) F->SetDesigning(false, false);
    F->Show();
    Application->ProcessMessages();
    if (Design) F->SetDesigning(true, false);
    F->SetActiveControl(nullptr);
    Windows::SetFocus(F->Handle());
    Windows::Testing::MoveMouse(1270, 1010);
    Application->ProcessMessages();
    return F;
}

TRect InWindow(TForm& F, TWinControl* C) {
    TRect A, B;
    Windows::GetWindowRect(F.Handle(), &A);
    Windows::GetWindowRect(C->Handle(), &B);
    return {B.Left - A.Left, B.Top - A.Top, B.Right - A.Left, B.Bottom - A.Top};
}

// How many pixels of R differ, the first few reported.
int Differences(const TScreenImage& Got, const TScreenImage& Want, const TRect& R, const std::string& What) {
    int N = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        for (int32_t X = R.Left; X < R.Right; ++X)
            if ((Got.At(X, Y) | 0xFF000000u) != (Want.At(X, Y) | 0xFF000000u) && N++ < 3)
                ADD_FAILURE() << What << ": pixel (" << X << ", " << Y << ") is " << std::hex << Got.At(X, Y)
                              << ", the gallery's way gives " << Want.At(X, Y);
    return N;
}

enum class TState { Away, Over, Focused, Disabled };

TEST(QivHostRender, TheSampleLooksLikeTheSameControlsMadeInCode) {
    // The sample gives edits heights of their own (AutoSize), published from host version 6 on.
    if (QIV_HOST_VERSION < 6) GTEST_SKIP() << "AutoSize is published from host version 6 on";
    struct {
        bool Design;
        TState State;
        int32_t Dpi;
    } Cases[] = {
        {false, TState::Away, 96},  {false, TState::Over, 96},     {false, TState::Focused, 96},
        {false, TState::Disabled, 96}, {true, TState::Away, 96},   {true, TState::Over, 96},
        {true, TState::Focused, 96}, {true, TState::Disabled, 96}, {false, TState::Away, 192},
        {false, TState::Focused, 192},
    };
    const char* const StateNames[] = {"away", "over", "focused", "disabled"};
    for (const auto& C : Cases) {
        const std::string Name = std::string(C.Design ? "design" : "run") + "-" + StateNames[int(C.State)] + "-" +
                                 std::to_string(C.Dpi);
        SCOPED_TRACE(Name);
        const std::string Png = OutputDir() + "/qivhost-render-" + Name + ".png";
        std::string Out;
        const std::string Args = std::string("render '") + QIVTEST_SAMPLE_FORM + "' '" + Png + "' --state " +
                                 StateNames[int(C.State)] + " --dpi " + std::to_string(C.Dpi) +
                                 (C.Design ? " --design" : "");
        ASSERT_EQ(Host(Args, Out), 0) << Out;
        EXPECT_NE(Out.find(" at " + std::to_string(C.Dpi) + " pixels per inch"), std::string::npos) << Out;
        const std::optional<TScreenImage> Got = ReadPng(Png);
        ASSERT_TRUE(Got) << "no PNG at " << Png;

        const VclTest::TScreenAt Screen(C.Dpi);  // the host's
        std::unique_ptr<TForm> F = BuildSample(C.Design, C.Dpi / 96);
        TScreenImage Want = Windows::CaptureWindow(F->Handle());
        ASSERT_EQ(Got->Width, Want.Width);
        ASSERT_EQ(Got->Height, Want.Height);
        std::vector<TOrvixEdit*> Edits;
        for (const TSpec& S : Sample) Edits.push_back(dynamic_cast<TOrvixEdit*>(F->FindComponent(S.Name)));
        switch (C.State) {
            case TState::Away: break;
            case TState::Disabled:
                for (TOrvixEdit* E : Edits) E->SetEnabled(false);
                Application->ProcessMessages();
                Want = Windows::CaptureWindow(F->Handle());
                break;
            case TState::Over:
            case TState::Focused:
                // One control at a time, as a user would: only it is compared.
                for (TOrvixEdit* E : Edits) {
                    if (C.State == TState::Over) {
                        if (C.Design) E->SetDesigning(false, false);
                        const Windows::TPoint P = E->ClientToScreen({2, 2});
                        Windows::Testing::MoveMouse(P.X, P.Y);
                        Application->ProcessMessages();
                        if (C.Design) E->SetDesigning(true, false);
                        EXPECT_TRUE(E->MouseInside()) << E->Name();
                    } else {
                        if (C.Design)
                            Windows::SetFocus(E->Handle());
                        else
                            E->SetFocus();
                        EXPECT_TRUE(E->Focused()) << E->Name();
                    }
                    Application->ProcessMessages();
                    EXPECT_EQ(Differences(*Got, Windows::CaptureWindow(F->Handle()), InWindow(*F, E), E->Name()), 0);
                }
                continue;
        }
        if (Differences(*Got, Want, {0, 0, Want.Width, Want.Height}, "the window") != 0) {
            const std::string WantPng = OutputDir() + "/qivhost-render-" + Name + "-want.png";
            Windows::SavePixelsAsPng(WantPng, Want.Pixels.data(), Want.Width, Want.Height, Want.Width);
            ADD_FAILURE() << "the pixels differ; the code-built form's are in " << WantPng;
        }
    }
}

TEST(QivHostRender, TheStatesDifferFromEachOther) {
    // The sample gives edits heights of their own (AutoSize), published from host version 6 on.
    if (QIV_HOST_VERSION < 6) GTEST_SKIP() << "AutoSize is published from host version 6 on";
    // The forced state shows: each state's picture differs from the others inside every control.
    std::vector<TScreenImage> Shots;
    for (const char* S : {"away", "over", "focused", "disabled"}) {
        const std::string Png = OutputDir() + "/qivhost-render-differ-" + S + ".png";
        std::string Out;
        ASSERT_EQ(Host(std::string("render '") + QIVTEST_SAMPLE_FORM + "' '" + Png + "' --state " + S, Out), 0) << Out;
        const std::optional<TScreenImage> Img = ReadPng(Png);
        ASSERT_TRUE(Img);
        Shots.push_back(*Img);
    }
    std::unique_ptr<TForm> F = BuildSample(false, 1);
    for (const TSpec& S : Sample) {
        const TRect R = InWindow(*F, static_cast<TWinControl*>(F->FindComponent(S.Name)));
        for (size_t A = 0; A < Shots.size(); ++A)
            for (size_t B = A + 1; B < Shots.size(); ++B) {
                bool Same = true;
                for (int32_t Y = R.Top; Y < R.Bottom && Same; ++Y)
                    for (int32_t X = R.Left; X < R.Right && Same; ++X) Same = Shots[A].At(X, Y) == Shots[B].At(X, Y);
                EXPECT_FALSE(Same) << S.Name << ": states " << A << " and " << B << " look the same";
            }
    }
}

// tests/apps/forms/unknown-panels.txt read tolerantly at 96 and at 192 pixels per inch: the
// placeholders as made in code at that size, their labels and the caption bar scaled with them.
TEST(QivHostRender, PlaceholdersAndTheCaptionBarScaleWithTheScreen) {
    int32_t CaptionRows[2] = {}, InkRows[2] = {};
    for (const int32_t K : {1, 2}) {
        const int32_t Dpi = 96 * K;
        SCOPED_TRACE(std::to_string(Dpi) + " pixels per inch");
        const std::string Png = OutputDir() + "/qivhost-render-placeholders-" + std::to_string(Dpi) + ".png";
        std::string Out;
        ASSERT_EQ(Host("render --tolerant '" + std::string(QIVTEST_PANELS_FORM) + "' '" + Png + "' --dpi " +
                           std::to_string(Dpi),
                       Out),
                  0)
            << Out;
        EXPECT_NE(Out.find("Line 16: Class TFlowPanel not found (skipped)"), std::string::npos) << Out;
        const std::optional<TScreenImage> Got = ReadPng(Png);
        ASSERT_TRUE(Got) << "no PNG at " << Png;

        const VclTest::TScreenAt Screen(Dpi);  // the host's
        TForm F(nullptr);
        F.SetCaption("Panels");
        F.Font()->SetHeight(-11 * K);
        F.SetClientWidth(240 * K);
        F.SetClientHeight(120 * K);
        const struct {
            const char* Name;
            const char* Class;
            int32_t Top;
        } Boxes[] = {{"TopPanel", "TFlowPanel", 8}, {"Grid1", "TStringGrid", 64}};
        for (const auto& B : Boxes) {
            auto* P = new TPlaceholderControl(&F, B.Class);
            P->SetName(B.Name);
            P->SetParent(&F);
            P->SetBounds(8 * K, B.Top * K, 224 * K, 48 * K);
        }
        F.Show();
        Application->ProcessMessages();
        const TScreenImage Want = Windows::CaptureWindow(F.Handle());
        ASSERT_EQ(Got->Width, Want.Width);
        ASSERT_EQ(Got->Height, Want.Height);
        EXPECT_EQ(Differences(*Got, Want, {0, 0, Want.Width, Want.Height}, "the window"), 0);

        // The caption bar's rows down the middle, and the rows of the first label's ink.
        const uint32_t Caption = Got->At(Got->Width / 2, 4 * K + 1);
        for (int32_t Y = 0; Y < Got->Height; ++Y) CaptionRows[K - 1] += Got->At(Got->Width / 2, Y) == Caption;
        const TRect Box = InWindow(F, static_cast<TWinControl*>(F.FindComponent("TopPanel")));
        for (int32_t Y = Box.Top + 1; Y < Box.Bottom - 1; ++Y) {
            bool Ink = false;
            for (int32_t X = Box.Left + 1; X < Box.Right - 1 && !Ink; ++X) Ink = (Got->At(X, Y) & 0xFFFFFF) < 0x808080;
            InkRows[K - 1] += Ink;
        }
    }
    EXPECT_EQ(CaptionRows[0], 20);
    EXPECT_EQ(CaptionRows[1], 40);
    EXPECT_GE(InkRows[0], 8);
    EXPECT_GE(InkRows[1], 2 * InkRows[0] - 2);
}

// The focused picture of forms where the host cannot take the short way for every edit: edits
// that overlap (their neighbours show in each one's rectangle) and a form that holds something
// besides edits. Each edit's rectangle must look as the same form's, read here, when that edit is
// given the focus and everything is repainted.
TEST(QivHostRender, EachEditFocusedInTurnLooksAsWhenAUserFocusedIt) {
    RegisterClass<TOrvixEdit>();
    const struct {
        const char* Name;
        int32_t Step;  // between the edits' left edges: less than their width makes them overlap
        bool Shape;    // a shape besides the edits
    } Cases[] = {{"apart", 130, false}, {"overlapping", 90, false}, {"with-a-shape", 130, true}, {"both", 90, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Text;
        {
            TForm F(nullptr);
            F.SetName("Focused");
            F.SetBounds(40, 40, 820, 140);
            for (int I = 0; I < 12; ++I) {
                auto* E = new TOrvixEdit(&F);
                E->SetName("E" + std::to_string(I));
                E->SetParent(&F);
                E->SetBounds(8 + (I % 6) * C.Step, 8 + (I / 6) * 30, 121, 21);
                E->SetText(E->Name());
            }
            if (C.Shape) {
                auto* S = new TShape(&F);
                S->SetName("Shape1");
                S->SetParent(&F);
                S->SetBounds(8, 70, 50, 30);
            }
            Text = WriteComponentText(&F);
        }
        const std::string Form = OutputDir() + "/qivhost-render-focused-" + C.Name + ".txt";
        std::ofstream(Form) << Text;
        const std::string Png = OutputDir() + "/qivhost-render-focused-" + C.Name + ".png";
        std::string Out;
        ASSERT_EQ(Host("render '" + Form + "' '" + Png + "' --state focused", Out), 0) << Out;
        const std::optional<TScreenImage> Got = ReadPng(Png);
        ASSERT_TRUE(Got) << "no PNG at " << Png;

        TForm F(nullptr);
        ReadComponentText(Text, &F);
        F.Show();
        Application->ProcessMessages();
        F.SetActiveControl(nullptr);
        Windows::SetFocus(F.Handle());
        Windows::Testing::MoveMouse(1270, 1010);
        Application->ProcessMessages();
        std::vector<TRect> Rects;
        for (int I = 0; I < 12; ++I) Rects.push_back(InWindow(F, static_cast<TWinControl*>(F.Components(I))));
        for (int I = 0; I < 12; ++I) {
            auto* E = static_cast<TOrvixEdit*>(F.Components(I));
            Windows::SetFocus(E->Handle());
            Application->ProcessMessages();
            // What of its rectangle the later edits' pictures do not cover.
            TScreenImage Want = Windows::CaptureWindow(F.Handle());
            for (size_t J = size_t(I) + 1; J < Rects.size(); ++J)
                for (int32_t Y = Rects[J].Top; Y < Rects[J].Bottom; ++Y)
                    for (int32_t X = Rects[J].Left; X < Rects[J].Right; ++X)
                        Want.Pixels[size_t(Y) * size_t(Want.Width) + size_t(X)] = Got->At(X, Y);
            EXPECT_EQ(Differences(*Got, Want, Rects[size_t(I)], E->Name()), 0);
        }
    }
}

std::string ReadFile(const char* Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The standard controls sample read as its program would, its actions' handlers saying in Ran
// that they ran.
void ReadStandardSample(TForm& F, std::vector<std::string>& Ran) {
    RegisterClass<TOrvixEdit>();
    RegisterClass<OrvixDBEdit::TOrvixDBEdit>();
    TMethodTable Methods;
    for (const char* Name : {"SaveActionExecute", "NewsActionExecute"})
        Methods.Add<TNotifyEvent>(Name, [&Ran, Name](TObject*) { Ran.push_back(Name); });
    ReadComponentText(ReadFile(QIVTEST_STANDARD_FORM), &F, &Methods);
}

// The form of every standard control with our edits, as the IDE writes it: read strictly it holds
// what the file says, the actions reaching the controls linked to them; written back it is the
// same bytes (what the actions give is theirs to store); the host renders it at 96 pixels per inch
// as the form read here looks, and at 192 at twice the size.
TEST(QivHostRender, TheStandardControlsSampleReadsWritesBackAndRenders) {
    const std::string Text = ReadFile(QIVTEST_STANDARD_FORM);
    ASSERT_FALSE(Text.empty());
    TForm F(nullptr);
    std::vector<std::string> Ran;
    ASSERT_NO_THROW(ReadStandardSample(F, Ran));
    EXPECT_EQ(WriteComponentText(&F), Text);

    auto* Ok = dynamic_cast<TButton*>(F.FindComponent("OkButton"));
    auto* News = dynamic_cast<TCheckBox*>(F.FindComponent("NewsCheck"));
    auto* Panel = dynamic_cast<TPanel*>(F.FindComponent("ButtonPanel"));
    ASSERT_TRUE(Ok && News && Panel);
    EXPECT_EQ(Ok->Caption(), "OK");
    EXPECT_EQ(Ok->Hint(), "Save the customer");
    EXPECT_EQ(News->Caption(), "&Send the newsletter");
    EXPECT_TRUE(News->Checked());
    EXPECT_EQ(Panel->Top() + Panel->Height(), F.ClientHeight());

    F.Show();
    Application->ProcessMessages();
    F.SetActiveControl(nullptr);
    Windows::SetFocus(F.Handle());
    Windows::Testing::MoveMouse(1270, 1010);
    Application->ProcessMessages();
    const TScreenImage Want = Windows::CaptureWindow(F.Handle());

    std::optional<TScreenImage> Shots[2];
    const int Dpis[] = {96, 192};
    for (int I = 0; I < 2; ++I) {
        const std::string Png = OutputDir() + "/qivhost-render-standard-" + std::to_string(Dpis[I]) + ".png";
        std::string Out;
        ASSERT_EQ(Host("render '" + std::string(QIVTEST_STANDARD_FORM) + "' '" + Png + "' --dpi " +
                           std::to_string(Dpis[I]),
                       Out),
                  0)
            << Out;
        EXPECT_EQ(Out.find("rror"), std::string::npos) << Out;
        Shots[I] = ReadPng(Png);
        ASSERT_TRUE(Shots[I]) << "no PNG at " << Png;
    }
    ASSERT_EQ(Shots[0]->Width, Want.Width);
    ASSERT_EQ(Shots[0]->Height, Want.Height);
    EXPECT_EQ(Differences(*Shots[0], Want, {0, 0, Want.Width, Want.Height}, "at 96"), 0);
    EXPECT_EQ(Shots[1]->Width, 2 * Shots[0]->Width);
    EXPECT_EQ(Shots[1]->Height, 2 * Shots[0]->Height);
}

// The sample as a dialog, by keys: Enter is the default button's (which runs its action), Esc the
// Cancel kind's, a label's accelerator focuses its control, Tab walks the tab order, and a check
// box's accelerator runs its action, whose Checked the box then shows.
TEST(QivHostRender, TheStandardControlsSampleAnswersItsDialogKeys) {
    namespace T = Windows::Testing;
    using Lines = std::vector<std::string>;
    const struct {
        const char* Name;
        std::function<void()> Keys;
        TModalResult Result;
        const char* Focused;
        int Kind;   // the combo box's item
        bool News;  // the newsletter box and its action
        Lines Ran;
    } Cases[] = {
        {"Enter", [] { T::PressKey(Windows::VK_RETURN); }, mrOk, "NameEdit", 1, true, {"SaveActionExecute"}},
        {"Esc", [] { T::PressKey(Windows::VK_ESCAPE); }, mrCancel, "NameEdit", 1, true, {}},
        {"Alt+K, Down, Enter",
         [] {
             T::PressKey('K', false, false, true);
             T::PressKey(Windows::VK_DOWN);
             T::PressKey(Windows::VK_RETURN);
         },
         mrOk, "KindCombo", 2, true, {"SaveActionExecute"}},
        {"Tab, Tab, Up, Enter",
         [] {
             T::PressKey(Windows::VK_TAB);
             T::PressKey(Windows::VK_TAB);
             T::PressKey(Windows::VK_UP);
             T::PressKey(Windows::VK_RETURN);
         },
         mrOk, "KindCombo", 0, true, {"SaveActionExecute"}},
        {"Alt+S, Esc",
         [] {
             T::PressKey('S', false, false, true);
             T::PressKey(Windows::VK_ESCAPE);
         },
         mrCancel, "NewsCheck", 1, false, {"NewsActionExecute"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm F(nullptr);
        Lines Ran;
        ReadStandardSample(F, Ran);
        C.Keys();
        EXPECT_EQ(F.ShowModal(), C.Result);
        EXPECT_EQ(F.ActiveControl() ? F.ActiveControl()->Name() : "(none)", C.Focused);
        EXPECT_EQ(static_cast<TComboBox*>(F.FindComponent("KindCombo"))->ItemIndex(), C.Kind);
        EXPECT_EQ(static_cast<TCheckBox*>(F.FindComponent("NewsCheck"))->Checked(), C.News);
        EXPECT_EQ(static_cast<TAction*>(F.FindComponent("NewsAction"))->Checked(), C.News);
        EXPECT_EQ(Ran, C.Ran);
    }
}

}  // namespace
