// Buttons with glyphs: placing glyph and caption, TButtonGlyph, TSpeedButton, TBitBtn.
//
// Sections: placing · TButtonGlyph · TSpeedButton (states, mouse, groups) · TBitBtn (kinds,
// drawing) · published properties.
#include "platform/vcl/Buttons.h"

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Button_p.h"

namespace Vcl {

using Windows::TPoint;
using Windows::TRect;
using Windows::TSize;

// ---- placing ----
namespace {
// Along one axis: where the glyph starts and where the caption starts, from the low edge.
void PlaceAlong(int32_t Room, int32_t G, int32_t T, int32_t Margin, int32_t Spacing, int32_t& GlyphAt,
                int32_t& TextAt) {
    // With only one of the two present there is no gap, and a Spacing of -1 loses its meaning, so
    // a lone glyph or caption is simply centred.
    if (G == 0 || T == 0) Spacing = 0;
    if (Margin == -1) {
        if (Spacing == -1) {
            // Both -1: the free room is split in three. Room 100, glyph 16, caption 40 gives 44 /
            // 3 = 14, so the glyph starts at 14 and the caption at 44; the rest of the division
            // stays at the far edge.
            Spacing = (Room - G - T) / 3;
            Margin = Spacing;
        } else {
            // Centres glyph, gap and caption as one block: room 100, glyph 16, gap 4, caption 40
            // gives a margin of 20, with the caption at 40. When the contents are larger than the
            // room the margin turns negative and they stick out at both ends.
            Margin = (Room - (G + Spacing + T)) / 2;
        }
    } else if (Spacing == -1) {
        // A fixed margin with free spacing centres the caption in what the glyph leaves: room 100,
        // margin 10, glyph 16, caption 40 gives 34 / 2 = 17 on either side of the caption.
        Spacing = (Room - Margin - G - T) / 2;
    }
    GlyphAt = Margin;
    TextAt = Margin + G + Spacing;
}
}  // namespace

TButtonPlacement PlaceButtonContents(const TRect& Client, TSize Glyph, TSize Text, TButtonLayout Layout,
                                     int32_t Margin, int32_t Spacing) {
    // The layout gives the axis along which glyph and caption follow each other and the edge to
    // count from. Only that axis goes through PlaceAlong; across it both are centred separately.
    const bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    const bool Reversed = Layout == blGlyphRight || Layout == blGlyphBottom;
    const int32_t W = Client.Width(), H = Client.Height();
    const int32_t Room = Horizontal ? W : H;
    const int32_t G = Horizontal ? Glyph.cx : Glyph.cy, T = Horizontal ? Text.cx : Text.cy;
    int32_t GlyphAt = 0, TextAt = 0;
    PlaceAlong(Room, G, T, Margin, Spacing, GlyphAt, TextAt);
    if (Reversed) {  // measured from the far edge
        // Mirrors both starts. With room 100, a glyph of 16 at 20 moves to 64 and a caption of 40
        // at 40 moves to 20, so the caption now ends 4 before the glyph and the gap is kept.
        GlyphAt = Room - GlyphAt - G;
        TextAt = Room - TextAt - T;
    }
    TButtonPlacement P;
    if (Horizontal) {
        // The + 1 puts an odd leftover pixel before the image: height 22 and a glyph of 11 leave 6
        // above and 5 below.
        P.GlyphPos = {Client.Left + GlyphAt, Client.Top + (H - Glyph.cy + 1) / 2};
        const int32_t Y = Client.Top + (H - Text.cy + 1) / 2;
        P.TextBounds = {Client.Left + TextAt, Y, Client.Left + TextAt + Text.cx, Y + Text.cy};
    } else {
        P.GlyphPos = {Client.Left + (W - Glyph.cx + 1) / 2, Client.Top + GlyphAt};
        const int32_t X = Client.Left + (W - Text.cx + 1) / 2;
        P.TextBounds = {X, Client.Top + TextAt, X + Text.cx, Client.Top + TextAt + Text.cy};
    }
    return P;
}

// ---- TButtonGlyph ----
TButtonGlyph::TButtonGlyph() : FGlyph(new TBitmap) {}

// The bitmap belongs to this object for life. SetGlyph copies into it and never swaps the pointer.
TButtonGlyph::~TButtonGlyph() { delete FGlyph; }

// Takes a copy of the pixels, so the caller keeps its bitmap, which may be a local one as in
// TBitBtn::SetKind. nullptr empties the glyph.
void TButtonGlyph::SetGlyph(TBitmap* Value) {
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    // A count that cannot be read from the size leaves NumGlyphs as it was: 24 × 12 sets 2, 30 ×
    // 12 changes nothing, and neither does an empty bitmap.
    if (const int32_t N = StripCount(*FGlyph)) FNumGlyphs = N;
    Changed();
}

// A strip of square images tells how many it holds: 1 to 4, else 0.
int32_t TButtonGlyph::StripCount(const TBitmap& B) {
    // The height test comes first because the height is the divisor.
    if (B.Height() <= 0 || B.Width() % B.Height() != 0) return 0;
    const int32_t N = B.Width() / B.Height();
    return N >= 1 && N <= 4 ? N : 0;
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
    // Raises instead of clamping. ImageSize divides by this count, so 0 must never be stored.
    if (Value < 1 || Value > 4) throw EInvalidOperation(Format(SInvalidNumGlyphs, {IntToStr(Value)}));
    if (FNumGlyphs == Value) return;
    FNumGlyphs = Value;
    Changed();
}

void TButtonGlyph::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Changed();
}

