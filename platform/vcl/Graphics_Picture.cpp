// Graphics read from and written to their file formats: BMP for TBitmap, PNG for TPngImage, and
// TPicture, which holds either and is what a form file's Picture.Data carries.
//
// Sections: graphic · BMP files · bitmap · PNG image · picture · published properties.
//
// Bytes from outside (files, form files) are checked before anything is allocated or read from
// them: a size, an offset or a count that does not fit what is there raises EInvalidGraphic.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Png.h"

namespace Vcl {

// ---- graphic ----
void TGraphic::SetTransparent(bool Value) {
    // Setting the value it already has returns early, so OnChange handlers run only for a real
    // change.
    if (FTransparent == Value) return;
    FTransparent = Value;
    Changed();
}

// The handler may be unset. TPicture::Adopt installs one on the graphic it holds, which is how a
// change inside a graphic reaches the picture's own OnChange.
void TGraphic::Changed() {
    if (FOnChange) FOnChange(this);
}

// The default for a graphic class with no stream format of its own; TBitmap and TPngImage override
// both directions.
void TGraphic::LoadFromStream(const TBytes&) { throw EInvalidGraphic(Format(SNoStreaming, {ClassName()})); }

TBytes TGraphic::SaveToStream() const { throw EInvalidGraphic(Format(SNoStreaming, {ClassName()})); }

void TGraphic::LoadFromFile(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw EFOpenError(Format(SFOpenErrorEx, {FileName, "The file cannot be read."}));
    // The whole file is read into memory first, because LoadFromStream works on a complete byte
    // array. The extra parentheses keep this from being parsed as a function declaration.
    const TBytes Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.bad()) throw EFOpenError(Format(SFOpenErrorEx, {FileName, "The file cannot be read."}));
    LoadFromStream(Bytes);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
    // Encoding comes before the file is opened, since opening truncates it: if SaveToStream
    // throws, an existing file keeps its contents.
    const TBytes Bytes = SaveToStream();
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    if (Out) Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // The flush pushes buffered bytes out now, so a late write error raises here and is not lost
    // in the stream's destructor.
    if (!Out || !Out.flush()) throw EFCreateError(Format(SFCreateErrorEx, {FileName, "The file cannot be written."}));
}

