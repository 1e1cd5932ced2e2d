// Run-time type information of published properties: the type records, the registries of
// types, published lists and classes by name, and the merged list of each class.
#include "platform/vcl/TypInfo.h"

#include <cxxabi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace Vcl {

// ---- type records ----
int TTypeInfo::EnumValue(const std::string& AName) const {
    for (size_t I = 0; I < EnumNames.size(); ++I)
        if (SameText(EnumNames[I], AName)) return int(I);
    return -1;
}

std::string TTypeInfo::EnumName(int64_t Value) const {
    if (Value >= 0 && uint64_t(Value) < EnumNames.size()) return EnumNames[size_t(Value)];
    return IntToStr(Value);
}

bool TTypeInfo::IntToIdent(int64_t Value, std::string& Ident) const {
    for (const TIdentMapEntry& E : FIdents)
        if (E.Value == Value) {
            Ident = E.Name;
            return true;
        }
    return false;
}

bool TTypeInfo::IdentToInt(const std::string& Ident, int64_t& Value) const {
    for (const TIdentMapEntry& E : FIdents)
        if (SameText(E.Name, Ident)) {
            Value = E.Value;
            return true;
        }
    return false;
}

void TTypeInfo::RegisterIdents(std::initializer_list<TIdentMapEntry> Map) const {
    FIdents.insert(FIdents.end(), Map.begin(), Map.end());
}

TIntegerType::TIntegerType(std::string AName, int64_t AMin, int64_t AMax, std::initializer_list<TIdentMapEntry> Map) {
    Kind = tkInteger;
    Name = std::move(AName);
    MinValue = AMin;
    MaxValue = AMax;
    RegisterIdents(Map);
}

const TTypeInfo* TypeInfoColor() {
    static const TTypeInfo Info = [] {
        TTypeInfo I;
        I.Kind = tkColor;
        I.Name = "TColor";
        I.MinValue = INT32_MIN;
        I.MaxValue = INT32_MAX;
        return I;
    }();
    return &Info;
}

const TTypeInfo* TypeInfoCurrency() {
    static const TTypeInfo Info = [] {
        TTypeInfo I;
        I.Kind = tkFloat;
        I.Name = "Currency";
        I.FloatType = ftCurr;
        return I;
    }();
    return &Info;
}

const TTypeInfo* TypeInfoDateTime() {
    static const TTypeInfo Info = [] {
        TTypeInfo I;
        I.Kind = tkFloat;
        I.Name = "TDateTime";
        return I;
    }();
    return &Info;
}

const TTypeInfo* TypeInfoWideChar() {
    static const TTypeInfo Info = [] {
        TTypeInfo I;
        I.Kind = tkWChar;
        I.Name = "WideChar";
        I.MinValue = 0;
        I.MaxValue = 0x10FFFF;
        return I;
    }();
    return &Info;
}