void TButtonGlyph::SetMargin(int32_t Value) {
    // -1 is a valid value, meaning centred; anything lower is ignored without an error.
    if (FMargin == Value || Value < -1) return;
    FMargin = Value;
    Changed();
}

void TButtonGlyph::SetSpacing(int32_t Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    Changed();
}

void TButtonGlyph::ChangeScale(int32_t M, int32_t D) {
    // Only positive distances are scaled: -1 selects a way of placing and must survive, and 0
    // stays 0. No change is announced from here.
    if (FMargin > 0) FMargin = ScaledValue(FMargin, M, D);
    if (FSpacing > 0) FSpacing = ScaledValue(FSpacing, M, D);
}

TSize TButtonGlyph::ImageSize() const {
    if (FGlyph->Empty()) return {0, 0};
    // The size of one image of the strip, not of the whole bitmap. A width that does not divide
    // evenly loses the remainder.
    return {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
}

// ---- TSpeedButton: states ----
TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Mouse capture keeps moves and the release coming when the pointer leaves the button, which
    // MouseMove and MouseUp count on. csOpaque is absent, in step with Transparent being true by
    // default.
    FControlStyle = {csCaptureMouse, csDoubleClicks, csSetCaption};
    FWidth = 23;
    FHeight = 22;
    // Any change of the glyph repaints the button. The callback holds this, which is fine as
    // FGlyph is a member and goes with the button.
    FGlyph.OnChange = [this](TObject*) { Changed(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::Changed() { Invalidate(); }

void TSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_BUTTONPRESSED: CMButtonPressed(Message); break;
        case CM_DIALOGCHAR: CMDialogChar(Message); break;
        default: TGraphicControl::Dispatch(Message); break;
    }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::SetDown(bool Value) {
    // Outside a group a button cannot stay down, so true turns into false here and usually ends at
    // the next line. GroupIndex has to be set before Down.
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // Without AllowAllUp a latched button cannot be raised through this method. It goes up when
    // another of its group goes down, and CMButtonPressed does that on the field itself.
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    FState = Value ? bsExclusive : bsUp;
    Invalidate();
    // Only going down concerns the rest of the group; going up leaves the others alone.
    if (Value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    FAllowAllUp = Value;
    // Hands the new rule to the whole group. If this button is up, the others adopt the rule and
    // keep their state.
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int32_t Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    // Joining a group while latched raises the button that was down there, and gives the group
    // this button's AllowAllUp.
    UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    // An opaque control promises to cover its whole area, so the flag is always the opposite of
    // Transparent.
    FControlStyle = Value ? FControlStyle - csOpaque : FControlStyle + csOpaque;
    Invalidate();
}

void TSpeedButton::ChangeScale(int32_t M, int32_t D) {
    TGraphicControl::ChangeScale(M, D);
    // An equal or non-positive ratio leaves the glyph's distances alone.
    if (M == D || M <= 0 || D <= 0) return;
    FGlyph.ChangeScale(M, D);
}

// ---- TSpeedButton: mouse ----
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !FEnabled) return;
    // A latched button already looks sunken and keeps bsExclusive. FDragging is set for it as
    // well, since MouseUp needs it to accept the second click.
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    // Dragging off the button raises it and coming back sinks it again, which shows whether a
    // release would click. A latched one looks the same in both cases.
    const bool On = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
    const TButtonState Now = On ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
    if (Now != FState) {
        FState = Now;
        Invalidate();
    }
}

// A latched button of a group goes up on a second click only with AllowAllUp.
void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging || Button != mbLeft) return;
    FDragging = false;
    // A release outside cancels: no toggle and no Click.
    const bool DoClick = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
    if (FGroupIndex == 0) {
        FState = bsUp;
        // A release outside also ends the hover look, though it never starts one here.
        FMouseInControl = FMouseInControl && DoClick;
    } else if (DoClick) {
        // SetDown may refuse, as for the latched button of a group without AllowAllUp. The click
        // is still reported below.
        SetDown(!FDown);
    }
    // Taken from FDown after the fact, so it is right whether SetDown toggled, refused or was not
    // called, and it also clears a leftover bsDown.
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
    // Comes last, so that the handler sees Down already settled.
    if (DoClick) Click();
}

