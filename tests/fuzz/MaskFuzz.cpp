// The edit-mask parser and formatter under libFuzzer: an input is a mask, a newline, and a value.
// Any bytes must parse; the edit text of any value has one code point per mask position and is
// kept as it is when conformed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/vcl/MaskUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string In(reinterpret_cast<const char*>(Data), Size);
    const size_t Cut = In.find('\n');
    const std::string MaskText = In.substr(0, Cut);
    const std::string Value = Cut == std::string::npos ? std::string() : In.substr(Cut + 1);

    const Vcl::TEditMask Mask(MaskText);
    (void)Vcl::MaskGetMaskSave(MaskText);
    (void)Vcl::MaskGetMaskBlank(MaskText);
    const std::string Shown = Mask.Format(Value);
    if (Vcl::DecodeUtf8(Shown).size() != Mask.Count()) std::abort();
    if (Mask.Conform(Shown) != Shown) std::abort();
    if (Mask.Cells(Value).size() != Mask.Count()) std::abort();
    const int32_t Bad = Mask.FirstInvalid(Shown);
    if (Bad < -1 || Bad >= int32_t(Mask.Count())) std::abort();
    (void)Mask.Saved(Shown);
    (void)Mask.Saved(Value, false);
    (void)Vcl::FormatMaskText(MaskText, Value);
    return 0;
}
