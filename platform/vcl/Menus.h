// Class-library stand-in: menus. Only the popup menu a control names in its PopupMenu property
// and the main menu a form names in its Menu property: components a form file can hold and a
// control can reference; they show nothing yet.
#pragma once

#include "platform/vcl/Classes.h"

namespace Vcl {

class TPopupMenu : public TComponent {
    VCL_CLASS(TPopupMenu)
public:
    explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
};

class TMainMenu : public TComponent {
    VCL_CLASS(TMainMenu)
public:
    explicit TMainMenu(TComponent* AOwner) : TComponent(AOwner) {}
};

}  // namespace Vcl
