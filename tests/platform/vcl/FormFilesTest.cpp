// The whole grammar of form files on small fixtures (tests/platform/vcl/forms): each reads, writes
// and reads back to the same text; code pages and code points; floats; the IDE's form and edit
// properties; tolerant reading, and writing back what it did not take; converting a form's classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VclTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"

namespace {

using namespace Vcl;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ---- fixture classes ----
class TPart : public TCollectionItem {
    VCL_CLASS(TPart)
public:
    using TCollectionItem::TCollectionItem;
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

private:
    std::string FTitle;
};

class TColumn : public TCollectionItem {
    VCL_CLASS(TColumn)
public:
    // The column owns the nested collection it makes here and frees it in its destructor. Passing
    // the item class is what lets the collection make TPart objects for bare `item` entries, which
    // carry no class name in a form file.
    explicit TColumn(TCollection* C) : TCollectionItem(C), FParts(new TCollection(TCollection::ItemClassOf<TPart>())) {}
    ~TColumn() override { delete FParts; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value; }
    TCollection* Parts() const { return FParts; }
    // Copies the items of Value into the column's own collection instead of taking the pointer.
    // Value stays the caller's, and FParts keeps pointing at the object the destructor deletes.
    void SetParts(TCollection* Value) { FParts->Assign(Value); }

private:
    std::string FTitle;
    // The same 64 stands as the default in ColumnProperties. A value equal to the published
    // default is left out of the written text, so if the two numbers differed, a column left at
    // the default would come back with another width.
    int32_t FWidth = 64;
    TCollection* FParts;
};

// A control with a property of every kind the grammar brings.
class TSheet : public TCustomControl {
    VCL_CLASS(TSheet)
public:
    // The string list and the collection live as long as the sheet, so Lines() and Columns()
    // return a usable object even before a file has been read. The owner frees the sheet itself,
    // which is why the tests create sheets with new and do not delete them.
    explicit TSheet(TComponent* AOwner)
        : TCustomControl(AOwner), FLines(new TStringList), FColumns(new TCollection(TCollection::ItemClassOf<TColumn>())) {}
    ~TSheet() override {
        delete FLines;
        delete FColumns;
    }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    char Mark() const { return FMark; }
    void SetMark(char Value) { FMark = Value; }
    uint32_t Glyph() const { return FGlyph; }
    void SetGlyph(uint32_t Value) { FGlyph = Value; }
    TStrings* Lines() const { return FLines; }
    // Assigns the lines, not the pointer, as SetColumns does for its items. Storing Value would
    // leak the list made in the constructor and leave two owners for the one passed in.
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    const std::vector<int64_t>& Widths() const { return FWidths; }
    void SetWidths(const std::vector<int64_t>& Value) { FWidths = Value; }
    TCollection* Columns() const { return FColumns; }
    void SetColumns(TCollection* Value) { FColumns->Assign(Value); }
    const TBytes& Data() const { return FData; }
    void SetData(const TBytes& Value) { FData = Value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    double Scale() const { return FScale; }
    void SetScale(double Value) { FScale = Value; }
    float Factor() const { return FFactor; }
    void SetFactor(float Value) { FFactor = Value; }
    double Price() const { return FPrice; }
    void SetPrice(double Value) { FPrice = Value; }
    TDateTime Stamp() const { return FStamp; }
    void SetStamp(TDateTime Value) { FStamp = Value; }
    TSheet* Buddy() const { return FBuddy; }
    // A plain reference to another sheet, which this one does not own; the destructor leaves it
    // alone. In a file it is a name, possibly a dotted one such as Frame1.Sheet2, that the reader
    // turns into a pointer.
    void SetBuddy(TSheet* Value) { FBuddy = Value; }

private:
    std::string FTitle;
    // Holds one byte, so a character such as é is kept as its code page byte 0xE9; its two UTF-8
    // bytes would not fit. FGlyph below holds a whole code point instead.
    char FMark = '\0';
    uint32_t FGlyph = 0;
    TStrings* FLines;
    std::vector<int64_t> FWidths;
    TCollection* FColumns;
    TBytes FData;
    double FRatio = 0, FScale = 0;
    float FFactor = 0;
    double FPrice = 0;
    TDateTime FStamp = 0;
    TSheet* FBuddy = nullptr;
};

// Objects at namespace scope in one source file are initialised in the order they are defined, so
// the three property tables here are built before Registered further down runs its lambda. Keep
// that order when adding a class.
const TPublished<TPart> PartProperties{
    {"Title", &TPart::Title, &TPart::SetTitle},
};
// Width carries its default, 64, as a fourth value, while Title and Parts have none. It has to
// match the initial value of FWidth.
const TPublished<TColumn> ColumnProperties{
    {"Title", &TColumn::Title, &TColumn::SetTitle},
    {"Width", &TColumn::Width, &TColumn::SetWidth, 64},
    {"Parts", &TColumn::Parts, &TColumn::SetParts},
};
// The C++ type alone does not settle how a value is written. Ratio and Price are both double, and
// Glyph is a plain uint32_t, so the extra type info tells them apart: a Price of 12.5 is written
// 12.5c and a Stamp of 45000.75 is written 45000.75d, while a Glyph becomes a quoted character
// instead of a number. Factor needs no such argument, since float already leads to the suffix s.
const TPublished<TSheet> SheetProperties{
    {"Title", &TSheet::Title, &TSheet::SetTitle},
    {"Mark", &TSheet::Mark, &TSheet::SetMark, '\0'},
    {"Glyph", &TSheet::Glyph, &TSheet::SetGlyph, uint32_t(0), TypeInfoWideChar},
    {"Lines", &TSheet::Lines, &TSheet::SetLines},
    {"Widths", &TSheet::Widths, &TSheet::SetWidths},
    {"Columns", &TSheet::Columns, &TSheet::SetColumns},
    {"Data", &TSheet::Data, &TSheet::SetData},
    {"Ratio", &TSheet::Ratio, &TSheet::SetRatio},
    {"Scale", &TSheet::Scale, &TSheet::SetScale},
    {"Factor", &TSheet::Factor, &TSheet::SetFactor},
    {"Price", &TSheet::Price, &TSheet::SetPrice, TypeInfoCurrency},
    {"Stamp", &TSheet::Stamp, &TSheet::SetStamp, TypeInfoDateTime},
    {"Buddy", &TSheet::Buddy, &TSheet::SetBuddy},
};

// An edit whose alignment and font need its window, unless it is being read (as the rounded
// edits rebuild their shapes with it).
class TWindowedEdit : public TEdit {
    VCL_CLASS(TWindowedEdit)
public:
    using TEdit::TEdit;
    TAlignment Alignment() const { return TEdit::Alignment(); }
    // The base class stores the alignment first, so a window created by Reshape already sees the
    // new value.
    void SetAlignment(TAlignment Value) {
        TEdit::SetAlignment(Value);
        Reshape();
    }
    // The base class handles the message before Reshape runs, so the font change has been dealt
    // with by the time the window is asked for. Other messages pass through unchanged.
    void Dispatch(TMessage& Message) override {
        TEdit::Dispatch(Message);
        if (Message.Msg == CM_FONTCHANGED) Reshape();
    }

private:
    // HandleNeeded raises for a control without a parent window. During a read csLoading is set
    // and the call is skipped, so properties can arrive before there is a window; outside a read,
    // setting the alignment of an unparented edit raises. That difference is what the conversion
    // tests below depend on.
    void Reshape() {
        if (!ComponentState().Contains(csLoading)) HandleNeeded();
    }
};

const TPublished<TWindowedEdit> WindowedEditProperties{
    {"Alignment", &TWindowedEdit::Alignment, &TWindowedEdit::SetAlignment, taLeftJustify},
};

// The variable exists to run the lambda during static initialisation, so the names are known
// before a test reads a form. TPart and TColumn are not registered here: their objects come from
// the item class given to their collections, not from a name in the file.
const bool Registered = [] {
    RegisterClass<TSheet>("TSheet");
    RegisterClass<TWindowedEdit>("TWindowedEdit");
    return true;
}();

// Text with From, which it must hold, replaced by To.
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    // Changes the first occurrence and leaves later ones. If From is missing, the test is marked
    // failed but the text still comes back, unchanged, so the comparison that follows shows the
    // whole difference.
    const size_t At = Text.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) Text.replace(At, From.size(), To);
    return Text;
}

