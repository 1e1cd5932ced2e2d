// Published lists and text form files: round trips, defaults, dotted sub-properties, the
// loading protocol, events by name and what bad input raises.
#include "platform/vcl/Streaming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VclTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace {

using namespace Vcl;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ---- fixture classes ----
enum TEdgeKind : uint8_t { ekFlat, ekRaised, ekSunken };
enum TSide : uint8_t { sdLeft, sdTop, sdRight, sdBottom };
using TSides = TSet<TSide>;

// One state of a control's appearance: a sub-object of a sub-object.
class TLook : public TPersistent {
    VCL_CLASS(TLook)
public:
    TColor Border() const { return FBorder; }
    void SetBorder(TColor Value) { FBorder = Value; }
    TEdgeKind Edge() const { return FEdge; }
    void SetEdge(TEdgeKind Value) { FEdge = Value; }
    void Assign(TPersistent* Source) override {
        auto* L = dynamic_cast<TLook*>(Source);
        if (!L) return TPersistent::Assign(Source);
        FBorder = L->FBorder;
        FEdge = L->FEdge;
    }

private:
    TColor FBorder = clBlack;
    TEdgeKind FEdge = ekFlat;
};

class TLooks : public TPersistent {
    VCL_CLASS(TLooks)
public:
    TLooks() : FNormal(new TLook), FFocused(new TLook) {}
    ~TLooks() override {
        delete FNormal;
        delete FFocused;
    }
    TLook* Normal() const { return FNormal; }
    void SetNormal(TLook* Value) { FNormal->Assign(Value); }
    TLook* Focused() const { return FFocused; }
    void SetFocused(TLook* Value) { FFocused->Assign(Value); }

private:
    TLook* FNormal;
    TLook* FFocused;
};

// What the reader did to the components, in order.
std::vector<std::string> Journal;

// A windowed control that notes the component state its setters and Loaded see.
class TProbe : public TWinControl {
    VCL_CLASS(TProbe)
public:
    explicit TProbe(TComponent* AOwner) : TWinControl(AOwner), FProperties(new TLooks) { FTabStop = true; }
    ~TProbe() override { delete FProperties; }

    uint8_t Corners() const { return FCorners; }
    void SetCorners(uint8_t Value) {
        Note();
        FCorners = Value;
    }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) {
        Note();
        FTitle = Value;
    }
    TSides Sides() const { return FSides; }
    void SetSides(TSides Value) { FSides = Value; }
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value) { FPasswordChar = Value; }
    TLooks* Properties() const { return FProperties; }
    void SetProperties(TLooks* Value) {
        FProperties->SetNormal(Value->Normal());
        FProperties->SetFocused(Value->Focused());
    }
    TProbe* Buddy() const { return FBuddy; }
    void SetBuddy(TProbe* Value) { FBuddy = Value; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    // Public but not published: no form file may set it.
    int32_t Secret() const { return FSecret; }
    void SetSecret(int32_t Value) { FSecret = Value; }

    void Loaded() override {
        ++LoadedCalls;
        StateAtLoaded = ComponentState();
        OwnedAtLoaded = Owner() ? Owner()->ComponentCount() : 0;
        Journal.push_back("Loaded " + Name());
        TWinControl::Loaded();
    }

    std::vector<TComponentState> SetterStates;
    int LoadedCalls = 0;
    TComponentState StateAtLoaded;
    int OwnedAtLoaded = 0;

private:
    void Note() { SetterStates.push_back(ComponentState()); }
    uint8_t FCorners = 2;
    std::string FTitle;
    TSides FSides{sdLeft, sdTop};
    char FPasswordChar = '\0';
    TLooks* FProperties;
    TProbe* FBuddy = nullptr;
    TNotifyEvent FOnChange;
    int32_t FSecret = 0;
};

// Linked in and publishing a property, but never registered: no form file may create it.
class TUnlistedProbe : public TProbe {
    VCL_CLASS(TUnlistedProbe)
public:
    using TProbe::TProbe;
    bool Armed() const { return FArmed; }
    void SetArmed(bool Value) { FArmed = Value; }

private:
    bool FArmed = false;
};

// A component that is no control.
class TDataProbe : public TComponent {
    VCL_CLASS(TDataProbe)
public:
    using TComponent::TComponent;
};

// Publishes nothing itself: it has its ancestor's list.
class TQuietProbe : public TProbe {
    VCL_CLASS(TQuietProbe)
public:
    using TProbe::TProbe;
};

class TJournalForm : public TForm {
    VCL_CLASS(TJournalForm)
public:
    using TForm::TForm;
    void Loaded() override {
        Journal.push_back("Loaded " + Name() + (ComponentState().Contains(csLoading) ? " loading" : ""));
        TForm::Loaded();
    }
};

const TEnumType<TEdgeKind> EdgeKindType{"TEdgeKind", {"ekFlat", "ekRaised", "ekSunken"}};
const TEnumType<TSide> SideType{"TSide", {"sdLeft", "sdTop", "sdRight", "sdBottom"}};

const TPublished<TLook> LookProperties{
    {"Border", &TLook::Border, &TLook::SetBorder, clBlack, TypeInfoColor},
    {"Edge", &TLook::Edge, &TLook::SetEdge, ekFlat},
};
const TPublished<TLooks> LooksProperties{
    {"Normal", &TLooks::Normal, &TLooks::SetNormal},
    {"Focused", &TLooks::Focused, &TLooks::SetFocused},
};
const TPublished<TProbe> ProbeProperties{
    {"TabStop", Inherited, true},
    {"Corners", &TProbe::Corners, &TProbe::SetCorners, 2},
    {"Title", &TProbe::Title, &TProbe::SetTitle},
    {"Sides", &TProbe::Sides, &TProbe::SetSides, TSides{sdLeft, sdTop}},
    {"PasswordChar", &TProbe::PasswordChar, &TProbe::SetPasswordChar, '\0'},
    {"Properties", &TProbe::Properties, &TProbe::SetProperties},
    {"Buddy", &TProbe::Buddy, &TProbe::SetBuddy},
    {"OnChange", &TProbe::OnChange, &TProbe::SetOnChange},
};

