// Text form files: the reader, which creates the components of a parsed file and sets their
// properties, keeping with each object what the file said beyond what it holds; its entry
// points; the placeholders a tolerant read makes.
//
// Sections: reader · the reader's entry points · placeholders.
//
// Any error while applying frees what was created, unless the reader's OnError handles it.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/Streaming_p.h"

namespace Vcl::Streaming_p {

namespace {

// ---- reader ----
// Runs F; a class-library error other than a read error becomes one on Line, of Kind.
template <class F>
void AtLine(int Line, TReadErrorKind Kind, F&& Fn) {
    try {
        Fn();
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& E) {
        throw EReadError(Line, E.Message(), Kind);
    }
}

bool Cancelled(const TReader::TReaderErrorEvent& OnError, TReader* Reader, const EReadError& E) {
    if (!OnError || E.Kind() == reSyntax) return true;
    bool Handled = false;
    OnError(Reader, E, Handled);
    return !Handled;
}

class TTextReader {
public:
    TTextReader(TComponent* ARoot, const TMethodTable* AMethods, bool AOwnsRoot, TReader* AReader = nullptr)
        : FRoot(ARoot), FMethods(AMethods), FOwnsRoot(AOwnsRoot), FReader(AReader) {
        if (FReader) FOnError = FReader->OnError();
    }

    void Read(const TObjectNode& N) {
        try {
            FRoot->Loading();
            FRoot->SetReading(true);
            FLoaded.push_back(FRoot);
            FLoadedLines.push_back(N.Line);
            AtLine(N.Line, reOther, [&] {
                if (!N.Name.empty()) FRoot->SetName(N.Name);
            });
            MarkHeader(FRoot, N);
            // A root of another class than the one the file names stands in for that class.
            FRootClass = N.ClassName;
            FRootStandsIn = FRootClass != FRoot->ClassName();
            ReadObject(N, FRoot, dynamic_cast<TWinControl*>(FRoot), FRoot);
            ResolveFixups();
            NoteValues();
            for (TComponent* C : FLoaded) C->SetReading(false);
            CallLoaded();
            KeepLeftovers();
            // A root read as visible shows only now, when every component has finished
            // loading, so its controls create their windows with their final settings.
            if (auto* W = dynamic_cast<TWinControl*>(FRoot); W && W->Visible())
                W->Perform(CM_VISIBLECHANGED, 1, 0);
        } catch (...) {
            Abandon();
            throw;
        }
    }

private:
    struct TFixup {
        TPersistent* Instance;  // nullptr: an item freed since
        const TPropInfo* Prop;
        std::string PropName, Target;
        int Line;
        TComponent* Scope;
        size_t Kept = 0, Entry = 0;  // what the file said of it: FKept[Kept].Props[Entry]
    };

    // What the file said of one object beyond what it holds (see TFilerProperty), until the
    // read ends and the object takes it.
    struct TKept {
        TPersistent* Obj;  // nullptr: an item freed since
        bool Verbatim;     // stands in for another class: every property keeps its spelling
        size_t Parent;     // the entry of the object holding an item; npos for a component
        std::vector<TFilerProperty> Props;
        // Before Loaded: the value of each of Props, and the properties the writer finds then.
        std::vector<std::optional<std::string>> Before;
        std::vector<TPropNode> OwnBefore;
    };

    // The error goes to OnError; unless it handles it, it ends the read.
    template <class E>
    void Report(const E& Error) {
        if (Cancelled(FOnError, FReader, Error)) throw Error;
    }
    // False when OnError handled an error.
    template <class F>
    bool Guarded(int Line, TReadErrorKind Kind, F&& Fn) {
        try {
            AtLine(Line, Kind, Fn);
            return true;
        } catch (const EReadError& E) {
            if (Cancelled(FOnError, FReader, E)) throw;
            return false;
        }
    }

    static void MarkHeader(TComponent* C, const TObjectNode& N) {
        if (N.Header == THeader::Inherited) C->SetAncestor(true);
        if (N.Header == THeader::Inline) C->SetInline(true);
        if (N.ChildPos >= 0) C->SetChildPos(int32_t(N.ChildPos));
    }