// Opened in binary mode so that line ends and code page bytes reach the reader exactly as stored.
// A file that cannot be opened sets the fail bit without end of file, which makes the expectation
// below fail with the file's name. Even then an empty string is returned, so callers may have to
// check for it.
std::string Fixture(const std::string& Name) {
    std::ifstream F(std::string(QIV_FORMS_DIR) + "/" + Name, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    EXPECT_TRUE(F.good() || F.eof()) << Name;
    return S.str();
}

// The problems a tolerant read skipped, as "line kind".
struct TSkips {
    std::vector<std::string> Lines;
    // The returned function keeps a pointer to this object, so the TSkips has to outlive the reads
    // that may call it. An entry has the form "line kind reason", for example "3 1 Property
    // GlassFrame.Enabled does not exist". The kind is the enum's number; the expected lists below
    // pair 1 with an unknown property, 2 with a refused value, 3 with an unknown class and 4 with
    // an unresolved reference, so renumbering the enum breaks them.
    TReader::TReaderErrorEvent Handler() {
        return [this](TReader*, const EReadError& E, bool& Handled) {
            Lines.push_back(std::to_string(E.Line()) + " " + std::to_string(int(E.Kind())) + " " + E.Reason());
            // Tells the reader to skip the problem and carry on. Left false, the same error ends
            // the read with an exception.
            Handled = true;
        };
    }
};

// Looks among the components that Owner itself owns, so something inside a frame has to be looked
// up through the frame. A missing name and a component of another class both give null. The
// failure is recorded without ending the test, hence the ASSERT_TRUE that often follows before the
// pointer is used.
template <class T>
T* Find(TComponent* Owner, const char* Name) {
    auto* C = dynamic_cast<T*>(Owner->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
}

class FormFilesTest : public VclTest::VclFixture {};

// ---- every fixture: read, write, read back ----
struct FixtureCase {
    const char* File;
    bool Strict;    // reads without the error hook
    // Compared for equality with the number of hook calls in the first read, so a problem that is
    // no longer reported fails the test just as an additional one does.
    int Skipped;    // problems a tolerant read skips
};

// An edit to a fixture may need a new count here. The 9 of tolerant.txt, for instance, is the
// length of the list that TheErrorHookSkipsWhatItHandlesAndReportsEachWithItsLine spells out.
const FixtureCase Fixtures[] = {
    {"lists.txt", true, 0},        {"collection.txt", true, 0},   {"binary.txt", true, 0},
    {"codepoints.txt", true, 0},   {"cp1252.txt", true, 0},       {"inherited.txt", true, 0},
    {"inline-frames.txt", true, 0}, {"floats.txt", true, 0},      {"utf8-idents.txt", true, 0},
    {"form-props.txt", true, 0},   {"edit-props.txt", true, 0},   {"tolerant.txt", false, 9},
    {"kept-unknown.txt", false, 23}, {"kept-frame.txt", true, 0}, {"kept-datamodule.txt", false, 3},
};

class FixtureTest : public FormFilesTest, public ::testing::WithParamInterface<FixtureCase> {};

// The text written from the first form is compared with the text written from the second, not with
// the fixture. A fixture may spell a value differently from the writer, say 1e0 for 1, yet once
// written the text has to stay put. Byte for byte equality with the file is checked separately for
// the kept-*.txt fixtures.
TEST_P(FixtureTest, ReadsWritesAndReadsBackTheSame) {
    const FixtureCase& C = GetParam();
    const std::string Text = Fixture(C.File);
    ASSERT_FALSE(Text.empty());
    // The strict read gets a form of its own, so whatever it does cannot affect the tolerant read
    // into First.
    TForm Strict(nullptr);
    if (C.Strict)
        EXPECT_NO_THROW(ReadComponentText(Text, &Strict));
    else
        EXPECT_THROW(ReadComponentText(Text, &Strict), EReadError);

    TForm First(nullptr);
    TSkips Skips;
    TReader Reader;
    Reader.SetOnError(Skips.Handler());
    Reader.ReadComponent(Text, &First);
    EXPECT_EQ(int(Skips.Lines.size()), C.Skipped) << ::testing::PrintToString(Skips.Lines);
    const std::string Written = WriteComponentText(&First);
    TForm Second(nullptr);
    TReader Again;
    Again.SetOnError(TSkips().Handler());
    // What a tolerant read made reads back the same way (placeholders under their classes).
    TSkips SecondSkips;
    Again.SetOnError(SecondSkips.Handler());
    Again.ReadComponent(Written, &Second);
    EXPECT_EQ(WriteComponentText(&Second), Written);
    // Text written from a strictly readable form must itself read without a problem. For the
    // others, skips in the second read are expected, since an unknown class is still unknown when
    // read back.
    if (C.Strict) {
        EXPECT_TRUE(SecondSkips.Lines.empty()) << ::testing::PrintToString(SecondSkips.Lines);
    }
}

// Bounds that the layout moved after a tolerant read skipped them (an aligned panel without a
// readable width, an aligned placeholder) are written as laid out: read again, nothing moves.
TEST_F(FormFilesTest, ATolerantReadOfLaidOutBoundsWritesBackWhatReadsTheSame) {
    // In a parent 300 wide this panel ends at 212 + 80 = 292, leaving 8 to the right edge. Being
    // anchored to the right, it moves whenever the parent's width changes, so a parent width lost
    // or wrongly written shows up as a different Left on the next read.
    const char* Inner = "    object Inner: TPanel\n      Left = 212\n      Top = 8\n      Width = 80\n      Height = 25\n"
                        "      Anchors = [akTop, akRight]\n    end\n";
    // The client height of 180 is chosen to fit the bottom-aligned panels: Top 139 plus Height 41
    // is exactly 180, so a panel read with those bounds is already where the layout would put it.
    const std::string Head = "object F: TForm\n  ClientHeight = 180\n  ClientWidth = 300\n";
    const std::string Cases[] = {
        Head + "  object Footer: TPanel\n    Top = 139\n    Width = x00\n    Height = 41\n    Align = alBottom\n" +
            Inner + "  end\nend\n",
        Head + "  object Footer: TUnknownPanel\n    Top = 139\n    Height = 41\n    Align = alBottom\n" + Inner +
            "  end\n  object Bar: TPanel\n    Top = 139\n    Width = 300\n    Height = 41\n    Align = alBottom\n  end\nend\n",
        // A negative height takes no room among the aligned controls, as the control it becomes.
        Head + "  object Thin: TPanel\n    Top = 139\n    Width = 300\n    Height = -1\n    Align = alBottom\n  end\n"
               "  object Bar: TPanel\n    Top = 139\n    Width = 300\n    Height = 41\n    Align = alBottom\n  end\nend\n",
        // A range the file gives a scroll box that computes its own: its aligned panel fills the view.
        Head + "  object Scroll: TScrollBox\n    Width = 240\n    Height = 60\n    HorzScrollBar.Range = 400\n"
               "    Align = alClient\n    object Top1: TPanel\n      Width = 240\n      Height = 30\n      Align = alTop\n"
               "    end\n  end\nend\n",
        // A combo box sizing itself while read keeps the explicit bounds the file gave it.
        "object F: TForm\n  Font.Height = 1\n  object T: TUnknown\n    object C: TComboBox\n"
        "      Style = csDropDownList\n      Align = alBottom\n    end\n  end\nend\n",
    };
    for (const std::string& Text : Cases) {
        SCOPED_TRACE(Text);
        // Reads T into the given form and returns what that form writes. The skipped problems are
        // collected only to let the read go on; they are dropped with the local TSkips, after the
        // reader has finished.
        const auto Tolerant = [](const std::string& T, TForm& Into) {
            TSkips Skips;
            TReader Reader;
            Reader.SetOnError(Skips.Handler());
            Reader.ReadComponent(T, &Into);
            return WriteComponentText(&Into);
        };
        // Three fresh forms, so no bounds or remembered text carry over from one pass to the next.
        // Once may differ from Text, because the layout has settled the bounds; from there on,
        // Twice and the third result must not change.
        TForm First(nullptr), Second(nullptr), Third(nullptr);
        const std::string Once = Tolerant(Text, First);
        const std::string Twice = Tolerant(Once, Second);
        EXPECT_EQ(Twice, Once);
        EXPECT_EQ(Tolerant(Twice, Third), Twice);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FixtureTest, ::testing::ValuesIn(Fixtures), [](const auto& Info) {
    // Test names may hold letters, digits and underscores, so "lists.txt" becomes "lists_txt". Two
    // files whose names differ only in punctuation would collide and be rejected as duplicates.
    // The cast to uint8_t matters because isalnum is undefined for a negative char.
    std::string N = Info.param.File;
    for (char& Ch : N)
        if (!std::isalnum(uint8_t(Ch))) Ch = '_';
    return N;
});

// ---- values of each construct ----
TEST_F(FormFilesTest, ListsCollectionsAndBinaryDataArriveWhole) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("lists.txt"), &Form);
    auto* S = Find<TSheet>(&Form, "Sheet1");
    ASSERT_TRUE(S);
    EXPECT_THAT(S->Lines()->List(), ElementsAre("first line", "", "it's the third and longer", "\ttabbed"));
    // INT64_MAX shows that list elements keep 64 bits on their way through the reader, and -1 that
    // they keep their sign.
    EXPECT_THAT(S->Widths(), ElementsAre(64, -1, INT64_MAX));

    TForm C(nullptr);
    ReadComponentText(Fixture("collection.txt"), &C);
    S = Find<TSheet>(&C, "Sheet1");
    ASSERT_TRUE(S);
    ASSERT_EQ(S->Columns()->Count(), 3);
    auto* Col = dynamic_cast<TColumn*>(S->Columns()->Items(0));
    ASSERT_TRUE(Col);
    EXPECT_EQ(Col->Title(), "Name");
    EXPECT_EQ(Col->Width(), 120);
    ASSERT_EQ(Col->Parts()->Count(), 1);
    EXPECT_EQ(dynamic_cast<TPart*>(Col->Parts()->Items(0))->Title(), "inner");
    // Equal to the initial value of FWidth, whereas the first column has 120.
    EXPECT_EQ(dynamic_cast<TColumn*>(S->Columns()->Items(2))->Width(), 64);
    // Checks indentation and closing words at two levels. The only part ends with "end>", which
    // closes its collection too, while the first of the three columns ends with a plain "end"
    // because more items follow.
    EXPECT_THAT(WriteComponentText(&C), HasSubstr("    Columns = <\n      item\n        Title = 'Name'\n"
                                                  "        Width = 120\n        Parts = <\n          item\n"
                                                  "            Title = 'inner'\n          end>\n      end\n"));

    // Every byte value, across more than one line of hex.
    TForm B(nullptr);
    auto* Bin = new TSheet(&B);
    Bin->SetName("Bin");
    TBytes All;
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating,
    // since 7 and 256 share no factor. The first four bytes are 0, 7, 14 and 21, which is the
    // 00070E15 expected at the start of the written data. At 300 bytes there are 600 hex digits.
    for (int I = 0; I < 300; ++I) All.push_back(uint8_t(I * 7));
    Bin->SetData(All);
    const std::string Text = WriteComponentText(&B);
    EXPECT_THAT(Text, HasSubstr("    Data = {\n      00070E15"));
    TForm B2(nullptr);
    ReadComponentText(Text, &B2);
    EXPECT_EQ(Find<TSheet>(&B2, "Bin")->Data(), All);
}

TEST_F(FormFilesTest, BytesOfTheCodePageAndCharacterCodesBecomeTheirCharacters) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("cp1252.txt"), &Form);
    // é, the euro sign (0x80 in the code page), then #128 #233 #159 (€, é, Ÿ).
    EXPECT_EQ(Form.Caption(), "Caf\xC3\xA9 \xE2\x82\xAC 5\xE2\x82\xAC\xC3\xA9\xC5\xB8");
    auto* S = Find<TSheet>(&Form, "Sheet1");
    ASSERT_TRUE(S);
    EXPECT_EQ(S->Title(), "\xC3\x84rger \xE2\x80\x9Cquoted\xE2\x80\x9D");
    // The cast avoids a sign problem: where char is signed, the byte 0xE9 would compare as -23.
    EXPECT_EQ(uint8_t(S->Mark()), 0xE9);  // a byte of the code page, as the property holds it

    TForm U(nullptr);
    ReadComponentText(Fixture("codepoints.txt"), &U);
    EXPECT_EQ(U.Caption(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80");
    S = Find<TSheet>(&U, "Sheet1");
    ASSERT_TRUE(S);
    // A code point above the BMP directly and as a surrogate pair give the same character.
    EXPECT_EQ(S->Title(), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 and \xF0\x9F\x98\x80 from \xE2\x82\xAC");
    // 9679 is U+25CF, the black circle. Glyph holds the code point itself, not its UTF-8 bytes.
    EXPECT_EQ(S->Glyph(), 9679u);
    EXPECT_EQ(Find<TSheet>(&U, "Sheet2")->Title(), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5");
    // Written as UTF-8 inside quotes; C1 controls too, since #128-#159 are the code page's.
    auto* C1 = new TSheet(&U);
    C1->SetName("C1");
    // These bytes are U+0081 and U+009F. Written as the code #159, the second would come back as
    // Ÿ, as the caption of cp1252.txt shows, so the text has to carry the UTF-8 bytes themselves.
    C1->SetTitle("\xC2\x81\xC2\x9F");
    const std::string Text = WriteComponentText(&U);
    // The literal is split before the "e" because a \x escape swallows as many hex digits as
    // follow it: "\x9Fe" would be one escape, out of range for a char.
    EXPECT_THAT(Text, HasSubstr("Title = 'Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 and"));
    EXPECT_THAT(Text, HasSubstr("Title = '\xC2\x81\xC2\x9F'"));
    TForm Back(nullptr);
    ReadComponentText(Text, &Back);
    EXPECT_EQ(Find<TSheet>(&Back, "C1")->Title(), "\xC2\x81\xC2\x9F");
}

TEST_F(FormFilesTest, WhatNoFormFileCanHoldIsAWriteError) {
    struct Case {
        const char* Label;
        std::function<void(TSheet*)> Set;
        const char* Message;
    };
    // The byte 0xFF does not occur in UTF-8, and 0xC3 begins a two-byte sequence that is cut off
    // here. 0xD800 is 55296, the first surrogate, which is no character alone. The price of 1e16
    // is finite as a double, but Currency counts ten-thousandths in 64 bits and ends near 9.22e14,
    // so it is refused with the same message as a real infinity.
    const Case Cases[] = {
        {"a byte that is no UTF-8", [](TSheet* S) { S->SetTitle("ab\xFF"); }, "Property Title holds text that is not UTF-8"},
        {"a list line that is no UTF-8", [](TSheet* S) { S->Lines()->Add("\xC3"); }, "Lines.Strings holds text"},
        {"a surrogate as a character", [](TSheet* S) { S->SetGlyph(0xD800); }, "Property Glyph holds no character (55296)"},
        {"not a number", [](TSheet* S) { S->SetRatio(std::nan("")); }, "Property Ratio holds no finite number"},
        {"an infinite single", [](TSheet* S) { S->SetFactor(INFINITY); }, "Property Factor holds no finite number"},
        {"currency out of range", [](TSheet* S) { S->SetPrice(1e16); }, "Property Price holds no finite number"},
    };
    for (const Case& C : Cases) {
        // A new form for each case keeps the bad value of one out of the next. The form owns the
        // sheet and frees it when the iteration ends, also after the exception.
        TForm Form(nullptr);
        auto* S = new TSheet(&Form);
        C.Set(S);
        try {
            WriteComponentText(&Form);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << C.Label << ": written";
        } catch (const EWriteError& E) {
            EXPECT_THAT(E.Message(), HasSubstr(C.Message)) << C.Label;
        }
    }
}

TEST_F(FormFilesTest, FloatsAreWrittenWithTheFewestDigitsThatReadBackExactly) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("floats.txt"), &Form);
    auto* S = Find<TSheet>(&Form, "Sheet1");
    auto* S2 = Find<TSheet>(&Form, "Sheet2");
    ASSERT_TRUE(S && S2);
    EXPECT_EQ(S->Ratio(), 1.5);
    EXPECT_EQ(S->Scale(), -2.25e-3);
    EXPECT_EQ(S->Factor(), 0.1f);
    EXPECT_EQ(S->Price(), 12.5);
    EXPECT_EQ(S->Stamp(), 45000.75);
    // Negative zero compares equal to zero, so an equality check would not notice a lost sign;
    // signbit does.
    EXPECT_TRUE(std::signbit(S2->Scale()));
    EXPECT_EQ(S2->Stamp(), 2.0);
    const std::string Text = WriteComponentText(&Form);
    // The digits are the fewest for the property's own type. 0.1f prints as 0.1 because that text
    // gives back the same single; treated as a double it would need 0.10000000149011612.
    // 3.4028235e+38 is the largest finite single, and "-0" keeps the sign checked above.
    for (const char* Line : {"    Ratio = 1.5\n", "    Scale = -0.00225\n", "    Factor = 0.1s\n", "    Price = 12.5c\n",
                             "    Stamp = 45000.75d\n", "    Ratio = 1e+300\n", "    Scale = -0\n",
                             "    Factor = 3.4028235e+38s\n", "    Stamp = 2d\n"})
        EXPECT_THAT(Text, HasSubstr(Line));

    // Values whose shortest text is long still come back bit for bit.
    TForm R(nullptr);
    auto* X = new TSheet(&R);
    X->SetName("X");
    // The sum is not the double nearest to 0.3 and needs 17 digits, 0.30000000000000004. The next
    // value, 5e-324, is the smallest positive double.
    X->SetRatio(0.1 + 0.2);
    X->SetScale(5e-324);
    // 16777217 is 2 to the 24th plus 1, which a single cannot hold, so the literal is already
    // rounded to 16777216. The check below uses the same literal and therefore compares with the
    // rounded value.
    X->SetFactor(16777217.0f);
    X->SetStamp(-1.0 / 3);
    TForm R2(nullptr);
    ReadComponentText(WriteComponentText(&R), &R2);
    auto* Y = Find<TSheet>(&R2, "X");
    ASSERT_TRUE(Y);
    EXPECT_EQ(Y->Ratio(), 0.1 + 0.2);
    EXPECT_EQ(Y->Scale(), 5e-324);
    EXPECT_EQ(Y->Factor(), 16777217.0f);
    EXPECT_EQ(Y->Stamp(), -1.0 / 3);
}

struct BadCase {
    const char* Label;
    std::string Text;
    // Counted from 1 at the start of Text, and it is the place where the reader notices the
    // problem, which need not be the line where the faulty value began.
    int Line;
    const char* Message;
};

const std::string Sheet = "object F: TForm\n  object S: TSheet\n";
const BadCase BadCases[] = {
    {"lone high surrogate", Sheet + "    Title = 'a'#55357'b'\n  end\nend\n", 3, "Unpaired surrogate #55357"},
    {"lone low surrogate", Sheet + "    Title = #56832\n  end\nend\n", 3, "Unpaired surrogate #56832"},
    {"high surrogate at the end", Sheet + "    Title = #$D83D\n  end\nend\n", 3, "Unpaired surrogate #$D83D"},
    {"two high surrogates", Sheet + "    Title = #55357#55357#56832\n  end\nend\n", 3, "Unpaired surrogate #55357"},
    {"odd hex digits", Sheet + "    Data = {\n      ABC}\n  end\nend\n", 4, "odd number of hex digits"},
    {"no hex digit", Sheet + "    Data = {12 G4}\n  end\nend\n", 3, "Hex digit expected but 'G' found"},
    {"binary cut by the end", Sheet + "    Data = {1234", 3, "'}' expected but end of file found"},
    {"list cut by the end", Sheet + "    Lines.Strings = (\n      'a'\n", 5, "Value expected but end of file found"},
    {"string in a list of integers", Sheet + "    Widths = (1 'two')\n  end\nend\n", 3, "Invalid value 'two' for property Widths"},
    {"integer in a list of strings", Sheet + "    Lines.Strings = ('one' 2)\n  end\nend\n", 3, "Invalid value 2"},
    {"list for a string", Sheet + "    Title = ('a')\n  end\nend\n", 3, "Invalid value (...) for property Title"},
    {"no item in a collection", Sheet + "    Columns = < Width = 1 >\n  end\nend\n", 3, "'item' expected but 'Width' found"},
    {"collection for a string list", Sheet + "    Lines = <>\n  end\nend\n", 3, "Invalid value <...> for property Lines"},
    {"unknown item property", Sheet + "    Columns = <\n      item\n        Colour = 1\n      end>\n  end\nend\n", 5,
     "Property Colour does not exist"},
    {"float for an integer", Sheet + "    Left = 1.5\n  end\nend\n", 3, "Invalid value 1.5 for property Left"},
    {"float out of range", Sheet + "    Ratio = 1e999\n  end\nend\n", 3, "Value 1e999 out of range for property Ratio"},
    {"single out of range", Sheet + "    Factor = 1e39\n  end\nend\n", 3, "Value 1e39 out of range for property Factor"},
    {"currency out of range", Sheet + "    Price = 1e16c\n  end\nend\n", 3, "Value 1e16c out of range for property Price"},
    {"two characters", Sheet + "    Glyph = 'ab'\n  end\nend\n", 3, "Invalid value 'ab' for property Glyph"},
    {"surrogate as a number", Sheet + "    Glyph = 56000\n  end\nend\n", 3, "Value 56000 out of range for property Glyph"},
    {"code point too large", Sheet + "    Glyph = 1114112\n  end\nend\n", 3, "Value 1114112 out of range"},
    {"char beyond the code page", Sheet + "    Mark = #1055\n  end\nend\n", 3, "Invalid value"},
    {"negative creation order", "object F: TForm\n  object S: TSheet [-1]\n  end\nend\n", 2, "Creation order expected"},
    {"design position past 16 bits", "object F: TForm\n  object M: TPopupMenu\n    Left = 65536\n  end\nend\n", 3,
     "Value 65536 out of range for property Left"},
    {"design position below 16 bits", "object F: TForm\n  object M: TPopupMenu\n    Top = -32769\n  end\nend\n", 3,
     "Value -32769 out of range for property Top"},
    {"unknown property of a frame", "object F: TForm\n  inline R: TFrame\n    Colour = 1\n  end\nend\n", 3,
     "Property Colour does not exist"},
    {"unknown cursor name", "object F: TForm\n  Cursor = crBusy\nend\n", 2, "Invalid value crBusy for property Cursor"},
    {"cursor out of range", "object F: TForm\n  Cursor = 40000\nend\n", 2, "Value 40000 out of range for property Cursor"},
    {"bad UTF-8 after a byte-order mark", "\xEF\xBB\xBFobject F: TForm\n  Caption = '\xE9'\nend\n", 2, "Invalid UTF-8 byte #233"},
};

class GrammarErrorTest : public FormFilesTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GrammarErrorTest, RaisesAReadErrorAtTheLineAndLeavesNothing) {
    const BadCase& C = GetParam();
    TForm Root(nullptr);
    try {
        ReadComponentText(C.Text, &Root);
        // FAIL returns from the test, so the checks after the catch run only when the read did
        // raise a read error.
        FAIL() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Line(), C.Line) << E.Message();
        EXPECT_THAT(E.Message(), HasSubstr(C.Message));
    }
    // By the time the error is found, most of the texts have already had a sheet or another
    // component created. A failed read has to free those and clear csLoading on the root;
    // otherwise the form would go on behaving as if it were still being read.
    EXPECT_EQ(Root.ComponentCount(), 0);
    EXPECT_FALSE(Root.ComponentState().Contains(csLoading));
}

