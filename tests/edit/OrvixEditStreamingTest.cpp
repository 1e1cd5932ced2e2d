// The control's published list through the form writer and reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"

namespace {

using namespace Vcl;
using ::testing::HasSubstr;
using ::testing::Not;

// Counts live windows before the test body and compares the count after it. Forms declared as
// locals in the body are destroyed before TearDown runs, so a window left behind by a form or its
// edit fails the test that made it.
class OrvixStreamingTest : public ::testing::Test {
protected:
    void SetUp() override { Live = Windows::Testing::LiveWindows(); }
    void TearDown() override { EXPECT_EQ(Windows::Testing::LiveWindows(), Live); }
    size_t Live = 0;
};

// Follows one edit through writer, reader and writer again. The edit is owned by the form and
// parented to it, so it appears as a nested object and can be found by name in the copy.
TEST_F(OrvixStreamingTest, NonDefaultValuesAndDottedColoursRoundTrip) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    auto* E = new OrvixEdit::TOrvixEdit(&Form);
    E->SetName("Edit1");
    E->SetParent(&Form);
    E->Margins()->SetLeft(1);
    E->Margins()->SetTop(2);  // the declared default: not written
    E->Properties()->Focused()->SetBorder(clRed);
    E->SetAlignmentVert(OrvixEdit::avCenter);
    E->SetCornerRound(7);
    E->Corners()->SetBottomRight(false);
    const std::string Text = WriteComponentText(&Form);
    // The leading spaces give the nesting depth: two for an object inside the form, four for its
    // properties. The closing newline keeps a value such as 1 from matching the start of 10 or 12.
    for (const char* Line : {"    Margins.Left = 1\n", "    Properties.Focused.Border = clRed\n",
                             "    AlignmentVert = avCenter\n", "    CornerRound = 7\n",
                             "    Corners.BottomRight = False\n", "  object Edit1: TOrvixEdit\n"})
        EXPECT_THAT(Text, HasSubstr(Line));
    // Margins.Top was set explicitly to its default, while the others were left alone. Both must
    // be missing, because the writer compares values and does not track whether a setter was
    // called.
    for (const char* Absent : {"Margins.Top", "Margins.Right", "BorderSize", "Transparent", "Corners.TopLeft"})
        EXPECT_THAT(Text, Not(HasSubstr(Absent)));
    // The colour triples have no declared default: every colour of every state is written.
    EXPECT_THAT(Text, HasSubstr("Properties.MouseAway.Shadow = clBtnShadow\n"));

    // A second form takes the text, so the components it finds belong to the copy. Finding Edit1
    // here cannot pick up the edit owned by the first form.
    TForm Copy(nullptr);
    ReadComponentText(Text, &Copy, nullptr);
    auto* R = dynamic_cast<OrvixEdit::TOrvixEdit*>(Copy.FindComponent("Edit1"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Margins()->Left(), 1);
    // The text holds no line for Top, so this 2 comes from the edit's own construction. It matches
    // the original because the constructed value and the declared default agree.
    EXPECT_EQ(R->Margins()->Top(), 2);
    EXPECT_EQ(R->Properties()->Focused()->Border(), clRed);
    EXPECT_EQ(R->AlignmentVert(), OrvixEdit::avCenter);
    EXPECT_FALSE(R->Corners()->BottomRight());
    // Comparing the whole text also covers properties not checked one by one, and shows that
    // reading neither adds a line nor loses one.
    EXPECT_EQ(WriteComponentText(&Copy), Text);
}

// A visible form read from a file shows only when everything in it is loaded, so the edit's
// window is created outside loading and gets its rounded region.
TEST_F(OrvixStreamingTest, AVisibleFormReadFromAFileShowsWithItsEditsShaped) {
    // The size differs from a plain default and the AutoSize line is added from version 6 on,
    // matching the versions whose table row says the property is published. Visible stands before
    // the child object, so the form learns it should show before the edit has been read.
    const std::string Text =
        "object Form1: TForm\n"
        "  Left = 40\n  Top = 40\n  Width = 300\n  Height = 120\n"
        "  Visible = True\n"
        "  object Edit1: TOrvixEdit\n"
        "    Left = 8\n    Top = 8\n    Width = 121\n    Height = 21\n"
        + std::string(QIV_HOST_VERSION >= 6 ? "    AutoSize = False\n" : "") +
        "  end\n"
        "end\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form, nullptr);
    auto* E = dynamic_cast<OrvixEdit::TOrvixEdit*>(Form.FindComponent("Edit1"));
    ASSERT_NE(E, nullptr);
    ASSERT_TRUE(E->HandleAllocated()) << "the form was shown, so its edit has a window";
    // GetWindowRgn copies into a region that already exists, so an empty one is made first to
    // receive the result. ERROR as the result means the window has no region.
    Windows::HRGN R = Windows::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR) << "the edit's window has no region";
    // The control computes the shape afresh here, and EqualRgn compares it with the shape the
    // window actually holds. This catches a region that was set but for another size or rounding.
    Windows::HRGN Want = E->WindowRegion();
    EXPECT_TRUE(Windows::EqualRgn(R, Want));
    // The test owns both handles: R is a copy of the window's region, not the region itself, and
    // Want was handed out for this comparison.
    Windows::DeleteObject(R);
    Windows::DeleteObject(Want);
}