    // Parent: the windowed control nearest around C's object, C itself included. Scope: the
    // owner of the components the object holds.
    void ReadObject(const TObjectNode& N, TComponent* C, TWinControl* Parent, TComponent* Scope) {
        const size_t K = FKept.size();
        FKept.push_back({C, C == FRoot ? FRootStandsIn : !C->FileClassName().empty(), std::string::npos, {}});
        for (const TPropNode& P : N.Props) ReadProperty(C, P, Scope, K);
        for (const TObjectNode& Child : N.Children) CreateChild(Child, Parent, Scope, C);
    }

    // Sets the property and notes in FKept[K] what the file said of it: the spelling of one it
    // skipped (its value after the read is noted at the end); of one it set, its place, or its
    // spelling where that is kept (an object standing in for another class, the designer's
    // position of a component spelled otherwise than the writer does) with the value it took. A
    // reference is settled when it is resolved.
    void ReadProperty(TPersistent* Obj, const TPropNode& P, TComponent* Scope, size_t K) {
        const size_t Fixups = FFixups.size();
        const bool Set = Guarded(P.Line, reInvalidValue, [&] { SetProperty(Obj, P, Scope, K); });
        TFilerProperty F{P.Name, {}, Set, false, {}, true};
        const bool Spelled = FKept[K].Verbatim || IsDesignPosition(Obj, P.Name);
        if (!Set || Spelled) F.Text = ValueText(P.Value, P.Name);
        // Items' references come after Fixups too.
        if (Set && FFixups.size() > Fixups && FFixups.back().Instance == Obj && FFixups.back().PropName == P.Name) {
            FFixups.back().Kept = K;
            FFixups.back().Entry = FKept[K].Props.size();
        } else if (Set && Spelled) {
            Settle(F, Obj);
            if (!FKept[K].Verbatim && F.WrittenAs == F.Text) F.Text.clear();
        }
        FKept[K].Props.push_back(std::move(F));
    }

    // The value Obj has now for what the file said, as the writer spells it.
    void Settle(TFilerProperty& F, TPersistent* Obj) {
        const std::optional<std::string> Now = TTreeWriter(FRoot).CurrentText(dynamic_cast<TComponent*>(Obj), Obj, F.Name);
        F.Known = Now.has_value();
        F.WrittenAs = Now.value_or(std::string());
    }

    // Items of Coll about to be freed: nothing of the read may point at them, or at what they hold.
    void Forget(const TCollection* Coll) {
        std::vector<const TPersistent*> Gone;
        for (TKept& K : FKept) {
            auto* Item = dynamic_cast<TCollectionItem*>(K.Obj);
            if ((Item && Item->Collection() == Coll) || (K.Parent != std::string::npos && !FKept[K.Parent].Obj)) {
                Gone.push_back(K.Obj);
                K.Obj = nullptr;
            }
        }
        for (TFixup& F : FFixups)
            if (std::find(Gone.begin(), Gone.end(), F.Instance) != Gone.end()) F.Instance = nullptr;
    }

    // The values the objects have once the file is applied, before Loaded completes them (tab
    // orders) or changes them (a form scaling to the screen).
    void NoteValues() {
        for (TCustomForm* F : Forms()) FResolutions.push_back(F->PixelsPerInch());
        TTreeWriter Writer(FRoot);
        for (TKept& K : FKept) {
            if (!K.Obj) continue;
            for (const TFilerProperty& F : K.Props)
                K.Before.push_back(F.Text.empty() ? std::nullopt : Writer.CurrentText(Holder(K), K.Obj, F.Name));
            if (K.Verbatim) K.OwnBefore = OwnProperties(Writer, K);
        }
    }

