// The ATK objects behind the class library's controls. Not installed.
#pragma once

// The platform's headers first: GLib defines TRUE and FALSE as macros.
#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/DisplayX11.h"

#include <atk/atk.h>

#include <string>

namespace Vcl {
class TCustomEdit;
}

namespace Vcl::Accessibility_p {

// The root: the application, its forms as children.
AtkObject* Root();
// The object of a control, made on first use and kept until the control goes (borrowed).
AtkObject* AccessibleOf(TControl* Control);
// The control behind an object, nullptr once it is gone (or for the root).
TControl* ControlOf(AtkObject* Object);

// The window events turned into ATK signals for the objects made so far; the bridge listens
// from its start, tests without a bus ask for it themselves. Idempotent.
void ListenToWinEvents();
void StopListening();

// The toolkit's ATK utility (root, event and key listeners) installed; the bridge needs it.
void InstallUtility();
// A key from the display to the key listeners; true when one of them took it.
bool KeyHeard(const Windows::TX11Key& Key);


// The mapping.
AtkRole RoleOf(TControl* Control);
bool IsReadOnly(TCustomEdit* Edit);
// Screen coordinates of the whole control (its frame included).
Windows::TRect ScreenExtents(TControl* Control);
// Where coordinates of that kind start, on the screen: (0, 0), the object's form, its parent.
Windows::TPoint OriginFor(AtkObject* Object, AtkCoordType Coords);

// ---- the edits (Accessibility_Text.cpp) ----
void InitText(AtkTextIface* Iface);
void InitEditableText(AtkEditableTextIface* Iface);
// The last text, caret and selection the object announced, to diff the next change against.
struct TTextState {
    std::string Text;  // as shown
    int Caret = 0;
    int SelStart = 0, SelEnd = 0;
};
TTextState& TextStateOf(AtkObject* Object);
// The edit's as it is now: the text as an assistive technology reads it (a password as one mask
// character per character), caret and selection in characters.
TTextState TextStateNow(TCustomEdit* Edit);
// A window event of the edit behind Object: text-insert/text-remove, text-caret-moved and
// text-selection-changed as its text, caret and selection changed since the last one.
void EditChanged(AtkObject* Object, TCustomEdit* Edit);

}  // namespace Vcl::Accessibility_p
