// Text form files: the writer, the tokenizer and parser, and the reader that creates the
// components and sets their properties.
//
// Sections: string literals · writer · tokenizer · parser · reader.
//
// Reading happens in two steps: the whole file is parsed into a tree first (so a syntax error
// creates nothing), then the tree is applied. Any error while applying frees what was created.
#include "platform/vcl/Streaming.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/vcl/Controls.h"

namespace Vcl {

namespace {

// ---- string literals ----
// The length of the well-formed UTF-8 sequence of two or more bytes at S[I] (0: none there).
size_t Utf8SequenceAt(const std::string& S, size_t I) {
    auto At = [&](size_t K) { return K < S.size() ? uint8_t(S[K]) : uint8_t(0); };
    auto Cont = [&](size_t K, uint8_t Lo = 0x80, uint8_t Hi = 0xBF) { return At(K) >= Lo && At(K) <= Hi; };
    const uint8_t B = At(I);
    if (B >= 0xC2 && B <= 0xDF) return Cont(I + 1) ? 2 : 0;
    if (B == 0xE0) return Cont(I + 1, 0xA0) && Cont(I + 2) ? 3 : 0;
    if (B == 0xED) return Cont(I + 1, 0x80, 0x9F) && Cont(I + 2) ? 3 : 0;
    if (B >= 0xE1 && B <= 0xEF) return Cont(I + 1) && Cont(I + 2) ? 3 : 0;
    if (B == 0xF0) return Cont(I + 1, 0x90) && Cont(I + 2) && Cont(I + 3) ? 4 : 0;
    if (B >= 0xF1 && B <= 0xF3) return Cont(I + 1) && Cont(I + 2) && Cont(I + 3) ? 4 : 0;
    if (B == 0xF4) return Cont(I + 1, 0x80, 0x8F) && Cont(I + 2) && Cont(I + 3) ? 4 : 0;
    return 0;
}

// Printable ASCII and well-formed UTF-8 (C1 controls excepted) inside quotes, every other byte
// as #nn; parts of about 64 characters joined by " +" and a new line at Indent.
std::string QuoteString(const std::string& S, const std::string& Indent) {
    if (S.empty()) return "''";
    std::vector<std::string> Chunks(1);
    bool InQuote = false;
    for (size_t I = 0; I < S.size();) {
        if (Chunks.back().size() >= 64) {
            if (InQuote) Chunks.back() += '\'';
            InQuote = false;
            Chunks.emplace_back();
        }
        std::string& C = Chunks.back();
        const uint8_t B = uint8_t(S[I]);
        size_t N = B >= 0x20 && B < 0x7F ? 1 : Utf8SequenceAt(S, I);
        if (N == 2 && B == 0xC2 && uint8_t(S[I + 1]) < 0xA0) N = 0;
        if (N == 0) {
            if (InQuote) C += '\'';
            InQuote = false;
            C += '#' + IntToStr(B);
            ++I;
            continue;
        }
        if (!InQuote) C += '\'';
        InQuote = true;
        for (size_t K = 0; K < N; ++K) {
            C += S[I + K];
            if (S[I + K] == '\'') C += '\'';
        }
        I += N;
    }
    if (InQuote) Chunks.back() += '\'';
    std::string Out = Chunks[0];
    for (size_t I = 1; I < Chunks.size(); ++I) Out += " +\n" + Indent + Chunks[I];
    return Out;
}

std::string CharLiteral(uint8_t C) {
    if (C >= 0x20 && C < 0x7F) return C == '\'' ? "''''" : "'" + std::string(1, char(C)) + "'";
    return "#" + IntToStr(C);
}

// ---- writer ----
class TTextWriter {
public:
    explicit TTextWriter(TComponent* ARoot) : FRoot(ARoot) {}

