// Unit QIVEdit_Reg: the design-time registration of the edit controls.
//
// Loading the package registers the two palette bitmaps as the resources TORVIXEDIT and
// TORVIXDBEDIT; the designer then calls Register (through the exported QIV_Register), which puts
// the controls on the palette page "QIVSoftware".
#pragma once

#include <cstdint>
#include <vector>

namespace QIVEdit_Reg {

inline constexpr const char* PalettePage = "QIVSoftware";

void Register();

// The palette bitmap of the plain control (false) or of the data-aware one (true): a 24 x 24,
// 24-bit, uncompressed device-independent bitmap, information header first, rows bottom-up.
std::vector<uint8_t> PaletteBitmap(bool DataAware);

}  // namespace QIVEdit_Reg

extern "C" void QIV_Register();
