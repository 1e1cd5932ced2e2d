// Text form files: the text's code page, the tree of a form file and its text, the tokenizer and
// the parser. The writer, the reader and the converter are in Streaming_Write.cpp,
// Streaming_Read.cpp and Streaming_Convert.cpp.
//
// Sections: code pages · the tree · formatting the tree · references · tokenizer · parser · the file.
//
// Reading happens in two steps: the whole file is parsed into a tree first (so a syntax error
// creates nothing), then the tree is applied. Writing makes the same tree from the components and
// formats it, so both directions share one text format.
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Streaming_p.h"
#include "platform/win/Utf8.h"

namespace Vcl::Streaming_p {

using Windows::AppendUtf8;

namespace {

// ---- code pages ----
// Windows-1252 at 0x80-0x9F; the rest of 0x80-0xFF is Latin-1. The five bytes the code page
// leaves undefined map to the C1 controls of the same value, as the platform's conversion does.
constexpr uint16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

uint32_t Cp1252ToCodePoint(uint8_t B) { return B >= 0x80 && B < 0xA0 ? Cp1252High[B - 0x80] : B; }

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

namespace {

uint32_t DecodeUtf8(std::string_view S, size_t I, size_t N) {
    const auto B = [&](size_t K) { return uint32_t(uint8_t(S[I + K])); };
    if (N == 1) return B(0);
    if (N == 2) return (B(0) & 0x1F) << 6 | (B(1) & 0x3F);
    if (N == 3) return (B(0) & 0x0F) << 12 | (B(1) & 0x3F) << 6 | (B(2) & 0x3F);
    return (B(0) & 0x07) << 18 | (B(1) & 0x3F) << 12 | (B(2) & 0x3F) << 6 | (B(3) & 0x3F);
}

}  // namespace

bool SingleCodePoint(const std::string& S, uint32_t& C) {
    if (S.empty()) return false;
    const size_t N = uint8_t(S[0]) < 0x80 ? 1 : Utf8SequenceAt(S, 0);
    if (N == 0 || N != S.size()) return false;
    C = DecodeUtf8(S, 0, N);
    return true;
}

namespace {

constexpr const char* Bom = "\xEF\xBB\xBF";

// The file's text as UTF-8: as it is when it is UTF-8, else converted from Windows-1252; how it
// was written goes to File.
std::string DecodeFormText(const std::string& Raw, TFormFile& File) {
    const size_t Nl = Raw.find('\n');
    File.Crlf = Nl != std::string::npos && Nl > 0 && Raw[Nl - 1] == '\r';
    if (Raw.compare(0, 3, Bom) == 0) {
        File.Bom = true;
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
    File.Cp1252 = true;
    std::string Out;
    Out.reserve(Raw.size() + Raw.size() / 4);
    for (char C : Raw) AppendUtf8(Out, Cp1252ToCodePoint(uint8_t(C)));
    return Out;
}

}  // namespace

// ---- the tree ----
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

TValueNode VerbatimValue(std::string Text) {
    TValueNode V;
    V.Kind = TValueKind::Verbatim;
    V.Text = std::move(Text);
    return V;
}

// ---- formatting the tree ----
std::string Pad(int Level) { return std::string(size_t(Level) * 2, ' '); }

// C1 controls go inside quotes too: #128-#159 would read as Windows-1252 characters.
std::string QuoteString(const std::string& S, const std::string& Indent, const std::string& Prop, bool Lenient) {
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

static void FormatProps(const std::vector<TPropNode>& Props, int Level, std::string& Out);

void FormatValue(const TValueNode& V, int Level, const std::string& Prop, std::string& Out) {
    switch (V.Kind) {
        case TValueKind::Integer:
        case TValueKind::Ident: Out += V.Text; return;
        case TValueKind::Float:
            Out += V.Text;
            if (V.Suffix) Out += V.Suffix;
            return;
        case TValueKind::String:
            if (V.Parts.empty()) {
                Out += QuoteString(V.Text, Pad(Level + 1), Prop);
                return;
            }
            if (V.OnNextLine) Out += "\n" + Pad(Level + 1);
            for (size_t I = 0; I < V.Parts.size(); ++I) Out += (I ? " +\n" + Pad(Level + 1) : "") + V.Parts[I];
            return;
        case TValueKind::Verbatim:
            for (char C : V.Text) {
                Out += C;
                if (C == '\n') Out += Pad(Level);
            }
            return;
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

std::string ValueText(const TValueNode& V, const std::string& Prop) {
    std::string Out;
    FormatValue(V, 0, Prop, Out);
    return Out;
}

static void FormatProps(const std::vector<TPropNode>& Props, int Level, std::string& Out) {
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

// ---- references ----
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

bool IsControl(const TComponent* C) { return dynamic_cast<const TControl*>(C) != nullptr; }

bool IsDesignPosition(const TPersistent* Obj, const std::string& Name) {
    auto* C = dynamic_cast<const TComponent*>(Obj);
    return C && !IsControl(C) && (SameText(Name, "Left") || SameText(Name, "Top"));
}

namespace {

// ---- tokenizer ----
enum class TTok { Eof, Ident, Integer, Float, String, Binary, Symbol };

struct TToken {
    TTok Kind = TTok::Eof;
    std::string Text;  // identifier, string contents, binary bytes, symbol, or the number as written
    uint64_t Magnitude = 0;
    bool Negative = false, Hex = false;
    char Suffix = 0;
    std::vector<std::string> Parts;  // a string's parts as spelled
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
        size_t PartStart = FPos;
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
            } else {
                T.Parts.push_back(FS.substr(PartStart, FPos - PartStart));
                if (!JoinFollows()) break;
                PartStart = FPos;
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

class TParser {
public:
    explicit TParser(std::string Text) : FLexer(std::move(Text)) { Advance(); }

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
        P.Value.OnNextLine = P.Value.Kind == TValueKind::String && P.Value.Line > P.Line;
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
        V.Parts = std::move(FTok.Parts);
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

}  // namespace

// ---- the file ----
TFormFile ParseFormFile(const std::string& Text) {
    TFormFile File;
    TParser Parser(DecodeFormText(Text, File));
    File.Root = Parser.ParseFile();
    return File;
}

std::string EncodeLike(const TFormFile& File, const std::string& Text) {
    std::string Out;
    bool Utf8 = !File.Cp1252;
    if (File.Cp1252) {
        Out.reserve(Text.size());
        for (size_t I = 0; I < Text.size() && !Utf8;) {
            const size_t N = uint8_t(Text[I]) < 0x80 ? 1 : Utf8SequenceAt(Text, I);
            uint8_t B = 0;
            if (N == 0 || !CodePointToCp1252(DecodeUtf8(Text, I, N), B)) Utf8 = true;
            Out += char(B);
            I += N ? N : 1;
        }
    }
    if (Utf8) Out = Text;
    // UTF-8 in place of the code page is marked, so that it reads as UTF-8 whatever it holds.
    if (File.Bom || (File.Cp1252 && Utf8)) Out.insert(0, Bom);
    if (!File.Crlf) return Out;
    std::string Crlf;
    Crlf.reserve(Out.size() + Out.size() / 16);
    for (char C : Out) {
        if (C == '\n') Crlf += '\r';
        Crlf += C;
    }
    return Crlf;
}

}  // namespace Vcl::Streaming_p
