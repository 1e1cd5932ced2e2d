// Unit OrvixDBEdit: the data-aware twin of the self-drawn edit control, its base control and
// its own appearance types.
//
// The twin shares the control's template; what it writes again are its real differences: the
// height is fitted on every window creation, and a font change fits it only outside the
// designer and the form reader. Keyboard entry runs TDBEdit's entry handling (it shows the
// field's edit text) before selecting all, through the template's CMEnter.
#pragma once

#include "edit/OrvixEditT.h"
#include "edit/QIVEdit.h"
#include "platform/vcl/DBCtrls.h"

namespace QIVEdit {

extern template class TQIVEditT<Vcl::TDBEdit>;

// The data-aware base control.
class TQIVDBEdit : public TQIVEditT<Vcl::TDBEdit> {
    VCL_CLASS(TQIVDBEdit)
public:
    using TQIVEditT::TQIVEditT;
};

extern template class TOrvixEditT<TQIVDBEdit>;

}  // namespace QIVEdit

namespace OrvixDBEdit {

class TOrvixDBEdit : public QIVEdit::TOrvixEditT<QIVEdit::TQIVDBEdit> {
    VCL_CLASS(TOrvixDBEdit)
public:
    using TOrvixEditT::TOrvixEditT;

protected:
    void CreateWnd() override;
    void CMFontChanged(Vcl::TMessage& Message) override;
};

using TAntialiasMode = TOrvixDBEdit::TAntialiasMode;
using TAlignmentVert = TOrvixDBEdit::TAlignmentVert;
using TMargins = TOrvixDBEdit::TMargins;
using TEditCorners = TOrvixDBEdit::TEditCorners;
using TEditProperty = TOrvixDBEdit::TEditProperty;
using TEditProperties = TOrvixDBEdit::TEditProperties;
inline constexpr TAntialiasMode AMNone = TOrvixDBEdit::AMNone;
inline constexpr TAntialiasMode AMShape = TOrvixDBEdit::AMShape;
inline constexpr TAlignmentVert avTop = TOrvixDBEdit::avTop;
inline constexpr TAlignmentVert avCenter = TOrvixDBEdit::avCenter;
inline constexpr TAlignmentVert avBottom = TOrvixDBEdit::avBottom;

}  // namespace OrvixDBEdit