// A class that declares its whole list, as the class library's "custom" descendants do, and
// one below it that publishes one more of the entries left out.
class TDeclaringProbe : public TProbe {
    VCL_CLASS(TDeclaringProbe)
public:
    using TProbe::TProbe;
};
class TDeclaringProbeChild : public TDeclaringProbe {
    VCL_CLASS(TDeclaringProbeChild)
public:
    using TDeclaringProbe::TDeclaringProbe;
};
const TPublished<TDeclaringProbe> DeclaringProbeProperties{
    DeclaredList,
    {
        {"Title", Inherited},
        {"Visible", Inherited, false},
        {"OnEndDock", &TDeclaringProbe::OnEndDock, &TDeclaringProbe::SetOnEndDock, EventType("TEndDragEvent")},
        {"Corners", &TProbe::Corners, &TProbe::SetCorners, 7},
    }};
const TPublished<TDeclaringProbeChild> DeclaringProbeChildProperties{
    {"Enabled", Inherited},
};

const TPublished<TUnlistedProbe> UnlistedProbeProperties{
    {"Armed", &TUnlistedProbe::Armed, &TUnlistedProbe::SetArmed, false},
};

const bool Registered = [] {
    RegisterClass<TDataProbe>("TDataProbe");
    RegisterClass<TProbe>("TProbe");
    RegisterClass<TQuietProbe>("TQuietProbe");
    RegisterClass<TJournalForm>("TJournalForm");
    return true;
}();

std::vector<std::string> Names(const TPropList& L) {
    std::vector<std::string> N;
    for (const TPropInfo* P : L) N.push_back(P->Name());
    return N;
}

class StreamingTest : public VclTest::VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Journal.clear();
    }

    // A probe owned by Owner under Parent.
    static TProbe* Probe(TComponent* Owner, TWinControl* Parent, const char* Name) {
        auto* P = new TProbe(Owner);
        P->SetName(Name);
        P->SetParent(Parent);
        return P;
    }

    TMethodTable Methods;
};

// ---- published lists ----
TEST_F(StreamingTest, AClassListsItsAncestorsPropertiesFirstThenItsOwnInDeclarationOrder) {
    const auto All = Names(GetPropList<TProbe>());
    const auto Own = Names(GetPropList<TWinControl>());
    ASSERT_GT(All.size(), Own.size());
    // TWinControl's list is a prefix (TabStop re-declared in place, not moved), TProbe's follows;
    // the designer's records close both.
    const size_t Defined = 5;
    EXPECT_TRUE(std::equal(Own.begin(), Own.end() - Defined, All.begin()));
    EXPECT_THAT(std::vector<std::string>(All.begin() + std::ptrdiff_t(Own.size() - Defined), All.end()),
                ElementsAre("Corners", "Title", "Sides", "PasswordChar", "Properties", "Buddy", "OnChange", "DesignSize",
                            "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight"));
    EXPECT_EQ(All.front(), "Tag");
    EXPECT_THAT(std::vector<std::string>(All.begin() + 1, All.begin() + 5), ElementsAre("Left", "Top", "Width", "Height"));

    // The re-declaration changed the default and kept the getter and setter.
    TProbe P(nullptr);
    const TPropInfo* TabStop = GetPropInfo(&P, "tabstop");
    ASSERT_NE(TabStop, nullptr);
    EXPECT_EQ(TabStop->Default(), 1);
    EXPECT_TRUE(TabStop->IsDefaultValue(&P));
    TabStop->SetOrd(&P, 0);
    EXPECT_FALSE(P.TabStop());
    const TPropInfo* Inherited = nullptr;
    for (const TPropInfo* I : GetPropList<TWinControl>())
        if (I->Name() == "TabStop") Inherited = I;
    ASSERT_NE(Inherited, nullptr);
    EXPECT_EQ(Inherited->Default(), 0) << "the ancestor's entry keeps its own default";

    TQuietProbe Q(nullptr);
    EXPECT_EQ(Names(GetPropList(&Q)), All);
}

// Of the ancestors' entries a whole declared list keeps only the always-published ones in
// place; the rest are published where it (or a descendant) names them, or not at all.
TEST_F(StreamingTest, AWholeDeclaredListKeepsTheAlwaysPublishedAndOrdersTheRest) {
    EXPECT_THAT(Names(GetPropList<TDeclaringProbe>()),
                ElementsAre("Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpType", "HelpKeyword", "HelpContext",
                            "Title", "Visible", "OnEndDock", "Corners", "DesignSize", "ExplicitLeft", "ExplicitTop",
                            "ExplicitWidth", "ExplicitHeight"));
    EXPECT_THAT(Names(GetPropList<TDeclaringProbeChild>()),
                ElementsAre("Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpType", "HelpKeyword", "HelpContext",
                            "Title", "Visible", "OnEndDock", "Corners", "Enabled", "DesignSize", "ExplicitLeft", "ExplicitTop",
                            "ExplicitWidth", "ExplicitHeight"));
    TDeclaringProbe P(nullptr);
    EXPECT_EQ(GetPropInfo(&P, "Visible")->Default(), 0) << "a re-declared entry takes its new default";
    EXPECT_EQ(GetPropInfo(&P, "Corners")->Default(), 7);
    EXPECT_EQ(GetPropInfo(&P, "Color"), nullptr);
    GetPropInfo(&P, "Title")->SetStr(&P, "kept");
    EXPECT_EQ(P.Title(), "kept") << "the ancestor's accessors stay";
    // An event named on its line shows that name, the same record for the same name.
    EXPECT_EQ(GetPropInfo(&P, "OnEndDock")->PropType(), EventType("TEndDragEvent"));
    EXPECT_EQ(EventType("TEndDragEvent")->Kind, tkMethod);
    EXPECT_EQ(EventType("TEndDragEvent")->Name, "TEndDragEvent");
    EXPECT_NE(EventType("TStartDockEvent"), EventType("TEndDragEvent"));
}