INSTANTIATE_TEST_SUITE_P(Cases, GrammarErrorTest, ::testing::ValuesIn(BadCases), [](const auto& Info) {
    // Spaces and hyphens in a label become underscores, so "odd hex digits" runs as
    // odd_hex_digits. Labels must stay distinct after that change.
    std::string N = Info.param.Label;
    for (char& Ch : N)
        if (!std::isalnum(uint8_t(Ch))) Ch = '_';
    return N;
});

// ---- headers ----
TEST_F(FormFilesTest, InheritedObjectsApplyToTheComponentsTheOwnerHas) {
    TForm Form(nullptr);
    auto* Existing = new TSheet(&Form);
    Existing->SetName("Sheet1");
    Existing->SetParent(&Form);
    // A value that the check below expects to find untouched: applying an inherited object sets
    // what the file names and leaves the rest of the existing component as it was.
    Existing->SetLeft(33);
    ReadComponentText(Fixture("inherited.txt"), &Form);
    EXPECT_EQ(Form.Name(), "Form2");
    ASSERT_EQ(Form.ComponentCount(), 3);
    // The same object, not a new one of the same name. With the two sheets the read adds, the form
    // ends up with three components.
    EXPECT_EQ(Form.Components(0), Existing);
    EXPECT_EQ(Existing->Title(), "changed in the descendant");
    EXPECT_EQ(Existing->Left(), 33);
    EXPECT_TRUE(Existing->ComponentState().Contains(csAncestor));
    EXPECT_FALSE(Existing->ComponentState().Contains(csLoading));
    // The position corresponds to the number in square brackets after the class in an object
    // header, as in the "[0]" written for Sheet2 below.
    EXPECT_EQ(Find<TSheet>(&Form, "Sheet3")->ChildPos(), 1);
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("inherited Form2: TForm\n"));
    EXPECT_THAT(Text, HasSubstr("  inherited Sheet1: TSheet\n"));
    EXPECT_THAT(Text, HasSubstr("  object Sheet2: TSheet [0]\n"));
}