// ---- BMP files ----
namespace {

// Little-endian, read byte by byte, so neither the host's byte order nor the alignment of P
// matters. The caller must have checked that the bytes are there.
uint32_t U16(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8; }
uint32_t U32(const uint8_t* P) { return U16(P) | U16(P + 2) << 16; }
void Put16(TBytes& B, uint32_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
// Low half first, so 0x12345678 is appended as 78 56 34 12, the order U32 reads back.
void Put32(TBytes& B, uint32_t V) {
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

[[noreturn]] void BadBitmap() { throw EInvalidGraphic(SInvalidBitmap); }

// A channel's value under a bit-field mask, scaled to 0 … 255; Missing when the mask is empty.
uint32_t Channel(uint32_t Pixel, uint32_t Mask, uint32_t Missing) {
    // Also keeps the loop below from running on a zero mask, where it would find no set bit to
    // stop at.
    if (!Mask) return Missing;
    int Shift = 0;
    while (!(Mask >> Shift & 1)) ++Shift;
    // The largest value the mask can hold. With mask 0x7C00 and pixel 0x4000, Shift is 10, the
    // field is 16 and Max is 31, giving 16 * 255 / 31 = 131.
    const uint64_t Max = Mask >> Shift;
    return uint32_t(uint64_t((Pixel & Mask) >> Shift) * 255 / Max);  // masks of up to 32 bits
}

struct TBmpImage {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB, top row first
};

// Checks the header, then the masks or palette, then the extent of the pixel data, and only then
// allocates and converts. Whatever the file's depth or row order, the result is 32-bit pixels with
// the top row first.
TBmpImage DecodeBmp(const TBytes& B) {
    const size_t N = B.size();
    // 26 bytes are the 14-byte file header plus the smallest info header, 12 bytes, so the fixed
    // reads of the short form below stay inside the data.
    if (N < 26 || B[0] != 'B' || B[1] != 'M') BadBitmap();
    const uint64_t OffBits = U32(&B[10]);
    const uint32_t HeaderSize = U32(&B[14]);
    // Widened to 64 bits so that a huge header size cannot wrap round and pass the test.
    if (14 + uint64_t(HeaderSize) > N) BadBitmap();
    int64_t W, H;
    uint32_t Bpp, Compression = 0, ClrUsed = 0;
    const bool Core = HeaderSize == 12;
    if (Core) {
        W = U16(&B[18]);
        H = U16(&B[20]);
        Bpp = U16(&B[24]);
    } else {
        // Together with the length test above, this guarantees at least 54 bytes, enough for the
        // fields read up to offset 49.
        if (HeaderSize < 40) BadBitmap();
        W = int32_t(U32(&B[18]));
        H = int32_t(U32(&B[22]));
        Bpp = U16(&B[28]);
        Compression = U32(&B[30]);
        ClrUsed = U32(&B[46]);
    }
    // A negative height marks a file whose rows are stored top first. H is 64-bit, so even
    // -2147483648 can be negated.
    const bool TopDown = H < 0;
    H = H < 0 ? -H : H;
    if (W <= 0 || H <= 0 || !Windows::WithinDIBSectionLimit(W, H)) BadBitmap();

    // Masks: in the header from version 2 on, else after a 40-byte header with bit fields.
    uint32_t RMask = 0, GMask = 0, BMask = 0, AMask = 0;
    size_t After = 14 + HeaderSize;
    constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
    if (Compression == BI_BITFIELDS) {
        if (Bpp != 16 && Bpp != 32) BadBitmap();
        // Headers of 52 bytes or more contain the masks, at offset 54; for shorter ones they
        // follow the header.
        const size_t At = HeaderSize >= 52 ? 54 : After;
        if (At + 12 > N) BadBitmap();
        RMask = U32(&B[At]);
        GMask = U32(&B[At + 4]);
        BMask = U32(&B[At + 8]);
        if (HeaderSize >= 56) AMask = U32(&B[54 + 12]);
        if (HeaderSize < 52) After += 12;
    } else if (Compression != BI_RGB) {
        BadBitmap();  // run-length and embedded JPEG/PNG data are not read
    } else if (Bpp == 16) {
        // Uncompressed 16-bit pixels carry no masks in the file; the fixed layout is five bits
        // each for red, green and blue.
        RMask = 0x7C00, GMask = 0x03E0, BMask = 0x001F;
    }
    if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) BadBitmap();

    std::vector<uint32_t> Palette;
    if (Bpp <= 8) {
        // A zero count means a full palette: 16 entries at 4 bits a pixel, 256 at 8.
        const uint64_t Count = ClrUsed ? ClrUsed : uint64_t(1) << Bpp;
        const size_t Entry = Core ? 3 : 4;
        if (Count > 256 || After + Count * Entry > N) BadBitmap();
        for (uint64_t I = 0; I < Count; ++I) {
            // Entries are stored blue, green, red. The longer headers add a fourth byte, which is
            // skipped, and every colour is made opaque.
            const uint8_t* E = &B[After + I * Entry];
            Palette.push_back(0xFF000000u | uint32_t(E[2]) << 16 | uint32_t(E[1]) << 8 | E[0]);
        }
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 *
    // 4 = 12 bytes for 9 bytes of colour.
    const uint64_t Stride = (uint64_t(W) * Bpp + 31) / 32 * 4;
    // OffBits is compared first because N - OffBits is unsigned and would wrap if the offset lay
    // past the end. Once this passes, the row reads below need no further bounds checks.
    if (OffBits > N || Stride * uint64_t(H) > N - OffBits) BadBitmap();

    TBmpImage Img;
    Img.Width = int32_t(W);
    Img.Height = int32_t(H);
    try {
        Img.Pixels.resize(size_t(W) * size_t(H));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(SOutOfResources);
    }
    for (int64_t Y = 0; Y < H; ++Y) {
        // Output runs from the top down, so a bottom-up file is read from its last stored row:
        // with H = 3, Y = 0 takes stored row 2.
        const uint8_t* Row = &B[OffBits + Stride * uint64_t(TopDown ? Y : H - 1 - Y)];
        uint32_t* Out = &Img.Pixels[size_t(Y) * size_t(W)];
        for (int64_t X = 0; X < W; ++X) {
            uint32_t P;
            if (Bpp <= 8) {
                const uint64_t Bit = uint64_t(X) * Bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits a pixel, X = 0 shifts by
                // 4 and takes the high half of the byte, X = 1 shifts by 0 and takes the low half.
                const uint32_t Index = (Row[Bit / 8] >> (8 - Bpp - Bit % 8)) & ((1u << Bpp) - 1);
                // The palette may be shorter than the depth allows, so an index can point past its
                // end even though the file's sizes fit.
                if (Index >= Palette.size()) BadBitmap();
                P = Palette[Index];
            } else if (Bpp == 24) {
                const uint8_t* Q = Row + X * 3;
                P = 0xFF000000u | uint32_t(Q[2]) << 16 | uint32_t(Q[1]) << 8 | Q[0];
            } else {
                const uint32_t V = Bpp == 16 ? U16(Row + X * 2) : U32(Row + X * 4);
                if (Bpp == 32 && Compression == BI_RGB)
                    P = 0xFF000000u | (V & 0xFFFFFF);  // the fourth byte is unused
                else
                    P = Channel(V, AMask, 255) << 24 | Channel(V, RMask, 0) << 16 | Channel(V, GMask, 0) << 8 |
                        Channel(V, BMask, 0);
            }
            Out[X] = P;
        }
    }
    return Img;
}

// 32 bits a pixel, bottom-up, with the 40-byte header.
TBytes EncodeBmp(const uint32_t* Bits, int32_t W, int32_t H) {
    const uint32_t Image = uint32_t(W) * uint32_t(H) * 4;
    TBytes B;
    B.reserve(54 + size_t(Image));
    B.push_back('B');
    B.push_back('M');
    // Total file size, with the pixels starting right after the 54 header bytes. A 2 by 2 image
    // has 16 bytes of pixels and makes a 70-byte file.
    Put32(B, 54 + Image);
    Put32(B, 0);
    Put32(B, 54);
    Put32(B, 40);
    Put32(B, uint32_t(W));
    Put32(B, uint32_t(H));
    Put16(B, 1);
    Put16(B, 32);
    Put32(B, 0);
    Put32(B, Image);
    Put32(B, 3780);  // 96 pixels per inch
    Put32(B, 3780);
    Put32(B, 0);
    Put32(B, 0);
    // The height written above is positive, which means bottom-up, so the last row goes out first.
    // At 4 bytes a pixel, rows need no padding.
    for (int32_t Y = H - 1; Y >= 0; --Y)
        for (int32_t X = 0; X < W; ++X) Put32(B, Bits[size_t(Y) * size_t(W) + size_t(X)]);
    return B;
}

}  // namespace

// ---- bitmap ----
TColor TBitmap::TransparentColor() const {
    if (!FBits || FHeight <= 0 || FWidth <= 0) return clNone;
    const uint32_t P = FBits[size_t(FHeight - 1) * size_t(FWidth)];
    return TColor((P >> 16 & 0xFF) | (P & 0xFF00) | (P & 0xFF) << 16);
}

void TBitmap::LoadFromStream(const TBytes& Stream) {
    // Decoding finishes before the bitmap is touched, so a bad file raises and leaves the present
    // image as it was.
    TBmpImage Img = DecodeBmp(Stream);
    SetSize(Img.Width, Img.Height);
    std::memcpy(FBits, Img.Pixels.data(), Img.Pixels.size() * 4);
    FKept = Stream;
    Changed();
}

TBytes TBitmap::SaveToStream() const {
    if (!FBits) return {};
    // The canvas and the rows may have changed the pixels: the file read is what they still show.
    if (!FKept.empty()) {
        // An unchanged bitmap returns the very bytes it was loaded from, keeping its depth,
        // palette and header. A differing size or pixel leads to a fresh 32-bit file instead. The
        // price is a full decode on every save of a loaded bitmap.
        const TBmpImage Then = DecodeBmp(FKept);
        if (Then.Width == FWidth && Then.Height == FHeight &&
            std::equal(Then.Pixels.begin(), Then.Pixels.end(), FBits))
            return FKept;
    }
    return EncodeBmp(FBits, FWidth, FHeight);
}

void TBitmap::ReadData(const TBytes& Data) {
    // The first four bytes hold the length of the BMP that follows and must match exactly: a
    // 70-byte file arrives as 74 bytes. Testing for 4 bytes first keeps both the read and the
    // subtraction in range.
    if (Data.size() < 4 || U32(Data.data()) != Data.size() - 4) BadBitmap();
    LoadFromStream(TBytes(Data.begin() + 4, Data.end()));
}

TBytes TBitmap::WriteData() const {
    TBytes File = SaveToStream();
    TBytes Out;
    Out.reserve(File.size() + 4);
    Put32(Out, uint32_t(File.size()));
    Out.insert(Out.end(), File.begin(), File.end());
    return Out;
}

void TBitmap::SetData(const TBytes& Value) {
    // No bytes means an image of size 0 by 0, not an error.
    if (Value.empty()) {
        SetSize(0, 0);
        Changed();
        return;
    }
    ReadData(Value);
}

// ---- PNG image ----
void TPngImage::Assign(TPersistent* Source) {
    if (auto* P = dynamic_cast<TPngImage*>(Source)) {
        if (P == this) return;
        FPixels = P->FPixels;
        FWidth = P->FWidth;
        FHeight = P->FHeight;
        // The source's file bytes come along with its pixels, so the copy saves the same file. The
        // drawing cache is not shared; it is rebuilt at the next paint.
        FKept = P->FKept;
        FCache.reset();
        Changed();
        return;
    }
    if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        std::vector<uint32_t> Px(size_t(B->Width()) * size_t(B->Height()));
        for (int32_t Y = 0; Y < B->Height(); ++Y)
            for (int32_t X = 0; X < B->Width(); ++X)
                Px[size_t(Y) * size_t(B->Width()) + size_t(X)] = 0xFF000000u | (B->ScanLine(Y)[X] & 0xFFFFFF);
        SetPixels(B->Width(), B->Height(), std::move(Px));
        return;
    }
    TGraphic::Assign(Source);
}

void TPngImage::LoadFromStream(const TBytes& Stream) {
    std::vector<uint32_t> Px;
    int32_t W = 0, H = 0;
    std::string Why;
    if (!Windows::DecodePng(Stream.data(), Stream.size(), Px, W, H, Why))
        throw EInvalidGraphic(Format(SInvalidPng, {Why}));
    SetPixels(W, H, std::move(Px));
    // Must follow SetPixels, which clears FKept.
    FKept = Stream;
}

TBytes TPngImage::SaveToStream() const {
    // Unlike TBitmap, no comparison is needed: SetPixels drops the kept bytes whenever it replaces
    // the pixels. An image with neither pixels nor kept bytes returns an empty array.
    if (!FKept.empty() || FPixels.empty()) return FKept;
    TBytes Out;
    if (!Windows::EncodePng(FPixels.data(), FWidth, FHeight, FWidth, HasAlpha(), Out))
        throw EInvalidGraphic(Format(SInvalidPng, {"it cannot be encoded"}));
    return Out;
}

void TPngImage::SetPixels(int32_t AWidth, int32_t AHeight, std::vector<uint32_t> APixels) {
    // Keeps the rule that FPixels holds exactly width times height entries, on which the indexing
    // in Draw relies.
    if (AWidth < 0 || AHeight < 0 || APixels.size() != size_t(AWidth) * size_t(AHeight))
        throw EInvalidGraphicOperation(SScanLine);
    FPixels = std::move(APixels);
    FWidth = AWidth;
    FHeight = AHeight;
    // The kept file and the cached bitmap both describe the old pixels, so they go before anyone
    // is told of the change.
    FKept.clear();
    FCache.reset();
    Changed();
}

bool TPngImage::HasAlpha() const {
    return std::any_of(FPixels.begin(), FPixels.end(), [](uint32_t P) { return P >> 24 != 0xFF; });
}

// Drawn from a bitmap of premultiplied pixels made at the first paint: by alpha when the image has
// transparent pixels, else copied.
void TPngImage::Draw(TCanvas* ACanvas, const Windows::TRect& Rect) {
    if (!ACanvas || Empty()) return;
    const bool Alpha = HasAlpha();
    if (!FCache) {
        auto B = std::make_unique<TBitmap>(FWidth, FHeight);
        for (int32_t Y = 0; Y < FHeight; ++Y) {
            uint32_t* Row = B->ScanLine(Y);
            for (int32_t X = 0; X < FWidth; ++X) {
                const uint32_t P = FPixels[size_t(Y) * size_t(FWidth) + size_t(X)], A = P >> 24;
                // AlphaBlend expects colours already multiplied by their alpha. Adding 127 rounds
                // to nearest: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                const auto Pre = [&](int Shift) { return ((P >> Shift & 0xFF) * A + 127) / 255 << Shift; };
                Row[X] = Alpha ? A << 24 | Pre(16) | Pre(8) | Pre(0) : P;
            }
        }
        FCache = std::move(B);
    }
    const Windows::HDC Src = FCache->Canvas()->Handle();
    if (Alpha)
        Windows::AlphaBlend(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth,
                            FHeight, Windows::BLENDFUNCTION{Windows::AC_SRC_OVER, 0, 255, Windows::AC_SRC_ALPHA});
    else
        Windows::StretchBlt(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth,
                            FHeight, Windows::SRCCOPY);
}

// ---- picture ----
namespace {

// The graphic classes a picture's Data may name.
TGraphic* NewGraphic(const std::string& ClassName) {
    // A new class must be added here before SetGraphic can copy it or SetData can read it; the
    // caller owns the object returned.
    if (ClassName == "TBitmap") return new TBitmap;
    if (ClassName == "TPngImage") return new TPngImage;
    return nullptr;
}

std::string Lower(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return S;
}

}  // namespace

TPicture::~TPicture() { delete FGraphic; }

void TPicture::Changed() {
    if (FOnChange) FOnChange(this);
}

// Takes ownership of Value and deletes the old graphic first, so Value must not be the graphic
// already held. The handler captures this picture, whose destructor deletes the graphic.
void TPicture::Adopt(TGraphic* Value) {
    delete FGraphic;
    FGraphic = Value;
    if (FGraphic) FGraphic->SetOnChange([this](TObject*) { Changed(); });
    Changed();
}

void TPicture::SetGraphic(TGraphic* Value) {
    // Assigning the held graphic to itself ends here; a null value clears the picture.
    if (Value == FGraphic) return;
    if (!Value) return Adopt(nullptr);
    std::unique_ptr<TGraphic> Copy(NewGraphic(Value->ClassName()));
    if (!Copy) throw EInvalidGraphic(Format(SUnknownPictureClass, {Value->ClassName()}));
    // The picture keeps a copy, and the caller still owns Value. The copy is completed before
    // Adopt, so an exception leaves the old graphic in place.
    Copy->Assign(Value);
    Adopt(Copy.release());
}

TBitmap* TPicture::Bitmap() {
    // Asking for a bitmap while the picture holds a PNG, or nothing, discards what is there and
    // puts in a new, empty bitmap. The picture owns the pointer returned.
    if (!dynamic_cast<TBitmap*>(FGraphic)) Adopt(new TBitmap);
    return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) return SetGraphic(nullptr);
    if (auto* P = dynamic_cast<TPicture*>(Source)) return SetGraphic(P->Graphic());
    if (auto* G = dynamic_cast<TGraphic*>(Source)) return SetGraphic(G);
    TPersistent::Assign(Source);
}

