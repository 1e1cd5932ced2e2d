// The published list of the plain base control.
#include "edit/QIVEdit.h"

#include "platform/vcl/TypInfo.h"

namespace QIVEdit {

template class TQIVEditT<Vcl::TCustomEdit>;

namespace {

using namespace Vcl;

// What the control publishes of its ancestors' properties, and its own two events, in
// declaration order. The class library adds Tag, Left, Top, Width, Height, Cursor and Hint to
// every control, ahead of this list; Color (the state colours decide it) and OnResize stay
// unpublished. Builds for host versions before 6 do not publish AutoSize, before 5 not
// OnContextPopup (that class library lacks it).
const TPublished<TQIVEdit> QIVEditProperties{
    DeclaredList,
    {
        {"Align", Inherited},
        {"Anchors", Inherited},
        {"AutoSelect", &TQIVEdit::AutoSelect, &TQIVEdit::SetAutoSelect, true},
#if QIV_HOST_VERSION >= 6
        {"AutoSize", &TQIVEdit::AutoSize, &TQIVEdit::SetAutoSize, true},
#endif
        {"BiDiMode", &TQIVEdit::BiDiMode, &TQIVEdit::SetBiDiMode, bdLeftToRight,
         Stored([](TCustomEdit* E) { return !E->ParentBiDiMode(); })},
        {"CharCase", &TQIVEdit::CharCase, &TQIVEdit::SetCharCase, ecNormal},
        {"Constraints", &TQIVEdit::Constraints, &TQIVEdit::SetConstraints},
        {"Ctl3D", Inherited},
        {"DragCursor", &TQIVEdit::DragCursor, &TQIVEdit::SetDragCursor, crDrag, TypeInfoCursor},
        {"DragKind", &TQIVEdit::DragKind, &TQIVEdit::SetDragKind, dkDrag},
        {"DragMode", &TQIVEdit::DragMode, &TQIVEdit::SetDragMode, dmManual},
        {"Enabled", Inherited},
        {"Font", Inherited},
        {"HideSelection", &TQIVEdit::HideSelection, &TQIVEdit::SetHideSelection, true},
        {"ImeMode", &TQIVEdit::ImeMode, &TQIVEdit::SetImeMode, imDontCare},
        {"ImeName", &TQIVEdit::ImeName, &TQIVEdit::SetImeName},
        {"MaxLength", &TQIVEdit::MaxLength, &TQIVEdit::SetMaxLength, 0},
        {"OEMConvert", &TQIVEdit::OEMConvert, &TQIVEdit::SetOEMConvert, false},
        {"ParentBiDiMode", &TQIVEdit::ParentBiDiMode, &TQIVEdit::SetParentBiDiMode, true},
        {"ParentColor", Inherited, false},
        {"ParentCtl3D", Inherited},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PasswordChar", &TQIVEdit::PasswordChar, &TQIVEdit::SetPasswordChar, uint32_t(0), TypeInfoWideChar},
        {"PopupMenu", &TQIVEdit::PopupMenu, &TQIVEdit::SetPopupMenu},
        {"ReadOnly", &TQIVEdit::ReadOnly, &TQIVEdit::SetReadOnly, false},
        {"ShowHint", Inherited},
        {"TabOrder", Inherited},
        {"TabStop", Inherited, true},
        {"Text", &TQIVEdit::Text, &TQIVEdit::SetText},
        {"Visible", Inherited},
        {"OnChange", &TQIVEdit::OnChange, &TQIVEdit::SetOnChange},
        {"OnClick", Inherited},
#if QIV_HOST_VERSION >= 5
        {"OnContextPopup", &TQIVEdit::OnContextPopup, &TQIVEdit::SetOnContextPopup, EventType("TContextPopupEvent")},
#endif
        {"OnDblClick", Inherited},
        {"OnDragDrop", &TQIVEdit::OnDragDrop, &TQIVEdit::SetOnDragDrop, EventType("TDragDropEvent")},
        {"OnDragOver", &TQIVEdit::OnDragOver, &TQIVEdit::SetOnDragOver, EventType("TDragOverEvent")},
        {"OnEndDock", &TQIVEdit::OnEndDock, &TQIVEdit::SetOnEndDock, EventType("TEndDragEvent")},
        {"OnEndDrag", &TQIVEdit::OnEndDrag, &TQIVEdit::SetOnEndDrag, EventType("TEndDragEvent")},
        {"OnEnter", Inherited},
        {"OnExit", Inherited},
        {"OnKeyDown", Inherited},
        {"OnKeyPress", Inherited},
        {"OnKeyUp", Inherited},
        {"OnMouseDown", Inherited},
        {"OnMouseEnter", &TQIVEdit::OnMouseEnter, &TQIVEdit::SetOnMouseEnter},
        {"OnMouseLeave", &TQIVEdit::OnMouseLeave, &TQIVEdit::SetOnMouseLeave},
        {"OnMouseMove", Inherited},
        {"OnMouseUp", Inherited},
        {"OnStartDock", &TQIVEdit::OnStartDock, &TQIVEdit::SetOnStartDock, EventType("TStartDockEvent")},
        {"OnStartDrag", &TQIVEdit::OnStartDrag, &TQIVEdit::SetOnStartDrag, EventType("TStartDragEvent")},
    }
};

}  // namespace
}  // namespace QIVEdit
