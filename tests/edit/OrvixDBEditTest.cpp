// TOrvixDBEdit, the data-aware twin: its appearance types against the plain control's, its
// own height fitting, keyboard entry through TDBEdit, the frame it shares with the plain
// control over a bound field's text, its published list and a form file.
//
// Sections: fixture · appearance types across the units · creation · height fitting ·
// entry and painting · published list and form files · context menus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "edit/OrvixDBEdit.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Clipboard.h"
#include "tests/edit/OrvixEditTestSupport.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/win/MenuTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;
using OrvixDBEdit::TOrvixDBEdit;

static_assert(!std::is_same_v<OrvixDBEdit::TMargins, OrvixEdit::TMargins>);
static_assert(!std::is_same_v<OrvixDBEdit::TEditCorners, OrvixEdit::TEditCorners>);
static_assert(!std::is_same_v<OrvixDBEdit::TEditProperty, OrvixEdit::TEditProperty>);
static_assert(!std::is_same_v<OrvixDBEdit::TEditProperties, OrvixEdit::TEditProperties>);
static_assert(!std::is_same_v<OrvixDBEdit::TAntialiasMode, OrvixEdit::TAntialiasMode>);
static_assert(!std::is_same_v<OrvixDBEdit::TAlignmentVert, OrvixEdit::TAlignmentVert>);
static_assert(std::is_base_of_v<TDBEdit, TOrvixDBEdit>);

// ---- fixture ----
// Counts what the twin is asked to redraw.
class TCountingDBEdit : public TOrvixDBEdit {
public:
    using TOrvixDBEdit::TOrvixDBEdit;
    int Repaints = 0;
    void Repaint() override {
        ++Repaints;
        TOrvixDBEdit::Repaint();
    }
};

// A face twice as tall as the fixed one: tmHeight 20, so a fitted default frame is 27 high.
constexpr const char* TallFace = "Orvix Tall";
constexpr int32_t FittedFixed = 1 + 13 + 2 + 2 + 2, FittedTall = 1 + 20 + 2 + 2 + 2;

// The plaid form of the plain control's tests, with a table of fruit behind a data source.
class OrvixDBEditTest : public OrvixFixture {
protected:
    void SetUp() override {
        OrvixFixture::SetUp();
        Windows::Testing::RegisterFixedFont(TallFace, 6, 16, 4);
        Db.Exec("CREATE TABLE t (name TEXT, price REAL); INSERT INTO t VALUES ('apple', 1.25);");
        Table = new TSQLiteTable(F.get());
        Table->SetName("Table");
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("t");
        Source = new TDataSource(F.get());
        Source->SetName("Source");
        Source->SetDataSet(Table);
        Table->Open();
    }
    void TearDown() override {
        OrvixFixture::TearDown();
    }

    // A bound twin on the form, 121 × 21 at (20, 20) unless given.
    TCountingDBEdit* AddDBEdit(const std::string& Field = "name", TRect Bounds = {20, 20, 141, 41},
                               const std::string& Name = "DBEdit") {
        auto* E = new TCountingDBEdit(F.get());
        E->SetName(Name);
        E->SetAutoSize(false);
        E->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
        E->SetDataSource(Source);
        E->SetDataField(Field);
        E->SetParent(F.get());
        Application->ProcessMessages();
        return E;
    }

    VclTest::TTestDatabase Db{"qiv_orvixdb_"};
    TSQLiteTable* Table = nullptr;
    TDataSource* Source = nullptr;
};