namespace TypInfo_p {

namespace {
TTypeInfo MakeOrdinal(TTypeKind Kind, const char* Name, int64_t Min, int64_t Max) {
    TTypeInfo I;
    I.Kind = Kind;
    I.Name = Name;
    I.MinValue = Min;
    I.MaxValue = Max;
    return I;
}
}  // namespace

const TTypeInfo* IntegerType(bool Signed, size_t Size) {
    static const TTypeInfo ShortInt = MakeOrdinal(tkInteger, "ShortInt", INT8_MIN, INT8_MAX);
    static const TTypeInfo Byte = MakeOrdinal(tkInteger, "Byte", 0, UINT8_MAX);
    static const TTypeInfo SmallInt = MakeOrdinal(tkInteger, "SmallInt", INT16_MIN, INT16_MAX);
    static const TTypeInfo Word = MakeOrdinal(tkInteger, "Word", 0, UINT16_MAX);
    static const TTypeInfo Integer = MakeOrdinal(tkInteger, "Integer", INT32_MIN, INT32_MAX);
    static const TTypeInfo Cardinal = MakeOrdinal(tkInteger, "Cardinal", 0, UINT32_MAX);
    static const TTypeInfo Int64 = MakeOrdinal(tkInteger, "Int64", INT64_MIN, INT64_MAX);
    switch (Size) {
        case 1: return Signed ? &ShortInt : &Byte;
        case 2: return Signed ? &SmallInt : &Word;
        case 4: return Signed ? &Integer : &Cardinal;
        default: return &Int64;
    }
}

const TTypeInfo* BooleanType() {
    static const TTypeInfo Info = [] {
        TTypeInfo I = MakeOrdinal(tkEnumeration, "Boolean", 0, 1);
        I.EnumNames = {"False", "True"};
        return I;
    }();
    return &Info;
}

const TTypeInfo* CharType() {
    static const TTypeInfo Info = MakeOrdinal(tkChar, "Char", 0, UINT8_MAX);
    return &Info;
}

const TTypeInfo* StringType() {
    static const TTypeInfo Info = MakeOrdinal(tkString, "string", 0, 0);
    return &Info;
}

const TTypeInfo* FloatTypeInfo(bool Single) {
    static const TTypeInfo SingleInfo = [] {
        TTypeInfo I = MakeOrdinal(tkFloat, "Single", 0, 0);
        I.FloatType = ftSingle;
        return I;
    }();
    static const TTypeInfo DoubleInfo = MakeOrdinal(tkFloat, "Double", 0, 0);
    return Single ? &SingleInfo : &DoubleInfo;
}

const TTypeInfo* BinaryType() {
    static const TTypeInfo Info = MakeOrdinal(tkBinary, "TBytes", 0, 0);
    return &Info;
}

const TTypeInfo* ListType(TTypeKind Elem) {
    static const TTypeInfo Strings = [] {
        TTypeInfo I = MakeOrdinal(tkList, "array of string", 0, 0);
        I.ElemKind = tkString;
        return I;
    }();
    static const TTypeInfo Integers = [] {
        TTypeInfo I = MakeOrdinal(tkList, "array of Int64", 0, 0);
        I.ElemKind = tkInteger;
        return I;
    }();
    return Elem == tkString ? &Strings : &Integers;
}

// "Vcl::TControl" → "TControl"; template arguments dropped.
std::string PlainClassName(const std::type_info& Type) {
    int Status = 0;
    std::unique_ptr<char, void (*)(void*)> D(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status), std::free);
    std::string N = Status == 0 && D ? D.get() : Type.name();
    if (auto Lt = N.find('<'); Lt != std::string::npos) N.resize(Lt);
    if (auto Colon = N.rfind("::"); Colon != std::string::npos) N.erase(0, Colon + 2);
    return N;
}

}  // namespace TypInfo_p

// ---- the registries ----
namespace {

struct TClassProps {
    std::deque<TPropInfo> Storage;  // merged entries; a deque keeps their addresses
    TPropList List;
};

struct TRegistry {
    std::recursive_mutex Lock;
    std::unordered_map<std::type_index, const TTypeInfo*> Types;
    std::unordered_map<std::type_index, const TPublishedBase*> Published;
    std::unordered_map<std::type_index, std::unique_ptr<TClassProps>> Lists;
    // Lists made before a registration changed them stay alive: callers may hold their entries.
    std::vector<std::unique_ptr<TClassProps>> Retired;
    std::vector<TComponentClass> Classes;
    std::map<std::string, TTypeInfo> EventTypes;  // a map keeps its records' addresses

    void Invalidate() {
        for (auto& [Type, Props] : Lists) Retired.push_back(std::move(Props));
        Lists.clear();
    }
};

TRegistry& Registry() {
    static TRegistry R;
    return R;
}

bool Reaches(const std::type_info& T, const std::type_info& Target) {
    if (T == Target) return true;
    if (auto* Si = dynamic_cast<const abi::__si_class_type_info*>(&T)) return Reaches(*Si->__base_type, Target);
    if (auto* Vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&T))
        for (unsigned I = 0; I < Vmi->__base_count; ++I)
            if (Reaches(*Vmi->__base_info[I].__base_type, Target)) return true;
    return false;
}