TEST_F(FormFilesTest, FramesOwnWhatTheyHoldSoNamesRepeatAcrossThem) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("inline-frames.txt"), &Form);
    auto* F1 = Find<TFrame>(&Form, "Frame1");
    auto* F2 = Find<TFrame>(&Form, "Frame2");
    ASSERT_TRUE(F1 && F2);
    EXPECT_TRUE(F1->ComponentState().Contains(csInline));
    // The frame is the owner passed in here, because the form does not own what its frames hold.
    // Sheet1 exists in both frames, and this is how the two are told apart.
    auto* A = Find<TSheet>(F1, "Sheet1");
    auto* B = Find<TSheet>(F1, "Sheet2");
    auto* C = Find<TSheet>(F2, "Sheet1");
    auto* D = Find<TSheet>(&Form, "Sheet3");
    ASSERT_TRUE(A && B && C && D);
    EXPECT_EQ(A->Parent(), F1);
    EXPECT_EQ(C->Parent(), F2);
    EXPECT_EQ(C->Title(), "in the second frame");
    // A name resolves in its own frame first, then through a frame's name.
    EXPECT_EQ(A->Buddy(), B);
    EXPECT_EQ(B->Buddy(), A);
    EXPECT_EQ(C->Buddy(), B);
    EXPECT_EQ(D->Buddy(), C);
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("  inline Frame2: TFrame\n"));
    // C sits in the second frame and its buddy in the first, so the bare name is not enough and
    // the first frame's name goes in front. D belongs to the form and reaches C the same way,
    // through Frame2.
    EXPECT_THAT(Text, HasSubstr("      Buddy = Frame1.Sheet2\n"));
    EXPECT_THAT(Text, HasSubstr("    Buddy = Frame2.Sheet1\n"));
}