// ---- appearance types across the units ----
// Each unit's appearance objects take only their own unit's: margins and corners from the other
// unit are ignored, a colour triple from it raises; from the same unit everything copies.
TEST_F(OrvixDBEditTest, AppearanceFromTheOtherUnitChangesNothingAndFromTheSameUnitCopies) {
    TCountingDBEdit* D = AddDBEdit();
    TCountingDBEdit* D2 = AddDBEdit("name", {20, 60, 141, 81}, "DBEdit2");
    TCountingEdit* P = AddEdit({20, 100, 141, 121});
    for (TPersistent* M : {static_cast<TPersistent*>(P->Margins()), static_cast<TPersistent*>(D2->Margins())})
        GetPropInfo(M, "Left")->SetOrd(M, 7);
    P->Corners()->SetTopLeft(false);
    D2->Corners()->SetTopLeft(false);
    P->Properties()->Focused()->SetBorder(clRed);
    D2->Properties()->Focused()->SetBorder(clRed);

    struct Case {
        const char* What;
        std::function<void()> Assign;  // from the other unit
        std::function<bool()> Unchanged;
    };
    const Case Cases[] = {
        {"margins into the twin", [&] { D->Margins()->Assign(P->Margins()); },
         [&] { return D->Margins()->Left() == 2; }},
        {"corners into the twin", [&] { D->Corners()->Assign(P->Corners()); },
         [&] { return D->Corners()->TopLeft(); }},
        {"properties into the twin", [&] { D->Properties()->Assign(P->Properties()); },
         [&] { return D->Properties()->Focused()->Border() != clRed; }},
        {"margins into the plain control", [&] { P->Margins()->Assign(D->Margins()); },
         [&] { return P->Margins()->Left() == 7; }},
        {"corners into the plain control", [&] { P->Corners()->Assign(D->Corners()); },
         [&] { return !P->Corners()->TopLeft(); }},
        {"properties into the plain control", [&] { P->Properties()->Assign(D->Properties()); },
         [&] { return P->Properties()->Focused()->Border() == clRed; }},
    };
    for (const Case& C : Cases) {
        C.Assign();
        EXPECT_TRUE(C.Unchanged()) << C.What;
    }

    // With the update the setter runs of its own: the twin still redraws.
    D->Repaints = 0;
    D->SetCorners(D->Corners());
    D->SetProperties(D->Properties());
    EXPECT_EQ(D->Repaints, 2);

    const TColor TwinBorder = D->Properties()->Focused()->Border();
    const TColor PlainBorder = P->Properties()->Focused()->Border();
    for (auto [Dest, Src] : {std::pair<TPersistent*, TPersistent*>{D->Properties()->Focused(), P->Properties()->Focused()},
                             {P->Properties()->Focused(), D->Properties()->Focused()}}) {
        try {
            Dest->Assign(Src);
            ADD_FAILURE() << "a triple of the other unit must be refused";
        } catch (const EConvertError& X) {
            EXPECT_STREQ(X.what(), "Cannot assign a TEditProperty to a TEditProperty");
        }
    }
    EXPECT_EQ(D->Properties()->Focused()->Border(), TwinBorder);
    EXPECT_EQ(P->Properties()->Focused()->Border(), PlainBorder);

    // The same unit copies, through the setters.
    D->SetMargins(D2->Margins());
    D->SetCorners(D2->Corners());
    D->SetProperties(D2->Properties());
    EXPECT_EQ(D->Margins()->Left(), 7);
    EXPECT_FALSE(D->Corners()->TopLeft());
    EXPECT_EQ(D->Properties()->Focused()->Border(), clRed);
}

// ---- creation ----
TEST_F(OrvixDBEditTest, ANewTwinIsLeftJustifiedOnAMultiLineNativeEdit) {
    TCountingDBEdit* E = AddDBEdit();
    EXPECT_EQ(E->Alignment(), taLeftJustify);
    const auto Style = Windows::DWORD(Windows::GetWindowLong(E->Handle(), Windows::GWL_STYLE));
    EXPECT_TRUE(Style & Windows::ES_MULTILINE);
    EXPECT_EQ(Style & (Windows::ES_CENTER | Windows::ES_RIGHT), Windows::DWORD(Windows::ES_LEFT));
    EXPECT_EQ(E->Text(), "apple");
    EXPECT_EQ(E->CurrentState(), E->Properties()->MouseAway());
}