// The class and its ancestors, most derived first, along the bases that lead to TPersistent.
std::vector<const std::type_info*> Ancestry(const std::type_info& T) {
    std::vector<const std::type_info*> Chain;
    for (const std::type_info* Cur = &T; Cur;) {
        Chain.push_back(Cur);
        const std::type_info* Next = nullptr;
        if (auto* Si = dynamic_cast<const abi::__si_class_type_info*>(Cur)) {
            Next = Si->__base_type;
        } else if (auto* Vmi = dynamic_cast<const abi::__vmi_class_type_info*>(Cur)) {
            for (unsigned I = 0; I < Vmi->__base_count && !Next; ++I)
                if (Reaches(*Vmi->__base_info[I].__base_type, typeid(TPersistent)))
                    Next = Vmi->__base_info[I].__base_type;
        }
        Cur = Next;
    }
    return Chain;
}

}  // namespace

namespace TypInfo_p {

void RegisterType(const std::type_info& Type, const TTypeInfo* Info) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    R.Types[std::type_index(Type)] = Info;
}

void UnregisterType(const std::type_info& Type, const TTypeInfo* Info) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    auto It = R.Types.find(std::type_index(Type));
    if (It != R.Types.end() && It->second == Info) R.Types.erase(It);
}

const TTypeInfo* FindType(const std::type_info& Type) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    auto It = R.Types.find(std::type_index(Type));
    return It == R.Types.end() ? nullptr : It->second;
}

void NoTypeInfo(const std::type_info& Type) {
    throw EPropertyError("No type information for " + PlainClassName(Type) + ": register its names with TEnumType");
}

}  // namespace TypInfo_p

// ---- property records ----
const TTypeInfo* TPropInfo::PropType() const {
    if (FTypeRecord) return FTypeRecord;
    if (FTypeFn) return FTypeFn();
    return Access().Type();
}

const TPropAccess& TPropInfo::Access() const {
    if (!FAccess) throw EPropertyError("Property " + FName + " is re-declared but not inherited");
    return *FAccess;
}

bool TPropInfo::Writable() const { return Access().Writable(); }

bool TPropInfo::IsStored(TPersistent* Instance) const { return FStored && (!FStoredFn || FStoredFn(Instance)); }

bool TPropInfo::IsDefaultValue(TPersistent* Instance) const {
    switch (Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkColor: return FDefault && GetOrd(Instance) == *FDefault;
        // A string's default is the empty one, unless the object starts with another.
        case tkString: return !FNoDefault && GetStr(Instance).empty();
        case tkWChar: return FDefault && GetOrd(Instance) == *FDefault;
        // Only +0.0: a stored -0.0 is written.
        case tkFloat: {
            const double V = GetFloat(Instance);
            return V == 0 && !std::signbit(V);
        }
        case tkBinary: return GetBytes(Instance).empty();
        case tkList:
            return PropType()->ElemKind == tkString ? GetStrList(Instance).empty() : GetIntList(Instance).empty();
        default: return false;
    }
}

const std::type_info& TPropInfo::OwnerClass() const { return Access().Owner(); }