    std::string Write() {
        WriteObject(FRoot, 0);
        return FOut;
    }

private:
    // Components of the root that belong inside Container's object: directly inside the root
    // go those with no parent control owned by the root.
    bool BelongsTo(TComponent* C, TComponent* Container) const {
        auto* Ctl = dynamic_cast<TControl*>(C);
        TComponent* Parent = Ctl ? Ctl->Parent() : nullptr;
        if (!Parent || Parent->Owner() != FRoot) Parent = FRoot;
        return Parent == Container;
    }

    void WriteObject(TComponent* C, int Level) {
        const std::string Pad(size_t(Level) * 2, ' ');
        C->SetWriting(true);
        FOut += Pad + "object " + (C->Name().empty() ? "" : C->Name() + ": ") + C->ClassName() + "\n";
        WriteProperties(C, "", Level + 1, 0);
        for (int I = 0; I < FRoot->ComponentCount(); ++I) {
            TComponent* Child = FRoot->Components(I);
            if (Child != C && BelongsTo(Child, C)) WriteObject(Child, Level + 1);
        }
        FOut += Pad + "end\n";
        C->SetWriting(false);
    }

    void WriteProperties(TPersistent* Obj, const std::string& Prefix, int Level, int Depth) {
        const std::string Pad(size_t(Level) * 2, ' ');
        for (const TPropInfo* P : GetPropList(Obj)) {
            if (!P->IsStored(Obj)) continue;
            const TTypeInfo* T = P->PropType();
            if (T->Kind == tkClass && !T->IsComponent) {
                // A sub-object holding itself would never end.
                if (TPersistent* Sub = P->GetObject(Obj); Sub && Depth < 16)
                    WriteProperties(Sub, Prefix + P->Name() + ".", Level, Depth + 1);
                continue;
            }
            if (!P->Writable() || P->IsDefaultValue(Obj)) continue;
            std::string Value;
            if (!ValueText(Obj, P, T, std::string(size_t(Level + 1) * 2, ' '), Value)) continue;
            FOut += Pad + Prefix + P->Name() + " = " + Value + "\n";
        }
    }

    // False when the value is not written (no handler, no component).
    bool ValueText(TPersistent* Obj, const TPropInfo* P, const TTypeInfo* T, const std::string& Indent,
                   std::string& Out) const {
        switch (T->Kind) {
            case tkInteger: {
                const int64_t V = P->GetOrd(Obj);
                if (!T->IntToIdent(V, Out)) Out = IntToStr(V);
                return true;
            }
            case tkColor: {
                const int64_t V = P->GetOrd(Obj);
                if (!T->IntToIdent(V, Out)) {
                    char Hex[16];
                    std::snprintf(Hex, sizeof Hex, "$%08X", unsigned(uint32_t(V)));
                    Out = Hex;
                }
                return true;
            }
            case tkChar: Out = CharLiteral(uint8_t(P->GetOrd(Obj))); return true;
            case tkEnumeration: Out = T->EnumName(P->GetOrd(Obj)); return true;
            case tkSet: Out = SetToString(T, uint64_t(P->GetOrd(Obj)), true); return true;
            case tkString: {
                Out = QuoteString(P->GetStr(Obj), Indent);
                return true;
            }
            case tkMethod: Out = P->GetMethodName(Obj); return !Out.empty();
            case tkClass: {
                auto* C = dynamic_cast<TComponent*>(P->GetObject(Obj));
                if (!C || C->Name().empty()) return false;
                if (C == FRoot || C->Owner() == FRoot)
                    Out = C->Name();
                else if (C->Owner() && !C->Owner()->Name().empty())
                    Out = C->Owner()->Name() + "." + C->Name();
                else
                    return false;
                return true;
            }
            default: return false;
        }
    }

