#include "platform/vcl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace Vcl {

// ---- run-time type ----
namespace {

// The unqualified class name of a type: "Vcl::TControl" → "TControl", template arguments
// dropped ("QIVEdit::TEditT<1>" → "TEditT").
std::string PlainName(const std::type_info& T) {
    int Status = 0;
    // The demangled buffer comes from malloc, hence std::free as the deleter. If demangling fails,
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> D(abi::__cxa_demangle(T.name(), nullptr, nullptr, &Status), std::free);
    std::string N = Status == 0 && D ? D.get() : T.name();
    // The arguments go first because they may hold "::" themselves: "QIVEdit::TEditT<Vcl::TFont>"
    // becomes "QIVEdit::TEditT", then "TEditT". In the other order the last "::" would leave
    // "TFont>".
    if (auto Lt = N.find('<'); Lt != std::string::npos) N.resize(Lt);
    if (auto Colon = N.rfind("::"); Colon != std::string::npos) N.erase(0, Colon + 2);
    return N;
}

// Walks the class and its bases as the C++ ABI describes them.
bool TypeInheritsFrom(const std::type_info& T, const char* Name) {
    if (PlainName(T) == Name) return true;
    // This ABI type describes a class with a single public, non-virtual base; other inheritance
    // uses the vmi form below. A class without bases matches neither cast, which ends the
    // recursion with false.
    if (auto* Si = dynamic_cast<const abi::__si_class_type_info*>(&T)) return TypeInheritsFrom(*Si->__base_type, Name);
    if (auto* Vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&T)) {
        for (unsigned I = 0; I < Vmi->__base_count; ++I)
            if (TypeInheritsFrom(*Vmi->__base_info[I].__base_type, Name)) return true;
    }
    return false;
}

}  // namespace

bool TObject::InheritsFrom(const char* AClassName) const {
    // TObject is polymorphic, so typeid gives the object's actual class rather than TObject. A
    // null name answers false.
    return AClassName && TypeInheritsFrom(typeid(*this), AClassName);
}

// ---- lists ----
void TList::CheckIndex(int Index, int Limit) const {
    // Limit itself is a valid index: Insert passes Count() so that an item can go at the end, and
    // element access passes Count() - 1. For an empty list the latter is -1, which refuses even
    // index 0.
    if (Index < 0 || Index > Limit) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
}

void TList::Insert(int Index, void* Item) {
    CheckIndex(Index, Count());
    FList.insert(FList.begin() + Index, Item);
}

void* TList::Items(int Index) const {
    CheckIndex(Index, Count() - 1);
    return FList[size_t(Index)];
}

void TList::SetItems(int Index, void* Item) {
    CheckIndex(Index, Count() - 1);
    FList[size_t(Index)] = Item;
}

void TList::Delete(int Index) {
    CheckIndex(Index, Count() - 1);
    FList.erase(FList.begin() + Index);
}

int TList::Remove(void* Item) {
    // Takes out the first occurrence; later duplicates of the pointer stay.
    const int I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
}

int TList::IndexOf(void* Item) const {
    auto It = std::find(FList.begin(), FList.end(), Item);
    return It == FList.end() ? -1 : int(It - FList.begin());
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    // Both indices are checked before the list changes, CurIndex by Items. NewIndex is the
    // position after removal: Move(0, 2) on A B C leaves B C, then inserts at 2 for B C A.
    CheckIndex(NewIndex, Count() - 1);
    void* Item = Items(CurIndex);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, Item);
}

// ---- persistent ----
void TPersistent::Assign(TPersistent* Source) {
    // Reached when the destination's class has no copy of its own for this source. The source then
    // gets its turn through AssignTo, whose default raises the error.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

// Raised on Dest, so that its ClassName() fills the destination's place in the message and this
// object the source's.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    throw EConvertError(Format(SAssignError, {Source ? Source->ClassName() : "nil", ClassName()}));
}

// ---- string lists ----
void TStrings::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index > Limit) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
}

void TStrings::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TStrings*>(Source);
    if (!S) return TPersistent::Assign(Source);
    FStrings = S->FStrings;
    Changed();
}

const std::string& TStrings::Strings(int Index) const {
    CheckIndex(Index, Count() - 1);
    return FStrings[size_t(Index)];
}

void TStrings::SetStrings(int Index, const std::string& Value) {
    CheckIndex(Index, Count() - 1);
    FStrings[size_t(Index)] = Value;
    Changed();
}

int TStrings::Add(const std::string& S) {
    FStrings.push_back(S);
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int Index, const std::string& S) {
    CheckIndex(Index, Count());
    FStrings.insert(FStrings.begin() + Index, S);
    Changed();
}

void TStrings::Delete(int Index) {
    CheckIndex(Index, Count() - 1);
    FStrings.erase(FStrings.begin() + Index);
    Changed();
}

int TStrings::IndexOf(const std::string& S) const {
    for (size_t I = 0; I < FStrings.size(); ++I)
        if (SameText(FStrings[I], S)) return int(I);
    return -1;
}

