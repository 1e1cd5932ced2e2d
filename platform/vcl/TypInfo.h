// Class-library stand-in: run-time type information of published properties.
//
// Sections: type kinds and type records · event handlers with names · property records ·
// type records of C++ types · declaring a published list · the published lists · classes by
// name · value access · template implementations.
//
// Each class declares its published list once, in its unit's .cpp, in declaration order; the
// full list of a class is its ancestors' lists followed by its own. Form files, the host's
// inspector and the tests all read that one list. One line per property:
//
//   static const TPublished<TFont> FontProperties{
//       {"Charset", &TFont::Charset, &TFont::SetCharset, &FontCharsetType},  // type given: Byte with names
//       {"Color", &TFont::Color, &TFont::SetColor, TypeInfoColor},           // TColor is an int32_t
//       {"Height", &TFont::Height, &TFont::SetHeight},                       // no default: always written
//       {"Name", &TFont::Name, &TFont::SetName},
//       {"Pitch", &TFont::Pitch, &TFont::SetPitch, fpDefault},               // declared default
//       {"Size", &TFont::Size, &TFont::SetSize, Stored(false)},
//       {"Style", &TFont::Style, &TFont::SetStyle},
//   };
//   static const TPublished<TControl> ControlProperties{
//       {"Color", &TControl::Color, &TControl::SetColor, clWindow, TypeInfoColor,
//        Stored([](TControl* C) { return !C->ParentColor(); })},
//       {"Font", &TControl::Font, &TControl::SetFont},                       // TPersistent*: sub-object
//       {"OnClick", &TControl::OnClick, &TControl::SetOnClick},              // std::function: event
//   };
//   static const TPublished<TCustomForm> FormProperties{
//       {"Visible", Inherited, false},  // re-declared with another default; getter and setter stay
//   };
//
// A getter is a member function returning the value (or a const reference to it); a setter one
// taking it (nullptr: read-only, useful for a held sub-object). After the setter come, in any
// order: the declared default (ordinal kinds only), a type record for an integer that is more
// than an integer (TypeInfoColor, a TIntegerType with names), Stored(bool or predicate) and
// NoDefault. A string's default is the empty string; NoDefault on one whose object starts with
// another value has the empty string written too. Enumerations are registered once, by their
// C++ type, with their value names:
//
//   static const TEnumType<TFontPitch> FontPitchType{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
//
// A class whose ancestors keep their properties protected declares its whole list instead:
//
//   static const TPublished<TQIVEdit> QIVEditProperties{DeclaredList, {
//       {"Align", Inherited},                                       // the ancestor's, placed here
//       {"OnDragDrop", &TQIVEdit::OnDragDrop, &TQIVEdit::SetOnDragDrop, EventType("TDragDropEvent")},
//   }};
//
// Only the entries marked AlwaysPublished (Tag, Left, Top, Width, Height, Cursor, Hint) stay ahead of it.
//
// Sets are TSet<E> (or any type with a TSetTraits specialisation); Booleans are the enumeration
// Boolean (False, True). A class (TComponent descendant) becomes creatable by name for the form
// reader with RegisterClass<TOrvixEdit>("TOrvixEdit").
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/vcl/Classes.h"

namespace Vcl {

// Misuse of a property record: the wrong kind of access, a read-only property written.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

// ---- type kinds and type records ----
enum TTypeKind : uint8_t {
    tkUnknown,
    tkInteger,      // signed or unsigned, range in MinValue..MaxValue; may have names for values
    tkChar,         // one byte, written as a one-character string
    tkEnumeration,  // values 0 .. EnumNames.size() - 1; Boolean is one (False, True)
    tkSet,          // a set of the enumeration CompType(), at most 64 members, as a bit mask
    tkColor,        // TColor: a colour identifier when it is a named one, else hex
    tkString,
    tkClass,        // a TPersistent held by the owner (its sub-properties are streamed), or a
                    // reference to another component (IsComponent: streamed as its name)
    tkMethod,       // an event: a std::function member, streamed as its handler's name
    tkFloat,        // float or double (FloatType says which, and whether currency or a date)
    tkWChar,        // a code point held in an unsigned integer, written as a one-character string
    tkBinary,       // TBytes, written as hex digits in braces
    tkList          // a list of strings or of integers (ElemKind), written in parentheses
};

enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };
// A date and time as the class library keeps it: days since 30 December 1899, time as the fraction.
using TDateTime = double;
using TBytes = std::vector<uint8_t>;