    TComponent* FRoot;
    std::string FOut;
};

// ---- tokenizer ----
enum class TTok { Eof, Ident, Integer, Float, String, Symbol };

struct TToken {
    TTok Kind = TTok::Eof;
    std::string Text;  // identifier, string contents, symbol, or the number as written
    uint64_t Magnitude = 0;
    bool Negative = false, Hex = false;
    int Line = 1;
};

bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int HexDigit(char C) {
    if (IsDigit(C)) return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

class TLexer {
public:
    explicit TLexer(const std::string& S) : FS(S) {
        if (FS.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
    }

    TToken Next() {
        SkipSpace();
        TToken T;
        T.Line = FLine;
        if (FPos >= FS.size()) return T;
        const char C = FS[FPos];
        if (IsAlpha(C)) {
            const size_t Start = FPos;
            while (FPos < FS.size() && (IsAlpha(FS[FPos]) || IsDigit(FS[FPos]))) ++FPos;
            T.Kind = TTok::Ident;
            T.Text = FS.substr(Start, FPos - Start);
        } else if (IsDigit(C) || C == '$' || ((C == '-' || C == '+') && (IsDigit(Peek(1)) || Peek(1) == '$'))) {
            Number(T);
        } else if (C == '\'' || C == '#') {
            String(T);
        } else if (std::string_view("=:.,[]+()<>{}").find(C) != std::string_view::npos) {
            T.Kind = TTok::Symbol;
            T.Text = std::string(1, C);
            ++FPos;
        } else {
            throw EReadError(FLine, Format(SInvalidCharacter, {IntToStr(uint8_t(C))}));
        }
        return T;
    }

private:
    char Peek(size_t Ahead) const { return FPos + Ahead < FS.size() ? FS[FPos + Ahead] : '\0'; }

    void SkipSpace() {
        while (FPos < FS.size()) {
            const char C = FS[FPos];
            if (C == '\n' || (C == '\r' && Peek(1) != '\n'))
                ++FLine;
            else if (C != ' ' && C != '\t' && C != '\r')
                return;
            ++FPos;
        }
    }

    void Number(TToken& T) {
        const size_t Start = FPos;
        T.Kind = TTok::Integer;
        if (FS[FPos] == '-' || FS[FPos] == '+') T.Negative = FS[FPos++] == '-';
        bool Overflow = false;
        if (Peek(0) == '$') {
            T.Hex = true;
            ++FPos;
            if (HexDigit(Peek(0)) < 0) throw EReadError(FLine, Format(SExpected, {"Hex digit", Found()}));
            for (int D; (D = HexDigit(Peek(0))) >= 0; ++FPos) {
                Overflow |= T.Magnitude >> 60 != 0;
                T.Magnitude = T.Magnitude << 4 | uint64_t(D);
            }
        } else {
            for (; IsDigit(Peek(0)); ++FPos) {
                const uint64_t D = uint64_t(Peek(0) - '0');
                Overflow |= T.Magnitude > (UINT64_MAX - D) / 10;
                T.Magnitude = T.Magnitude * 10 + D;
            }
            // A real number: no property takes one, but it is a value of the format.
            if (Peek(0) == '.' && IsDigit(Peek(1))) {
                T.Kind = TTok::Float;
                for (++FPos; IsDigit(Peek(0));) ++FPos;
            }
            if ((Peek(0) == 'e' || Peek(0) == 'E') &&
                (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
                T.Kind = TTok::Float;
                for (FPos += 2; IsDigit(Peek(0));) ++FPos;
            }
        }
        T.Text = FS.substr(Start, FPos - Start);
        if (Overflow && T.Kind == TTok::Integer) throw EReadError(FLine, Format(SNumberTooLarge, {T.Text}));
    }

    void String(TToken& T) {
        T.Kind = TTok::String;
        for (;;) {
            if (Peek(0) == '\'') {
                for (++FPos;; ++FPos) {
                    if (FPos >= FS.size() || FS[FPos] == '\n' || FS[FPos] == '\r')
                        throw EReadError(T.Line, SUnterminatedString);
                    if (FS[FPos] == '\'') {
                        if (Peek(1) != '\'') break;
                        ++FPos;
                    }
                    T.Text += FS[FPos];
                }
                ++FPos;
            } else if (Peek(0) == '#') {
                const size_t Start = FPos++;
                uint64_t Code = 0;
                size_t Digits = 0;
                if (Peek(0) == '$') {
                    for (++FPos; HexDigit(Peek(0)) >= 0 && Code <= 0xFFFF; ++FPos, ++Digits)
                        Code = Code << 4 | uint64_t(HexDigit(Peek(0)));
                } else {
                    for (; IsDigit(Peek(0)) && Code <= 0xFFFF; ++FPos, ++Digits) Code = Code * 10 + uint64_t(Peek(0) - '0');
                }
                if (Digits == 0 || Code > 0xFF)
                    throw EReadError(FLine, Format(SInvalidCharCode, {FS.substr(Start, FPos - Start)}));
                T.Text += char(uint8_t(Code));
            } else {
                return;
            }
        }
    }

    std::string Found() const {
        if (FPos >= FS.size()) return "end of file";
        return "'" + std::string(1, FS[FPos]) + "'";
    }

    const std::string& FS;
    size_t FPos = 0;
    int FLine = 1;
};

// ---- parser ----
struct TValueNode {
    TToken Tok;  // Kind Symbol "[" for a set
    std::vector<std::string> Items;
};

struct TPropNode {
    std::string Name;  // dotted for a sub-object's property
    int Line = 0;
    TValueNode Value;
};

struct TObjectNode {
    std::string Name, ClassName;
    int Line = 0;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

std::string Describe(const TToken& T) {
    switch (T.Kind) {
        case TTok::Eof: return "end of file";
        case TTok::String: return "string";
        default: return "'" + T.Text + "'";
    }
}

// The value as a message shows it.
std::string Describe(const TValueNode& V) {
    if (V.Tok.Kind == TTok::Symbol) {
        std::string S = "[";
        for (size_t I = 0; I < V.Items.size(); ++I) S += (I ? ", " : "") + V.Items[I];
        return S + "]";
    }
    if (V.Tok.Kind == TTok::String) {
        std::string S = QuoteString(V.Tok.Text.substr(0, 40), "");
        for (char& C : S)
            if (C == '\n') C = ' ';
        return S;
    }
    return V.Tok.Text;
}

class TParser {
public:
    explicit TParser(const std::string& Text) : FLexer(Text) { Advance(); }

    TObjectNode ParseFile() {
        TObjectNode Root = ParseObject(1);
        if (FTok.Kind != TTok::Eof) Fail("End of file", FTok);
        return Root;
    }

private:
    void Advance() { FTok = FLexer.Next(); }
    bool IsKeyword(const char* K) const { return FTok.Kind == TTok::Ident && SameText(FTok.Text, K); }
    bool IsSymbol(char C) const { return FTok.Kind == TTok::Symbol && FTok.Text[0] == C; }
    [[noreturn]] void Fail(const char* What, const TToken& T) {
        throw EReadError(T.Line, Format(SExpected, {What, Describe(T)}));
    }
    std::string TakeIdent(const char* What) {
        if (FTok.Kind != TTok::Ident) Fail(What, FTok);
        std::string S = FTok.Text;
        Advance();
        return S;
    }
    void TakeSymbol(char C) {
        if (!IsSymbol(C)) Fail(("'" + std::string(1, C) + "'").c_str(), FTok);
        Advance();
    }

    TObjectNode ParseObject(int Depth) {
        TObjectNode N;
        N.Line = FTok.Line;
        if (!IsKeyword("object")) Fail("'object'", FTok);
        if (Depth > MaxObjectNesting) throw EReadError(FTok.Line, Format(STooDeep, {IntToStr(MaxObjectNesting)}));
        Advance();
        N.ClassName = TakeIdent("Identifier");
        if (IsSymbol(':')) {
            Advance();
            N.Name = std::move(N.ClassName);
            N.ClassName = TakeIdent("Class name");
        }
        while (FTok.Kind == TTok::Ident && !IsKeyword("object") && !IsKeyword("end")) N.Props.push_back(ParseProperty());
        while (IsKeyword("object")) N.Children.push_back(ParseObject(Depth + 1));
        if (!IsKeyword("end")) Fail("'end'", FTok);
        Advance();
        return N;
    }

    TPropNode ParseProperty() {
        TPropNode P;
        P.Line = FTok.Line;
        P.Name = TakeIdent("Property name");
        while (IsSymbol('.')) {
            Advance();
            P.Name += "." + TakeIdent("Property name");
        }
        TakeSymbol('=');
        P.Value = ParseValue();
        return P;
    }

    TValueNode ParseValue() {
        TValueNode V;
        V.Tok = FTok;
        switch (FTok.Kind) {
            case TTok::Integer:
            case TTok::Float: Advance(); return V;
            case TTok::Ident:
                Advance();
                while (IsSymbol('.')) {
                    Advance();
                    V.Tok.Text += "." + TakeIdent("Identifier");
                }
                return V;
            case TTok::String:
                Advance();
                while (IsSymbol('+')) {
                    Advance();
                    if (FTok.Kind != TTok::String) Fail("String", FTok);
                    V.Tok.Text += FTok.Text;
                    Advance();
                }
                return V;
            default:
                if (!IsSymbol('[')) Fail("Value", FTok);
                Advance();
                if (!IsSymbol(']')) {
                    V.Items.push_back(TakeIdent("Set element"));
                    while (IsSymbol(',')) {
                        Advance();
                        V.Items.push_back(TakeIdent("Set element"));
                    }
                }
                TakeSymbol(']');
                return V;
        }
    }

    TLexer FLexer;
    TToken FTok;
};

// ---- reader ----
// Runs F; a class-library error other than a read error becomes one on Line.
template <class F>
void AtLine(int Line, F&& Fn) {
    try {
        Fn();
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& E) {
        throw EReadError(Line, E.Message());
    }
}

class TTextReader {
public:
    TTextReader(TComponent* ARoot, const TMethodTable* AMethods, bool AOwnsRoot)
        : FRoot(ARoot), FMethods(AMethods), FOwnsRoot(AOwnsRoot) {}

    void Read(const TObjectNode& N) {
        try {
            FRoot->Loading();
            FRoot->SetReading(true);
            FLoaded.push_back(FRoot);
            FLoadedLines.push_back(N.Line);
            AtLine(N.Line, [&] {
                if (!N.Name.empty()) FRoot->SetName(N.Name);
            });
            ReadObject(N, FRoot, dynamic_cast<TWinControl*>(FRoot));
            ResolveFixups();
            for (TComponent* C : FLoaded) C->SetReading(false);
            CallLoaded();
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
        TPersistent* Instance;
        const TPropInfo* Prop;
        std::string PropName, Target;
        int Line;
    };

    // Parent: the windowed control nearest around C's object, C itself included.
    void ReadObject(const TObjectNode& N, TComponent* C, TWinControl* Parent) {
        for (const TPropNode& P : N.Props) AtLine(P.Line, [&] { SetProperty(C, P); });
        for (const TObjectNode& Child : N.Children) CreateChild(Child, Parent);
    }

    // A control inside the object of a component that holds no controls (a non-visual one, a
    // control without a window) goes to the windowed control around that, as the writer puts
    // it back: a reload then reads what was written.
    void CreateChild(const TObjectNode& N, TWinControl* Parent) {
        const TComponentClass* Class = GetClass(N.ClassName);
        if (!Class) throw EClassNotFound(N.Line, Format(SClassNotFound, {N.ClassName}));
        TComponent* C = nullptr;
        AtLine(N.Line, [&] { C = Class->Create(FRoot); });
        FCreated.push_back(C);
        C->Loading();
        C->SetReading(true);
        FLoaded.push_back(C);
        FLoadedLines.push_back(N.Line);
        AtLine(N.Line, [&] {
            if (!N.Name.empty()) C->SetName(N.Name);
            auto* Control = dynamic_cast<TControl*>(C);
            if (Control && Parent) Control->SetParent(Parent);
        });
        auto* Windowed = dynamic_cast<TWinControl*>(C);
        ReadObject(N, C, Windowed ? Windowed : Parent);
    }

    [[noreturn]] static void Unknown(const TPropNode& P) {
        throw EReadError(P.Line, Format(SUnknownProperty, {P.Name}));
    }
    [[noreturn]] static void Invalid(const TPropNode& P, const std::string& Value) {
        throw EReadError(P.Line, Format(SInvalidPropertyValue, {Value, P.Name}));
    }

    void SetProperty(TPersistent* Obj, const TPropNode& P) {
        // Through the sub-objects of a dotted name.
        size_t Start = 0;
        for (size_t Dot; (Dot = P.Name.find('.', Start)) != std::string::npos; Start = Dot + 1) {
            const TPropInfo* Info = GetPropInfo(Obj, P.Name.substr(Start, Dot - Start));
            if (!Info || Info->Kind() != tkClass || Info->PropType()->IsComponent) Unknown(P);
            Obj = Info->GetObject(Obj);
            if (!Obj) Unknown(P);
        }
        const TPropInfo* Info = GetPropInfo(Obj, P.Name.substr(Start));
        if (!Info) Unknown(P);
        const TTypeInfo* T = Info->PropType();
        const TValueNode& V = P.Value;
        if (T->Kind == tkClass && !T->IsComponent) Invalid(P, Describe(V));
        if (!Info->Writable()) throw EReadError(P.Line, Format(SReadOnlyProperty, {P.Name}));

        switch (T->Kind) {
            case tkInteger:
            case tkColor: {
                int64_t X = 0;
                if (V.Tok.Kind == TTok::Ident) {
                    if (!T->IdentToInt(V.Tok.Text, X)) Invalid(P, Describe(V));
                } else if (V.Tok.Kind == TTok::Integer) {
                    if (!IntegerValue(V.Tok, T, X)) throw EReadError(P.Line, Format(SPropertyOutOfRange, {V.Tok.Text, P.Name}));
                } else {
                    Invalid(P, Describe(V));
                }
                if (X < T->MinValue || X > T->MaxValue)
                    throw EReadError(P.Line, Format(SPropertyOutOfRange, {V.Tok.Text, P.Name}));
                Info->SetOrd(Obj, X);
                break;
            }
            case tkChar:
                if (V.Tok.Kind != TTok::String || V.Tok.Text.size() != 1) Invalid(P, Describe(V));
                Info->SetOrd(Obj, uint8_t(V.Tok.Text[0]));
                break;
            case tkEnumeration: {
                const int X = V.Tok.Kind == TTok::Ident ? T->EnumValue(V.Tok.Text) : -1;
                if (X < 0) Invalid(P, Describe(V));
                Info->SetOrd(Obj, X);
                break;
            }
            case tkSet: {
                if (V.Tok.Kind != TTok::Symbol) Invalid(P, Describe(V));
                const TTypeInfo* Comp = T->CompType ? T->CompType() : nullptr;
                uint64_t Bits = 0;
                for (const std::string& Item : V.Items) {
                    const int X = Comp ? Comp->EnumValue(Item) : -1;
                    if (X < 0 || X >= 64) Invalid(P, Item);
                    Bits |= uint64_t(1) << X;
                }
                Info->SetOrd(Obj, int64_t(Bits));
                break;
            }
            case tkString:
                if (V.Tok.Kind != TTok::String) Invalid(P, Describe(V));
                Info->SetStr(Obj, V.Tok.Text);
                break;
            case tkClass:
                if (V.Tok.Kind != TTok::Ident) Invalid(P, Describe(V));
                if (SameText(V.Tok.Text, "nil")) {
                    Info->SetObject(Obj, nullptr);
                    break;
                }
                // Components later in the file are not there yet.
                FFixups.push_back({Obj, Info, P.Name, V.Tok.Text, P.Line});
                break;
            case tkMethod: BindEvent(Obj, Info, P); break;
            default: Invalid(P, Describe(V));
        }
    }

    // Hex of up to 8 digits is a bit pattern for 32-bit types, as colours are written.
    static bool IntegerValue(const TToken& Tok, const TTypeInfo* T, int64_t& X) {
        const uint64_t M = Tok.Magnitude;
        if (Tok.Hex && !Tok.Negative && T->MinValue == INT32_MIN && T->MaxValue == INT32_MAX && M <= UINT32_MAX) {
            X = int32_t(uint32_t(M));
            return true;
        }
        if (Tok.Hex && !Tok.Negative && T->MinValue == INT64_MIN) {
            X = int64_t(M);
            return true;
        }
        if (Tok.Negative) {
            if (M > uint64_t(INT64_MAX) + 1) return false;
            X = M == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(M);
        } else {
            if (M > uint64_t(INT64_MAX)) return false;
            X = int64_t(M);
        }
        return true;
    }

    void BindEvent(TPersistent* Obj, const TPropInfo* Info, const TPropNode& P) {
        const TToken& Tok = P.Value.Tok;
        if (Tok.Kind != TTok::Ident || Tok.Text.find('.') != std::string::npos) Invalid(P, Describe(P.Value));
        const std::any* Handler = FMethods ? FMethods->Find(Tok.Text) : nullptr;
        if (!Handler && !(FMethods && FMethods->AcceptUnknown))
            throw EReadError(P.Line, Format(SMethodNotFound, {Tok.Text}));
        if (!Info->BindMethod(Obj, Tok.Text, Handler))
            throw EReadError(P.Line, Format(SMethodMismatch, {Tok.Text, P.Name}));
    }

    void ResolveFixups() {
        for (const TFixup& F : FFixups) {
            TComponent* Target = SameText(F.Target, FRoot->Name()) ? FRoot : FRoot->FindComponent(F.Target);
            if (!Target) throw EReadError(F.Line, Format(SComponentNotFound, {F.Target}));
            AtLine(F.Line, [&] {
                if (!F.Prop->SetObject(F.Instance, Target))
                    throw EReadError(F.Line, Format(SInvalidPropertyValue, {F.Target, F.PropName}));
            });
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
                if (!First) First = std::make_unique<EReadError>(FLoadedLines[I], E.Message());
            }
        }
        if (First) throw EReadError(*First);
    }

    // After an error: what was created goes, the caller's root leaves its reading state.
    void Abandon() noexcept {
        if (FOwnsRoot) return;  // the caller frees the root and with it everything it owns
        for (size_t I = FCreated.size(); I-- > 0;) {
            TComponent* C = FCreated[I];
            bool Owned = false;
            for (int K = 0; K < FRoot->ComponentCount() && !Owned; ++K) Owned = FRoot->Components(K) == C;
            if (Owned) delete C;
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
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoaded;  // the root first, then in creation order
    std::vector<int> FLoadedLines;     // where each one's object begins
    std::vector<TFixup> FFixups;
    size_t FLoadedUpTo = 0;
};

}  // namespace

std::string WriteComponentText(TComponent* Root) {
    if (!Root) return {};
    return TTextWriter(Root).Write();
}

void ReadComponentText(const std::string& Text, TComponent* Root, const TMethodTable* Methods) {
    if (!Root) throw EReadError(1, "No root component to read into");
    const TObjectNode Tree = TParser(Text).ParseFile();
    TTextReader(Root, Methods, false).Read(Tree);
}

TComponent* CreateComponentFromText(const std::string& Text, TComponent* Owner, const TMethodTable* Methods) {
    const TObjectNode Tree = TParser(Text).ParseFile();
    const TComponentClass* Class = GetClass(Tree.ClassName);
    if (!Class) throw EClassNotFound(Tree.Line, Format(SClassNotFound, {Tree.ClassName}));
    TComponent* Root = nullptr;
    AtLine(Tree.Line, [&] { Root = Class->Create(Owner); });
    std::unique_ptr<TComponent> Guard(Root);
    TTextReader(Root, Methods, true).Read(Tree);
    return Guard.release();
}

}  // namespace Vcl