int64_t TPropInfo::GetOrd(TPersistent* Instance) const { return Access().GetOrd(Instance); }
void TPropInfo::SetOrd(TPersistent* Instance, int64_t Value) const { Access().SetOrd(Instance, Value); }
std::string TPropInfo::GetStr(TPersistent* Instance) const { return Access().GetStr(Instance); }
void TPropInfo::SetStr(TPersistent* Instance, const std::string& Value) const { Access().SetStr(Instance, Value); }
TPersistent* TPropInfo::GetObject(TPersistent* Instance) const { return Access().GetObject(Instance); }
bool TPropInfo::SetObject(TPersistent* Instance, TPersistent* Value) const {
    return Access().SetObject(Instance, Value);
}
std::string TPropInfo::GetMethodName(TPersistent* Instance) const { return Access().GetMethodName(Instance); }
bool TPropInfo::HasMethod(TPersistent* Instance) const { return Access().HasMethod(Instance); }
bool TPropInfo::BindMethod(TPersistent* Instance, const std::string& HandlerName, const std::any* Handler) const {
    return Access().BindMethod(Instance, HandlerName, Handler);
}
void TPropInfo::ClearMethod(TPersistent* Instance) const { Access().ClearMethod(Instance); }
double TPropInfo::GetFloat(TPersistent* Instance) const { return Access().GetFloat(Instance); }
void TPropInfo::SetFloat(TPersistent* Instance, double Value) const { Access().SetFloat(Instance, Value); }
TBytes TPropInfo::GetBytes(TPersistent* Instance) const { return Access().GetBytes(Instance); }
void TPropInfo::SetBytes(TPersistent* Instance, const TBytes& Value) const { Access().SetBytes(Instance, Value); }
std::vector<std::string> TPropInfo::GetStrList(TPersistent* Instance) const { return Access().GetStrList(Instance); }
void TPropInfo::SetStrList(TPersistent* Instance, const std::vector<std::string>& Value) const {
    Access().SetStrList(Instance, Value);
}
std::vector<int64_t> TPropInfo::GetIntList(TPersistent* Instance) const { return Access().GetIntList(Instance); }
void TPropInfo::SetIntList(TPersistent* Instance, const std::vector<int64_t>& Value) const {
    Access().SetIntList(Instance, Value);
}

// An inherited entry takes what the re-declaration changes: its default, its stored flag.
void TPropInfo::Merge(const TPropInfo& Redeclared) {
    if (Redeclared.FDefault)
        FDefault = Redeclared.FDefault;
    else if (Redeclared.FNoDefault) {
        FDefault.reset();
        FNoDefault = true;
    }
    if (Redeclared.FStoredGiven) {
        FStored = Redeclared.FStored;
        FStoredFn = Redeclared.FStoredFn;
        FStoredGiven = true;
    }
}

int64_t TPropAccess::GetOrd(TPersistent*) const { throw EPropertyError("Property is not of an ordinal type"); }
void TPropAccess::SetOrd(TPersistent*, int64_t) const {
    if (Writable()) throw EPropertyError("Property is not of an ordinal type");
    ReadOnly();
}
std::string TPropAccess::GetStr(TPersistent*) const { throw EPropertyError("Property is not a string"); }
void TPropAccess::SetStr(TPersistent*, const std::string&) const {
    if (Writable()) throw EPropertyError("Property is not a string");
    ReadOnly();
}
TPersistent* TPropAccess::GetObject(TPersistent*) const { throw EPropertyError("Property is not of a class type"); }
bool TPropAccess::SetObject(TPersistent*, TPersistent*) const {
    if (Writable()) throw EPropertyError("Property is not of a class type");
    ReadOnly();
}
std::string TPropAccess::GetMethodName(TPersistent*) const { throw EPropertyError("Property is not an event"); }
bool TPropAccess::HasMethod(TPersistent*) const { throw EPropertyError("Property is not an event"); }
bool TPropAccess::BindMethod(TPersistent*, const std::string&, const std::any*) const {
    if (Writable()) throw EPropertyError("Property is not an event");
    ReadOnly();
}
void TPropAccess::ClearMethod(TPersistent*) const {
    if (Writable()) throw EPropertyError("Property is not an event");
    ReadOnly();
}

