// libFuzzer target: form files from anywhere must end in a class-library exception or in
// components that write a form file which reads back to the same text.
//
// A finding is a crash, a leak, undefined behaviour, any exception that is not a
// Vcl::Exception, a written form file that does not read back to itself, or a converted one
// that converts to another text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Gdi.h"

namespace {

using namespace Vcl;

enum TFuzzEdge : uint8_t { feFlat, feRaised, feSunken };
enum TFuzzSide : uint8_t { fsdLeft, fsdTop, fsdRight, fsdBottom };
using TFuzzSides = TSet<TFuzzSide>;

// A sub-object held by a control, itself holding one.
class TFuzzLook : public TPersistent {
    VCL_CLASS(TFuzzLook)
public:
    TFuzzLook() = default;
    explicit TFuzzLook(bool WithInner) : FInner(WithInner ? new TFuzzLook(false) : nullptr) {}
    ~TFuzzLook() override { delete FInner; }
    TColor Border() const { return FBorder; }
    void SetBorder(TColor Value) { FBorder = Value; }
    TFuzzEdge Edge() const { return FEdge; }
    void SetEdge(TFuzzEdge Value) { FEdge = Value; }
    uint8_t Radius() const { return FRadius; }
    void SetRadius(uint8_t Value) { FRadius = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TFuzzLook* Inner() const { return FInner; }

private:
    TColor FBorder = clBlack;
    TFuzzEdge FEdge = feFlat;
    uint8_t FRadius = 2;
    std::string FCaption;
    TFuzzLook* FInner = nullptr;
};

class TFuzzItem : public TCollectionItem {
    VCL_CLASS(TFuzzItem)
public:
    explicit TFuzzItem(TCollection* C) : TCollectionItem(C), FSub(new TCollection(TCollection::ItemClassOf<TFuzzItem>())) {}
    ~TFuzzItem() override { delete FSub; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    double Weight() const { return FWeight; }
    void SetWeight(double Value) { FWeight = Value; }
    TCollection* Sub() const { return FSub; }

private:
    std::string FCaption;
    double FWeight = 0;
    TCollection* FSub;
};

// A windowed control that can hold others.
class TFuzzBox : public TCustomControl {
    VCL_CLASS(TFuzzBox)
public:
    explicit TFuzzBox(TComponent* AOwner)
        : TCustomControl(AOwner),
          FLook(new TFuzzLook(true)),
          FLines(new TStringList),
          FItems(new TCollection(TCollection::ItemClassOf<TFuzzItem>())) {}
    ~TFuzzBox() override {
        delete FLook;
        delete FLines;
        delete FItems;
    }
    TStrings* Lines() const { return FLines; }
    TCollection* Items() const { return FItems; }
    const std::vector<int64_t>& Stops() const { return FStops; }
    void SetStops(const std::vector<int64_t>& Value) { FStops = Value; }
    const TBytes& Data() const { return FData; }
    void SetData(const TBytes& Value) { FData = Value; }
    float Ratio() const { return FRatio; }
    void SetRatio(float Value) { FRatio = Value; }
    double Price() const { return FPrice; }
    void SetPrice(double Value) { FPrice = Value; }
    TDateTime Stamp() const { return FStamp; }
    void SetStamp(TDateTime Value) { FStamp = Value; }
    uint32_t Glyph() const { return FGlyph; }
    void SetGlyph(uint32_t Value) { FGlyph = Value; }
    TFuzzLook* Look() const { return FLook; }
    TFuzzSides Sides() const { return FSides; }
    void SetSides(TFuzzSides Value) { FSides = Value; }
    int64_t Big() const { return FBig; }
    void SetBig(int64_t Value) { FBig = Value; }
    int16_t Small() const { return FSmall; }
    void SetSmall(int16_t Value) { FSmall = Value; }
    char Mask() const { return FMask; }
    void SetMask(char Value) { FMask = Value; }
    TComponent* Link() const { return FLink; }
    void SetLink(TComponent* Value) { FLink = Value; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    TFuzzLook* FLook;
    TStrings* FLines;
    TCollection* FItems;
    std::vector<int64_t> FStops;
    TBytes FData;
    float FRatio = 0;
    double FPrice = 0;
    TDateTime FStamp = 0;
    uint32_t FGlyph = 0;
    TFuzzSides FSides{fsdLeft};
    int64_t FBig = 0;
    int16_t FSmall = 0;
    char FMask = '\0';
    TComponent* FLink = nullptr;
    TNotifyEvent FOnChange;
};

// A control without a window.
class TFuzzMark : public TGraphicControl {
    VCL_CLASS(TFuzzMark)
public:
    using TGraphicControl::TGraphicControl;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }

private:
    std::string FCaption;
};

// A component that is no control.
class TFuzzData : public TComponent {
    VCL_CLASS(TFuzzData)
public:
    using TComponent::TComponent;
    TFuzzBox* Box() const { return FBox; }
    void SetBox(TFuzzBox* Value) { FBox = Value; }
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

protected:
    // A box the data points at may go first.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FBox) FBox = nullptr;
    }

private:
    TFuzzBox* FBox = nullptr;
    bool FActive = false;
};

const TEnumType<TFuzzEdge> EdgeType{"TFuzzEdge", {"feFlat", "feRaised", "feSunken"}};
const TEnumType<TFuzzSide> SideType{"TFuzzSide", {"fsdLeft", "fsdTop", "fsdRight", "fsdBottom"}};
const TPublished<TFuzzLook> LookProperties{
    {"Border", &TFuzzLook::Border, &TFuzzLook::SetBorder, clBlack, TypeInfoColor},
    {"Edge", &TFuzzLook::Edge, &TFuzzLook::SetEdge, feFlat},
    {"Radius", &TFuzzLook::Radius, &TFuzzLook::SetRadius, 2},
    {"Caption", &TFuzzLook::Caption, &TFuzzLook::SetCaption},
    {"Inner", &TFuzzLook::Inner, nullptr},
};
const TPublished<TFuzzItem> ItemProperties{
    {"Caption", &TFuzzItem::Caption, &TFuzzItem::SetCaption},
    {"Weight", &TFuzzItem::Weight, &TFuzzItem::SetWeight},
    {"Sub", &TFuzzItem::Sub, nullptr},
};
const TPublished<TFuzzBox> BoxProperties{
    {"Look", &TFuzzBox::Look, nullptr},
    {"Lines", &TFuzzBox::Lines, nullptr},
    {"Items", &TFuzzBox::Items, nullptr},
    {"Stops", &TFuzzBox::Stops, &TFuzzBox::SetStops},
    {"Data", &TFuzzBox::Data, &TFuzzBox::SetData},
    {"Ratio", &TFuzzBox::Ratio, &TFuzzBox::SetRatio},
    {"Price", &TFuzzBox::Price, &TFuzzBox::SetPrice, TypeInfoCurrency},
    {"Stamp", &TFuzzBox::Stamp, &TFuzzBox::SetStamp, TypeInfoDateTime},
    {"Glyph", &TFuzzBox::Glyph, &TFuzzBox::SetGlyph, uint32_t(0), TypeInfoWideChar},
    {"Sides", &TFuzzBox::Sides, &TFuzzBox::SetSides, TFuzzSides{fsdLeft}},
    {"Big", &TFuzzBox::Big, &TFuzzBox::SetBig, 0},
    {"Small", &TFuzzBox::Small, &TFuzzBox::SetSmall},
    {"Mask", &TFuzzBox::Mask, &TFuzzBox::SetMask, '\0'},
    {"Link", &TFuzzBox::Link, &TFuzzBox::SetLink},
    {"OnChange", &TFuzzBox::OnChange, &TFuzzBox::SetOnChange},
};
const TPublished<TFuzzMark> MarkProperties{
    {"Caption", &TFuzzMark::Caption, &TFuzzMark::SetCaption},
};
const TPublished<TFuzzData> DataProperties{
    {"Box", &TFuzzData::Box, &TFuzzData::SetBox},
    {"Active", &TFuzzData::Active, &TFuzzData::SetActive, false},
};

const TMethodTable& Methods() {
    static const TMethodTable M = [] {
        TMethodTable T;
        T.Add<TNotifyEvent>("FormCreate", [](TObject*) {});
        T.Add<TNotifyEvent>("BoxClick", [](TObject*) {});
        T.Add<TMouseEvent>("BoxMouseDown", [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {});
        return T;
    }();
    return M;
}

const bool Registered = [] {
    // A shown form of any size works, but one the size of the limit would fill a gigabyte of
    // backing store on every run of such an input.
    Windows::SetDIBSectionLimit(uint64_t(16) << 20);
    RegisterClass<TFuzzBox>("TFuzzBox");
    RegisterClass<TFuzzMark>("TFuzzMark");
    RegisterClass<TFuzzData>("TFuzzData");
    return true;
}();


[[noreturn]] void Finding(const char* What, const std::string& A, const std::string& B = {}) {
    std::fprintf(stderr, "%s\n--- first ---\n%s\n--- second ---\n%s\n", What, A.c_str(), B.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);

    // Into a root of the caller's: on an error it must be left with nothing of the file.
    {
        TForm Root(nullptr);
        try {
            ReadComponentText(Text, &Root, &Methods());
        } catch (const Exception&) {
            if (Root.ComponentCount() != 0 || Root.ComponentState().Contains(csLoading) ||
                Root.ComponentState().Contains(csReading))
                Finding("the root kept a part of a file that failed", Text);
        }
    }

    // Tolerantly: whatever it skips, what it made writes a file that reads back the same way.
    {
        TForm Root(nullptr);
        TReader Reader(&Methods());
        Reader.SetOnError([](TReader*, const EReadError&, bool& Handled) { Handled = true; });
        bool Read = true;
        try {
            Reader.ReadComponent(Text, &Root);
        } catch (const Exception&) {
            Read = false;
        }
        if (Read) {
            const std::string First = WriteComponentText(&Root);
            TForm Again(nullptr);
            try {
                Reader.ReadComponent(First, &Again);
            } catch (const Exception& E) {
                Finding(E.what(), First);
            }
            const std::string Second = WriteComponentText(&Again);
            if (First != Second) Finding("a tolerant read does not write back to itself", First, Second);
        }
        // Converting keeps the file readable as far as it was, and what it wrote as it was written:
        // converted again, nothing is left to replace and the text stays the same.
        const std::vector<std::pair<std::string, std::string>> Replace{{"TFuzzMark", "TFuzzBox"}};
        TConvertResult R;
        bool Converted = true;
        try {
            R = ConvertFormText(Text, Replace);
        } catch (const Exception&) {
            Converted = false;
        }
        if (Converted) {
            try {
                TForm Into(nullptr);
                TReader Tolerant(&Methods());
                Tolerant.SetOnError([](TReader*, const EReadError&, bool& Handled) { Handled = true; });
                Tolerant.ReadComponent(R.Text, &Into);
            } catch (const Exception&) {
            }
            TConvertResult Again;
            try {
                Again = ConvertFormText(R.Text, Replace);
            } catch (const Exception& E) {
                Finding(E.what(), R.Text);
            }
            if (Again.Replaced != 0 || Again.Text != R.Text) Finding("a converted file converts to another text", R.Text, Again.Text);
        }
    }

    std::unique_ptr<TComponent> Root;
    try {
        Root.reset(CreateComponentFromText(Text, nullptr, &Methods()));
    } catch (const Exception&) {
        return 0;
    }
    const std::string First = WriteComponentText(Root.get());
    std::unique_ptr<TComponent> Again;
    try {
        Again.reset(CreateComponentFromText(First, nullptr, &Methods()));
    } catch (const Exception& E) {
        Finding(E.what(), First);
    }
    const std::string Second = WriteComponentText(Again.get());
    if (First != Second) Finding("the written form does not read back to itself", First, Second);
    return 0;
}
