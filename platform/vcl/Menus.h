// Class-library stand-in: menus. Only the popup menu a control names in its PopupMenu property:
// a component a form file can hold and a control can reference; it shows nothing yet.
#pragma once

#include "platform/vcl/Classes.h"

namespace Vcl {

class TPopupMenu : public TComponent {
    VCL_CLASS(TPopupMenu)
public:
    explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
};

}  // namespace Vcl
