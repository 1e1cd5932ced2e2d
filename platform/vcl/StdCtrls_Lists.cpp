// The list controls: TCustomListControl (items mirrored to the window), TCustomListBox and
// TCustomComboBox over the native list box and combo box.
//
// Sections: items · TCustomListControl · TCustomListBox · TCustomComboBox · published properties.
#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Edit_p.h"
#include "platform/win/ListBox_p.h"

namespace Vcl {

using Windows::HWND;
using Windows::LPARAM;
using Windows::WPARAM;

namespace {
// The order of a sorted list: case-blind, as the platform's list controls sort.
bool LessText(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return std::tolower(static_cast<unsigned char>(X)) < std::tolower(static_cast<unsigned char>(Y));
    });
}
}  // namespace

// ---- items ----
class TCustomListControlItems : public TStrings {
    VCL_CLASS(TCustomListControlItems)
public:
    explicit TCustomListControlItems(TCustomListControl* AOwner) : FOwner(AOwner) {}

    int Add(const std::string& S) override {
        if (!FOwner->Sorted()) return TStrings::Add(S);
        const auto& L = List();
        const int Index = int(std::upper_bound(L.begin(), L.end(), S, LessText) - L.begin());
        Insert(Index, S);
        return Index;
    }

protected:
    void Changed() override {
        if (FSorting) return;
        if (FOwner->Sorted() && !std::is_sorted(List().begin(), List().end(), LessText)) {
            std::vector<std::string> L = List();
            std::stable_sort(L.begin(), L.end(), LessText);
            FSorting = true;
            SetList(L);
            FSorting = false;
        }
        FOwner->Changed();
    }

private:
    TCustomListControl* FOwner;
    bool FSorting = false;
};

// ---- TCustomListControl ----
TCustomListControl::TCustomListControl(TComponent* AOwner)
    : TWinControl(AOwner), FItems(new TCustomListControlItems(this)) {
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

TCustomListControl::~TCustomListControl() {
    DestroyHandle();
    if (FBrush) Windows::DeleteObject(FBrush);
    delete FItems;
}

TStrings* TCustomListControl::Items() const { return FItems; }

void TCustomListControl::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TCustomListControl::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    if (Value) FItems->SetList(FItems->List());  // sorts them
}

void TCustomListControl::Changed() {
    FDirty = true;
    if (FHandle) Windows::InvalidateRect(FHandle, nullptr, Windows::FALSE);
    ItemsChanged();
}

// Every message finds the window showing the items.
void TCustomListControl::WndProc(TMessage& Message) {
    if (FDirty && FHandle && !FSyncing) SyncItems();
    TWinControl::WndProc(Message);
}

// The rows that differ between what the window shows and Items, between their common start and
// end, are replaced: adding, removing or changing one item costs a row or two, and the selection
// moves with the rows that stay.
void TCustomListControl::SyncItems() {
    if (!FHandle || !FDirty || FSyncing) return;
    FSyncing = true;
    FDirty = false;
    try {
        const std::vector<std::string>& Want = FItems->List();
        const size_t Common = std::min(Want.size(), FShown.size());
        size_t Head = 0;
        while (Head < Common && Want[Head] == FShown[Head]) ++Head;
        size_t Tail = 0;
        while (Tail < Common - Head && Want[Want.size() - 1 - Tail] == FShown[FShown.size() - 1 - Tail]) ++Tail;
        if (Head == 0 && Tail == 0 && !FShown.empty()) {
            Windows::SendMessage(FHandle, ResetMessage(), 0, 0);
            FShown.clear();
        }
        const size_t Gone = FShown.size() - Head - Tail, Come = Want.size() - Head - Tail;
        for (size_t I = 0; I < Gone; ++I) Windows::SendMessage(FHandle, DeleteMessage(), WPARAM(Head), 0);
        FShown.erase(FShown.begin() + ptrdiff_t(Head), FShown.begin() + ptrdiff_t(Head + Gone));
        for (size_t I = Head; I < Head + Come; ++I)
            Windows::SendMessage(FHandle, InsertMessage(), WPARAM(I), reinterpret_cast<LPARAM>(Want[I].c_str()));
        FShown.insert(FShown.begin() + ptrdiff_t(Head), Want.begin() + ptrdiff_t(Head),
                      Want.begin() + ptrdiff_t(Head + Come));
    } catch (...) {
        FSyncing = false;
        throw;
    }
    FSyncing = false;
}

