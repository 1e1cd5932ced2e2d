// The class library on the desktop's accessibility bus (AT-SPI, through ATK and its bridge).
//
// The application is the root; each form is a frame named by its caption, its controls below it
// in tab order (then the controls without a window). Every control has a role, a name, a
// description (its short hint), states and screen extents; an edit also has its text, caret and
// selection (offsets in characters, as AT-SPI counts them), and takes text from an assistive
// technology only as it takes typing. Window events (platform/win/WinEvent.h) become ATK signals.
// Nothing starts unless an accessibility bus is running and enabled, and then nothing is spent.
#pragma once

#include <string>

namespace Vcl {

class TControl;
class TWinControl;

// Starts the bridge on the message loop's GLib main context when the session's accessibility
// bus is running and enabled (its IsEnabled or ScreenReaderEnabled), or QIV_ACCESSIBILITY=1 asks
// for it with the bus running; QIV_ACCESSIBILITY=0 or NO_AT_BRIDGE=1 keeps it off. Returns whether
// it runs; asking again asks nothing of the bus. Application->Run calls it.
bool StartAccessibility();
bool AccessibilityRunning();

// The application calls it as a control is destroyed: its object, if any, becomes defunct.
void AccessibleControlDestroyed(TControl* Control);
// A parent calls it once a control joined it (Added) and before one leaves it: an assistive
// technology that knows the parent hears children-changed. Nothing is made for a parent unknown.
void AccessibleChildrenChanged(TWinControl* Parent, TControl* Child, bool Added);

// What a data-aware control tells the accessibility layer: its field's display label (its name
// when no label is bound to it) and whether its field and dataset refuse changes.
struct TAccessibleDataInfo {
    std::string DisplayLabel;
    bool ReadOnly = false;
};
// The data-aware units register one of these; it answers false for a control it does not know.
using TAccessibleDataInfoFunc = bool (*)(TControl* Control, TAccessibleDataInfo& Info);
void RegisterAccessibleDataInfo(TAccessibleDataInfoFunc Func);

// The name an assistive technology gives a control: the caption of a component whose published
// FocusControl names it (a label), else an edit's TextHint, else the field's display label;
// a form's caption; a control with a caption of its own (a button): that caption.
std::string AccessibleName(TControl* Control);

}  // namespace Vcl
