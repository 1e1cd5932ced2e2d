// Unit OrvixEdit: the plain self-drawn edit control and its appearance types.
#pragma once

#include "edit/OrvixEditT.h"
#include "edit/QIVEdit.h"

namespace QIVEdit {
// Binds the shared edit template to TQIVEdit as a concrete control and offers its nested types and
// enumerators at namespace level. The extern declaration leaves instantiation to OrvixEdit.cpp.
extern template class TOrvixEditT<TQIVEdit>;
}

namespace OrvixEdit {

class TOrvixEdit : public QIVEdit::TOrvixEditT<QIVEdit::TQIVEdit> {
    VCL_CLASS(TOrvixEdit)
public:
    using TOrvixEditT::TOrvixEditT;
};

using TAntialiasMode = TOrvixEdit::TAntialiasMode;
using TAlignmentVert = TOrvixEdit::TAlignmentVert;
using TMargins = TOrvixEdit::TMargins;
using TEditCorners = TOrvixEdit::TEditCorners;
using TEditProperty = TOrvixEdit::TEditProperty;
using TEditProperties = TOrvixEdit::TEditProperties;
// An alias for an enumeration does not bring its enumerators along, so each one is declared again
// here.
inline constexpr TAntialiasMode AMNone = TOrvixEdit::AMNone;
inline constexpr TAntialiasMode AMShape = TOrvixEdit::AMShape;
inline constexpr TAlignmentVert avTop = TOrvixEdit::avTop;
inline constexpr TAlignmentVert avCenter = TOrvixEdit::avCenter;
inline constexpr TAlignmentVert avBottom = TOrvixEdit::avBottom;

}  // namespace OrvixEdit