// ---- height fitting ----
// The twin fits its height on every window creation and on a font change only outside the
// designer and the form reader; the plain control fits on creation only outside them, and on
// a font change whenever no form is being read.
TEST_F(OrvixDBEditTest, HeightFittingOnCreationAndFontChangeByComponentState) {
    enum TState { Running, Designing, Loading };
    struct Case {
        TState State;
        bool TwinOnCreate, PlainOnCreate, TwinOnFont, PlainOnFont;
    };
    const Case Cases[] = {
        {Running, true, true, true, true},
        {Designing, true, false, false, true},
        {Loading, true, false, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.State);
        auto Check = [&](TWinControl* E, auto* Orvix, bool OnCreate, bool OnFont) {
            Orvix->SetAutoSize(true);
            E->SetBounds(20, 20, 121, 40);
            if (C.State == Designing) E->SetDesigning(true);
            if (C.State == Loading) E->Loading();
            E->SetParent(F.get());  // the window is made here
            ASSERT_TRUE(E->HandleAllocated());
            EXPECT_EQ(E->Height() == FittedFixed, OnCreate) << E->ClassName() << " on creation: " << E->Height();
            if (C.State != Running) E->SetHeight(40);
            const int32_t Before = E->Height();
            E->Font()->SetName(TallFace);
            EXPECT_EQ(E->Height(), OnFont ? FittedTall : Before) << E->ClassName() << " on a font change";
            if (C.State == Loading) E->Loaded();
            delete E;
        };
        auto* Twin = new TOrvixDBEdit(F.get());
        Check(Twin, Twin, C.TwinOnCreate, C.TwinOnFont);
        auto* Plain = new TOrvixEdit(F.get());
        Check(Plain, Plain, C.PlainOnCreate, C.PlainOnFont);
    }
}

// In the designer a font change leaves the twin's height, and the next window fits it.
TEST_F(OrvixDBEditTest, InTheDesignerTheNextWindowFitsTheHeightAFontChangeLeft) {
    auto* E = new TOrvixDBEdit(F.get());
    E->SetDesigning(true);
    E->SetBounds(20, 20, 121, 40);
    E->SetParent(F.get());
    E->SetHeight(40);
    E->Font()->SetName(TallFace);
    EXPECT_EQ(E->Height(), 40);
    E->RecreateWnd();
    Application->ProcessMessages();
    (void)E->Handle();
    EXPECT_EQ(E->Height(), FittedTall);
}

// A font change clamps border and shadow to half the smaller side, even while a form is read;
// the plain control's font change leaves them.
TEST_F(OrvixDBEditTest, AFontChangeClampsBorderAndShadow) {
    TForm Hidden(nullptr);  // no windows: nothing clamps on a resize
    auto* Twin = new TOrvixDBEdit(&Hidden);
    auto* Plain = new TOrvixEdit(&Hidden);
    for (TWinControl* E : std::initializer_list<TWinControl*>{Twin, Plain}) {
        E->SetParent(&Hidden);
        E->Loading();
    }
    auto Prepare = [](auto* E) {
        E->SetAutoSize(false);
        E->SetBounds(20, 20, 121, 40);
        E->SetBorderSize(15);
        E->SetShadowSize(12);
        E->SetHeight(10);
        ASSERT_EQ(E->BorderSize(), 15);
        E->Font()->SetName(TallFace);
        EXPECT_FALSE(E->HandleAllocated());
    };
    Prepare(Twin);
    Prepare(Plain);
    EXPECT_EQ(Twin->BorderSize(), 5);
    EXPECT_EQ(Twin->ShadowSize(), 5);
    EXPECT_EQ(Plain->BorderSize(), 15);
    EXPECT_EQ(Twin->Height(), 10) << "no fitting while loading";
    Twin->Loaded();
    Plain->Loaded();
}