    // What the file said beyond what the objects hold goes with them, with the values it stands
    // for: those after Loaded, unless a form scaled while loading (the file is written at the
    // screen's resolution then, so what the scaling changed is written as it is now). An object
    // standing in for another class also notes the values of what the file did not name, so that
    // it writes those only once they change.
    void KeepLeftovers() {
        FRoot->SetFileClassName(FRootStandsIn ? FRootClass : std::string());
        const std::vector<TCustomForm*> Now = Forms();
        bool Scaled = false;
        for (size_t I = 0; I < Now.size(); ++I) Scaled |= Now[I]->PixelsPerInch() != FResolutions[I];
        TTreeWriter Writer(FRoot);
        for (TKept& K : FKept) {
            if (!K.Obj) continue;
            bool Worth = K.Verbatim;
            for (size_t I = 0; I < K.Props.size(); ++I) {
                TFilerProperty& F = K.Props[I];
                if (F.Text.empty()) continue;
                Worth = true;
                std::optional<std::string> Value = Writer.CurrentText(Holder(K), K.Obj, F.Name);
                // Bounds that loading moved (scaling, or the layout of aligned and anchored
                // controls) are written as they are now: the file's spelling would be read and laid
                // out again, and the neighbours placed against it would move.
                if ((Scaled || IsBounds(F.Name)) && Value != K.Before[I]) Value = K.Before[I];
                F.Known = Value.has_value();
                F.WrittenAs = Value.value_or(std::string());
            }
            if (K.Verbatim)
                for (TPropNode& P : OwnProperties(Writer, K)) {
                    const std::string Text = ValueText(P.Value, P.Name);
                    const auto Same = [&](const auto& E) { return SameText(E.Name, P.Name); };
                    if (std::any_of(K.Props.begin(), K.Props.end(), Same)) continue;
                    const auto Was = std::find_if(K.OwnBefore.begin(), K.OwnBefore.end(), Same);
                    if ((Scaled || IsBounds(P.Name)) && (Was == K.OwnBefore.end() || ValueText(Was->Value, Was->Name) != Text))
                        continue;
                    K.Props.push_back({P.Name, {}, true, true, Text, false});
                }
            K.Obj->SetFilerProperties(Worth ? std::move(K.Props) : std::vector<TFilerProperty>());
        }
    }

    static TComponent* Holder(const TKept& K) { return dynamic_cast<TComponent*>(K.Obj); }
    static bool IsBounds(const std::string& Name) {
        return SameText(Name, "Left") || SameText(Name, "Top") || SameText(Name, "Width") || SameText(Name, "Height");
    }

    // What the writer finds for a component standing in for another class; nothing when that
    // cannot be written now (writing refuses it then, or writes it all).
    static std::vector<TPropNode> OwnProperties(TTreeWriter& Writer, const TKept& K) {
        auto* C = Holder(K);
        if (!C) return {};
        try {
            return Writer.OwnProperties(C);
        } catch (const Exception&) {
            return {};
        }
    }

    std::vector<TCustomForm*> Forms() const {
        std::vector<TCustomForm*> L;
        for (TComponent* C : FLoaded)
            if (auto* F = dynamic_cast<TCustomForm*>(C)) L.push_back(F);
        return L;
    }

    // Whether an object of an unknown class stands for a control: it gives a size, or holds an
    // object that gives one or whose class has one, which the writer always writes (a dataset's
    // fields and a menu's items have none).
    static bool LooksLikeControl(const TObjectNode& N) {
        for (const TPropNode& P : N.Props)
            if (SameText(P.Name, "Width") || SameText(P.Name, "Height")) return true;
        return std::any_of(N.Children.begin(), N.Children.end(), [](const TObjectNode& C) {
            const TComponentClass* Class = GetClass(C.ClassName);
            const auto Sized = [](const TPropInfo* P) { return SameText(P->Name(), "Width"); };
            return (Class && std::any_of(GetPropList(*Class->Type).begin(), GetPropList(*Class->Type).end(), Sized)) ||
                   LooksLikeControl(C);
        });
    }

    // A control inside the object of a component that holds no controls (a non-visual one, a
    // control without a window) goes to the windowed control around that, as the writer puts
    // it back: a reload then reads what was written. A component that is no control goes to the
    // component whose object holds it (Container), when that one takes it (a menu its items).
    void CreateChild(const TObjectNode& N, TWinControl* Parent, TComponent* Owner, TComponent* Container) {
        TComponent* C = nullptr;
        // Only a component the owner had before the read: one the file made is a name taken twice.
        if (N.Header == THeader::Inherited && !N.Name.empty()) C = Owner->FindComponent(N.Name);
        if (C && std::find(FLoaded.begin(), FLoaded.end(), C) != FLoaded.end()) C = nullptr;
        const bool Existing = C != nullptr;
        if (!C) {
            const TComponentClass* Class = GetClass(N.ClassName);
            if (Class) {
                AtLine(N.Line, reOther, [&] { C = Class->Create(Owner); });
            } else {
                Report(EClassNotFound(N.Line, Format(SClassNotFound, {N.ClassName})));
                if (LooksLikeControl(N))
                    C = new TPlaceholderControl(Owner, N.ClassName);
                else
                    C = new TPlaceholderComponent(Owner, N.ClassName);
            }
            C->Constructed();
            FCreated.push_back(C);
        }
        C->Loading();
        C->SetReading(true);
        FLoaded.push_back(C);
        FLoadedLines.push_back(N.Line);
        MarkHeader(C, N);
        if (!Existing) {
            Guarded(N.Line, reOther, [&] {
                if (!N.Name.empty()) C->SetName(N.Name);
            });
            AtLine(N.Line, reOther, [&] {
                if (auto* Control = dynamic_cast<TControl*>(C)) {
                    if (Parent) Control->SetParent(Parent);
                } else {
                    C->SetParentComponent(Container);
                }
            });
        }
        // The writer puts a control inside its parent, one that its container took inside that,
        // anything else into the object of its owner unless the file held it elsewhere.
        if (!IsControl(C))
            C->SetFileContainer(Container != Owner && C->ParentComponent() != Container ? Container : nullptr);
        auto* Windowed = dynamic_cast<TWinControl*>(C);
        ReadObject(N, C, Windowed ? Windowed : Parent, N.Header == THeader::Inline ? C : Owner);
    }

