// Shared fixtures of the class-library tests: controls that log the messages they get, and a
// fixture that checks no window or GDI object outlives a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace VclTest {

using namespace Vcl;

inline const char* MessageName(uint32_t Msg) {
    switch (Msg) {
        case Windows::WM_NCCALCSIZE: return "WM_NCCALCSIZE";
        case Windows::WM_NCPAINT: return "WM_NCPAINT";
        case Windows::WM_ERASEBKGND: return "WM_ERASEBKGND";
        case Windows::WM_PAINT: return "WM_PAINT";
        case Windows::WM_SETFOCUS: return "WM_SETFOCUS";
        case Windows::WM_KILLFOCUS: return "WM_KILLFOCUS";
        case Windows::WM_SETFONT: return "WM_SETFONT";
        case Windows::WM_KEYDOWN: return "WM_KEYDOWN";
        case Windows::WM_CHAR: return "WM_CHAR";
        case CM_ENTER: return "CM_ENTER";
        case CM_EXIT: return "CM_EXIT";
        case CM_FOCUSCHANGED: return "CM_FOCUSCHANGED";
        case CM_MOUSEENTER: return "CM_MOUSEENTER";
        case CM_MOUSELEAVE: return "CM_MOUSELEAVE";
        case CM_ENABLEDCHANGED: return "CM_ENABLEDCHANGED";
        case CM_FONTCHANGED: return "CM_FONTCHANGED";
        case CM_PARENTFONTCHANGED: return "CM_PARENTFONTCHANGED";
        case CM_COLORCHANGED: return "CM_COLORCHANGED";
        case CM_TEXTCHANGED: return "CM_TEXTCHANGED";
        default: return nullptr;
    }
}

// One line per logged message: "<control name>:<message>", plus what the message names.
class TLog {
public:
    std::vector<std::string> Lines;
    // Messages to log; empty: every message MessageName knows.
    std::vector<uint32_t> Only;

    void Add(TControl* C, const TMessage& M) {
        const char* N = MessageName(M.Msg);
        if (!N) return;
        if (!Only.empty() && std::find(Only.begin(), Only.end(), M.Msg) == Only.end()) return;
        std::string Line = C->Name() + ":" + N;
        if (M.Msg == CM_FOCUSCHANGED || M.Msg == CM_MOUSEENTER || M.Msg == CM_MOUSELEAVE) {
            auto* Named = reinterpret_cast<TControl*>(M.LParam);
            Line += "(" + (Named ? Named->Name() : std::string("nil")) + ")";
        }
        if (M.Msg == CM_ENTER && C->ControlState().Contains(csLButtonDown)) Line += "[down]";
        Lines.push_back(Line);
    }
    void Clear() { Lines.clear(); }
};

// A windowed control painting itself in one colour, logging what it gets.
class TProbe : public TCustomControl {
public:
    TProbe(TComponent* Owner, TWinControl* AParent, const std::string& AName, TLog* ALog,
           Windows::TRect Bounds = {10, 10, 60, 30})
        : TCustomControl(Owner), Log(ALog) {
        SetName(AName);
        SetBoundsRect(Bounds);
        SetTabStop(true);
        SetParent(AParent);
    }
    TLog* Log;
    TColor Fill = clNone;  // clNone: paint nothing
    Windows::LRESULT DlgCode = 0;

    void WndProc(TMessage& Message) override {
        if (Log) Log->Add(this, Message);
        if (Message.Msg == Windows::WM_GETDLGCODE) {
            Message.Result = DlgCode;
            return;
        }
        TCustomControl::WndProc(Message);
    }

protected:
    void Paint() override {
        if (Fill == clNone) return;
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(ClientRect());
    }
};

// A non-windowed control logging what it gets.
class TGraphicProbe : public TGraphicControl {
public:
    TGraphicProbe(TComponent* Owner, TWinControl* AParent, const std::string& AName, TLog* ALog,
                  Windows::TRect Bounds)
        : TGraphicControl(Owner), Log(ALog) {
        SetName(AName);
        SetBoundsRect(Bounds);
        SetParent(AParent);
    }
    TLog* Log;
    void WndProc(TMessage& Message) override {
        if (Log) Log->Add(this, Message);
        TGraphicControl::WndProc(Message);
    }
};

class TProbeForm : public TForm {
public:
    TProbeForm(TComponent* Owner, TLog* ALog) : TForm(Owner), Log(ALog) { SetName("Form"); }
    TLog* Log;
    void WndProc(TMessage& Message) override {
        if (Log) Log->Add(this, Message);
        TForm::WndProc(Message);
    }
};

// 0x00BBGGRR → the screen's 0xFFRRGGBB.
inline uint32_t Argb(TColor C) {
    const uint32_t Rgb = ColorToRGB(C);
    return 0xFF000000u | ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

// Checks that a test gives back every window and GDI object it made.
class VclFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Windows::Testing::ProcessPending();
        Windows::Testing::MoveMouse(1270, 1010);  // away from where the tests put their forms
        Application->ProcessMessages();
        Windows0 = Windows::Testing::LiveWindows();
        Gdi0 = Windows::Testing::LiveGdiObjects();
    }
    void TearDown() override {
        Application->ProcessMessages();
        EXPECT_EQ(Windows::Testing::LiveWindows(), Windows0) << "windows left behind";
        EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0) << "GDI objects left behind";
    }
    // A shown form at (100, 100) sized 300 × 200.
    TProbeForm* MakeForm(TLog* Log = nullptr) {
        auto* F = new TProbeForm(nullptr, Log);
        F->SetBounds(100, 100, 300, 200);
        return F;
    }
    static Windows::TPoint ScreenCentre(TControl* C) {
        return C->ClientToScreen({C->Width() / 2, C->Height() / 2});
    }
    // Input through the simulator, each followed by dispatching everything it caused.
    static void Run() { Application->ProcessMessages(); }
    static void Type(const std::string& S) {
        Windows::Testing::TypeText(S);
        Run();
    }
    static void Press(int VK, bool Shift = false, bool Ctrl = false) {
        Windows::Testing::PressKey(VK, Shift, Ctrl);
        Run();
    }

    size_t Windows0 = 0, Gdi0 = 0;
};

// The screen at Dpi pixels per inch (QIV_DPI) while it lives.
class TScreenAt {
public:
    explicit TScreenAt(int32_t Dpi) {
        if (const char* V = std::getenv("QIV_DPI")) FSaved = V;
        setenv("QIV_DPI", std::to_string(Dpi).c_str(), 1);
    }
    ~TScreenAt() {
        if (FSaved)
            setenv("QIV_DPI", FSaved->c_str(), 1);
        else
            unsetenv("QIV_DPI");
    }
    TScreenAt(const TScreenAt&) = delete;
    TScreenAt& operator=(const TScreenAt&) = delete;

private:
    std::optional<std::string> FSaved;
};

}  // namespace VclTest