// ---- entry and painting ----
// Keyboard entry runs TDBEdit's entry handling (the field's edit text replaces its display
// text) and then selects all; a click selects nothing.
TEST_F(OrvixDBEditTest, KeyboardEntryShowsTheEditTextAndSelectsAll) {
    TEdit* First = new TEdit(F.get());
    First->SetParent(F.get());
    First->SetBounds(20, 200, 100, 21);
    TCountingDBEdit* E = AddDBEdit("price");
    Table->Edit();
    Table->FieldByName("price")->SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(E->Text(), "0.3");
    First->SetFocus();
    Application->ProcessMessages();
    Windows::Testing::PressKey(Windows::VK_TAB, false, false);
    Application->ProcessMessages();
    ASSERT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), "0.30000000000000004");
    EXPECT_EQ(E->SelStart(), 0);
    EXPECT_EQ(E->SelLength(), int32_t(E->Text().size()));
    Windows::Testing::TypeText("9");
    Application->ProcessMessages();
    EXPECT_EQ(E->Text(), "9");
    Windows::Testing::PressKey(Windows::VK_TAB, false, false);  // back to First: written to the field
    Application->ProcessMessages();
    EXPECT_DOUBLE_EQ(Table->FieldByName("price")->AsFloat(), 9.0);

    const TPoint P = Screen(E, 30, 10);
    Windows::Testing::Click(P.X, P.Y);
    Application->ProcessMessages();
    ASSERT_TRUE(E->Focused());
    EXPECT_EQ(E->SelLength(), 0) << "entry by a click selects nothing";
}

// Under a field's edit mask the twin edits as TDBEdit does, in its first window and in one
// created again: each masked change is one change of the native edit, and can be undone,
// although the mask shows more bytes than the field's size lets the native edit hold.
TEST_F(OrvixDBEditTest, UnderAFieldsEditMaskTheTwinEditsAsTDBEditDoes) {
    Db.Exec("CREATE TABLE m (code VARCHAR(5)); INSERT INTO m VALUES ('');");
    auto* Codes = new TSQLiteTable(F.get());
    Codes->SetName("Codes");
    Codes->SetDatabaseName(Db.Path());
    Codes->SetTableName("m");
    auto* CodeSource = new TDataSource(F.get());
    CodeSource->SetName("CodeSource");
    CodeSource->SetDataSet(Codes);
    Codes->Open();
    Codes->FieldByName("code")->SetEditMask("000-00;0;_");  // six characters shown, five stored
    for (const char* What : {"TDBEdit", "TOrvixDBEdit", "TOrvixDBEdit in a window created again"}) {
        SCOPED_TRACE(What);
        const bool Twin = What != std::string("TDBEdit");
        TDBEdit* E = Twin ? new TOrvixDBEdit(F.get()) : new TDBEdit(F.get());
        E->SetName("Coded");
        E->SetBounds(20, 100, 121, 21);
        E->SetDataSource(CodeSource);
        E->SetDataField("code");
        E->SetParent(F.get());
        Application->ProcessMessages();
        if (What == std::string("TOrvixDBEdit in a window created again")) {
            const Windows::HWND Before = E->Handle();
            static_cast<TOrvixDBEdit*>(E)->SetAlignment(taRightJustify);
            ASSERT_NE(E->Handle(), Before);
        }
        std::vector<std::string> Seen;
        E->SetOnChange([&](TObject*) { Seen.push_back(E->EditText()); });
        E->SetFocus();
        Application->ProcessMessages();
        ASSERT_EQ(E->EditText(), "___-__");
        Windows::Testing::PressKey(Windows::VK_HOME, false, false);
        Windows::Testing::TypeText("123");
        Application->ProcessMessages();
        EXPECT_THAT(Seen, ::testing::ElementsAre("1__-__", "12_-__", "123-__"));
        Windows::Testing::PressKey('Z', false, true);
        Application->ProcessMessages();
        EXPECT_EQ(E->EditText(), "12_-__") << "the last digit undone";
        Seen.clear();
        E->SelectAll();
        E->SetSelText("987");
        EXPECT_THAT(Seen, ::testing::ElementsAre("987-__")) << "one change, seen whole";
        Windows::Testing::PressKey(Windows::VK_ESCAPE, false, false);
        Application->ProcessMessages();
        delete E;
    }
}

