// Text form files: the writer. It makes the tree of a root and the components it owns, each
// object with what the form file it was read from said of it beyond what it holds, merged back
// in place (see TFilerProperty).
//
// Sections: placing objects · properties · values · merging what the file said · entry point.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/Streaming_p.h"
#include "platform/win/Utf8.h"

namespace Vcl::Streaming_p {

using Windows::AppendUtf8;

namespace {

std::string ClassNameOf(const TComponent* C) { return C->FileClassName().empty() ? C->ClassName() : C->FileClassName(); }

int16_t DesignPosition(const TComponent* C, bool Top) {
    const auto Info = uint32_t(C->DesignInfo());
    return int16_t(Top ? Info >> 16 : Info & 0xFFFF);
}

// The fewest digits that read back to the same value; the suffix of the value's kind.
TValueNode FloatValue(double X, const TTypeInfo* T, const std::string& Name) {
    if (!std::isfinite(X) || (T->FloatType == ftCurr && std::fabs(X) > MaxCurrency))
        throw EWriteError(Format(SNotANumber, {Name}));
    char Buf[64];
    std::to_chars_result R = T->FloatType == ftSingle ? std::to_chars(Buf, Buf + sizeof Buf, float(X))
                                                      : std::to_chars(Buf, Buf + sizeof Buf, X);
    TValueNode V;
    V.Kind = TValueKind::Float;
    V.Text.assign(Buf, R.ptr);
    V.Suffix = T->FloatType == ftSingle ? 's' : T->FloatType == ftCurr ? 'c' : T == TypeInfoDateTime() ? 'd' : 0;
    return V;
}

}  // namespace

// ---- placing objects ----
void TTreeWriter::SetScope(TComponent* C) {
    FScope = C == FRoot || C->ComponentState().Contains(csInline) ? C : C->Owner();
}

TObjectNode TTreeWriter::WriteObject(TComponent* C, TComponent* Scope) {
    TObjectNode N;
    C->SetWriting(true);
    struct TDone {
        TComponent* C;
        ~TDone() { C->SetWriting(false); }
    } Done{C};
    const TComponentState State = C->ComponentState();
    N.Header = State.Contains(csInline) ? THeader::Inline
               : State.Contains(csAncestor) ? THeader::Inherited
                                            : THeader::Object;
    N.Name = C->Name();
    N.ClassName = ClassNameOf(C);
    N.ChildPos = C->ChildPos();
    N.Props = Merged(C, C, OwnProperties(C));
    TComponent* Inner = C == FRoot || State.Contains(csInline) ? C : Scope;
    for (int I = 0; I < Inner->ComponentCount(); ++I) {
        TComponent* Child = Inner->Components(I);
        if (Child != C && !ParentOf(Child, Inner) && ContainerOf(Child, Inner) == C)
            N.Children.push_back(WriteObject(Child, Inner));
    }
    // Those with a parent component (a menu's items), in its order: the root's own (a menu written
    // alone) whoever owns them; else those of the scope.
    for (TComponent* Child : C->ChildComponents())
        if (Child != C && (Child->Owner() == Inner || C == FRoot)) N.Children.push_back(WriteObject(Child, Inner));
    return N;
}

// The parent component of a component that is no control, when that one is of the scope: its
// object holds C's.
TComponent* TTreeWriter::ParentOf(TComponent* C, TComponent* Scope) {
    TComponent* P = IsControl(C) ? nullptr : C->ParentComponent();
    return P && (P == Scope || P->Owner() == Scope) ? P : nullptr;
}

// Inside its parent component of the same scope (a menu's item); else inside the component the
// file held it in (a component that is no control), while that one is of the same scope and its
// chain of containers reaches the scope; else a control inside its parent when that is of the
// scope; else directly inside the scope's object.
TComponent* TTreeWriter::ContainerOf(TComponent* C, TComponent* Scope) const {
    const auto Next = [Scope](TComponent* X) -> TComponent* {
        if (TComponent* P = ParentOf(X, Scope)) return P;
        if (TComponent* F = X->FileContainer(); F && !IsControl(X) && F->Owner() == Scope) return F;
        auto* Ctl = dynamic_cast<TControl*>(X);
        TComponent* Parent = Ctl ? Ctl->Parent() : nullptr;
        return Parent && (Parent == Scope || Parent->Owner() == Scope) ? Parent : Scope;
    };
    TComponent* Container = Next(C);
    // Containers that hold each other are no place to go.
    int Steps = Scope->ComponentCount();
    for (TComponent* X = Container; X != Scope; X = Next(X))
        if (X == C || --Steps < 0) return Scope;
    return Container;
}

// ---- properties ----
std::vector<TPropNode> TTreeWriter::OwnProperties(TComponent* C) {
    SetScope(C);
    std::vector<TPropNode> Props;
    WriteProperties(C, "", 0, Props);
    if (!IsControl(C)) {
        // The designer's position of a component that is no control.
        if (const int16_t Left = DesignPosition(C, false)) Props.push_back({0, "Left", IntegerValue(Left)});
        if (const int16_t Top = DesignPosition(C, true)) Props.push_back({0, "Top", IntegerValue(Top)});
    }
    return Props;
}

void TTreeWriter::WriteProperties(TPersistent* Obj, const std::string& Prefix, int Depth, std::vector<TPropNode>& Out) {
    for (const TPropInfo* P : GetPropList(Obj)) {
        if (!P->IsStored(Obj)) continue;
        const TTypeInfo* T = P->PropType();
        if (T->Kind == tkClass && !T->IsComponent) {
            TPersistent* Sub = P->GetObject(Obj);
            // A sub-object holding itself would never end.
            if (!Sub || Depth >= 16) continue;
            if (auto* Coll = dynamic_cast<TCollection*>(Sub)) {
                TValueNode V;
                if (Coll->Count() > 0 && Value(Obj, P, T, Prefix + P->Name(), Depth, V))
                    Out.push_back({0, Prefix + P->Name(), std::move(V)});
            } else {
                WriteProperties(Sub, Prefix + P->Name() + ".", Depth + 1, Out);
            }
            continue;
        }
        if (!P->Writable() || P->IsDefaultValue(Obj)) continue;
        TValueNode V;
        if (Value(Obj, P, T, Prefix + P->Name(), Depth, V)) Out.push_back({0, Prefix + P->Name(), std::move(V)});
    }
}

std::optional<std::string> TTreeWriter::CurrentText(TComponent* Holder, TPersistent* Obj, const std::string& Name) {
    if (Holder) SetScope(Holder);
    try {
        if (IsDesignPosition(Obj, Name))
            return IntToStr(DesignPosition(static_cast<TComponent*>(Obj), SameText(Name, "Top")));
        size_t Start = 0;
        for (size_t Dot; (Dot = Name.find('.', Start)) != std::string::npos; Start = Dot + 1) {
            const TPropInfo* Info = GetPropInfo(Obj, Name.substr(Start, Dot - Start));
            if (!Info || Info->Kind() != tkClass || Info->PropType()->IsComponent) return std::nullopt;
            if (!(Obj = Info->GetObject(Obj))) return std::nullopt;
        }
        const TPropInfo* P = GetPropInfo(Obj, Name.substr(Start));
        TValueNode V;
        if (!P || !Value(Obj, P, P->PropType(), Name, 0, V)) return std::nullopt;
        return ValueText(V, Name);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// ---- values ----
// False when the value is not written (no handler, no component, no collection).
bool TTreeWriter::Value(TPersistent* Obj, const TPropInfo* P, const TTypeInfo* T, const std::string& Name, int Depth,
                        TValueNode& V) {
    switch (T->Kind) {
        case tkInteger: {
            const int64_t X = P->GetOrd(Obj);
            std::string Ident;
            V = T->IntToIdent(X, Ident) ? IdentValue(Ident) : IntegerValue(X);
            return true;
        }
        case tkColor: {
            const int64_t X = P->GetOrd(Obj);
            std::string Ident;
            if (T->IntToIdent(X, Ident)) {
                V = IdentValue(Ident);
            } else {
                char Hex[16];
                std::snprintf(Hex, sizeof Hex, "$%08X", unsigned(uint32_t(X)));
                V.Kind = TValueKind::Integer;
                V.Text = Hex;
            }
            return true;
        }
        case tkChar: {
            std::string S;
            AppendUtf8(S, Cp1252ToCodePoint(uint8_t(P->GetOrd(Obj))));
            V = StringValue(S);
            return true;
        }
        case tkWChar: {
            const int64_t X = P->GetOrd(Obj);
            if (X < 0 || X > 0x10FFFF || (X >= 0xD800 && X <= 0xDFFF))
                throw EWriteError(Format(SNoCodePoint, {Name, IntToStr(X)}));
            std::string S;
            AppendUtf8(S, uint32_t(X));
            V = StringValue(S);
            return true;
        }
        case tkEnumeration: V = IdentValue(T->EnumName(P->GetOrd(Obj))); return true;
        case tkSet: {
            V.Kind = TValueKind::Set;
            const uint64_t Bits = uint64_t(P->GetOrd(Obj));
            const TTypeInfo* Comp = T->CompType ? T->CompType() : nullptr;
            for (unsigned I = 0; I < 64; ++I)
                if (Bits & (uint64_t(1) << I)) V.Names.push_back(Comp ? Comp->EnumName(I) : IntToStr(I));
            return true;
        }
        case tkString:
            V = StringValue(P->GetStr(Obj));
            if (!IsValidUtf8(V.Text)) throw EWriteError(Format(SNotUtf8, {Name}));
            return true;
        case tkFloat: V = FloatValue(P->GetFloat(Obj), T, Name); return true;
        case tkBinary: {
            const TBytes B = P->GetBytes(Obj);
            V.Kind = TValueKind::Binary;
            V.Text.assign(B.begin(), B.end());
            return true;
        }
        case tkList:
            V.Kind = TValueKind::List;
            if (T->ElemKind == tkString) {
                for (const std::string& S : P->GetStrList(Obj)) {
                    if (!IsValidUtf8(S)) throw EWriteError(Format(SNotUtf8, {Name}));
                    V.Values.push_back(StringValue(S));
                }
            } else {
                for (int64_t X : P->GetIntList(Obj)) V.Values.push_back(IntegerValue(X));
            }
            return true;
        case tkMethod: V = IdentValue(P->GetMethodName(Obj)); return !V.Text.empty();
        case tkClass: {
            if (!T->IsComponent) {
                auto* Coll = dynamic_cast<TCollection*>(P->GetObject(Obj));
                if (!Coll) return false;
                V.Kind = TValueKind::Collection;
                for (int I = 0; I < Coll->Count(); ++I) {
                    TCollectionItem* Item = Coll->Items(I);
                    std::vector<TPropNode> Props;
                    WriteProperties(Item, "", Depth + 1, Props);
                    V.Items.push_back({0, Merged(nullptr, Item, std::move(Props))});
                }
                return true;
            }
            auto* C = dynamic_cast<TComponent*>(P->GetObject(Obj));
            std::string Path;
            if (!C || !ReferencePath(C, Path)) return false;
            V = IdentValue(Path);
            return true;
        }
        default: return false;
    }
}

// The shortest name of C, qualified by the names of its owners, that reads back to C from
// the scope of the component being written; Module.Name for one of another module.
bool TTreeWriter::ReferencePath(TComponent* C, std::string& Path) const {
    if (C->Name().empty()) return false;
    std::string P = C->Name();
    for (TComponent* O = C;;) {
        if (ResolveReference(P, FScope ? FScope : FRoot, FRoot) == C) {
            Path = P;
            return true;
        }
        if (O == FRoot) break;
        O = O->Owner();
        if (!O || O->Name().empty()) break;
        P = O->Name() + "." + P;
    }
    if (C->Owner() && !C->Owner()->Name().empty()) {
        bool UnderRoot = false;
        for (TComponent* O = C->Owner(); O && !UnderRoot; O = O->Owner()) UnderRoot = O == FRoot;
        if (UnderRoot) throw EWriteError(Format(SAmbiguousReference, {C->Name()}));
        // In a module not loaded with this one: it reads back once that module is there.
        Path = C->Owner()->Name() + "." + C->Name();
        return true;
    }
    return false;
}

// ---- merging what the file said ----
// Each of the file's properties as it spelled it, as the writer spells it now, or not at all
// (see TFilerProperty). An object standing in for another class keeps the file's order, the rest
// of Own each after the one before it in Own that the file named; any other object keeps the
// writer's order, each of the file's own spellings after the property before it in the file.
std::vector<TPropNode> TTreeWriter::Merged(TComponent* Holder, TPersistent* Obj, std::vector<TPropNode> Own) {
    const std::vector<TFilerProperty>& Said = Obj->FilerProperties();
    if (Said.empty()) return Own;
    constexpr size_t None = std::string::npos;
    // Of the file's properties of one name, the one that stands for the value: the last applied,
    // else the last. Own's property of that name answers to it.
    std::vector<size_t> Lead(Said.size(), None), Answer(Said.size(), None);
    std::vector<char> Answered(Own.size());
    for (size_t K = 0; K < Said.size(); ++K) {
        if (!Said[K].InFile) continue;
        size_t Last = None, LastApplied = None;
        for (size_t L = 0; L < Said.size(); ++L)
            if (Said[L].InFile && SameText(Said[L].Name, Said[K].Name)) {
                Last = L;
                if (Said[L].Applied) LastApplied = L;
            }
        Lead[K] = LastApplied != None ? LastApplied : Last;
        if (Lead[K] != K) continue;
        for (size_t I = 0; I < Own.size() && Answer[K] == None; ++I)
            if (!Answered[I] && SameText(Own[I].Name, Said[K].Name)) {
                Answer[K] = I;
                Answered[I] = 1;
            }
    }
    // What becomes of each: the file's spelling, written where it stands, and for the one of its
    // name Own's property answers to, what takes that property's place (itself, the spelling of
    // a value applied, or nothing).
    const auto Spelling = [&](size_t K) { return TPropNode{0, Said[K].Name, VerbatimValue(Said[K].Text)}; };
    std::vector<char> AsSpelled(Said.size());
    std::vector<std::optional<TPropNode>> InPlace(Said.size());
    for (size_t K = 0; K < Said.size(); ++K) {
        const TFilerProperty& F = Said[K];
        if (!F.InFile || (F.Applied && Lead[K] != K)) continue;
        const size_t I = Answer[Lead[K]];
        const bool Unchanged =
            F.Known && (I != None ? ValueText(Own[I].Value, Own[I].Name) : CurrentText(Holder, Obj, F.Name)) == F.WrittenAs;
        if (F.Applied) {
            const bool Spelled = !F.Text.empty() && Unchanged;
            if (I != None)
                InPlace[K] = Spelled ? Spelling(K) : std::move(Own[I]);
            else
                AsSpelled[K] = Spelled;
            continue;
        }
        AsSpelled[K] = Said[Lead[K]].Applied || I == None || Unchanged;
        if (Lead[K] == K && I != None && !AsSpelled[K]) InPlace[K] = std::move(Own[I]);
    }
    const auto Unchanged = [&](const TPropNode& P) {
        const std::string Now = ValueText(P.Value, P.Name);
        return std::any_of(Said.begin(), Said.end(),
                           [&](const TFilerProperty& F) { return !F.InFile && SameText(F.Name, P.Name) && F.WrittenAs == Now; });
    };
    auto* C = dynamic_cast<TComponent*>(Obj);
    const bool FileOrder = C && !C->FileClassName().empty();
    // Groups[N + 1]: after the N-th of the order kept (the file's or Own's); Groups[0]: first.
    std::vector<std::vector<TPropNode>> Groups((FileOrder ? Said.size() : Own.size()) + 1);
    size_t At = 0;
    if (FileOrder) {
        std::vector<size_t> Place(Own.size(), None);
        for (size_t K = 0; K < Said.size(); ++K) {
            if (Said[K].InFile && Answer[K] != None) Place[Answer[K]] = K;
            if (AsSpelled[K]) Groups[K + 1].push_back(Spelling(K));
            if (InPlace[K]) Groups[K + 1].push_back(std::move(*InPlace[K]));
        }
        for (size_t I = 0; I < Own.size(); ++I) {
            if (Place[I] != None)
                At = Place[I] + 1;
            else if (!Answered[I] && !Unchanged(Own[I]))
                Groups[At].push_back(std::move(Own[I]));
        }
    } else {
        std::vector<std::optional<TPropNode>> Slots(Own.size());
        for (size_t I = 0; I < Own.size(); ++I)
            if (!Answered[I]) Slots[I] = std::move(Own[I]);
        for (size_t K = 0; K < Said.size(); ++K) {
            // Only what takes a place among Own's moves the place for the spellings after it.
            if (Said[K].InFile && Answer[K] != None) {
                Slots[Answer[K]] = std::move(InPlace[K]);
                if (Slots[Answer[K]]) At = Answer[K] + 1;
            }
            if (AsSpelled[K]) Groups[At].push_back(Spelling(K));
        }
        for (size_t I = 0; I < Own.size(); ++I)
            if (Slots[I]) Groups[I + 1].insert(Groups[I + 1].begin(), std::move(*Slots[I]));
    }
    std::vector<TPropNode> Out;
    for (std::vector<TPropNode>& G : Groups)
        for (TPropNode& P : G) Out.push_back(std::move(P));
    return Out;
}

}  // namespace Vcl::Streaming_p

namespace Vcl {

// ---- entry point ----
std::string WriteComponentText(TComponent* Root) {
    if (!Root) return {};
    std::string Out;
    Streaming_p::FormatObject(Streaming_p::TTreeWriter(Root).Write(), 0, Out);
    return Out;
}

}  // namespace Vcl
