// The fault-injection switch of the stand-in: for every creation call of every resource kind,
// the Nth creation from now fails as the platform fails (a nil handle, the last error
// ERROR_NOT_ENOUGH_MEMORY, nothing allocated), the others succeed; "fail all" fails every one
// until stopped; kinds are independent of each other.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/FaultInjection.h"
#include "platform/win/Windows.h"
#include "tests/platform/win/UserFixture.h"

namespace {

using namespace Windows;
using Testing::TResource;

struct TCall {
    TResource Kind;
    const char* Name;
    std::function<bool()> Succeeds;  // makes one of the kind and frees it again
};

class Faults : public UserTests::UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        Testing::RegisterFixedFont("Fault Boxes", 4, 6, 1);
        Wnd = Top({10, 10, 110, 60});
        ASSERT_NE(Wnd, nullptr);
        Testing::ProcessPending();  // its first frame paint takes a DC of its own
        BITMAPINFO I{};
        I.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* Bits = nullptr;
        Bmp = CreateDIBSection(nullptr, &I, DIB_RGB_COLORS, &Bits, nullptr, 0);
        ASSERT_NE(Bmp, nullptr);
        Calls = {
            {TResource::DIBSection, "CreateDIBSection",
             [] {
                 BITMAPINFO I{};
                 I.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
                 void* Bits = &Bits;
                 HBITMAP B = CreateDIBSection(nullptr, &I, DIB_RGB_COLORS, &Bits, nullptr, 0);
                 EXPECT_EQ(B != nullptr, Bits != nullptr) << "a bitmap comes with its pixels, a failure with none";
                 DeleteObject(B);
                 return B != nullptr;
             }},
            {TResource::DC, "CreateCompatibleDC",
             [] {
                 HDC D = CreateCompatibleDC(nullptr);
                 DeleteDC(D);
                 return D != nullptr;
             }},
            {TResource::DC, "GetDC of the screen",
             [] {
                 HDC D = GetDC(nullptr);
                 ReleaseDC(nullptr, D);
                 return D != nullptr;
             }},
            {TResource::DC, "GetDC",
             [this] {
                 HDC D = GetDC(Wnd);
                 ReleaseDC(Wnd, D);
                 return D != nullptr;
             }},
            {TResource::DC, "GetWindowDC",
             [this] {
                 HDC D = GetWindowDC(Wnd);
                 ReleaseDC(Wnd, D);
                 return D != nullptr;
             }},
            {TResource::DC, "BeginPaint",
             [this] {
                 InvalidateRect(Wnd, nullptr, FALSE);
                 PAINTSTRUCT PS{};
                 HDC D = BeginPaint(Wnd, &PS);
                 if (D) EndPaint(Wnd, &PS);
                 return D != nullptr;
             }},
            {TResource::Region, "CreateRectRgn",
             [] {
                 HRGN R = CreateRectRgn(0, 0, 4, 4);
                 DeleteObject(R);
                 return R != nullptr;
             }},
            {TResource::Region, "CreateRectRgnIndirect",
             [] {
                 HRGN R = CreateRectRgnIndirect(TRect{0, 0, 4, 4});
                 DeleteObject(R);
                 return R != nullptr;
             }},
            {TResource::Region, "CreateRoundRectRgn",
             [] {
                 HRGN R = CreateRoundRectRgn(0, 0, 20, 20, 6, 6);
                 DeleteObject(R);
                 return R != nullptr;
             }},
            {TResource::Window, "CreateWindowEx",
             [this] {
                 HWND W = Child(Wnd, {0, 0, 10, 10});
                 if (W) DestroyWindow(W);
                 return W != nullptr;
             }},
            {TResource::Font, "CreateFontIndirect",
             [] {
                 LOGFONT L{};
                 L.lfHeight = -11;
                 std::strcpy(L.lfFaceName, "Fault Boxes");
                 HFONT F = CreateFontIndirect(&L);
                 DeleteObject(F);
                 return F != nullptr;
             }},
            {TResource::Brush, "CreateSolidBrush",
             [] {
                 HBRUSH B = CreateSolidBrush(0x123456);
                 DeleteObject(B);
                 return B != nullptr;
             }},
            {TResource::Selection, "SelectObject of a bitmap",
             [this] {
                 HDC D = CreateCompatibleDC(nullptr);
                 HGDIOBJ Prev = SelectObject(D, Bmp);
                 DeleteDC(D);  // lets go of the bitmap without a second selection
                 return Prev != nullptr;
             }},
        };
    }
    void TearDown() override {
        Testing::StopFailing();
        DeleteObject(Bmp);
        UserTest::TearDown();
    }

    // Whether the call failed as the platform fails, leaving nothing behind.
    static void ExpectRefused(const TCall& C) {
        const size_t Gdi = Testing::LiveGdiObjects(), Wins = Testing::LiveWindows();
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(C.Succeeds()) << "the fault did not fire";
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(Testing::LiveGdiObjects(), Gdi);
        EXPECT_EQ(Testing::LiveWindows(), Wins);
    }

    HWND Wnd = nullptr;
    HBITMAP Bmp = nullptr;  // selected nowhere
    std::vector<TCall> Calls;
};