std::string TStrings::Text() const {
    std::string T;
    // The last line gets its break as well, so one empty line gives CR LF while an empty list
    // gives an empty string.
    for (const std::string& S : FStrings) T += S + "\r\n";
    return T;
}

void TStrings::SetText(const std::string& Value) {
    FStrings.clear();
    size_t Start = 0;
    for (size_t I = 0; I < Value.size(); ++I) {
        if (Value[I] != '\r' && Value[I] != '\n') continue;
        FStrings.push_back(Value.substr(Start, I - Start));
        if (Value[I] == '\r' && I + 1 < Value.size() && Value[I + 1] == '\n') ++I;
        Start = I + 1;
    }
    if (Start < Value.size()) FStrings.push_back(Value.substr(Start));
    Changed();
}

// ---- collections ----
TCollectionItem::TCollectionItem(TCollection* ACollection) : FCollection(ACollection) {
    // The item enters the list by itself, so TCollection::Add only has to construct it.
    if (FCollection) FCollection->FItems.push_back(this);
}

TCollectionItem::~TCollectionItem() {
    if (!FCollection) return;
    auto& Items = FCollection->FItems;
    Items.erase(std::remove(Items.begin(), Items.end(), this), Items.end());
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    const auto& Items = FCollection->FItems;
    return int(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

// Clear has to run while FItems still exists, because the items' destructors erase themselves from
// it.
TCollection::~TCollection() { Clear(); }

void TCollection::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCollection*>(Source);
    // Item classes are compared by their creating functions. On a mismatch the source may still
    // copy itself through AssignTo; otherwise this raises the error.
    if (!S || S->FItemClass != FItemClass) return TPersistent::Assign(Source);
    // Without this, Clear would delete the very items about to be copied.
    if (S == this) return;
    Clear();
    for (TCollectionItem* Item : S->FItems) Add()->Assign(Item);
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
    return FItems[size_t(Index)];
}

// The item's destructor takes it out of FItems; Items raises the error for a bad index before
// anything is deleted.
void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

// ---- components ----
namespace {
// An identifier whose letters may also be characters beyond ASCII, as UTF-8: form files of
// other designers name components so.
bool IsComponentName(const std::string& S) {
    if (IsValidIdent(S)) return true;
    if (S.empty() || (S[0] >= '0' && S[0] <= '9') || !IsValidUtf8(S)) return false;
    for (char C : S) {
        const auto B = uint8_t(C);
        // Tested behind an underscore, so that a digit is judged as a later character and not as
        // the first. Bytes from 0x80 up were covered by the UTF-8 check.
        if (B < 0x80 && !IsValidIdent(std::string("_") + C)) return false;
    }
    return true;
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
    // The name is still empty here, so the duplicate check finds nothing. The owner's Notification
    // sees an object whose derived parts are not yet constructed.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Copies: a notified component may drop its link to this one while being told.
    while (!FFreeNotifies.empty()) {
        TComponent* C = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        C->RemoveNotification(this);
        if (C->FFileContainer == this) C->FFileContainer = nullptr;
        C->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount()) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
    return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& L = FOwner->FComponents;
    auto It = std::find(L.rbegin(), L.rend(), this);
    return It == L.rend() ? -1 : int(L.rend() - It) - 1;
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    if (!FNamesRepeat) {
        const auto It = FNamed.find(UpperCase(AName));
        return It == FNamed.end() ? nullptr : It->second;
    }
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName)) return C;
    return nullptr;
}

void TComponent::AddName(TComponent* AComponent) {
    if (AComponent->FName.empty() || FNamesRepeat) return;
    if (!FNamed.emplace(UpperCase(AComponent->FName), AComponent).second) {
        FNamesRepeat = true;
        FNamed.clear();
    }
}

void TComponent::DropName(TComponent* AComponent) {
    if (AComponent->FName.empty() || FNamesRepeat) return;
    const auto It = FNamed.find(UpperCase(AComponent->FName));
    if (It != FNamed.end() && It->second == AComponent) FNamed.erase(It);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent) return;
    if (FindComponent(AComponent->FName)) throw EComponentError(Format(SDuplicateName, {AComponent->FName}));
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    if (FComponents.empty()) StartListening();
    FComponents.push_back(AComponent);
    const bool Hears = !AComponent->FConstructed || AComponent->Listens();
    FHearing.push_back(Hears ? (AComponent->FConstructed ? THearing::Listens : THearing::Unknown) : THearing::Deaf);
    if (Hears) FListeners.push_back(AComponent);
    AddName(AComponent);
    AComponent->FOwner = this;
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    Notification(AComponent, opRemove);
    // Looked for from the end: an owner frees what it owns last first.
    const auto It = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
    if (It != FComponents.rend()) {
        const auto I = std::ptrdiff_t(FComponents.rend() - It) - 1;
        FHearing.erase(FHearing.begin() + I);
        FComponents.erase(FComponents.begin() + I);
    }
    DropListener(AComponent);
    DropName(AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::DropListener(TComponent* AComponent) {
    // Looked for from the end, where the component just made or about to be freed usually is.
    const auto L = std::find(FListeners.rbegin(), FListeners.rend(), AComponent);
    if (L != FListeners.rend()) FListeners.erase(std::next(L).base());
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* C = FComponents.back();
        FHearing.pop_back();
        FComponents.pop_back();
        if (!FListeners.empty() && FListeners.back() == C) FListeners.pop_back();
        DropName(C);
        C->FOwner = nullptr;
        delete C;
    }
}

