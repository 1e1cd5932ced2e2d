// TListBox and TComboBox on a form, used as a person uses them (the input simulator and the
// application's loop): keys and clicks in tables, the events in order, Items mirrored into the
// native window, the paint at 96 and 192 pixels per inch, and a form file written back unchanged.
//
// Sections: fixture · list box: keys, mouse, multiple selection, items · combo box: keys, mouse,
// edit, events · painting · form files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/ListBox.h"
#include "tests/platform/vcl/LettersSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TPoint;
using Windows::TRect;
using Lines = std::vector<std::string>;

// ---- fixture ----
// The box font: every glyph but the space a box 7 wide and 10 high on an 8-pixel advance; rows
// are its 12 pixels high.
constexpr int32_t Row = 12;
// Mouse tests aim Bar / 2, 8 pixels, in from the client area's right edge to hit the middle of the
// bar; the tests at 192 expect twice this width.
constexpr int32_t Bar = 16;  // the scroll bar at 96 pixels per inch

// Tests hard-code positions in this list: the two B rows stand next to each other at 1 and 2, one
// row each starts with c, g and l (3, 7 and 9), and none starts with z. With ten rows and four
// showing, the highest TopIndex is 10 − 4 = 6. A row added, removed or moved changes expected
// numbers all over the tests below.
const Lines Fruit{"Apple", "Banana", "Blueberry", "Cherry", "Date", "Elder", "Fig", "Grape", "Kiwi", "Lime"};

// Holds one form and a log of events. MakeList and MakeCombo put controls on the form whose
// handlers append to Events, Show brings the form up and empties the log, and Keys and ClickAt
// then act as the user. Tests compare the whole log, so a missing, extra or misplaced event fails
// them.
class ListsTest : public VclFixture {
protected:
    // The base fixture comes first, then the font, then the form: the controls made later name
    // this font, and the pixel positions counted in Row rest on its height.
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("ListBoxes", 8, 10, 2);
        F.reset(MakeForm());
    }
    void TearDown() override {
        // The form goes here rather than with the fixture's members, so its windows and controls
        // are gone before the base class tears down what they run on.
        F.reset();
        VclFixture::TearDown();
    }

    // Four whole rows inside the client edge.
    TListBox* MakeList(const Lines& Items = Fruit, const std::string& Name = "List") {
        // The form owns the list and frees it in TearDown. A test that needs the name again within
        // a loop deletes the control itself.
        auto* L = new TListBox(F.get());
        // Controls on the form at the same time need different names, so a test that makes a
        // second list passes its own.
        L->SetName(Name);
        L->SetParent(F.get());
        L->Font()->SetName("ListBoxes");
        // 52 pixels high: the sunken edge takes 2 at the top and 2 at the bottom, which leaves a
        // client area of 48, exactly four rows of 12.
        L->SetBounds(10, 10, 120, 4 * Row + 4);
        for (const auto& S : Items) L->Items()->Add(S);
        // The handlers are set after the items are added, and they only record, so they cannot
        // change what a test observes.
        L->SetOnClick([this](TObject*) { Events.push_back("Click"); });
        L->SetOnDblClick([this](TObject*) { Events.push_back("DblClick"); });
        return L;
    }
    TComboBox* MakeCombo(TComboBoxStyle Style, const Lines& Items = Fruit, const std::string& Name = "Combo") {
        auto* C = new TComboBox(F.get());
        C->SetName(Name);
        C->SetParent(F.get());
        C->Font()->SetName("ListBoxes");
        C->SetStyle(Style);
        // The 0 stands for no particular height. A drop-down combo box takes its height from the
        // font, a row plus 8 pixels, here 20; the test of csSimple, which keeps the height it is
        // given, sets one afterwards.
        C->SetBounds(10, 80, 150, 0);
        // Fewer than the ten items of Fruit, so the open list shows five rows, 5 × 12 + 2 = 62
        // pixels with its frame, and has a scroll bar to test.
        C->SetDropDownCount(5);
        for (const auto& S : Items) C->Items()->Add(S);
        C->SetOnClick([this](TObject*) { Events.push_back("Click"); });
        // The text is read while the event runs, so the log also proves that Text already holds
        // the new value when OnChange is called.
        C->SetOnChange([this, C](TObject*) { Events.push_back("Change:" + C->Text()); });
        C->SetOnDropDown([this](TObject*) { Events.push_back("DropDown"); });
        C->SetOnCloseUp([this](TObject*) { Events.push_back("CloseUp"); });
        return C;
    }
    // Call this after the controls are set up: the log is emptied last, so events from showing the
    // form and moving the focus do not count. A test that expects an exact list of events relies
    // on that.
    void Show(TWinControl* Focus) {
        F->Show();
        Run();
        Focus->SetFocus();
        Run();
        Events.clear();
    }
    // Keys as written: a virtual-key code, or a character typed.
    struct TKey {
        // A non-zero VK decides: Keys then presses that key and ignores Ch. With VK 0, Ch is typed
        // as text.
        int VK = 0;
        char Ch = 0;
        // These go with VK only; a typed character is sent without them.
        bool Shift = false, Ctrl = false, Alt = false;
    };
    static TKey K(int VK, bool Shift = false, bool Ctrl = false) { return {VK, 0, Shift, Ctrl, false}; }
    static TKey AltK(int VK) { return {VK, 0, false, false, true}; }
    static TKey Ch(char C) { return {0, C}; }
    // The loop runs after each key, so a key's messages are handled and its events logged before
    // the next key goes down.
    static void Keys(const std::vector<TKey>& Ks) {
        for (const TKey& Key : Ks) {
            if (Key.VK)
                Windows::Testing::PressKey(Key.VK, Key.Shift, Key.Ctrl, Key.Alt);
            else
                Windows::Testing::TypeText(std::string(1, Key.Ch));
            Run();
        }
    }
    // X and Y are in the control's own client area and are turned into screen coordinates for the
    // simulator. The modifiers go down before the click and come up after it, so none stays
    // pressed for the next action.
    static void ClickAt(TControl* C, int32_t X, int32_t Y, bool Shift = false, bool Ctrl = false) {
        const TPoint P = C->ClientToScreen({X, Y});
        if (Shift) Windows::Testing::KeyDown(Windows::VK_SHIFT);
        if (Ctrl) Windows::Testing::KeyDown(Windows::VK_CONTROL);
        Windows::Testing::Click(P.X, P.Y);
        if (Ctrl) Windows::Testing::KeyUp(Windows::VK_CONTROL);
        if (Shift) Windows::Testing::KeyUp(Windows::VK_SHIFT);
        Run();
    }
    // Asks the native window, not Items, for the row, so that a comparison shows whether the two
    // agree.
    static std::string WindowRow(TWinControl* C, int I) {
        const auto N = Windows::SendMessage(C->Handle(), Windows::LB_GETTEXTLEN, WPARAM(I), 0);
        // LB_GETTEXTLEN leaves out the closing zero that LB_GETTEXT writes, hence one byte more:
        // "Fig" gives N = 3, a buffer of 4, and the resize below cuts it back to 3. An invalid row
        // gives LB_ERR, −1, which is clamped to 0 and ends as an empty string.
        std::string S(size_t(std::max<intptr_t>(N, 0)) + 1, '\0');
        Windows::SendMessage(C->Handle(), Windows::LB_GETTEXT, WPARAM(I), reinterpret_cast<intptr_t>(S.data()));
        S.resize(size_t(std::max<intptr_t>(N, 0)));
        return S;
    }
    static Lines WindowRows(TWinControl* C) {
        Lines R;
        // These are list box messages, so pass a list box. If the count fails with LB_ERR, −1, the
        // loop does not run and the result is empty.
        const auto N = Windows::SendMessage(C->Handle(), Windows::LB_GETCOUNT, 0, 0);
        for (int I = 0; I < N; ++I) R.push_back(WindowRow(C, I));
        return R;
    }
    using WPARAM = Windows::WPARAM;

    // Owns the form, and through it the controls that tests hold as plain pointers; those pointers
    // are dead once this is reset.
    std::unique_ptr<TForm> F;
    // What the handlers recorded, oldest first. Show empties it, and longer tests clear it between
    // steps.
    Lines Events;
    // Letters of pictures: the face (also the 3-D light and the track), the shadow, black (the
    // dark shadow, text), white (the window, the highlight and its text), the selection, and the
    // selection inverted by the focus rectangle's dots.
    const TInks Inks{{'.', clBtnFace}, {'s', clBtnShadow}, {'k', clBlack},
                     {'W', clWhite},   {'n', clHighlight}, {'x', TColor(0x7FFFFF)}};
};