TEST_F(OrvixStreamingTest, ThePublishedListEndsWithTheControlsOwnElevenInOrder) {
    const TPropList& L = GetPropList<OrvixEdit::TOrvixEdit>();
    std::vector<std::string> Names;
    for (const TPropInfo* P : L) Names.push_back(P->Name());
    const std::vector<std::string> Own{"Alignment",   "AlignmentVert", "AntialiasMode", "BackColor",
                                       "BorderSize",  "Corners",       "CornerRound",   "Margins",
                                       "Properties",  "ShadowSize",    "Transparent"};
    // Then only the designer's records, which close every control's list.
    const std::vector<std::string> Designer{"DesignSize", "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight"};
    // The checks below step back from the end by these two lengths, so the list must be at least
    // that long before the iterators are formed.
    ASSERT_GE(Names.size(), Own.size() + Designer.size());
    EXPECT_EQ(std::vector<std::string>(Names.end() - Designer.size(), Names.end()), Designer);
    // With the five designer records cut off, the control's eleven become the tail of the list and
    // can be compared the same way.
    Names.resize(Names.size() - Designer.size());
    EXPECT_EQ(std::vector<std::string>(Names.end() - Own.size(), Names.end()), Own);
    // These come from the base's list, so they are checked for presence alone; their position is
    // covered by the test of the base class.
    for (const char* Inherited : {"AutoSelect", "Font", "OnMouseEnter", "OnMouseLeave", "Text"})
        EXPECT_THAT(Names, ::testing::Contains(std::string(Inherited)));
}

TEST_F(OrvixStreamingTest, TheColourFollowsTheStateAndIsNeverStored) {
    TForm Form(nullptr);
    auto* E = new OrvixEdit::TOrvixEdit(&Form);
    E->SetName("Edit1");
    E->SetColor(clRed);
    // The four spaces before the name matter: BackColor and the dotted state colours also end in
    // Color, but have other characters in front of it and do not match.
    EXPECT_THAT(WriteComponentText(&Form), Not(HasSubstr("    Color =")));
}

// ---- the published lists of each host version ----
// What differs between the host-version builds; the row of this build is the one checked.
struct THostVersion {
    int Version;
    // Does not count the class library's leading entries or the designer's trailing ones.
    size_t Declared;  // entries TQIVEdit declares itself
    // Whether the AutoSize property and the OnContextPopup event are published in that version.
    bool AutoSize, ContextPopup;
    // The top byte of a system colour value; the colour index sits in the low bits.
    uint32_t SystemColorFlag;
};
// The counts follow from the two flags: the full list has 51 names, version 5 lacks AutoSize and
// has 50, version 4 lacks OnContextPopup too and has 49. A further host version needs its own row,
// since ThisBuild looks the row up by number.
constexpr THostVersion HostVersions[] = {
    {4, 49, false, false, 0x80},
    {5, 50, false, true, 0x80},
    {6, 51, true, true, 0x80},
    {7, 51, true, true, 0xFF},
};
const THostVersion& ThisBuild() {
    return *std::find_if(std::begin(HostVersions), std::end(HostVersions),
                         [](const THostVersion& H) { return H.Version == QIV_HOST_VERSION; });
}

