// Class-library stand-in: the root classes.
//
// Sections: run-time type · sets · exceptions · lists · form-file leftovers · persistent ·
// string lists · collections · components.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vcl/SysUtils.h"

// Gives a class of the class library its run-time name.
#define VCL_CLASS(Name) \
public:                 \
    const char* ClassName() const override { return #Name; }

namespace Vcl {

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// ---- run-time type ----
class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
    // Whether the object's class is the class of that name or descends from it. Names are the
    // C++ class names without their namespace (which are the class library's names).
    bool InheritsFrom(const char* AClassName) const;
    template <class T>
    bool Is() const {
        return dynamic_cast<const T*>(this) != nullptr;
    }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---- sets ----
// A Pascal set over an enumeration of at most 64 members.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(E V) : FBits(Bit(V)) {}
    constexpr TSet(std::initializer_list<E> L) {
        for (E V : L) FBits |= Bit(V);
    }
    constexpr bool Contains(E V) const { return (FBits & Bit(V)) != 0; }
    constexpr bool contains(E V) const { return Contains(V); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet& Include(E V) {
        FBits |= Bit(V);
        return *this;
    }
    constexpr TSet& Exclude(E V) {
        FBits &= ~Bit(V);
        return *this;
    }
    constexpr TSet operator+(TSet O) const { return FromBits(FBits | O.FBits); }
    constexpr TSet operator|(TSet O) const { return FromBits(FBits | O.FBits); }
    constexpr TSet operator-(TSet O) const { return FromBits(FBits & ~O.FBits); }
    constexpr TSet operator*(TSet O) const { return FromBits(FBits & O.FBits); }
    constexpr TSet& operator+=(TSet O) { return *this = *this + O; }
    constexpr TSet& operator-=(TSet O) { return *this = *this - O; }
    friend constexpr bool operator==(TSet, TSet) = default;
    constexpr uint64_t Bits() const { return FBits; }
    static constexpr TSet FromBits(uint64_t B) {
        TSet S;
        S.FBits = B;
        return S;
    }

private:
    static constexpr uint64_t Bit(E V) { return uint64_t(1) << unsigned(V); }
    uint64_t FBits = 0;
};

// ---- exceptions ----
class EListError : public Exception {
public:
    using Exception::Exception;
};
class EComponentError : public Exception {
public:
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";

// ---- lists ----
// A list of untyped pointers; indices out of range raise EListError.
class TList : public TObject {
    VCL_CLASS(TList)
public:
    int Add(void* Item) {
        FList.push_back(Item);
        return int(FList.size()) - 1;
    }
    void Insert(int Index, void* Item);
    int Count() const { return int(FList.size()); }
    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    void Delete(int Index);
    int Remove(void* Item);  // the index it had, -1 when absent
    int IndexOf(void* Item) const;
    void Move(int CurIndex, int NewIndex);
    void Clear() { FList.clear(); }
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    const std::vector<void*>& List() const { return FList; }

private:
    void CheckIndex(int Index, int Limit) const;
    std::vector<void*> FList;
};

// ---- form-file leftovers ----
// A property as a form file spelled it (Text), kept by the reader with the object it belongs to
// (a component, with dotted names for its sub-objects, or a collection item) and written back in
// its place among the properties the writer writes itself:
// - Applied, the object took the value: with Text empty, only its place is kept and the writer
//   writes it; else it is written as spelled while the value, as the writer spells it, is still
//   WrittenAs. Of several of one name the last applied is the one written.
// - not Applied (unknown, a value that did not suit, a reference to nothing): written as spelled
//   where another of that name applied, where the writer writes nothing of that name, or while
//   the value is still the one the object kept (WrittenAs, when Known); else the writer's value
//   takes its place.
// - InFile false, on an object that stands in for another class: a value the file did not name,
//   WrittenAs being what the object had after the read; the writer writes it only once it changed.
struct TFilerProperty {
    std::string Name;
    std::string Text;  // the value; lines after the first indented for an object at level 0
    bool Applied = false;
    bool Known = false;
    std::string WrittenAs;
    bool InFile = true;
};

// ---- persistent ----
class TPersistent : public TObject {
    VCL_CLASS(TPersistent)
public:
    // Copies Source into this object; what cannot be copied raises EConvertError.
    virtual void Assign(TPersistent* Source);
    // What a form file said of this object beyond what the writer says by itself, in the file's
    // order (see TFilerProperty). Assign does not copy it.
    const std::vector<TFilerProperty>& FilerProperties() const { return FFilerProperties; }
    void SetFilerProperties(std::vector<TFilerProperty> Value) { FFilerProperties = std::move(Value); }

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);

private:
    std::vector<TFilerProperty> FFilerProperties;
};

// ---- string lists ----
// Lines of text (a memo's lines, a list's items). Streamed as its Strings property, a list of
// strings: Lines.Strings = ('one' 'two').
class TStrings : public TPersistent {
    VCL_CLASS(TStrings)
public:
    void Assign(TPersistent* Source) override;
    int Count() const { return int(FStrings.size()); }
    // Indices out of range raise EListError.
    const std::string& Strings(int Index) const;
    void SetStrings(int Index, const std::string& Value);
    // The index the string went to (a sorted list may put it elsewhere than last).
    virtual int Add(const std::string& S);
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear() {
        FStrings.clear();
        Changed();
    }
    int IndexOf(const std::string& S) const;  // case-insensitive; -1 when absent
    // The lines joined, each ended by CR LF; setting it splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(const std::string& Value);
    const std::vector<std::string>& List() const { return FStrings; }
    void SetList(const std::vector<std::string>& Value) {
        FStrings = Value;
        Changed();
    }

protected:
    // After every change of the strings: a list that belongs to a control shows them there.
    virtual void Changed() {}

private:
    void CheckIndex(int Index, int Limit) const;
    std::vector<std::string> FStrings;
};

class TStringList : public TStrings {
    VCL_CLASS(TStringList)
};

// ---- collections ----
class TCollection;

// One item of a collection, created by its collection (Add), which owns it. Its published
// properties are streamed inside the collection: Panels = < item Width = 50 end >.
class TCollectionItem : public TPersistent {
    VCL_CLASS(TCollectionItem)
public:
    explicit TCollectionItem(TCollection* ACollection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;
    TCollection* Collection() const { return FCollection; }
    int Index() const;
    virtual std::string DisplayName() const { return ClassName(); }

private:
    friend class TCollection;
    TCollection* FCollection;
};

using TCollectionItemClass = TCollectionItem* (*)(TCollection* Collection);

// Items of one class, in order. Assign copies the items (each item's Assign); a collection of
// another item class is refused.
class TCollection : public TPersistent {
    VCL_CLASS(TCollection)
public:
    explicit TCollection(TCollectionItemClass AItemClass, TPersistent* AOwner = nullptr)
        : FItemClass(AItemClass), FOwner(AOwner) {}
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;
    template <class T>
    static TCollectionItemClass ItemClassOf() {
        return [](TCollection* C) -> TCollectionItem* { return new T(C); };
    }

    void Assign(TPersistent* Source) override;
    TCollectionItem* Add() { return FItemClass(this); }
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int Index) const;  // EListError out of range
    void Delete(int Index);
    void Clear();
    TPersistent* Owner() const { return FOwner; }
    TCollectionItemClass ItemClass() const { return FItemClass; }

private:
    friend class TCollectionItem;
    TCollectionItemClass FItemClass;
    TPersistent* FOwner;
    std::vector<TCollectionItem*> FItems;
};

// ---- components ----
enum TComponentStateItem : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TOperation : uint8_t { opInsert, opRemove };

// A named object with an owner. The owner frees what it owns, last inserted first; a component
// freed by anyone leaves its owner's list. Components asking for FreeNotification hear of each
// other's destruction through Notification(opRemove).
class TComponent : public TPersistent {
    VCL_CLASS(TComponent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    // By name, case-insensitively; nullptr when none is called so (or Name is empty).
    TComponent* FindComponent(const std::string& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    const std::string& Name() const { return FName; }
    // Raises EComponentError for an invalid identifier or a name a sibling already has.
    virtual void SetName(const std::string& NewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    // Marks this component and everything it owns as being destroyed; destructors call it first.
    void Destroying();
    virtual void SetDesigning(bool Value, bool SetChildren = true);
    void SetReading(bool Value) { SetStateFlag(csReading, Value); }
    void SetWriting(bool Value) { SetStateFlag(csWriting, Value); }
    // How a form file introduced the component: csAncestor for an "inherited" object (from the
    // form it derives from), csInline for an "inline" one (a frame, owning what it holds).
    void SetAncestor(bool Value) { SetStateFlag(csAncestor, Value); }
    void SetInline(bool Value) { SetStateFlag(csInline, Value); }
    // The creation-order index a form file gives after the class ("object A: TEdit [2]"); -1
    // when none. Kept and written back.
    int32_t ChildPos() const { return FChildPos; }
    void SetChildPos(int32_t Value) { FChildPos = Value; }
    // Where the designer shows a component that is no control: Left in the low 16 bits, Top in
    // the high 16 bits, as a form file's Left and Top of such a component give them.
    int32_t DesignInfo() const { return FDesignInfo; }
    void SetDesignInfo(int32_t Value) { FDesignInfo = Value; }
    // A reader puts a component into csLoading before setting its properties and calls Loaded
    // when the whole tree has been read.
    virtual void Loading();
    virtual void Loaded();

    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Says the component is fully made (its most derived constructor has run), as whoever creates
    // components by class knows: from then on its owner tells it of other components only while it
    // listens (its class overrides Notification, it owns components or it has free-notification
    // links), which keeps a form of thousands of components linear to read and to free.
    void Constructed();

    // The class a form file named for this component where the component stands in for it (a
    // placeholder of a class nobody registered, a root read from the file of another class): the
    // writer writes that name instead of the component's own. Empty: its own.
    const std::string& FileClassName() const { return FFileClassName; }
    void SetFileClassName(std::string Value) { FFileClassName = std::move(Value); }
    // The component whose object in a form file held this one's (a component that is no control,
    // read inside another object than its owner's): the writer puts it back there while that
    // component has the same owner. Cleared when that component is freed.
    TComponent* FileContainer() const { return FFileContainer; }
    void SetFileContainer(TComponent* Value);
    // Where a component that is no control sits in a form file besides its owner: inside the
    // object of ParentComponent (a menu's items inside the menu's), which lists them in their
    // order in ChildComponents. A reader hands a component read inside another's object to
    // SetParentComponent; one that cannot be placed there stays where it is.
    virtual TComponent* ParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* /*Value*/) {}
    virtual std::vector<TComponent*> ChildComponents() const { return {}; }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // A component this one is linked to by FreeNotification is going (or, in a broadcast of its
    // owner, any component is): the place to drop references that are kept only through such
    // links. Unlike an override of Notification, it lets owners skip telling this component of
    // everything else.
    virtual void LinkRemoved(TComponent* /*AComponent*/) {}
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
    void SetStateFlag(TComponentStateItem Item, bool Value) {
        if (Value)
            FComponentState.Include(Item);
        else
            FComponentState.Exclude(Item);
    }

private:
    void RemoveNotification(TComponent* AComponent);
    // Whether this component, fully made, needs to hear of its siblings (see Constructed).
    bool Listens() const;
    // Tells the owner this component now listens, when it did not before.
    void StartListening();
    void AddName(TComponent* AComponent);
    void DropName(TComponent* AComponent);

    // Of each owned component: whether it hears of the others (Unknown while it may still be
    // under construction).
    enum class THearing : uint8_t { Unknown, Listens, Deaf };
    // This component's entry in its owner's FHearing; nullptr without an owner.
    THearing* HearingInOwner() const;
    void DropListener(TComponent* AComponent);
    // Once this component is being freed, everything it owns has been made: whether each still
    // taken to be under construction listens is known, and freeing them one by one then does not
    // tell each of all the others.
    void SettleHearing();

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<THearing> FHearing;  // parallel to FComponents
    // The owned components that hear, in their order; rebuilt before the next broadcast once
    // FListenersStale says one of them started or stopped hearing.
    std::vector<TComponent*> FListeners;
    bool FListenersStale = false;
    bool FHearingSettled = false;
    // The owned components by upper-cased name; names are unique among siblings unless a
    // descendant's ValidateRename lets one repeat, after which the list is searched instead.
    std::unordered_map<std::string, TComponent*> FNamed;
    bool FNamesRepeat = false;
    bool FConstructed = false;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    std::string FFileClassName;
    TComponent* FFileContainer = nullptr;
    intptr_t FTag = 0;
    int32_t FDesignInfo = 0;
    int32_t FChildPos = -1;
    TComponentState FComponentState;
};

// ---- file errors ----
// A file that cannot be opened for reading, or created for writing.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};
inline constexpr const char* SFOpenErrorEx = "Cannot open file \"%s\". %s";
inline constexpr const char* SFCreateErrorEx = "Cannot create file \"%s\". %s";

}  // namespace Vcl