    static EReadError Unknown(const TPropNode& P) {
        return EReadError(P.Line, Format(SUnknownProperty, {P.Name}), reUnknownProperty);
    }
    [[noreturn]] static void Invalid(const TPropNode& P, const std::string& Value) {
        throw EReadError(P.Line, Format(SInvalidPropertyValue, {Value, P.Name}), reInvalidValue);
    }
    [[noreturn]] static void OutOfRange(const TPropNode& P, const std::string& Value) {
        throw EReadError(P.Line, Format(SPropertyOutOfRange, {Value, P.Name}), reInvalidValue);
    }

    // K: Obj's entry in FKept.
    void SetProperty(TPersistent* Obj, const TPropNode& P, TComponent* Scope, size_t K) {
        // Through the sub-objects of a dotted name.
        size_t Start = 0;
        for (size_t Dot; (Dot = P.Name.find('.', Start)) != std::string::npos; Start = Dot + 1) {
            const TPropInfo* Info = GetPropInfo(Obj, P.Name.substr(Start, Dot - Start));
            if (!Info || Info->Kind() != tkClass || Info->PropType()->IsComponent) throw Unknown(P);
            Obj = Info->GetObject(Obj);
            if (!Obj) throw Unknown(P);
        }
        const std::string Last = P.Name.substr(Start);
        const TPropInfo* Info = GetPropInfo(Obj, Last);
        const TValueNode& V = P.Value;
        if (!Info) {
            if (Start == 0 && IsDesignPosition(Obj, Last))
                return SetDesignPosition(static_cast<TComponent*>(Obj), P, SameText(Last, "Top"));
            throw Unknown(P);
        }
        const TTypeInfo* T = Info->PropType();
        if (T->Kind == tkClass && !T->IsComponent) {
            auto* Coll = dynamic_cast<TCollection*>(Info->GetObject(Obj));
            if (!Coll || V.Kind != TValueKind::Collection) Invalid(P, Describe(V));
            Forget(Coll);
            Coll->Clear();
            for (const TItemNode& Item : V.Items) {
                TCollectionItem* I = nullptr;
                AtLine(Item.Line, reInvalidValue, [&] { I = Coll->Add(); });
                const size_t IK = FKept.size();
                FKept.push_back({I, false, K, {}});
                for (const TPropNode& IP : Item.Props) ReadProperty(I, IP, Scope, IK);
            }
            return;
        }
        if (!Info->Writable()) throw EReadError(P.Line, Format(SReadOnlyProperty, {P.Name}), reInvalidValue);

        switch (T->Kind) {
            case tkInteger:
            case tkColor: {
                int64_t X = 0;
                if (V.Kind == TValueKind::Ident) {
                    if (!T->IdentToInt(V.Text, X)) Invalid(P, Describe(V));
                } else if (V.Kind == TValueKind::Integer) {
                    if (!IntegerOf(V, T, X)) OutOfRange(P, V.Text);
                } else {
                    Invalid(P, Describe(V));
                }
                if (X < T->MinValue || X > T->MaxValue) OutOfRange(P, V.Text);
                Info->SetOrd(Obj, X);
                break;
            }
            case tkChar: {
                uint32_t C = 0;
                uint8_t B = 0;
                if (V.Kind != TValueKind::String || !SingleCodePoint(V.Text, C) || !CodePointToCp1252(C, B))
                    Invalid(P, Describe(V));
                Info->SetOrd(Obj, B);
                break;
            }
            case tkWChar: {
                // A character as the IDE writes it, or the number of one as older files hold it.
                uint32_t C = 0;
                if (V.Kind == TValueKind::String) {
                    if (!SingleCodePoint(V.Text, C)) Invalid(P, Describe(V));
                } else if (V.Kind == TValueKind::Integer) {
                    int64_t X = 0;
                    if (!IntegerOf(V, T, X) || X < 0 || X > 0x10FFFF || (X >= 0xD800 && X <= 0xDFFF))
                        OutOfRange(P, V.Text);
                    C = uint32_t(X);
                } else {
                    Invalid(P, Describe(V));
                }
                Info->SetOrd(Obj, C);
                break;
            }
            case tkEnumeration: {
                const int X = V.Kind == TValueKind::Ident ? T->EnumValue(V.Text) : -1;
                if (X < 0) Invalid(P, Describe(V));
                Info->SetOrd(Obj, X);
                break;
            }
            case tkSet: {
                if (V.Kind != TValueKind::Set) Invalid(P, Describe(V));
                const TTypeInfo* Comp = T->CompType ? T->CompType() : nullptr;
                uint64_t Bits = 0;
                for (const std::string& Item : V.Names) {
                    const int X = Comp ? Comp->EnumValue(Item) : -1;
                    if (X < 0 || X >= 64) Invalid(P, Item);
                    Bits |= uint64_t(1) << X;
                }
                Info->SetOrd(Obj, int64_t(Bits));
                break;
            }
            case tkString:
                if (V.Kind != TValueKind::String) Invalid(P, Describe(V));
                Info->SetStr(Obj, V.Text);
                break;
            case tkFloat: Info->SetFloat(Obj, FloatOf(P, T)); break;
            case tkBinary:
                if (V.Kind != TValueKind::Binary) Invalid(P, Describe(V));
                Info->SetBytes(Obj, TBytes(V.Text.begin(), V.Text.end()));
                break;
            case tkList: {
                if (V.Kind != TValueKind::List) Invalid(P, Describe(V));
                if (T->ElemKind == tkString) {
                    std::vector<std::string> L;
                    for (const TValueNode& Item : V.Values) {
                        if (Item.Kind != TValueKind::String) Invalid(P, Describe(Item));
                        L.push_back(Item.Text);
                    }
                    Info->SetStrList(Obj, L);
                } else {
                    std::vector<int64_t> L;
                    for (const TValueNode& Item : V.Values) {
                        int64_t X = 0;
                        if (Item.Kind != TValueKind::Integer) Invalid(P, Describe(Item));
                        if (!IntegerOf(Item, TypeInfo<int64_t>(), X)) OutOfRange(P, Item.Text);
                        L.push_back(X);
                    }
                    Info->SetIntList(Obj, L);
                }
                break;
            }
            case tkClass:
                if (V.Kind != TValueKind::Ident) Invalid(P, Describe(V));
                if (SameText(V.Text, "nil")) {
                    Info->SetObject(Obj, nullptr);
                    break;
                }
                // Components later in the file are not there yet.
                FFixups.push_back({Obj, Info, P.Name, V.Text, P.Line, Scope});
                break;
            case tkMethod: BindEvent(Obj, Info, P); break;
            default: Invalid(P, Describe(V));
        }
    }