TEST_F(StreamingTest, PropertyRecordsKnowTheirTypes) {
    TProbe P(nullptr);
    struct Case {
        const char* Name;
        TTypeKind Kind;
        const char* Type;
    } Cases[] = {
        {"Corners", tkInteger, "Byte"},    {"Title", tkString, "string"},     {"Sides", tkSet, "set of TSide"},
        {"PasswordChar", tkChar, "Char"},  {"Properties", tkClass, "TLooks"}, {"Buddy", tkClass, "TProbe"},
        {"OnChange", tkMethod, "TNotifyEvent"}, {"Color", tkColor, "TColor"}, {"Enabled", tkEnumeration, "Boolean"},
        {"Anchors", tkSet, "TAnchors"},    {"OnMouseDown", tkMethod, "TMouseEvent"},
    };
    for (const Case& C : Cases) {
        const TPropInfo* I = GetPropInfo(&P, C.Name);
        ASSERT_NE(I, nullptr) << C.Name;
        EXPECT_EQ(I->Kind(), C.Kind) << C.Name;
        EXPECT_EQ(I->PropType()->Name, C.Type) << C.Name;
    }
    EXPECT_TRUE(GetPropInfo(&P, "Buddy")->PropType()->IsComponent);
    EXPECT_FALSE(GetPropInfo(&P, "Properties")->PropType()->IsComponent);
    EXPECT_EQ(GetPropInfo(&P, "Corners")->PropType()->MaxValue, 255);
}

// ---- writing and round trips ----
TEST_F(StreamingTest, AFormIsWrittenInTheTextFormat) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    Form.SetCaption("Form1");
    Form.SetBounds(192, 107, 400, 300);
    Form.Font()->SetStyle(fsBold);
    Methods.Add<TNotifyEvent>("FormCreate", [](TObject*) {});
    Form.SetOnCreate(BindHandler<TNotifyEvent>("FormCreate", [](TObject*) {}));
    TProbe* Edit = Probe(&Form, &Form, "Edit1");
    Edit->SetBounds(8, 16, 121, 21);
    Edit->SetTitle("it's");
    Edit->Properties()->Focused()->SetBorder(clRed);

    EXPECT_EQ(WriteComponentText(&Form),
              "object Form1: TForm\n"
              "  Left = 192\n"
              "  Top = 107\n"
              "  Width = 400\n"
              "  Height = 300\n"
              "  Font.Charset = DEFAULT_CHARSET\n"
              "  Font.Color = clWindowText\n"
              "  Font.Height = -11\n"
              "  Font.Name = 'MS Sans Serif'\n"
              "  Font.Style = [fsBold]\n"
              "  Caption = 'Form1'\n"
              "  PixelsPerInch = 96\n"
              "  OnCreate = FormCreate\n"
              "  object Edit1: TProbe\n"
              "    Left = 8\n"
              "    Top = 16\n"
              "    Width = 121\n"
              "    Height = 21\n"
              "    TabOrder = 0\n"
              "    Title = 'it''s'\n"
              "    Properties.Focused.Border = clRed\n"
              "  end\n"
              "end\n");
}

