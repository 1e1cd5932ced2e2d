// The controls' ATK objects, the tree they form, the window events that drive them and the
// bridge that puts them on the accessibility bus.
//
// Sections: names and the data-aware units · roles · states and extents · the object types ·
// objects by control · window events · the toolkit's ATK utility · the bus and the bridge.
#include "platform/vcl/Accessibility_p.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Button.h"
#include "platform/win/DisplayX11.h"
#include "platform/win/GLibLoop_p.h"

#include <atk-bridge.h>
#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Vcl {

using namespace Accessibility_p;

// ---- names and the data-aware units ----
namespace {

std::vector<TAccessibleDataInfoFunc>& DataInfoFuncs() {
    static auto* V = new std::vector<TAccessibleDataInfoFunc>;
    return *V;
}

bool DataInfoOf(TControl* Control, TAccessibleDataInfo& Info) {
    for (TAccessibleDataInfoFunc F : DataInfoFuncs())
        if (F(Control, Info)) return true;
    return false;
}

// A caption as read aloud: "&&" is an ampersand, a single "&" only marks the accelerator.
std::string WithoutAccelerator(const std::string& Caption) {
    std::string R;
    for (size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == '&' && I + 1 < Caption.size()) ++I;
        R += Caption[I];
    }
    return R;
}

std::string CaptionOf(TComponent* Component) {
    auto* C = dynamic_cast<TControl*>(Component);
    return C ? WithoutAccelerator(C->Caption()) : std::string();
}

// A component (of the control's form or owner) whose published FocusControl is the control.
TComponent* BoundLabel(TControl* Control) {
    const auto Search = [Control](TComponent* Owner) -> TComponent* {
        for (int I = 0; Owner && I < Owner->ComponentCount(); ++I) {
            TComponent* C = Owner->Components(I);
            const TPropInfo* P = GetPropInfo(C, "FocusControl");
            if (P && P->Kind() == tkClass && P->GetObject(C) == Control) return C;
        }
        return nullptr;
    };
    TComponent* Form = GetParentForm(Control);
    if (TComponent* L = Search(Form)) return L;
    return Control->Owner() != Form ? Search(Control->Owner()) : nullptr;
}

// Controls whose caption is what they show (buttons, labels, check boxes): named by it.
bool ShowsCaption(TControl* Control) {
    return !dynamic_cast<TCustomEdit*>(Control) && GetPropInfo(Control, "Caption") != nullptr;
}

}  // namespace

void RegisterAccessibleDataInfo(TAccessibleDataInfoFunc Func) {
    auto& V = DataInfoFuncs();
    if (Func && std::find(V.begin(), V.end(), Func) == V.end()) V.push_back(Func);
}

std::string AccessibleName(TControl* Control) {
    if (!Control) return std::string();
    if (dynamic_cast<TCustomForm*>(Control)) return Control->Caption();
    if (TComponent* L = BoundLabel(Control)) return CaptionOf(L);
    if (auto* E = dynamic_cast<TCustomEdit*>(Control); E && !E->TextHint().empty()) return E->TextHint();
    if (TAccessibleDataInfo Info; DataInfoOf(Control, Info) && !Info.DisplayLabel.empty()) return Info.DisplayLabel;
    return ShowsCaption(Control) ? CaptionOf(Control) : std::string();
}