    // A component that is no control keeps the designer's position in its design info, 16 bits
    // each, which the IDE writes signed or unsigned: 65528 is -8.
    static void SetDesignPosition(TComponent* C, const TPropNode& P, bool Top) {
        int64_t X = 0;
        if (P.Value.Kind != TValueKind::Integer) Invalid(P, Describe(P.Value));
        if (!IntegerOf(P.Value, TypeInfo<int32_t>(), X) || X < INT16_MIN || X > UINT16_MAX) OutOfRange(P, P.Value.Text);
        const auto Info = uint32_t(C->DesignInfo());
        const uint32_t Half = uint16_t(int16_t(X));
        C->SetDesignInfo(int32_t(Top ? (Info & 0xFFFF) | Half << 16 : (Info & 0xFFFF0000u) | Half));
    }

    // Hex of up to 8 digits is a bit pattern for 32-bit types, as colours are written.
    static bool IntegerOf(const TValueNode& V, const TTypeInfo* T, int64_t& X) {
        const uint64_t M = V.Magnitude;
        if (V.Hex && !V.Negative && T->MinValue == INT32_MIN && T->MaxValue == INT32_MAX && M <= UINT32_MAX) {
            X = int32_t(uint32_t(M));
            return true;
        }
        if (V.Hex && !V.Negative && T->MinValue == INT64_MIN) {
            X = int64_t(M);
            return true;
        }
        if (V.Negative) {
            if (M > uint64_t(INT64_MAX) + 1) return false;
            X = M == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(M);
        } else {
            if (M > uint64_t(INT64_MAX)) return false;
            X = int64_t(M);
        }
        return true;
    }