TEST_F(StreamingTest, AFormWithNestedControlsReadsBackToTheSameText) {
    int Clicks = 0, Downs = 0;
    Methods.Add<TNotifyEvent>("Edit1Click", [&](TObject*) { ++Clicks; });
    Methods.Add<TMouseEvent>("Edit1MouseDown", [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++Downs; });
    Methods.Add<TNotifyEvent>("FormCreate", [](TObject*) {});

    TForm Form(nullptr);
    Form.SetName("Form1");
    Form.SetCaption("it's\r\n\xC3\xA9");
    Form.Font()->SetStyle(fsBold | fsItalic);
    Form.Font()->SetName("DejaVu Sans");
    Form.SetOnCreate(BindHandler<TNotifyEvent>("FormCreate", [](TObject*) {}));
    TProbe* Panel = Probe(&Form, &Form, "Panel1");
    Panel->SetBounds(8, 8, 200, 100);
    Panel->SetColor(TColor(0x00FF8000));
    TProbe* Edit = Probe(&Form, Panel, "Edit1");
    Edit->SetTitle("tab\there, \xC2\x85 is C1, \x7F DEL; a quote ' and " + std::string(80, 'x') + " \xE2\x82\xAC");
    Edit->SetColor(clInfoBk);
    Edit->SetCorners(1);
    Edit->SetSides({});
    Edit->SetPasswordChar('*');
    Edit->Properties()->Focused()->SetBorder(clRed);
    Edit->Properties()->Normal()->SetEdge(ekSunken);
    Edit->Font()->SetHeight(-15);
    Edit->SetOnClick(BindHandler<TNotifyEvent>("Edit1Click", [](TObject*) {}));
    Edit->SetOnMouseDown(BindHandler<TMouseEvent>("Edit1MouseDown", [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}));
    TProbe* Last = Probe(&Form, &Form, "Probe3");
    Last->SetColor(SystemColor(25));  // a system colour without a name
    Last->SetPasswordChar('\'');
    Panel->SetBuddy(Last);  // a reference to a component further down the file
    Edit->SetBuddy(Panel);

    const std::string First = WriteComponentText(&Form);
    char Unnamed[16];
    std::snprintf(Unnamed, sizeof Unnamed, "$%08X", unsigned(SystemColor(25)));
    for (const std::string& Line : {
             std::string("  Caption = 'it''s'#13#10'\xC3\xA9'\n"),
             std::string("  Font.Style = [fsBold, fsItalic]\n"),
             std::string("  object Panel1: TProbe\n    Left = 8\n"),
             std::string("    Color = $00FF8000\n"),
             std::string("    Buddy = Probe3\n"),
             std::string("    object Edit1: TProbe\n"),
             std::string("      Color = clInfoBk\n"),
             std::string("      Font.Height = -15\n"),
             std::string("      ParentFont = False\n"),
             std::string("      Title = 'tab'#9'here, \xC2\x85 is C1, '#127' DEL; a quote '' and xxxxxxxxxxxxx' +\n        'xxx"),
             std::string("xxx' +\n        'xxx"),
             std::string("xxx \xE2\x82\xAC'\n"),
             std::string("      Sides = []\n"),
             std::string("      PasswordChar = '*'\n"),
             std::string("      Properties.Normal.Edge = ekSunken\n      Properties.Focused.Border = clRed\n"),
             std::string("      OnClick = Edit1Click\n"),
             std::string("      OnMouseDown = Edit1MouseDown\n"),
             std::string("    end\n  end\n  object Probe3: TProbe\n"),
             std::string("    Color = ") + Unnamed + "\n",
             std::string("    PasswordChar = ''''\n"),
         })
        EXPECT_THAT(First, HasSubstr(Line));
    EXPECT_THAT(First, ::testing::Not(HasSubstr("Corners = 2")));

    TForm Copy(nullptr);
    ReadComponentText(First, &Copy, &Methods);
    EXPECT_EQ(WriteComponentText(&Copy), First);

    auto* E = dynamic_cast<TProbe*>(Copy.FindComponent("Edit1"));
    auto* P = dynamic_cast<TProbe*>(Copy.FindComponent("Panel1"));
    ASSERT_TRUE(E && P);
    EXPECT_EQ(E->Parent(), P);
    EXPECT_EQ(P->Parent(), &Copy);
    EXPECT_EQ(E->Owner(), &Copy);
    EXPECT_EQ(E->Title(), Edit->Title());
    EXPECT_EQ(Copy.Caption(), Form.Caption());
    EXPECT_EQ(P->Buddy(), Copy.FindComponent("Probe3"));
    EXPECT_EQ(Copy.Font()->Style(), fsBold | fsItalic);
    ASSERT_TRUE(E->OnClick() && E->OnMouseDown());
    E->OnClick()(E);
    E->OnMouseDown()(E, mbLeft, {}, 1, 2);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Downs, 1);
}

TEST_F(StreamingTest, TabOrdersOutOfCreationOrderReadBackAsWritten) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    TProbe* A = Probe(&Form, &Form, "A");
    TProbe* B = Probe(&Form, &Form, "B");
    TProbe* C = Probe(&Form, &Form, "C");
    C->SetTabOrder(0);
    B->SetTabOrder(1);
    ASSERT_EQ(A->TabOrder(), 2);
    const std::string First = WriteComponentText(&Form);

    TForm Copy(nullptr);
    ReadComponentText(First, &Copy, &Methods);
    EXPECT_EQ(WriteComponentText(&Copy), First);
    for (const char* Name : {"A", "B", "C"})
        EXPECT_EQ(dynamic_cast<TWinControl*>(Copy.FindComponent(Name))->TabOrder(),
                  dynamic_cast<TWinControl*>(Form.FindComponent(Name))->TabOrder())
            << Name;
}

TEST_F(StreamingTest, ValuesEqualToTheirDeclaredDefaultAreOmitted) {
    TForm Form(nullptr);
    TProbe* P = Probe(&Form, &Form, "P");
    P->SetCorners(2);
    EXPECT_THAT(WriteComponentText(&Form), ::testing::Not(HasSubstr("Corners")));
    EXPECT_THAT(WriteComponentText(&Form), ::testing::Not(HasSubstr("Visible"))) << "a hidden form is the default";
    EXPECT_THAT(WriteComponentText(&Form), ::testing::Not(HasSubstr("TabStop"))) << "re-declared default True";
    P->SetCorners(1);
    P->SetTabStop(false);
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("    Corners = 1\n"));
    EXPECT_THAT(Text, HasSubstr("    TabStop = False\n"));

    TForm Copy(nullptr);
    ReadComponentText(Text, &Copy);
    auto* R = dynamic_cast<TProbe*>(Copy.FindComponent("P"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Corners(), 1);
    EXPECT_FALSE(R->TabStop());
}

// The ordinal properties of Obj (and its sub-objects) that a new object holds otherwise than
// declared, as "Name is X, declared Y".
void DefaultsHeldOtherwise(TPersistent* Obj, const std::string& Prefix, std::vector<std::string>& Out) {
    for (const TPropInfo* P : GetPropList(Obj)) {
        const TTypeKind K = P->Kind();
        if (K == tkClass && !P->PropType()->IsComponent) {
            if (TPersistent* Sub = P->GetObject(Obj); Sub && !dynamic_cast<TCollection*>(Sub))
                DefaultsHeldOtherwise(Sub, Prefix + P->Name() + ".", Out);
            continue;
        }
        const bool Ordinal = K == tkInteger || K == tkChar || K == tkEnumeration || K == tkSet || K == tkColor || K == tkWChar;
        if (Ordinal && P->HasDefault() && P->IsStored(Obj) && P->GetOrd(Obj) != P->Default())
            Out.push_back(Prefix + P->Name() + " is " + std::to_string(P->GetOrd(Obj)) + ", declared " +
                          std::to_string(P->Default()));
    }
}

