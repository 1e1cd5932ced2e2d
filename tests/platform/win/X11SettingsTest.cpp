// The caret's blink time from the desktop's XSETTINGS manager on a real X server of its own: a
// manager there when the display opens, its settings changing, blinking turned off, settings
// that are no such thing, the manager going and a new one announcing itself. The manager is
// played by a second connection of the test. Skipped without $DISPLAY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/User.h"
#include "tests/platform/win/X11TestSupport.h"
#include "tests/platform/win/XSettingsBytes.h"

#include <X11/Xatom.h>

namespace {

using XSettingsTest::TSettingsBytes;

// A settings manager of screen 0: a window holding the settings, owning _XSETTINGS_S0.
class TManager {
public:
    TManager() : D(XOpenDisplay(nullptr)) {
        if (!D) return;
        Window = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
        Settings = XInternAtom(D, "_XSETTINGS_SETTINGS", False);
        Selection = XInternAtom(D, "_XSETTINGS_S0", False);
    }
    ~TManager() {
        if (D) XCloseDisplay(D);
    }
    TManager(const TManager&) = delete;
    TManager& operator=(const TManager&) = delete;

    bool Ok() const { return D != nullptr; }
    void Publish(const std::vector<uint8_t>& Bytes) {
        XChangeProperty(D, Window, Settings, Settings, 8, PropModeReplace, Bytes.data(), int(Bytes.size()));
        XSync(D, False);
    }
    // Takes the selection and tells the root window's clients, as a manager starting up does.
    bool Manage() {
        XSetSelectionOwner(D, Selection, Window, CurrentTime);
        XEvent E{};
        E.xclient.type = ClientMessage;
        E.xclient.window = DefaultRootWindow(D);
        E.xclient.message_type = XInternAtom(D, "MANAGER", False);
        E.xclient.format = 32;
        E.xclient.data.l[0] = CurrentTime;
        E.xclient.data.l[1] = long(Selection);
        E.xclient.data.l[2] = long(Window);
        XSendEvent(D, DefaultRootWindow(D), False, StructureNotifyMask, &E);
        XSync(D, False);
        return XGetSelectionOwner(D, Selection) == Window;
    }
    void Quit() {
        XDestroyWindow(D, Window);
        XSync(D, False);
    }

private:
    ::Display* D;
    ::Window Window = 0;
    Atom Settings = 0, Selection = 0;
};

bool BlinkTimeBecomes(Windows::UINT Ms) {
    return X11Test::Settle([&] { return Windows::GetCaretBlinkTime() == Ms; });
}

TEST(X11SettingsTest, TheBlinkTimeFollowsTheSettingsManager) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    auto First = std::make_unique<TManager>();
    ASSERT_TRUE(First->Ok());
    First->Publish(TSettingsBytes().Str("Net/ThemeName", "Adwaita").Int("Net/CursorBlinkTime", 1000).Bytes());
    ASSERT_TRUE(First->Manage());
    ASSERT_TRUE(Windows::UseX11Display());
    EXPECT_EQ(Windows::GetCaretBlinkTime(), 500u) << "read when the display opens";

    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        Windows::UINT Want;
    } Changes[] = {
        {"a new cycle", TSettingsBytes(true).Int("Net/CursorBlinkTime", 800).Bytes(), 400},
        {"blinking off", TSettingsBytes().Int("Net/CursorBlinkTime", 800).Int("Net/CursorBlink", 0).Bytes(), Windows::INFINITE},
        {"blinking on again", TSettingsBytes().Int("Net/CursorBlinkTime", 640).Int("Net/CursorBlink", 1).Bytes(), 320},
        {"no such property", {1, 2, 3}, 530},
        {"settings without the caret", TSettingsBytes().Int("Net/DoubleClickTime", 400).Bytes(), 530},
        {"a cycle again", TSettingsBytes().Int("Net/CursorBlinkTime", 1200).Bytes(), 600},
    };
    for (const auto& C : Changes) {
        First->Publish(C.Bytes);
        EXPECT_TRUE(BlinkTimeBecomes(C.Want)) << C.Name << ": " << Windows::GetCaretBlinkTime();
    }

    First->Quit();
    EXPECT_TRUE(BlinkTimeBecomes(530)) << "the manager went: the default";
    First.reset();

    TManager Second;
    ASSERT_TRUE(Second.Ok());
    Second.Publish(TSettingsBytes().Int("Net/CursorBlinkTime", 300).Bytes());
    ASSERT_TRUE(Second.Manage());
    EXPECT_TRUE(BlinkTimeBecomes(150)) << "a new manager announced itself";
}

}  // namespace