    // The number as the property's type holds it: a single is read as a single, not rounded twice.
    static double FloatOf(const TPropNode& P, const TTypeInfo* T) {
        const TValueNode& V = P.Value;
        if (V.Kind == TValueKind::Integer && V.Hex) {
            int64_t X = 0;
            if (!IntegerOf(V, TypeInfo<int64_t>(), X)) OutOfRange(P, V.Text);
            return double(X);
        }
        if (V.Kind != TValueKind::Integer && V.Kind != TValueKind::Float) Invalid(P, Describe(V));
        const char* First = V.Text.data() + (V.Text[0] == '+' ? 1 : 0);
        const char* Last = V.Text.data() + V.Text.size();
        double X = 0;
        std::from_chars_result R;
        if (T->FloatType == ftSingle) {
            float F = 0;
            R = std::from_chars(First, Last, F);
            X = F;
        } else {
            R = std::from_chars(First, Last, X);
        }
        if (R.ec != std::errc() || R.ptr != Last || !std::isfinite(X) ||
            (T->FloatType == ftCurr && std::fabs(X) > MaxCurrency))
            OutOfRange(P, Describe(V));
        return X;
    }

    void BindEvent(TPersistent* Obj, const TPropInfo* Info, const TPropNode& P) {
        const TValueNode& V = P.Value;
        if (V.Kind != TValueKind::Ident || V.Text.find('.') != std::string::npos) Invalid(P, Describe(V));
        const std::any* Handler = FMethods ? FMethods->Find(V.Text) : nullptr;
        if (!Handler && !(FMethods && FMethods->AcceptUnknown))
            throw EReadError(P.Line, Format(SMethodNotFound, {V.Text}), reInvalidValue);
        if (!Info->BindMethod(Obj, V.Text, Handler))
            throw EReadError(P.Line, Format(SMethodMismatch, {V.Text, P.Name}), reInvalidValue);
    }

    // A reference left unset keeps its spelling; one set, where the object keeps spellings, the
    // writer's spelling of it.
    void ResolveFixups() {
        for (const TFixup& F : FFixups) {
            if (!F.Instance) continue;
            const bool Set = Guarded(F.Line, reInvalidValue, [&] {
                TComponent* Target = ResolveReference(F.Target, F.Scope, FRoot);
                if (!Target)
                    throw EReadError(F.Line, Format(SComponentNotFound, {F.Target}), reUnresolvedReference);
                if (!F.Prop->SetObject(F.Instance, Target))
                    throw EReadError(F.Line, Format(SInvalidPropertyValue, {F.Target, F.PropName}), reInvalidValue);
            });
            TFilerProperty& Said = FKept[F.Kept].Props[F.Entry];
            if (!Set) {
                Said.Applied = false;
                Said.Text = F.Target;
            }
        }
    }

    // Every component gets its Loaded even when one of them fails; the first failure is raised.
    void CallLoaded() {
        std::unique_ptr<EReadError> First;
        for (size_t I = 0; I < FLoaded.size(); ++I) {
            FLoadedUpTo = I + 1;
            try {
                FLoaded[I]->Loaded();
            } catch (const Exception& E) {
                if (!First) First = std::make_unique<EReadError>(FLoadedLines[I], E.Message(), reOther);
            }
        }
        if (First) throw EReadError(*First);
    }