// The twin's native edit (a multi-line one) holds a field's line breaks as they are; what is
// typed goes back to the field with every byte of them.
TEST_F(OrvixDBEditTest, AFieldWithLineBreaksGetsBackExactlyTheText) {
    Table->Edit();
    Table->FieldByName("name")->SetAsString("a\r\nb\n");
    Table->Post();
    TEdit* First = new TEdit(F.get());
    First->SetParent(F.get());
    First->SetBounds(20, 200, 100, 21);
    TCountingDBEdit* E = AddDBEdit();
    EXPECT_EQ(E->Text(), "a\r\nb\n");
    E->SetFocus();
    Application->ProcessMessages();
    Windows::Testing::PressKey(Windows::VK_END, false, false);
    Windows::Testing::TypeText("c");
    Windows::Testing::PressKey(Windows::VK_TAB, false, false);
    Application->ProcessMessages();
    ASSERT_TRUE(First->Focused());
    EXPECT_EQ(Table->FieldByName("name")->AsString(), "a\r\nb\nc");
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT hex(name) FROM t"), "610D0A620A63");
}

// The frame is the plain control's, pixel for pixel down column 60; the text area shows the
// bound field's text.
TEST_F(OrvixDBEditTest, TheFrameIsThePlainControlsAndTheTextIsTheFields) {
    TCountingDBEdit* E = AddDBEdit();
    const auto Img = Capture();
    for (int32_t Y = 0; Y < 21; ++Y) {
        const TColor C = Y == 0 || Y == 19 ? clHighlightText : Y == 20 ? clBtnShadow : clWindow;
        EXPECT_EQ(E->FrameBitmap()->getPixel(60, Y), Argb(C)) << "surface row " << Y;
        EXPECT_EQ(At(Img, E, 60, Y), Argb(C)) << "screen row " << Y;
    }
    EXPECT_EQ(E->Text(), "apple");
    // Five glyphs of the fixed face from the text area's left edge: ink there, none past it.
    const TRect CR = ClientInWindow(E);
    auto Ink = [&](const Windows::TScreenImage& Shot, int32_t X0, int32_t X1) {
        int N = 0;
        for (int32_t Y = CR.Top; Y < CR.Bottom; ++Y)
            for (int32_t X = X0; X < X1; ++X) N += At(Shot, E, X, Y) != Argb(clWindow);
        return N;
    };
    EXPECT_GT(Ink(Img, CR.Left, CR.Left + 5 * FixedAdvance), 0);
    EXPECT_EQ(Ink(Img, CR.Left + 5 * FixedAdvance + 1, CR.Right), 0);
    Table->Edit();
    Table->FieldByName("name")->SetAsString("");
    EXPECT_EQ(E->Text(), "") << "the text follows the field";
    Application->ProcessMessages();
    EXPECT_EQ(Ink(Capture(), CR.Left, CR.Right), 0);
}

