// Both edit controls when the platform refuses a resource: every kind the controls create (DIB
// section, DC, region, window, font, brush, bitmap selection) fails at each of its creations in
// turn, N = 1 … until the operation no longer gets that far, during construction, resize, font
// changes, paint and window recreation, with and without AutoSize. Each case checks that nothing
// crashes, that whatever is raised is the class library's exception (the surface's own message
// where the surface fails), that nothing leaks, and that the control, once the resource can be
// had again and what raised has been done again, resizes, takes typed text and paints exactly as
// a control that never saw the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/win/FaultInjection.h"
#include "tests/edit/OrvixEditTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;
using Windows::Testing::TResource;

constexpr const char* SFailedDIB = "Failed to create the Device Independant Bitmap (DIB)";
constexpr const char* SFailedDC = "Failed to create a compatible DC";
constexpr const char* SFailedSelect = "Failed to select an object into the DC";
constexpr const char* TallFace = "Orvix Fault Tall";

constexpr TResource Kinds[] = {TResource::DIBSection, TResource::DC,    TResource::Region,   TResource::Window,
                               TResource::Font,       TResource::Brush, TResource::Selection};

// The surface's message for a failure of that kind, nil for the kinds the surface does not make.
const char* SurfaceMessage(TResource Kind) {
    switch (Kind) {
        case TResource::DIBSection: return SFailedDIB;
        case TResource::DC: return SFailedDC;
        case TResource::Selection: return SFailedSelect;
        default: return nullptr;
    }
}
bool IsSurfaceMessage(const std::string& M) { return M == SFailedDIB || M == SFailedDC || M == SFailedSelect; }

// ---- the controls and the operations ----
using TMake = void (*)(TForm* F, TWinControl*& E);

// A 121 × 21 control at (20, 20) on F with its window, its height fitted to the font when
// AutoSize; E holds it as soon as it exists.
template <class T, bool AutoSize>
void Construct(TForm* F, TWinControl*& E) {
    auto* C = new T(F);
    E = C;
    C->SetName("Edit");
    C->SetText("");
    C->SetAutoSize(AutoSize);
    C->SetBounds(20, 20, 121, 21);
    C->SetParent(F);
    C->HandleNeeded();
    Application->ProcessMessages();
}

struct TControlKind {
    const char* Name;
    TMake Make;
};
const TControlKind Controls[] = {
    {"TOrvixEdit", &Construct<OrvixEdit::TOrvixEdit, false>},
    {"TOrvixDBEdit", &Construct<OrvixDBEdit::TOrvixDBEdit, false>},
    {"TOrvixEdit_AutoSize", &Construct<OrvixEdit::TOrvixEdit, true>},
    {"TOrvixDBEdit_AutoSize", &Construct<OrvixDBEdit::TOrvixDBEdit, true>},
};

struct TOperation {
    const char* Name;
    // Runs the operation; Make builds the control when the operation is its construction.
    std::function<void(TForm* F, TWinControl*& E, TMake Make)> Run;
};
const TOperation Operations[] = {
    {"construction", [](TForm* F, TWinControl*& E, TMake Make) { Make(F, E); }},
    {"resize",
     [](TForm*, TWinControl*& E, TMake) {
         E->SetBounds(24, 22, 150, 26);
         E->SetWidth(170);
         Application->ProcessMessages();
     }},
    {"font size",
     [](TForm*, TWinControl*& E, TMake) {
         E->Font()->SetSize(14);
         Application->ProcessMessages();
     }},
    {"font name",
     [](TForm*, TWinControl*& E, TMake) {
         E->Font()->SetName(TallFace);
         Application->ProcessMessages();
     }},
    {"paint",
     [](TForm* F, TWinControl*& E, TMake) {
         E->Invalidate();
         Application->ProcessMessages();  // WM_PAINT through BeginPaint
         E->Repaint();
         Windows::CaptureWindow(F->Handle());
     }},
    {"recreation",
     [](TForm*, TWinControl*& E, TMake) {
         E->RecreateWnd();
         Application->ProcessMessages();
     }},
};

