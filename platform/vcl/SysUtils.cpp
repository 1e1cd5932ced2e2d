#include "platform/vcl/SysUtils.h"

namespace Vcl {

std::string Format(const char* Pattern, std::initializer_list<std::string> Args) {
    std::string Out;
    auto Arg = Args.begin();
    for (const char* P = Pattern; *P; ++P) {
        if (P[0] == '%' && (P[1] == 's' || P[1] == 'd')) {
            if (Arg != Args.end()) Out += *Arg++;
            ++P;
        } else if (P[0] == '%' && P[1] == '%') {
            Out += '%';
            ++P;
        } else {
            Out += *P;
        }
    }
    return Out;
}

std::string IntToStr(long long Value) { return std::to_string(Value); }

std::string UpperCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
    return R;
}

std::string LowerCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return R;
}

bool SameText(const std::string& A, const std::string& B) { return A.size() == B.size() && UpperCase(A) == UpperCase(B); }

bool IsValidIdent(const std::string& Ident) {
    auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
    if (Ident.empty() || !Alpha(Ident[0])) return false;
    for (char C : Ident)
        if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
    return true;
}

}  // namespace Vcl