// ---- published list and form files ----
TEST_F(OrvixDBEditTest, PublishesTDBEditsListTheBaseThreeAndTheElevenLast) {
    std::vector<std::string> Base, Names;
    for (const TPropInfo* P : GetPropList<QIVEdit::TQIVDBEdit>()) Base.push_back(P->Name());
    for (const TPropInfo* P : GetPropList<TOrvixDBEdit>()) Names.push_back(P->Name());
    // The designer's records close every control's list.
    const std::vector<std::string> Designer{"DesignSize", "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight"};
    for (auto* L : {&Base, &Names}) {
        ASSERT_GE(L->size(), Designer.size());
        EXPECT_EQ(std::vector<std::string>(L->end() - Designer.size(), L->end()), Designer);
        L->resize(L->size() - Designer.size());
    }
    // AutoSize is TDBEdit's, re-declared in its place (from host version 6); the two events are new.
    ASSERT_GE(Base.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Base.end() - 2, Base.end()),
              (std::vector<std::string>{"OnMouseEnter", "OnMouseLeave"}));
    EXPECT_THAT(Base, ::testing::IsSupersetOf({"DataField", "DataSource", "ReadOnly"}));
    const std::vector<std::string> Own{"Alignment",  "AlignmentVert", "AntialiasMode", "BackColor",
                                       "BorderSize", "Corners",       "CornerRound",   "Margins",
                                       "Properties", "ShadowSize",    "Transparent"};
    ASSERT_GE(Names.size(), Own.size());
    EXPECT_EQ(std::vector<std::string>(Names.end() - Own.size(), Names.end()), Own);
    // The appearance types' lists are the plain control's, registered for the twin's types.
    std::vector<std::string> Sub;
    for (const TPropInfo* P : GetPropList<OrvixDBEdit::TEditProperty>()) Sub.push_back(P->Name());
    EXPECT_THAT(Sub, ::testing::ElementsAre("Border", "Color", "Shadow"));
    EXPECT_NE(GetClass("TOrvixDBEdit"), nullptr);
}

