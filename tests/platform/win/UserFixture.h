// The fixture of the USER stand-in's tests: a window procedure that records what it gets and
// lets a test answer messages its own way, windows that go away with the test, solid-colour
// memory DCs to BitBlt from, and leak checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "platform/win/User_p.h"
#include "tests/platform/win/TestDib.h"

namespace UserTests {

using namespace Windows;

struct TEntry {
    HWND Wnd;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

// What every window of the test classes got, in order.
inline std::vector<TEntry> Log;
// A test's own answer to a message; nullopt: DefWindowProc answers.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> Hook;

inline LRESULT RecordingProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    Log.push_back(TEntry{Wnd, Msg, WParam, LParam});
    if (Hook)
        if (std::optional<LRESULT> R = Hook(Wnd, Msg, WParam, LParam)) return *R;
    return DefWindowProc(Wnd, Msg, WParam, LParam);
}

// Classes: "UT" white background, "UTDbl" with double-clicks, "UTNavy" navy background, "UTBare"
// no background.
inline void RegisterTestClasses() {
    static const bool Done = [] {
        auto Reg = [](const char* Name, UINT Style, uintptr_t Brush) {
            WNDCLASS C{};
            C.style = Style;
            C.lpfnWndProc = RecordingProc;
            C.cbWndExtra = 16;
            C.hbrBackground = reinterpret_cast<HANDLE>(Brush);
            C.lpszClassName = Name;
            return RegisterClass(&C) != 0;
        };
        return Reg("UT", 0, COLOR_WINDOW + 1) && Reg("UTDbl", CS_DBLCLKS, COLOR_WINDOW + 1) &&
               Reg("UTNavy", 0, COLOR_HIGHLIGHT + 1) && Reg("UTBare", 0, 0);
    }();
    ASSERT_TRUE(Done);
}

constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Navy = 0xFF000080;  // COLOR_HIGHLIGHT and COLOR_ACTIVECAPTION
constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t Red = 0xFFFF0000;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Desktop = 0xFF3A6EA5;

// A memory DC whose every pixel is one colour: the source of BitBlts into window DCs.
struct TSolid : WinTest::TTestDib {
    TSolid(int32_t W, int32_t H, uint32_t Colour) : TTestDib(W, H) { Fill(Colour); }
};

// Paints a window's whole window DC (frame included) in one colour, through the DC's clipping.
inline void PaintWhole(HWND Wnd, uint32_t Colour) {
    TRect R;
    GetWindowRect(Wnd, &R);
    TSolid S(std::max(R.Width(), 1), std::max(R.Height(), 1), Colour);
    HDC DC = detail::GetWindowDCFor(Wnd, true);
    BitBlt(DC, 0, 0, R.Width(), R.Height(), S.DC, 0, 0, SRCCOPY);
    detail::ReleaseWindowDC(Wnd, DC);
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        Testing::ProcessPending();
        SetFocus(nullptr);
        ReleaseCapture();
        Testing::AdvanceClock(10'000);
        Log.clear();
        Hook = nullptr;
        WindowsBefore = Testing::LiveWindows();
        GdiBefore = Testing::LiveGdiObjects();
    }

    void TearDown() override {
        Hook = nullptr;
        for (HWND W : Made) DestroyWindow(W);
        Testing::ProcessPending();
        EXPECT_EQ(Testing::LiveWindows(), WindowsBefore) << "windows leaked";
        EXPECT_EQ(Testing::LiveGdiObjects(), GdiBefore) << "GDI objects (DCs, regions) leaked";
        Log.clear();
    }

    HWND Top(TRect R, DWORD Style = WS_VISIBLE, const char* Class = "UT", const char* Text = "") {
        HWND W = CreateWindowEx(0, Class, Text, Style, R.Left, R.Top, R.Width(), R.Height(), nullptr, nullptr, nullptr,
                                nullptr);
        if (W) Made.push_back(W);
        return W;
    }

    HWND Child(HWND Parent, TRect R, DWORD Style = WS_CHILD | WS_VISIBLE, const char* Class = "UT", DWORD ExStyle = 0) {
        return CreateWindowEx(ExStyle, Class, "", Style | WS_CHILD, R.Left, R.Top, R.Width(), R.Height(), Parent,
                              nullptr, nullptr, nullptr);
    }

    // The messages Wnd got (any window: nil), keeping only those listed (all: empty list).
    static std::vector<UINT> Got(HWND Wnd, std::initializer_list<UINT> Only = {}) {
        std::vector<UINT> R;
        for (const TEntry& E : Log)
            if ((!Wnd || E.Wnd == Wnd) && (Only.size() == 0 || std::find(Only.begin(), Only.end(), E.Msg) != Only.end()))
                R.push_back(E.Msg);
        return R;
    }

    // (window, message) pairs of the listed messages, across windows.
    static std::vector<std::pair<HWND, UINT>> Across(std::initializer_list<UINT> Only) {
        std::vector<std::pair<HWND, UINT>> R;
        for (const TEntry& E : Log)
            if (std::find(Only.begin(), Only.end(), E.Msg) != Only.end()) R.emplace_back(E.Wnd, E.Msg);
        return R;
    }

    static const TEntry* Last(HWND Wnd, UINT Msg) {
        for (auto It = Log.rbegin(); It != Log.rend(); ++It)
            if (It->Wnd == Wnd && It->Msg == Msg) return &*It;
        return nullptr;
    }

    std::vector<HWND> Made;
    size_t WindowsBefore = 0;
    size_t GdiBefore = 0;
};

}  // namespace UserTests
