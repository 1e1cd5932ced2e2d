// Unit OrvixEdit: the control's instantiation and the published lists of it and its appearance types.
#include "edit/OrvixEdit.h"

#include "edit/OrvixPublished.h"
#include "platform/vcl/TypInfo.h"

namespace QIVEdit {
template class TOrvixEditT<TQIVEdit>;
template struct TOrvixPublished<OrvixEdit::TOrvixEdit>;
}  // namespace QIVEdit

namespace OrvixEdit {
namespace {

const bool ClassesRegistered = [] {
    Vcl::RegisterClass<TOrvixEdit>("TOrvixEdit");
    return true;
}();

}  // namespace
}  // namespace OrvixEdit
