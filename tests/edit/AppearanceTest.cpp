/*
 * Checks the margin, corner and state-colour objects of an edit control without creating a window.
 * The class templates are instantiated with a probe as their owner; setters and Assign run against
 * it, and its counters show which notifications came back. The counters add up over a test, so an
 * expected number includes the calls made earlier in it. Two rules are told apart: margins and
 * corners notify when a value changes, while a colour asks for a repaint whenever its state is the
 * one on screen.
 */
#include <gtest/gtest.h>

#include "edit/EditAppearance.h"

namespace {

using namespace QIVEdit;

// Stands in for the owning control and counts what the objects ask of it.
struct TProbeEdit {
    bool FAutoSize = true;
    Vcl::TComponentState State;
    int AdjustHeights = 0, Regions = 0, WindowRgns = 0, Invalidates = 0;
    bool LastRedraw = false;
    // Address of the colour triple now on screen. It serves only as an identity, so null matches
    // no triple and nothing repaints.
    const void* Current = nullptr;

    bool AutoSize() const { return FAutoSize; }
    Vcl::TComponentState ComponentState() const { return State; }
    void AdjustHeight() { ++AdjustHeights; }
    void UpdateRegion(bool Redraw) {
        ++Regions;
        LastRedraw = Redraw;
    }
    void doSetWindowRgn() { ++WindowRgns; }
    void Invalidate() { ++Invalidates; }
    const void* CurrentState() const { return Current; }
};
// Same members but a distinct type: templates instantiated with it give classes unrelated to the
// TProbeEdit ones, which is what makes a source foreign.
struct TOtherEdit : TProbeEdit {};

using TMargins = TMarginsT<TProbeEdit>;
using TEditCorners = TEditCornersT<TProbeEdit>;
using TEditProperty = TEditPropertyT<TProbeEdit>;
using TEditProperties = TEditPropertiesT<TProbeEdit>;

TEST(Appearance, MarginsNotifyOnlyOnChangeAndFitTheHeightWhenAllowed) {
    TProbeEdit E;
    TMargins M(&E);
    EXPECT_EQ(M.Left() + M.Top() + M.Right() + M.Bottom(), 8);
    M.SetLeft(2);
    EXPECT_EQ(E.Regions, 0) << "an equal margin triggers nothing";
    M.SetLeft(5);
    EXPECT_EQ(E.AdjustHeights, 1);
    EXPECT_EQ(E.Regions, 1);
    EXPECT_TRUE(E.LastRedraw);

    E.State.Include(Vcl::csLoading);
    M.SetTop(0);
    EXPECT_EQ(E.AdjustHeights, 1) << "no height fitting while loading";
    EXPECT_EQ(E.Regions, 2);
    E.State.Exclude(Vcl::csLoading);
    E.FAutoSize = false;
    M.SetBottom(9);
    EXPECT_EQ(E.AdjustHeights, 1);

    TMargins Other(nullptr);
    Other.SetRight(7);  // no owner: nobody to notify
    M.Assign(&Other);   // an assignment notifies once, even for four values
    // One each for SetLeft(5), SetTop(0) and SetBottom(9), plus one for the assignment, although
    // that changes all four margins.
    EXPECT_EQ(E.Regions, 4);
    EXPECT_EQ(M.Right(), 7);
    EXPECT_EQ(M.Left(), 2);
}

TEST(Appearance, CornersGoThroughTheWindowRegion) {
    TProbeEdit E;
    TEditCorners C(&E);
    EXPECT_TRUE(C.TopLeft() && C.TopRight() && C.BottomLeft() && C.BottomRight());
    C.SetTopLeft(false);
    C.SetTopLeft(false);
    EXPECT_EQ(E.WindowRgns, 1);
    TEditCorners Square(nullptr);
    Square.SetBottomRight(false);
    C.Assign(&Square);
    // The assignment turns TopLeft back on and BottomRight off: two changes, one call.
    EXPECT_EQ(E.WindowRgns, 2);
    EXPECT_TRUE(C.TopLeft());
    EXPECT_FALSE(C.BottomRight());
}

TEST(Appearance, ForeignSourcesAreIgnoredExceptByTheColourTriple) {
    TProbeEdit E;
    TMargins M(&E);
    TEditCorners C(&E);
    TEditProperties P(&E);
    TEditProperty T(&E);
    C.Assign(&M);
    P.Assign(&M);
    M.Assign(nullptr);
    EXPECT_EQ(E.WindowRgns + E.Regions + E.Invalidates, 0);
    try {
        T.Assign(&M);
        FAIL() << "a triple must refuse a foreign source";
    } catch (const Vcl::EConvertError& X) {
        EXPECT_STREQ(X.what(), "Cannot assign a TMargins to a TEditProperty");
    }
    // The other unit's types are other types.
    TOtherEdit O;
    TMarginsT<TOtherEdit> Foreign(&O);
    Foreign.SetLeft(9);
    M.Assign(&Foreign);
    EXPECT_EQ(M.Left(), 2);
    // The temporary that owns the triple lives until the end of the full expression, so the
    // pointer stays valid during Assign.
    EXPECT_THROW(T.Assign(TEditPropertiesT<TOtherEdit>(&O).Focused()), Vcl::EConvertError);
}

TEST(Appearance, StateColoursRepaintOnlyWhenOnScreen) {
    TProbeEdit E;
    TEditProperties P(&E);
    struct Default {
        TEditProperty* T;
        Vcl::TColor Border, Color, Shadow;
    } Defaults[] = {
        {P.Disabled(), Vcl::clInactiveBorder, Vcl::clWindow, Vcl::clInactiveCaption},
        {P.Focused(), Vcl::cl3DLight, Vcl::clWindow, Vcl::cl3DDkShadow},
        {P.MouseAway(), Vcl::clHighlightText, Vcl::clWindow, Vcl::clBtnShadow},
        {P.MouseOver(), Vcl::clInactiveCaption, Vcl::clWindow, Vcl::clBtnShadow},
    };
    for (const Default& D : Defaults) {
        EXPECT_EQ(D.T->Border(), D.Border);
        EXPECT_EQ(D.T->Color(), D.Color);
        EXPECT_EQ(D.T->Shadow(), D.Shadow);
    }
    EXPECT_EQ(Vcl::clWindow, QIV_HOST_VERSION >= 7 ? Vcl::TColor(0xFF000005) : Vcl::TColor(0x80000005));

    E.Current = P.MouseAway();
    P.Focused()->SetBorder(Vcl::clRed);
    EXPECT_EQ(E.Invalidates, 0) << "a state not on screen repaints nothing";
    P.MouseAway()->SetColor(P.MouseAway()->Color());
    EXPECT_EQ(E.Invalidates, 1) << "an equal colour still repaints the state on screen";

    P.SetFocused(P.Focused());
    EXPECT_EQ(P.Focused()->Border(), Vcl::clRed);
    TProbeEdit E2;
    TEditProperties Q(&E2);
    TEditProperty* Held = P.Focused();
    // Copies the colours into the triple P already owns, so a pointer such as Held stays valid and
    // the red border gives way to Q's default.
    P.SetFocused(Q.Focused());
    EXPECT_EQ(P.Focused(), Held) << "the held triple is never replaced";
    EXPECT_EQ(P.Focused()->Border(), Vcl::cl3DLight);

    P.Assign(&Q);  // once per triple; only MouseAway is on screen
    EXPECT_EQ(E.Invalidates, 2);

    TEditProperty Lone(nullptr);
    // The OR is zero only if each of the three colours is zero, so one check covers them all.
    EXPECT_EQ(Lone.Border() | Lone.Color() | Lone.Shadow(), 0);
    Lone.SetShadow(Vcl::clRed);  // notifies nobody
}

}  // namespace