struct TIdentMapEntry {
    int64_t Value;
    std::string Name;
};

class TTypeInfo {
public:
    TTypeKind Kind = tkUnknown;
    std::string Name;  // "Integer", "Byte", "Boolean", "TFontPitch", "TColor", "string", "TFont", "TNotifyEvent"
    int64_t MinValue = 0, MaxValue = 0;    // ordinal kinds
    std::vector<std::string> EnumNames;    // tkEnumeration, in value order
    const TTypeInfo* (*CompType)() = nullptr;  // tkSet: the element type
    const std::type_info* ClassType = nullptr;  // tkClass
    bool IsComponent = false;                   // tkClass: the value is a reference, not owned
    TFloatType FloatType = ftDouble;            // tkFloat
    TTypeKind ElemKind = tkUnknown;             // tkList: tkString or tkInteger

    // tkEnumeration: the value of a name (case-insensitive), -1 when there is none.
    int EnumValue(const std::string& AName) const;
    // The name of an enumeration value; the number itself when out of range.
    std::string EnumName(int64_t Value) const;
    // tkInteger / tkColor: the names some values have (colour identifiers, charsets).
    bool IntToIdent(int64_t Value, std::string& Ident) const;
    bool IdentToInt(const std::string& Ident, int64_t& Value) const;
    const std::vector<TIdentMapEntry>& Idents() const { return FIdents; }
    // Adds names for values; the first name of a value is the one written.
    void RegisterIdents(std::initializer_list<TIdentMapEntry> Map) const;

private:
    mutable std::vector<TIdentMapEntry> FIdents;
};

// TColor: int32_t with the colour identifiers Graphics registers, written in hex otherwise.
const TTypeInfo* TypeInfoColor();

// Doubles that the form file marks as currency ("12.5c", at most 922337203685477.5807 either way)
// or as a date ("45000.5d"); and a code point (an unsigned integer) streamed as a character.
const TTypeInfo* TypeInfoCurrency();
const TTypeInfo* TypeInfoDateTime();
const TTypeInfo* TypeInfoWideChar();
inline constexpr double MaxCurrency = 922337203685477.5807;

// A named integer type with names for some of its values, to give in a property line.
class TIntegerType : public TTypeInfo {
public:
    TIntegerType(std::string AName, int64_t AMin, int64_t AMax, std::initializer_list<TIdentMapEntry> Map = {});
};

// The type record of an event type known by its name; for event types that share their
// signature with another (TDragDropEvent and TEndDragEvent), given on the property line:
//   {"OnEndDock", &TControl::OnEndDock, &TControl::SetOnEndDock, EventType("TEndDockEvent")},
// The same name gives the same record.
const TTypeInfo* EventType(const std::string& Name);