// What the writer leaves out as a declared default must be what a new object holds, or it reads
// back as another value: a form's Color = clWindow, left out, came back as the clBtnFace a form
// starts with.
TEST_F(StreamingTest, ANewObjectOfEachRegisteredClassHoldsItsDeclaredDefaults) {
    const std::vector<TComponentClass> Classes = RegisteredClasses();
    ASSERT_GE(Classes.size(), 6u);
    for (const TComponentClass& Class : Classes) {
        std::unique_ptr<TComponent> C(Class.Create(nullptr));
        std::vector<std::string> Otherwise;
        DefaultsHeldOtherwise(C.get(), "", Otherwise);
        EXPECT_THAT(Otherwise, ::testing::IsEmpty()) << Class.Name;
    }
    for (const char* Color : {"clWindow", "clBtnFace", "clRed"}) {
        TForm Form(nullptr);
        ReadComponentText(std::string("object F: TForm\n  Color = ") + Color + "\nend\n", &Form);
        TForm Back(nullptr);
        ReadComponentText(WriteComponentText(&Form), &Back);
        std::string Name;
        ASSERT_TRUE(TypeInfoColor()->IntToIdent(Back.Color(), Name));
        EXPECT_EQ(Name, Color);
    }
}

// The font starts with a name: an empty one is written too, or it would read back as that.
TEST_F(StreamingTest, AnEmptyStringIsWrittenWhereTheObjectStartsWithAnother) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    Form.Font()->SetName("");
    Probe(&Form, &Form, "P")->SetTitle("");
    const std::string First = WriteComponentText(&Form);
    EXPECT_THAT(First, HasSubstr("  Font.Name = ''\n"));
    EXPECT_THAT(First, ::testing::Not(HasSubstr("Title"))) << "a string that starts empty is left out empty";

    TForm Copy(nullptr);
    ReadComponentText(First, &Copy);
    EXPECT_EQ(Copy.Font()->Name(), "");
    EXPECT_EQ(WriteComponentText(&Copy), First);
}

// A control inside the object of a component that holds no controls (a non-visual component, a
// control without a window) belongs to the windowed control around it, which is where the writer
// puts it back; a component that is no control is written back inside the object that held it.
TEST_F(StreamingTest, AControlInsideAnObjectThatHoldsNoControlsBelongsToTheWindowedOneAroundIt) {
    const std::string Text =
        "object Form1: TForm\n"
        "  object D: TDataProbe\n"
        "    object A: TProbe\n"
        "      Corners = 1\n"
        "    end\n"
        "  end\n"
        "  object P: TProbe\n"
        "    object S: TShape\n"
        "      object B: TProbe\n"
        "      end\n"
        "    end\n"
        "    object E: TDataProbe\n"
        "      object C: TProbe\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "end\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    auto ParentOf = [&](const char* Name) { return dynamic_cast<TControl*>(Form.FindComponent(Name))->Parent(); };
    TComponent* P = Form.FindComponent("P");
    EXPECT_EQ(ParentOf("A"), &Form);
    EXPECT_EQ(ParentOf("S"), P);
    EXPECT_EQ(ParentOf("B"), P);
    EXPECT_EQ(ParentOf("C"), P);
    const std::string First = WriteComponentText(&Form);
    // The objects and tab orders of what was written.
    std::string Outline;
    for (size_t At = 0, End; (End = First.find('\n', At)) != std::string::npos; At = End + 1) {
        const std::string Line = First.substr(At, End + 1 - At);
        const std::string Word = Line.substr(Line.find_first_not_of(' '));
        if (Word.rfind("object", 0) == 0 || Word.rfind("end", 0) == 0 || Word.rfind("TabOrder", 0) == 0) Outline += Line;
    }
    EXPECT_EQ(Outline,
              "object Form1: TForm\n"
              "  object D: TDataProbe\n"
              "  end\n"
              "  object A: TProbe\n"
              "    TabOrder = 0\n"
              "  end\n"
              "  object P: TProbe\n"
              "    TabOrder = 1\n"
              "    object S: TShape\n"
              "    end\n"
              "    object B: TProbe\n"
              "      TabOrder = 0\n"
              "    end\n"
              "    object E: TDataProbe\n"
              "    end\n"
              "    object C: TProbe\n"
              "      TabOrder = 1\n"
              "    end\n"
              "  end\n"
              "end\n");
    TForm Copy(nullptr);
    ReadComponentText(First, &Copy);
    EXPECT_EQ(WriteComponentText(&Copy), First);

    // Under a root that is no windowed control, a control has no parent and stays in the root.
    const std::string Data =
        "object D: TDataProbe\n  object A: TProbe\n    Left = 0\n    Top = 0\n    Width = 0\n    Height = 0\n"
        "    Corners = 1\n  end\nend\n";
    std::unique_ptr<TComponent> Root(CreateComponentFromText(Data));
    EXPECT_EQ(dynamic_cast<TControl*>(Root->FindComponent("A"))->Parent(), nullptr);
    EXPECT_EQ(WriteComponentText(Root.get()), Data);
}

