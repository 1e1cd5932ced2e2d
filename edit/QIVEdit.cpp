// The published list of the plain base control.
#include "edit/QIVEdit.h"

#include "platform/vcl/TypInfo.h"

namespace QIVEdit {

template class TQIVEditT<Vcl::TCustomEdit>;

namespace {

using namespace Vcl;

// What the control republishes of its ancestors, and its own two events, in declaration
// order; entries the class library already publishes keep their place and get the edit's
// defaults. Builds for host versions before 6 do not publish AutoSize, before 5 not
// OnContextPopup.
const TPublished<TQIVEdit> QIVEditProperties{
    {"Color", Inherited, Stored(false)},  // follows the state colours of the descendants
    {"ParentColor", Inherited, false},
    {"TabStop", Inherited, true},
    {"AutoSelect", &TQIVEdit::AutoSelect, &TQIVEdit::SetAutoSelect, true},
#if QIV_HOST_VERSION >= 6
    {"AutoSize", &TQIVEdit::AutoSize, &TQIVEdit::SetAutoSize, true},
#endif
    {"BiDiMode", &TQIVEdit::BiDiMode, &TQIVEdit::SetBiDiMode, bdLeftToRight,
     Stored([](TCustomEdit* E) { return !E->ParentBiDiMode(); })},
    {"CharCase", &TQIVEdit::CharCase, &TQIVEdit::SetCharCase, ecNormal},
    {"Constraints", &TQIVEdit::Constraints, &TQIVEdit::SetConstraints},
    {"Ctl3D", &TQIVEdit::Ctl3D, &TQIVEdit::SetCtl3D, true, Stored([](TControl* E) { return !E->ParentCtl3D(); })},
    {"DragCursor", &TQIVEdit::DragCursor, &TQIVEdit::SetDragCursor, crDrag},
    {"DragKind", &TQIVEdit::DragKind, &TQIVEdit::SetDragKind, dkDrag},
    {"DragMode", &TQIVEdit::DragMode, &TQIVEdit::SetDragMode, dmManual},
    {"HideSelection", &TQIVEdit::HideSelection, &TQIVEdit::SetHideSelection, true},
    {"ImeMode", &TQIVEdit::ImeMode, &TQIVEdit::SetImeMode, imDontCare},
    {"ImeName", &TQIVEdit::ImeName, &TQIVEdit::SetImeName},
    {"MaxLength", &TQIVEdit::MaxLength, &TQIVEdit::SetMaxLength, 0},
    {"OEMConvert", &TQIVEdit::OEMConvert, &TQIVEdit::SetOEMConvert, false},
    {"ParentBiDiMode", &TQIVEdit::ParentBiDiMode, &TQIVEdit::SetParentBiDiMode, true},
    {"ParentCtl3D", &TQIVEdit::ParentCtl3D, &TQIVEdit::SetParentCtl3D, true},
    {"PasswordChar", &TQIVEdit::PasswordChar, &TQIVEdit::SetPasswordChar, uint32_t(0)},
    {"PopupMenu", &TQIVEdit::PopupMenu, &TQIVEdit::SetPopupMenu},
    {"ReadOnly", &TQIVEdit::ReadOnly, &TQIVEdit::SetReadOnly, false},
    {"Text", &TQIVEdit::Text, &TQIVEdit::SetText},
    {"OnChange", &TQIVEdit::OnChange, &TQIVEdit::SetOnChange},
#if QIV_HOST_VERSION >= 5
    {"OnContextPopup", &TQIVEdit::OnContextPopup, &TQIVEdit::SetOnContextPopup},
#endif
    {"OnDragDrop", &TQIVEdit::OnDragDrop, &TQIVEdit::SetOnDragDrop},
    {"OnDragOver", &TQIVEdit::OnDragOver, &TQIVEdit::SetOnDragOver},
    {"OnEndDock", &TQIVEdit::OnEndDock, &TQIVEdit::SetOnEndDock},
    {"OnEndDrag", &TQIVEdit::OnEndDrag, &TQIVEdit::SetOnEndDrag},
    {"OnMouseEnter", &TQIVEdit::OnMouseEnter, &TQIVEdit::SetOnMouseEnter},
    {"OnMouseLeave", &TQIVEdit::OnMouseLeave, &TQIVEdit::SetOnMouseLeave},
    {"OnStartDock", &TQIVEdit::OnStartDock, &TQIVEdit::SetOnStartDock},
    {"OnStartDrag", &TQIVEdit::OnStartDrag, &TQIVEdit::SetOnStartDrag},
};

}  // namespace
}  // namespace QIVEdit