// ---- list box: keys ----
TEST_F(ListsTest, ListBoxKeysMoveTheSelectionAndEachMoveClicks) {
    struct {
        const char* Name;
        std::vector<TKey> Keys;
        // Index is the chosen row (−1 for none), Top the first row showing, Clicks the number of
        // OnClick calls. A key that leaves the selection where it was adds no click. A page is
        // three rows, one less than the four showing: from 0, Page Down goes to 3, still in view
        // with Top 0, then to 6, which needs Top 3 so that rows 3 to 6 show.
        int Index, Top, Clicks;
    } Cases[] = {
        {"Down from none takes the first", {K(Windows::VK_DOWN)}, 0, 0, 1},
        {"Up from none takes the first too", {K(Windows::VK_UP)}, 0, 0, 1},
        {"Down twice", {K(Windows::VK_DOWN), K(Windows::VK_DOWN)}, 1, 0, 2},
        {"Right and Left step as Down and Up", {K(Windows::VK_RIGHT), K(Windows::VK_RIGHT), K(Windows::VK_LEFT)}, 0, 0, 3},
        {"Up at the first stays, silently", {K(Windows::VK_HOME), K(Windows::VK_UP)}, 0, 0, 1},
        {"End scrolls the last into view", {K(Windows::VK_END)}, 9, 6, 1},
        {"Down at the last stays", {K(Windows::VK_END), K(Windows::VK_DOWN)}, 9, 6, 1},
        {"Home after End", {K(Windows::VK_END), K(Windows::VK_HOME)}, 0, 0, 2},
        {"Page Down moves a page less a row", {K(Windows::VK_HOME), K(Windows::VK_NEXT)}, 3, 0, 2},
        {"Page Down twice scrolls", {K(Windows::VK_HOME), K(Windows::VK_NEXT), K(Windows::VK_NEXT)}, 6, 3, 3},
        {"Page Up from the last", {K(Windows::VK_END), K(Windows::VK_PRIOR)}, 6, 6, 2},
        {"a letter finds the first row it starts", {Ch('c')}, 3, 0, 1},
        {"capitals find alike", {Ch('C')}, 3, 0, 1},
        {"the same letter again steps on", {Ch('b'), Ch('b')}, 2, 0, 2},
        {"the same letter wraps round", {Ch('b'), Ch('b'), Ch('b')}, 1, 0, 3},
        {"letters in quick succession spell a prefix", {Ch('b'), Ch('l')}, 2, 0, 2},
        {"a letter no row starts with changes nothing", {Ch('z')}, -1, 0, 0},
        {"a letter far down scrolls", {Ch('l')}, 9, 6, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh list for each case, so no selection, scroll position or anchor is left over from
        // the one before.
        TListBox* L = MakeList();
        Show(L);
        Keys(C.Keys);
        EXPECT_EQ(L->ItemIndex(), C.Index);
        EXPECT_EQ(L->TopIndex(), C.Top);
        // The parentheses matter: they choose the constructor that makes Clicks copies of "Click",
        // and an empty list for 0.
        EXPECT_EQ(Events, Lines(size_t(C.Clicks), "Click"));
        delete L;
        Windows::Testing::AdvanceClock(2000);  // no type-ahead carries over
    }
}

TEST_F(ListsTest, SettingItemIndexSelectsWithoutAClick) {
    TListBox* L = MakeList();
    Show(L);
    L->SetItemIndex(8);
    EXPECT_EQ(L->ItemIndex(), 8);
    // Row 8 becomes the last of the four showing: 8 − 4 + 1 = 5.
    EXPECT_EQ(L->TopIndex(), 5) << "the row is scrolled into view";
    L->SetItemIndex(42);
    EXPECT_EQ(L->ItemIndex(), -1) << "out of range selects nothing";
    // Covers both calls above: neither the valid nor the invalid index set by code raises OnClick.
    EXPECT_TRUE(Events.empty());
}

// ---- list box: mouse ----
TEST_F(ListsTest, ListBoxMouse) {
    TListBox* L = MakeList();
    Show(L);
    // The client area includes the scroll bar here, so Right lies inside it, in the middle of the
    // bar, while X is over the rows.
    const int32_t X = 20, Right = L->ClientWidth() - Bar / 2;
    // 2 × 12 + 3 = 27, three pixels into the third row. The same offset of 3 is used below to stay
    // clear of the border between two rows.
    ClickAt(L, X, 2 * Row + 3);
    EXPECT_EQ(L->ItemIndex(), 2);
    EXPECT_EQ(Events, Lines({"Click"}));
    ClickAt(L, X, 2 * Row + 3);
    EXPECT_EQ(Events, Lines({"Click"})) << "the same row again is no change";
    const TPoint P = L->ClientToScreen({X, Row + 3});
    Windows::Testing::DoubleClick(P.X, P.Y);
    Run();
    EXPECT_EQ(L->ItemIndex(), 1);
    // The first press of the double click moves the selection from row 2 to 1 and gives the second
    // Click; the second press finds the row already chosen and adds only DblClick.
    EXPECT_EQ(Events, Lines({"Click", "Click", "DblClick"}));

    // The scroll bar: arrows by a row, the track by a page; the selection stays.
    ClickAt(L, Right, L->ClientHeight() - 3);
    EXPECT_EQ(L->TopIndex(), 1);
    ClickAt(L, Right, 3);
    EXPECT_EQ(L->TopIndex(), 0);
    // 48 − 16 − 3 = 29 lies just above the lower arrow. With the thumb at the top of the track
    // this is below the thumb, so it counts as a page down: three rows.
    ClickAt(L, Right, L->ClientHeight() - Bar - 3);
    EXPECT_EQ(L->TopIndex(), 3);
    EXPECT_EQ(L->ItemIndex(), 1);
    // The thumb dragged to the bottom shows the last rows; the wheel scrolls three rows a notch.
    // The track is 48 − 2 × 16 = 16 pixels; the thumb, at least half a bar (8), sits 3/6 of the
    // way down the remaining 8: rows 20 to 27.
    const TPoint Thumb = L->ClientToScreen({Right, Bar + 4 + 4});
    Windows::Testing::MoveMouse(Thumb.X, Thumb.Y);
    Windows::Testing::MouseDown();
    // The drag goes a whole client height down, far past the end of the track, so the thumb must
    // stop at its limit: TopIndex 10 − 4 = 6.
    Windows::Testing::MoveMouse(Thumb.X, Thumb.Y + L->ClientHeight());
    Windows::Testing::MouseUp();
    Run();
    EXPECT_EQ(L->TopIndex(), 6);
    // 120 is one notch away from the user, so the list goes up three rows, 6 to 3. The message is
    // sent, not posted, so the result can be read at once without Run.
    Windows::SendMessage(L->Handle(), Windows::WM_MOUSEWHEEL, Windows::MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(L->TopIndex(), 3);
    // Two notches towards the user ask for six rows, 3 + 6 = 9, which is cut to the last page.
    Windows::SendMessage(L->Handle(), Windows::WM_MOUSEWHEEL, Windows::MAKEWPARAM(0, -240), 0);
    EXPECT_EQ(L->TopIndex(), 6) << "no further than the last page";
    L->SetTopIndex(3);
    EXPECT_EQ(L->ItemIndex(), 1) << "scrolling leaves the selection";
    // Positions count from the top of the client area, so with TopIndex 3 a point in the first
    // visible row is item 3.
    EXPECT_EQ(L->ItemAtPos({X, 3}, true), 3);
    EXPECT_EQ(L->ItemAtPos({X, L->ClientHeight() + 40}, true), -1);
    // Row 4 is the second one showing: (4 − 3) × 12 = 12.
    EXPECT_EQ(L->ItemRect(4).Top, Row);
    // A click below the last row selects nothing.
    TListBox* Short = MakeList({"one", "two"}, "Short");
    // The first list covers x from 10 to 130; the second moves to the right of it so that the
    // click cannot land on the wrong one.
    Short->SetLeft(150);
    Run();
    Events.clear();
    // Two rows end at 24 and the client area at 48, so 39 is inside the list but below its rows.
    ClickAt(Short, X, 3 * Row + 3);
    EXPECT_EQ(Short->ItemIndex(), -1);
    EXPECT_TRUE(Events.empty());
}

// ---- list box: multiple selection ----
TEST_F(ListsTest, ExtendedSelectionTakesShiftAndCtrl) {
    TListBox* L = MakeList();
    L->SetMultiSelect(true);
    Show(L);
    ClickAt(L, 20, 1 * Row + 3);
    // The plain click before set the anchor at 1; Shift selects everything from there to 3.
    ClickAt(L, 20, 3 * Row + 3, true);
    EXPECT_EQ(L->SelCount(), 3);
    EXPECT_TRUE(L->Selected(1) && L->Selected(2) && L->Selected(3));
    // Ctrl takes out row 2 and leaves 1 and 3. It also moves the caret and the anchor to row 2,
    // which the Shift+Down below starts from.
    ClickAt(L, 20, 2 * Row + 3, false, true);
    EXPECT_FALSE(L->Selected(2)) << "Ctrl+click toggles one row";
    EXPECT_EQ(L->SelCount(), 2);
    EXPECT_EQ(L->ItemIndex(), 2) << "ItemIndex is the caret row";
    Keys({K(Windows::VK_DOWN, true)});
    EXPECT_EQ(L->SelCount(), 2) << "Shift+Down: from the anchor (2) to 3";
    // The count alone would not show the change: it was 2 before as well, with rows 1 and 3.
    EXPECT_TRUE(L->Selected(3) && L->Selected(2));
    Keys({K(Windows::VK_DOWN)});
    EXPECT_EQ(L->SelCount(), 1);
    EXPECT_TRUE(L->Selected(4));
    // Three clicks and two keys, one Click for each, whether it selected, extended or toggled.
    EXPECT_EQ(Events, Lines(5, "Click"));

    L->SelectAll();
    EXPECT_EQ(L->SelCount(), 10);
    // The native window holds the selection and is destroyed here, so the control must save all
    // ten flags and put them into the new window.
    L->RecreateWnd();
    EXPECT_EQ(L->SelCount(), 10) << "the selection outlives the window";
    L->ClearSelection();
    EXPECT_EQ(L->SelCount(), 0);
    // Ten rows are numbered 0 to 9, so 10 is the first index out of range. Asking for a row that
    // does not exist throws, while ItemIndex quietly takes such a value as no selection.
    EXPECT_THROW(L->Selected(10), EListError);
    try {
        L->SetSelected(-1, true);
    } catch (const EListError& E) {
        EXPECT_STREQ(E.what(), "List index out of bounds (-1)");
    }
}

TEST_F(ListsTest, MultipleSelectionWithoutExtendedTogglesEachRow) {
    TListBox* L = MakeList();
    // ExtendedSelect counts only together with MultiSelect; off, clicks without modifiers add and
    // remove rows one at a time.
    L->SetExtendedSelect(false);
    L->SetMultiSelect(true);
    Show(L);
    ClickAt(L, 20, 3);
    ClickAt(L, 20, 2 * Row + 3);
    EXPECT_EQ(L->SelCount(), 2);
    ClickAt(L, 20, 3);
    EXPECT_FALSE(L->Selected(0));
    Keys({K(Windows::VK_DOWN), K(Windows::VK_SPACE)});
    EXPECT_TRUE(L->Selected(1)) << "Down moves the caret only, Space toggles";
    // Rows 1 and 2. Row 0 was switched off by the second click, which left the caret there, so
    // Down took it to 1 and Space added that row to the 2 chosen before.
    EXPECT_EQ(L->SelCount(), 2);
}

// ---- list box: items ----
TEST_F(ListsTest, ItemsShowInTheWindowAndTheSelectionMovesWithItsRow) {
    TListBox* L = MakeList({"b", "d"});
    Show(L);
    L->SetItemIndex(1);
    L->Items()->Insert(0, "a");
    // Compared with the native window's rows: the insertion was made in Items after the window
    // existed, so it has to be passed on to it.
    EXPECT_EQ(WindowRows(L), Lines({"a", "b", "d"}));
    EXPECT_EQ(L->ItemIndex(), 2) << "still d";
    L->Items()->SetStrings(1, "B");
    // Removing a row above the selection moves the index down, 2 to 1, with the selection still on
    // "d".
    L->Items()->Delete(0);
    EXPECT_EQ(WindowRows(L), Lines({"B", "d"}));
    EXPECT_EQ(L->ItemIndex(), 1);
    L->Items()->Delete(1);
    EXPECT_EQ(L->ItemIndex(), -1) << "the selected row went";
    // One item per line; the newline at the end adds no empty fourth item.
    L->Items()->SetText("x\ny\nz\n");
    EXPECT_EQ(WindowRows(L), Lines({"x", "y", "z"}));
    L->Clear();
    EXPECT_EQ(WindowRows(L), Lines());
}

TEST_F(ListsTest, SortedKeepsItemsInCaseBlindOrder) {
    TListBox* L = MakeList({"pear", "Apple", "fig"});
    EXPECT_EQ(L->Items()->List(), Lines({"pear", "Apple", "fig"}));
    // Turning Sorted on orders the items already there, not just later ones.
    L->SetSorted(true);
    EXPECT_EQ(L->Items()->List(), Lines({"Apple", "fig", "pear"}));
    // Add returns the place the sorting gave the item, not the end of the list: between Apple and
    // fig is 1. No window exists yet; the two calls after Show check the same with one.
    EXPECT_EQ(L->Items()->Add("banana"), 1);
    Show(L);
    // Last of five, index 4. An order that told capitals from small letters would put it before
    // "banana".
    EXPECT_EQ(L->Items()->Add("Zucchini"), 4);
    EXPECT_EQ(L->Items()->Add("apple"), 1) << "after its equal";
    EXPECT_EQ(WindowRows(L), Lines({"Apple", "apple", "banana", "fig", "pear", "Zucchini"}));
    // Turning Sorted off leaves the order as it is; from here Add appends, so "aardvark" lands
    // behind the six items, at index 6.
    L->SetSorted(false);
    L->Items()->Add("aardvark");
    EXPECT_EQ(L->Items()->Strings(6), "aardvark");
}

TEST_F(ListsTest, TheListKeepsItsStateWithoutAWindow) {
    TListBox* L = MakeList();
    L->SetItemIndex(3);
    // Rows 2 to 5 will show, which includes the chosen row 3, so creating the window has no reason
    // to scroll and both values can be checked.
    L->SetTopIndex(2);
    EXPECT_EQ(L->ItemIndex(), 3);
    Show(L);
    EXPECT_EQ(L->ItemIndex(), 3);
    EXPECT_EQ(L->TopIndex(), 2);
    L->SetItemIndex(5);
    L->RecreateWnd();
    EXPECT_EQ(L->ItemIndex(), 5);
}

// ---- combo box: keys ----
TEST_F(ListsTest, DropDownListKeys) {
    struct {
        const char* Name;
        std::vector<TKey> Keys;
        // The item chosen, −1 for none. It also gives the expected Text below: the item's own
        // string, or empty. Opening the list with F4 or Alt+Down chooses nothing.
        int Index;
        bool Dropped;
        // The whole log in order. A choice gives Click, then Change with the new text; CloseUp
        // comes after them when Enter closes the list.
        Lines Events;
    } Cases[] = {
        {"Down chooses the first", {K(Windows::VK_DOWN)}, 0, false, {"Click", "Change:Apple"}},
        {"End the last", {K(Windows::VK_END)}, 9, false, {"Click", "Change:Lime"}},
        {"Up at the first is no change", {K(Windows::VK_HOME), K(Windows::VK_UP)}, 0, false, {"Click", "Change:Apple"}},
        {"a letter", {Ch('g')}, 7, false, {"Click", "Change:Grape"}},
        {"F4 opens", {K(Windows::VK_F4)}, -1, true, {"DropDown"}},
        {"F4 again closes", {K(Windows::VK_F4), K(Windows::VK_F4)}, -1, false, {"DropDown", "CloseUp"}},
        {"Alt+Down opens", {AltK(Windows::VK_DOWN)}, -1, true, {"DropDown"}},
        {"Alt+Up closes",
         {AltK(Windows::VK_DOWN), AltK(Windows::VK_UP)},
         -1,
         false,
         {"DropDown", "CloseUp"}},
        {"keys in the open list choose at once",
         {K(Windows::VK_F4), K(Windows::VK_DOWN), K(Windows::VK_DOWN)},
         1,
         true,
         {"DropDown", "Click", "Change:Apple", "Click", "Change:Banana"}},
        {"Enter closes with the row",
         {K(Windows::VK_F4), K(Windows::VK_DOWN), K(Windows::VK_RETURN)},
         0,
         false,
         {"DropDown", "Click", "Change:Apple", "CloseUp"}},
        {"Esc closes",
         {K(Windows::VK_F4), K(Windows::VK_ESCAPE)},
         -1,
         false,
         {"DropDown", "CloseUp"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboBox* Combo = MakeCombo(csDropDownList);
        Show(Combo);
        Keys(C.Keys);
        EXPECT_EQ(Combo->ItemIndex(), C.Index);
        EXPECT_EQ(Combo->DroppedDown(), C.Dropped);
        EXPECT_EQ(Combo->Text(), C.Index >= 0 ? Fruit[size_t(C.Index)] : "");
        EXPECT_EQ(Events, C.Events);
        // Some cases end with the list still open, so this also destroys a combo box in that
        // state.
        delete Combo;
        Windows::Testing::AdvanceClock(2000);
    }
}

// A default button's part: it takes Enter when the form offers it as a dialog key.
class TDefaultProbe : public TProbe {
public:
    using TProbe::TProbe;
    int Pressed = 0;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_DIALOGKEY && Message.WParam == uintptr_t(Windows::VK_RETURN)) {
            ++Pressed;
            // A non-zero result tells the form that the key is taken, so it looks no further.
            // Other messages go on to TProbe.
            Message.Result = 1;
            return;
        }
        TProbe::WndProc(Message);
    }
};

TEST_F(ListsTest, EnterClosesTheOpenListBeforeTheFormsDefaultButtonSeesIt) {
    // Both styles are tried because the keys arrive differently: in csDropDown the focus is in the
    // edit inside the combo box, in csDropDownList there is no edit.
    for (TComboBoxStyle Style : {csDropDownList, csDropDown}) {
        SCOPED_TRACE(Style);
        auto* Default = new TDefaultProbe(F.get(), F.get(), "Default", nullptr, {200, 150, 260, 170});
        TComboBox* C = MakeCombo(Style);
        Show(C);
        Keys({K(Windows::VK_F4), K(Windows::VK_DOWN), K(Windows::VK_RETURN)});
        EXPECT_FALSE(C->DroppedDown());
        EXPECT_EQ(C->ItemIndex(), 0);
        EXPECT_EQ(Default->Pressed, 0) << "the open list took Enter";
        Keys({K(Windows::VK_RETURN)});
        EXPECT_EQ(Default->Pressed, 1) << "closed, Enter is the form's";
        // Both controls go before the next style is tried, so their names are free again and one
        // probe is on the form at a time.
        delete C;
        delete Default;
    }
}

TEST_F(ListsTest, OnSelectTakesTheChoiceInsteadOfOnChange) {
    TComboBox* C = MakeCombo(csDropDownList);
    // The OnChange from MakeCombo is still set, so the log without a "Change:" entry shows that
    // OnSelect replaces it rather than running beside it.
    C->SetOnSelect([this, C](TObject*) { Events.push_back("Select:" + C->Text()); });
    Show(C);
    Keys({K(Windows::VK_DOWN)});
    EXPECT_EQ(Events, Lines({"Click", "Select:Apple"}));
}

// ---- combo box: mouse ----
TEST_F(ListsTest, ComboBoxMouseOpensChoosesAndCloses) {
    TComboBox* C = MakeCombo(csDropDownList);
    Show(C);
    ClickAt(C, 20, C->Height() / 2);
    // Stops the test here if the list is closed, since the positions below are measured on the
    // open list.
    ASSERT_TRUE(C->DroppedDown());
    TRect Drop{};
    Windows::SendMessage(C->Handle(), Windows::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<intptr_t>(&Drop));
    TRect Box{};
    Windows::GetWindowRect(C->Handle(), &Box);
    EXPECT_EQ(Drop.Bottom - Box.Bottom, 5 * Row + 2) << "DropDownCount rows and the frame";
    // Over the third row of the list, then a click there.
    const TPoint Third{Box.Left + 20, Box.Bottom + 1 + 2 * Row + 4};
    // Third lies one pixel of frame, two rows and 4 pixels below the box, which puts it in row 2,
    // Blueberry.
    Windows::Testing::MoveMouse(Third.X, Third.Y);
    Run();
    EXPECT_EQ(C->ItemIndex(), -1) << "hovering chooses nothing yet";
    Windows::Testing::Click(Third.X, Third.Y);
    Run();
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->ItemIndex(), 2);
    EXPECT_EQ(Events, Lines({"DropDown", "Click", "Change:Blueberry", "CloseUp"}));

    // Pressed on the box, dragged to a row and let go there: that row.
    Events.clear();
    const TPoint Down = C->ClientToScreen({20, C->Height() / 2});
    Windows::Testing::MoveMouse(Down.X, Down.Y);
    Windows::Testing::MouseDown();
    // Lets the press open the list before the mouse moves on, so that the drag arrives over a list
    // that is there.
    Run();
    // One row below Third is row 3, Cherry. The button comes up there without a second press.
    Windows::Testing::MoveMouse(Third.X, Third.Y + Row);
    Windows::Testing::MouseUp();
    Run();
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->ItemIndex(), 3);
    EXPECT_EQ(Events, Lines({"DropDown", "Click", "Change:Cherry", "CloseUp"}));

    // Open again: the list's own scroll bar scrolls it and the list stays open; a row then
    // chosen is the row shown there.
    Events.clear();
    ClickAt(C, 20, C->Height() / 2);
    const int32_t BarX = Box.Right - 1 - Bar / 2;
    // BarX and this height are the middle of the lower arrow, each one pixel of frame and half a
    // bar in from the list's corner. The click scrolls by one row, so Banana is then the first one
    // showing.
    Windows::Testing::Click(BarX, Drop.Bottom - 1 - Bar / 2);
    Run();
    EXPECT_TRUE(C->DroppedDown());
    Windows::Testing::Click(Box.Left + 20, Box.Bottom + 1 + Row / 2);
    Run();
    EXPECT_EQ(C->ItemIndex(), 1) << "the first row shown after scrolling by one";
    EXPECT_EQ(Events, Lines({"DropDown", "Click", "Change:Banana", "CloseUp"}));

    // Open again, hover elsewhere, and click outside: no choice.
    Events.clear();
    ClickAt(C, 20, C->Height() / 2);
    Windows::Testing::MoveMouse(Third.X, Third.Y + 2 * Row);
    Run();
    // The combo box covers x from 10 to 160 and starts at y 80, so this point is on the bare form.
    ClickAt(F.get(), 250, 20);
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_EQ(Events, Lines({"DropDown", "CloseUp"}));
}