TEST_F(FormFilesTest, AReferenceIsWrittenWithTheNamesThatFindItFromWhereItIsRead) {
    // The form F holds a frame Frame1, which holds another frame also called Frame1. The inner one
    // has sheets A and B, the outer one has its own B. A's buddy is plain "B", which has to find
    // the inner sheet.
    const std::string Text =
        "object F: TForm\n  inline Frame1: TFrame\n    inline Frame1: TFrame\n      object A: TSheet\n"
        "        Buddy = B\n      end\n      object B: TSheet\n      end\n    end\n    object B: TSheet\n    end\n"
        "  end\nend\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    auto* Outer = Find<TFrame>(&Form, "Frame1");
    ASSERT_TRUE(Outer);
    auto* Inner = Find<TFrame>(Outer, "Frame1");
    ASSERT_TRUE(Inner);
    auto* A = Find<TSheet>(Inner, "A");
    ASSERT_TRUE(A);
    EXPECT_EQ(A->Buddy(), Inner->FindComponent("B"));
    // The outer frame's B is hidden from A by the inner B, and "Frame1" means the inner frame
    // there: only the name from the root finds it.
    auto* OuterB = Find<TSheet>(Outer, "B");
    A->SetBuddy(OuterB);
    const std::string Written = WriteComponentText(&Form);
    // Read from the root down: F is the form, Frame1 its own frame, the outer one, and B that
    // frame's sheet. Beginning with the root's name avoids the inner Frame1.
    EXPECT_THAT(Written, HasSubstr("        Buddy = F.Frame1.B\n"));
    TForm Back(nullptr);
    ReadComponentText(Written, &Back);
    auto* BackA = dynamic_cast<TSheet*>(Back.FindComponent("Frame1")->FindComponent("Frame1")->FindComponent("A"));
    ASSERT_TRUE(BackA);
    EXPECT_EQ(BackA->Buddy(), Back.FindComponent("Frame1")->FindComponent("B"));
    // When even that is hidden, writing says so rather than write a name that finds another.
    auto* Hider = new TSheet(Inner);
    // With a sheet named F beside A, the first part of "F.Frame1.B" now finds that sheet instead
    // of the form, so the last remaining path to the outer B is gone.
    Hider->SetName("F");
    EXPECT_THROW(WriteComponentText(&Form), EWriteError);
}

TEST_F(FormFilesTest, NamesMayBeUtf8) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("utf8-idents.txt"), &Form);
    EXPECT_EQ(Form.Name(), "Gr\xC3\xB6\xC3\x9F" "e");
    // The literal is split because "b" is a hex digit and would be taken into the escape before
    // it.
    auto* S = Find<TSheet>(&Form, "\xC3\x9C" "berSheet");
    ASSERT_TRUE(S);
    EXPECT_EQ(S->Buddy(), Form.FindComponent("\xC3\x84rger"));
    // A digit is refused as the first character even when a letter outside ASCII follows.
    EXPECT_THROW(S->SetName("9\xC3\x84"), EComponentError);
}

// ---- properties the IDE writes ----
TEST_F(FormFilesTest, FormPropertiesReadAndBehave) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("form-props.txt"), &Form);
    EXPECT_EQ(Form.ClientWidth(), 330);
    EXPECT_EQ(Form.ClientHeight(), 220);
    EXPECT_EQ(Form.Position(), poScreenCenter);
    EXPECT_EQ(Form.BorderIcons(), (TBorderIcons{biSystemMenu, biHelp}));
    EXPECT_EQ(Form.FormStyle(), fsStayOnTop);
    EXPECT_EQ(Form.TextHeight(), 13);
    EXPECT_TRUE(Form.OldCreateOrder());
    EXPECT_TRUE(Form.AutoSize());
    EXPECT_EQ(Form.Constraints()->MinWidth(), 150);
    EXPECT_FALSE(Form.HorzScrollBar()->Visible());
    EXPECT_EQ(Form.VertScrollBar()->Range(), 400);
    EXPECT_EQ(Form.VertScrollBar()->Increment(), 12);
    EXPECT_EQ(Form.Menu(), Form.FindComponent("MainMenu1"));
    EXPECT_EQ(Form.ActiveControl(), Form.FindComponent("Edit2"));
    // Design positions of components that are no controls, at the ends of their range.
    EXPECT_EQ(Form.FindComponent("MainMenu1")->DesignInfo(), 16 << 16 | 200);
    // DesignInfo packs Top into the high 16 bits and Left into the low 16. Here Top is 32767 and
    // Left is -4, which is 65536 - 4 = 0xFFFC in 16 bits. The cast compares the bits without
    // regard to the sign of the int.
    EXPECT_EQ(uint32_t(Form.FindComponent("PopupMenu1")->DesignInfo()), 32767u << 16 | 0xFFFCu);
    const std::string Text = WriteComponentText(&Form);
    // The form writes its client size in place of its outer size. The pattern begins with a line
    // break and exactly two spaces, so it matches a property of the form itself and not the Width
    // of a control inside it.
    EXPECT_THAT(Text, ::testing::Not(HasSubstr("\n  Width = ")));
    EXPECT_THAT(Text, HasSubstr("  ClientWidth = 330\n"));
    EXPECT_THAT(Text, HasSubstr("    Left = -4\n    Top = 32767\n  end\n"));

    // With its window: the client area is what the file gave, the frame around it.
    Form.HandleNeeded();
    EXPECT_EQ(Form.ClientWidth(), 330);
    EXPECT_EQ(Form.ClientHeight(), 220);
    // Once there is a window, the outer width includes the frame and exceeds the client width,
    // which must stay at 330.
    EXPECT_GT(Form.Width(), 330);
    // Centred on the screen when shown.
    Windows::SetScreenSize(1000, 800);
    Form.Show();
    EXPECT_EQ(Form.Left(), (1000 - Form.Width()) / 2);
    EXPECT_EQ(Form.Top(), (800 - Form.Height()) / 2);
    Form.Hide();
    Windows::SetScreenSize(1280, 1024);

    // The system menu goes with its border icon.
    TForm Plain(nullptr);
    Plain.HandleNeeded();
    EXPECT_TRUE(Windows::GetWindowLong(Plain.Handle(), Windows::GWL_STYLE) & Windows::WS_SYSMENU);
    // Changes the icons while the window exists. The handle is asked for again in the check below,
    // so the test holds whether the style is altered in place or the window is made anew.
    Plain.SetBorderIcons({});
    EXPECT_FALSE(Windows::GetWindowLong(Plain.Handle(), Windows::GWL_STYLE) & Windows::WS_SYSMENU);
}