// Keeps the order of the property list, which the tests compare as well as the names.
template <class T>
std::vector<std::string> PublishedNames() {
    std::vector<std::string> Names;
    for (const TPropInfo* P : GetPropList<T>()) Names.push_back(P->Name());
    return Names;
}

// Returns a readable text for a name that is not in the list, so a failed comparison prints the
// cause instead of ending in a null pointer.
template <class T>
std::string TypeName(const std::string& Property) {
    for (const TPropInfo* P : GetPropList<T>())
        if (P->Name() == Property) return P->PropType()->Name;
    return "(not published)";
}

// Compares whole names, so asking for Color is not satisfied by BackColor.
bool Has(const std::vector<std::string>& Names, const char* Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// Published by the class library for every control, ahead of any declared list.
const std::vector<std::string> AlwaysPublished{"Tag",  "Left",     "Top",         "Width",      "Height",
                                               "Cursor", "Hint", "HelpType", "HelpKeyword", "HelpContext"};
// The designer's records, after every list.
const std::vector<std::string> DesignerRecords{"DesignSize", "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight"};

TEST(PublishedByHostVersion, TheBaseDeclaresItsListInOrderWithTheVersionsEntries) {
    const THostVersion& H = ThisBuild();
    std::vector<std::string> Declared;
    for (const char* N :
         {"Align",          "Anchors",      "AutoSelect",  "AutoSize",       "BiDiMode",     "CharCase",
          "Constraints",    "Ctl3D",        "DragCursor",  "DragKind",       "DragMode",     "Enabled",
          "Font",           "HideSelection", "ImeMode",    "ImeName",        "MaxLength",    "OEMConvert",
          "ParentBiDiMode", "ParentColor",  "ParentCtl3D", "ParentFont",     "ParentShowHint", "PasswordChar",
          "PopupMenu",      "ReadOnly",     "ShowHint",    "TabOrder",       "TabStop",      "Text",
          "Visible",        "OnChange",     "OnClick",     "OnContextPopup", "OnDblClick",   "OnDragDrop",
          "OnDragOver",     "OnEndDock",    "OnEndDrag",   "OnEnter",        "OnExit",       "OnKeyDown",
          "OnKeyPress",     "OnKeyUp",      "OnMouseDown", "OnMouseEnter",   "OnMouseLeave", "OnMouseMove",
          "OnMouseUp",      "OnStartDock",  "OnStartDrag"}) {
        // The list above is the full one of 51 names; the two entries that depend on the version
        // are dropped here, leaving the others in their order.
        if (std::string(N) == "AutoSize" && !H.AutoSize) continue;
        if (std::string(N) == "OnContextPopup" && !H.ContextPopup) continue;
        Declared.push_back(N);
    }
    // Checks the table's count against the names left after skipping, so a change to one without
    // the other shows up before the lists are compared.
    EXPECT_EQ(Declared.size(), H.Declared);
    std::vector<std::string> Want = AlwaysPublished;
    Want.insert(Want.end(), Declared.begin(), Declared.end());
    Want.insert(Want.end(), DesignerRecords.begin(), DesignerRecords.end());
    // Equality of the complete lists also fails on an extra, repeated or misplaced entry, not just
    // on a missing one.
    EXPECT_EQ(PublishedNames<QIVEdit::TQIVEdit>(), Want);
}

// The derived and data-bound classes are checked next to the base, because a property can be
// published again, or for the first time, further down the hierarchy.
TEST(PublishedByHostVersion, AutoSizeContextPopupColorAndOnResizeOnEachClass) {
    const THostVersion& H = ThisBuild();
    const struct {
        const char* Class;
        std::vector<std::string> Names;
    } Classes[] = {
        {"TQIVEdit", PublishedNames<QIVEdit::TQIVEdit>()},
        {"TOrvixEdit", PublishedNames<OrvixEdit::TOrvixEdit>()},
        {"TQIVDBEdit", PublishedNames<QIVEdit::TQIVDBEdit>()},
        {"TOrvixDBEdit", PublishedNames<OrvixDBEdit::TOrvixDBEdit>()},
    };
    for (const auto& C : Classes) {
        SCOPED_TRACE(C.Class);
        EXPECT_EQ(Has(C.Names, "AutoSize"), H.AutoSize);
        EXPECT_EQ(Has(C.Names, "OnContextPopup"), H.ContextPopup);
        EXPECT_FALSE(Has(C.Names, "Color"));
        EXPECT_FALSE(Has(C.Names, "OnResize"));
        // The class library's ten entries must open the list of each of the four classes in this
        // exact order.
        EXPECT_EQ(std::vector<std::string>(C.Names.begin(), C.Names.begin() + ptrdiff_t(AlwaysPublished.size())),
                  AlwaysPublished);
    }
}

// Works for both edits because each exposes its appearance types under the same nested names.
// TypeName looks the property up in the list of the class given, so inherited entries are found as
// well.
template <class TEdit>
void ExpectTypeNames() {
    const std::pair<const char*, const char*> Types[] = {
        {"OnContextPopup", "TContextPopupEvent"}, {"OnDragDrop", "TDragDropEvent"},
        {"OnDragOver", "TDragOverEvent"},         {"OnEndDock", "TEndDragEvent"},
        {"OnEndDrag", "TEndDragEvent"},           {"OnStartDock", "TStartDockEvent"},
        {"OnStartDrag", "TStartDragEvent"},       {"OnClick", "TNotifyEvent"},
        {"OnMouseDown", "TMouseEvent"},           {"OnKeyPress", "TKeyPressEvent"},
        {"PopupMenu", "TPopupMenu"},              {"Corners", "TEditCorners"},
        {"Margins", "TMargins"},                  {"Properties", "TEditProperties"},
        {"Font", "TFont"},                        {"BackColor", "TColor"},
    };
    for (auto [Property, Type] : Types) {
        // Without this skip, versions that do not publish the event would compare the "not
        // published" text with the type name and fail.
        if (std::string(Property) == "OnContextPopup" && !ThisBuild().ContextPopup) continue;
        EXPECT_EQ(TypeName<TEdit>(Property), Type) << Property;
    }
    EXPECT_EQ(TypeName<typename TEdit::TEditProperties>("Focused"), "TEditProperty");
    // Walks the entire list, so an event missing from the table above still fails if it shows the
    // general method type in place of its own.
    for (const TPropInfo* P : GetPropList<TEdit>()) EXPECT_NE(P->PropType()->Name, "TMethod") << P->Name();
}

TEST(PublishedByHostVersion, EventsAndObjectsShowTheirTypesNames) {
    ExpectTypeNames<OrvixEdit::TOrvixEdit>();
    ExpectTypeNames<OrvixDBEdit::TOrvixDBEdit>();
    // The names are shared; the twins' appearance types are not.
    static_assert(!std::is_same_v<OrvixEdit::TMargins, OrvixDBEdit::TMargins>);
    static_assert(!std::is_same_v<OrvixEdit::TEditProperty, OrvixDBEdit::TEditProperty>);
}

TEST(PublishedByHostVersion, PopupMenuTakesAMenuOnlyAndReadsBackFromAFormFile) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    auto* Menu = new TPopupMenu(&Form);
    Menu->SetName("Menu1");
    auto* E = new OrvixEdit::TOrvixEdit(&Form);
    E->SetName("Edit1");
    E->SetParent(&Form);
    // The published record is used in place of the control's setter, because the type check on the
    // assigned object belongs to the record.
    const TPropInfo* P = GetPropInfo(E, "PopupMenu");
    ASSERT_NE(P, nullptr);
    // The refusal is reported through the return value, which is why the accepted menu below is
    // checked the same way.
    EXPECT_FALSE(P->SetObject(E, &Form)) << "a form is no popup menu";
    ASSERT_TRUE(P->SetObject(E, Menu));
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("  object Menu1: TPopupMenu\n"));
    // A reference to another component is written as its name, not as a nested object, so the menu
    // needs a name and its own object entry in the file.
    EXPECT_THAT(Text, HasSubstr("    PopupMenu = Menu1\n"));
    TForm Copy(nullptr);
    ReadComponentText(Text, &Copy, nullptr);
    auto* R = dynamic_cast<OrvixEdit::TOrvixEdit*>(Copy.FindComponent("Edit1"));
    ASSERT_NE(R, nullptr);
    // Comparing with the menu owned by the copy shows that the name was resolved inside the form
    // being read, not to the menu of the first form.
    EXPECT_EQ(R->PopupMenu(), Copy.FindComponent("Menu1"));
}