void TSpeedButton::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    if (FMouseInControl || !FEnabled) return;
    FMouseInControl = true;
    // Only the flat look depends on the hover, so a classic button is spared the repaint.
    if (FFlat) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    if (!FMouseInControl) return;
    FMouseInControl = false;
    if (FFlat) Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& Message) {
    TGraphicControl::CMEnabledChanged(Message);
    // A disabled button drops its hover; once enabled again it shows none until the mouse enters
    // anew.
    if (!FEnabled) FMouseInControl = false;
    Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage& Message) {
    TGraphicControl::CMTextChanged(Message);
    Invalidate();
}

void TSpeedButton::CMDialogChar(TMessage& Message) {
    // The character must be the one marked with & in the caption, and the button must be usable
    // and on a showing parent. Otherwise Result stays untouched and the key remains free for
    // others.
    if (IsAccel(uint32_t(Message.WParam), Caption()) && FEnabled && FVisible && FParent && FParent->Showing()) {
        Click();
        Message.Result = 1;
    }
}

// ---- TSpeedButton: groups ----
// Tells the parent's other speed buttons that this one went down (or changed its group's rule).
void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || !FParent) return;
    // The group travels in WParam and the sender in LParam. The broadcast is synchronous, so the
    // pointer is valid while the receivers read it.
    TMessage M{CM_BUTTONPRESSED, uintptr_t(FGroupIndex), reinterpret_cast<intptr_t>(this), 0};
    FParent->Broadcast(M);
}

void TSpeedButton::CMButtonPressed(TMessage& Message) {
    auto* Sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
    // The broadcast reaches the sender as well, which must not raise itself; other groups are none
    // of this button's business.
    if (Message.WParam != uintptr_t(FGroupIndex) || Sender == this || !Sender) return;
    if (Sender->FDown && FDown) {
        // Sets the field directly: SetDown would refuse without AllowAllUp. When B is clicked
        // while A of the same group is down, B broadcasts with its FDown true and A goes up here.
        FDown = false;
        FState = bsUp;
        Invalidate();
    }
    // Adopted whether or not anything went up, so all buttons of a group follow the rule of the
    // last sender.
    FAllowAllUp = Sender->FAllowAllUp;
}