namespace Accessibility_p {

// ---- roles ----
namespace {

// The first class the control is or descends from decides; the password edit is the entry's
// own case.
struct TRoleRule {
    const char* Class;
    AtkRole Role;
};
constexpr TRoleRule RoleTable[] = {
    {"TCustomForm", ATK_ROLE_FRAME},
    {"TCustomEdit", ATK_ROLE_ENTRY},
    {"TCustomLabel", ATK_ROLE_LABEL},
    {"TLabel", ATK_ROLE_LABEL},
    {"TCustomCheckBox", ATK_ROLE_CHECK_BOX},
    {"TCheckBox", ATK_ROLE_CHECK_BOX},
    {"TRadioButton", ATK_ROLE_RADIO_BUTTON},
    {"TButtonControl", ATK_ROLE_PUSH_BUTTON},
    {"TButton", ATK_ROLE_PUSH_BUTTON},
    {"TSpeedButton", ATK_ROLE_PUSH_BUTTON},
    {"TCustomGroupBox", ATK_ROLE_PANEL},
    {"TGroupBox", ATK_ROLE_PANEL},
    {"TCustomPanel", ATK_ROLE_PANEL},
    {"TPanel", ATK_ROLE_PANEL},
    {"TPaintBox", ATK_ROLE_CANVAS},
    {"TShape", ATK_ROLE_FILLER},
    {"THintWindow", ATK_ROLE_TOOL_TIP},
    {"TCustomListBox", ATK_ROLE_LIST},
    {"TCustomComboBox", ATK_ROLE_COMBO_BOX},
    {"TCustomRadioGroup", ATK_ROLE_PANEL},
    {"TScrollBox", ATK_ROLE_SCROLL_PANE},
};

}  // namespace

AtkRole RoleOf(TControl* Control) {
    for (const TRoleRule& R : RoleTable) {
        if (!Control->InheritsFrom(R.Class)) continue;
        if (R.Role == ATK_ROLE_ENTRY && static_cast<TCustomEdit*>(Control)->PasswordChar()) return ATK_ROLE_PASSWORD_TEXT;
        return R.Role;
    }
    // Classes the table does not know: a caption one clicks is a button; a windowed control is
    // a container, anything else fills space.
    if (GetPropInfo(Control, "Caption") && GetPropInfo(Control, "OnClick")) return ATK_ROLE_PUSH_BUTTON;
    return dynamic_cast<TWinControl*>(Control) ? ATK_ROLE_PANEL : ATK_ROLE_FILLER;
}

bool IsReadOnly(TCustomEdit* Edit) {
    // A data-aware edit keeps its window read-only until the dataset edits; the field decides.
    if (TAccessibleDataInfo Info; DataInfoOf(Edit, Info)) return Info.ReadOnly;
    return Edit->ReadOnly();
}

// ---- states and extents ----
namespace {

bool EnabledChain(TControl* C) {
    for (; C; C = C->Parent())
        if (!C->Enabled()) return false;
    return true;
}

// A check box's or a radio button's check: checked or grayed (indeterminate); nothing for others.
struct TCheck {
    bool Checkable = false, Checked = false, Indeterminate = false;
};
TCheck CheckOf(TControl* C) {
    if (auto* B = dynamic_cast<TCustomCheckBox*>(C)) return {true, B->State() == cbChecked, B->State() == cbGrayed};
    if (auto* R = dynamic_cast<TRadioButton*>(C)) return {true, R->Checked(), false};
    return {};
}

bool IsShowing(TControl* C) {
    if (auto* W = dynamic_cast<TWinControl*>(C)) return W->Showing();
    return C->Visible() && C->Parent() && C->Parent()->Showing();
}

void AddStates(TControl* C, AtkStateSet* Set) {
    if (EnabledChain(C)) {
        atk_state_set_add_state(Set, ATK_STATE_ENABLED);
        atk_state_set_add_state(Set, ATK_STATE_SENSITIVE);
    }
    if (C->Visible()) atk_state_set_add_state(Set, ATK_STATE_VISIBLE);
    if (IsShowing(C)) atk_state_set_add_state(Set, ATK_STATE_SHOWING);
    auto* W = dynamic_cast<TWinControl*>(C);
    auto* E = dynamic_cast<TCustomEdit*>(C);
    if (dynamic_cast<TCustomForm*>(C)) {
        if (Windows::HWND Focus = Windows::GetFocus(); Focus && W->HandleAllocated() &&
                                                       Windows::GetAncestorRoot(Focus) == W->Handle())
            atk_state_set_add_state(Set, ATK_STATE_ACTIVE);
    } else if (W && (E || W->TabStop())) {
        atk_state_set_add_state(Set, ATK_STATE_FOCUSABLE);
    }
    if (W && W->Focused()) atk_state_set_add_state(Set, ATK_STATE_FOCUSED);
    if (const TCheck K = CheckOf(C); K.Checkable) {
        atk_state_set_add_state(Set, ATK_STATE_CHECKABLE);
        if (K.Checked) atk_state_set_add_state(Set, ATK_STATE_CHECKED);
        if (K.Indeterminate) atk_state_set_add_state(Set, ATK_STATE_INDETERMINATE);
    }
    if (E) {
        atk_state_set_add_state(Set, IsReadOnly(E) ? ATK_STATE_READ_ONLY : ATK_STATE_EDITABLE);
        atk_state_set_add_state(Set, ATK_STATE_SINGLE_LINE);
        atk_state_set_add_state(Set, ATK_STATE_SELECTABLE_TEXT);
    }
}

}  // namespace

Windows::TRect ScreenExtents(TControl* Control) {
    if (auto* W = dynamic_cast<TWinControl*>(Control); W && W->HandleAllocated()) {
        Windows::TRect R{};
        Windows::GetWindowRect(W->Handle(), &R);
        return R;
    }
    if (!Control->Parent()) return Control->BoundsRect();
    const Windows::TPoint P = Control->Parent()->ClientToScreen({Control->Left(), Control->Top()});
    return {P.X, P.Y, SaturatedCoord(int64_t(P.X) + Control->Width()), SaturatedCoord(int64_t(P.Y) + Control->Height())};
}

Windows::TPoint OriginFor(AtkObject* O, AtkCoordType Coords) {
    TControl* C = ControlOf(O);
    if (!C || Coords == ATK_XY_SCREEN) return {0, 0};
    TControl* Of = Coords == ATK_XY_WINDOW ? static_cast<TControl*>(GetParentForm(C)) : C->Parent();
    if (!Of) return {0, 0};
    const Windows::TRect R = ScreenExtents(Of);
    return {R.Left, R.Top};
}

namespace {

// ---- the object types ----
// One object per control: QivAccessible (the component interface) for every control, with the
// text interfaces for an edit and the window interface for a form. The root is a plain AtkObject
// subclass of its own.
struct QivAccessible {
    AtkObject Parent;
    TControl* Control;
    TTextState* Text;
    std::vector<AtkObject*>* Items;  // a list box's items, made as they are asked for
};
struct QivAccessibleClass {
    AtkObjectClass Parent;
};
using QivAccessibleEdit = QivAccessible;
using QivAccessibleEditClass = QivAccessibleClass;
using QivAccessibleFrame = QivAccessible;
using QivAccessibleFrameClass = QivAccessibleClass;
struct QivAccessibleRoot {
    AtkObject Parent;
};
struct QivAccessibleRootClass {
    AtkObjectClass Parent;
};

QivAccessible* Self(gpointer P) { return static_cast<QivAccessible*>(P); }

void InitComponent(AtkComponentIface* Iface);

G_DEFINE_TYPE_WITH_CODE(QivAccessible, qiv_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent))
G_DEFINE_TYPE_WITH_CODE(QivAccessibleEdit, qiv_accessible_edit, qiv_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, InitText)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, InitEditableText))
void InitAction(AtkActionIface* Iface);
using QivAccessibleButton = QivAccessible;
using QivAccessibleButtonClass = QivAccessibleClass;
G_DEFINE_TYPE_WITH_CODE(QivAccessibleButton, qiv_accessible_button, qiv_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, InitAction))
void InitSelection(AtkSelectionIface* Iface);
using QivAccessibleList = QivAccessible;
using QivAccessibleListClass = QivAccessibleClass;
G_DEFINE_TYPE_WITH_CODE(QivAccessibleList, qiv_accessible_list, qiv_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, InitSelection))
// A list box's item: no control of its own, its list and its place in it.
struct QivAccessibleItem {
    AtkObject Parent;
    AtkObject* List;  // borrowed: the list holds its items
    int Index;
};
struct QivAccessibleItemClass {
    AtkObjectClass Parent;
};
G_DEFINE_TYPE(QivAccessibleItem, qiv_accessible_item, ATK_TYPE_OBJECT)
void InitWindow(AtkWindowIface*) {}
G_DEFINE_TYPE_WITH_CODE(QivAccessibleFrame, qiv_accessible_frame, qiv_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, InitWindow))
G_DEFINE_TYPE(QivAccessibleRoot, qiv_accessible_root, ATK_TYPE_OBJECT)

