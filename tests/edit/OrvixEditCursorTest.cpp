// The mouse cursor over a form with TOrvixEdits and a paint box: the I-beam over the native text
// area, the arrow over the self-drawn frame and the form, a control's own Cursor, Screen->Cursor
// over them all, and changes that show without a move.
#include <gtest/gtest.h>

#include "tests/edit/OrvixEditTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;

Windows::HCURSOR Shown(TCursor C) { return Vcl::Screen->Cursors(C); }

class OrvixCursorTest : public OrvixFixture {
protected:
    void SetUp() override {
        OrvixFixture::SetUp();
        E = AddEdit({20, 20, 141, 41});
        Hand = AddEdit({20, 60, 141, 81}, false, "Hand");
        Hand->SetCursor(crHandPoint);
        Box = new TPaintBox(F.get());
        Box->SetBounds(200, 20, 60, 40);
        Box->SetCursor(crCross);
        Box->SetParent(F.get());
        Application->ProcessMessages();
    }
    void TearDown() override {
        Vcl::Screen->SetCursor(crDefault);
        OrvixFixture::TearDown();
    }
    // Where the pointer goes: the middle of an edit's text area, a point of its frame left of it,
    // a point of the form's own client area (Screen here is the fixture's: window to screen
    // coordinates).
    TPoint TextArea(TControl* C) {
        const TRect R = ClientInWindow(static_cast<TWinControl*>(C));
        return Screen(C, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    }
    TPoint Frame(TControl* C) { return Screen(C, 1, C->Height() / 2); }
    TPoint OnForm(int32_t X, int32_t Y) { return F->ClientToScreen({X, Y}); }
    static Windows::HCURSOR At(TPoint P) {
        Windows::Testing::MoveMouse(P.X, P.Y);
        Application->ProcessMessages();
        return Windows::GetCursor();
    }
    TCountingEdit* E = nullptr;
    TCountingEdit* Hand = nullptr;
    TPaintBox* Box = nullptr;
};

// The pointer's path goes from area to area so that each step changes what shows.
TEST_F(OrvixCursorTest, EachAreaShowsItsCursorAndScreenCursorOverridesTheClientAreas) {
    ASSERT_LT(1, ClientInWindow(E).Left) << "the point taken for the frame lies in the frame";
    const struct {
        const char* Where;
        TPoint P;
        TCursor Want, WantBusy;  // with Screen->Cursor crDefault; with crHourGlass
    } Path[] = {
        {"the edit's text area", TextArea(E), crIBeam, crHourGlass},
        {"the edit's frame", Frame(E), crArrow, crArrow},
        {"the edit's text area again", TextArea(E), crIBeam, crHourGlass},
        {"the form", OnForm(300, 200), crArrow, crHourGlass},
        {"a text area with a Cursor of its own", TextArea(Hand), crHandPoint, crHourGlass},
        {"that edit's frame", Frame(Hand), crArrow, crArrow},
        {"a paint box with a Cursor of its own", OnForm(230, 40), crCross, crHourGlass},
        {"the form again", OnForm(300, 200), crArrow, crHourGlass},
    };
    for (const TCursor Busy : {crDefault, crHourGlass}) {
        Vcl::Screen->SetCursor(Busy);
        for (const auto& S : Path) {
            SCOPED_TRACE(std::string(S.Where) + (Busy == crDefault ? "" : ", busy"));
            EXPECT_EQ(At(S.P), Shown(Busy == crDefault ? S.Want : S.WantBusy));
        }
    }
    EXPECT_EQ(Shown(crIBeam), Windows::LoadCursor(nullptr, Windows::IDC_IBEAM));
    EXPECT_EQ(Shown(crArrow), Windows::LoadCursor(nullptr, Windows::IDC_ARROW));
}

TEST_F(OrvixCursorTest, ChangesShowAtOnceUnderThePointerButNotWhileTheMouseIsCaptured) {
    At(TextArea(E));
    E->SetCursor(crHelp);
    EXPECT_EQ(Windows::GetCursor(), Shown(crHelp)) << "no move needed";
    E->SetCursor(crDefault);
    EXPECT_EQ(Windows::GetCursor(), Shown(crIBeam));
    Hand->SetCursor(crNo);
    EXPECT_EQ(Windows::GetCursor(), Shown(crIBeam)) << "another control's change shows nothing here";

    Vcl::Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Windows::GetCursor(), Shown(crHourGlass));
    Vcl::Screen->SetCursor(crDefault);
    EXPECT_EQ(Windows::GetCursor(), Shown(crIBeam)) << "the control under the pointer decides again";

    At(OnForm(230, 40));
    Box->SetCursor(crNone);
    EXPECT_EQ(Windows::GetCursor(), nullptr) << "crNone shows no pointer";

    At(TextArea(E));
    Windows::SetCapture(F->Handle());
    E->SetCursor(crSizeAll);
    EXPECT_EQ(Windows::GetCursor(), Shown(crIBeam)) << "whoever holds the mouse decides";
    Windows::ReleaseCapture();
    EXPECT_EQ(At(TextArea(E)), Shown(crSizeAll));
}

TEST_F(OrvixCursorTest, ADisabledEditShowsTheArrowOverItsText) {
    At(OnForm(300, 200));
    E->SetEnabled(false);
    Application->ProcessMessages();
    EXPECT_EQ(At(TextArea(E)), Shown(crArrow));
    E->SetEnabled(true);
    Application->ProcessMessages();
    EXPECT_EQ(At(TextArea(E)), Shown(crIBeam));
}

}  // namespace