// What a user does with the control afterwards; then the whole form is painted afresh, since
// a paint of the form that failed is skipped as the platform skips it.
Windows::TScreenImage UseAndCapture(TForm* F, TWinControl* E) {
    // A window the platform refused stays away until the control is asked for it, as in the
    // class library it stands in for: focusing a control without one focuses its form.
    if (!E->HandleAllocated()) E->HandleNeeded();
    E->SetBounds(30, 30, 140, 24);
    E->SetFocus();
    Windows::Testing::TypeText("ab");
    Application->ProcessMessages();
    E->Repaint();
    Windows::RedrawWindow(F->Handle(), nullptr, nullptr,
                          Windows::RDW_INVALIDATE | Windows::RDW_ERASE | Windows::RDW_FRAME | Windows::RDW_ALLCHILDREN |
                              Windows::RDW_UPDATENOW);
    Application->ProcessMessages();
    return Windows::CaptureWindow(F->Handle());
}

// Where two captures of one form differ: the count and the bounding box, empty when alike.
std::string Difference(const Windows::TScreenImage& A, const Windows::TScreenImage& B) {
    if (A.Width != B.Width || A.Height != B.Height) return "captures of different sizes";
    size_t Count = 0;
    TRect Box{A.Width, A.Height, 0, 0};
    for (int32_t Y = 0; Y < A.Height; ++Y)
        for (int32_t X = 0; X < A.Width; ++X)
            if (A.At(X, Y) != B.At(X, Y)) {
                ++Count;
                Box = TRect{std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                            std::max(Box.Bottom, Y + 1)};
            }
    if (Count == 0) return "";
    return std::to_string(Count) + " pixels differ in (" + std::to_string(Box.Left) + ", " + std::to_string(Box.Top) +
           ", " + std::to_string(Box.Right) + ", " + std::to_string(Box.Bottom) + ")";
}

struct TRaised {
    bool Vcl;  // a Vcl::Exception
    std::string Type, Message;
};

TRaised Describe(const std::exception& X) {
    return TRaised{dynamic_cast<const Vcl::Exception*>(&X) != nullptr, typeid(X).name(), X.what()};
}

class FaultInjection : public OrvixFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override {
        OrvixFixture::SetUp();
        Windows::Testing::RegisterFixedFont(TallFace, 7, 16, 4);
        // A background of three fills instead of the plaid's many: each brush it takes is one
        // more case of the same path, while two bands across the controls still show a
        // background that is missing or shifted.
        TForm* Form = F.get();
        Form->SetOnPaint([Form](TObject*) {
            TCanvas* C = Form->Canvas();
            C->Brush()->SetColor(TColor(0x00F0F0F0));
            C->FillRect({0, 0, Form->ClientWidth(), Form->ClientHeight()});
            C->Brush()->SetColor(TColor(0x0040B0E0));
            C->FillRect({0, 25, Form->ClientWidth(), 33});
            C->Brush()->SetColor(TColor(0x00A05020));
            C->FillRect({60, 0, 68, Form->ClientHeight()});
        });
        Form->Invalidate();
        Application->ProcessMessages();
        Application->SetOnException([this](TObject*, const std::exception& X) { Raised.push_back(Describe(X)); });
    }
    void TearDown() override {
        Windows::Testing::StopFailing();
        Application->SetOnException(nullptr);
        OrvixFixture::TearDown();
    }
    std::vector<TRaised> Raised;  // raised to the caller or reported by the message dispatch
};

