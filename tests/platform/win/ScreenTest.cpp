// The screen's resolution and frame metrics: where the resolution comes from (QIV_DPI, the
// display's X resources, 96), how the text of each source is read, what GetDeviceCaps answers,
// and AdjustWindowRectEx agreeing with the frames windows really get; and the bytes of the
// desktop's XSETTINGS, read as settings and as the caret's blink time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "tests/platform/win/UserFixture.h"
#include "tests/platform/win/XSettingsBytes.h"

namespace {

using namespace Windows;
using namespace UserTests;

TEST(ScreenResolutionText, IsAWholeOrDecimalNumberInRange) {
    struct {
        const char* Text;
        int32_t Want;
    } Cases[] = {
        {"96", 96},       {"144", 144},    {"192", 192},     {"24", 24},         {"1200", 1200},
        {"96.4", 96},     {"96.5", 97},    {"143.99", 144},  {"1199.5", 1200},   {"1200.5", 0},
        {"23", 0},        {"1201", 0},     {"0", 0},         {"", 0},            {"-96", 0},
        {"+96", 0},       {" 96", 0},      {"96 ", 0},       {"96dpi", 0},       {"9e1", 0},
        {"96.", 0},       {".5", 0},       {"0x60", 0},      {"99999999999999999999999", 0},
        {"000096", 96},
    };
    for (const auto& C : Cases) EXPECT_EQ(detail::ParsePixelsPerInch(C.Text), C.Want) << '"' << C.Text << '"';
    EXPECT_EQ(detail::ParsePixelsPerInch(nullptr), 0);
}

TEST(ScreenResolutionText, XftDpiIsFoundAmongTheXResources) {
    struct {
        const char* Resources;
        int32_t Want;
    } Cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
        {"Xft.dpi: 120", 120},                    // no final newline
        {"  Xft.dpi  :  96.7  \r\n", 97},         // blanks around, CR LF
        {"Xft.dpi:\t144\nXft.dpi:\t192\n", 192},  // the last one counts
        {"Xft.dpi:\t144\nXft.dpi:\tbad\n", 0},    // ... even when it is wrong
        {"*dpi:\t144\n", 0},                      // another resource
        {"Xft.dpis:\t144\n", 0},
        {"xft.dpi:\t144\n", 0},                   // names are case-sensitive
        {"Xft.dpi\t144\n", 0},                    // no colon
        {"Xft.dpi:\t10\n", 0},                    // out of range
        {"Xft.dpi:\n", 0},
        {"", 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(detail::XftDpiFromResources(C.Resources), C.Want) << '"' << C.Resources << '"';
    EXPECT_EQ(detail::XftDpiFromResources(nullptr), 0);
}

// ---- the desktop's settings ----
using XSettingsTest::TSettingsBytes;
using TIntegers = std::map<std::string, int32_t>;

TEST(DesktopSettingsBytes, IntegersAreReadInEitherByteOrderAmongOtherKindsOfSetting) {
    for (const bool Msb : {false, true}) {
        SCOPED_TRACE(Msb ? "MSBFirst" : "LSBFirst");
        const std::vector<uint8_t> B = TSettingsBytes(Msb)
                                           .Str("Net/ThemeName", "Adwaita")
                                           .Int("Net/CursorBlinkTime", 1200)
                                           .Colour("Gtk/Colour")
                                           .Int("Net/DoubleClickTime", -5)
                                           .Int("Xft/DPI", 98304)
                                           .Str("Gtk/Empty", "")
                                           .Bytes();
        TIntegers Got;
        ASSERT_TRUE(detail::ParseXSettings(B.data(), B.size(), Got));
        EXPECT_EQ(Got, (TIntegers{{"Net/CursorBlinkTime", 1200}, {"Net/DoubleClickTime", -5}, {"Xft/DPI", 98304}}));
    }
    const std::vector<uint8_t> None = TSettingsBytes().Bytes();
    TIntegers Got{{"stale", 1}};
    EXPECT_TRUE(detail::ParseXSettings(None.data(), None.size(), Got));
    EXPECT_TRUE(Got.empty());
}

TEST(DesktopSettingsBytes, BytesCutShortOrMalformedReadAsNothing) {
    const std::vector<uint8_t> Good = TSettingsBytes().Int("Net/CursorBlinkTime", 1000).Str("Net/ThemeName", "x").Bytes();
    TIntegers Got;
    ASSERT_TRUE(detail::ParseXSettings(Good.data(), Good.size(), Got));
    // Every prefix lacks part of a record it counts.
    for (size_t N = 0; N < Good.size(); ++N) {
        Got = {{"stale", 1}};
        EXPECT_FALSE(detail::ParseXSettings(Good.data(), N, Got)) << N << " bytes";
        EXPECT_TRUE(Got.empty()) << N << " bytes";
    }
    auto Changed = [&](size_t At, uint8_t V) {
        std::vector<uint8_t> B = Good;
        B[At] = V;
        return B;
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> Cases = {
        {"a byte order there is none of", Changed(0, 2)},
        {"more records counted than there are", TSettingsBytes().Int("A", 1).Bytes(2)},
        {"a count of 2^32 - 1", TSettingsBytes().Int("A", 1).Bytes(0xFFFFFFFF)},
        {"a setting type there is none of", Changed(12, 3)},
        {"a name longer than the rest", Changed(14, 0xFF)},
        {"a string longer than the rest", Changed(Good.size() - 8, 0xFF)},
    };
    for (const auto& [Name, B] : Cases) {
        Got = {{"stale", 1}};
        EXPECT_FALSE(detail::ParseXSettings(B.data(), B.size(), Got)) << Name;
        EXPECT_TRUE(Got.empty()) << Name;
    }
    EXPECT_FALSE(detail::ParseXSettings(nullptr, 0, Got));
}

TEST(DesktopSettingsBytes, TheBlinkTimeIsHalfTheCycleAndNoneWhenBlinkingIsOff) {
    const struct {
        TIntegers Settings;
        UINT Want;
    } Cases[] = {
        {{{"Net/CursorBlinkTime", 1200}}, 600},
        {{{"Net/CursorBlinkTime", 1001}, {"Net/CursorBlink", 1}}, 500},
        {{{"Net/CursorBlinkTime", 1200}, {"Net/CursorBlink", 0}}, INFINITE},
        {{{"Net/CursorBlink", 0}}, INFINITE},
        {{{"Net/CursorBlink", 1}}, 0},           // blinking, at the default time
        {{{"Net/CursorBlinkTime", 100}}, 50},    // the shortest cycle taken
        {{{"Net/CursorBlinkTime", 99}}, 0},
        {{{"Net/CursorBlinkTime", -1200}}, 0},
        {{{"Net/CursorBlinkTime", 0x7FFFFFFF}}, 0x3FFFFFFF},
        {{}, 0},
    };
    for (const auto& C : Cases) EXPECT_EQ(detail::CaretBlinkTimeFromXSettings(C.Settings), C.Want);
}

// A display that only has a resolution to tell.
class TResolutionDisplay final : public detail::TDisplay {
public:
    explicit TResolutionDisplay(int32_t Dpi) : FDpi(Dpi) {}
    void WindowChanged(HWND) override {}
    void Present(HWND, const TRect&) override {}
    bool WaitForEvents(int) override { return false; }
    int32_t PixelsPerInch() const override { return FDpi; }

private:
    int32_t FDpi;
};

class ScreenResolution : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* V = std::getenv("QIV_DPI")) Saved = V;
    }
    void TearDown() override {
        if (Saved)
            setenv("QIV_DPI", Saved->c_str(), 1);
        else
            unsetenv("QIV_DPI");
        detail::SetDisplay(nullptr);
    }
    static void Environment(const char* Value) {
        if (Value)
            setenv("QIV_DPI", Value, 1);
        else
            unsetenv("QIV_DPI");
    }
    std::optional<std::string> Saved;
};

