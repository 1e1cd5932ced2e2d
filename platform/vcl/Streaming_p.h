// Text form files, inside: what the writer, the reader and the converter share. Only the
// Streaming sources include it.
//
// Sections: code pages · the tree · formatting the tree · the file · references · writer · reader.
//
// Streaming.cpp holds the code pages, the tree's text and the parser; Streaming_Write.cpp the
// writer; Streaming_Read.cpp the reader, its entry points and the placeholders;
// Streaming_Convert.cpp the converter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Streaming.h"

namespace Vcl::Streaming_p {

// ---- code pages ----
uint32_t Cp1252ToCodePoint(uint8_t B);
// The byte that stands for the code point in Windows-1252; false when there is none.
bool CodePointToCp1252(uint32_t C, uint8_t& B);
// The length of the well-formed UTF-8 sequence of two or more bytes at S[I] (0: none there).
size_t Utf8SequenceAt(std::string_view S, size_t I);
// The one code point S holds; false when it holds none or more.
bool SingleCodePoint(const std::string& S, uint32_t& C);

// ---- the tree ----
// Verbatim: a value kept as the file spelled it (Text, lines after the first indented for level 0).
enum class TValueKind { Integer, Float, Ident, String, Set, List, Collection, Binary, Verbatim };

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
    std::vector<std::string> Parts;   // String read from a file: its parts as spelled there, joined by +
    bool OnNextLine = false;          // String read from a file: it began on the line after the name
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

TValueNode IdentValue(std::string Text);
TValueNode StringValue(std::string Text);
TValueNode IntegerValue(int64_t X);
TValueNode VerbatimValue(std::string Text);

// ---- formatting the tree ----
std::string Pad(int Level);
// Printable ASCII and well-formed UTF-8 inside quotes, other ASCII controls as #nn, in parts of
// about 64 bytes joined by " +" and a new line at Indent. Bytes that are no UTF-8 come out as #nn
// when Lenient (messages), else raise EWriteError naming Prop.
std::string QuoteString(const std::string& S, const std::string& Indent, const std::string& Prop = {},
                        bool Lenient = false);
// Level: that of the line the value starts on. A string read from a file keeps its spelling.
void FormatValue(const TValueNode& V, int Level, const std::string& Prop, std::string& Out);
// The value as it stands after "Name = " at level 0: how spellings are compared and kept.
std::string ValueText(const TValueNode& V, const std::string& Prop);
void FormatObject(const TObjectNode& N, int Level, std::string& Out);
// The value as a message shows it.
std::string Describe(const TValueNode& V);

// ---- the file ----
// A parsed form file and how its text was written, so that a rewrite can keep that.
struct TFormFile {
    TObjectNode Root;
    bool Bom = false;     // began with the UTF-8 byte-order mark
    bool Cp1252 = false;  // was no UTF-8: Windows-1252
    bool Crlf = false;    // its first line ended in CR LF
};
// Raises EReadError for a syntax error; nothing else happens on one.
TFormFile ParseFormFile(const std::string& Text);
// Text (UTF-8, lines ended by LF) as File's text was written: the same line ends, the mark, the
// code page; characters Windows-1252 lacks keep the text in UTF-8, marked.
std::string EncodeLike(const TFormFile& File, const std::string& Text);

// ---- references ----
// A single name is looked for among the components of the scope, then of each owner above it up
// to the root, and as the root itself; each further name inside the one before. A first name
// found nowhere there is looked for among the modules (forms, data modules) the root's owner holds.
TComponent* ResolveReference(const std::string& Path, TComponent* Scope, TComponent* Root);

bool IsControl(const TComponent* C);
// Left and Top of a component that is no control: the designer's position, in its DesignInfo.
bool IsDesignPosition(const TPersistent* Obj, const std::string& Name);

// ---- writer ----
// The tree of a root and what it owns, and the writer's spelling of single values.
class TTreeWriter {
public:
    explicit TTreeWriter(TComponent* ARoot) : FRoot(ARoot) {}

    TObjectNode Write() { return WriteObject(FRoot, FRoot); }
    // The properties the writer finds for C by itself (declared order, defaults left out), before
    // what the file said of C beyond them is merged in.
    std::vector<TPropNode> OwnProperties(TComponent* C);
    // The value of Obj's property Name (dotted; Left and Top of a component that is no control
    // included) as the writer spells it, default or not, references as read from Holder's object.
    // Nothing when Obj has no such property or the value cannot be written.
    std::optional<std::string> CurrentText(TComponent* Holder, TPersistent* Obj, const std::string& Name);

private:
    TObjectNode WriteObject(TComponent* C, TComponent* Scope);
    TComponent* ContainerOf(TComponent* C, TComponent* Scope) const;
    static TComponent* ParentOf(TComponent* C, TComponent* Scope);
    void WriteProperties(TPersistent* Obj, const std::string& Prefix, int Depth, std::vector<TPropNode>& Out);
    std::vector<TPropNode> Merged(TComponent* Holder, TPersistent* Obj, std::vector<TPropNode> Own);
    bool Value(TPersistent* Obj, const TPropInfo* P, const TTypeInfo* T, const std::string& Name, int Depth,
               TValueNode& V);
    bool ReferencePath(TComponent* C, std::string& Path) const;
    void SetScope(TComponent* C);

    TComponent* FRoot;
    TComponent* FScope = nullptr;  // where the reader looks up the names the object holds
};

// ---- reader ----
// Applies a parsed file to Root, as TReader::ReadComponent does with the text.
void ReadTree(const TObjectNode& Tree, TComponent* Root, const TMethodTable* Methods, TReader* Reader);

}  // namespace Vcl::Streaming_p
