// Unit OrvixEdit: the control's instantiation and the published lists of it and its appearance types.
#include "edit/OrvixEdit.h"

#include "platform/vcl/TypInfo.h"

namespace QIVEdit {
template class TOrvixEditT<TQIVEdit>;
}  // namespace QIVEdit

namespace OrvixEdit {
namespace {

using namespace Vcl;

const TEnumType<TAntialiasMode> AntialiasModeType{"TAntialiasMode", {"AMNone", "AMShape"}};
const TEnumType<TAlignmentVert> AlignmentVertType{"TAlignmentVert", {"avTop", "avCenter", "avBottom"}};

const TPublished<TMargins> MarginsProperties{
    {"Left", &TMargins::Left, &TMargins::SetLeft, uint8_t(2)},
    {"Top", &TMargins::Top, &TMargins::SetTop, uint8_t(2)},
    {"Right", &TMargins::Right, &TMargins::SetRight, uint8_t(2)},
    {"Bottom", &TMargins::Bottom, &TMargins::SetBottom, uint8_t(2)},
};

const TPublished<TEditCorners> CornersProperties{
    {"TopLeft", &TEditCorners::TopLeft, &TEditCorners::SetTopLeft, true},
    {"TopRight", &TEditCorners::TopRight, &TEditCorners::SetTopRight, true},
    {"BottomLeft", &TEditCorners::BottomLeft, &TEditCorners::SetBottomLeft, true},
    {"BottomRight", &TEditCorners::BottomRight, &TEditCorners::SetBottomRight, true},
};

// No declared default: the colours are always written.
const TPublished<TEditProperty> PropertyProperties{
    {"Border", &TEditProperty::Border, &TEditProperty::SetBorder, TypeInfoColor, NoDefault},
    {"Color", &TEditProperty::Color, &TEditProperty::SetColor, TypeInfoColor, NoDefault},
    {"Shadow", &TEditProperty::Shadow, &TEditProperty::SetShadow, TypeInfoColor, NoDefault},
};

const TPublished<TEditProperties> PropertiesProperties{
    {"Disabled", &TEditProperties::Disabled, &TEditProperties::SetDisabled},
    {"Focused", &TEditProperties::Focused, &TEditProperties::SetFocused},
    {"MouseAway", &TEditProperties::MouseAway, &TEditProperties::SetMouseAway},
    {"MouseOver", &TEditProperties::MouseOver, &TEditProperties::SetMouseOver},
};

const TPublished<TOrvixEdit> OrvixEditProperties{
    {"Alignment", &TOrvixEdit::Alignment, &TOrvixEdit::SetAlignment, taLeftJustify},
    {"AlignmentVert", &TOrvixEdit::AlignmentVert, &TOrvixEdit::SetAlignmentVert, avTop},
    {"AntialiasMode", &TOrvixEdit::AntialiasMode, &TOrvixEdit::SetAntialiasMode, AMShape},
    {"BackColor", &TOrvixEdit::BackColor, &TOrvixEdit::SetBackColor, clBtnFace, TypeInfoColor},
    {"BorderSize", &TOrvixEdit::BorderSize, &TOrvixEdit::SetBorderSize, uint8_t(1)},
    {"Corners", &TOrvixEdit::Corners, &TOrvixEdit::SetCorners},
    {"CornerRound", &TOrvixEdit::CornerRound, &TOrvixEdit::SetCornerRound, uint8_t(10)},
    {"Margins", &TOrvixEdit::Margins, &TOrvixEdit::SetMargins},
    {"Properties", &TOrvixEdit::Properties, &TOrvixEdit::SetProperties},
    {"ShadowSize", &TOrvixEdit::ShadowSize, &TOrvixEdit::SetShadowSize, uint8_t(1)},
    {"Transparent", &TOrvixEdit::Transparent, &TOrvixEdit::SetTransparent, true},
};

const bool ClassesRegistered = [] {
    RegisterClass<TOrvixEdit>("TOrvixEdit");
    return true;
}();

}  // namespace
}  // namespace OrvixEdit