// Bounds anywhere in the 32-bit range load: a control without a window keeps them as they
// are, a window takes them clamped into the window system's range; either way a reload reads
// what was written.
TEST_F(StreamingTest, BoundsAtTheEndsOfTheRangeReadBackAsWritten) {
    const std::string Controls =
        "  object P: TProbe\n"
        "    Left = 2147483647\n"
        "    Top = -2147483648\n"
        "    Width = -2147483648\n"
        "    Height = 2147483647\n"
        "    TabOrder = 0\n"
        "    object S: TShape\n"
        "      Left = -2147483648\n"
        "      Top = 2147483647\n"
        "      Width = 2147483647\n"
        "      Height = -2147483648\n"
        "    end\n"
        "  end\n"
        "end\n";
    TForm Hidden(nullptr);
    ReadComponentText("object Form1: TForm\n" + Controls, &Hidden);
    const std::string Kept = WriteComponentText(&Hidden);
    EXPECT_EQ(Kept.substr(Kept.find("  object P")), Controls);

    TForm Form(nullptr);
    ReadComponentText("object Form1: TForm\n  Left = -2147483648\n  Width = 2147483647\n  Height = 0\n"
                      "  Visible = True\n" + Controls,
                      &Form);
    auto* P = dynamic_cast<TProbe*>(Form.FindComponent("P"));
    ASSERT_TRUE(P && P->HandleAllocated());
    EXPECT_EQ(Form.Left(), -Windows::MaxWindowCoord);
    EXPECT_EQ(Form.Width(), Windows::MaxWindowCoord);
    EXPECT_EQ(P->BoundsRect(), (Windows::TRect{Windows::MaxWindowCoord, -Windows::MaxWindowCoord,
                                               Windows::MaxWindowCoord, 0}));
    auto* S = dynamic_cast<TControl*>(Form.FindComponent("S"));
    EXPECT_EQ(S->BoundsRect(), (Windows::TRect{INT32_MIN, INT32_MAX, -1, -1}));
    const std::string First = WriteComponentText(&Form);
    TForm Copy(nullptr);
    ReadComponentText(First, &Copy);
    EXPECT_EQ(WriteComponentText(&Copy), First);
}

// Size is Height seen at PixelsPerInch; one too large for a height gives the largest height,
// and reads back as the size that height is.
TEST_F(StreamingTest, AFontSizeBeyondAnyHeightReadsBackAsTheNearestOne) {
    const int32_t MaxSize = 1610612736;  // 2^31 pixels at 96 pixels per inch
    struct Case {
        int32_t Size, Height, Reads;
    } Cases[] = {
        {8, -11, 8},
        {-12, 16, -12},
        {MaxSize, INT32_MIN, MaxSize},
        {MaxSize + 1, INT32_MIN, MaxSize},
        {INT32_MAX, INT32_MIN, MaxSize},
        {-MaxSize, INT32_MAX, -MaxSize + 1},
        {INT32_MIN, INT32_MAX, -MaxSize + 1},
    };
    for (const Case& C : Cases) {
        TFont F;
        F.SetSize(C.Size);
        EXPECT_EQ(F.Height(), C.Height) << C.Size;
        EXPECT_EQ(F.Size(), C.Reads) << C.Size;
    }
    TFont Coarse;
    Coarse.SetPixelsPerInch(1);
    Coarse.SetHeight(INT32_MIN);
    EXPECT_EQ(Coarse.Size(), INT32_MAX) << "72 points for each pixel: more than a size holds";

    TForm Form(nullptr);
    ReadComponentText("object Form1: TForm\n  Font.Size = 2147483647\nend\n", &Form);
    EXPECT_EQ(Form.Font()->Size(), MaxSize);
    const std::string First = WriteComponentText(&Form);
    EXPECT_THAT(First, HasSubstr("  Font.Height = -2147483648\n"));
    TForm Copy(nullptr);
    ReadComponentText(First, &Copy);
    EXPECT_EQ(WriteComponentText(&Copy), First);
}

TEST_F(StreamingTest, TheReaderTakesThePlatformsSpellings) {
    const std::string Text =
        "\xEF\xBB\xBF"
        "OBJECT Form1: TForm\r\n"
        "  left = $10\r\n"
        "  Caption = 'abc' +\r\n"
        "    'def'#$41#66\r\n"
        "  FONT.STYLE = [FSBOLD , fsUnderline]\r\n"
        "  Color = clbtnface\r\n"
        "  Font.Charset = 204\r\n"
        "  Font.Color = $FF000005\r\n"
        "  object TProbe\r\n"
        "    Corners = 255\r\n"
        "    Left = -2147483648\r\n"
        "    Title = ''\r\n"
        "  END\r\n"
        "end\r\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form);
    EXPECT_EQ(Form.Left(), 16);
    EXPECT_EQ(Form.Caption(), "abcdefAB");
    EXPECT_EQ(Form.Font()->Style(), fsBold | fsUnderline);
    EXPECT_EQ(Form.Color(), clBtnFace);
    EXPECT_EQ(Form.Font()->Charset(), 204);
    EXPECT_EQ(Form.Font()->Color(), TColor(0xFF000005));
    ASSERT_EQ(Form.ComponentCount(), 1);
    auto* P = dynamic_cast<TProbe*>(Form.Components(0));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Name(), "");
    EXPECT_EQ(P->Corners(), 255);
    EXPECT_EQ(P->Left(), INT32_MIN);
    EXPECT_THAT(WriteComponentText(&Form), HasSubstr("  Font.Charset = RUSSIAN_CHARSET\n"));
    EXPECT_THAT(WriteComponentText(&Form), HasSubstr("  object TProbe\n"));
}

TEST_F(StreamingTest, TheRootIsCreatedByTheClassTheFileNames) {
    std::unique_ptr<TComponent> Root(CreateComponentFromText(
        "object Form2: TJournalForm\n  Caption = 'Two'\n  object P: TProbe\n    Corners = 7\n  end\nend\n"));
    auto* F = dynamic_cast<TJournalForm*>(Root.get());
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Name(), "Form2");
    EXPECT_EQ(F->Caption(), "Two");
    auto* P = dynamic_cast<TProbe*>(F->FindComponent("P"));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Parent(), F);
    EXPECT_EQ(P->Corners(), 7);

    try {
        CreateComponentFromText("object X: TNoSuchForm\nend\n");
        FAIL() << "no exception";
    } catch (const EClassNotFound& E) {
        EXPECT_EQ(E.Line(), 1);
        EXPECT_THAT(E.Message(), HasSubstr("TNoSuchForm"));
    }
}

