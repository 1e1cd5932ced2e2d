// libFuzzer target: picture data from form files (Picture.Data, Glyph.Data) must end in a
// class-library exception that leaves the picture as it was, or in a graphic that writes data
// which reads back to the same pixels and the same data.
//
// The input is tried as a BMP file and as a PNG file, each wrapped the way a form file carries
// it, and as a picture's data just as it came. A finding is a crash, a leak, undefined
// behaviour, any exception that is not a Vcl::Exception, a failed read that changed the
// picture, or written data that reads back to something else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/win/Gdi.h"

namespace {

using namespace Vcl;

const bool Limited = [] {
    // Any size within the limit is read, but a gigabyte picture on every run of such an input
    // would leave no time for the rest.
    Windows::SetDIBSectionLimit(uint64_t(16) << 20);
    return true;
}();

[[noreturn]] void Finding(const char* What) {
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}

TBytes Prefixed(const std::string& ClassName, const TBytes& Rest) {
    TBytes Out{uint8_t(ClassName.size())};
    Out.insert(Out.end(), ClassName.begin(), ClassName.end());
    Out.insert(Out.end(), Rest.begin(), Rest.end());
    return Out;
}

// The byte count, then the file: a bitmap's data in a form file.
TBytes Counted(const TBytes& File) {
    const auto N = uint32_t(File.size());
    TBytes Out{uint8_t(N), uint8_t(N >> 8), uint8_t(N >> 16), uint8_t(N >> 24)};
    Out.insert(Out.end(), File.begin(), File.end());
    return Out;
}

// What a graphic shows, to compare: size and pixels (0xAARRGGBB, top row first).
struct TLook {
    std::string Class;
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    bool operator==(const TLook&) const = default;
};

TLook LookOf(const TPicture& P) {
    TLook L;
    TGraphic* G = P.Graphic();
    if (!G) return L;
    L.Class = G->ClassName();
    L.Width = G->Width();
    L.Height = G->Height();
    if (auto* B = dynamic_cast<TBitmap*>(G)) {
        for (int32_t Y = 0; Y < B->Height(); ++Y) L.Pixels.insert(L.Pixels.end(), B->ScanLine(Y), B->ScanLine(Y) + B->Width());
    } else if (auto* Png = dynamic_cast<TPngImage*>(G)) {
        L.Pixels = Png->Pixels();
    }
    return L;
}

// A picture holding a small bitmap of its own, to see that a failed read leaves it alone.
void Preset(TPicture& P) {
    TBitmap* B = P.Bitmap();
    B->SetSize(2, 1);
    B->ScanLine(0)[0] = 0xFF123456;
    B->ScanLine(0)[1] = 0xFF654321;
}

// Reads Data into a preset picture; on success its data must read back to the same picture and
// write the same data again.
void Check(const TBytes& Data) {
    TPicture P;
    Preset(P);
    const TLook Before = LookOf(P);
    try {
        P.SetData(Data);
    } catch (const Exception&) {
        if (!(LookOf(P) == Before)) Finding("a failed read changed the picture");
        return;
    }
    const TBytes First = P.Data();
    TPicture Again;
    try {
        Again.SetData(First);
    } catch (const Exception& E) {
        Finding(E.what());
    }
    if (!(LookOf(Again) == LookOf(P))) Finding("the written data reads back to other pixels");
    if (Again.Data() != First) Finding("the written data writes back to other data");

    // A bitmap changed after reading is written anew: it reads back to what it shows. The fourth
    // byte of a pixel is not kept (a bitmap is drawn without it).
    auto* B = dynamic_cast<TBitmap*>(P.Graphic());
    if (!B || B->Empty()) return;
    B->ScanLine(0)[0] ^= 0x00FFFFFF;
    TPicture Changed;
    try {
        Changed.SetData(P.Data());
    } catch (const Exception& E) {
        Finding(E.what());
    }
    TLook Shown = LookOf(P), Read = LookOf(Changed);
    for (uint32_t& Px : Shown.Pixels) Px &= 0x00FFFFFF;
    for (uint32_t& Px : Read.Pixels) Px &= 0x00FFFFFF;
    if (!(Read == Shown)) Finding("a changed bitmap reads back to other pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const TBytes Bytes(Data, Data + Size);
    Check(Prefixed("TBitmap", Counted(Bytes)));
    Check(Prefixed("TPngImage", Bytes));
    Check(Bytes);

    // Glyph.Data: a bitmap's data on its own.
    TBitmap Glyph(1, 1);
    Glyph.ScanLine(0)[0] = 0xFFABCDEF;
    try {
        Glyph.SetData(Counted(Bytes));
    } catch (const Exception&) {
        if (Glyph.Width() != 1 || Glyph.Height() != 1 || Glyph.ScanLine(0)[0] != 0xFFABCDEF)
            Finding("a failed read changed the glyph");
    }
    return 0;
}