TEST_F(FormFilesTest, EditPropertiesAndPasswordCharAsTheIdeWritesThem) {
    TForm Form(nullptr);
    ReadComponentText(Fixture("edit-props.txt"), &Form);
    auto* E1 = Find<TEdit>(&Form, "Edit1");
    ASSERT_TRUE(E1);
    // The property holds a code point, so the expected character is widened to the same unsigned
    // type.
    EXPECT_EQ(E1->PasswordChar(), uint32_t('*'));
    EXPECT_EQ(E1->Alignment(), taRightJustify);
    EXPECT_TRUE(E1->NumbersOnly());
    EXPECT_EQ(E1->TextHint(), "Enter a number");
    EXPECT_EQ(E1->ExplicitWidth(), 118);
    EXPECT_EQ(E1->ExplicitHeight(), 23);
    EXPECT_EQ(Find<TEdit>(&Form, "Edit2")->PasswordChar(), 9679u);  // the number our own files held
    EXPECT_EQ(Find<TEdit>(&Form, "Edit3")->PasswordChar(), 0u);
    // The same U+25CF as in Edit2. The writer puts it out as the quoted character, the bytes E2 97
    // 8F expected below, not as the number 9679.
    EXPECT_EQ(Find<TEdit>(&Form, "Edit4")->PasswordChar(), 9679u);
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("    PasswordChar = '*'\n"));
    EXPECT_THAT(Text, HasSubstr("    PasswordChar = '\xE2\x97\x8F'\n"));
    // The alignment reaches the native edit.
    Form.HandleNeeded();
    E1->HandleNeeded();
    // The two lowest style bits hold the alignment of a native edit: 0 is left, 1 centre and 2
    // right. The mask removes the other style bits. The second check repeats this after a change
    // made while the window exists.
    EXPECT_EQ(Windows::GetWindowLong(E1->Handle(), Windows::GWL_STYLE) & 3, long(Windows::ES_RIGHT));
    E1->SetAlignment(taCenter);
    EXPECT_EQ(Windows::GetWindowLong(E1->Handle(), Windows::GWL_STYLE) & 3, long(Windows::ES_CENTER));
}

// Cursors by their names, an application's own by its number; crDefault is not written.
TEST_F(FormFilesTest, CursorsAsTheIdeWritesThem) {
    const std::string Text = "object F: TForm\n"
                             "  Cursor = crHourGlass\n"
                             "  object E1: TEdit\n"
                             "    Cursor = crIBeam\n"
                             "    DragCursor = crHandPoint\n"
                             "  end\n"
                             "  object E2: TEdit\n"
                             "    DragCursor = crSize\n"
                             "  end\n"
                             "  object S: TShape\n"
                             "    Cursor = 7\n"
                             "  end\n"
                             "end\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    EXPECT_EQ(Form.Cursor(), crHourGlass);
    EXPECT_EQ(Find<TEdit>(&Form, "E1")->Cursor(), crIBeam);
    EXPECT_EQ(Find<TEdit>(&Form, "E1")->DragCursor(), crHandPoint);
    EXPECT_EQ(Find<TEdit>(&Form, "E2")->Cursor(), crDefault);
    EXPECT_EQ(Find<TEdit>(&Form, "E2")->DragCursor(), crSizeAll) << "the obsolete name reads as its successor";
    // A number without a name stays a number in both directions, unlike the named cursors around
    // it.
    EXPECT_EQ(Find<TShape>(&Form, "S")->Cursor(), 7);
    const std::string Written = WriteComponentText(&Form);
    EXPECT_THAT(Written, HasSubstr("  Cursor = crHourGlass\n"));
    EXPECT_THAT(Written, HasSubstr("    Cursor = crIBeam\n"));
    EXPECT_THAT(Written, HasSubstr("    DragCursor = crHandPoint\n"));
    EXPECT_THAT(Written, HasSubstr("    DragCursor = crSizeAll\n"));
    EXPECT_THAT(Written, HasSubstr("    Cursor = 7\n"));
    EXPECT_EQ(Written.find("crDefault"), std::string::npos);
    // The second pass is compared with Written, not with Text, because the first write has already
    // turned crSize into crSizeAll.
    TForm Again(nullptr);
    ReadComponentText(Written, &Again);
    EXPECT_EQ(WriteComponentText(&Again), Written);
}

// ---- tolerant reading ----
TEST_F(FormFilesTest, TheErrorHookSkipsWhatItHandlesAndReportsEachWithItsLine) {
    TForm Form(nullptr);
    TSkips Skips;
    TReader Reader;
    Reader.SetOnError(Skips.Handler());
    Reader.ReadComponent(Fixture("tolerant.txt"), &Form);
    EXPECT_THAT(Skips.Lines,
                ElementsAre("3 1 Property GlassFrame.Enabled does not exist", "4 3 Class TFlowPanel not found",
                            "9 1 Property BevelOuter does not exist", "16 1 Property Flavour does not exist",
                            "19 3 Class TADOTable not found", "22 1 Property TableName does not exist",
                            "29 2 MaxLength cannot be negative (-5)", "31 3 Class TCustomerFrame not found",
                            "15 4 Component DataModule1.PopupMenu1 does not exist"));
    // The panel is a labelled box of its bounds holding the edit; the table a component.
    auto* Panel = Find<TPlaceholderControl>(&Form, "Panel1");
    ASSERT_TRUE(Panel);
    EXPECT_EQ(Panel->OriginalClassName(), "TFlowPanel");
    // The rectangle is given by its edges, so 8, 8, 208, 128 means a box 200 wide and 120 high.
    EXPECT_EQ(Panel->BoundsRect(), (Windows::TRect{8, 8, 208, 128}));
    auto* Edit = Find<TEdit>(&Form, "Edit1");
    ASSERT_TRUE(Edit);
    EXPECT_EQ(Edit->Parent(), Panel);
    EXPECT_EQ(Edit->PopupMenu(), nullptr);
    auto* Table = Find<TPlaceholderComponent>(&Form, "Table1");
    ASSERT_TRUE(Table);
    // The position is kept although the class is unknown: Top 16 in the high half, Left 240 in the
    // low half.
    EXPECT_EQ(Table->DesignInfo(), 16 << 16 | 240);
    // The refused value -5 leaves the property at 0.
    EXPECT_EQ(Find<TEdit>(&Form, "Edit2")->MaxLength(), 0);
    // A frame of an unknown class still owns what it holds: its Edit1 is not the form's.
    auto* Frame = Find<TPlaceholderControl>(&Form, "Frame1");
    ASSERT_TRUE(Frame);
    auto* Inner = Find<TEdit>(Frame, "Edit1");
    // Two edits named Edit1 can exist side by side because they have different owners, the form
    // and the placeholder.
    EXPECT_NE(Inner, Edit);
    EXPECT_EQ(Inner->Parent(), Frame);
    EXPECT_THAT(WriteComponentText(&Form), HasSubstr("  inline Frame1: TCustomerFrame\n"));
    EXPECT_THAT(WriteComponentText(&Form), HasSubstr("  object Panel1: TFlowPanel\n    Left = 8\n"));

    // The box is drawn grey with its name on it.
    Form.SetBounds(0, 0, 300, 300);
    Form.Show();
    Form.Repaint();
    const Windows::TScreenImage Img = Windows::CaptureWindow(Form.Handle());
    // The point lies inside the 200 by 120 box and has to fall on its bare background, clear of
    // the edit and of the drawn name. The capture starts at the corner of the form's window, so
    // that corner is subtracted from the screen position to get the pixel. The mask in the
    // comparison removes the top byte, leaving the colour.
    const Windows::TPoint At = Panel->ClientToScreen({150, 100});
    Windows::TRect W;
    Windows::GetWindowRect(Form.Handle(), &W);
    EXPECT_EQ(Img.At(At.X - W.Left, At.Y - W.Top) & 0xFFFFFF, 0xC0C0C0u);
    Form.Hide();
}