// ---- TBitBtn: kinds ----
namespace {
// What a kind gives its button. mrNone leaves the modal result unset, as for Help and Close.
struct TKindInfo {
    const char* Caption;
    TModalResult Result;
};
// Indexed directly by TBitBtnKind, so the rows must keep the order of the enumeration, the same as
// the names in BitBtnKindType.
constexpr TKindInfo Kinds[] = {
    {"", mrNone},           {"OK", mrOk},           {"Cancel", mrCancel}, {"&Help", mrNone},
    {"&Yes", mrYes},        {"&No", mrNo},          {"&Close", mrNone},   {"Abort", mrAbort},
    {"&Retry", mrRetry},    {"&Ignore", mrIgnore},  {"&All", mrAll},
};

// The kinds' pictures, 12 × 12: g green, r red, b navy, '.' the transparent colour.
using TPicture = const char* const[12];
constexpr TPicture CheckMark = {"............", "..........g.", ".........gg.", "........ggg.", ".g.....ggg..", ".gg...ggg...",
                                ".ggg.ggg....", "..ggggg.....", "...ggg......", "....g.......", "............", "............"};
constexpr TPicture Cross = {"............", ".rr......rr.", ".rrr....rrr.", "..rrr..rrr..", "...rrrrrr...", "....rrrr....",
                            "....rrrr....", "...rrrrrr...", "..rrr..rrr..", ".rrr....rrr.", ".rr......rr.", "............"};
constexpr TPicture Question = {"....bbbb....", "...bb..bb...", "...bb..bb...", ".......bb...", "......bb....", ".....bb.....",
                               ".....bb.....", "............", ".....bb.....", ".....bb.....", "............", "............"};
constexpr TPicture Turn = {"............", ".....b......", "....bbbbbb..", ".....b....b.", "..........b.", ".b........b.",
                           ".b..........", ".b....b.....", "..bbbbbb....", "......b.....", "............", "............"};
constexpr TPicture Bang = {".....bb.....", ".....bb.....", ".....bb.....", ".....bb.....", ".....bb.....", ".....bb.....",
                           "............", ".....bb.....", ".....bb.....", "............", "............", "............"};

// Several kinds share a picture. nullptr, for bkCustom, means the kind brings no glyph.
const TPicture* PictureOf(TBitBtnKind Kind) {
    switch (Kind) {
        case bkOK:
        case bkYes:
        case bkAll: return &CheckMark;
        case bkCancel:
        case bkNo:
        case bkAbort:
        case bkClose: return &Cross;
        case bkHelp: return &Question;
        case bkRetry: return &Turn;
        case bkIgnore: return &Bang;
        default: return nullptr;
    }
}

// The kind's glyph: its picture, then the same embossed for the disabled state.
void MakeKindGlyph(TBitBtnKind Kind, TBitmap& B) {
    const TPicture* P = PictureOf(Kind);
    // Without a picture B is left exactly as it was passed in.
    if (!P) return;
    // Clear needs no special value: DrawImage takes the bottom left pixel of an image as
    // transparent, and that corner is '.' in every picture.
    constexpr uint32_t Clear = 0xFFFF00FF, Light = 0xFFFFFFFF, Dark = 0xFF808080;
    // Two squares side by side, so StripCount finds 24 / 12 = 2 and SetGlyph sets NumGlyphs to
    // match.
    B.SetSize(24, 12);
    for (int32_t Y = 0; Y < 12; ++Y)
        for (int32_t X = 0; X < 24; ++X) B.ScanLine(Y)[X] = Clear;
    for (int32_t Y = 0; Y < 12; ++Y)
        for (int32_t X = 0; X < 12; ++X) {
            const char C = (*P)[Y][X];
            if (C == '.') continue;
            B.ScanLine(Y)[X] = C == 'g' ? 0xFF008000 : C == 'r' ? 0xFFC00000 : 0xFF000080;
            // The highlight of the disabled image, one pixel down and right in the second square.
            // The bounds keep it from leaving that square.
            if (X + 1 < 12 && Y + 1 < 12 && B.ScanLine(Y + 1)[12 + X + 1] == Clear) B.ScanLine(Y + 1)[12 + X + 1] = Light;
        }
    // The dark pixels come in a pass of their own, after all highlights, so that they win wherever
    // the two overlap.
    for (int32_t Y = 0; Y < 12; ++Y)
        for (int32_t X = 0; X < 12; ++X)
            if ((*P)[Y][X] != '.') B.ScanLine(Y)[12 + X] = Dark;
}
// What NumGlyphs is after reading a button of this kind with no NumGlyphs in the file: the
// kind's own glyph gives it, a custom glyph read from the file does not.
int32_t KindNumGlyphs(TBitBtnKind Kind) {
    // Must agree with what SetKind produces, since the Stored test of NumGlyphs below rests on it:
    // bkOK gives 2, bkCustom 1.
    if (Kind == bkCustom) return 1;
    TBitmap B;
    MakeKindGlyph(Kind, B);
    const int32_t N = TButtonGlyph::StripCount(B);
    return N ? N : 1;
}

}  // namespace

// Kind is used as an index unchecked, so it must be one of the enumeration's values.
std::string BitBtnCaption(TBitBtnKind Kind) { return Kinds[Kind].Caption; }