    // After an error: what was created goes, the caller's root leaves its reading state.
    void Abandon() noexcept {
        if (FOwnsRoot) return;  // the caller frees the root and with it everything it owns
        // Components the root had before ("inherited" objects) leave loading; they stay.
        for (size_t I = 1; I < FLoaded.size(); ++I) {
            TComponent* C = FLoaded[I];
            if (std::find(FCreated.begin(), FCreated.end(), C) != FCreated.end()) continue;
            C->SetReading(false);
            if (C->ComponentState().Contains(csLoading) && I >= FLoadedUpTo) {
                try {
                    C->Loaded();
                } catch (...) {
                }
            }
        }
        for (size_t I = FCreated.size(); I-- > 0;) {
            TComponent* C = FCreated[I];
            // Still owned by what it was created in (a frame freed before takes it along).
            bool Owned = false;
            for (size_t K = 0; K < I && !Owned; ++K) Owned = FCreated[K] == C->Owner();
            if (C->Owner() == FRoot || Owned) delete C;
        }
        FRoot->SetReading(false);
        if (FLoadedUpTo == 0 && FRoot->ComponentState().Contains(csLoading)) {
            try {
                FRoot->Loaded();
            } catch (...) {
            }
        }
    }

    TComponent* FRoot;
    const TMethodTable* FMethods;
    bool FOwnsRoot;
    TReader* FReader;
    TReader::TReaderErrorEvent FOnError;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoaded;  // the root first, then in creation order
    std::vector<int> FLoadedLines;     // where each one's object begins
    std::vector<TFixup> FFixups;
    std::vector<TKept> FKept;          // in the order the objects were read
    std::vector<int32_t> FResolutions;  // of the forms read, before Loaded
    std::string FRootClass;
    bool FRootStandsIn = false;
    size_t FLoadedUpTo = 0;
};

TComponent* CreateRoot(const TObjectNode& Tree, TComponent* Owner, const TMethodTable* Methods, TReader* Reader) {
    const TComponentClass* Class = GetClass(Tree.ClassName);
    if (!Class) throw EClassNotFound(Tree.Line, Format(SClassNotFound, {Tree.ClassName}));
    TComponent* Root = nullptr;
    AtLine(Tree.Line, reOther, [&] { Root = Class->Create(Owner); });
    Root->Constructed();
    std::unique_ptr<TComponent> Guard(Root);
    TTextReader(Root, Methods, true, Reader).Read(Tree);
    return Guard.release();
}

}  // namespace

void ReadTree(const TObjectNode& Tree, TComponent* Root, const TMethodTable* Methods, TReader* Reader) {
    TTextReader(Root, Methods, false, Reader).Read(Tree);
}

}  // namespace Vcl::Streaming_p

namespace Vcl {

using namespace Streaming_p;

// ---- the reader's entry points ----
void ReadComponentText(const std::string& Text, TComponent* Root, const TMethodTable* Methods) {
    TReader(Methods).ReadComponent(Text, Root);
}

TComponent* CreateComponentFromText(const std::string& Text, TComponent* Owner, const TMethodTable* Methods) {
    return TReader(Methods).CreateComponent(Text, Owner);
}

void TReader::ReadComponent(const std::string& Text, TComponent* Root) {
    if (!Root) throw EReadError(1, "No root component to read into");
    ReadTree(ParseFormFile(Text).Root, Root, FMethods, this);
}

TComponent* TReader::CreateComponent(const std::string& Text, TComponent* Owner) {
    return CreateRoot(ParseFormFile(Text).Root, Owner, FMethods, this);
}

// ---- placeholders ----
TPlaceholderControl::TPlaceholderControl(TComponent* AOwner, std::string AClassName) : TCustomControl(AOwner) {
    SetFileClassName(std::move(AClassName));
}

TPlaceholderComponent::TPlaceholderComponent(TComponent* AOwner, std::string AClassName) : TComponent(AOwner) {
    SetFileClassName(std::move(AClassName));
}

void TPlaceholderControl::Paint() {
    const Windows::TRect R = ClientRect();
    // The label's offsets at the resolution the form is shown at, as its font is.
    const TCustomForm* Form = GetParentForm(this);
    const int32_t Dpi = Form ? Form->PixelsPerInch() : 96;
    Canvas()->Brush()->SetColor(clSilver);
    Canvas()->FillRect(R);
    Canvas()->Brush()->SetColor(clGray);
    Canvas()->FrameRect(R);
    Canvas()->Brush()->SetColor(clSilver);
    // The control's font, which scales with its form; black whatever colour it has.
    Canvas()->SetFont(Font());
    Canvas()->Font()->SetColor(clBlack);
    Canvas()->TextRect({R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, Windows::MulDiv(4, Dpi, 96),
                       Windows::MulDiv(2, Dpi, 96),
                       (Name().empty() ? "" : Name() + ": ") + FileClassName());
}

}  // namespace Vcl