TEST_F(ScreenResolution, TheEnvironmentComesFirstThenTheDisplayThen96) {
    struct {
        const char* Env;
        int32_t DisplayDpi;  // -1: the headless display
        int32_t Want;
    } Cases[] = {
        {nullptr, -1, 96},    {"", -1, 96},      {"144", -1, 144},   {nullptr, 0, 96},
        {nullptr, 192, 192},  {"120", 192, 120}, {"bad", 192, 192},  {"10", -1, 96},
        {nullptr, 5000, 96},  // a display's answer out of range is not taken either
    };
    for (const auto& C : Cases) {
        Environment(C.Env);
        if (C.DisplayDpi >= 0)
            detail::SetDisplay(std::make_unique<TResolutionDisplay>(C.DisplayDpi));
        else
            detail::SetDisplay(nullptr);
        testing::internal::CaptureStderr();
        const int32_t Got = detail::ScreenPixelsPerInch();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Got, C.Want) << "QIV_DPI=" << (C.Env ? C.Env : "(unset)") << ", display " << C.DisplayDpi;
    }
}

TEST_F(ScreenResolution, AWrongSettingIsReportedOncePerValue) {
    auto Ask = [] {
        testing::internal::CaptureStderr();
        detail::ScreenPixelsPerInch();
        return testing::internal::GetCapturedStderr();
    };
    Environment("96x");
    EXPECT_EQ(Ask(), "QIV_DPI=96x is not a resolution from 24 to 1200 pixels per inch; ignored\n");
    EXPECT_EQ(Ask(), "");
    Environment("2000");
    EXPECT_NE(Ask().find("QIV_DPI=2000 "), std::string::npos);
    Environment("144");
    EXPECT_EQ(Ask(), "");
}