// ---- the loading protocol ----
TEST_F(StreamingTest, EverythingReadIsLoadingUntilTheEndThenLoadedOnceEachInCreationOrder) {
    const std::string Text =
        "object Form1: TJournalForm\n"
        "  object A: TProbe\n"
        "    Corners = 1\n"
        "    object B: TProbe\n"
        "      Title = 'b'\n"
        "    end\n"
        "  end\n"
        "  object C: TProbe\n"
        "    Corners = 3\n"
        "    Title = 'c'\n"
        "  end\n"
        "end\n";
    TJournalForm Form(nullptr);
    ReadComponentText(Text, &Form);
    EXPECT_THAT(Journal, ElementsAre("Loaded Form1 loading", "Loaded A", "Loaded B", "Loaded C"));
    EXPECT_FALSE(Form.ComponentState().Contains(csLoading));
    for (const char* Name : {"A", "B", "C"}) {
        auto* P = dynamic_cast<TProbe*>(Form.FindComponent(Name));
        ASSERT_NE(P, nullptr) << Name;
        ASSERT_FALSE(P->SetterStates.empty()) << Name;
        for (TComponentState S : P->SetterStates) {
            EXPECT_TRUE(S.Contains(csLoading)) << Name;
            EXPECT_TRUE(S.Contains(csReading)) << Name;
        }
        EXPECT_EQ(P->LoadedCalls, 1) << Name;
        EXPECT_TRUE(P->StateAtLoaded.Contains(csLoading)) << Name;
        EXPECT_FALSE(P->StateAtLoaded.Contains(csReading)) << Name;
        EXPECT_EQ(P->OwnedAtLoaded, 3) << Name << ": Loaded comes after the whole file";
        EXPECT_FALSE(P->ComponentState().Contains(csLoading)) << Name;
    }
}