TEST(PublishedByHostVersion, SystemColourDefaultsCarryTheVersionsFlag) {
    // Moves the flag into the top byte. For the button face, index 15, a flag of 0x80 gives
    // 0x8000000F and a flag of 0xFF gives 0xFF00000F.
    const uint32_t Flag = ThisBuild().SystemColorFlag << 24;
    auto ExpectSystem = [&](TColor C, int Index, const std::string& What) {
        EXPECT_EQ(uint32_t(C), Flag | uint32_t(Index)) << What;
    };
    TForm Form(nullptr);
    auto* Plain = new OrvixEdit::TOrvixEdit(&Form);
    auto* Bound = new OrvixDBEdit::TOrvixDBEdit(&Form);
    // The declared default and the constructed value, checked further down, must be the same
    // colour. A value equal to its default is left out of the form file, so after reading the edit
    // shows what its constructor set.
    ExpectSystem(TColor(GetPropInfo(Plain, "BackColor")->Default()), Windows::COLOR_BTNFACE, "TOrvixEdit BackColor");
    ExpectSystem(TColor(GetPropInfo(Bound, "BackColor")->Default()), Windows::COLOR_BTNFACE, "TOrvixDBEdit BackColor");
    ExpectSystem(Plain->BackColor(), Windows::COLOR_BTNFACE, "BackColor");
    ExpectSystem(Bound->BackColor(), Windows::COLOR_BTNFACE, "BackColor");
    const struct {
        const char* State;
        int Border, Color, Shadow;
    } States[] = {
        {"Disabled", Windows::COLOR_INACTIVEBORDER, Windows::COLOR_WINDOW, Windows::COLOR_INACTIVECAPTION},
        {"Focused", Windows::COLOR_3DLIGHT, Windows::COLOR_WINDOW, Windows::COLOR_3DDKSHADOW},
        {"MouseAway", Windows::COLOR_HIGHLIGHTTEXT, Windows::COLOR_WINDOW, Windows::COLOR_BTNSHADOW},
        {"MouseOver", Windows::COLOR_INACTIVECAPTION, Windows::COLOR_WINDOW, Windows::COLOR_BTNSHADOW},
    };
    // The two Properties objects have unrelated classes, so they are handled through their common
    // base and read by published name. That lets one table serve both edits.
    for (TPersistent* Props : {static_cast<TPersistent*>(Plain->Properties()), static_cast<TPersistent*>(Bound->Properties())})
        for (const auto& S : States) {
            // First step of the dotted path: the state's name yields the nested object, and the
            // colours are then read from that object's own records.
            TPersistent* T = GetPropInfo(Props, S.State)->GetObject(Props);
            ExpectSystem(TColor(GetPropInfo(T, "Border")->GetOrd(T)), S.Border, std::string(S.State) + ".Border");
            ExpectSystem(TColor(GetPropInfo(T, "Color")->GetOrd(T)), S.Color, std::string(S.State) + ".Color");
            ExpectSystem(TColor(GetPropInfo(T, "Shadow")->GetOrd(T)), S.Shadow, std::string(S.State) + ".Shadow");
        }
    // Either encoding is the same colour on screen.
    EXPECT_EQ(ColorToRGB(TColor(0x8000000F)), ColorToRGB(TColor(0xFF00000F)));
    EXPECT_EQ(ColorToRGB(clBtnFace), Windows::GetSysColor(Windows::COLOR_BTNFACE));
}