void TComponent::SetName(const std::string& NewName) {
    if (NewName == FName) return;
    if (!NewName.empty() && !IsComponentName(NewName)) throw EComponentError(Format(SInvalidName, {NewName}));
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    if (FOwner) FOwner->DropName(this);
    FName = NewName;
    if (FOwner) FOwner->AddName(this);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
    // Names that differ in case alone pass, as FindComponent would find the component itself:
    // "Button1" may become "button1".
    if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName))
        throw EComponentError(Format(SDuplicateName, {NewName}));
    if (FComponentState.Contains(csDesigning) && FOwner) FOwner->ValidateRename(AComponent, CurName, NewName);
}

void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetStateFlag(csDesigning, Value);
    if (SetChildren)
        for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::Loading() { FComponentState.Include(csLoading); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
    if (FComponentState.Contains(csFreeNotification)) return;
    FComponentState.Include(csFreeNotification);
    StartListening();
}

void TComponent::SetFileContainer(TComponent* Value) {
    if (Value == this) Value = nullptr;
    FFileContainer = Value;
    if (Value) Value->FreeNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (It != FFreeNotifies.end()) FFreeNotifies.erase(It);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotification(AComponent);
    if (AComponent) AComponent->RemoveNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) {
        RemoveFreeNotification(AComponent);
        LinkRemoved(AComponent);
    }
    if (FComponentState.Contains(csDestroying) && !FHearingSettled) SettleHearing();
    if (FListenersStale) {
        FListeners.clear();
        for (size_t I = 0; I < FComponents.size(); ++I)
            if (FHearing[I] != THearing::Deaf) FListeners.push_back(FComponents[I]);
        FListenersStale = false;
    }
    // Index walk: a notified component may free others it owns.
    for (size_t I = FListeners.size(); I-- > 0;)
        if (I < FListeners.size()) FListeners[I]->Notification(AComponent, Operation);
}

namespace {
// The Notification a component's class has, read from its virtual table as the Itanium C++ ABI
// (GCC's and Clang's) lays it out: a pointer to a virtual member holds 1 + its slot's byte offset.
template <class TMember>
const void* VirtualOf(const TObject* Object, TMember Member) {
    static_assert(sizeof Member == 2 * sizeof(void*), "a member pointer of the Itanium C++ ABI");
    uintptr_t Offset = 0;
    std::memcpy(&Offset, &Member, sizeof Offset);
    const void* const* Table = nullptr;
    std::memcpy(&Table, Object, sizeof Table);
    return Table[(Offset - 1) / sizeof(void*)];
}
}  // namespace

bool TComponent::Listens() const {
    static const void* const Plain = [] {
        const TComponent Probe(nullptr);
        return VirtualOf(&Probe, &TComponent::Notification);
    }();
    return VirtualOf(this, &TComponent::Notification) != Plain || !FComponents.empty() ||
           FComponentState.Contains(csFreeNotification);
}

TComponent::THearing* TComponent::HearingInOwner() const {
    if (!FOwner) return nullptr;
    const auto& L = FOwner->FComponents;
    const auto It = std::find(L.rbegin(), L.rend(), this);
    return It == L.rend() ? nullptr : &FOwner->FHearing[size_t(L.rend() - It) - 1];
}

void TComponent::StartListening() {
    THearing* H = FConstructed ? HearingInOwner() : nullptr;
    if (!H || *H != THearing::Deaf) return;
    *H = THearing::Listens;
    FOwner->FListenersStale = true;
}

void TComponent::SettleHearing() {
    FHearingSettled = true;
    for (size_t I = 0; I < FComponents.size(); ++I) {
        if (FHearing[I] != THearing::Unknown) continue;
        TComponent* C = FComponents[I];
        C->FConstructed = true;
        FHearing[I] = C->Listens() ? THearing::Listens : THearing::Deaf;
        if (FHearing[I] == THearing::Deaf) FListenersStale = true;
    }
}

void TComponent::Constructed() {
    if (FConstructed) return;
    FConstructed = true;
    THearing* H = HearingInOwner();
    if (!H) return;
    *H = Listens() ? THearing::Listens : THearing::Deaf;
    if (*H == THearing::Deaf) FOwner->DropListener(this);
}

}  // namespace Vcl
