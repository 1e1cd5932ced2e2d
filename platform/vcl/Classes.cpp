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
    std::unique_ptr<char, void (*)(void*)> D(abi::__cxa_demangle(T.name(), nullptr, nullptr, &Status), std::free);
    std::string N = Status == 0 && D ? D.get() : T.name();
    if (auto Lt = N.find('<'); Lt != std::string::npos) N.resize(Lt);
    if (auto Colon = N.rfind("::"); Colon != std::string::npos) N.erase(0, Colon + 2);
    return N;
}

// Walks the class and its bases as the C++ ABI describes them.
bool TypeInheritsFrom(const std::type_info& T, const char* Name) {
    if (PlainName(T) == Name) return true;
    if (auto* Si = dynamic_cast<const abi::__si_class_type_info*>(&T)) return TypeInheritsFrom(*Si->__base_type, Name);
    if (auto* Vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&T)) {
        for (unsigned I = 0; I < Vmi->__base_count; ++I)
            if (TypeInheritsFrom(*Vmi->__base_info[I].__base_type, Name)) return true;
    }
    return false;
}

}  // namespace

bool TObject::InheritsFrom(const char* AClassName) const {
    return AClassName && TypeInheritsFrom(typeid(*this), AClassName);
}

// ---- lists ----
void TList::CheckIndex(int Index, int Limit) const {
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
    CheckIndex(NewIndex, Count() - 1);
    void* Item = Items(CurIndex);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, Item);
}

// ---- persistent ----
void TPersistent::Assign(TPersistent* Source) {
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    throw EConvertError(Format(SAssignError, {Source ? Source->ClassName() : "nil", ClassName()}));
}

// ---- components ----
TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Copies: a notified component may drop its link to this one while being told.
    while (!FFreeNotifies.empty()) {
        TComponent* C = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        C->RemoveNotification(this);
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
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : int(It - L.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName)) return C;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent) return;
    if (FindComponent(AComponent->FName)) throw EComponentError(Format(SDuplicateName, {AComponent->FName}));
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    Notification(AComponent, opRemove);
    auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (It != FComponents.end()) FComponents.erase(It);
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* C = FComponents.back();
        FComponents.pop_back();
        C->FOwner = nullptr;
        delete C;
    }
}

void TComponent::SetName(const std::string& NewName) {
    if (NewName == FName) return;
    if (!NewName.empty() && !IsValidIdent(NewName)) throw EComponentError(Format(SInvalidName, {NewName}));
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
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
    FComponentState.Include(csFreeNotification);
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
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Index walk: a notified component may free others it owns.
    for (size_t I = FComponents.size(); I-- > 0;)
        if (I < FComponents.size()) FComponents[I]->Notification(AComponent, Operation);
}

}  // namespace Vcl