void TCustomListControl::CreateWnd() {
    TWinControl::CreateWnd();
    FShown.clear();
    FDirty = true;
    SyncItems();
    if (!Loading()) Windows::SendMessage(FHandle, SetCurSelMessage(), WPARAM(intptr_t(FItemIndex)), 0);
}

void TCustomListControl::DestroyWnd() {
    if (FHandle && !Loading()) FItemIndex = ItemIndex();
    FShown.clear();
    TWinControl::DestroyWnd();
}

void TCustomListControl::Loaded() {
    TWinControl::Loaded();
    SetItemIndex(FItemIndex);
}

int32_t TCustomListControl::ItemIndex() {
    if (!FHandle) return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItemIndex : -1;
    SyncItems();
    return int32_t(Windows::SendMessage(FHandle, GetCurSelMessage(), 0, 0));
}

void TCustomListControl::SetItemIndex(int32_t Value) {
    if (Loading()) {
        FItemIndex = Value;
        return;
    }
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
    if (!FHandle) return;
    SyncItems();
    Windows::SendMessage(FHandle, SetCurSelMessage(), WPARAM(intptr_t(FItemIndex)), 0);
}

void TCustomListControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_COMMAND: CNCommand(Message); break;
        case CN_CTLCOLOREDIT:
        case CN_CTLCOLORSTATIC:
        case CN_CTLCOLORLISTBOX: CNCtlColor(Message); break;
        default: TWinControl::Dispatch(Message); break;
    }
}

// The rows in Font.Color on Color.
void TCustomListControl::CNCtlColor(TMessage& Message) {
    const auto DC = reinterpret_cast<Windows::HDC>(Message.WParam);
    Windows::SetTextColor(DC, ColorToRGB(FFont->Color()));
    const Windows::COLORREF C = ColorToRGB(FColor);
    Windows::SetBkColor(DC, C);
    if (!FBrush || C != FBrushColor) {
        if (FBrush) Windows::DeleteObject(FBrush);
        FBrush = Windows::CreateSolidBrush(C);
        FBrushColor = C;
    }
    Message.Result = reinterpret_cast<intptr_t>(FBrush);
}

// ---- TCustomListBox ----
TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomListControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 121;
    FHeight = 97;
}

TCustomListBox::~TCustomListBox() { DestroyHandle(); }

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Windows::detail::RegisterListBoxClass();
    CreateSubClass(Params, Windows::detail::ListBoxClassName);
    Params.Style |= Windows::LBS_NOTIFY | Windows::LBS_HASSTRINGS;
    if (!FIntegralHeight) Params.Style |= Windows::LBS_NOINTEGRALHEIGHT;
    if (FMultiSelect) Params.Style |= FExtendedSelect ? Windows::LBS_EXTENDEDSEL : Windows::LBS_MULTIPLESEL;
    AddBorderStyle(Params, FBorderStyle);
}

// The selection a window had comes back with the next.
void TCustomListBox::CreateWnd() {
    TCustomListControl::CreateWnd();
    if (FMultiSelect)
        for (size_t I = 0; I < FSelected.size() && int(I) < Items()->Count(); ++I)
            if (FSelected[I]) Windows::SendMessage(FHandle, Windows::LB_SETSEL, 1, LPARAM(I));
    Windows::SendMessage(FHandle, Windows::LB_SETTOPINDEX, WPARAM(FTopIndex), 0);
}

