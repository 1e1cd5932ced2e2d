// Class-library stand-in: text form files.
//
// Sections: errors · writing · reading.
//
// A form file describes a root component, the components it owns and their published
// properties, in the text style of the platform's form files:
//
//   object Form1: TForm
//     Left = 192
//     Caption = 'it''s'#13#10'é'
//     Color = clBtnFace
//     Font.Style = [fsBold]
//     OnCreate = FormCreate
//     object Edit1: TOrvixEdit
//       Left = 8
//     end
//   end
//
// Values: integers (decimal, or $-hex), real numbers (1.5, -2.25E-3; a suffix s, c or d marks
// single, currency and date values), identifiers (enumeration values, colour and charset names,
// True/False, component names, handler names), quoted strings ('' for a quote, #nn for a
// character, parts joined by + across lines), sets in brackets, lists in parentheses
// (Lines.Strings = ('one' 'two')), collections in angle brackets (Panels = < item Width = 50 end >)
// and binary data as hex digits in braces. Besides "object", a header may say "inherited" (the
// component comes from the form this one derives from) or "inline" (a frame, which owns what it
// holds), and may end in a creation-order index: "object Edit1: TEdit [2]".
//
// Text: a file that is well-formed UTF-8 (or starts with the UTF-8 byte-order mark) is UTF-8; any
// other is in Windows-1252, the code page the host IDE wrote its forms in on the Western-European
// systems it ran on, so its bytes 128-255 become the characters that code page gives them. #128
// to #255 are characters of that code page too, #256 and above are code points (a UTF-16
// surrogate pair written as two codes makes one). Properties equal to their declared default are
// not written; a sub-object (Font) is written as its dotted sub-properties.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

// ---- errors ----
// What a read error is about, for a reader's OnError to decide what it may skip.
enum TReadErrorKind : uint8_t {
    reSyntax,                // the text is no form file; never handled
    reUnknownProperty,       // the class publishes no such property
    reInvalidValue,          // the value does not suit the property, or setting it failed
    reClassNotFound,         // the object's class is not registered
    reUnresolvedReference,   // a component reference names no component found
    reOther                  // anything else (a name already taken, Loaded failing)
};

// A form file that cannot be read. The message names the line: "Line 7: Property Foo does not exist".
class EReadError : public Exception {
public:
    EReadError(int ALine, const std::string& Msg, TReadErrorKind AKind = reSyntax)
        : Exception("Line " + IntToStr(ALine) + ": " + Msg), FLine(ALine), FKind(AKind), FReason(Msg) {}
    int Line() const { return FLine; }
    TReadErrorKind Kind() const { return FKind; }
    // The message without its line.
    const std::string& Reason() const { return FReason; }

private:
    int FLine;
    TReadErrorKind FKind;
    std::string FReason;
};

// Components that cannot be written as a form file: text that is not UTF-8, a float that is no number.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// An object header naming a class nobody registered ("Line 3: Class TFoo not found").
class EClassNotFound : public EReadError {
public:
    EClassNotFound(int ALine, const std::string& Msg) : EReadError(ALine, Msg, reClassNotFound) {}
};

inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SInvalidPropertyValue = "Invalid value %s for property %s";
inline constexpr const char* SPropertyOutOfRange = "Value %s out of range for property %s";
inline constexpr const char* SReadOnlyProperty = "Property %s is read-only";
inline constexpr const char* SMethodNotFound = "Method %s does not exist";
inline constexpr const char* SMethodMismatch = "Method %s does not match the type of event %s";
inline constexpr const char* SComponentNotFound = "Component %s does not exist";
inline constexpr const char* SUnterminatedString = "Unterminated string";
inline constexpr const char* SInvalidCharacter = "Invalid character #%d";
inline constexpr const char* SInvalidCharCode = "Invalid character code %s";
inline constexpr const char* SNumberTooLarge = "Number %s is too large";
inline constexpr const char* SExpected = "%s expected but %s found";
inline constexpr const char* STooDeep = "Objects nested deeper than %d levels";
inline constexpr const char* SValuesTooDeep = "Values nested deeper than %d levels";
inline constexpr const char* SUnpairedSurrogate = "Unpaired surrogate %s";
inline constexpr const char* SOddHexDigits = "Binary data with an odd number of hex digits";
inline constexpr const char* SInvalidUtf8 = "Invalid UTF-8 byte #%d";
inline constexpr const char* SNotUtf8 = "Property %s holds text that is not UTF-8";
inline constexpr const char* SNotANumber = "Property %s holds no finite number";
inline constexpr const char* SNoCodePoint = "Property %s holds no character (%d)";
inline constexpr const char* SAmbiguousReference = "No name reads back to the component %s: other components hide it";

// How deep objects may nest in a form file.
inline constexpr int MaxObjectNesting = 256;