TEST_F(ScreenResolution, EveryDcAnswersTheScreensMetrics) {
    Environment("144");
    SetScreenSize(1600, 900);
    WinTest::TTestDib Dib(4, 4);
    HDC Screen = GetDC(nullptr);
    for (HDC DC : {Screen, Dib.DC, static_cast<HDC>(nullptr)}) {
        EXPECT_EQ(GetDeviceCaps(DC, LOGPIXELSX), 144);
        EXPECT_EQ(GetDeviceCaps(DC, LOGPIXELSY), 144);
        EXPECT_EQ(GetDeviceCaps(DC, HORZRES), 1600);
        EXPECT_EQ(GetDeviceCaps(DC, VERTRES), 900);
        EXPECT_EQ(GetDeviceCaps(DC, BITSPIXEL), 32);
        EXPECT_EQ(GetDeviceCaps(DC, 12345), 0);
    }
    ReleaseDC(nullptr, Screen);
    SetScreenSize(1280, 1024);
}

// A window made as large as AdjustWindowRectEx says gets the client area asked for.
class FrameMetrics : public UserTest {};

TEST_F(FrameMetrics, AdjustWindowRectExGivesTheFrameWindowsGet) {
    struct {
        const char* Name;
        DWORD Style, ExStyle;
    } Cases[] = {
        {"caption and sizing frame", WS_OVERLAPPEDWINDOW, 0},
        {"caption only", WS_CAPTION | WS_SYSMENU, 0},
        {"popup", WS_POPUP, 0},
        {"popup with a border", WS_POPUP | WS_BORDER, 0},
        {"popup with a client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE},
    };
    for (const auto& C : Cases) {
        TRect R{50, 60, 250, 160};
        ASSERT_TRUE(AdjustWindowRectEx(&R, C.Style, FALSE, C.ExStyle));
        EXPECT_LE(R.Left, 50) << C.Name;
        EXPECT_LE(R.Top, 60) << C.Name;
        HWND W = CreateWindowEx(C.ExStyle, "UT", "", C.Style, R.Left, R.Top, R.Width(), R.Height(), nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(W, nullptr) << C.Name;
        Made.push_back(W);
        TRect Client;
        GetClientRectInWindow(W, &Client);
        EXPECT_EQ(Client.Width(), 200) << C.Name;
        EXPECT_EQ(Client.Height(), 100) << C.Name;
        EXPECT_EQ(Client.Left, 50 - R.Left) << C.Name;
        EXPECT_EQ(Client.Top, 60 - R.Top) << C.Name;
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
    // Rectangles at the edge of the range saturate instead of wrapping.
    TRect Edge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    ASSERT_TRUE(AdjustWindowRectEx(&Edge, WS_OVERLAPPEDWINDOW, FALSE, 0));
    EXPECT_EQ(Edge.Left, INT32_MIN);
    EXPECT_EQ(Edge.Bottom, INT32_MAX);
}

}  // namespace