// Form files are written in the declared order: the class library's entries, then the base's
// list, then the control's own.
TEST(PublishedByHostVersion, AFormFileIsWrittenInTheDeclaredOrder) {
    TForm Form(nullptr);
    auto* E = new OrvixEdit::TOrvixEdit(&Form);
    E->SetName("Edit1");
    E->SetParent(&Form);
    E->SetHint("tip");
    // False differs from the default, so the value is due to be written where the property is
    // published. The setter itself is callable in every build.
    E->SetAutoSize(false);
    E->SetMaxLength(9);
    E->SetReadOnly(true);
    E->SetTabOrder(3);
    E->SetText("x");
    E->SetCornerRound(4);
    const std::string Text = WriteComponentText(&Form);
    std::vector<std::string> Order{"Hint", "MaxLength", "ReadOnly", "TabOrder", "Text", "CornerRound"};
    // AutoSize belongs to the base's list ahead of MaxLength, while Hint comes from the class
    // library's entries, so its place is second.
    if (ThisBuild().AutoSize) Order.insert(Order.begin() + 1, "AutoSize");
    size_t At = 0;
    for (const std::string& N : Order) {
        // The indentation and the equals sign tie the match to a complete property name; a bare
        // search for Text could stop inside a longer word.
        const size_t Found = Text.find("    " + N + " = ");
        ASSERT_NE(Found, std::string::npos) << N << " in\n" << Text;
        // Each position must lie beyond the one before. Starting from 0 is enough for the first
        // name, because the form's header line precedes any property.
        EXPECT_GT(Found, At) << N << " out of order in\n" << Text;
        At = Found;
    }
    EXPECT_EQ(Text.find("AutoSize") != std::string::npos, ThisBuild().AutoSize) << Text;
}