// The children of a control: its windowed ones in tab order, then the others in their order.
std::vector<TControl*> ChildrenOf(TControl* Control) {
    std::vector<TControl*> R;
    auto* W = dynamic_cast<TWinControl*>(Control);
    if (!W) return R;
    std::vector<TWinControl*> Windowed;
    for (int I = 0; I < W->ControlCount(); ++I)
        if (auto* C = dynamic_cast<TWinControl*>(W->Controls(I)))
            Windowed.push_back(C);
        else
            R.push_back(W->Controls(I));
    std::stable_sort(Windowed.begin(), Windowed.end(),
                     [](TWinControl* A, TWinControl* B) { return A->TabOrder() < B->TabOrder(); });
    R.insert(R.begin(), Windowed.begin(), Windowed.end());
    return R;
}

// The forms with a window, in the order the tree first saw them: a form brought to the front
// keeps its place among the application's children.
std::vector<TControl*>& SeenForms() {
    static auto* V = new std::vector<TControl*>;
    return *V;
}

std::vector<TControl*> Forms() {
    std::vector<TControl*> Now;
    for (Windows::HWND H = Windows::GetTopWindow(nullptr); H; H = Windows::GetWindow(H, Windows::GW_HWNDNEXT))
        if (auto* F = dynamic_cast<TCustomForm*>(FindControl(H))) Now.push_back(F);
    auto& Seen = SeenForms();
    std::erase_if(Seen, [&](TControl* F) { return std::find(Now.begin(), Now.end(), F) == Now.end(); });
    // Found in z-order, topmost first: the ones new since the last look go in bottom first.
    for (auto It = Now.rbegin(); It != Now.rend(); ++It)
        if (std::find(Seen.begin(), Seen.end(), *It) == Seen.end()) Seen.push_back(*It);
    return Seen;
}

std::vector<TControl*> ChildrenOfObject(AtkObject* O) {
    if (O == Root()) return Forms();
    TControl* C = ControlOf(O);
    return C ? ChildrenOf(C) : std::vector<TControl*>{};
}

TCustomListBox* ListOf(AtkObject* O) { return dynamic_cast<TCustomListBox*>(ControlOf(O)); }

// The item object of a list box's line, nullptr for a line it does not have.
AtkObject* ItemOf(AtkObject* O, int I) {
    TCustomListBox* L = ListOf(O);
    if (!L || I < 0 || I >= L->Items()->Count()) return nullptr;
    auto& Items = *Self(O)->Items;
    if (Items.size() <= size_t(I)) Items.resize(size_t(I) + 1, nullptr);
    if (!Items[size_t(I)]) {
        auto* Item = static_cast<QivAccessibleItem*>(g_object_new(qiv_accessible_item_get_type(), nullptr));
        Item->List = O;
        Item->Index = I;
        ATK_OBJECT(Item)->role = ATK_ROLE_LIST_ITEM;
        Items[size_t(I)] = ATK_OBJECT(Item);
    }
    return Items[size_t(I)];
}

gint NChildren(AtkObject* O) {
    if (TCustomListBox* L = ListOf(O)) return L->Items()->Count();
    return gint(ChildrenOfObject(O).size());
}

AtkObject* RefChild(AtkObject* O, gint I) {
    if (ListOf(O)) {
        AtkObject* Item = ItemOf(O, I);
        return Item ? ATK_OBJECT(g_object_ref(Item)) : nullptr;
    }
    const std::vector<TControl*> Cs = ChildrenOfObject(O);
    if (I < 0 || size_t(I) >= Cs.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(AccessibleOf(Cs[size_t(I)])));
}

AtkObject* ParentOf(AtkObject* O) {
    TControl* C = ControlOf(O);
    if (!C) return nullptr;
    if (C->Parent()) return AccessibleOf(C->Parent());
    return dynamic_cast<TCustomForm*>(C) ? Root() : nullptr;
}

gint IndexInParent(AtkObject* O) {
    TControl* C = ControlOf(O);
    if (!C) return -1;
    const std::vector<TControl*> Siblings = C->Parent() ? ChildrenOf(C->Parent()) : Forms();
    const auto It = std::find(Siblings.begin(), Siblings.end(), C);
    return It == Siblings.end() ? -1 : gint(It - Siblings.begin());
}

// ATK keeps the strings it is handed out by the object: the last one asked is kept here.
const gchar* Kept(AtkObject* O, const char* Key, const std::string& S) {
    auto* Copy = g_strdup(S.c_str());
    g_object_set_data_full(G_OBJECT(O), Key, Copy, g_free);
    return Copy;
}

const gchar* NameOf(AtkObject* O) {
    if (O->name) return O->name;  // set by an application through ATK
    return Kept(O, "qiv-name", AccessibleName(ControlOf(O)));
}

const gchar* DescriptionOf(AtkObject* O) {
    if (O->description) return O->description;
    TControl* C = ControlOf(O);
    return Kept(O, "qiv-description", C ? GetShortHint(C->Hint()) : std::string());
}

AtkStateSet* StatesOf(AtkObject* O) {
    AtkStateSet* Set = atk_state_set_new();
    if (TControl* C = ControlOf(O))
        AddStates(C, Set);
    else
        atk_state_set_add_state(Set, ATK_STATE_DEFUNCT);
    return Set;
}