void TPicture::LoadFromFile(const std::string& FileName) {
    const size_t Dot = FileName.find_last_of('.');
    const size_t Slash = FileName.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.b/file" has no extension.
    const std::string Ext = Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)
                                ? std::string()
                                : Lower(FileName.substr(Dot + 1));
    std::unique_ptr<TGraphic> G(Ext == "bmp" ? static_cast<TGraphic*>(new TBitmap)
                                : Ext == "png" ? static_cast<TGraphic*>(new TPngImage)
                                               : nullptr);
    if (!G) throw EInvalidGraphic(Format(SUnknownExtension, {Ext}));
    // Loaded before Adopt, so a failed read keeps the old graphic, and the picture reports one
    // change, from Adopt.
    G->LoadFromFile(FileName);
    Adopt(G.release());
}

void TPicture::SaveToFile(const std::string& FileName) const {
    // The format follows the graphic held, not the extension in FileName. With no graphic, no file
    // is written.
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

TBytes TPicture::Data() const {
    if (!FGraphic || FGraphic->Empty()) return {};
    const std::string Name = FGraphic->ClassName();
    // One length byte, the class name, then the graphic's own data: a bitmap starts with 7 and
    // "TBitmap", followed by the length-prefixed BMP from WriteData.
    TBytes Out{uint8_t(Name.size())};
    Out.insert(Out.end(), Name.begin(), Name.end());
    const TBytes D = FGraphic->WriteData();
    Out.insert(Out.end(), D.begin(), D.end());
    return Out;
}

void TPicture::SetData(const TBytes& Value) {
    if (Value.empty()) return Adopt(nullptr);
    const size_t Len = Value[0];
    // The name must fit in what follows the length byte; otherwise the iterators below would run
    // past the end.
    if (Len + 1 > Value.size()) throw EInvalidGraphic(Format(SUnknownPictureClass, {""}));
    const std::string Name(Value.begin() + 1, Value.begin() + 1 + ptrdiff_t(Len));
    std::unique_ptr<TGraphic> G(NewGraphic(Name));
    if (!G) throw EInvalidGraphic(Format(SUnknownPictureClass, {Name}));
    // The graphic is filled before it replaces the old one, so data that is refused leaves the
    // picture unchanged.
    G->ReadData(TBytes(Value.begin() + 1 + ptrdiff_t(Len), Value.end()));
    Adopt(G.release());
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// SetData parses the layout that Data writes, so the two must change together or stored forms stop
// loading.
const TPublished<TPicture> PictureProperties{
    {"Data", &TPicture::Data, &TPicture::SetData},
};

// This setter takes the length-prefixed BMP alone, without the class name that TPicture puts in
// front.
const TPublished<TBitmap> BitmapProperties{
    {"Data", &TBitmap::Data, &TBitmap::SetData},
};

}  // namespace
}  // namespace Vcl