TModalResult BitBtnModalResult(TBitBtnKind Kind) { return Kinds[Kind].Result; }

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FCanvas(new TControlCanvas) {
    // Ties the canvas to this button; CNDrawItem uses the same canvas, bound to the DC it is
    // given. The button owns it and deletes it in the destructor.
    FCanvas->SetControl(this);
    FGlyph.OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() {
    // The window goes before the canvas, as a draw message arriving while it still exists would
    // use FCanvas.
    DestroyHandle();
    delete FCanvas;
}

void TBitBtn::CreateParams(TCreateParams& Params) {
    TButton::CreateParams(Params);
    // The type is a field of several bits, so the old one is masked out before BS_OWNERDRAW goes
    // in. That style is what makes Windows ask for the drawing, which ends up in CNDrawItem.
    Params.Style = (Params.Style & ~Windows::BS_TYPEMASK) | Windows::BS_OWNERDRAW;
}

void TBitBtn::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_DRAWITEM: CNDrawItem(Message); break;
        default: TButton::Dispatch(Message); break;
    }
}

// The native button stays owner-drawn: being the default only changes the drawing.
void TBitBtn::SetButtonStyle(bool ADefault) {
    if (FActive == ADefault) return;
    // Kept for CNDrawItem, which draws the dark frame from it. TButton's version is not called, as
    // it must not touch the native style.
    FActive = ADefault;
    Invalidate();
}

void TBitBtn::Click() {
    // A Close button closes its form itself and then takes the click of TButtonControl, passing
    // over what TButton::Click adds.
    if (FKind == bkClose) {
        if (TCustomForm* Form = GetParentForm(this)) Form->Close();
        return TButtonControl::Click();
    }
    TButton::Click();
}

void TBitBtn::SetKind(TBitBtnKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    // Going to bkCustom keeps the caption, result and glyph the previous kind left.
    if (Value != bkCustom) {
        // A form file gives the caption and result before the kind: those it gave stay.
        const bool Reading = ComponentState().Contains(csLoading);
        // While loading, only gaps are filled: a bkOK button whose file says Caption = 'Save'
        // keeps it, and one without a caption gets OK. Outside loading the kind always overwrites.
        if (!Reading || Caption().empty()) SetCaption(BitBtnCaption(Value));
        if (!Reading || ModalResult() == mrNone) SetModalResult(BitBtnModalResult(Value));
        // Unlike caption and result, these are set even while loading, and cleared for the other
        // kinds.
        SetDefault(Value == bkOK || Value == bkYes);
        SetCancel(Value == bkCancel || Value == bkNo);
        TBitmap Kind;
        MakeKindGlyph(Value, Kind);
        // Goes to the glyph object and not through this class's SetGlyph, which would turn the
        // kind back into bkCustom.
        FGlyph.SetGlyph(&Kind);
    }
    Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* Value) {
    FGlyph.SetGlyph(Value);
    // A picture from outside makes the button custom, even when it was assigned nullptr. Caption
    // and modal result stay.
    FKind = bkCustom;
}

// Decides whether the form file needs the caption: for bkOK the caption OK is left out, because
// reading the kind brings it back.
bool TBitBtn::IsCustomCaption() { return FKind == bkCustom || Caption() != BitBtnCaption(FKind); }

bool TBitBtn::IsCustomResult() const { return FKind == bkCustom || ModalResult() != BitBtnModalResult(FKind); }

void TBitBtn::ChangeScale(int32_t M, int32_t D) {
    TButton::ChangeScale(M, D);
    if (M == D || M <= 0 || D <= 0) return;
    FGlyph.ChangeScale(M, D);
}

