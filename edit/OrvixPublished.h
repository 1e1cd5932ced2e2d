// The published lists of a self-drawn edit control and of its appearance types, written once
// for both units: each unit's .cpp explicitly instantiates TOrvixPublished for its control, which
// registers that unit's enumerations and lists.
#pragma once

#include <cstdint>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

namespace QIVEdit {

// Ties property names to the getters and setters of one control type and of the appearance types
// it owns, so the class library can show and stream them by name. The aliases take those types
// from TControl, so two controls get separate registrations even where the names are the same. The
// lists refer to accessors and constants, not to one another: static members of a template have no
// guaranteed initialisation order among themselves.
template <class TControl>
struct TOrvixPublished {
    using TAntialiasMode = typename TControl::TAntialiasMode;
    using TAlignmentVert = typename TControl::TAlignmentVert;
    using TMargins = typename TControl::TMargins;
    using TEditCorners = typename TControl::TEditCorners;
    using TEditProperty = typename TControl::TEditProperty;
    using TEditProperties = typename TControl::TEditProperties;

    // The names are string literals, so a constant renamed or added in the enumeration has to be
    // changed here by hand.
    inline static const Vcl::TEnumType<TAntialiasMode> AntialiasModeType{"TAntialiasMode", {"AMNone", "AMShape"}};
    // With 9 spare pixels and default sizes, WMNCCalcSize moves the text down by 0, 4 or 9 for
    // these three.
    inline static const Vcl::TEnumType<TAlignmentVert> AlignmentVertType{"TAlignmentVert",
                                                                          {"avTop", "avCenter", "avBottom"}};

    // Both units' appearance types are shown and streamed under the class names, not the C++
    // template's.
    inline static const Vcl::TNamedType<TMargins> MarginsType{"TMargins"};
    inline static const Vcl::TNamedType<TEditCorners> CornersType{"TEditCorners"};
    inline static const Vcl::TNamedType<TEditProperty> PropertyType{"TEditProperty"};
    inline static const Vcl::TNamedType<TEditProperties> PropertiesType{"TEditProperties"};

    // A property equal to its declared default is not written to the form, so each default has to
    // match what a new object starts with.
    inline static const Vcl::TPublished<TMargins> MarginsProperties{
        {"Left", &TMargins::Left, &TMargins::SetLeft, uint8_t(2)},
        {"Top", &TMargins::Top, &TMargins::SetTop, uint8_t(2)},
        {"Right", &TMargins::Right, &TMargins::SetRight, uint8_t(2)},
        {"Bottom", &TMargins::Bottom, &TMargins::SetBottom, uint8_t(2)},
    };

    // WindowRegion consults these flags only when the control is transparent and CornerRound is at
    // least 2; otherwise it uses plain rectangles.
    inline static const Vcl::TPublished<TEditCorners> CornersProperties{
        {"TopLeft", &TEditCorners::TopLeft, &TEditCorners::SetTopLeft, true},
        {"TopRight", &TEditCorners::TopRight, &TEditCorners::SetTopRight, true},
        {"BottomLeft", &TEditCorners::BottomLeft, &TEditCorners::SetBottomLeft, true},
        {"BottomRight", &TEditCorners::BottomRight, &TEditCorners::SetBottomRight, true},
    };

    // No declared default: the colours are always written.
    inline static const Vcl::TPublished<TEditProperty> PropertyProperties{
        {"Border", &TEditProperty::Border, &TEditProperty::SetBorder, Vcl::TypeInfoColor, Vcl::NoDefault},
        {"Color", &TEditProperty::Color, &TEditProperty::SetColor, Vcl::TypeInfoColor, Vcl::NoDefault},
        {"Shadow", &TEditProperty::Shadow, &TEditProperty::SetShadow, Vcl::TypeInfoColor, Vcl::NoDefault},
    };

    // One state applies at a time, chosen in doDrawEdit: Disabled wins over Focused, and Focused
    // over MouseOver.
    inline static const Vcl::TPublished<TEditProperties> PropertiesProperties{
        {"Disabled", &TEditProperties::Disabled, &TEditProperties::SetDisabled},
        {"Focused", &TEditProperties::Focused, &TEditProperties::SetFocused},
        {"MouseAway", &TEditProperties::MouseAway, &TEditProperties::SetMouseAway},
        {"MouseOver", &TEditProperties::MouseOver, &TEditProperties::SetMouseOver},
    };

    // The simple defaults repeat the values set in the TOrvixEditT constructor; change both
    // together. BorderSize and ShadowSize are clamped to half the smaller side at the moment they
    // are set, so 12 on a 100 by 20 control is stored as 10. Corners, Margins and Properties are
    // copied through Assign, and the control keeps its own objects.
    inline static const Vcl::TPublished<TControl> ControlProperties{
        {"Alignment", &TControl::Alignment, &TControl::SetAlignment, Vcl::taLeftJustify},
        {"AlignmentVert", &TControl::AlignmentVert, &TControl::SetAlignmentVert, TControl::avTop},
        {"AntialiasMode", &TControl::AntialiasMode, &TControl::SetAntialiasMode, TControl::AMShape},
        {"BackColor", &TControl::BackColor, &TControl::SetBackColor, Vcl::clBtnFace, Vcl::TypeInfoColor},
        {"BorderSize", &TControl::BorderSize, &TControl::SetBorderSize, uint8_t(1)},
        {"Corners", &TControl::Corners, &TControl::SetCorners},
        {"CornerRound", &TControl::CornerRound, &TControl::SetCornerRound, uint8_t(10)},
        {"Margins", &TControl::Margins, &TControl::SetMargins},
        {"Properties", &TControl::Properties, &TControl::SetProperties},
        {"ShadowSize", &TControl::ShadowSize, &TControl::SetShadowSize, uint8_t(1)},
        {"Transparent", &TControl::Transparent, &TControl::SetTransparent, true},
    };
};

}  // namespace QIVEdit