// A label and the control it names point at each other.
AtkRelationSet* RelationsOf(AtkObject* O) {
    AtkRelationSet* Set = atk_relation_set_new();
    TControl* C = ControlOf(O);
    if (!C) return Set;
    if (auto* L = dynamic_cast<TControl*>(BoundLabel(C)))
        atk_relation_set_add_relation_by_type(Set, ATK_RELATION_LABELLED_BY, AccessibleOf(L));
    if (const TPropInfo* P = GetPropInfo(C, "FocusControl"); P && P->Kind() == tkClass)
        if (auto* Target = dynamic_cast<TControl*>(P->GetObject(C)))
            atk_relation_set_add_relation_by_type(Set, ATK_RELATION_LABEL_FOR, AccessibleOf(Target));
    return Set;
}

AtkAttributeSet* AttributesOf(AtkObject*) {
    auto* A = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    A->name = g_strdup("toolkit");
    A->value = g_strdup("QIV");
    return g_slist_append(nullptr, A);
}

void Finalize(GObject* G) {
    delete Self(G)->Text;
    if (auto* Items = Self(G)->Items) {
        for (AtkObject* I : *Items)
            if (I) g_object_unref(I);
        delete Items;
    }
    G_OBJECT_CLASS(qiv_accessible_parent_class)->finalize(G);
}

void qiv_accessible_class_init(QivAccessibleClass* K) {
    auto* A = ATK_OBJECT_CLASS(K);
    A->get_n_children = NChildren;
    A->ref_child = RefChild;
    A->get_parent = ParentOf;
    A->get_index_in_parent = IndexInParent;
    A->get_name = NameOf;
    A->get_description = DescriptionOf;
    A->ref_state_set = StatesOf;
    A->ref_relation_set = RelationsOf;
    A->get_attributes = AttributesOf;
    G_OBJECT_CLASS(K)->finalize = Finalize;
}
void qiv_accessible_init(QivAccessible* O) {
    O->Control = nullptr;
    O->Text = nullptr;
    O->Items = nullptr;
}
void qiv_accessible_edit_class_init(QivAccessibleEditClass*) {}
void qiv_accessible_edit_init(QivAccessibleEdit*) {}
void qiv_accessible_list_class_init(QivAccessibleListClass*) {}
void qiv_accessible_list_init(QivAccessibleList*) {}

// An item: named by its line, selected as the list shows it.
bool ItemSelected(TCustomListBox* L, int I) { return I >= 0 && I < L->Items()->Count() && L->Selected(I); }

const gchar* ItemName(AtkObject* O) {
    auto* Item = reinterpret_cast<QivAccessibleItem*>(O);
    TCustomListBox* L = ListOf(Item->List);
    return Kept(O, "qiv-name", L && Item->Index < L->Items()->Count() ? L->Items()->Strings(Item->Index) : std::string());
}
AtkObject* ItemParent(AtkObject* O) { return reinterpret_cast<QivAccessibleItem*>(O)->List; }
gint ItemIndex(AtkObject* O) { return reinterpret_cast<QivAccessibleItem*>(O)->Index; }
AtkStateSet* ItemStates(AtkObject* O) {
    auto* Item = reinterpret_cast<QivAccessibleItem*>(O);
    AtkStateSet* Set = atk_state_set_new();
    TCustomListBox* L = ListOf(Item->List);
    if (!L || Item->Index >= L->Items()->Count()) {
        atk_state_set_add_state(Set, ATK_STATE_DEFUNCT);
        return Set;
    }
    AddStates(L, Set);
    atk_state_set_remove_state(Set, ATK_STATE_FOCUSABLE);
    atk_state_set_remove_state(Set, ATK_STATE_FOCUSED);
    atk_state_set_add_state(Set, ATK_STATE_SELECTABLE);
    if (ItemSelected(L, Item->Index)) atk_state_set_add_state(Set, ATK_STATE_SELECTED);
    return Set;
}
void qiv_accessible_item_class_init(QivAccessibleItemClass* K) {
    auto* A = ATK_OBJECT_CLASS(K);
    A->get_name = ItemName;
    A->get_parent = ItemParent;
    A->get_index_in_parent = ItemIndex;
    A->ref_state_set = ItemStates;
}
void qiv_accessible_item_init(QivAccessibleItem* O) {
    O->List = nullptr;
    O->Index = 0;
}

// The selection interface of a list box: its selected lines, chosen as a click would choose them.
std::vector<int> SelectedLines(TCustomListBox* L) {
    std::vector<int> R;
    for (int I = 0; I < L->Items()->Count(); ++I)
        if (L->Selected(I)) R.push_back(I);
    return R;
}
gboolean AddSelection(AtkSelection* K, gint I) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    if (!L || I < 0 || I >= L->Items()->Count() || !EnabledChain(L)) return FALSE;
    if (L->MultiSelect())
        L->SetSelected(I, true);
    else
        L->SetItemIndex(I);
    return TRUE;
}
gboolean ClearSelection(AtkSelection* K) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    if (!L || !EnabledChain(L)) return FALSE;
    L->ClearSelection();
    return TRUE;
}
AtkObject* RefSelection(AtkSelection* K, gint I) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    const std::vector<int> Lines = L ? SelectedLines(L) : std::vector<int>{};
    if (I < 0 || size_t(I) >= Lines.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(ItemOf(ATK_OBJECT(K), Lines[size_t(I)])));
}
gint SelectionCount(AtkSelection* K) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    return L ? gint(SelectedLines(L).size()) : 0;
}
gboolean IsChildSelected(AtkSelection* K, gint I) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    return L && ItemSelected(L, I);
}
gboolean RemoveSelection(AtkSelection* K, gint I) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    const std::vector<int> Lines = L ? SelectedLines(L) : std::vector<int>{};
    if (I < 0 || size_t(I) >= Lines.size() || !EnabledChain(L)) return FALSE;
    if (L->MultiSelect())
        L->SetSelected(Lines[size_t(I)], false);
    else
        L->SetItemIndex(-1);
    return TRUE;
}
gboolean SelectAll(AtkSelection* K) {
    TCustomListBox* L = ListOf(ATK_OBJECT(K));
    if (!L || !L->MultiSelect() || !EnabledChain(L)) return FALSE;
    L->SelectAll();
    return TRUE;
}
void InitSelection(AtkSelectionIface* Iface) {
    Iface->add_selection = AddSelection;
    Iface->clear_selection = ClearSelection;
    Iface->ref_selection = RefSelection;
    Iface->get_selection_count = SelectionCount;
    Iface->is_child_selected = IsChildSelected;
    Iface->remove_selection = RemoveSelection;
    Iface->select_all_selection = SelectAll;
}