TEST_F(Faults, TheNthCreationFailsAndOnlyThatOne) {
    for (const TCall& C : Calls) {
        for (uint32_t N = 1; N <= 3; ++N) {
            SCOPED_TRACE(std::string(C.Name) + ", creation #" + std::to_string(N));
            Testing::FailNth(C.Kind, N);
            for (uint32_t I = 1; I < N; ++I) {
                EXPECT_TRUE(Testing::FaultPending(C.Kind));
                EXPECT_TRUE(C.Succeeds()) << "creation #" << I << " failed before its turn";
            }
            EXPECT_TRUE(Testing::FaultPending(C.Kind));
            ExpectRefused(C);
            EXPECT_FALSE(Testing::FaultPending(C.Kind));
            EXPECT_TRUE(C.Succeeds()) << "the fault fired twice";
        }
    }
}

TEST_F(Faults, FailAllFailsEveryCreationUntilStoppedAndTouchesNoOtherKind) {
    for (const TCall& C : Calls) {
        SCOPED_TRACE(C.Name);
        Testing::FailAll(C.Kind);
        EXPECT_FALSE(Testing::FaultPending(C.Kind)) << "nothing waits: every creation fails";
        for (int I = 0; I < 3; ++I) ExpectRefused(C);
        for (const TCall& Other : Calls)
            // A selection needs a DC to select into.
            if (Other.Kind != C.Kind && !(Other.Kind == TResource::Selection && C.Kind == TResource::DC)) {
                EXPECT_TRUE(Other.Succeeds()) << Other.Name << " failed with " << C.Name;
            }
        Testing::StopFailing(C.Kind);
        EXPECT_TRUE(C.Succeeds());
    }
}

TEST_F(Faults, StopFailingDisarmsEveryKindAndNthZeroDisarmsOne) {
    for (const TCall& C : Calls) Testing::FailNth(C.Kind, 1);
    Testing::FailAll(TResource::Brush);
    Testing::StopFailing();
    for (const TCall& C : Calls) {
        EXPECT_FALSE(Testing::FaultPending(C.Kind)) << C.Name;
        EXPECT_TRUE(C.Succeeds()) << C.Name;
    }
    Testing::FailNth(TResource::Region, 1);
    Testing::FailNth(TResource::Region, 0);
    HRGN R = CreateRectRgn(0, 0, 1, 1);
    EXPECT_NE(R, nullptr);
    DeleteObject(R);
}

// A selection of anything but a bitmap is no bitmap selection: the fault waits for the bitmap.
TEST_F(Faults, ASelectionFaultWaitsForABitmap) {
    HDC D = CreateCompatibleDC(nullptr);
    HRGN R = CreateRectRgn(0, 0, 1, 1);
    HBRUSH B = CreateSolidBrush(0);
    Testing::FailNth(TResource::Selection, 1);
    EXPECT_NE(SelectObject(D, reinterpret_cast<HGDIOBJ>(R)), nullptr);
    EXPECT_NE(SelectObject(D, B), nullptr);
    EXPECT_TRUE(Testing::FaultPending(TResource::Selection));
    EXPECT_EQ(SelectObject(D, Bmp), nullptr);
    DeleteDC(D);
    DeleteObject(R);
    DeleteObject(B);
}

}  // namespace