// ---- drawing ----
namespace {
// The colour a glyph pixel has on the screen (0x00BBGGRR) from the bitmap's 0xAARRGGBB.
Windows::COLORREF PixelColour(uint32_t P) { return ((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16); }

int32_t ScaleOf(Windows::HDC DC) { return Windows::detail::PixelScaleForDC(DC); }

// A latched button's face: every other pixel in the highlight colour, on the device grid.
void DitherFace(Windows::HDC DC, const TRect& R) {
    // The start of each row is chosen so that X + Y is even: Left 3 in row 4 starts at 4, in row 5
    // at 3. The pattern hangs on the device and not on the rectangle, so dithered faces drawn at
    // different positions line up.
    const Windows::COLORREF Light = Windows::GetSysColor(Windows::COLOR_BTNHIGHLIGHT);
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        for (int32_t X = R.Left + ((R.Left + Y) & 1); X < R.Right; X += 2) Windows::SetPixel(DC, X, Y, Light);
}
}  // namespace

// Each pixel of the image becomes a Scale × Scale block; the transparent ones are left out.
// Without an image of its own a disabled glyph is embossed: its darker pixels in the shadow
// colour over the same in the highlight colour one block down and right.
void TButtonGlyph::DrawImage(Windows::HDC DC, TPoint At, TButtonState State, int32_t Scale) {
    // An empty glyph ends here, before any row of the bitmap is read.
    const TSize Size = ImageSize();
    if (Size.cx <= 0) return;
    // The strip holds the images for up, disabled, pressed and latched, in that order. A state
    // whose image is missing falls back to the first one.
    int Index = 0;
    if (State == bsDisabled && FNumGlyphs > 1) Index = 1;
    if (State == bsDown && FNumGlyphs > 2) Index = 2;
    if (State == bsExclusive && FNumGlyphs > 3) Index = 3;
    const bool Emboss = State == bsDisabled && Index == 0;
    const int32_t X0 = Index * Size.cx;
    // The bottom left pixel of the chosen image names its transparent colour, so each image of a
    // strip may use its own.
    const uint32_t Clear = FGlyph->ScanLine(Size.cy - 1)[X0];
    auto Block = [&](int32_t X, int32_t Y, Windows::COLORREF C) {
        // Each block ends where the next begins, and FillRect leaves out the right and bottom
        // edges, so the blocks join without gaps or overlap.
        const TRect B{At.X + X * Scale, At.Y + Y * Scale, At.X + (X + 1) * Scale, At.Y + (Y + 1) * Scale};
        const Windows::HBRUSH Brush = Windows::CreateSolidBrush(C);
        Windows::FillRect(DC, &B, Brush);
        Windows::DeleteObject(Brush);
    };
    // Embossing takes two passes over the whole image, highlight first and shadow second, so that
    // no highlight covers the shadow of a neighbouring pixel. An ordinary image needs only the
    // second.
    for (int Pass = Emboss ? 0 : 1; Pass < 2; ++Pass)
        for (int32_t Y = 0; Y < Size.cy; ++Y) {
            const uint32_t* Row = FGlyph->ScanLine(Y) + X0;
            for (int32_t X = 0; X < Size.cx; ++X) {
                if (Row[X] == Clear) continue;
                if (!Emboss) {
                    Block(X, Y, PixelColour(Row[X]));
                    continue;
                }
                const uint32_t P = Row[X];
                // Light means the three channels add up to 576 or more: white with 765 is dropped,
                // mid grey 0x808080 with 384 is drawn.
                if (((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) >= 0xC0 * 3) continue;  // light: gone
                if (Pass == 0)
                    Block(X + 1, Y + 1, Windows::GetSysColor(Windows::COLOR_BTNHIGHLIGHT));
                else
                    Block(X, Y, Windows::GetSysColor(Windows::COLOR_BTNSHADOW));
            }
        }
}

TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, int32_t Offset, const std::string& Caption,
                         TButtonState State, int32_t Scale) {
    const Windows::HDC DC = Canvas->Handle();
    // Selected before the measuring below, which uses the font of the DC.
    Windows::SelectObject(DC, Canvas->Font()->Handle());
    Windows::SetTextColor(DC, ColorToRGB(Canvas->Font()->Color()));
    // DT_CALCRECT draws nothing and only sets this rectangle to the caption's size, which the
    // placing needs.
    TRect Measured{0, 0, Client.Width(), 0};
    if (!Caption.empty())
        Windows::DrawTextA(DC, Caption.c_str(), int(Caption.size()), &Measured, Windows::DT_SINGLELINE | Windows::DT_CALCRECT);
    const TSize Image = ImageSize();
    const TSize Glyph{Image.cx * Scale, Image.cy * Scale};
    // An empty caption counts as 0 × 0, which makes PlaceAlong drop the spacing and centre the
    // glyph alone.
    const TSize Text{Caption.empty() ? 0 : Measured.Width(), Caption.empty() ? 0 : Measured.Height()};
    // Moves the whole room without resizing it, so glyph and caption shift together when a button
    // is pressed.
    const TRect Room{Client.Left + Offset, Client.Top + Offset, Client.Right + Offset, Client.Bottom + Offset};
    // Margin and Spacing are the control's pixels, scaled with its bounds.
    const TButtonPlacement P = PlaceButtonContents(Room, Glyph, Text, FLayout, FMargin, FSpacing);
    DrawImage(DC, P.GlyphPos, State, Scale);
    if (!Caption.empty())
        Windows::detail::DrawButtonCaption(DC, Caption, P.TextBounds, Windows::DT_SINGLELINE | Windows::DT_CENTER | Windows::DT_VCENTER,
                                           State != bsDisabled);
    return P.TextBounds;
}

// Classic: a raised bevel, sunken while pressed or latched (a latched one dithered); flat: a
// thin raised edge under the mouse, sunken while pressed or latched, nothing otherwise.
void TSpeedButton::Paint() {
    TCanvas* C = Canvas();
    const Windows::HDC DC = C->Handle();
    const int32_t Scale = ScaleOf(DC);
    TRect R = ClientRect();
    // Pressed and latched share the sunken bevel and the shifted contents; only the dither tells
    // them apart.
    const bool Sunk = FState == bsDown || FState == bsExclusive;
    if (!FFlat) {
        Windows::DrawFrameControl(DC, &R, Windows::DFC_BUTTON, Windows::DFCS_BUTTONPUSH | (Sunk ? Windows::DFCS_PUSHED : 0));
        if (FState == bsExclusive) {
            // Stays inside the bevel just drawn, by at least one pixel, so that the dither does
            // not paint over the edge.
            const int32_t In = std::max(1, Scale);
            DitherFace(DC, {R.Left + In, R.Top + In, R.Right - In, R.Bottom - In});
        }
    } else {
        if (!FTransparent) {
            // A transparent flat button skips this and lets the parent's background show.
            C->Brush()->SetColor(FColor);
            C->FillRect(R);
        }
        // Under the mouse a latched flat button drops the dither and keeps only its sunken edge.
        if (FState == bsExclusive && !FMouseInControl) DitherFace(DC, R);
        if (Sunk || (FMouseInControl && FEnabled)) {
            TRect E = R;
            Windows::DrawEdge(DC, &E, Sunk ? Windows::BDR_SUNKENOUTER : Windows::BDR_RAISEDINNER, Windows::BF_RECT);
        }
    }
    C->Font()->Assign(FFont);
    // Disabled is derived here and never stored in FState, so a latched button that is disabled
    // and enabled again still appears latched.
    const TButtonState Shown = FEnabled ? FState : bsDisabled;
    FGlyph.Draw(C, R, Sunk ? Scale : 0, Caption(), Shown, Scale);
}

// The default (or focused) button's dark frame, the bevel, glyph and caption, the focus.
void TBitBtn::CNDrawItem(TMessage& Message) {
    const auto* D = reinterpret_cast<const Windows::DRAWITEMSTRUCT*>(Message.LParam);
    // Set before the null test, so the message counts as handled even without a structure to draw
    // from.
    Message.Result = 1;
    if (!D) return;
    // Lets FCanvas draw on the DC of this message, so glyph and caption go where the frame and
    // bevel go.
    TCanvasPaintBinding Bind(FCanvas, D->hDC);
    const Windows::HDC DC = D->hDC;
    const int32_t Scale = ScaleOf(DC);
    const bool Pushed = D->itemState & Windows::ODS_SELECTED, Focus = D->itemState & Windows::ODS_FOCUS;
    TRect R = D->rcItem;
    // Draws Scale rings of one pixel, each inside the last. R shrinks along: at Scale 2, (0, 0,
    // 75, 25) ends as (2, 2, 73, 23), and the bevel, contents and focus rectangle all start from
    // there.
    if (FActive || Focus)
        for (int32_t I = 0; I < Scale; ++I) {
            Windows::FrameRect(DC, &R, Windows::GetSysColorBrush(Windows::COLOR_WINDOWFRAME));
            R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
        }
    TRect Face = R;
    Windows::DrawFrameControl(DC, &Face, Windows::DFC_BUTTON, Windows::DFCS_BUTTONPUSH | (Pushed ? Windows::DFCS_PUSHED : 0));
    FCanvas->Font()->Assign(FFont);
    // Never bsExclusive, as this button does not latch. A kind's glyph has two images, so the
    // pressed state shows its first one.
    const TButtonState State = !FEnabled ? bsDisabled : Pushed ? bsDown : bsUp;
    FGlyph.Draw(FCanvas, R, Pushed ? Scale : 0, Caption(), State, Scale);
    if (Focus) {
        // Keeps the focus rectangle clear of the bevel at every scale.
        const int32_t In = 3 * Scale;
        const TRect F{R.Left + In, R.Top + In, R.Right - In, R.Bottom - In};
        Windows::DrawFocusRect(DC, &F);
    }
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// Names in the order of the enumeration's values, which is how each is matched to its value.
const TEnumType<TButtonLayout> ButtonLayoutType{"TButtonLayout",
                                                {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
const TEnumType<TButtonStyle> ButtonStyleType{"TButtonStyle", {"bsAutoDetect", "bsWin31", "bsNew"}};
const TEnumType<TBitBtnKind> BitBtnKindType{
    "TBitBtnKind",
    {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"}};
// The same limits that SetNumGlyphs enforces.
const TIntegerType NumGlyphsType{"TNumGlyphs", 1, 4};

// GroupIndex stands before Down for a reason: SetDown turns true into false while the group is 0,
// so reading them the other way round would lose a latched state.
const TPublished<TSpeedButton> SpeedButtonProperties{
    DeclaredList,
    {
        {"Action", Inherited},
        {"Align", Inherited},
        {"AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp, false},
        {"Anchors", Inherited},
        {"Constraints", &TSpeedButton::Constraints, &TSpeedButton::SetConstraints},
        {"GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex, 0},
        {"Down", &TSpeedButton::Down, &TSpeedButton::SetDown, false},
        {"Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption, Stored(NotFromAction)},
        {"Enabled", Inherited},
        {"Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat, false},
        {"Font", Inherited},
        {"Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph},
        {"Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout, blGlyphLeft},
        {"Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin, -1},
        {"NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs, 1, &NumGlyphsType},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PopupMenu", &TSpeedButton::PopupMenu, &TSpeedButton::SetPopupMenu},
        {"ShowHint", Inherited},
        {"Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing, 4},
        {"Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent, true},
        {"Visible", Inherited},
        {"OnClick", Inherited},
        {"OnDblClick", Inherited},
        {"OnMouseDown", Inherited},
        {"OnMouseMove", Inherited},
        {"OnMouseUp", Inherited},
    }};

// The button's own list, then what the glyph brings; Caption, ModalResult and Glyph only where
// the kind does not give them.
const TPublished<TBitBtn> BitBtnProperties{
    {"Caption", Inherited, Stored([](TPersistent* P) {
         auto* B = static_cast<TBitBtn*>(P);
         // Written only when neither the kind nor an action supplies the caption, since either of
         // them would bring it back.
         return B->IsCustomCaption() && NotFromAction(B);
     })},
    {"ModalResult", Inherited, 0, Stored([](TPersistent* P) { return static_cast<TBitBtn*>(P)->IsCustomResult(); })},
    {"Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph, Stored([](TBitBtn* B) { return B->IsCustomGlyph(); })},
    {"Kind", &TBitBtn::Kind, &TBitBtn::SetKind, bkCustom},
    {"Layout", &TBitBtn::Layout, &TBitBtn::SetLayout, blGlyphLeft},
    {"Margin", &TBitBtn::Margin, &TBitBtn::SetMargin, -1},
    // 1 is left out only where a read leaves 1: a kind brings a glyph of its own count.
    {"NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs, NoDefault, &NumGlyphsType,
     Stored([](TBitBtn* B) { return B->NumGlyphs() != 1 || KindNumGlyphs(B->Kind()) != 1; })},
    {"Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing, 4},
    {"Style", &TBitBtn::Style, &TBitBtn::SetStyle, bsAutoDetect},
};

// Runs during static initialisation, so both classes can be found by name before any form is read.
const bool ClassesRegistered = [] {
    RegisterClass<TSpeedButton>("TSpeedButton");
    RegisterClass<TBitBtn>("TBitBtn");
    return true;
}();

}  // namespace
}  // namespace Vcl