double TPropAccess::GetFloat(TPersistent*) const { throw EPropertyError("Property is not of a floating type"); }
void TPropAccess::SetFloat(TPersistent*, double) const {
    if (Writable()) throw EPropertyError("Property is not of a floating type");
    ReadOnly();
}
TBytes TPropAccess::GetBytes(TPersistent*) const { throw EPropertyError("Property is not binary data"); }
void TPropAccess::SetBytes(TPersistent*, const TBytes&) const {
    if (Writable()) throw EPropertyError("Property is not binary data");
    ReadOnly();
}
std::vector<std::string> TPropAccess::GetStrList(TPersistent*) const {
    throw EPropertyError("Property is not a list of strings");
}
void TPropAccess::SetStrList(TPersistent*, const std::vector<std::string>&) const {
    if (Writable()) throw EPropertyError("Property is not a list of strings");
    ReadOnly();
}
std::vector<int64_t> TPropAccess::GetIntList(TPersistent*) const {
    throw EPropertyError("Property is not a list of integers");
}
void TPropAccess::SetIntList(TPersistent*, const std::vector<int64_t>&) const {
    if (Writable()) throw EPropertyError("Property is not a list of integers");
    ReadOnly();
}

void TPropAccess::WrongClass(const TPersistent* Instance, const std::type_info& Owner) {
    throw EPropertyError(std::string("A property of ") + TypInfo_p::PlainClassName(Owner) + " used on a " +
                         (Instance ? Instance->ClassName() : "nil"));
}

void TPropAccess::ReadOnly() { throw EPropertyError("Property is read-only"); }

const TTypeInfo* EventType(const std::string& Name) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    auto [It, Added] = R.EventTypes.try_emplace(Name);
    if (Added) {
        It->second.Kind = tkMethod;
        It->second.Name = Name;
    }
    return &It->second;
}

// ---- event handlers with names ----
const std::any* TMethodTable::Find(const std::string& Name) const {
    for (auto& [N, H] : FMethods)
        if (SameText(N, Name)) return &H;
    return nullptr;
}

void TMethodTable::AddAny(const std::string& Name, std::any Handler) {
    for (auto& [N, H] : FMethods)
        if (SameText(N, Name)) {
            H = std::move(Handler);
            return;
        }
    FMethods.emplace_back(Name, std::move(Handler));
}

// ---- published lists ----
TPublishedBase::TPublishedBase(const std::type_info& Class, std::initializer_list<TPropInfo> Props, bool Declared)
    : FClass(&Class), FDeclared(Declared), FProps(Props) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    R.Published[std::type_index(Class)] = this;
    R.Invalidate();
}

TPublishedBase::~TPublishedBase() {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    auto It = R.Published.find(std::type_index(*FClass));
    if (It != R.Published.end() && It->second == this) R.Published.erase(It);
    R.Invalidate();
}

const TPropList& GetPropList(const std::type_info& Class) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    auto& Slot = R.Lists[std::type_index(Class)];
    if (Slot) return Slot->List;

    auto Props = std::make_unique<TClassProps>();
    const auto Chain = Ancestry(Class);
    // Entries a whole declared list left out: a descendant may still name them.
    TPropList Protected;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        auto P = R.Published.find(std::type_index(**It));
        if (P == R.Published.end()) continue;
        if (P->second->DeclaresWholeList()) {
            TPropList Kept;
            // Only the always-published entries keep their places.
            for (const TPropInfo* E : Props->List) (E->FAlways ? Kept : Protected).push_back(E);
            Props->List = std::move(Kept);
        }
        auto Named = [](TPropList& L, const std::string& Name) {
            return std::find_if(L.begin(), L.end(), [&](const TPropInfo* E) { return SameText(E->Name(), Name); });
        };
        for (const TPropInfo& Own : P->second->Own()) {
            auto Same = Named(Props->List, Own.Name());
            if (Same == Props->List.end()) {
                auto Hidden = Named(Protected, Own.Name());
                if (Hidden != Protected.end()) {
                    TPropInfo Merged = Own;
                    if (Own.FInherited) {
                        Merged = **Hidden;
                        Merged.Merge(Own);
                    }
                    Protected.erase(Hidden);
                    Props->Storage.push_back(std::move(Merged));
                    Props->List.push_back(&Props->Storage.back());
                    continue;
                }
                if (Own.FInherited)
                    throw EPropertyError("Property " + Own.Name() + " re-declared by " +
                                         TypInfo_p::PlainClassName(**It) + " is not inherited");
                Props->Storage.push_back(Own);
                Props->List.push_back(&Props->Storage.back());
            } else if (Own.FInherited) {
                TPropInfo Merged = **Same;
                Merged.Merge(Own);
                Props->Storage.push_back(std::move(Merged));
                *Same = &Props->Storage.back();
            } else {
                Props->Storage.push_back(Own);
                *Same = &Props->Storage.back();
            }
        }
    }
    std::stable_partition(Props->List.begin(), Props->List.end(), [](const TPropInfo* E) { return !E->FDefined; });
    Slot = std::move(Props);
    return Slot->List;
}