// What the version-4 build writes for a fitted edit: no AutoSize line, the state colours by
// name. Every build reads it, and the edit keeps the platform's AutoSize.
TEST(PublishedByHostVersion, AVersion4FormFileReadsInThisBuild) {
    const std::string Version4 =
        "object Form1: TForm\n"
        "  Left = 0\n  Top = 0\n  Width = 300\n  Height = 120\n"
        "  object Edit1: TOrvixEdit\n"
        "    Left = 8\n    Top = 8\n    Width = 121\n    Height = 21\n"
        "    TabOrder = 0\n"
        "    Text = 'v4'\n"
        "    BackColor = clWindow\n"
        "    Properties.Focused.Border = clBtnShadow\n"
        "    Properties.Focused.Color = clWindow\n"
        "    Properties.Focused.Shadow = clRed\n"
        "  end\n"
        "end\n";
    TForm Form(nullptr);
    ReadComponentText(Version4, &Form, nullptr);
    auto* E = dynamic_cast<OrvixEdit::TOrvixEdit*>(Form.FindComponent("Edit1"));
    ASSERT_NE(E, nullptr);
    // No line in the text sets it, so true is the constructed value surviving the read.
    EXPECT_TRUE(E->AutoSize());
    EXPECT_EQ(E->Text(), "v4");
    EXPECT_EQ(E->BackColor(), clWindow);
    EXPECT_EQ(E->Properties()->Focused()->Border(), clBtnShadow);
    EXPECT_EQ(E->Properties()->Focused()->Shadow(), clRed);
    // Holds in each version for one of two reasons: the property is not published, or it is
    // published and still has its default value.
    EXPECT_THAT(WriteComponentText(&Form), Not(HasSubstr("AutoSize")));
}

}  // namespace
