// The form's dialog characters: accelerators of captions.
#include "platform/vcl/Forms.h"
#include "platform/win/Utf8.h"

namespace Vcl {

namespace {
uint32_t FoldCase(uint32_t C) { return C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C; }
}  // namespace

// Only the first single '&' marks the accelerator.
bool IsAccel(uint32_t VK, const std::string& Str) {
    for (size_t I = 0; I + 1 < Str.size(); ++I) {
        if (Str[I] != '&') continue;
        if (Str[I + 1] == '&') {
            ++I;
            continue;
        }
        const int N = Windows::Utf8SequenceLength(Str.data() + I + 1, Str.size() - I - 1);
        if (N <= 0) return false;
        std::string Want, Got = Str.substr(I + 1, size_t(N));
        Windows::AppendUtf8(Want, FoldCase(VK));
        if (N == 1) Got[0] = char(FoldCase(uint8_t(Got[0])));
        return Got == Want;
    }
    return false;
}

}  // namespace Vcl