TEST_F(OrvixDBEditTest, AFormFileKeepsTheBindingAndTheAppearance) {
    TCountingDBEdit* E = AddDBEdit();
    E->SetBorderSize(3);
    E->Margins()->SetLeft(5);
    E->Properties()->Focused()->SetBorder(clRed);
    E->SetAlignmentVert(OrvixDBEdit::avCenter);
    TForm Form(nullptr);
    Form.SetName("Form1");
    // A twin of the plain class so that the form file holds a TOrvixDBEdit object.
    auto* W = new TOrvixDBEdit(&Form);
    W->SetName("DBEdit1");
    W->SetParent(&Form);
    auto* S = new TDataSource(&Form);
    S->SetName("Source1");
    auto* T = new TSQLiteTable(&Form);
    T->SetName("Table1");
    T->SetDatabaseName(Db.Path());
    T->SetTableName("t");
    S->SetDataSet(T);
    W->SetDataSource(S);
    W->SetDataField("name");
    W->SetBorderSize(E->BorderSize());
    W->SetMargins(E->Margins());
    W->SetProperties(E->Properties());
    W->SetAlignmentVert(E->AlignmentVert());
    const std::string Text = WriteComponentText(&Form);
    for (const char* Line : {"  object DBEdit1: TOrvixDBEdit\n", "    DataSource = Source1\n",
                             "    DataField = 'name'\n", "    BorderSize = 3\n", "    Margins.Left = 5\n",
                             "    Properties.Focused.Border = clRed\n", "    AlignmentVert = avCenter\n"})
        EXPECT_THAT(Text, ::testing::HasSubstr(Line));

    TForm Copy(nullptr);
    ReadComponentText(Text, &Copy, nullptr);
    auto* R = dynamic_cast<TOrvixDBEdit*>(Copy.FindComponent("DBEdit1"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->DataSource(), Copy.FindComponent("Source1"));
    EXPECT_EQ(R->DataField(), "name");
    EXPECT_EQ(R->BorderSize(), 3);
    EXPECT_EQ(R->Margins()->Left(), 5);
    EXPECT_EQ(R->Properties()->Focused()->Border(), clRed);
    EXPECT_EQ(R->AlignmentVert(), OrvixDBEdit::avCenter);
    EXPECT_EQ(WriteComponentText(&Copy), Text);
    dynamic_cast<TSQLiteTable*>(Copy.FindComponent("Table1"))->Open();
    EXPECT_EQ(R->Text(), "apple");
}

// ---- context menus ----
// Both controls: OnContextPopup first, which may handle it; then their PopupMenu in place of the
// native edit's menu, whose chosen item runs; without one, the native menu.
TEST_F(OrvixDBEditTest, BothControlsShowTheirPopupMenuAfterOnContextPopupElseTheNativeMenu) {
    TCustomEdit* Controls[] = {AddEdit(), AddDBEdit("name", {20, 60, 141, 81})};
    for (TCustomEdit* E : Controls) {
        SCOPED_TRACE(E->ClassName());
        std::vector<std::string> Calls;
        auto* Menu = new TPopupMenu(F.get());
        auto* Mine = new TMenuItem(F.get());
        Mine->SetCaption("&Mine");
        Mine->SetOnClick([&](TObject*) { Calls.push_back("mine"); });
        Menu->Items()->Add(Mine);
        bool Handle = false;
        E->SetOnContextPopup([&](TObject*, TPoint, bool& Handled) {
            Calls.push_back("asked");
            Handled = Handle;
        });
        const auto RightClick = [&](const char* Keys) {
            std::vector<std::string> Shown;
            MenuTest::WhileOpen([&](Windows::HWND W) {
                Shown = MenuTest::Captions(W);
                Windows::Testing::TypeText(Keys);
                return false;
            });
            const TPoint S = Screen(E, E->Width() / 2, E->Height() / 2);
            Windows::Testing::Click(S.X, S.Y, 1);
            Application->ProcessMessages();
            return Shown;
        };
        EXPECT_EQ(RightClick(""), MenuTest::EditMenuItems);
        E->SetPopupMenu(Menu);
        EXPECT_THAT(RightClick("m"), ::testing::ElementsAre("&Mine"));
        Handle = true;
        EXPECT_TRUE(RightClick("m").empty());
        EXPECT_EQ(Calls, (std::vector<std::string>{"asked", "asked", "mine", "asked"}));
    }
}

// The native edit is read-only while the dataset browses; its menu still offers Cut, Paste and
// Delete when the field and the dataset allow changes, and choosing one starts editing.
TEST_F(OrvixDBEditTest, TheContextMenusItemsRespectTheFieldAndTheDataset) {
    struct TCase {
        const char* What;
        std::function<void(TCountingDBEdit*)> Refuse;
        const char* Enabled;
    };
    const TCase Cases[] = {
        {"a browsing dataset that can edit", [](TCountingDBEdit*) {}, ".XCPD."},
        {"a read-only field", [&](TCountingDBEdit*) { Table->FieldByName("name")->SetReadOnly(true); }, "..C..."},
        {"a read-only dataset", [&](TCountingDBEdit*) { Table->SetReadOnly(true); }, "..C..."},
        {"a read-only control", [](TCountingDBEdit* E) { E->SetReadOnly(true); }, "..C..."},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TCountingDBEdit* E = AddDBEdit();
        C.Refuse(E);
        E->SetFocus();  // all of "apple" selected
        Application->ProcessMessages();
        Windows::SetClipboardText("pear");
        std::string Enabled;
        MenuTest::WhileOpen([&](Windows::HWND W) {
            Enabled = MenuTest::EditMenuEnabled(W);
            return false;
        });
        Windows::Testing::PressKey(Windows::VK_F10, true);
        Application->ProcessMessages();
        EXPECT_EQ(Enabled, C.Enabled);
        EXPECT_EQ(Table->State(), dsBrowse) << "opening the menu starts no editing";
        EXPECT_NE(Windows::GetWindowLong(E->Handle(), Windows::GWL_STYLE) & Windows::ES_READONLY, 0)
            << "the native edit is read-only again";
        delete E;
        Table->FieldByName("name")->SetReadOnly(false);
        Table->SetReadOnly(false);
    }

    TCountingDBEdit* E = AddDBEdit();
    E->SetFocus();
    Application->ProcessMessages();
    Windows::SetClipboardText("pear");
    MenuTest::WhileOpen([&](Windows::HWND) {
        Windows::Testing::TypeText("p");
        return false;
    });
    Windows::Testing::PressKey(Windows::VK_F10, true);
    Application->ProcessMessages();
    EXPECT_EQ(Table->State(), dsEdit) << "Paste started editing";
    EXPECT_EQ(E->Text(), "pear");
    Windows::Testing::PressKey(Windows::VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(E->Text(), "apple") << "Escape brings the field's value back";
}

}  // namespace
