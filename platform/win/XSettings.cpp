// The desktop's settings as an XSETTINGS manager publishes them: reading the bytes of its
// _XSETTINGS_SETTINGS property, and what they say about the caret. The X display follows the
// manager (DisplayX11.cpp); this part only reads bytes, so it is tested without a server.
//
// The property: a byte order (0 LSBFirst, 1 MSBFirst), three unused bytes, a serial, a count, then
// that many records of a type (0 integer, 1 string, 2 colour), an unused byte, a 16-bit name
// length, the name padded to 4 bytes, a last-change serial, and the value: an INT32; a CARD32
// length and the string padded to 4; or four CARD16 channels.
#include <cstdint>
#include <map>
#include <string>

#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

class TSettingsReader {
public:
    TSettingsReader(const uint8_t* Data, size_t Size, bool Msb) : P(Data), Size(Size), Msb(Msb) {}
    bool Has(uint64_t N) const { return N <= Size - Pos; }
    void Skip(uint64_t N) { Pos += size_t(N); }
    uint32_t Card(int Bytes) {
        uint32_t V = 0;
        for (int I = 0; I < Bytes; ++I) {
            const uint32_t B = P[Pos + size_t(I)];
            V |= Msb ? B << (8 * (Bytes - 1 - I)) : B << (8 * I);
        }
        Pos += size_t(Bytes);
        return V;
    }
    std::string Bytes(size_t N) {
        std::string S(reinterpret_cast<const char*>(P + Pos), N);
        Pos += N;
        return S;
    }

private:
    const uint8_t* P;
    size_t Size;
    size_t Pos = 0;
    bool Msb;
};

uint64_t Padded(uint64_t N) { return (N + 3) & ~uint64_t(3); }

// GTK takes a cursor blink cycle of no less than this.
constexpr int32_t ShortestBlinkCycle = 100;

}  // namespace

bool ParseXSettings(const uint8_t* Data, size_t Size, std::map<std::string, int32_t>& Integers) {
    Integers.clear();
    if (!Data || Size < 12 || Data[0] > 1) return false;
    TSettingsReader R(Data, Size, Data[0] == 1);
    R.Skip(8);  // byte order, unused, serial
    const uint32_t Count = R.Card(4);
    std::map<std::string, int32_t> Found;
    for (uint32_t K = 0; K < Count; ++K) {
        if (!R.Has(4)) return false;
        const uint32_t Type = R.Card(1);
        R.Skip(1);
        const uint32_t NameLength = R.Card(2);
        if (!R.Has(Padded(NameLength) + 4)) return false;
        std::string Name = R.Bytes(NameLength);
        R.Skip(Padded(NameLength) - NameLength + 4);  // the padding, the last-change serial
        switch (Type) {
            case 0:
                if (!R.Has(4)) return false;
                Found[std::move(Name)] = int32_t(R.Card(4));
                break;
            case 1: {
                if (!R.Has(4)) return false;
                const uint32_t Length = R.Card(4);
                if (!R.Has(Padded(Length))) return false;
                R.Skip(Padded(Length));
                break;
            }
            case 2:
                if (!R.Has(8)) return false;
                R.Skip(8);
                break;
            default: return false;
        }
    }
    Integers = std::move(Found);
    return true;
}

UINT CaretBlinkTimeFromXSettings(const std::map<std::string, int32_t>& Integers) {
    if (const auto It = Integers.find("Net/CursorBlink"); It != Integers.end() && It->second == 0) return INFINITE;
    const auto It = Integers.find("Net/CursorBlinkTime");
    if (It == Integers.end() || It->second < ShortestBlinkCycle) return 0;
    // A whole cycle there; here the time the caret shows, and then hides.
    return UINT(It->second) / 2;
}

}  // namespace Windows::detail
