// Class-library stand-in: the general exception class and its descendants, and the string
// helpers of the run-time library.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>

namespace Vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Message texts of the run-time library.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";

// A Format pattern known when the program is built: text from outside (a form file, a database,
// a user) can only ever be an argument, never the pattern.
struct TFormatPattern {
    const char* Text;
    consteval TFormatPattern(const char* Pattern) : Text(Pattern) {}
};

// The run-time library's Format for %s and %d arguments only.
std::string Format(TFormatPattern Pattern, std::initializer_list<std::string> Args);

std::string IntToStr(long long Value);
// ASCII case only, as the run-time library's ANSI-free variants do.
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
bool SameText(const std::string& A, const std::string& B);
// Well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or
// code points above U+10FFFF.
bool IsValidUtf8(const std::string& S);
// A Pascal identifier: a letter or '_' first, then letters, digits and '_'.
bool IsValidIdent(const std::string& Ident);

}  // namespace Vcl

namespace Vcl {

// The run-time library's FormatFloat: sections "positive;negative;zero", digit placeholders '0'
// (always a digit) and '#' (a digit where significant), '.' the decimal point, ',' among the
// integer placeholders grouping thousands, "E+00"/"E-00" an exponent, text in quotes as it is.
// An empty pattern gives the general form of 15 significant digits.
std::string FormatFloat(const std::string& Format, double Value);

// A date and time as parts; FormatDateTime writes them by the run-time library's pattern letters:
// yy/yyyy, m/mm/mmm/mmmm (minutes after h), d/dd/ddd/dddd, h/hh, n/nn, s/ss, z/zzz, am/pm and a/p
// (a 12-hour clock), text in quotes as it is; '/' and ':' are the date and time separators.
struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
std::string FormatDateTime(const std::string& Format, const TDateTimeParts& Value);

}  // namespace Vcl
