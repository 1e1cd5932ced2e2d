// Unit OrvixDBEdit: the instantiations, the twin's differences and the published lists.
#include "edit/OrvixDBEdit.h"

#include "edit/OrvixPublished.h"
#include "platform/vcl/TypInfo.h"

namespace QIVEdit {

template class TQIVEditT<Vcl::TDBEdit>;
template class TOrvixEditT<TQIVDBEdit>;
template struct TOrvixPublished<OrvixDBEdit::TOrvixDBEdit>;

namespace {

using namespace Vcl;

// On top of TDBEdit's list; builds for host versions before 6 do not publish AutoSize (nor
// does their TDBEdit).
const TPublished<TQIVDBEdit> QIVDBEditProperties{
#if QIV_HOST_VERSION >= 6
    {"AutoSize", &TQIVDBEdit::AutoSize, &TQIVDBEdit::SetAutoSize, true},
#endif
    {"OnMouseEnter", &TQIVDBEdit::OnMouseEnter, &TQIVDBEdit::SetOnMouseEnter},
    {"OnMouseLeave", &TQIVDBEdit::OnMouseLeave, &TQIVDBEdit::SetOnMouseLeave},
};

}  // namespace
}  // namespace QIVEdit

namespace OrvixDBEdit {

// The template's creation without it: the height is fitted whatever the component state.
void TOrvixDBEdit::CreateWnd() {
    QIVEdit::TQIVDBEdit::CreateWnd();
    if (AutoSize()) AdjustHeight();
    doSetWindowRgn();
}

// The inherited handling is not called.
void TOrvixDBEdit::CMFontChanged(Vcl::TMessage& /*Message*/) {
    Font()->Handle();  // a font the platform refuses raises before anything is rebuilt
    doSetWindowRgn();
    if (HandleAllocated()) Perform(Windows::WM_SETFONT, reinterpret_cast<uintptr_t>(Font()->Handle()), 0);
    NotifyControls(Vcl::CM_PARENTFONTCHANGED);
}

namespace {

const bool ClassesRegistered = [] {
    Vcl::RegisterClass<TOrvixDBEdit>("TOrvixDBEdit");
    return true;
}();

}  // namespace
}  // namespace OrvixDBEdit
