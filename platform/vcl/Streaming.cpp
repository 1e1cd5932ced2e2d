// Text form files: the text's code page, the tree of a form file and its text, the tokenizer and
// parser, the writer that makes a tree of components, and the reader that creates the components
// and sets their properties; placeholders and converting.
//
// Sections: code pages · the tree · formatting the tree · writer · tokenizer · parser · reader ·
// the reader's entry points · placeholders · converting.
//
// Reading happens in two steps: the whole file is parsed into a tree first (so a syntax error
// creates nothing), then the tree is applied. Any error while applying frees what was created,
// unless the reader's OnError handles it. Writing makes the same tree from the components and
// formats it, so both directions share one text format.
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/win/Utf8.h"

namespace Vcl {

namespace {

// ---- code pages ----
// Windows-1252 at 0x80-0x9F; the rest of 0x80-0xFF is Latin-1. The five bytes the code page
// leaves undefined map to the C1 controls of the same value, as the platform's conversion does.
constexpr uint16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t Cp1252ToCodePoint(uint8_t B) { return B >= 0x80 && B < 0xA0 ? Cp1252High[B - 0x80] : B; }

// The byte that stands for the code point in Windows-1252; false when there is none.
bool CodePointToCp1252(uint32_t C, uint8_t& B) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) {
        B = uint8_t(C);
        return true;
    }
    for (int I = 0; I < 32; ++I)
        if (Cp1252High[I] == C) {
            B = uint8_t(0x80 + I);
            return true;
        }
    return false;
}

using Windows::AppendUtf8;