// ---- combo box: edit ----
TEST_F(ListsTest, DropDownEditsItsTextAndArrowsChoose) {
    TComboBox* C = MakeCombo(csDropDown);
    C->SetText("Kumquat");
    Show(C);
    EXPECT_NE(C->EditHandle(), nullptr);
    EXPECT_TRUE(C->Focused());
    EXPECT_EQ(C->SelLength(), 7) << "the focus selects the whole text";
    C->SetAutoComplete(false);
    // Typing replaces the selected "Kumquat" with the first letter, so the log has "P" and not the
    // old text with a P added.
    Type("Pl");
    EXPECT_EQ(C->Text(), "Pl");
    EXPECT_EQ(Events, Lines({"Change:P", "Change:Pl"}));
    Events.clear();
    C->SetText("Plum");
    C->SetText("Pl");
    EXPECT_TRUE(Events.empty()) << "setting Text is no change the user made";
    // "Pl" matches no item and nothing is chosen, so Down starts from none and takes the first.
    Keys({K(Windows::VK_DOWN)});
    EXPECT_EQ(C->Text(), "Apple");
    EXPECT_EQ(C->ItemIndex(), 0);
    EXPECT_EQ(Events, Lines({"Click", "Change:Apple"}));
    // The wheel over the edit turns the choice: a notch down, the next item.
    Windows::SendMessage(C->EditHandle(), Windows::WM_MOUSEWHEEL, Windows::MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(C->Text(), "Banana");
    Windows::SendMessage(C->EditHandle(), Windows::WM_MOUSEWHEEL, Windows::MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(C->Text(), "Apple");
    // The edit's keys are the combo box's: OnKeyDown sees them first and may take them.
    C->SetOnKeyDown([this](TObject*, uint16_t& Key, TShiftState) {
        Events.push_back("KeyDown:" + std::to_string(Key));
        // Setting Key to 0 takes the key away from the control. The x passes here, is logged as
        // 88, and is stopped by OnKeyPress instead.
        if (Key == Windows::VK_DOWN) Key = 0;
    });
    C->SetOnKeyPress([](TObject*, uint32_t& Key) {
        if (Key == 'x') Key = 0;
    });
    Events.clear();
    Keys({K(Windows::VK_DOWN), Ch('x')});
    EXPECT_EQ(C->ItemIndex(), 0) << "OnKeyDown took the Down";
    EXPECT_EQ(C->Text(), "Apple") << "OnKeyPress took the x";
    // 40 is VK_DOWN and 88 the key code of X, which is the capital letter's code even when a small
    // x is typed.
    EXPECT_EQ(Events, Lines({"KeyDown:40", "KeyDown:88"}));
    // Without this the handler would go on swallowing the arrow and logging keys in the steps
    // below.
    C->SetOnKeyDown(nullptr);
    C->SetOnKeyPress(nullptr);
    C->SetItemIndex(3);
    EXPECT_EQ(C->Text(), "Cherry");
    // Opened, the list shows the row the typed text begins; Enter takes it, Esc does not.
    for (int Key : {Windows::VK_ESCAPE, Windows::VK_RETURN}) {
        // Setting this text leaves ItemIndex at 3, from the call above. Escape must run first in
        // this loop: it expects that 3 unchanged, while Enter moves the index to 7.
        C->SetText("gr");
        Keys({K(Windows::VK_F4)});
        Keys({K(Key)});
        EXPECT_EQ(C->Text(), Key == Windows::VK_RETURN ? "Grape" : "gr");
        EXPECT_EQ(C->ItemIndex(), Key == Windows::VK_RETURN ? 7 : 3);
    }
    C->SetMaxLength(3);
    C->SetText("");
    Type("Quince");
    EXPECT_EQ(C->Text(), "Qui");
    C->SetCharCase(ecUpperCase);
    C->SetText("");
    // CharCase gives the combo box a new native window, so the focus is set again before typing.
    C->SetFocus();
    Type("zq");
    EXPECT_EQ(C->Text(), "ZQ") << "the edit takes CharCase";
    EXPECT_EQ(C->MaxLength(), 3) << "and keeps MaxLength through the new window";
    EXPECT_THROW(C->SetMaxLength(-1), EInvalidOperation);
}

TEST_F(ListsTest, AutoCompleteGoesOnWithTheFirstItemTheTextBegins) {
    struct {
        const char* Name;
        const char* Typed;
        const char* Text;
        // The caret's place after typing and the length of the completed part, which is selected.
        // For "c" the rest "herry" is added: start 1, length 5. The selection lets the next letter
        // replace the completion, which is how "ban" gets through "b" and "ba" to "banana" with 3
        // and 3.
        int SelStart, SelLength;
    } Cases[] = {
        {"one letter", "c", "cherry", 1, 5},
        {"the typed case stays", "bLu", "bLueberry", 3, 6},
        {"the first of several", "b", "banana", 1, 5},
        {"typing over the rest", "ban", "banana", 3, 3},
        {"no item begins so", "bx", "bx", 2, 0},
        {"a whole item", "fig", "fig", 3, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboBox* Combo = MakeCombo(csDropDown);
        Show(Combo);
        Type(C.Typed);
        EXPECT_EQ(Combo->Text(), C.Text);
        EXPECT_EQ(Combo->SelStart(), C.SelStart);
        EXPECT_EQ(Combo->SelLength(), C.SelLength);
        // Backspace takes the completion away, not what was typed.
        Press(Windows::VK_BACK);
        // With a completion, Backspace deletes the selected rest, so "cherry" goes back to "c" and
        // is not completed again. Without one it deletes the last letter typed: "bx" becomes "b"
        // and "fig" becomes "fi".
        EXPECT_EQ(Combo->Text(), C.SelLength ? std::string(C.Typed) : std::string(C.Typed).substr(0, strlen(C.Typed) - 1));
        delete Combo;
    }
}

TEST_F(ListsTest, SimpleShowsItsListUnderTheEditAllTheTime) {
    auto* Other = new TEdit(F.get());
    Other->SetName("Other");
    Other->SetParent(F.get());
    Other->SetBounds(180, 10, 100, 21);
    TComboBox* C = MakeCombo(csSimple);
    const int32_t Field = Row + 8;  // the edit's part, as high as a drop-down combo box
    // 20 for the edit, 48 for four rows and 2 for the list's frame, 70 pixels in all.
    C->SetHeight(Field + 4 * Row + 2);
    EXPECT_EQ(C->Height(), Field + 4 * Row + 2) << "the height given, not the font's";
    // The focus starts in the other edit, so the click below has to bring it over.
    Show(Other);
    // A click on the list's second row: chosen, shown in the edit, and the focus comes along.
    ClickAt(C, 20, Field + 1 + Row + 4);
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_EQ(C->Text(), "Banana");
    EXPECT_EQ(F->ActiveControl(), C);
    EXPECT_TRUE(C->Focused());
    Keys({K(Windows::VK_DOWN), K(Windows::VK_F4)});
    EXPECT_EQ(C->Text(), "Blueberry");
    EXPECT_FALSE(C->DroppedDown()) << "there is nothing to open";
    // F4 left no DropDown in the log either.
    EXPECT_EQ(Events, Lines({"Click", "Change:Banana", "Click", "Change:Blueberry"}));
    const Windows::TScreenImage Img = Windows::CaptureScreen();
    // Row 2 of the list, at x 110: past "Blueberry", nine letters of 8 pixels, and short of the
    // scroll bar, so the pixel is plain background.
    const TPoint Hi = C->ClientToScreen({110, Field + 1 + 2 * Row + 6});  // right of the text
    EXPECT_EQ(Img.At(Hi.X, Hi.Y), Argb(clHighlight)) << "the chosen row shows in the list";
}

TEST_F(ListsTest, TheComboBoxIsOneStopInTheTabOrder) {
    auto* Before = new TEdit(F.get());
    Before->SetName("Before");
    Before->SetParent(F.get());
    Before->SetBounds(10, 10, 100, 21);
    TComboBox* C = MakeCombo(csDropDown);
    auto* After = new TEdit(F.get());
    After->SetName("After");
    After->SetParent(F.get());
    After->SetBounds(10, 150, 100, 21);
    Show(Before);
    Keys({K(Windows::VK_TAB)});
    EXPECT_EQ(F->ActiveControl(), C);
    EXPECT_TRUE(C->Focused());
    // The combo box contains a window of its own for the edit; one Tab must leave both, not go
    // from one to the other.
    Keys({K(Windows::VK_TAB)});
    EXPECT_EQ(F->ActiveControl(), After);
    // A click into the edit brings the focus back to the combo box; one on its button opens the
    // list too.
    ClickAt(C, 20, C->Height() / 2);
    EXPECT_EQ(F->ActiveControl(), C);
    // Moves the focus away to After, so the click on the button has something to bring back.
    Keys({K(Windows::VK_TAB)});
    ClickAt(C, C->Width() - 8, C->Height() / 2);
    EXPECT_EQ(F->ActiveControl(), C);
    EXPECT_TRUE(C->DroppedDown());
}

TEST_F(ListsTest, DropDownListTextChoosesItsItem) {
    TComboBox* C = MakeCombo(csDropDownList);
    // No window exists yet, so the control finds the item by itself. The match ignores case, and
    // Text then gives the item's spelling. The last lines repeat the search with a window.
    C->SetText("cherry");
    EXPECT_EQ(C->ItemIndex(), 3);
    EXPECT_EQ(C->Text(), "Cherry");
    C->SetText("none such");
    EXPECT_EQ(C->ItemIndex(), -1);
    Show(C);
    C->SetText("Date");
    EXPECT_EQ(C->ItemIndex(), 4);
}

TEST_F(ListsTest, OnDropDownMayFillTheList) {
    TComboBox* C = MakeCombo(csDropDownList, {});
    C->SetOnDropDown([C](TObject*) {
        // Fills the list once; without the test, each opening would add the three items again.
        if (C->Items()->Count() == 0)
            for (const char* S : {"one", "two", "three"}) C->Items()->Add(S);
    });
    Show(C);
    Keys({K(Windows::VK_F4), K(Windows::VK_DOWN), K(Windows::VK_DOWN), K(Windows::VK_RETURN)});
    EXPECT_EQ(C->Text(), "two");
    TRect Drop{}, Box{};
    Windows::SendMessage(C->Handle(), Windows::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<intptr_t>(&Drop));
    Windows::GetWindowRect(C->Handle(), &Box);
    // Three rows, less than the DropDownCount of 5. The handler must therefore run before the list
    // is sized, or the height would be that of an empty list.
    EXPECT_EQ(Drop.Bottom - Box.Bottom, 3 * Row + 2);
}

// ---- painting ----
// A list of three rows, the second selected, with the focus; and one that scrolls.
TEST_F(ListsTest, TheListPaintsRowsSelectionFocusAndScrollBar) {
    TListBox* L = MakeList({"one", "two", "three"});
    TListBox* Long = MakeList(Fruit, "Long");
    Long->SetLeft(150);
    L->SetItemIndex(1);
    Show(L);
    // One picture serves all the checks below, so both lists are compared at the same moment.
    const Windows::TScreenImage Img = Windows::CaptureScreen();
    auto At = [&](TControl* C, int32_t X, int32_t Y) {
        const TPoint P = C->ClientToScreen({X, Y});
        return Img.At(P.X, P.Y);
    };
    EXPECT_EQ(At(L, 60, Row + 6), Argb(clHighlight)) << "the selected row";
    EXPECT_EQ(At(L, 60, 6), Argb(clWindow));
    EXPECT_EQ(At(L, 60, 3 * Row + 6), Argb(clWindow)) << "below the rows";
    // The text starts 2 pixels into the row, so x 3 and y 3 are inside the first glyph, which the
    // box font fills completely.
    EXPECT_EQ(At(L, 2 + 1, 3), Argb(clWindowText)) << "the first glyph's box";
    EXPECT_NE(At(L, 0, Row), At(L, 1, Row)) << "the focus rectangle's dots";
    EXPECT_EQ(At(L, L->ClientWidth() - 1, 6), Argb(clWindow)) << "no scroll bar";
    // The long list: a scroll bar in the button face, its thumb at the top.
    EXPECT_EQ(At(Long, Long->ClientWidth() - Bar / 2, Bar + 4), Argb(clBtnFace));
    EXPECT_EQ(At(Long, Long->ClientWidth() - Bar - 1, 6), Argb(clWindow));
    // Two pixels above the lower arrow: the thumb is at the top, so the bare track shows here.
    EXPECT_EQ(At(Long, Long->ClientWidth() - Bar / 2, Long->ClientHeight() - Bar - 2), Argb(clScrollBar));
}

// A list box of three one-letter rows, two of them showing, the second chosen and focused: its
// sunken edge, the rows, the focus rectangle's dots (inverting what is under them) and the scroll
// bar's two arrows, the track too short for a thumb.
TEST_F(ListsTest, AListBoxPicture) {
    TListBox* L = MakeList({"a", "b", "c"});
    // 30 × 28 less the 2-pixel edge on each side leaves 26 × 24: ten columns for the rows, sixteen
    // for the bar, and two rows of 12. Two arrow buttons of 16 do not fit into 24, so each is 12
    // high.
    L->SetBounds(4, 4, 30, 2 * Row + 4);
    Show(L);
    L->SetItemIndex(1);
    // Paints at once, so the picture below shows the new selection although the loop is not run in
    // between.
    F->Repaint();
    // One string per pixel row and one letter per pixel. The dots invert every other pixel along
    // the focus rectangle: the selection colour turns into x, and the white top of the glyph into
    // k, which is why the selected row begins with x, n and then kWkWkWk.
    const TLetters Want{
        "sssssssssssssssssssssssssssssW",
        "skkkkkkkkkkkkkkkkkkkkkkkkkkk.W",
        "skWWkkkkkkkWWWWWWWWWWWWWWWWk.W",
        "skWWkkkkkkkWW.............sk.W",
        "skWWkkkkkkkWW.............sk.W",
        "skWWkkkkkkkWW.............sk.W",
        "skWWkkkkkkkWW......k......sk.W",
        "skWWkkkkkkkWW.....kkk.....sk.W",
        "skWWkkkkkkkWW....kkkkk....sk.W",
        "skWWkkkkkkkWW.............sk.W",
        "skWWkkkkkkkWW.............sk.W",
        "skWWkkkkkkkWW.............sk.W",
        "skWWWWWWWWWWWssssssssssssssk.W",
        "skWWWWWWWWWWkkkkkkkkkkkkkkkk.W",
        "skxnkWkWkWknWWWWWWWWWWWWWWWk.W",
        "sknnWWWWWWWxW.............sk.W",
        "skxnWWWWWWWnW.............sk.W",
        "sknnWWWWWWWxW.............sk.W",
        "skxnWWWWWWWnW....kkkkk....sk.W",
        "sknnWWWWWWWxW.....kkk.....sk.W",
        "skxnWWWWWWWnW......k......sk.W",
        "sknnWWWWWWWxW.............sk.W",
        "skxnWWWWWWWnW.............sk.W",
        "sknnWWWWWWWxW.............sk.W",
        "skxnnnnnnnnnWssssssssssssssk.W",
        "sknxnxnxnxnxkkkkkkkkkkkkkkkk.W",
        "s............................W",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    };
    EXPECT_EQ(CaptureLetters(F.get(), {4, 4, 34, 4 + 2 * Row + 4}, Inks), Want);
    SaveFormPng(F.get(), "list_picture_96");
}

// At 192 pixels per inch the bar is 32 pixels wide, its arrow buttons 32 high with arrows twice
// the size; the rows keep the (fixed) box font's height.
TEST_F(ListsTest, TheScrollBarAt192) {
    TScreenAt Screen(192);
    TListBox* L = MakeList();
    // The client area is 56 × 72: 24 columns for the rows and 32 for the bar, which starts at
    // picture column 2 + 24 = 26. Two buttons of 32 leave 8 pixels of track.
    L->SetBounds(4, 4, 60, 6 * Row + 4);
    Show(L);
    F->Repaint();
    const TLetters P = CaptureLetters(F.get(), {4, 4, 64, 4 + 6 * Row + 4}, Inks);
    // The checks below index rows and columns directly, so a picture of another size has to stop
    // the test here.
    ASSERT_EQ(P.size(), size_t(6 * Row + 4));
    // Columns 26 to 57: the up button's light edges, its face, its shadow, its dark edge; then the
    // list's own sunken edge.
    EXPECT_EQ(P[4].substr(26), "WW" + std::string(26, '.') + "sskk" + ".W");
    EXPECT_EQ(P[3].substr(24, 2), "kW") << "the bar starts 32 pixels from the edge";
    // The client area starts at picture row 2, so a button 32 high ends at row 33 with its dark
    // edge.
    EXPECT_EQ(P[33].substr(26, 32), std::string(32, 'k')) << "the up button is 32 high";
    EXPECT_EQ(P[6 * Row + 1].substr(26, 32), std::string(32, 'k')) << "and the down button ends at the bottom";
    TLetters Face;  // inside the up button's bevel
    // Rows 4 to 29 and columns 28 to 53, a square of 26 without the bevel. The bevel is partly
    // black too and would otherwise stretch the box found for the arrow.
    for (int Y = 4; Y < 30; ++Y) Face.push_back(P[size_t(Y)].substr(28, 26));
    const TRect Arrow = InkBox(Face, 'k');
    EXPECT_GT(Arrow.Width(), 9) << "the arrow grew with the button (5 wide at 96)";
    // Left plus Right is 26 when the margins on both sides of the 26 columns are equal; one pixel
    // either way is allowed.
    EXPECT_NEAR(Arrow.Left + Arrow.Right, 26, 1) << "centred";
    SaveFormPng(F.get(), "list_picture_192");
}

// Color and Font.Color reach the native windows (the list, the combo box's field and edit, the
// open list); a disabled control greys its text.
TEST_F(ListsTest, ColorsAndTheDisabledLook) {
    TListBox* L = MakeList({"one", "two"});
    L->SetColor(clInfoBk);
    L->Font()->SetColor(clRed);
    TListBox* Off = MakeList({"one", "two"}, "Off");
    Off->SetLeft(150);
    Off->SetEnabled(false);
    TComboBox* Edit = MakeCombo(csDropDown);
    Edit->SetColor(clInfoBk);
    Edit->SetText("abc");
    TComboBox* List = MakeCombo(csDropDownList, Fruit, "List2");
    List->SetTop(110);
    List->SetColor(clInfoBk);
    List->SetItemIndex(0);
    TComboBox* Grey = MakeCombo(csDropDownList, Fruit, "Grey");
    Grey->SetTop(140);
    Grey->SetItemIndex(0);
    Grey->SetEnabled(false);
    Show(L);
    Windows::TScreenImage Img = Windows::CaptureScreen();
    auto At = [&](TControl* C, int32_t X, int32_t Y) {
        const TPoint P = C->ClientToScreen({X, Y});
        return Img.At(P.X, P.Y);
    };
    // The second row is used because it is not chosen, and x 80 because it is past the text, so
    // the control's own colour shows.
    EXPECT_EQ(At(L, 80, Row + 6), Argb(clInfoBk));
    EXPECT_EQ(At(L, 3, Row + 3), Argb(clRed)) << "a glyph of the unselected row";
    EXPECT_EQ(At(Off, 3, 3), Argb(clGrayText));
    EXPECT_EQ(At(Edit, 100, Edit->Height() / 2), Argb(clInfoBk)) << "the edit's background";
    EXPECT_EQ(At(List, 100, List->Height() / 2), Argb(clInfoBk)) << "the field behind the chosen text";
    EXPECT_EQ(At(Grey, 100, Grey->Height() / 2), Argb(clBtnFace));
    EXPECT_EQ(At(Grey, 5, Grey->Height() / 2), Argb(clGrayText)) << "the first glyph, greyed";
    // The open list in the combo box's colours.
    List->SetFocus();
    Keys({K(Windows::VK_F4)});
    // Img is a copy of the screen from before, so the open list needs a new one.
    Img = Windows::CaptureScreen();
    TRect Box{};
    Windows::GetWindowRect(List->Handle(), &Box);
    // Half-way down the second row. The first is the chosen one and would show the highlight
    // instead.
    EXPECT_EQ(Img.At(Box.Left + 100, Box.Bottom + 1 + Row + Row / 2), Argb(clInfoBk));
    Keys({K(Windows::VK_ESCAPE)});
}

// The same form read at 96 pixels per inch and shown at 96 and at 192: the rows, the scroll bar
// and the combo box's button scale with it.
TEST_F(ListsTest, PaintScalesWithTheScreen) {
    // No font is named, so the controls use the form's and grow with it, unlike the fixed box font
    // of the other tests. Six items in 60 pixels make sure that the list has a scroll bar to
    // measure.
    const std::string Form =
        "object Form1: TForm\n"
        "  Left = 100\n"
        "  Top = 100\n"
        "  Width = 300\n"
        "  Height = 200\n"
        "  PixelsPerInch = 96\n"
        "  object List: TListBox\n"
        "    Left = 8\n"
        "    Top = 8\n"
        "    Width = 120\n"
        "    Height = 60\n"
        "    Items.Strings = (\n"
        "      'one'\n"
        "      'two'\n"
        "      'three'\n"
        "      'four'\n"
        "      'five'\n"
        "      'six')\n"
        "  end\n"
        "  object Combo: TComboBox\n"
        "    Left = 140\n"
        "    Top = 8\n"
        "    Width = 120\n"
        "    Height = 21\n"
        "    Style = csDropDownList\n"
        "    ItemIndex = 1\n"
        "    Items.Strings = (\n"
        "      'one'\n"
        "      'two')\n"
        "  end\n"
        "end\n";
    struct TSeen {
        int32_t RowHeight, BarWidth, ButtonWidth, ComboHeight;
    };
    // Reads the form, shows it and measures it in pixels at the given resolution. Root is declared
    // after Screen and so is destroyed first, while that resolution still holds.
    auto Measure = [&](int32_t Dpi) {
        TScreenAt Screen(Dpi);
        std::unique_ptr<TComponent> Root(CreateComponentFromText(Form));
        auto* Fm = dynamic_cast<TForm*>(Root.get());
        auto* L = dynamic_cast<TListBox*>(Root->FindComponent("List"));
        auto* C = dynamic_cast<TComboBox*>(Root->FindComponent("Combo"));
        Fm->Show();
        Run();
        const Windows::TScreenImage Img = Windows::CaptureScreen();
        auto Px = [&](TControl* Ctl, int32_t X, int32_t Y) {
            const TPoint P = Ctl->ClientToScreen({X, Y});
            return Img.At(P.X, P.Y);
        };
        TSeen S{};
        S.RowHeight = int32_t(Windows::SendMessage(L->Handle(), Windows::LB_GETITEMHEIGHT, 0, 0));
        // The bar: track-coloured columns from the right edge, just above the lower arrow (the thumb
        // is at the top).
        const int32_t Y = L->ClientHeight() - Bar * Dpi / 96 - 2;
        // Counts columns leftwards from the right edge until the colour is no longer the track's.
        // The limit on the width ends the loop even if it never changes.
        while (S.BarWidth < L->ClientWidth() && Px(L, L->ClientWidth() - 1 - S.BarWidth, Y) == Argb(clScrollBar))
            ++S.BarWidth;
        // The combo box's button: its bottom edge (dark, the bottom-left corner too) along the
        // field's last row, inside the combo box's 2-pixel sunken edge.
        const int32_t By = C->Height() - 3;
        // Counts as above, but up to the first pixel in the window colour, where the field begins.
        // The button has several colours along this row, so the loop looks for its end, not for
        // one colour.
        while (S.ButtonWidth < C->Width() - 4 && Px(C, C->Width() - 3 - S.ButtonWidth, By) != Argb(clWindow))
            ++S.ButtonWidth;
        S.ComboHeight = C->Height();
        if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
            // The smaller screen is for the saved picture only: the measurements come from Img,
            // taken before, and the next call finds 1280 × 1024 again.
            Windows::SetScreenSize(420, 330);
            Windows::SaveScreenshot((std::filesystem::path(Dir) / ("lists_" + std::to_string(Dpi) + ".png")).string());
            Windows::SetScreenSize(1280, 1024);
        }
        return S;
    };
    const TSeen At96 = Measure(96);
    const TSeen At192 = Measure(192);
    EXPECT_EQ(At96.BarWidth, Bar);
    EXPECT_EQ(At192.BarWidth, 2 * Bar);
    EXPECT_EQ(At96.ButtonWidth, Bar);
    EXPECT_EQ(At192.ButtonWidth, 2 * Bar);
    // Font heights are rounded to whole pixels at each resolution, so the row need not be exactly
    // twice as high.
    EXPECT_NEAR(At192.RowHeight, 2 * At96.RowHeight, 2) << "the font scaled with the form";
    EXPECT_GT(At192.RowHeight, At96.RowHeight);
    EXPECT_EQ(At96.ComboHeight, At96.RowHeight + 8) << "a row and the field's frame";
    EXPECT_EQ(At192.ComboHeight, At192.RowHeight + 8);
}

// ---- form files ----
TEST_F(ListsTest, AFormOfListsIsWrittenBackUnchanged) {
    // Opened as binary so that line ends arrive as they are; the text is compared in full with
    // what the form writes.
    std::ifstream In(std::filesystem::path(QIV_FORMS_DIR) / "list-controls.txt", std::ios::binary);
    ASSERT_TRUE(In) << "list-controls.txt";
    std::stringstream Text;
    Text << In.rdbuf();
    // Gives the event names in the form file something to bind to: each name gets a handler that
    // logs that name.
    TMethodTable Methods;
    for (const char* M : {"PickedClick", "KindChange", "TownDropDown"})
        Methods.Add<TNotifyEvent>(M, [this, M](TObject*) { Events.push_back(M); });
    std::unique_ptr<TComponent> Root(CreateComponentFromText(Text.str(), nullptr, &Methods));
    ASSERT_NE(Root, nullptr);
    auto* L = dynamic_cast<TListBox*>(Root->FindComponent("Fruit"));
    auto* Sorted = dynamic_cast<TListBox*>(Root->FindComponent("Picked"));
    auto* Kind = dynamic_cast<TComboBox*>(Root->FindComponent("Kind"));
    auto* Town = dynamic_cast<TComboBox*>(Root->FindComponent("Town"));
    ASSERT_TRUE(L && Sorted && Kind && Town);
    EXPECT_EQ(L->Items()->Count(), 3);
    EXPECT_TRUE(L->MultiSelect());
    EXPECT_FALSE(L->ExtendedSelect());
    EXPECT_TRUE(Sorted->Sorted());
    EXPECT_EQ(Kind->Style(), csDropDownList);
    EXPECT_EQ(Kind->ItemIndex(), 1) << "ItemIndex came before Items";
    EXPECT_EQ(Kind->Text(), "Pear");
    EXPECT_EQ(Kind->DropDownCount(), 12);
    EXPECT_EQ(Town->Text(), "Zürich") << "the edit keeps the text the file gave";
    EXPECT_EQ(Town->ItemIndex(), 0);
    EXPECT_EQ(Town->MaxLength(), 40);
    auto* Size = dynamic_cast<TComboBox*>(Root->FindComponent("Size"));
    ASSERT_TRUE(Size);
    EXPECT_EQ(Size->Height(), 80) << "a simple combo box keeps its height";
    // Written before any window exists, so this compares what the controls themselves hold with
    // the file.
    EXPECT_EQ(WriteComponentText(Root.get()), Text.str());
    // Shown, the windows hold the same and each control writes the same.
    std::vector<std::string> Before;
    // The casts give the elements one type, which the braces of a range-for need. The order, L,
    // Sorted, Kind, Town, is the one Before is indexed by below.
    for (TComponent* C : {static_cast<TComponent*>(L), static_cast<TComponent*>(Sorted), static_cast<TComponent*>(Kind),
                          static_cast<TComponent*>(Town)})
        Before.push_back(WriteComponentText(C));
    dynamic_cast<TForm*>(Root.get())->Show();
    Run();
    EXPECT_EQ(WindowRows(Sorted), Sorted->Items()->List());
    EXPECT_EQ(Town->Text(), "Zürich");
    EXPECT_EQ(Kind->Text(), "Pear");
    // Now the values may come from the native windows, and the text must not differ from the one
    // written without them.
    EXPECT_EQ(WriteComponentText(L), Before[0]);
    EXPECT_EQ(WriteComponentText(Sorted), Before[1]);
    EXPECT_EQ(WriteComponentText(Kind), Before[2]);
    EXPECT_EQ(WriteComponentText(Town), Before[3]);
    // The handlers the file named are the ones that run.
    Town->SetDroppedDown(true);
    Town->SetDroppedDown(false);
    // The log has not been cleared since the form was read, so this also shows that loading and
    // showing it called neither PickedClick nor KindChange.
    EXPECT_EQ(Events, Lines({"TownDropDown"}));
}

}  // namespace
