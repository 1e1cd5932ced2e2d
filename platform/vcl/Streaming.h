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
// Values: integers (decimal, or $-hex), identifiers (enumeration values, colour and charset
// names, True/False, component names, handler names), quoted strings ('' for a quote, #nn for
// a byte, parts joined by + across lines), sets in brackets. Properties equal to their declared
// default are not written; a sub-object (Font) is written as its dotted sub-properties.
#pragma once

#include <string>

#include "platform/vcl/Classes.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

// ---- errors ----
// A form file that cannot be read. The message names the line: "Line 7: Property Foo does not exist".
class EReadError : public Exception {
public:
    EReadError(int ALine, const std::string& Msg) : Exception("Line " + IntToStr(ALine) + ": " + Msg), FLine(ALine) {}
    int Line() const { return FLine; }

private:
    int FLine;
};

// An object header naming a class nobody registered ("Line 3: Class TFoo not found").
class EClassNotFound : public EReadError {
public:
    using EReadError::EReadError;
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

// How deep objects may nest in a form file.
inline constexpr int MaxObjectNesting = 256;

// ---- writing ----
// Root, then the components it owns in creation order, each nested in the object of its parent
// control (a component without a parent control directly in the root).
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
void ReadComponentText(const std::string& Text, TComponent* Root, const TMethodTable* Methods = nullptr);
// The same with the root created by the class the file names, owned by Owner.
TComponent* CreateComponentFromText(const std::string& Text, TComponent* Owner = nullptr,
                                    const TMethodTable* Methods = nullptr);

}  // namespace Vcl