// ---- events ----
TEST_F(StreamingTest, EventsBindToHandlersByNameAndOfTheirOwnType) {
    int Changes = 0;
    Methods.Add<TNotifyEvent>("ProbeChange", [&](TObject*) { ++Changes; });
    Methods.Add<TMouseEvent>("ProbeMouseDown", [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {});
    TForm Form(nullptr);
    ReadComponentText("object F: TForm\n  object P: TProbe\n    OnChange = probechange\n  end\nend\n", &Form, &Methods);
    auto* P = dynamic_cast<TProbe*>(Form.FindComponent("P"));
    ASSERT_TRUE(P && P->OnChange());
    P->OnChange()(P);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(HandlerName(P->OnChange()), "probechange");

    // A handler bound by code without a name has nothing to be written as.
    P->SetOnClick([](TObject*) {});
    EXPECT_THAT(WriteComponentText(&Form), ::testing::Not(HasSubstr("OnClick")));

    // A design-time host without the code keeps the names.
    TMethodTable Stubs;
    Stubs.AcceptUnknown = true;
    const std::string Text = "object F: TForm\n  OnPaint = FormPaint\n  OnClose = FormClose\nend\n";
    TForm Designed(nullptr);
    ReadComponentText(Text, &Designed, &Stubs);
    EXPECT_THAT(WriteComponentText(&Designed), HasSubstr("  OnClose = FormClose\n  OnPaint = FormPaint\n"));
}

// ---- bad input ----
struct BadCase {
    const char* Label;
    std::string Text;
    int Line;
    const char* Message;  // a part of the message after "Line N: "
};

void PrintTo(const BadCase& C, std::ostream* Os) { *Os << C.Label; }

std::string Nested(int Depth) {
    std::string S;
    for (int I = 0; I < Depth; ++I) S += "object P" + std::to_string(I) + ": TProbe\n";
    for (int I = 0; I < Depth; ++I) S += "end\n";
    return S;
}

const std::string Head = "object Form1: TForm\n  object A: TProbe\n    Corners = 1\n  end\n";

const BadCase BadCases[] = {
    {"unknown class", Head + "  object B: TNoSuchEdit\n  end\nend\n", 5, "Class TNoSuchEdit not found"},
    {"unknown property", "object F: TForm\n  object A: TProbe\n    Foo = 1\n  end\nend\n", 3, "Property Foo does not exist"},
    {"unknown property of a component", "object F: TForm\n  Left = 1\n  Foo = 1\nend\n", 3, "Property Foo does not exist"},
    {"unknown sub-property", "object F: TForm\n  Font.Foo = 1\nend\n", 2, "Property Font.Foo does not exist"},
    {"sub-property of an integer", "object F: TForm\n  Left.X = 1\nend\n", 2, "Property Left.X does not exist"},
    {"sub-object given a value", "object F: TForm\n  Font = 1\nend\n", 2, "Invalid value 1 for property Font"},
    {"string for an integer", "object F: TForm\n  Left = 'abc'\nend\n", 2, "Invalid value 'abc' for property Left"},
    {"identifier for a string", "object F: TForm\n  Caption = abc\nend\n", 2, "Invalid value abc for property Caption"},
    {"real number", "object F: TForm\n  Left = 1.5\nend\n", 2, "Invalid value 1.5 for property Left"},
    {"unknown enumeration value", "object F: TForm\n  BorderStyle = bsRound\nend\n", 2,
     "Invalid value bsRound for property BorderStyle"},
    {"integer for a Boolean", "object F: TForm\n  Enabled = 1\nend\n", 2, "Invalid value 1 for property Enabled"},
    {"unknown set member", "object F: TForm\n  Font.Style = [fsBold, fsShadow]\nend\n", 2,
     "Invalid value fsShadow for property Font.Style"},
    {"byte too large", Head + "  object B: TProbe\n    Corners = 256\n  end\nend\n", 6, "Value 256 out of range for property Corners"},
    {"byte negative", Head + "  object B: TProbe\n    Corners = -1\n  end\nend\n", 6, "Value -1 out of range for property Corners"},
    {"integer beyond 32 bits", "object F: TForm\n  Left = 4294967296\nend\n", 2, "Value 4294967296 out of range for property Left"},
    {"huge integer", "object F: TForm\n  Left = 99999999999999999999\nend\n", 2, "Number 99999999999999999999 is too large"},
    {"huge hex", "object F: TForm\n  Left = $10000000000000000\nend\n", 2, "is too large"},
    {"unknown colour", "object F: TForm\n  Color = clNotAColour\nend\n", 2, "Invalid value clNotAColour for property Color"},
    {"two-character char", Head + "  object B: TProbe\n    PasswordChar = 'ab'\n  end\nend\n", 6,
     "Invalid value 'ab' for property PasswordChar"},
    {"unterminated string", "object F: TForm\n  Caption = 'abc\nend\n", 2, "Unterminated string"},
    {"string cut by the end of file", "object F: TForm\n  Caption = 'abc", 2, "Unterminated string"},
    {"character code too large", "object F: TForm\n  Caption = #1114112\nend\n", 2, "Invalid character code #1114112"},
    {"continuation without a string", "object F: TForm\n  Caption = 'a' +\n  Left = 1\nend\n", 3, "String expected but 'Left'"},
    {"missing end", Head + "  Left = 1\n", 5, "'end' expected but 'Left' found"},
    {"truncated after an object", Head, 5, "'end' expected but end of file found"},
    {"truncated in a value", "object F: TForm\n  Left =", 2, "Value expected but end of file found"},
    {"no equals sign", "object F: TForm\n  Left 1\nend\n", 2, "'=' expected but '1' found"},
    {"garbage character", "object F: TForm\n  Left = 1 ~\nend\n", 2, "Invalid character #126"},
    {"garbage byte", "object F: TForm\n  \x01 = 1\nend\n", 2, "Invalid character #1"},
    {"nul byte", std::string("object F: TForm\n\0\nend\n", 22), 2, "Invalid character #0"},
    {"not a form file", "PK\x03\x04", 1, "'object' expected but 'PK' found"},
    {"text after the end", "object F: TForm\nend\nobject G: TForm\nend\n", 3, "End of file expected but 'object' found"},
    {"property after a child", Head + "  Left = 1\nend\n", 5, "'end' expected but 'Left' found"},
    {"unknown event handler", Head + "  object B: TProbe\n    OnClick = B1Click\n  end\nend\n", 6, "Method B1Click does not exist"},
    {"handler of another type", "object F: TForm\n  OnClose = FormCreate\nend\n", 2,
     "Method FormCreate does not match the type of event OnClose"},
    {"unknown component", Head + "  object B: TProbe\n    Buddy = Nobody\n  end\nend\n", 6, "Component Nobody does not exist"},
    {"component of another class", "object F: TForm\n  object B: TProbe\n    Buddy = F\n  end\nend\n", 3,
     "Invalid value F for property Buddy"},
    {"duplicate name", Head + "  object A: TProbe\n  end\nend\n", 5, "A component named A already exists"},
    {"invalid name", "object 1F: TForm\nend\n", 1, "Identifier expected but '1'"},
    {"nesting too deep", "object F: TForm\n" + Nested(300) + "end\n", 257, "Objects nested deeper than 256 levels"},
    {"empty file", "", 1, "'object' expected but end of file found"},
    {"linked but unregistered class", "object F: TForm\n  object U: TUnlistedProbe\n    Armed = True\n  end\nend\n", 2,
     "Class TUnlistedProbe not found"},
    {"public setter that is not published", Head + "  object B: TProbe\n    Secret = 1\n  end\nend\n", 6,
     "Property Secret does not exist"},
    {"format directives in a value", "object F: TForm\n  Left = '%s%d%%'\nend\n", 2,
     "Invalid value '%s%d%%' for property Left"},
    {"negative MaxLength", "object F: TForm\n  object E: TEdit\n    MaxLength = -1\n  end\nend\n", 3,
     "MaxLength cannot be negative (-1)"},
};

class BadInputTest : public StreamingTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, RaisesAReadErrorAtTheLineAndFreesWhatWasCreated) {
    const BadCase& C = GetParam();
    Methods.Add<TNotifyEvent>("FormCreate", [](TObject*) {});
    TForm Root(nullptr);
    Root.SetName("Root");
    try {
        ReadComponentText(C.Text, &Root, &Methods);
        FAIL() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Line(), C.Line) << E.Message();
        EXPECT_THAT(E.Message(), HasSubstr("Line " + std::to_string(C.Line) + ": "));
        EXPECT_THAT(E.Message(), HasSubstr(C.Message));
    }
    EXPECT_EQ(Root.ComponentCount(), 0);
    EXPECT_FALSE(Root.ComponentState().Contains(csLoading));
    EXPECT_FALSE(Root.ComponentState().Contains(csReading));

    // The same file creating its own root leaves nothing behind either (LSan would tell).
    try {
        delete CreateComponentFromText(C.Text, nullptr, &Methods);
    } catch (const EReadError&) {
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(BadCases), [](const auto& Info) {
    std::string N = Info.param.Label;
    for (char& Ch : N)
        if (!std::isalnum(uint8_t(Ch))) Ch = '_';
    return N;
});

TEST_F(StreamingTest, AnUnknownClassIsAClassNotFoundError) {
    TForm Root(nullptr);
    EXPECT_THROW(ReadComponentText("object F: TForm\n  object X: TNoSuchEdit\n  end\nend\n", &Root), EClassNotFound);
}

}  // namespace
