/*
 * Gives the library its string helpers: filling patterns, folding case, and checking UTF-8 and
 * identifiers. The functions share no state and leave their arguments untouched, so they can be
 * called in any order. Case folding changes ASCII letters alone and passes bytes from 128 up
 * through, which keeps UTF-8 text intact; SameText compares by that same folding.
 */
#include "platform/vcl/SysUtils.h"

namespace Vcl {

std::string Format(TFormatPattern Pattern, std::initializer_list<std::string> Args) {
    std::string Out;
    auto Arg = Args.begin();
    for (const char* P = Pattern.Text; *P; ++P) {
        if (P[0] == '%' && (P[1] == 's' || P[1] == 'd')) {
            // A placeholder with no argument left vanishes from the output, and surplus arguments
            // are ignored. %s and %d act alike, since each argument is already a string.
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

bool IsValidUtf8(const std::string& S) {
    const auto* P = reinterpret_cast<const unsigned char*>(S.data());
    const size_t N = S.size();
    for (size_t I = 0; I < N;) {
        const unsigned char C = P[I];
        if (C < 0x80) {
            ++I;
            continue;
        }
        size_t Need;
        unsigned char Lo = 0x80, Hi = 0xBF;  // the range of the second byte
        if (C >= 0xC2 && C <= 0xDF) {
            Need = 1;
        } else if (C >= 0xE0 && C <= 0xEF) {
            Need = 2;
            if (C == 0xE0) Lo = 0xA0;  // overlong
            if (C == 0xED) Hi = 0x9F;  // surrogates
        } else if (C >= 0xF0 && C <= 0xF4) {
            Need = 3;
            if (C == 0xF0) Lo = 0x90;  // overlong
            if (C == 0xF4) Hi = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // Need counts the bytes after the lead byte, so Need + 1 must be left: E2 82 at the end
        // gives N - I = 2 with Need = 2 and fails. The length test comes first because it guards
        // the read of P[I + 1].
        if (N - I <= Need || P[I + 1] < Lo || P[I + 1] > Hi) return false;
        for (size_t K = 2; K <= Need; ++K)
            if ((P[I + K] & 0xC0) != 0x80) return false;
        I += Need + 1;
    }
    return true;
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