TEST_P(FaultInjection, EachCreationFailsInTurnWithoutCrashLeakOrLastingHarm) {
    const TControlKind& Control = Controls[std::get<0>(GetParam())];
    const TOperation& Op = Operations[std::get<1>(GetParam())];
    const bool IsConstruction = std::get<1>(GetParam()) == 0;

    // The control as it looks when the operation never saw a fault.
    const size_t Windows0 = Windows::Testing::LiveWindows(), Gdi0 = Windows::Testing::LiveGdiObjects();
    TWinControl* E = nullptr;
    if (!IsConstruction) Control.Make(F.get(), E);
    Op.Run(F.get(), E, Control.Make);
    const Windows::TScreenImage Reference = UseAndCapture(F.get(), E);
    delete E;
    Application->ProcessMessages();
    ASSERT_TRUE(Raised.empty()) << Raised.front().Message;
    ASSERT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0);

    int Cases = 0;
    std::string Summary;
    for (TResource Kind : Kinds) {
        uint32_t N = 1;
        for (;; ++N) {
            ASSERT_LT(N, 400u) << "the operation keeps creating " << ResourceName(Kind);
            SCOPED_TRACE(std::string(Control.Name) + " " + Op.Name + ": " + ResourceName(Kind) + " #" +
                         std::to_string(N) + " fails");
            Raised.clear();
            E = nullptr;
            if (!IsConstruction) Control.Make(F.get(), E);
            Windows::Testing::FailNth(Kind, N);
            try {
                Op.Run(F.get(), E, Control.Make);
            } catch (const std::exception& X) {
                Raised.push_back(Describe(X));
            }
            const bool Fired = !Windows::Testing::FaultPending(Kind);
            Windows::Testing::StopFailing();
            if (Fired) {
                ++Cases;
                const char* Expected = SurfaceMessage(Kind);
                for (const TRaised& R : Raised) {
                    EXPECT_TRUE(R.Vcl) << "raised " << R.Type << ": " << R.Message;
                    if (IsSurfaceMessage(R.Message)) {
                        EXPECT_STREQ(R.Message.c_str(), Expected);
                        EXPECT_EQ(R.Type, typeid(Vcl::Exception).name()) << "the surface raises Exception itself";
                    }
                }
                // The first DIB section, DC and selection of a construction are the surface's: the
                // control is not made, with the surface's message.
                if (IsConstruction && N == 1 && Expected) {
                    EXPECT_EQ(E, nullptr) << "a control whose surface cannot be made";
                    ASSERT_EQ(Raised.size(), 1u);
                    EXPECT_EQ(Raised.front().Message, Expected);
                }
                // Only the surface makes DIB sections and selects bitmaps: their failure is its.
                if (Kind == TResource::DIBSection || Kind == TResource::Selection) {
                    EXPECT_EQ(Raised.size(), 1u);
                    if (!Raised.empty()) {
                        EXPECT_EQ(Raised.front().Message, Expected);
                    }
                }
                if (IsConstruction && !Raised.empty()) {
                    // A construction that raised is given up: what it made goes, and it is tried again.
                    delete E;
                    E = nullptr;
                    Application->ProcessMessages();
                    EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0) << "a failed construction left GDI objects";
                    EXPECT_EQ(Windows::Testing::LiveWindows(), Windows0) << "a failed construction left a window";
                    Control.Make(F.get(), E);
                }
                EXPECT_NE(E, nullptr) << "no control, yet nothing raised";
                if (!E) break;
                if (!IsConstruction && !Raised.empty()) {
                    // What raised is done again, as its caller would once told.
                    Raised.clear();
                    Op.Run(F.get(), E, Control.Make);
                    EXPECT_TRUE(Raised.empty()) << "done again: " << Raised.front().Message;
                }
                Raised.clear();
                const Windows::TScreenImage After = UseAndCapture(F.get(), E);
                EXPECT_TRUE(Raised.empty()) << "once the resource can be had: " << Raised.front().Message;
                EXPECT_EQ(Difference(After, Reference), "") << "the control does not paint as a fresh one";
            }
            delete E;
            E = nullptr;
            Application->ProcessMessages();
            EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0) << "GDI objects left behind";
            EXPECT_EQ(Windows::Testing::LiveWindows(), Windows0) << "windows left behind";
            if (!Fired || HasFatalFailure()) break;
        }
        Summary += std::string(" ") + ResourceName(Kind) + " " + std::to_string(N - 1) + ",";
    }
    std::printf("[ faults   ] %s %s: %d cases:%s\n", Control.Name, Op.Name, Cases, Summary.c_str());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& I) {
    std::string S = std::string(Controls[std::get<0>(I.param)].Name) + "_" + Operations[std::get<1>(I.param)].Name;
    for (char& C : S)
        if (C == ' ') C = '_';
    return S;
}

INSTANTIATE_TEST_SUITE_P(Edits, FaultInjection,
                         ::testing::Combine(::testing::Range(0, int(std::size(Controls))),
                                            ::testing::Range(0, int(std::size(Operations)))),
                         CaseName);

}  // namespace