// ---- what a tolerant read did not take ----
// The root's class and kind (a form's own class, a frame, a data module), placeholders with every
// property and what they hold (a query's fields), a menu's items, unknown properties and
// values of known classes, references into modules not loaded, spellings: back byte for byte,
// and again after a second read.
TEST_F(FormFilesTest, ATolerantReadWritesBackWhatItDidNotTakeByteForByte) {
    for (const char* File : {"kept-unknown.txt", "kept-frame.txt", "kept-datamodule.txt"}) {
        SCOPED_TRACE(File);
        const std::string Text = Fixture(File);
        // Round 0 reads the fixture and round 1 reads what round 0 wrote. Both results are
        // compared with the original text, so a small drift in either pass shows.
        std::string Written = Text;
        for (int Round = 0; Round < 2; ++Round) {
            TForm Form(nullptr);
            TSkips Skips;
            TReader Reader;
            Reader.SetOnError(Skips.Handler());
            Reader.ReadComponent(Written, &Form);
            Written = WriteComponentText(&Form);
            EXPECT_EQ(Written, Text) << "round " << Round;
        }
    }
    // What was skipped is still skipped: an unknown class is a placeholder, holding what it held;
    // a menu's items are in their menu.
    TForm Form(nullptr);
    TSkips Skips;
    TReader Reader;
    Reader.SetOnError(Skips.Handler());
    Reader.ReadComponent(Fixture("kept-unknown.txt"), &Form);
    auto* Field = Find<TPlaceholderComponent>(&Form, "Query1NAME");
    ASSERT_TRUE(Field);
    // The field stands inside Query1 in the file, yet it is found through the form, which owns it.
    // The container is remembered separately so that the writer can nest it again.
    EXPECT_EQ(Field->FileContainer(), Form.FindComponent("Query1"));
    auto* Item = Find<TMenuItem>(&Form, "Open1");
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->Parent(), Form.FindComponent("File1"));
    // A menu item has a real parent in its menu, so it needs no remembered container to be written
    // in the right place.
    EXPECT_EQ(Item->FileContainer(), nullptr);
    // The root is a plain TForm, but the class named in the file's first line is kept beside it
    // and used when writing.
    EXPECT_EQ(Form.FileClassName(), "TCustomerForm");
    EXPECT_EQ(Find<TEdit>(&Form, "Edit2")->MaxLength(), 0);
    // The low half 0xFFF8 is -8, or 65528 when read without a sign. The file spells it 65528, as
    // the next test's replacement shows.
    EXPECT_EQ(uint32_t(Find<TMainMenu>(&Form, "MainMenu1")->DesignInfo()), 8u << 16 | 0xFFF8u);
}

// What changed since the read (moved, resized, retitled, deleted, set, scaled) is written as it
// is now, in its place; the rest stays as the file had it.
TEST_F(FormFilesTest, WhatChangedSinceATolerantReadIsWrittenAsItIsNow) {
    const std::string Text = Fixture("kept-unknown.txt");
    TForm Form(nullptr);
    TSkips Skips;
    TReader Reader;
    Reader.SetOnError(Skips.Handler());
    Reader.ReadComponent(Text, &Form);
    // Sets all four bounds at once. The file's Width of 200.5 is no integer and was kept as text;
    // a new width of 180 has to take the place of that text, not be written beside it.
    Find<TPlaceholderControl>(&Form, "Panel1")->SetBounds(20, 24, 180, 100);
    Form.SetCaption("Changed");
    // Deleting the placeholder also takes away what was remembered for it, so the whole object
    // disappears from the text, including its FocusControl line.
    delete Find<TPlaceholderControl>(&Form, "Label1");
    Find<TEdit>(&Form, "Edit2")->SetMaxLength(7);
    Find<TMainMenu>(&Form, "MainMenu1")->SetDesignInfo(16 << 16 | 30);
    // The expected text is the fixture with one replacement per change, so every other byte is
    // checked as well. Each step works on the result of the previous one, and Replaced fails the
    // test when a passage is not there.
    std::string Want = Replaced(Text, "  Caption = 'Kunde '#8364\n", "  Caption = 'Changed'\n");
    Want = Replaced(Want, "    Left = 8\n    Top = 8\n    Width = 200.5\n    Height = 120\n",
                    "    Left = 20\n    Top = 24\n    Width = 180\n    Height = 100\n");
    Want = Replaced(Want,
                    "    object Label1: TStaticText\n      Left = 4\n      Top = 40\n      Width = 31\n      Height = 13\n"
                    "      Caption = 'Name:'\n      FocusControl = Edit1\n    end\n",
                    "");
    // A known class's own property set anew goes where the writer puts it.
    Want = Replaced(Want, "    MaxLength = -5\n    PopupMenu = DataModule1.PopupMenu1\n    TabOrder = 1\n",
                    "    TabOrder = 1\n    MaxLength = 7\n    PopupMenu = DataModule1.PopupMenu1\n");
    Want = Replaced(Want, "    Left = 65528\n    Top = 8\n", "    Left = 30\n    Top = 16\n");
    EXPECT_EQ(WriteComponentText(&Form), Want);

    // Read on a screen of twice the resolution, what scaled is written scaled.
    const VclTest::TScreenAt Screen(192);
    TForm Scaled(nullptr);
    TReader Again;
    // The same TSkips is used again and gathers the problems of both reads. Its lines are not
    // checked in this test.
    Again.SetOnError(Skips.Handler());
    Again.ReadComponent(Text, &Scaled);
    const std::string Written = WriteComponentText(&Scaled);
    // At twice the resolution the panel's Left and Top go from 8 to 16 and its Height from 120 to
    // 240. Its Width stays 200.5, because that value was not taken and is written back as the file
    // had it.
    for (const char* Line : {"  ClientHeight = 440\n  ClientWidth = 660\n", "  Font.Height = -22\n",
                             "  PixelsPerInch = 192\n", "    Left = 16\n    Top = 16\n    Width = 200.5\n    Height = 240\n",
                             "    BevelOuter = bvNone\n", "  object Query1: TADOQuery\n    Left = 260\n"})
        EXPECT_THAT(Written, HasSubstr(Line));
}

// The designer's position of a component that is no control is 16 bits a side, which the IDE
// writes signed or unsigned: read strictly, and written back as spelled until it moves.
TEST_F(FormFilesTest, DesignPositionsAreSixteenBitsAndKeepTheirSpelling) {
    const std::string Text =
        "object F: TForm\n  object M: TPopupMenu\n    Left = 65528\n    Top = 65535\n  end\n"
        "  object N: TMainMenu\n    Left = -8\n    Top = 32768\n  end\nend\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    auto* M = Find<TPopupMenu>(&Form, "M");
    auto* N = Find<TMainMenu>(&Form, "N");
    ASSERT_TRUE(M && N);
    // 65528 is 0xFFF8 and 65535 is 0xFFFF, which packed with Top on the high side gives
    // 0xFFFFFFF8. N has Left -8, again 0xFFF8, and Top 32768, which is 0x8000.
    EXPECT_EQ(uint32_t(M->DesignInfo()), 0xFFFFFFF8u);
    EXPECT_EQ(uint32_t(N->DesignInfo()), 0x8000FFF8u);
    std::string Written = WriteComponentText(&Form);
    // M and N hold the same low 16 bits, but one file line says 65528 and the other -8. The packed
    // value cannot tell them apart, so the spelling has to be remembered from the read.
    EXPECT_THAT(Written, HasSubstr("  object M: TPopupMenu\n    Left = 65528\n    Top = 65535\n  end\n"));
    EXPECT_THAT(Written, HasSubstr("  object N: TMainMenu\n    Left = -8\n    Top = 32768\n  end\n"));
    TForm Back(nullptr);
    ReadComponentText(Written, &Back);
    EXPECT_EQ(WriteComponentText(&Back), Written);
    // Top 20 and Left 10. The remembered spelling no longer fits the value, so the new numbers are
    // written.
    M->SetDesignInfo(20 << 16 | 10);
    EXPECT_THAT(WriteComponentText(&Form), HasSubstr("  object M: TPopupMenu\n    Left = 10\n    Top = 20\n  end\n"));
}