const TPropList& GetPropList(const TPersistent* Instance) {
    if (!Instance) {
        static const TPropList Empty;
        return Empty;
    }
    return GetPropList(typeid(*Instance));
}

const TPropInfo* GetPropInfo(const TPersistent* Instance, const std::string& Name) {
    for (const TPropInfo* P : GetPropList(Instance))
        if (SameText(P->Name(), Name)) return P;
    return nullptr;
}

// ---- classes by name ----
void RegisterComponentClass(const std::string& Name, const std::type_info& Type, TComponentFactory Create) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    for (const TComponentClass& C : R.Classes)
        if (SameText(C.Name, Name)) {
            if (*C.Type == Type) return;
            throw EComponentError(Format("A class named %s already exists", {Name}));
        }
    R.Classes.push_back({Name, &Type, Create});
}

void UnRegisterClass(const std::string& Name) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    std::erase_if(R.Classes, [&](const TComponentClass& C) { return SameText(C.Name, Name); });
}

std::vector<TComponentClass> RegisteredClasses() {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    return R.Classes;
}

const TComponentClass* GetClass(const std::string& Name) {
    TRegistry& R = Registry();
    std::lock_guard G(R.Lock);
    for (const TComponentClass& C : R.Classes)
        if (SameText(C.Name, Name)) return &C;
    return nullptr;
}

// ---- value access ----
std::string SetToString(const TTypeInfo* SetType, uint64_t Bits, bool Brackets) {
    const TTypeInfo* Comp = SetType && SetType->CompType ? SetType->CompType() : nullptr;
    std::string S;
    for (unsigned I = 0; I < 64; ++I) {
        if (!(Bits & (uint64_t(1) << I))) continue;
        if (!S.empty()) S += Brackets ? ", " : ",";
        S += Comp ? Comp->EnumName(I) : IntToStr(I);
    }
    return Brackets ? "[" + S + "]" : S;
}

uint64_t StringToSet(const TTypeInfo* SetType, const std::string& Value) {
    const TTypeInfo* Comp = SetType && SetType->CompType ? SetType->CompType() : nullptr;
    if (!Comp) throw EPropertyError("Not a set type");
    uint64_t Bits = 0;
    size_t I = 0;
    auto Skip = [&] {
        while (I < Value.size() && (Value[I] == ' ' || Value[I] == '[' || Value[I] == ']')) ++I;
    };
    for (Skip(); I < Value.size(); Skip()) {
        size_t J = Value.find(',', I);
        if (J == std::string::npos) J = Value.size();
        std::string Name = Value.substr(I, J - I);
        while (!Name.empty() && (Name.back() == ' ' || Name.back() == ']')) Name.pop_back();
        const int V = Comp->EnumValue(Name);
        if (V < 0 || V >= 64) throw EConvertError("Invalid set element: " + Name);
        Bits |= uint64_t(1) << V;
        I = J < Value.size() ? J + 1 : J;
    }
    return Bits;
}

// ---- the root classes' types and lists ----
namespace {
const TEnumType<TAlignment> AlignmentType{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TNamedType<TNotifyEvent> NotifyEventType{"TNotifyEvent"};
// Name is the object header's, not an entry.
const TPublished<TComponent> ComponentProperties{
    {"Tag", &TComponent::Tag, &TComponent::SetTag, 0, AlwaysPublished},
};
const TPublished<TStrings> StringsProperties{
    {"Strings", &TStrings::List, &TStrings::SetList},
};
}  // namespace

}  // namespace Vcl