void qiv_accessible_button_class_init(QivAccessibleButtonClass*) {}
void qiv_accessible_button_init(QivAccessibleButton*) {}
void qiv_accessible_frame_class_init(QivAccessibleFrameClass*) {}
void qiv_accessible_frame_init(QivAccessibleFrame*) {}

const gchar* RootName(AtkObject* O) {
    const std::string& T = Application ? Application->Title() : std::string();
    // Without a title, the program's name, as other toolkits name their applications.
    return Kept(O, "qiv-name", !T.empty() ? T : g_get_prgname() ? g_get_prgname() : program_invocation_short_name);
}
gint RootIndex(AtkObject*) { return -1; }
void qiv_accessible_root_class_init(QivAccessibleRootClass* K) {
    auto* A = ATK_OBJECT_CLASS(K);
    A->get_n_children = NChildren;
    A->ref_child = RefChild;
    A->get_name = RootName;
    A->get_index_in_parent = RootIndex;
}
void qiv_accessible_root_init(QivAccessibleRoot* O) { ATK_OBJECT(O)->role = ATK_ROLE_APPLICATION; }

// The component interface.
void GetExtents(AtkComponent* K, gint* X, gint* Y, gint* W, gint* H, AtkCoordType Coords) {
    auto* O = ATK_OBJECT(K);
    TControl* C = ControlOf(O);
    const Windows::TRect R = C ? ScreenExtents(C) : Windows::TRect{};
    const Windows::TPoint Origin = OriginFor(O, Coords);
    if (X) *X = C ? R.Left - Origin.X : -1;
    if (Y) *Y = C ? R.Top - Origin.Y : -1;
    if (W) *W = C ? R.Width() : -1;
    if (H) *H = C ? R.Height() : -1;
}

AtkObject* RefAt(AtkComponent* K, gint X, gint Y, AtkCoordType Coords) {
    auto* O = ATK_OBJECT(K);
    const Windows::TPoint Origin = OriginFor(O, Coords);
    const Windows::TPoint P{X + Origin.X, Y + Origin.Y};
    TControl* C = ControlOf(O);
    if (!C) return nullptr;
    for (TControl* Child : ChildrenOf(C)) {
        const Windows::TRect R = ScreenExtents(Child);
        if (Child->Visible() && P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom)
            return ATK_OBJECT(g_object_ref(AccessibleOf(Child)));
    }
    return nullptr;
}

AtkLayer LayerOf(AtkComponent* K) {
    return dynamic_cast<TCustomForm*>(ControlOf(ATK_OBJECT(K))) ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

gboolean GrabFocus(AtkComponent* K) {
    auto* W = dynamic_cast<TWinControl*>(ControlOf(ATK_OBJECT(K)));
    if (!W || !W->CanFocus()) return FALSE;
    W->SetFocus();
    return W->Focused();
}

void InitComponent(AtkComponentIface* Iface) {
    Iface->get_extents = GetExtents;
    Iface->ref_accessible_at_point = RefAt;
    Iface->get_layer = LayerOf;
    Iface->grab_focus = GrabFocus;
}

// The action interface of the buttons: "click", as a mouse click would. The click is posted: a
// button that opens a modal form must not hold the assistive technology's call while it is open.
gint NActions(AtkAction*) { return 1; }
gboolean DoAction(AtkAction* K, gint I) {
    auto* B = dynamic_cast<TButtonControl*>(ControlOf(ATK_OBJECT(K)));
    if (I != 0 || !B || !B->HandleAllocated() || !EnabledChain(B)) return FALSE;
    return Windows::PostMessage(B->Handle(), Windows::BM_CLICK, 0, 0);
}
const gchar* ActionName(AtkAction*, gint I) { return I == 0 ? "click" : nullptr; }

void InitAction(AtkActionIface* Iface) {
    Iface->get_n_actions = NActions;
    Iface->do_action = DoAction;
    Iface->get_name = ActionName;
}

// ---- objects by control ----
// The form holding the keyboard: its frame is the active window. Kept until it changes or goes.
TControl* ActiveForm = nullptr;

std::unordered_map<TControl*, AtkObject*>& Objects() {
    static auto* M = new std::unordered_map<TControl*, AtkObject*>;
    return *M;
}

}  // namespace

AtkObject* Root() {
    static AtkObject* R = ATK_OBJECT(g_object_new(qiv_accessible_root_get_type(), nullptr));
    return R;
}

AtkObject* AccessibleOf(TControl* Control) {
    if (!Control) return nullptr;
    auto& M = Objects();
    if (auto It = M.find(Control); It != M.end()) return It->second;
    auto* E = dynamic_cast<TCustomEdit*>(Control);
    const GType T = E                                         ? qiv_accessible_edit_get_type()
                    : dynamic_cast<TCustomForm*>(Control)    ? qiv_accessible_frame_get_type()
                    : dynamic_cast<TButtonControl*>(Control) ? qiv_accessible_button_get_type()
                    : dynamic_cast<TCustomListBox*>(Control) ? qiv_accessible_list_get_type()
                                                             : qiv_accessible_get_type();
    auto* O = Self(g_object_new(T, nullptr));
    O->Control = Control;
    ATK_OBJECT(O)->role = RoleOf(Control);
    ATK_OBJECT(O)->layer = dynamic_cast<TCustomForm*>(Control) ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
    M[Control] = ATK_OBJECT(O);
    if (E) O->Text = new TTextState(TextStateNow(E));  // what the next change is diffed against
    if (dynamic_cast<TCustomListBox*>(Control)) O->Items = new std::vector<AtkObject*>;
    return ATK_OBJECT(O);
}

