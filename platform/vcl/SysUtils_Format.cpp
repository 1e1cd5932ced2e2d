// The run-time library's number and date patterns: FormatFloat and FormatDateTime.
#include "platform/vcl/SysUtils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vcl {

namespace {

// The pattern's sections, split at ';' outside quoted text.
std::vector<std::string> Sections(const std::string& Format) {
    std::vector<std::string> R(1);
    char Quote = 0;
    for (char C : Format) {
        if (Quote) {
            if (C == Quote) Quote = 0;
        } else if (C == '"' || C == '\'') {
            Quote = C;
        } else if (C == ';') {
            R.emplace_back();
            continue;
        }
        R.back() += C;
    }
    return R;
}

// One section read: the literal text around the number and the shape of the number.
struct TNumberPattern {
    std::string Prefix, Suffix;
    int IntZeros = 0, IntDigits = 0;  // '0's, and all placeholders, before the point
    int DecZeros = 0, DecDigits = 0;  // the same after it
    bool Grouped = false, Placeholders = false;
    int ExpDigits = -1;  // -1: no exponent
    bool ExpPlus = false;
};

TNumberPattern ReadPattern(const std::string& S) {
    TNumberPattern P;
    bool Point = false;
    for (size_t I = 0; I < S.size(); ++I) {
        const char C = S[I];
        std::string& Literal = P.Placeholders ? P.Suffix : P.Prefix;
        if (C == '"' || C == '\'') {
            const size_t End = S.find(C, I + 1);
            Literal += S.substr(I + 1, (End == std::string::npos ? S.size() : End) - I - 1);
            I = End == std::string::npos ? S.size() : End;
        } else if ((C == 'E' || C == 'e') && P.Placeholders && P.ExpDigits < 0 && I + 1 < S.size() &&
                   (S[I + 1] == '+' || S[I + 1] == '-')) {
            P.ExpPlus = S[I + 1] == '+';
            P.ExpDigits = 0;
            for (I += 2; I < S.size() && S[I] == '0'; ++I) ++P.ExpDigits;
            --I;
        } else if ((C == '0' || C == '#') && P.ExpDigits < 0) {
            P.Placeholders = true;
            P.Suffix.clear();  // text between placeholders is no suffix
            (Point ? P.DecDigits : P.IntDigits)++;
            if (C == '0') (Point ? P.DecZeros : P.IntZeros)++;
        } else if (C == '.' && !Point && P.ExpDigits < 0) {
            Point = true;
            P.Placeholders = true;
            P.Suffix.clear();
        } else if (C == ',' && !Point && P.Placeholders && P.ExpDigits < 0) {
            P.Grouped = true;
        } else {
            Literal += C;
        }
    }
    return P;
}

std::string Group(const std::string& Digits) {
    std::string R;
    for (size_t I = 0; I < Digits.size(); ++I) {
        if (I && (Digits.size() - I) % 3 == 0) R += ',';
        R += Digits[I];
    }
    return R;
}

// printf's %e, %f or %g of one double at a precision, however long the result.
std::string Printed(char Conversion, int Precision, double V) {
    const auto Print = [&](char* Buf, size_t N) {
        switch (Conversion) {
            case 'e': return std::snprintf(Buf, N, "%.*e", Precision, V);
            case 'f': return std::snprintf(Buf, N, "%.*f", Precision, V);
            default: return std::snprintf(Buf, N, "%.*g", Precision, V);
        }
    };
    std::string R(size_t(Print(nullptr, 0)), '\0');
    Print(R.data(), R.size() + 1);
    return R;
}

// Abs formatted by P, without a sign.
std::string FormatNumber(const TNumberPattern& P, double Abs) {
    std::string Int, Frac, Exp;
    if (P.ExpDigits >= 0) {
        const std::string T = Printed('e', P.DecDigits, Abs);
        const size_t E = T.find('e');
        const int Power = std::atoi(T.c_str() + E + 1);
        const std::string M = T.substr(0, E);
        const size_t Dot = M.find('.');
        Int = M.substr(0, Dot);
        Frac = Dot == std::string::npos ? "" : M.substr(Dot + 1);
        std::string Digits = std::to_string(std::abs(Power));
        if (int(Digits.size()) < P.ExpDigits) Digits.insert(0, size_t(P.ExpDigits) - Digits.size(), '0');
        Exp = std::string("E") + (Power < 0 ? "-" : P.ExpPlus ? "+" : "") + Digits;
    } else {
        const std::string T = Printed('f', P.DecDigits, Abs);
        const size_t Dot = T.find('.');
        Int = T.substr(0, Dot);
        Frac = Dot == std::string::npos ? "" : T.substr(Dot + 1);
        if (Int == "0" && P.IntZeros == 0) Int.clear();
    }
    while (int(Frac.size()) > P.DecZeros && Frac.back() == '0') Frac.pop_back();
    if (int(Int.size()) < P.IntZeros) Int.insert(0, size_t(P.IntZeros) - Int.size(), '0');
    if (P.Grouped) Int = Group(Int);
    return Int + (Frac.empty() ? "" : "." + Frac) + Exp;
}

}  // namespace