TEST_F(FormFilesTest, ReferencesIntoOtherModulesResolveThroughTheRootsOwner) {
    TComponent Modules(nullptr);
    auto* DataModule = new TComponent(&Modules);
    DataModule->SetName("DataModule1");
    auto* Menu = new TPopupMenu(DataModule);
    Menu->SetName("PopupMenu1");
    // The form and the data module share an owner, and that is the route by which DataModule1 is
    // found. Modules owns both and frees them at the end of the test.
    auto* Form = new TForm(&Modules);
    ReadComponentText("object F: TForm\n  object E: TEdit\n    PopupMenu = DataModule1.PopupMenu1\n  end\nend\n", Form);
    EXPECT_EQ(Find<TEdit>(Form, "E")->PopupMenu(), Menu);
    EXPECT_THAT(WriteComponentText(Form), HasSubstr("PopupMenu = DataModule1.PopupMenu1\n"));

    // Without that module: fatal when strict, reported when tolerant.
    TForm Alone(nullptr);
    const std::string Text = "object F: TForm\n  object E: TEdit\n    PopupMenu = DataModule1.PopupMenu1\n  end\nend\n";
    EXPECT_THROW(ReadComponentText(Text, &Alone), EReadError);
    // The edit had been created before the reference failed to resolve, and the failed read freed
    // it again. That is why the same form can be used for the tolerant read below.
    EXPECT_EQ(Alone.ComponentCount(), 0);
    TSkips Skips;
    TReader Reader;
    Reader.SetOnError(Skips.Handler());
    Reader.ReadComponent(Text, &Alone);
    EXPECT_THAT(Skips.Lines, ElementsAre("3 4 Component DataModule1.PopupMenu1 does not exist"));
}

TEST_F(FormFilesTest, AnErrorTheHookLeavesUnhandledEndsTheReadAndFreesWhatWasMade) {
    TForm Form(nullptr);
    int Calls = 0;
    TReader Reader;
    Reader.SetOnError([&](TReader*, const EReadError& E, bool& Handled) {
        ++Calls;
        Handled = E.Kind() == reUnknownProperty;
    });
    try {
        Reader.ReadComponent(Fixture("tolerant.txt"), &Form);
        FAIL() << "no exception";
    } catch (const EClassNotFound& E) {
        EXPECT_EQ(E.Line(), 4);
    }
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(Form.ComponentCount(), 0);
    // Syntax errors never reach the hook.
    EXPECT_THROW(Reader.ReadComponent("object F: TForm\n  Left = \nend\n", &Form), EReadError);
    // The count has not moved, although the text just read was broken.
    EXPECT_EQ(Calls, 2);
}

// ---- converting ----
TEST_F(FormFilesTest, ConvertKeepsWhatTheNewClassTakesAndListsTheRest) {
    // The replacement is given as "tedit" while the file says TEdit, so this also checks that
    // class names are matched without regard to case.
    const TConvertResult R = ConvertFormText(Fixture("edit-props.txt"), {{"tedit", "TSheet"}});
    EXPECT_EQ(R.Replaced, 4);
    // The explicit bounds are every control's.
    EXPECT_THAT(R.Text, HasSubstr("  object Edit1: TSheet\n    Left = 8\n    Top = 8\n    Width = 120\n    Height = 21\n"
                                  "    ExplicitLeft = 4\n    ExplicitTop = 6\n    ExplicitWidth = 118\n"
                                  "    ExplicitHeight = 23\n  end\n"));
    ASSERT_EQ(R.Dropped.size(), 8u);
    // An entry gives the line in the source file, the component, the property with its value as
    // spelled there, and the reader's reason.
    EXPECT_EQ(R.Dropped[0], "Line 7: Edit1: Alignment = taRightJustify dropped: Property Alignment does not exist");
    EXPECT_EQ(R.Dropped[2], "Line 9: Edit1: PasswordChar = '*' dropped: Property PasswordChar does not exist");
    TForm Form(nullptr);
    // Read strictly on purpose: with the unsuitable properties dropped, nothing may remain that
    // the new class refuses.
    EXPECT_NO_THROW(ReadComponentText(R.Text, &Form));
    EXPECT_NE(Find<TSheet>(&Form, "Edit4"), nullptr);

    // A value the new class does not take goes too; references and events stay.
    const TConvertResult V = ConvertFormText(
        "object F: TForm\n  object A: TEdit\n    Left = 1\n    Text = 'x'\n    OnClick = AClick\n  end\n"
        "  object B: TProbeLike\n    Title = ('a')\n    Buddy = A\n  end\nend\n",
        {{"TProbeLike", "TSheet"}});
    // TProbeLike is not registered in this test, so the class being replaced need not be known.
    // The new one must be, as the last check shows. A is no TProbeLike and keeps its Text.
    EXPECT_EQ(V.Replaced, 1);
    // A value with more than fits the message is cut to its opening and an ellipsis.
    EXPECT_THAT(V.Dropped, ElementsAre("Line 8: B: Title = ( ... dropped: Invalid value (...) for property Title"));
    EXPECT_THAT(V.Text, HasSubstr("  object B: TSheet\n    Buddy = A\n  end\n"));
    EXPECT_THAT(V.Text, HasSubstr("    OnClick = AClick\n"));
    EXPECT_THROW(ConvertFormText("object F: TForm\nend\n", {{"TForm", "TNoSuchClass"}}), EClassNotFound);
}

// Each property is tried on the new class as a read would set it: a font or an alignment that
// needs a window unless it is being read is kept (it was dropped with "Control '' has no parent
// window").
TEST_F(FormFilesTest, ConvertTriesEachPropertyAsAReadWould) {
    const std::string Text =
        "object F: TForm\n  object E: TEdit\n    Left = 8\n    Alignment = taRightJustify\n"
        "    Font.Color = clRed\n    Font.Style = [fsBold]\n    ParentFont = False\n  end\nend\n";
    const TConvertResult R = ConvertFormText(Text, {{"TEdit", "TWindowedEdit"}});
    EXPECT_THAT(R.Dropped, ::testing::IsEmpty());
    // Equal to the source except for the class name, so no property was dropped, moved or spelled
    // differently.
    EXPECT_EQ(R.Text, Replaced(Text, ": TEdit", ": TWindowedEdit"));
    TForm Form(nullptr);
    ReadComponentText(R.Text, &Form);
    auto* E = Find<TWindowedEdit>(&Form, "E");
    ASSERT_TRUE(E);
    EXPECT_EQ(E->Alignment(), taRightJustify);
    EXPECT_EQ(E->Font()->Color(), clRed);
}

// Converted, a file keeps how it was written: each value's spelling, the byte-order mark, the
// code page and the line ends; only the class names change.
TEST_F(FormFilesTest, ConvertWritesBackTheFilesSpellingMarkCodePageAndLineEnds) {
    // The cases differ in what a plain read and write would lose: #13#10 and a string joined with
    // +, a byte-order mark with CR LF, single code page bytes such as 0xE9, and numbers written as
    // $10 or +5. The expected result is the input with its one class name changed.
    const struct {
        const char* Label;
        std::string Text;
    } Cases[] = {
        {"code points", "object F: TForm\n  object E: TEdit\n    Text = #1055#1088#1080'x'#13#10\n  end\nend\n"},
        {"a string across lines", "object F: TForm\n  object E: TEdit\n    TextHint = \n      'abc' +\n      'def'#$41\n  end\nend\n"},
        {"mark and CR LF", "\xEF\xBB\xBFobject F: TForm\r\n  object E: TEdit\r\n    Text = 'Z\xC3\xBCrich'\r\n  end\r\nend\r\n"},
        {"Windows-1252", "object F: TForm\n  Caption = 'Caf\xE9 \x80'\n  object E: TEdit\n    Text = 'Z\xFCrich'\n  end\nend\n"},
        {"numbers and names", "object F: TForm\n  Left = $10\n  Font.Charset = 204\n  object E: TEdit\n    Left = +5\n"
                              "    Color = $000000FF\n  end\nend\n"},
    };
    for (const auto& C : Cases) {
        const TConvertResult R = ConvertFormText(C.Text, {{"TEdit", "TWindowedEdit"}});
        EXPECT_THAT(R.Dropped, ::testing::IsEmpty()) << C.Label;
        EXPECT_EQ(R.Text, Replaced(C.Text, ": TEdit", ": TWindowedEdit")) << C.Label;
    }
    // A code page that lacks a character of a new class name: UTF-8, marked, the same characters.
    RegisterClass<TWindowedEdit>("T\xC3\x84dit");
    const TConvertResult R = ConvertFormText("object F: TForm\n  Caption = 'Caf\xE9'\n  object E: TEdit\n  end\nend\n",
                                             {{"TEdit", "T\xC3\x84dit"}});
    // The registry outlives this test, so the additional name for TWindowedEdit is taken out again
    // before the result is checked.
    UnRegisterClass("T\xC3\x84dit");
    EXPECT_EQ(R.Text, "\xEF\xBB\xBFobject F: TForm\n  Caption = 'Caf\xC3\xA9'\n  object E: T\xC3\x84dit\n  end\nend\n");
}

}  // namespace