TControl* ControlOf(AtkObject* Object) {
    if (!Object || !G_TYPE_CHECK_INSTANCE_TYPE(Object, qiv_accessible_get_type())) return nullptr;
    return Self(Object)->Control;
}

TTextState& TextStateOf(AtkObject* Object) {
    static TTextState None;
    QivAccessible* O = G_TYPE_CHECK_INSTANCE_TYPE(Object, qiv_accessible_get_type()) ? Self(Object) : nullptr;
    return O && O->Text ? *O->Text : None;
}

}  // namespace Accessibility_p

void AccessibleControlDestroyed(TControl* Control) {
    auto& M = Accessibility_p::Objects();
    const auto It = M.find(Control);
    if (It == M.end()) return;
    AtkObject* O = It->second;
    M.erase(It);
    auto& Seen = Accessibility_p::SeenForms();
    if (const auto F = std::find(Seen.begin(), Seen.end(), Control); F != Seen.end()) {
        g_signal_emit_by_name(Accessibility_p::Root(), "children-changed::remove", gint(F - Seen.begin()), O);
        g_signal_emit_by_name(O, "destroy");
        Seen.erase(F);
    }
    if (Accessibility_p::ActiveForm == Control) Accessibility_p::ActiveForm = nullptr;
    Self(O)->Control = nullptr;
    atk_object_notify_state_change(O, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(O);
}

void AccessibleChildrenChanged(TWinControl* Parent, TControl* Child, bool Added) {
    auto& M = Accessibility_p::Objects();
    if (M.empty() || Parent->ComponentState().Contains(csDestroying) || !M.contains(Parent)) return;
    // A child leaving that nobody asked for was never seen: there is nothing to take back.
    if (!Added && !M.contains(Child)) return;
    const std::vector<TControl*> Siblings = Accessibility_p::ChildrenOf(Parent);
    const auto At = std::find(Siblings.begin(), Siblings.end(), Child);
    if (At == Siblings.end()) return;
    g_signal_emit_by_name(M[Parent], Added ? "children-changed::add" : "children-changed::remove", gint(At - Siblings.begin()),
                          AccessibleOf(Child));
}

namespace Accessibility_p {

// ---- window events ----
namespace {

Windows::HWINEVENTHOOK WinEventHook = nullptr;
AtkObject* FocusedObject = nullptr;  // kept until the focus moves on or its control goes

void Notify(AtkObject* O, AtkStateType State, bool Value) { atk_object_notify_state_change(O, State, Value); }

void FocusMoved(AtkObject* O) {
    AtkObject* Old = FocusedObject;
    FocusedObject = O ? ATK_OBJECT(g_object_ref(O)) : nullptr;
    if (Old) {
        if (Old != O && ControlOf(Old)) Notify(Old, ATK_STATE_FOCUSED, false);
        g_object_unref(Old);
    }
    if (!O) return;
    Notify(O, ATK_STATE_FOCUSED, true);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(O);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void Activate(TCustomForm* Now) {
    if (Now == ActiveForm) return;
    if (TControl* Before = ActiveForm) {
        ActiveForm = nullptr;
        Notify(AccessibleOf(Before), ATK_STATE_ACTIVE, false);
        g_signal_emit_by_name(AccessibleOf(Before), "deactivate");
    }
    ActiveForm = Now;
    if (Now) {
        Notify(AccessibleOf(Now), ATK_STATE_ACTIVE, true);
        g_signal_emit_by_name(AccessibleOf(Now), "activate");
    }
}

// The keyboard came back to a form: its window is active and its focused control has the focus
// once more, as far as an assistive technology that followed another program knows.
void Foreground(TCustomForm* Form) {
    Activate(Form);
    TWinControl* Focused = Form ? FindControl(Windows::GetFocus()) : nullptr;
    if (Focused && GetParentForm(Focused) == Form) FocusMoved(AccessibleOf(Focused));
}

void BoundsChanged(AtkObject* O, TControl* C) {
    const Windows::TRect R = ScreenExtents(C);
    AtkRectangle A{R.Left, R.Top, R.Width(), R.Height()};
    g_signal_emit_by_name(O, "bounds-changed", &A);
}

void OnWinEvent(Windows::HWINEVENTHOOK, Windows::DWORD Event, Windows::HWND Wnd, Windows::LONG Object,
                Windows::LONG, Windows::DWORD, Windows::DWORD) {
    if (Event == Windows::EVENT_SYSTEM_FOREGROUND) {
        Foreground(dynamic_cast<TCustomForm*>(FindControl(Wnd)));
        return;
    }
    TWinControl* C = FindControl(Wnd);
    if (!C || C->ComponentState().Contains(csDestroying)) return;
    auto& M = Objects();
    const auto It = M.find(C);
    const bool Form = dynamic_cast<TCustomForm*>(C) != nullptr;
    // Objects nobody asked for yet have nothing to announce, but the focus makes them known, and
    // a form shown is a new window of the application.
    const bool Known = It != M.end();
    if (!Known && Event != Windows::EVENT_OBJECT_FOCUS && !(Form && Event == Windows::EVENT_OBJECT_SHOW)) return;
    AtkObject* O = Known ? It->second : AccessibleOf(C);
    if (Form && Event == Windows::EVENT_OBJECT_SHOW) {
        const std::vector<TControl*>& All = Forms();
        const auto At = std::find(All.begin(), All.end(), C);
        if (At != All.end()) g_signal_emit_by_name(Root(), "children-changed::add", gint(At - All.begin()), O);
        g_signal_emit_by_name(O, "create");
    }
    auto* Edit = dynamic_cast<TCustomEdit*>(C);
    switch (Event) {
        case Windows::EVENT_OBJECT_VALUECHANGE:
        case Windows::EVENT_OBJECT_TEXTSELECTIONCHANGED:
            if (Edit) EditChanged(O, Edit);
            break;
        case Windows::EVENT_OBJECT_LOCATIONCHANGE:
            if (Object == Windows::OBJID_CARET) {
                if (Edit) EditChanged(O, Edit);
            } else {
                BoundsChanged(O, C);
            }
            break;
        case Windows::EVENT_OBJECT_FOCUS:
            if (Edit) EditChanged(O, Edit);  // what changed unannounced comes first
            Activate(GetParentForm(C));
            FocusMoved(O);
            break;
        case Windows::EVENT_OBJECT_STATECHANGE:
            if (const TCheck K = CheckOf(C); Object == Windows::OBJID_CLIENT && K.Checkable) {
                Notify(O, ATK_STATE_CHECKED, K.Checked);
                if (dynamic_cast<TCustomCheckBox*>(C)) Notify(O, ATK_STATE_INDETERMINATE, K.Indeterminate);
                break;
            }
            Notify(O, ATK_STATE_ENABLED, EnabledChain(C));
            Notify(O, ATK_STATE_SENSITIVE, EnabledChain(C));
            break;
        case Windows::EVENT_OBJECT_SHOW:
        case Windows::EVENT_OBJECT_HIDE:
            Notify(O, ATK_STATE_VISIBLE, C->Visible());
            Notify(O, ATK_STATE_SHOWING, IsShowing(C));
            break;
        case Windows::EVENT_OBJECT_SELECTIONWITHIN:
            if (dynamic_cast<TCustomListBox*>(C)) g_signal_emit_by_name(O, "selection-changed");
            break;
        case Windows::EVENT_OBJECT_NAMECHANGE:
            if (!Edit) g_object_notify(G_OBJECT(O), "accessible-name");
            break;
        default: break;
    }
}

}  // namespace

void ListenToWinEvents() {
    if (!WinEventHook)
        WinEventHook = Windows::SetWinEventHook(Windows::EVENT_MIN, Windows::EVENT_MAX, nullptr, OnWinEvent, 0, 0,
                                                Windows::WINEVENT_OUTOFCONTEXT);
}

void StopListening() {
    if (WinEventHook) Windows::UnhookWinEvent(WinEventHook);
    WinEventHook = nullptr;
    if (FocusedObject) g_object_unref(FocusedObject);
    FocusedObject = nullptr;
    ActiveForm = nullptr;
}

}  // namespace Accessibility_p

// ---- the toolkit's ATK utility ----
namespace {

// A listener the bridge adds for "ATK:AtkText:text-insert" or "window:activate": an emission
// hook on that signal of that type (the window events are the AtkWindow interface's).
struct TListener {
    guint Signal;
    gulong Hook;
};
std::unordered_map<guint, TListener>& Listeners() {
    static auto* M = new std::unordered_map<guint, TListener>;
    return *M;
}

guint AddGlobalListener(GSignalEmissionHook Listener, const gchar* EventType) {
    gchar** Parts = g_strsplit(EventType, ":", 3);
    const bool Window = Parts[0] && std::strcmp(Parts[0], "window") == 0;
    const char* TypeName = Window ? "AtkWindow" : Parts[0] ? Parts[1] : nullptr;
    const char* SignalName = Window ? Parts[1] : Parts[0] && Parts[1] ? Parts[2] : nullptr;
    guint Id = 0;
    const GType T = TypeName ? g_type_from_name(TypeName) : 0;
    if (T && SignalName) {
        // Interfaces' signals exist once their default vtable does, classes' once the class does.
        gpointer Ref = G_TYPE_IS_INTERFACE(T) ? g_type_default_interface_ref(T) : g_type_class_ref(T);
        if (const guint Signal = g_signal_lookup(SignalName, T)) {
            static guint NextId = 1;
            Id = NextId++;
            Listeners()[Id] = {Signal, g_signal_add_emission_hook(Signal, 0, Listener, g_strdup(EventType), g_free)};
        }
        G_TYPE_IS_INTERFACE(T) ? g_type_default_interface_unref(Ref) : g_type_class_unref(Ref);
    }
    g_strfreev(Parts);
    return Id;
}

void RemoveGlobalListener(guint Id) {
    auto& M = Listeners();
    const auto It = M.find(Id);
    if (It == M.end()) return;
    g_signal_remove_emission_hook(It->second.Signal, It->second.Hook);
    M.erase(It);
}

// Key listeners (a screen reader's key echo and its own commands), fed by the X display.
struct TKeyListener {
    guint Id;
    AtkKeySnoopFunc Func;
    gpointer Data;
};
std::vector<TKeyListener>& KeyListeners() {
    static auto* V = new std::vector<TKeyListener>;
    return *V;
}

guint AddKeyListener(AtkKeySnoopFunc Func, gpointer Data) {
    static guint NextId = 1;
    if (!Func) return 0;
    KeyListeners().push_back({NextId, Func, Data});
    return NextId++;
}

void RemoveKeyListener(guint Id) {
    std::erase_if(KeyListeners(), [Id](const TKeyListener& L) { return L.Id == Id; });
}

AtkObject* UtilRoot() { return Root(); }
const gchar* ToolkitName() { return "QIV"; }
const gchar* ToolkitVersion() { return "1.0"; }

}  // namespace

bool Accessibility_p::KeyHeard(const Windows::TX11Key& Key) {
    // A key that types text says so; any other goes by its keysym's name, as screen readers expect.
    std::string Str = !Key.Text.empty() ? Key.Text : Key.KeySymName;
    AtkKeyEventStruct E{};
    E.type = Key.Down ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    E.state = Key.State;
    E.keyval = guint(Key.KeySym);
    E.length = gint(Key.Text.size());
    E.string = Str.data();
    E.keycode = guint16(Key.KeyCode);
    E.timestamp = guint32(Key.Time);
    bool Consumed = false;
    // A listener may remove listeners: the ones there when the key came all hear it.
    for (const TKeyListener& L : std::vector<TKeyListener>(KeyListeners()))
        Consumed = L.Func(&E, L.Data) || Consumed;
    return Consumed;
}

void Accessibility_p::InstallUtility() {
    // The bridge finds the signals it listens to by their types' names: they must exist by then.
    g_type_class_unref(g_type_class_ref(Accessibility_p::qiv_accessible_edit_get_type()));
    g_type_class_unref(g_type_class_ref(Accessibility_p::qiv_accessible_frame_get_type()));
    g_type_class_unref(g_type_class_ref(Accessibility_p::qiv_accessible_button_get_type()));
    g_type_class_unref(g_type_class_ref(Accessibility_p::qiv_accessible_list_get_type()));
    auto* K = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    K->add_global_event_listener = AddGlobalListener;
    K->remove_global_event_listener = RemoveGlobalListener;
    K->add_key_event_listener = AddKeyListener;
    K->remove_key_event_listener = RemoveKeyListener;
    K->get_root = UtilRoot;
    K->get_toolkit_name = ToolkitName;
    K->get_toolkit_version = ToolkitVersion;
    // The class stays referenced: the bridge calls through it for the life of the process.
}

namespace {

// ---- the bus and the bridge ----
bool EnvIs(const char* Name, const char* Value) {
    const char* V = std::getenv(Name);
    return V && std::strcmp(V, Value) == 0;
}

bool BoolProperty(GDBusConnection* Bus, const char* Name) {
    GVariant* R = g_dbus_connection_call_sync(Bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                              "Get", g_variant_new("(ss)", "org.a11y.Status", Name),
                                              G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (!R) return false;
    GVariant* V = nullptr;
    g_variant_get(R, "(v)", &V);
    const bool On = V && g_variant_is_of_type(V, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(V);
    if (V) g_variant_unref(V);
    g_variant_unref(R);
    return On;
}

// Whether an accessibility bus runs in this session (its launcher's name on the session bus) and
// an assistive technology wants it (its status), as the other toolkits ask.
enum class TBusStatus { Off, Disabled, Wanted };

TBusStatus BusStatus() {
    if (EnvIs("NO_AT_BRIDGE", "1") || EnvIs("QIV_ACCESSIBILITY", "0")) return TBusStatus::Off;
    const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!Address || !*Address) return TBusStatus::Off;  // no session bus: nothing to ask (and none to launch)
    GDBusConnection* Bus = g_dbus_connection_new_for_address_sync(
        Address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!Bus) return TBusStatus::Off;
    TBusStatus Status = TBusStatus::Off;
    if (GVariant* R = g_dbus_connection_call_sync(Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.a11y.Bus"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr)) {
        gboolean Owned = FALSE;
        g_variant_get(R, "(b)", &Owned);
        g_variant_unref(R);
        if (Owned)
            Status = EnvIs("QIV_ACCESSIBILITY", "1") || BoolProperty(Bus, "IsEnabled") || BoolProperty(Bus, "ScreenReaderEnabled")
                         ? TBusStatus::Wanted
                         : TBusStatus::Disabled;
    }
    g_dbus_connection_close_sync(Bus, nullptr, nullptr);
    g_object_unref(Bus);
    return Status;
}

int BridgeState = -1;  // not asked yet, 0 off, 1 running

bool StartBridge() {
    InstallUtility();
    Windows::detail::JoinGLibMainContext();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return false;
    ListenToWinEvents();
    Windows::SetX11KeyHook(KeyHeard);
    BridgeState = 1;
    // A control may have the focus already: the window it is in is the active one.
    if (Windows::HWND Focus = Windows::GetFocus())
        Accessibility_p::OnWinEvent(nullptr, Windows::EVENT_OBJECT_FOCUS, Focus, Windows::OBJID_CLIENT,
                                    Windows::CHILDID_SELF, 0, 0);
    return true;
}

// A screen reader turned on while the program runs: the launcher tells its status's change, on the
// message loop's GLib context, and the bridge starts then.
GDBusConnection* StatusBus = nullptr;
guint StatusWatch = 0;

void StatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* Params, gpointer) {
    if (!g_variant_is_of_type(Params, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* Changed = g_variant_get_child_value(Params, 1);
    gboolean Enabled = FALSE, ScreenReader = FALSE;
    g_variant_lookup(Changed, "IsEnabled", "b", &Enabled);
    g_variant_lookup(Changed, "ScreenReaderEnabled", "b", &ScreenReader);
    g_variant_unref(Changed);
    if (!Enabled && !ScreenReader) return;
    g_dbus_connection_signal_unsubscribe(StatusBus, StatusWatch);
    g_clear_object(&StatusBus);
    StartBridge();
}

void WatchStatus() {
    Windows::detail::JoinGLibMainContext();
    StatusBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!StatusBus) return;
    StatusWatch = g_dbus_connection_signal_subscribe(StatusBus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                                     "/org/a11y/bus", "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE,
                                                     StatusChanged, nullptr, nullptr);
}

}  // namespace

bool StartAccessibility() {
    if (BridgeState >= 0) return BridgeState == 1;
    BridgeState = 0;
    switch (BusStatus()) {
        case TBusStatus::Wanted: return StartBridge();
        case TBusStatus::Disabled: WatchStatus(); return false;
        case TBusStatus::Off: return false;
    }
    return false;
}

bool AccessibilityRunning() { return BridgeState == 1; }

}  // namespace Vcl