// ---- event handlers with names ----
// A handler bound to an event under a name. The event member holds it as its std::function's
// target, so the name travels with the binding and the form writer finds it there: an event's
// setter keeps the std::function it is given rather than wrapping it.
template <class Sig>
struct TNamedHandler;
template <class R, class... A>
struct TNamedHandler<R(A...)> {
    std::string Name;
    std::function<R(A...)> Handler;  // empty: a stub that does nothing (a design-time host's)
    R operator()(A... Args) const {
        if (Handler) return Handler(std::forward<A>(Args)...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// An event value that calls Handler and is known as Name, for code that binds events by name.
template <class R, class... A, class F>
std::function<R(A...)> NamedHandler(std::function<R(A...)>*, std::string Name, F Handler) {
    return TNamedHandler<R(A...)>{std::move(Name), std::function<R(A...)>(std::move(Handler))};
}
template <class E, class F>
E BindHandler(std::string Name, F Handler) {
    return NamedHandler(static_cast<E*>(nullptr), std::move(Name), std::move(Handler));
}

// The name an event value was bound under; empty when unbound or bound by code without a name.
template <class R, class... A>
std::string HandlerName(const std::function<R(A...)>& Event) {
    auto* N = Event.template target<TNamedHandler<R(A...)>>();
    return N ? N->Name : std::string();
}

// The handlers a form provides by name, for the reader to bind the events of a form file to:
//   Methods.Add<TNotifyEvent>("Button1Click", [this](TObject* Sender) { ... });
class TMethodTable {
public:
    template <class E, class F>
    void Add(const std::string& Name, F Handler) {
        AddAny(Name, std::any(E(std::move(Handler))));
    }
    // The handler of that name (case-insensitive) as a std::function of its event type.
    const std::any* Find(const std::string& Name) const;
    // A design-time host reads forms without their code: unknown names then bind to stubs.
    bool AcceptUnknown = false;

private:
    void AddAny(const std::string& Name, std::any Handler);
    std::vector<std::pair<std::string, std::any>> FMethods;
};

// ---- property records ----
class TPropAccess;
class TPropInfo;
using TPropList = std::vector<const TPropInfo*>;
const TPropList& GetPropList(const std::type_info& Class);

struct TInheritedTag {};
inline constexpr TInheritedTag Inherited{};
struct TNoDefaultTag {};
inline constexpr TNoDefaultTag NoDefault{};
// Marks an entry the class library publishes for every descendant, whatever list it declares.
struct TAlwaysPublishedTag {};
inline constexpr TAlwaysPublishedTag AlwaysPublished{};
// Marks an entry the class library writes after all the published ones of the class, as the
// designer's own records (DesignSize, the explicit bounds) come in form files.
struct TDefinedPropertyTag {};
inline constexpr TDefinedPropertyTag DefinedProperty{};
// Opens a list that a class declares whole, in its own order, out of its ancestors' properties
// (the class library's "custom" ancestors keep them protected): of the ancestors' entries only
// those marked AlwaysPublished stay, where the class library puts them; each other one is
// published only if the list names it (Inherited or with accessors), at the place it names it.
struct TDeclaredListTag {};
inline constexpr TDeclaredListTag DeclaredList{};

template <class F>
struct TStoredOption {
    F Value;
};
// Stored(false), or a predicate on the instance: Stored([](TControl* C) { return !C->ParentFont(); }).
// On a re-declared property the predicate takes a TPersistent*.
template <class F>
TStoredOption<F> Stored(F Value) {
    return {std::move(Value)};
}

// A set type's bits. TSet<E> has them; a set class of its own specialises TSetTraits.
template <class S>
struct TSetTraits;
template <class E>
struct TSetTraits<TSet<E>> {
    using Element = E;
    static uint64_t ToBits(const TSet<E>& S) { return S.Bits(); }
    static TSet<E> FromBits(uint64_t B) { return TSet<E>::FromBits(B); }
};

template <class T>
const TTypeInfo* TypeInfo();

namespace TypInfo_p {
template <class T, class = void>
struct IsSet : std::false_type {};
template <class T>
struct IsSet<T, std::void_t<typename TSetTraits<T>::Element>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class Sig>
struct IsFunction<std::function<Sig>> : std::true_type {};
template <class T>
inline constexpr bool IsOrdinal = std::is_integral_v<T> || std::is_enum_v<T> || IsSet<T>::value;

template <class T>
int64_t ToOrd(const T& V) {
    if constexpr (IsSet<T>::value)
        return int64_t(TSetTraits<T>::ToBits(V));
    else
        return int64_t(V);
}
template <class T>
T FromOrd(int64_t V) {
    if constexpr (IsSet<T>::value)
        return TSetTraits<T>::FromBits(uint64_t(V));
    else if constexpr (std::is_same_v<T, bool>)
        return V != 0;
    else
        return T(V);
}

// Member function pointers: the class and the value type of a getter.
template <class G>
struct Getter;
template <class C, class R>
struct Getter<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct Getter<R (C::*)()> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct Getter<R (C::*)() const noexcept> : Getter<R (C::*)() const> {};
template <class C, class R>
struct Getter<R (C::*)() noexcept> : Getter<R (C::*)()> {};
}  // namespace TypInfo_p

// One published property: name, type, access, declared default and whether it is stored.
class TPropInfo {
public:
    // A property of its own: getter, setter, then options (default, type record, Stored, NoDefault).
    template <class G, class S, class... Opts>
        requires std::is_member_function_pointer_v<G>
    TPropInfo(const char* AName, G AGetter, S ASetter, Opts... Options);
    // An inherited property re-declared: options only (a new default, Stored, NoDefault).
    template <class... Opts>
    TPropInfo(const char* AName, TInheritedTag, Opts... Options) : FName(AName), FInherited(true) {
        (Apply(static_cast<TPersistent*>(nullptr), Options), ...);
    }

    const std::string& Name() const { return FName; }
    const TTypeInfo* PropType() const;
    TTypeKind Kind() const { return PropType()->Kind; }
    bool HasDefault() const { return FDefault.has_value(); }
    bool IsAlwaysPublished() const { return FAlways; }
    int64_t Default() const { return FDefault.value_or(0); }
    bool Writable() const;
    bool IsStored(TPersistent* Instance) const;
    // Whether the value equals the declared default (never true without one; for a string,
    // whether it is empty, unless NoDefault).
    bool IsDefaultValue(TPersistent* Instance) const;
    // The C++ class the getter belongs to; instances must derive from it.
    const std::type_info& OwnerClass() const;

    // Ordinal kinds (integers, chars, enumerations, sets as bit masks, colours, Booleans).
    int64_t GetOrd(TPersistent* Instance) const;
    void SetOrd(TPersistent* Instance, int64_t Value) const;
    // tkString.
    std::string GetStr(TPersistent* Instance) const;
    void SetStr(TPersistent* Instance, const std::string& Value) const;
    // tkClass: the held object or the referenced component. SetObject assigns (or references);
    // false when Value is not of the property's class.
    TPersistent* GetObject(TPersistent* Instance) const;
    bool SetObject(TPersistent* Instance, TPersistent* Value) const;
    // tkMethod: the bound handler's name ("" when unbound or bound without a name), whether any
    // handler is bound, and binding by name. Bind returns false when the handler in the table is
    // of another event type.
    std::string GetMethodName(TPersistent* Instance) const;
    bool HasMethod(TPersistent* Instance) const;
    bool BindMethod(TPersistent* Instance, const std::string& HandlerName, const std::any* Handler) const;
    void ClearMethod(TPersistent* Instance) const;
    // tkFloat, tkBinary, tkList.
    double GetFloat(TPersistent* Instance) const;
    void SetFloat(TPersistent* Instance, double Value) const;
    TBytes GetBytes(TPersistent* Instance) const;
    void SetBytes(TPersistent* Instance, const TBytes& Value) const;
    std::vector<std::string> GetStrList(TPersistent* Instance) const;
    void SetStrList(TPersistent* Instance, const std::vector<std::string>& Value) const;
    std::vector<int64_t> GetIntList(TPersistent* Instance) const;
    void SetIntList(TPersistent* Instance, const std::vector<int64_t>& Value) const;

private:
    friend const TPropList& GetPropList(const std::type_info& Class);
    template <class C>
    void Apply(C*, TAlwaysPublishedTag) {
        FAlways = true;
    }
    template <class C>
    void Apply(C*, TDefinedPropertyTag) {
        FDefined = true;
    }
    template <class C>
    void Apply(C*, TNoDefaultTag) {
        FDefault.reset();
        FNoDefault = true;
    }
    template <class C>
    void Apply(C*, const TTypeInfo* Type) {
        FTypeRecord = Type;
    }
    template <class C>
    void Apply(C*, const TTypeInfo* (*Type)()) {
        FTypeFn = Type;
    }
    template <class C, class F>
    void Apply(C*, TStoredOption<F> S) {
        FStoredGiven = true;
        if constexpr (std::is_same_v<F, bool>) {
            FStored = S.Value;
        } else {
            FStoredFn = [F_ = std::move(S.Value)](TPersistent* P) { return bool(F_(dynamic_cast<C*>(P))); };
        }
    }
    // Anything else is the declared default.
    template <class C, class D>
        requires(TypInfo_p::IsOrdinal<D>)
    void Apply(C*, D Value) {
        FDefault = TypInfo_p::ToOrd(Value);
    }

    void Merge(const TPropInfo& Redeclared);
    const TPropAccess& Access() const;

    std::string FName;
    std::shared_ptr<const TPropAccess> FAccess;
    const TTypeInfo* (*FTypeFn)() = nullptr;
    const TTypeInfo* FTypeRecord = nullptr;
    std::optional<int64_t> FDefault;
    bool FNoDefault = false;
    bool FStored = true;
    bool FStoredGiven = false;
    std::function<bool(TPersistent*)> FStoredFn;
    bool FInherited = false;
    bool FAlways = false;
    bool FDefined = false;
};

// ---- type records of C++ types ----
// Registers an enumeration's names (values 0 .. n-1) for its C++ type.
template <class E>
class TEnumType {
public:
    TEnumType(std::string Name, std::initializer_list<const char*> Names);
    ~TEnumType();
    TEnumType(const TEnumType&) = delete;
    TEnumType& operator=(const TEnumType&) = delete;
    const TTypeInfo* Info() const { return &FInfo; }

private:
    TTypeInfo FInfo;
};

// Gives a set type, an event type or a class its name ("TFontStyles", "TMouseEvent",
// "TMargins"); without one a set is "set of <element>", an event "TMethod" and a class its C++
// name without namespace and template arguments.
template <class T>
class TNamedType {
public:
    explicit TNamedType(std::string Name);
    ~TNamedType();
    TNamedType(const TNamedType&) = delete;
    TNamedType& operator=(const TNamedType&) = delete;

private:
    TTypeInfo FInfo;
};

namespace TypInfo_p {
void RegisterType(const std::type_info& Type, const TTypeInfo* Info);
void UnregisterType(const std::type_info& Type, const TTypeInfo* Info);
const TTypeInfo* FindType(const std::type_info& Type);
[[noreturn]] void NoTypeInfo(const std::type_info& Type);
const TTypeInfo* IntegerType(bool Signed, size_t Size);
const TTypeInfo* BooleanType();
const TTypeInfo* CharType();
const TTypeInfo* StringType();
const TTypeInfo* FloatTypeInfo(bool Single);
const TTypeInfo* BinaryType();
const TTypeInfo* ListType(TTypeKind Elem);
std::string PlainClassName(const std::type_info& Type);
}  // namespace TypInfo_p

// The type record of a C++ type a property can have.
template <class T>
const TTypeInfo* TypeInfo() {
    using namespace TypInfo_p;
    if constexpr (std::is_same_v<T, bool>) {
        return BooleanType();
    } else if constexpr (std::is_same_v<T, char>) {
        return CharType();
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(sizeof(T) < 8 || std::is_signed_v<T>, "no published unsigned 64-bit integers");
        return IntegerType(std::is_signed_v<T>, sizeof(T));
    } else if constexpr (std::is_enum_v<T>) {
        if (const TTypeInfo* I = FindType(typeid(T))) return I;
        NoTypeInfo(typeid(T));
    } else if constexpr (IsSet<T>::value) {
        if (const TTypeInfo* I = FindType(typeid(T))) return I;
        static const TTypeInfo Info = [] {
            TTypeInfo I;
            I.Kind = tkSet;
            I.CompType = &TypeInfo<typename TSetTraits<T>::Element>;
            I.Name = "set of " + I.CompType()->Name;
            return I;
        }();
        return &Info;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return StringType();
    } else if constexpr (std::is_floating_point_v<T>) {
        static_assert(sizeof(T) <= sizeof(double), "published floats are float or double");
        return FloatTypeInfo(std::is_same_v<T, float>);
    } else if constexpr (std::is_same_v<T, TBytes>) {
        return BinaryType();
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return ListType(tkString);
    } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
        return ListType(tkInteger);
    } else if constexpr (std::is_pointer_v<T>) {
        using C = std::remove_cv_t<std::remove_pointer_t<T>>;
        static_assert(std::is_base_of_v<TPersistent, C>, "a class property holds a TPersistent");
        if (const TTypeInfo* I = FindType(typeid(C))) return I;
        static const TTypeInfo Info = [] {
            TTypeInfo I;
            I.Kind = tkClass;
            I.Name = PlainClassName(typeid(C));
            I.ClassType = &typeid(C);
            I.IsComponent = std::is_base_of_v<TComponent, C>;
            return I;
        }();
        return &Info;
    } else if constexpr (IsFunction<T>::value) {
        if (const TTypeInfo* I = FindType(typeid(T))) return I;
        static const TTypeInfo Info = [] {
            TTypeInfo I;
            I.Kind = tkMethod;
            I.Name = "TMethod";
            return I;
        }();
        return &Info;
    } else {
        static_assert(sizeof(T) == 0, "no published properties of this type");
    }
}

// ---- declaring a published list ----
class TPublishedBase {
public:
    TPublishedBase(const std::type_info& Class, std::initializer_list<TPropInfo> Props, bool Declared = false);
    ~TPublishedBase();
    TPublishedBase(const TPublishedBase&) = delete;
    TPublishedBase& operator=(const TPublishedBase&) = delete;
    const std::type_info& Class() const { return *FClass; }
    const std::vector<TPropInfo>& Own() const { return FProps; }
    bool DeclaresWholeList() const { return FDeclared; }

private:
    const std::type_info* FClass;
    bool FDeclared;
    std::vector<TPropInfo> FProps;
};

// The published list a class declares itself, registered for as long as the object lives.
template <class T>
class TPublished : public TPublishedBase {
    static_assert(std::is_base_of_v<TPersistent, T>, "published properties belong to a TPersistent");

public:
    TPublished(std::initializer_list<TPropInfo> Props) : TPublishedBase(typeid(T), Props) {}
    TPublished(TDeclaredListTag, std::initializer_list<TPropInfo> Props) : TPublishedBase(typeid(T), Props, true) {}
};

// ---- the published lists ----
// The full list of a class: its ancestors' entries first (re-declarations in place), then its own.
const TPropList& GetPropList(const std::type_info& Class);
const TPropList& GetPropList(const TPersistent* Instance);
template <class T>
const TPropList& GetPropList() {
    return GetPropList(typeid(T));
}
// By name, case-insensitively; nullptr when the class publishes no such property.
const TPropInfo* GetPropInfo(const TPersistent* Instance, const std::string& Name);

// ---- classes by name ----
using TComponentFactory = TComponent* (*)(TComponent* Owner);
struct TComponentClass {
    std::string Name;
    const std::type_info* Type;
    TComponentFactory Create;
};
// Makes the class creatable by name (the form reader's object headers). Registering the same
// class again does nothing; another class under a registered name raises EComponentError.
void RegisterComponentClass(const std::string& Name, const std::type_info& Type, TComponentFactory Create);
template <class T>
void RegisterClass(const std::string& Name = TypInfo_p::PlainClassName(typeid(T))) {
    static_assert(std::is_base_of_v<TComponent, T>, "only components are created by name");
    RegisterComponentClass(Name, typeid(T), [](TComponent* Owner) -> TComponent* { return new T(Owner); });
}
void UnRegisterClass(const std::string& Name);
// Case-insensitive; nullptr when no class is registered under that name.
const TComponentClass* GetClass(const std::string& Name);
// Every class registered, in the order of registering.
std::vector<TComponentClass> RegisteredClasses();

// ---- value access ----
// Names of a set's members: "fsBold,fsItalic" without brackets; StringToSet also takes
// brackets and spaces and raises EConvertError for a name that is not a member.
std::string SetToString(const TTypeInfo* SetType, uint64_t Bits, bool Brackets = false);
uint64_t StringToSet(const TTypeInfo* SetType, const std::string& Value);

// ---- template implementations ----
class TPropAccess {
public:
    virtual ~TPropAccess() = default;
    virtual const TTypeInfo* Type() const = 0;
    virtual const std::type_info& Owner() const = 0;
    virtual bool Writable() const = 0;
    virtual int64_t GetOrd(TPersistent*) const;
    virtual void SetOrd(TPersistent*, int64_t) const;
    virtual std::string GetStr(TPersistent*) const;
    virtual void SetStr(TPersistent*, const std::string&) const;
    virtual TPersistent* GetObject(TPersistent*) const;
    virtual bool SetObject(TPersistent*, TPersistent*) const;
    virtual std::string GetMethodName(TPersistent*) const;
    virtual bool HasMethod(TPersistent*) const;
    virtual bool BindMethod(TPersistent*, const std::string&, const std::any*) const;
    virtual void ClearMethod(TPersistent*) const;
    virtual double GetFloat(TPersistent*) const;
    virtual void SetFloat(TPersistent*, double) const;
    virtual TBytes GetBytes(TPersistent*) const;
    virtual void SetBytes(TPersistent*, const TBytes&) const;
    virtual std::vector<std::string> GetStrList(TPersistent*) const;
    virtual void SetStrList(TPersistent*, const std::vector<std::string>&) const;
    virtual std::vector<int64_t> GetIntList(TPersistent*) const;
    virtual void SetIntList(TPersistent*, const std::vector<int64_t>&) const;

protected:
    [[noreturn]] static void WrongClass(const TPersistent* Instance, const std::type_info& Owner);
    [[noreturn]] static void ReadOnly();
};

namespace TypInfo_p {
template <class C, class V, class G, class S>
class Access final : public TPropAccess {
public:
    Access(G AGet, S ASet) : FGet(AGet), FSet(ASet) {}
    const TTypeInfo* Type() const override { return TypeInfo<V>(); }
    const std::type_info& Owner() const override { return typeid(C); }
    bool Writable() const override { return !std::is_null_pointer_v<S>; }

    int64_t GetOrd(TPersistent* P) const override {
        if constexpr (IsOrdinal<V>)
            return ToOrd<V>((Cast(P)->*FGet)());
        else
            return TPropAccess::GetOrd(P);
    }
    void SetOrd(TPersistent* P, int64_t Value) const override {
        if constexpr (IsOrdinal<V> && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(FromOrd<V>(Value));
        else
            TPropAccess::SetOrd(P, Value);
    }
    std::string GetStr(TPersistent* P) const override {
        if constexpr (std::is_same_v<V, std::string>)
            return (Cast(P)->*FGet)();
        else
            return TPropAccess::GetStr(P);
    }
    void SetStr(TPersistent* P, const std::string& Value) const override {
        if constexpr (std::is_same_v<V, std::string> && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(Value);
        else
            TPropAccess::SetStr(P, Value);
    }
    TPersistent* GetObject(TPersistent* P) const override {
        if constexpr (std::is_pointer_v<V>)
            return const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>((Cast(P)->*FGet)());
        else
            return TPropAccess::GetObject(P);
    }
    bool SetObject(TPersistent* P, TPersistent* Value) const override {
        if constexpr (std::is_pointer_v<V> && !std::is_null_pointer_v<S>) {
            using T = std::remove_cv_t<std::remove_pointer_t<V>>;
            T* Typed = dynamic_cast<T*>(Value);
            if (Value && !Typed) return false;
            (Cast(P)->*FSet)(Typed);
            return true;
        } else {
            return TPropAccess::SetObject(P, Value);
        }
    }
    std::string GetMethodName(TPersistent* P) const override {
        if constexpr (IsFunction<V>::value)
            return HandlerName((Cast(P)->*FGet)());
        else
            return TPropAccess::GetMethodName(P);
    }
    bool HasMethod(TPersistent* P) const override {
        if constexpr (IsFunction<V>::value)
            return bool((Cast(P)->*FGet)());
        else
            return TPropAccess::HasMethod(P);
    }
    bool BindMethod(TPersistent* P, const std::string& Name, const std::any* Handler) const override {
        if constexpr (IsFunction<V>::value && !std::is_null_pointer_v<S>) {
            C* Object = Cast(P);
            if (!Handler) {
                (Object->*FSet)(Named(static_cast<V*>(nullptr), Name, static_cast<const V*>(nullptr)));
                return true;
            }
            const V* F = std::any_cast<V>(Handler);
            if (!F) return false;
            (Object->*FSet)(Named(static_cast<V*>(nullptr), Name, F));
            return true;
        } else {
            return TPropAccess::BindMethod(P, Name, Handler);
        }
    }
    void ClearMethod(TPersistent* P) const override {
        if constexpr (IsFunction<V>::value && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(V());
        else
            TPropAccess::ClearMethod(P);
    }

    double GetFloat(TPersistent* P) const override {
        if constexpr (std::is_floating_point_v<V>)
            return double((Cast(P)->*FGet)());
        else
            return TPropAccess::GetFloat(P);
    }
    void SetFloat(TPersistent* P, double Value) const override {
        if constexpr (std::is_floating_point_v<V> && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(V(Value));
        else
            TPropAccess::SetFloat(P, Value);
    }
    TBytes GetBytes(TPersistent* P) const override {
        if constexpr (std::is_same_v<V, TBytes>)
            return (Cast(P)->*FGet)();
        else
            return TPropAccess::GetBytes(P);
    }
    void SetBytes(TPersistent* P, const TBytes& Value) const override {
        if constexpr (std::is_same_v<V, TBytes> && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(Value);
        else
            TPropAccess::SetBytes(P, Value);
    }
    std::vector<std::string> GetStrList(TPersistent* P) const override {
        if constexpr (std::is_same_v<V, std::vector<std::string>>)
            return (Cast(P)->*FGet)();
        else
            return TPropAccess::GetStrList(P);
    }
    void SetStrList(TPersistent* P, const std::vector<std::string>& Value) const override {
        if constexpr (std::is_same_v<V, std::vector<std::string>> && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(Value);
        else
            TPropAccess::SetStrList(P, Value);
    }
    std::vector<int64_t> GetIntList(TPersistent* P) const override {
        if constexpr (std::is_same_v<V, std::vector<int64_t>>)
            return (Cast(P)->*FGet)();
        else
            return TPropAccess::GetIntList(P);
    }
    void SetIntList(TPersistent* P, const std::vector<int64_t>& Value) const override {
        if constexpr (std::is_same_v<V, std::vector<int64_t>> && !std::is_null_pointer_v<S>)
            (Cast(P)->*FSet)(Value);
        else
            TPropAccess::SetIntList(P, Value);
    }

private:
    template <class R, class... A>
    static std::function<R(A...)> Named(std::function<R(A...)>*, const std::string& Name,
                                        const std::function<R(A...)>* F) {
        return TNamedHandler<R(A...)>{Name, F ? *F : std::function<R(A...)>()};
    }
    C* Cast(TPersistent* P) const {
        C* Object = dynamic_cast<C*>(P);
        if (!Object) WrongClass(P, typeid(C));
        return Object;
    }
    G FGet;
    S FSet;
};
}  // namespace TypInfo_p

template <class G, class S, class... Opts>
    requires std::is_member_function_pointer_v<G>
TPropInfo::TPropInfo(const char* AName, G AGetter, S ASetter, Opts... Options) : FName(AName) {
    using C = typename TypInfo_p::Getter<G>::Class;
    using V = typename TypInfo_p::Getter<G>::Value;
    static_assert(std::is_base_of_v<TPersistent, C>, "a published property belongs to a TPersistent");
    static_assert(std::is_null_pointer_v<S> || std::is_member_function_pointer_v<S>,
                  "the setter is a member function or nullptr");
    FAccess = std::make_shared<TypInfo_p::Access<C, V, G, S>>(AGetter, ASetter);
    (Apply(static_cast<C*>(nullptr), Options), ...);
    static_assert(TypInfo_p::IsOrdinal<V> || (... && !TypInfo_p::IsOrdinal<Opts>),
                  "only ordinal properties have a declared default");
}

template <class E>
TEnumType<E>::TEnumType(std::string Name, std::initializer_list<const char*> Names) {
    static_assert(std::is_enum_v<E>);
    FInfo.Kind = tkEnumeration;
    FInfo.Name = std::move(Name);
    for (const char* N : Names) FInfo.EnumNames.emplace_back(N);
    FInfo.MinValue = 0;
    FInfo.MaxValue = int64_t(FInfo.EnumNames.size()) - 1;
    TypInfo_p::RegisterType(typeid(E), &FInfo);
}

template <class E>
TEnumType<E>::~TEnumType() {
    TypInfo_p::UnregisterType(typeid(E), &FInfo);
}

template <class T>
TNamedType<T>::TNamedType(std::string Name) {
    using namespace TypInfo_p;
    static_assert(IsSet<T>::value || IsFunction<T>::value || std::is_base_of_v<TPersistent, T>,
                  "names are given to set and event types and to classes");
    FInfo.Name = std::move(Name);
    if constexpr (IsSet<T>::value) {
        FInfo.Kind = tkSet;
        FInfo.CompType = &TypeInfo<typename TSetTraits<T>::Element>;
    } else if constexpr (std::is_base_of_v<TPersistent, T>) {
        FInfo.Kind = tkClass;
        FInfo.ClassType = &typeid(T);
        FInfo.IsComponent = std::is_base_of_v<TComponent, T>;
    } else {
        FInfo.Kind = tkMethod;
    }
    RegisterType(typeid(T), &FInfo);
}

template <class T>
TNamedType<T>::~TNamedType() {
    TypInfo_p::UnregisterType(typeid(T), &FInfo);
}

}  // namespace Vcl
