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

}  // namespace Vcl
