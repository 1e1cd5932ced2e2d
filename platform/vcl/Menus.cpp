// The menu classes form files create by name.
#include "platform/vcl/Menus.h"

#include "platform/vcl/TypInfo.h"

namespace Vcl {
namespace {

const bool ClassesRegistered = [] {
    RegisterClass<TPopupMenu>("TPopupMenu");
    RegisterClass<TMainMenu>("TMainMenu");
    return true;
}();

}  // namespace
}  // namespace Vcl