// ---- writing ----
// Root, then the components it owns in creation order, each nested in the object of its parent
// control (a component without a parent control directly in the root, or in the object of the
// component a form file held it in: a menu's items); an inline component (a frame) holds the
// components it owns. A component is written under the class the file named where it stands in
// for one (FileClassName), and with what the file said of it beyond what it holds merged back in
// place (FilerProperties): what a tolerant read skipped, spellings kept. Raises EWriteError for
// what no form file can hold.
std::string WriteComponentText(TComponent* Root);

// ---- reading ----
// Reads a form file into Root: its name and properties, then the components the file lists,
// created by their registered class names with Root as owner and, for controls, the nearest
// enclosing windowed control as parent (a control inside the object of a non-visual component
// or of a control without a window belongs to the windowed control around that). Everything
// read is in csLoading and csReading until the whole file is read; then each component, Root
// first, gets Loaded. Events bind to the handlers in Methods by name.
// On an error (EReadError) the components created are freed again and Root is left out of
// loading; properties of Root set before the error keep their new values.
// What the file said beyond what the objects hold stays with them for the writer (see
// TFilerProperty): properties skipped, the spelling of the designer's positions (Left and Top of
// a component that is no control, 16 bits each, -32768 to 65535), and, for a placeholder or a
// Root of another class than the file names (a form's own class, a frame, a data module), the
// spelling of every property and the class name.
// "inherited" objects apply to the component of that name the owner already has (one is created
// when there is none); the components inside an "inline" object are owned by it, so two frames
// may hold components of the same name. A reference names a component of the same owner, of
// the root, or, as Module.Name, one of a module (form, data module) the root's owner holds.
void ReadComponentText(const std::string& Text, TComponent* Root, const TMethodTable* Methods = nullptr);
// The same with the root created by the class the file names, owned by Owner.
TComponent* CreateComponentFromText(const std::string& Text, TComponent* Owner = nullptr,
                                    const TMethodTable* Methods = nullptr);

// The reader with the class library's error hook. OnError hears of each error while the
// properties and objects are applied (syntax errors end the read before anything is made) and
// may mark it handled; then the reader goes on: an unknown or unsuitable property is skipped, an
// object of an unknown class becomes a placeholder of the same name and bounds, an unresolved
// reference stays unset. Unhandled, the error ends the read as in ReadComponentText.
class TReader : public TObject {
    VCL_CLASS(TReader)
public:
    using TReaderErrorEvent = std::function<void(TReader* Reader, const EReadError& Error, bool& Handled)>;
    explicit TReader(const TMethodTable* AMethods = nullptr) : FMethods(AMethods) {}
    const TReaderErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TReaderErrorEvent Value) { FOnError = std::move(Value); }
    void ReadComponent(const std::string& Text, TComponent* Root);
    TComponent* CreateComponent(const std::string& Text, TComponent* Owner = nullptr);

private:
    const TMethodTable* FMethods;
    TReaderErrorEvent FOnError;
};

// ---- placeholders ----
// What a tolerant read makes of an object whose class is unknown: a control (the object gave a
// size, or holds others) drawn as a grey box labelled with its name and class, or a component.
// Each takes what it can of the object's properties (its bounds, its design position) and keeps
// every one as the file spelled it; it is written back under the class the file named, with
// those properties as they were, in their order, unless it changed them since (moved, resized,
// scaled), and with what it holds in place.
class TPlaceholderControl : public TCustomControl {
    VCL_CLASS(TPlaceholderControl)
public:
    TPlaceholderControl(TComponent* AOwner, std::string AClassName);
    const std::string& OriginalClassName() const { return FileClassName(); }

protected:
    void Paint() override;
};

class TPlaceholderComponent : public TComponent {
    VCL_CLASS(TPlaceholderComponent)
public:
    TPlaceholderComponent(TComponent* AOwner, std::string AClassName);
    const std::string& OriginalClassName() const { return FileClassName(); }
};

// ---- converting ----
// Rewrites a form file with the objects of each class From made objects of its class To
// (case-insensitive names; To must be registered). An object keeps each property that an
// object of To takes with the same value, tried as a form file would read it (named, in a
// form, loading); the rest are dropped, each with a line in Dropped
// ("Line 7: Edit1: TextHint = 'Name' dropped: Property TextHint does not exist"). Everything
// else of the file is written back as it was read: each value as the file spelled it (a string
// of #nnnn codes stays so), the byte-order mark, the code page (Windows-1252 stays so, unless a
// new class name needs more; then UTF-8 with the mark) and CR LF line ends. Syntax errors raise
// EReadError.
struct TConvertResult {
    std::string Text;
    int Replaced = 0;
    std::vector<std::string> Dropped;
};
TConvertResult ConvertFormText(const std::string& Text, const std::vector<std::pair<std::string, std::string>>& Replace);

}  // namespace Vcl