// The length of the well-formed UTF-8 sequence of two or more bytes at S[I] (0: none there).
size_t Utf8SequenceAt(std::string_view S, size_t I) {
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

uint32_t DecodeUtf8(std::string_view S, size_t I, size_t N) {
    const auto B = [&](size_t K) { return uint32_t(uint8_t(S[I + K])); };
    if (N == 1) return B(0);
    if (N == 2) return (B(0) & 0x1F) << 6 | (B(1) & 0x3F);
    if (N == 3) return (B(0) & 0x0F) << 12 | (B(1) & 0x3F) << 6 | (B(2) & 0x3F);
    return (B(0) & 0x07) << 18 | (B(1) & 0x3F) << 12 | (B(2) & 0x3F) << 6 | (B(3) & 0x3F);
}

// The one code point S holds; false when it holds none or more.
bool SingleCodePoint(const std::string& S, uint32_t& C) {
    if (S.empty()) return false;
    const size_t N = uint8_t(S[0]) < 0x80 ? 1 : Utf8SequenceAt(S, 0);
    if (N == 0 || N != S.size()) return false;
    C = DecodeUtf8(S, 0, N);
    return true;
}

// The file's text as UTF-8: as it is when it is UTF-8, else converted from Windows-1252.
std::string DecodeFormText(const std::string& Raw) {
    if (Raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        int Line = 1;
        for (size_t I = 3; I < Raw.size();) {
            const auto B = uint8_t(Raw[I]);
            if (B == '\n') ++Line;
            if (B < 0x80) {
                ++I;
                continue;
            }
            const size_t N = Utf8SequenceAt(Raw, I);
            if (N == 0) throw EReadError(Line, Format(SInvalidUtf8, {IntToStr(B)}));
            I += N;
        }
        return Raw.substr(3);
    }
    if (IsValidUtf8(Raw)) return Raw;
    std::string Out;
    Out.reserve(Raw.size() + Raw.size() / 4);
    for (char C : Raw) AppendUtf8(Out, Cp1252ToCodePoint(uint8_t(C)));
    return Out;
}

// ---- the tree ----
enum class TValueKind { Integer, Float, Ident, String, Set, List, Collection, Binary };

struct TPropNode;

struct TItemNode {
    int Line = 0;
    std::vector<TPropNode> Props;
};

struct TValueNode {
    TValueKind Kind = TValueKind::Ident;
    int Line = 0;
    std::string Text;  // a number as written, an identifier (dotted), a string's UTF-8 text, binary bytes
    uint64_t Magnitude = 0;  // Integer
    bool Negative = false, Hex = false;
    char Suffix = 0;                  // Float: 0, 's', 'c' or 'd'
    std::vector<std::string> Names;   // Set
    std::vector<TValueNode> Values;   // List
    std::vector<TItemNode> Items;     // Collection
};

struct TPropNode {
    int Line = 0;
    std::string Name;  // dotted
    TValueNode Value;
};

enum class THeader { Object, Inherited, Inline };

struct TObjectNode {
    int Line = 0;
    THeader Header = THeader::Object;
    std::string Name, ClassName;
    int64_t ChildPos = -1;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

TValueNode IdentValue(std::string Text) {
    TValueNode V;
    V.Kind = TValueKind::Ident;
    V.Text = std::move(Text);
    return V;
}

TValueNode StringValue(std::string Text) {
    TValueNode V;
    V.Kind = TValueKind::String;
    V.Text = std::move(Text);
    return V;
}

TValueNode IntegerValue(int64_t X) {
    TValueNode V;
    V.Kind = TValueKind::Integer;
    V.Text = IntToStr(X);
    V.Negative = X < 0;
    V.Magnitude = X < 0 ? uint64_t(0) - uint64_t(X) : uint64_t(X);
    return V;
}

// ---- formatting the tree ----
std::string Pad(int Level) { return std::string(size_t(Level) * 2, ' '); }

// Printable ASCII and well-formed UTF-8 inside quotes (C1 controls too: #128-#159 would read as
// Windows-1252 characters), other ASCII controls as #nn; parts of about 64 bytes joined by " +"
// and a new line at Indent. Bytes that are no UTF-8 come out as #nn when Lenient (messages),
// else raise EWriteError naming Prop.
std::string QuoteString(const std::string& S, const std::string& Indent, const std::string& Prop = {},
                        bool Lenient = false) {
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
        const size_t N = B >= 0x20 && B < 0x7F ? 1 : Utf8SequenceAt(S, I);
        if (N == 0) {
            if (B >= 0x80 && !Lenient) throw EWriteError(Format(SNotUtf8, {Prop}));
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

void FormatProps(const std::vector<TPropNode>& Props, int Level, std::string& Out);

// Level: that of the line the value starts on.
void FormatValue(const TValueNode& V, int Level, const std::string& Prop, std::string& Out) {
    switch (V.Kind) {
        case TValueKind::Integer:
        case TValueKind::Ident: Out += V.Text; return;
        case TValueKind::Float:
            Out += V.Text;
            if (V.Suffix) Out += V.Suffix;
            return;
        case TValueKind::String: Out += QuoteString(V.Text, Pad(Level + 1), Prop); return;
        case TValueKind::Set:
            Out += '[';
            for (size_t I = 0; I < V.Names.size(); ++I) Out += (I ? ", " : "") + V.Names[I];
            Out += ']';
            return;
        case TValueKind::List:
            Out += '(';
            for (const TValueNode& Item : V.Values) {
                Out += "\n" + Pad(Level + 1);
                FormatValue(Item, Level + 1, Prop, Out);
            }
            Out += ')';
            return;
        case TValueKind::Collection:
            Out += '<';
            for (const TItemNode& Item : V.Items) {
                Out += "\n" + Pad(Level + 1) + "item\n";
                FormatProps(Item.Props, Level + 2, Out);
                Out += Pad(Level + 1) + "end";
            }
            Out += '>';
            return;
        case TValueKind::Binary: {
            static const char Digits[] = "0123456789ABCDEF";
            Out += '{';
            for (size_t I = 0; I < V.Text.size(); ++I) {
                if (I % 32 == 0) Out += "\n" + Pad(Level + 1);
                Out += Digits[uint8_t(V.Text[I]) >> 4];
                Out += Digits[uint8_t(V.Text[I]) & 15];
            }
            Out += '}';
            return;
        }
    }
}

void FormatProps(const std::vector<TPropNode>& Props, int Level, std::string& Out) {
    for (const TPropNode& P : Props) {
        Out += Pad(Level) + P.Name + " = ";
        FormatValue(P.Value, Level, P.Name, Out);
        Out += '\n';
    }
}

void FormatObject(const TObjectNode& N, int Level, std::string& Out) {
    static const char* const Headers[] = {"object ", "inherited ", "inline "};
    Out += Pad(Level) + Headers[int(N.Header)] + (N.Name.empty() ? "" : N.Name + ": ") + N.ClassName;
    if (N.ChildPos >= 0) Out += " [" + IntToStr(N.ChildPos) + "]";
    Out += '\n';
    FormatProps(N.Props, Level + 1, Out);
    for (const TObjectNode& C : N.Children) FormatObject(C, Level + 1, Out);
    Out += Pad(Level) + "end\n";
}

// ---- references ----
// A single name is looked for among the components of the scope, then of each owner above it up
// to the root, and as the root itself; each further name inside the one before. A first name
// found nowhere there is looked for among the modules (forms, data modules) the root's owner holds.
TComponent* ResolveReference(const std::string& Path, TComponent* Scope, TComponent* Root) {
    std::vector<std::string> Names;
    for (size_t Start = 0;;) {
        const size_t Dot = Path.find('.', Start);
        Names.push_back(Path.substr(Start, Dot - Start));
        if (Dot == std::string::npos) break;
        Start = Dot + 1;
    }
    TComponent* C = nullptr;
    for (TComponent* S = Scope; S && !C; S = S == Root ? nullptr : S->Owner())
        C = S->FindComponent(Names[0]);
    if (!C && SameText(Names[0], Root->Name())) C = Root;
    if (!C && Names.size() > 1 && Root->Owner()) C = Root->Owner()->FindComponent(Names[0]);
    for (size_t I = 1; C && I < Names.size(); ++I) C = C->FindComponent(Names[I]);
    return C;
}

// ---- writer ----
bool IsControl(const TComponent* C) { return dynamic_cast<const TControl*>(C) != nullptr; }

std::string ClassNameOf(const TComponent* C) {
    if (auto* P = dynamic_cast<const TPlaceholderControl*>(C)) return P->OriginalClassName();
    if (auto* P = dynamic_cast<const TPlaceholderComponent*>(C)) return P->OriginalClassName();
    return C->ClassName();
}

class TTreeWriter {
public:
    explicit TTreeWriter(TComponent* ARoot) : FRoot(ARoot) {}

    TObjectNode Write() { return WriteObject(FRoot, FRoot); }

private:
    // Components of Scope that belong inside Container's object: directly inside Scope's go
    // those with no parent control of that scope. A component with a parent component of the
    // scope (a menu's item) is written inside that one's object instead, in its order.
    static bool BelongsTo(TComponent* C, TComponent* Container, TComponent* Scope) {
        auto* Ctl = dynamic_cast<TControl*>(C);
        if (TComponent* P = Ctl ? nullptr : C->ParentComponent(); P && (P == Scope || P->Owner() == Scope)) return false;
        TComponent* Parent = Ctl ? Ctl->Parent() : nullptr;
        if (!Parent || (Parent != Scope && Parent->Owner() != Scope)) Parent = Scope;
        return Parent == Container;
    }

    TObjectNode WriteObject(TComponent* C, TComponent* Scope) {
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
        FScope = C == FRoot || State.Contains(csInline) ? C : C->Owner();
        WriteProperties(C, "", 0, N.Props);
        if (!IsControl(C)) {
            // The designer's position of a component that is no control.
            const auto Left = int16_t(uint32_t(C->DesignInfo()) & 0xFFFF);
            const auto Top = int16_t(uint32_t(C->DesignInfo()) >> 16);
            if (Left) N.Props.push_back({0, "Left", IntegerValue(Left)});
            if (Top) N.Props.push_back({0, "Top", IntegerValue(Top)});
        }
        TComponent* Inner = C == FRoot || State.Contains(csInline) ? C : Scope;
        for (int I = 0; I < Inner->ComponentCount(); ++I) {
            TComponent* Child = Inner->Components(I);
            if (Child != C && BelongsTo(Child, C, Inner)) N.Children.push_back(WriteObject(Child, Inner));
        }
        // The root's own (a menu written alone) whoever owns them; else those of the scope.
        for (TComponent* Child : C->ChildComponents())
            if (Child != C && (Child->Owner() == Inner || C == FRoot)) N.Children.push_back(WriteObject(Child, Inner));
        return N;
    }

    void WriteProperties(TPersistent* Obj, const std::string& Prefix, int Depth, std::vector<TPropNode>& Out) {
        for (const TPropInfo* P : GetPropList(Obj)) {
            if (!P->IsStored(Obj)) continue;
            const TTypeInfo* T = P->PropType();
            if (T->Kind == tkClass && !T->IsComponent) {
                TPersistent* Sub = P->GetObject(Obj);
                // A sub-object holding itself would never end.
                if (!Sub || Depth >= 16) continue;
                if (auto* Coll = dynamic_cast<TCollection*>(Sub)) {
                    if (Coll->Count() == 0) continue;
                    TValueNode V;
                    V.Kind = TValueKind::Collection;
                    for (int I = 0; I < Coll->Count(); ++I) {
                        V.Items.emplace_back();
                        WriteProperties(Coll->Items(I), "", Depth + 1, V.Items.back().Props);
                    }
                    Out.push_back({0, Prefix + P->Name(), std::move(V)});
                } else {
                    WriteProperties(Sub, Prefix + P->Name() + ".", Depth + 1, Out);
                }
                continue;
            }
            if (!P->Writable() || P->IsDefaultValue(Obj)) continue;
            TValueNode V;
            if (Value(Obj, P, T, Prefix + P->Name(), V)) Out.push_back({0, Prefix + P->Name(), std::move(V)});
        }
    }

    // False when the value is not written (no handler, no component).
    bool Value(TPersistent* Obj, const TPropInfo* P, const TTypeInfo* T, const std::string& Name, TValueNode& V) const {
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
                auto* C = dynamic_cast<TComponent*>(P->GetObject(Obj));
                std::string Path;
                if (!C || !ReferencePath(C, Path)) return false;
                V = IdentValue(Path);
                return true;
            }
            default: return false;
        }
    }

    // The fewest digits that read back to the same value; the suffix of the value's kind.
    static TValueNode FloatValue(double X, const TTypeInfo* T, const std::string& Name) {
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

    // The shortest name of C, qualified by the names of its owners, that reads back to C from
    // the scope of the component being written; Module.Name for one of another module.
    bool ReferencePath(TComponent* C, std::string& Path) const {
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

    TComponent* FRoot;
    TComponent* FScope = nullptr;  // where the reader looks up the names the object holds
};

// ---- tokenizer ----
enum class TTok { Eof, Ident, Integer, Float, String, Binary, Symbol };

struct TToken {
    TTok Kind = TTok::Eof;
    std::string Text;  // identifier, string contents, binary bytes, symbol, or the number as written
    uint64_t Magnitude = 0;
    bool Negative = false, Hex = false;
    char Suffix = 0;
    int Line = 1;
};

bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || uint8_t(C) >= 0x80; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int HexDigit(char C) {
    if (IsDigit(C)) return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Works on the decoded text, which is well-formed UTF-8: bytes of 0x80 and above are parts of
// characters beyond ASCII, which identifiers may hold.
class TLexer {
public:
    explicit TLexer(std::string S) : FS(std::move(S)) {}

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
        } else if (C == '{') {
            Binary(T);
        } else if (std::string_view("=:.,[]+()<>").find(C) != std::string_view::npos) {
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
        // Single, currency and date values.
        if (!T.Hex && std::string_view("sScCdD").find(Peek(0)) != std::string_view::npos && Peek(0) &&
            !IsAlpha(Peek(1)) && !IsDigit(Peek(1))) {
            T.Kind = TTok::Float;
            T.Suffix = char(Peek(0) | 0x20);
            ++FPos;
        }
        if (Overflow && T.Kind == TTok::Integer) throw EReadError(FLine, Format(SNumberTooLarge, {T.Text}));
    }

    // Quoted parts and #codes, and further ones after a "+" (across lines), make one string.
    void String(TToken& T) {
        T.Kind = TTok::String;
        uint32_t High = 0;  // a high surrogate waiting for its low half
        std::string HighText;
        auto Unpaired = [&](const std::string& Code) { throw EReadError(FLine, Format(SUnpairedSurrogate, {Code})); };
        for (;;) {
            if (Peek(0) == '\'') {
                if (High) Unpaired(HighText);
                for (++FPos;; ++FPos) {
                    if (FPos >= FS.size() || FS[FPos] == '\n' || FS[FPos] == '\r')
                        throw EReadError(FLine, SUnterminatedString);
                    if (FS[FPos] == '\'') {
                        if (Peek(1) != '\'') break;
                        ++FPos;
                    }
                    T.Text += FS[FPos];
                }
                ++FPos;
            } else if (Peek(0) == '#') {
                const size_t Start = FPos++;
                uint64_t V = 0;
                bool Any = false;
                if (Peek(0) == '$') {
                    for (++FPos; HexDigit(Peek(0)) >= 0; ++FPos, Any = true)
                        if (V <= 0x10FFFF) V = V << 4 | uint64_t(HexDigit(Peek(0)));
                } else {
                    for (; IsDigit(Peek(0)); ++FPos, Any = true)
                        if (V <= 0x10FFFF) V = V * 10 + uint64_t(Peek(0) - '0');
                }
                const std::string Code = FS.substr(Start, FPos - Start);
                if (!Any || V > 0x10FFFF) throw EReadError(FLine, Format(SInvalidCharCode, {Code}));
                if (V >= 0xD800 && V <= 0xDBFF) {
                    if (High) Unpaired(HighText);
                    High = uint32_t(V);
                    HighText = Code;
                    continue;
                }
                if (V >= 0xDC00 && V <= 0xDFFF) {
                    if (!High) Unpaired(Code);
                    AppendUtf8(T.Text, 0x10000 + ((High - 0xD800) << 10) + (uint32_t(V) - 0xDC00));
                    High = 0;
                    continue;
                }
                if (High) Unpaired(HighText);
                AppendUtf8(T.Text, V < 256 ? Cp1252ToCodePoint(uint8_t(V)) : uint32_t(V));
            } else if (!JoinFollows()) {
                break;
            }
        }
        if (High) Unpaired(HighText);
    }

    // A "+" and another part of a string: both taken. Otherwise nothing is.
    bool JoinFollows() {
        const size_t Pos = FPos;
        const int Line = FLine;
        SkipSpace();
        if (Peek(0) == '+') {
            ++FPos;
            SkipSpace();
            if (Peek(0) == '\'' || Peek(0) == '#') return true;
        }
        FPos = Pos;
        FLine = Line;
        return false;
    }

    void Binary(TToken& T) {
        T.Kind = TTok::Binary;
        int Half = -1;
        for (++FPos;; ++FPos) {
            SkipSpace();
            if (FPos >= FS.size()) throw EReadError(FLine, Format(SExpected, {"'}'", "end of file"}));
            if (FS[FPos] == '}') break;
            const int D = HexDigit(FS[FPos]);
            if (D < 0) throw EReadError(FLine, Format(SExpected, {"Hex digit", Found()}));
            if (Half < 0) {
                Half = D;
            } else {
                T.Text += char(Half << 4 | D);
                Half = -1;
            }
        }
        ++FPos;
        if (Half >= 0) throw EReadError(FLine, SOddHexDigits);
    }

    std::string Found() const {
        if (FPos >= FS.size()) return "end of file";
        const size_t N = uint8_t(FS[FPos]) < 0x80 ? 1 : std::max<size_t>(1, Utf8SequenceAt(FS, FPos));
        return "'" + FS.substr(FPos, N) + "'";
    }

    std::string FS;
    size_t FPos = 0;
    int FLine = 1;
};

// ---- parser ----
std::string Describe(const TToken& T) {
    switch (T.Kind) {
        case TTok::Eof: return "end of file";
        case TTok::String: return "string";
        case TTok::Binary: return "binary data";
        default: return "'" + T.Text + "'";
    }
}

// The value as a message shows it.
std::string Describe(const TValueNode& V) {
    switch (V.Kind) {
        case TValueKind::Set: {
            std::string S = "[";
            for (size_t I = 0; I < V.Names.size(); ++I) S += (I ? ", " : "") + V.Names[I];
            return S + "]";
        }
        case TValueKind::String: {
            std::string S = QuoteString(V.Text.substr(0, 40), "", {}, true);
            for (char& C : S)
                if (C == '\n') C = ' ';
            return S;
        }
        case TValueKind::List: return "(...)";
        case TValueKind::Collection: return "<...>";
        case TValueKind::Binary: return "{...}";
        case TValueKind::Float: return V.Suffix ? V.Text + V.Suffix : V.Text;
        default: return V.Text;
    }
}

class TParser {
public:
    explicit TParser(const std::string& Text) : FLexer(DecodeFormText(Text)) { Advance(); }

    TObjectNode ParseFile() {
        TObjectNode Root = ParseObject(1);
        if (FTok.Kind != TTok::Eof) Fail("End of file", FTok);
        return Root;
    }

private:
    void Advance() { FTok = FLexer.Next(); }
    bool IsKeyword(const char* K) const { return FTok.Kind == TTok::Ident && SameText(FTok.Text, K); }
    bool IsHeader() const { return IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline"); }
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
        if (!IsHeader()) Fail("'object'", FTok);
        if (Depth > MaxObjectNesting) throw EReadError(FTok.Line, Format(STooDeep, {IntToStr(MaxObjectNesting)}));
        N.Header = IsKeyword("inherited") ? THeader::Inherited : IsKeyword("inline") ? THeader::Inline : THeader::Object;
        Advance();
        N.ClassName = TakeIdent("Identifier");
        if (IsSymbol(':')) {
            Advance();
            N.Name = std::move(N.ClassName);
            N.ClassName = TakeIdent("Class name");
        }
        if (IsSymbol('[')) {
            Advance();
            if (FTok.Kind != TTok::Integer || FTok.Negative || FTok.Hex || FTok.Magnitude > INT32_MAX)
                Fail("Creation order", FTok);
            N.ChildPos = int64_t(FTok.Magnitude);
            Advance();
            TakeSymbol(']');
        }
        while (FTok.Kind == TTok::Ident && !IsHeader() && !IsKeyword("end")) N.Props.push_back(ParseProperty(Depth));
        while (IsHeader()) N.Children.push_back(ParseObject(Depth + 1));
        if (!IsKeyword("end")) Fail("'end'", FTok);
        Advance();
        return N;
    }

    TPropNode ParseProperty(int Depth) {
        TPropNode P;
        P.Line = FTok.Line;
        P.Name = TakeIdent("Property name");
        while (IsSymbol('.')) {
            Advance();
            P.Name += "." + TakeIdent("Property name");
        }
        TakeSymbol('=');
        P.Value = ParseValue(Depth);
        return P;
    }

    // Depth counts objects, lists and collections around the value.
    TValueNode ParseValue(int Depth) {
        TValueNode V;
        V.Line = FTok.Line;
        V.Text = FTok.Text;
        V.Magnitude = FTok.Magnitude;
        V.Negative = FTok.Negative;
        V.Hex = FTok.Hex;
        V.Suffix = FTok.Suffix;
        switch (FTok.Kind) {
            case TTok::Integer: V.Kind = TValueKind::Integer; Advance(); return V;
            case TTok::Float: V.Kind = TValueKind::Float; Advance(); return V;
            case TTok::Binary: V.Kind = TValueKind::Binary; Advance(); return V;
            case TTok::Ident:
                V.Kind = TValueKind::Ident;
                Advance();
                while (IsSymbol('.')) {
                    Advance();
                    V.Text += "." + TakeIdent("Identifier");
                }
                return V;
            case TTok::String:
                V.Kind = TValueKind::String;
                Advance();
                // A "+" the tokenizer did not join to the string has no string after it.
                if (IsSymbol('+')) {
                    Advance();
                    Fail("String", FTok);
                }
                return V;
            default: break;
        }
        V.Text.clear();
        if (IsSymbol('[')) {
            V.Kind = TValueKind::Set;
            Advance();
            if (!IsSymbol(']')) {
                V.Names.push_back(TakeIdent("Set element"));
                while (IsSymbol(',')) {
                    Advance();
                    V.Names.push_back(TakeIdent("Set element"));
                }
            }
            TakeSymbol(']');
            return V;
        }
        if (!IsSymbol('(') && !IsSymbol('<')) Fail("Value", FTok);
        if (Depth >= MaxObjectNesting) throw EReadError(FTok.Line, Format(SValuesTooDeep, {IntToStr(MaxObjectNesting)}));
        if (IsSymbol('(')) {
            V.Kind = TValueKind::List;
            Advance();
            while (!IsSymbol(')')) V.Values.push_back(ParseValue(Depth + 1));
            Advance();
            return V;
        }
        V.Kind = TValueKind::Collection;
        Advance();
        while (!IsSymbol('>')) {
            if (!IsKeyword("item")) Fail("'item'", FTok);
            TItemNode Item;
            Item.Line = FTok.Line;
            Advance();
            while (FTok.Kind == TTok::Ident && !IsKeyword("end")) Item.Props.push_back(ParseProperty(Depth + 1));
            if (!IsKeyword("end")) Fail("'end'", FTok);
            Advance();
            V.Items.push_back(std::move(Item));
        }
        Advance();
        return V;
    }

    TLexer FLexer;
    TToken FTok;
};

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
            ReadObject(N, FRoot, dynamic_cast<TWinControl*>(FRoot), FRoot);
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

    // Applies one property to Obj, as a reading would (for converting).
    void Probe(TPersistent* Obj, const TPropNode& P) { SetProperty(Obj, P, FRoot); }

private:
    struct TFixup {
        TPersistent* Instance;
        const TPropInfo* Prop;
        std::string PropName, Target;
        int Line;
        TComponent* Scope;
    };

    // The error goes to OnError; unless it handles it, it ends the read.
    template <class E>
    void Report(const E& Error) {
        if (Cancelled(FOnError, FReader, Error)) throw Error;
    }
    template <class F>
    void Guarded(int Line, TReadErrorKind Kind, F&& Fn) {
        try {
            AtLine(Line, Kind, Fn);
        } catch (const EReadError& E) {
            if (Cancelled(FOnError, FReader, E)) throw;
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
        for (const TPropNode& P : N.Props) Guarded(P.Line, reInvalidValue, [&] { SetProperty(C, P, Scope); });
        for (const TObjectNode& Child : N.Children) CreateChild(Child, C, Parent, Scope);
    }

    // Whether an object of an unknown class stands for a control: it has a size, or holds others.
    static bool LooksLikeControl(const TObjectNode& N) {
        if (!N.Children.empty()) return true;
        for (const TPropNode& P : N.Props)
            if (SameText(P.Name, "Width") || SameText(P.Name, "Height")) return true;
        return false;
    }

    // A control inside the object of a component that holds no controls (a non-visual one, a
    // control without a window) goes to the windowed control around that, as the writer puts
    // it back: a reload then reads what was written. A component that is no control goes to the
    // component whose object holds it (Container), when that one takes it (a menu its items).
    void CreateChild(const TObjectNode& N, TComponent* Container, TWinControl* Parent, TComponent* Owner) {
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

    void SetProperty(TPersistent* Obj, const TPropNode& P, TComponent* Scope) {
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
            auto* C = dynamic_cast<TComponent*>(Obj);
            if (C && !IsControl(C) && Start == 0 && (SameText(Last, "Left") || SameText(Last, "Top")))
                return SetDesignPosition(C, P, SameText(Last, "Top"));
            throw Unknown(P);
        }
        const TTypeInfo* T = Info->PropType();
        if (T->Kind == tkClass && !T->IsComponent) {
            auto* Coll = dynamic_cast<TCollection*>(Info->GetObject(Obj));
            if (!Coll || V.Kind != TValueKind::Collection) Invalid(P, Describe(V));
            Coll->Clear();
            for (const TItemNode& Item : V.Items) {
                TCollectionItem* I = nullptr;
                AtLine(Item.Line, reInvalidValue, [&] { I = Coll->Add(); });
                for (const TPropNode& IP : Item.Props)
                    Guarded(IP.Line, reInvalidValue, [&] { SetProperty(I, IP, Scope); });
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

    // A component that is no control keeps the designer's position in its design info.
    static void SetDesignPosition(TComponent* C, const TPropNode& P, bool Top) {
        int64_t X = 0;
        if (P.Value.Kind != TValueKind::Integer) Invalid(P, Describe(P.Value));
        if (!IntegerOf(P.Value, TypeInfo<int16_t>(), X) || X < INT16_MIN || X > INT16_MAX) OutOfRange(P, P.Value.Text);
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

    void ResolveFixups() {
        for (const TFixup& F : FFixups) {
            Guarded(F.Line, reInvalidValue, [&] {
                TComponent* Target = ResolveReference(F.Target, F.Scope, FRoot);
                if (!Target)
                    throw EReadError(F.Line, Format(SComponentNotFound, {F.Target}), reUnresolvedReference);
                if (!F.Prop->SetObject(F.Instance, Target))
                    throw EReadError(F.Line, Format(SInvalidPropertyValue, {F.Target, F.PropName}), reInvalidValue);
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
    size_t FLoadedUpTo = 0;
};

TComponent* CreateRoot(const TObjectNode& Tree, TComponent* Owner, const TMethodTable* Methods, TReader* Reader) {
    const TComponentClass* Class = GetClass(Tree.ClassName);
    if (!Class) throw EClassNotFound(Tree.Line, Format(SClassNotFound, {Tree.ClassName}));
    TComponent* Root = nullptr;
    AtLine(Tree.Line, reOther, [&] { Root = Class->Create(Owner); });
    std::unique_ptr<TComponent> Guard(Root);
    TTextReader(Root, Methods, true, Reader).Read(Tree);
    return Guard.release();
}

}  // namespace

// ---- the reader's entry points ----
std::string WriteComponentText(TComponent* Root) {
    if (!Root) return {};
    std::string Out;
    FormatObject(TTreeWriter(Root).Write(), 0, Out);
    return Out;
}

void ReadComponentText(const std::string& Text, TComponent* Root, const TMethodTable* Methods) {
    TReader(Methods).ReadComponent(Text, Root);
}

TComponent* CreateComponentFromText(const std::string& Text, TComponent* Owner, const TMethodTable* Methods) {
    return TReader(Methods).CreateComponent(Text, Owner);
}

void TReader::ReadComponent(const std::string& Text, TComponent* Root) {
    if (!Root) throw EReadError(1, "No root component to read into");
    const TObjectNode Tree = TParser(Text).ParseFile();
    TTextReader(Root, FMethods, false, this).Read(Tree);
}

TComponent* TReader::CreateComponent(const std::string& Text, TComponent* Owner) {
    return CreateRoot(TParser(Text).ParseFile(), Owner, FMethods, this);
}

// ---- placeholders ----
TPlaceholderControl::TPlaceholderControl(TComponent* AOwner, std::string AClassName)
    : TCustomControl(AOwner), FOriginalClassName(std::move(AClassName)) {}

void TPlaceholderControl::Paint() {
    const Windows::TRect R = ClientRect();
    Canvas()->Brush()->SetColor(clSilver);
    Canvas()->FillRect(R);
    Canvas()->Brush()->SetColor(clGray);
    Canvas()->FrameRect(R);
    Canvas()->Brush()->SetColor(clSilver);
    Canvas()->Font()->SetColor(clBlack);
    Canvas()->TextRect({R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, 4, 2,
                       (Name().empty() ? "" : Name() + ": ") + FOriginalClassName);
}

// ---- converting ----
namespace {

struct TConverter {
    const std::vector<std::pair<std::string, std::string>>& Replace;
    TConvertResult& Result;
    TMethodTable Methods;

    void Convert(TObjectNode& N) {
        for (const auto& [From, To] : Replace)
            if (SameText(N.ClassName, From)) {
                ConvertObject(N, To);
                break;
            }
        for (TObjectNode& C : N.Children) Convert(C);
    }

    // Each property is tried alone on a new object of the class; a reference is kept when its
    // property takes components (the component it names is not there in the trial).
    void ConvertObject(TObjectNode& N, const std::string& To) {
        const TComponentClass* Class = GetClass(To);
        if (!Class) throw EClassNotFound(N.Line, Format(SClassNotFound, {To}));
        N.ClassName = Class->Name;
        ++Result.Replaced;
        std::vector<TPropNode> Kept;
        for (TPropNode& P : N.Props) {
            TComponent Scratch(nullptr);
            TComponent* Trial = Class->Create(&Scratch);
            std::string Reason;
            try {
                TTextReader Reader(&Scratch, &Methods, true);
                Reader.Probe(Trial, P);
            } catch (const EReadError& E) {
                Reason = E.Reason();
            } catch (const Exception& E) {
                Reason = E.Message();
            }
            if (Reason.empty()) {
                Kept.push_back(std::move(P));
                continue;
            }
            std::string Value;
            FormatValue(P.Value, 0, P.Name, Value);
            if (const size_t Nl = Value.find('\n'); Nl != std::string::npos) Value = Value.substr(0, Nl) + " ...";
            Result.Dropped.push_back("Line " + IntToStr(P.Line) + ": " + (N.Name.empty() ? N.ClassName : N.Name) + ": " +
                                     P.Name + " = " + Value + " dropped: " + Reason);
        }
        N.Props = std::move(Kept);
    }
};

}  // namespace

TConvertResult ConvertFormText(const std::string& Text, const std::vector<std::pair<std::string, std::string>>& Replace) {
    TObjectNode Tree = TParser(Text).ParseFile();
    TConvertResult Result;
    TConverter C{Replace, Result, {}};
    C.Methods.AcceptUnknown = true;
    C.Convert(Tree);
    FormatObject(Tree, 0, Result.Text);
    return Result;
}

}  // namespace Vcl