std::string FormatFloat(const std::string& Format, double Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Format.empty()) return Printed('g', 15, Value);
    const std::vector<std::string> S = Sections(Format);
    std::string Section = S[0];
    bool Sign = Value < 0;
    if (Value < 0 && S.size() > 1 && !S[1].empty()) {
        Section = S[1];
        Sign = false;
    }
    const TNumberPattern First = ReadPattern(Section);
    std::string Number = First.Placeholders ? FormatNumber(First, std::fabs(Value)) : "";
    // What shows as no number at all takes the zero section.
    const bool Zero = Number.find_first_of("123456789") == std::string::npos;
    if (Zero && S.size() > 2 && !S[2].empty()) {
        const TNumberPattern P = ReadPattern(S[2]);
        return P.Prefix + (P.Placeholders ? FormatNumber(P, 0) : "") + P.Suffix;
    }
    return (Sign && !Zero ? "-" : "") + First.Prefix + Number + First.Suffix;
}

namespace {

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// 0 for Sunday, in the proleptic Gregorian calendar.
int DayOfWeek(int Y, int M, int D) {
    static const int T[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (M < 3) --Y;
    const int R = (Y + Y / 4 - Y / 100 + Y / 400 + T[(M + 11) % 12] + D) % 7;
    return R < 0 ? R + 7 : R;
}

std::string Pad(int V, int Width) {
    std::string S = std::to_string(V);
    if (int(S.size()) < Width) S.insert(0, size_t(Width) - S.size(), '0');
    return S;
}

bool StartsWithNoCase(const std::string& S, size_t At, const char* What) {
    for (size_t I = 0; What[I]; ++I)
        if (At + I >= S.size() || std::tolower(uint8_t(S[At + I])) != What[I]) return false;
    return true;
}

}  // namespace

std::string FormatDateTime(const std::string& Format, const TDateTimeParts& V) {
    // A 12-hour clock when the pattern asks for am/pm anywhere outside quotes.
    bool Clock12 = false;
    for (size_t I = 0; I < Format.size(); ++I) {
        if (Format[I] == '"' || Format[I] == '\'') {
            const size_t End = Format.find(Format[I], I + 1);
            if (End == std::string::npos) break;
            I = End;
        } else if (StartsWithNoCase(Format, I, "am/pm") || StartsWithNoCase(Format, I, "a/p")) {
            Clock12 = true;
        }
    }
    const int Hour12 = V.Hour % 12 == 0 ? 12 : V.Hour % 12;
    std::string R;
    bool AfterHour = false;
    for (size_t I = 0; I < Format.size();) {
        const char C = Format[I];
        const char L = char(std::tolower(uint8_t(C)));
        size_t Run = 1;
        while (I + Run < Format.size() && std::tolower(uint8_t(Format[I + Run])) == L) ++Run;
        if (C == '"' || C == '\'') {
            const size_t End = Format.find(C, I + 1);
            R += Format.substr(I + 1, (End == std::string::npos ? Format.size() : End) - I - 1);
            I = End == std::string::npos ? Format.size() : End + 1;
            continue;
        }
        if (StartsWithNoCase(Format, I, "am/pm")) {
            R += V.Hour < 12 ? "AM" : "PM";
            I += 5;
            continue;
        }
        if (StartsWithNoCase(Format, I, "a/p")) {
            R += V.Hour < 12 ? "A" : "P";
            I += 3;
            continue;
        }
        switch (L) {
            case 'y': R += Run <= 2 ? Pad(V.Year % 100, 2) : Pad(V.Year, 4); break;
            case 'm':
                if (AfterHour && Run <= 2)
                    R += Pad(V.Minute, int(Run));
                else if (Run <= 2)
                    R += Pad(V.Month, int(Run));
                else if (V.Month >= 1 && V.Month <= 12)
                    R += Run == 3 ? std::string(MonthNames[V.Month - 1]).substr(0, 3) : MonthNames[V.Month - 1];
                break;
            case 'd':
                if (Run <= 2) {
                    R += Pad(V.Day, int(Run));
                } else {
                    const char* Name = DayNames[DayOfWeek(V.Year, V.Month, V.Day)];
                    R += Run == 3 ? std::string(Name).substr(0, 3) : Name;
                }
                break;
            case 'h': R += Pad(Clock12 ? Hour12 : V.Hour, Run >= 2 ? 2 : 1); break;
            case 'n': R += Pad(V.Minute, Run >= 2 ? 2 : 1); break;
            case 's': R += Pad(V.Second, Run >= 2 ? 2 : 1); break;
            case 'z': R += Pad(V.MSec, Run >= 3 ? 3 : 1); break;
            default: R.append(Run, C); break;
        }
        if (L == 'h') AfterHour = true;
        else if (L != ':' && L != ' ' && !(L == 'm' && AfterHour)) AfterHour = false;
        I += Run;
    }
    return R;
}

}  // namespace Vcl