void TCustomListBox::DestroyWnd() {
    if (FHandle) {
        SyncItems();
        FSelected.assign(size_t(Items()->Count()), false);
        if (FMultiSelect)
            for (int I = 0; I < Items()->Count(); ++I) FSelected[size_t(I)] = Selected(I);
        FTopIndex = TopIndex();
    }
    TCustomListControl::DestroyWnd();
}

void TCustomListBox::ItemsChanged() {
    if (!FHandle) FSelected.resize(size_t(Items()->Count()), false);
}

int32_t TCustomListBox::ItemIndex() {
    if (FMultiSelect && FHandle) {
        SyncItems();
        return int32_t(Windows::SendMessage(FHandle, Windows::LB_GETCARETINDEX, 0, 0));
    }
    return TCustomListControl::ItemIndex();
}

// In a multiple selection the index is the caret row, which this selects too.
void TCustomListBox::SetItemIndex(int32_t Value) {
    if (!FMultiSelect || Loading() || !FHandle) return TCustomListControl::SetItemIndex(Value);
    SyncItems();
    FItemIndex = Value;
    if (Value < 0 || Value >= Items()->Count()) return;
    Windows::SendMessage(FHandle, Windows::LB_SETSEL, 1, Value);
    Windows::SendMessage(FHandle, Windows::LB_SETCARETINDEX, WPARAM(Value), 0);
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    FMultiSelect = Value;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
    if (FExtendedSelect == Value) return;
    FExtendedSelect = Value;
    RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomListBox::CheckIndex(int32_t Index) {
    if (Index < 0 || Index >= Items()->Count()) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
}

bool TCustomListBox::Selected(int32_t Index) {
    CheckIndex(Index);
    if (!FHandle) return FMultiSelect ? Index < int32_t(FSelected.size()) && FSelected[size_t(Index)] : Index == ItemIndex();
    SyncItems();
    return Windows::SendMessage(FHandle, Windows::LB_GETSEL, WPARAM(Index), 0) > 0;
}

void TCustomListBox::SetSelected(int32_t Index, bool Value) {
    CheckIndex(Index);
    if (!FMultiSelect) {
        if (Value)
            SetItemIndex(Index);
        else if (ItemIndex() == Index)
            SetItemIndex(-1);
        return;
    }
    if (!FHandle) {
        FSelected.resize(size_t(Items()->Count()), false);
        FSelected[size_t(Index)] = Value;
        return;
    }
    SyncItems();
    Windows::SendMessage(FHandle, Windows::LB_SETSEL, Value, Index);
}

int32_t TCustomListBox::SelCount() {
    if (!FMultiSelect) return ItemIndex() >= 0 ? 1 : 0;
    if (!FHandle) return int32_t(std::count(FSelected.begin(), FSelected.end(), true));
    SyncItems();
    return int32_t(Windows::SendMessage(FHandle, Windows::LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::ClearSelection() {
    if (!FMultiSelect) return SetItemIndex(-1);
    if (!FHandle) return FSelected.assign(FSelected.size(), false);
    Windows::SendMessage(Handle(), Windows::LB_SETSEL, 0, -1);
}

void TCustomListBox::SelectAll() {
    if (!FMultiSelect) return;
    if (!FHandle) return FSelected.assign(size_t(Items()->Count()), true);
    Windows::SendMessage(Handle(), Windows::LB_SETSEL, 1, -1);
}

int32_t TCustomListBox::TopIndex() {
    if (!FHandle) return FTopIndex;
    SyncItems();
    return int32_t(Windows::SendMessage(FHandle, Windows::LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int32_t Value) {
    FTopIndex = std::max(Value, 0);
    if (!FHandle) return;
    SyncItems();
    Windows::SendMessage(FHandle, Windows::LB_SETTOPINDEX, WPARAM(FTopIndex), 0);
}

int32_t TCustomListBox::ItemAtPos(const Windows::TPoint& Pos, bool Existing) {
    const auto R = Windows::SendMessage(Handle(), Windows::LB_ITEMFROMPOINT, 0, Windows::MAKELPARAM(Pos.X, Pos.Y));
    const int32_t Row = Windows::LOWORD(uintptr_t(R));
    if (Windows::HIWORD(uintptr_t(R)) == 0) return Row;
    if (Existing || Items()->Count() == 0) return -1;
    // Below the last row: the index a new row would get.
    return Pos.Y >= 0 && Row == Items()->Count() - 1 ? Items()->Count() : Row;
}

Windows::TRect TCustomListBox::ItemRect(int32_t Index) {
    Windows::TRect R{};
    Windows::SendMessage(Handle(), Windows::LB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R));
    return R;
}

void TCustomListBox::CNCommand(TMessage& Message) {
    switch (Windows::HIWORD(Message.WParam)) {
        case Windows::LBN_SELCHANGE: Click(); break;
        case Windows::LBN_DBLCLK: DblClick(); break;
        default: break;
    }
}

// ---- TCustomComboBox ----
namespace {
struct TEditSubclass {
    TCustomComboBox* Combo;
    Windows::WNDPROC Proc;  // the edit's procedure under this one
};
std::unordered_map<HWND, TEditSubclass>& EditSubclasses() {
    static auto* M = new std::unordered_map<HWND, TEditSubclass>;
    return *M;
}
}  // namespace

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomListControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 145;
    FHeight = 25;
    AdjustHeight();
}

TCustomComboBox::~TCustomComboBox() { DestroyHandle(); }

void TCustomComboBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Windows::detail::RegisterComboBoxClass();
    CreateSubClass(Params, Windows::detail::ComboBoxClassName);
    Params.Style |= Windows::CBS_HASSTRINGS | Windows::CBS_AUTOHSCROLL;
    Params.Style |= FStyle == csSimple ? Windows::CBS_SIMPLE : HasEdit() ? Windows::CBS_DROPDOWN : Windows::CBS_DROPDOWNLIST;
}

// The text read from a form file or set without a window goes into the edit.
void TCustomComboBox::CreateWnd() {
    const std::string Was = FText;
    TCustomListControl::CreateWnd();
    Windows::SendMessage(FHandle, Windows::CB_SETMINVISIBLE, WPARAM(std::max(FDropDownCount, 1)), 0);
    if (const HWND Edit = EditHandle()) {
        Windows::SendMessage(Edit, Windows::EM_LIMITTEXT, WPARAM(FMaxLength), 0);
        const auto Style = Windows::DWORD(Windows::GetWindowLong(Edit, Windows::GWL_STYLE));
        const Windows::DWORD Case = FCharCase == ecUpperCase   ? Windows::ES_UPPERCASE
                                    : FCharCase == ecLowerCase ? Windows::ES_LOWERCASE
                                                               : 0;
        Windows::SetWindowLong(Edit, Windows::GWL_STYLE, Windows::LONG(Style | Case));
        Windows::SendMessage(Edit, Windows::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Was.c_str()));
        const auto Own = reinterpret_cast<Windows::WNDPROC>(
            Windows::SetWindowLongPtr(Edit, Windows::GWLP_WNDPROC, reinterpret_cast<intptr_t>(&EditWndProc)));
        EditSubclasses()[Edit] = {this, Own};
    }
}

Windows::LRESULT TCustomComboBox::EditWndProc(HWND Wnd, Windows::UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto It = EditSubclasses().find(Wnd);
    if (It == EditSubclasses().end()) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    const TEditSubclass S = It->second;
    if (Msg == Windows::WM_NCDESTROY) EditSubclasses().erase(It);
    TMessage M{Msg, WParam, LParam, 0};
    try {
        bool Taken = false;
        switch (Msg) {
            case Windows::WM_KEYDOWN:
            case Windows::WM_SYSKEYDOWN: Taken = S.Combo->DoKeyDown(M); break;
            case Windows::WM_KEYUP:
            case Windows::WM_SYSKEYUP: Taken = S.Combo->DoKeyUp(M); break;
            case Windows::WM_CHAR: Taken = S.Combo->DoKeyPress(M); break;
            default: break;
        }
        // A handler may have freed the combo box, and the edit with it.
        if (Taken || (Msg != Windows::WM_NCDESTROY && !EditSubclasses().count(Wnd))) return 0;
        const Windows::LRESULT R = Windows::CallWindowProc(S.Proc, Wnd, Msg, M.WParam, M.LParam);
        if (Msg == Windows::WM_CHAR && M.WParam >= 0x20 && M.WParam != 0x7F && EditSubclasses().count(Wnd) &&
            S.Combo->FAutoComplete)
            S.Combo->Complete();
        return R;
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(S.Combo, E);
        return 0;
    }
}

// What was typed, with the caret at its end, goes on as the first item it begins (case-blind);
// the rest shows selected, so that typing on replaces it. The typed characters stay as typed.
void TCustomComboBox::Complete() {
    const HWND Edit = EditHandle();
    if (!Edit) return;
    const std::string Typed = Windows::GetWindowTextString(Edit);
    Windows::DWORD S = 0, E = 0;
    Windows::SendMessage(Edit, Windows::EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    if (Typed.empty() || S != E || S != Typed.size()) return;
    for (const std::string& Item : Items()->List()) {
        if (Item.size() <= Typed.size() || !SameText(Item.substr(0, Typed.size()), Typed)) continue;
        const std::string Whole = Typed + Item.substr(Typed.size());
        Windows::SendMessage(Edit, Windows::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Whole.c_str()));
        Windows::SendMessage(Edit, Windows::EM_SETSEL, WPARAM(Typed.size()), LPARAM(Whole.size()));
        return;
    }
}

// A form file's Text stays what it said, even where its ItemIndex names another item.
void TCustomComboBox::Loaded() {
    const std::string Read = FHandle ? Text() : FText;
    TCustomListControl::Loaded();
    AdjustHeight();
    if (HasEdit()) SetText(Read);
}

void TCustomComboBox::SetItemIndex(int32_t Value) {
    TCustomListControl::SetItemIndex(Value);
    if (Loading() || FHandle || !HasEdit()) return;
    if (FItemIndex >= 0) FText = Items()->Strings(FItemIndex);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    if (Value == csSimple)
        FControlStyle.Exclude(csFixedHeight);
    else
        FControlStyle.Include(csFixedHeight);
    AdjustHeight();
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int32_t Value) {
    FDropDownCount = Value;
    if (FHandle) Windows::SendMessage(FHandle, Windows::CB_SETMINVISIBLE, WPARAM(std::max(Value, 1)), 0);
}

bool TCustomComboBox::DroppedDown() { return FHandle && Windows::SendMessage(FHandle, Windows::CB_GETDROPPEDSTATE, 0, 0); }

void TCustomComboBox::SetDroppedDown(bool Value) {
    SyncItems();
    Windows::SendMessage(Handle(), Windows::CB_SHOWDROPDOWN, Value, 0);
}

void TCustomComboBox::SetMaxLength(int32_t Value) {
    if (Value < 0) throw EInvalidOperation(Format(SNegativeMaxLength, {IntToStr(Value)}));
    FMaxLength = Value;
    if (FHandle) Windows::SendMessage(FHandle, Windows::CB_LIMITTEXT, WPARAM(Value), 0);
}

void TCustomComboBox::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    FCharCase = Value;
    RecreateWnd();
}

HWND TCustomComboBox::EditHandle() const {
    if (!FHandle || !HasEdit()) return nullptr;
    for (HWND C = Windows::GetWindow(FHandle, Windows::GW_CHILD); C; C = Windows::GetWindow(C, Windows::GW_HWNDNEXT))
        if (Windows::GetWindowLongPtr(C, Windows::GWLP_ID) == Windows::ComboEditId) return C;
    return nullptr;
}

bool TCustomComboBox::Focused() const {
    const HWND F = Windows::GetFocus();
    return FHandle && F && (F == FHandle || F == EditHandle());
}

int32_t TCustomComboBox::SelStart() {
    Windows::DWORD S = 0;
    Windows::SendMessage(Handle(), Windows::CB_GETEDITSEL, reinterpret_cast<WPARAM>(&S), 0);
    return int32_t(S);
}

void TCustomComboBox::SetSelStart(int32_t Value) {
    Windows::SendMessage(Handle(), Windows::CB_SETEDITSEL, 0, Windows::MAKELPARAM(Value, Value));
}

int32_t TCustomComboBox::SelLength() {
    Windows::DWORD S = 0, E = 0;
    Windows::SendMessage(Handle(), Windows::CB_GETEDITSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return int32_t(E - S);
}

void TCustomComboBox::SetSelLength(int32_t Value) {
    const int32_t S = SelStart();
    Windows::SendMessage(Handle(), Windows::CB_SETEDITSEL, 0, Windows::MAKELPARAM(S, S + std::max(Value, 0)));
}

std::string TCustomComboBox::SelText() {
    const std::string T = Text();
    const size_t S = std::min(size_t(std::max(SelStart(), 0)), T.size());
    return T.substr(S, std::min(size_t(std::max(SelLength(), 0)), T.size() - S));
}

// Without a window a drop-down list's text is its item's, and its text chooses the item.
void TCustomComboBox::Dispatch(TMessage& Message) {
    if (!FHandle && !HasEdit()) {
        const int32_t I = ItemIndex();
        const std::string Shown = I >= 0 ? Items()->Strings(I) : std::string();
        switch (Message.Msg) {
            case Windows::WM_GETTEXTLENGTH: Message.Result = intptr_t(Shown.size()); return;
            case Windows::WM_GETTEXT: {
                auto* Buffer = reinterpret_cast<char*>(Message.LParam);
                if (!Buffer || Message.WParam == 0) return;
                const size_t N = std::min(Shown.size(), size_t(Message.WParam) - 1);
                std::copy_n(Shown.data(), N, Buffer);
                Buffer[N] = '\0';
                Message.Result = intptr_t(N);
                return;
            }
            case Windows::WM_SETTEXT:
                if (!Loading()) SetItemIndex(Items()->IndexOf(reinterpret_cast<const char*>(Message.LParam)));
                Message.Result = 1;
                return;
            default: break;
        }
    }
    TCustomListControl::Dispatch(Message);
}

void TCustomComboBox::CNCommand(TMessage& Message) {
    switch (Windows::HIWORD(Message.WParam)) {
        case Windows::CBN_SELCHANGE:
            Perform(CM_TEXTCHANGED, 0, 0);
            Click();
            Select();
            break;
        case Windows::CBN_EDITCHANGE: Change(); break;
        case Windows::CBN_DROPDOWN:
            DropDown();
            SyncItems();  // what OnDropDown added shows in the list that opens now
            break;
        case Windows::CBN_CLOSEUP: CloseUp(); break;
        case Windows::CBN_SETFOCUS:
            // A click into the edit brings the focus to the combo box as a whole.
            if (TCustomForm* F = GetParentForm(this); F && F->ActiveControl() != this) F->SetFocusedControl(this);
            break;
        default: break;
    }
}

void TCustomComboBox::WMLButtonDown(TMessage& Message) {
    if (!Focused() && CanFocus() && !ComponentState().Contains(csDesigning)) {
        SetFocus();
        if (!Focused()) return;
    }
    TControl::WMLButtonDown(Message);
}

void TCustomComboBox::Change() {
    if (FOnChange) FOnChange(this);
}

void TCustomComboBox::Select() {
    if (FOnSelect)
        FOnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown() {
    if (FOnDropDown) FOnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (FOnCloseUp) FOnCloseUp(this);
}

void TCustomComboBox::CMFontChanged(TMessage& Message) {
    TWinControl::CMFontChanged(Message);
    AdjustHeight();
}

void TCustomComboBox::ChangeScale(int32_t M, int32_t D) {
    TWinControl::ChangeScale(M, D);
    if (M != D && M > 0 && D > 0) AdjustHeight();
}

// A row of Font in the field, inside the sunken edge: the font's height and eight pixels more at
// 96 pixels per inch (two for the edge, one for the field's frame and one of space, each side).
int32_t TCustomComboBox::FittedHeight() const { return Windows::detail::FontRowHeight(FFont->Handle()) + 8; }

void TCustomComboBox::AdjustHeight() {
    if (FStyle != csSimple && FittedHeight() != FHeight) SetHeight(FittedHeight());
}

// csSimple: the list that always shows takes the height given. A form file may give the height
// before the style: it is fitted once the file is read.
void TCustomComboBox::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TCustomListControl::SetBounds(ALeft, ATop, AWidth, FStyle == csSimple || Loading() ? AHeight : FittedHeight());
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TEnumType<TListBoxStyle> ListBoxStyleType{
    "TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbVirtual", "lbVirtualOwnerDraw"}};
const TEnumType<TComboBoxStyle> ComboBoxStyleType{
    "TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};

const TPublished<TListBox> ListBoxProperties{
    {"ParentColor", Inherited, false},
    {"TabStop", Inherited, true},
    {"Style", &TListBox::Style, &TListBox::SetStyle, lbStandard},
    {"BorderStyle", &TListBox::BorderStyle, &TListBox::SetBorderStyle, bsSingle},
    {"Columns", &TListBox::Columns, &TListBox::SetColumns, 0},
    {"ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect, true},
    {"IntegralHeight", &TListBox::IntegralHeight, &TListBox::SetIntegralHeight, false},
    {"ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight,
     Stored([](TCustomListControl* L) { return L->ItemHeightSet(); })},
    {"Items", &TListBox::Items, &TListBox::SetItems},
    {"MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect, false},
    {"PopupMenu", &TListBox::PopupMenu, &TListBox::SetPopupMenu},
    {"Sorted", &TListBox::Sorted, &TListBox::SetSorted, false},
    {"TabWidth", &TListBox::TabWidth, &TListBox::SetTabWidth, 0},
};

const TPublished<TComboBox> ComboBoxProperties{
    {"ParentColor", Inherited, false},
    {"TabStop", Inherited, true},
    {"AutoComplete", &TComboBox::AutoComplete, &TComboBox::SetAutoComplete, true},
    {"AutoDropDown", &TComboBox::AutoDropDown, &TComboBox::SetAutoDropDown, false},
    {"AutoCloseUp", &TComboBox::AutoCloseUp, &TComboBox::SetAutoCloseUp, false},
    {"Style", &TComboBox::Style, &TComboBox::SetStyle, csDropDown},
    {"CharCase", &TComboBox::CharCase, &TComboBox::SetCharCase, ecNormal},
    {"DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount, 8},
    {"ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight,
     Stored([](TCustomListControl* C) { return C->ItemHeightSet(); })},
    {"ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex, -1},
    {"MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength, 0},
    {"PopupMenu", &TComboBox::PopupMenu, &TComboBox::SetPopupMenu},
    {"Sorted", &TComboBox::Sorted, &TComboBox::SetSorted, false},
    // A drop-down list's text is its item's.
    {"Text", &TComboBox::Text, &TComboBox::SetText, Stored([](TControl* C) {
         auto* Combo = dynamic_cast<TCustomComboBox*>(C);
         return !Combo || Combo->Style() != csDropDownList;
     })},
    {"OnChange", &TComboBox::OnChange, &TComboBox::SetOnChange},
    {"OnCloseUp", &TComboBox::OnCloseUp, &TComboBox::SetOnCloseUp},
    {"OnDropDown", &TComboBox::OnDropDown, &TComboBox::SetOnDropDown},
    {"OnSelect", &TComboBox::OnSelect, &TComboBox::SetOnSelect},
    {"Items", &TComboBox::Items, &TComboBox::SetItems},
};

const bool ClassesRegistered = [] {
    RegisterClass<TListBox>("TListBox");
    RegisterClass<TComboBox>("TComboBox");
    return true;
}();

}  // namespace
}  // namespace Vcl
