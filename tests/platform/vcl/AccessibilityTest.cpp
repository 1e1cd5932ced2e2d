// The controls' ATK objects without any bus: the tree, roles, names and states an assistive
// technology reads, the edits' text in characters, their extents, the signals typing raises,
// and the text an assistive technology may and may not put in.
//
// Sections: fixture · the tree · states · text and boundaries · extents · signals · editing ·
// the data-aware edit.
#include "platform/vcl/Accessibility_p.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/TypInfo.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Edit_p.h"
#include "platform/win/GLibLoop_p.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using namespace Vcl::Accessibility_p;
using Windows::TRect;
using Lines = std::vector<std::string>;

// Without a session bus nothing is asked, joined or hooked; the answer stays for the process.
TEST(AccessibilityStart, NothingStartsWithoutABus) {
    // The first call settles the answer for the whole process, so the variable has to be gone
    // before it. Were a bus address still set here, the first expectation would depend on the
    // desktop the test runs on.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(StartAccessibility());
    // An address now exists, so a second call that looked again would see something to try. The
    // false below therefore comes from the remembered answer and not from an empty environment.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    EXPECT_FALSE(StartAccessibility()) << "asked once";
    // The made-up address is taken out again so that nothing run later in this process tries to
    // reach it.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(AccessibilityRunning());
    EXPECT_FALSE(Windows::detail::GLibJoined()) << "the message loop polls GLib only for a service";
}

// ---- fixture ----
constexpr int32_t Adv = 8;  // the box font's advance

}  // namespace

// A label in the class library's manner (a caption, and the control it names), under the name the
// role table knows; in a namespace of its own, beside the class library's when that has one.
namespace A11yFixture {
// Stands in for a label using only what the accessibility code needs from one: a caption and a
// pointer to the control it names. The tree test gives it a caption with an accelerator and
// expects the named edit to take that caption as its own name.
class TCustomLabel : public Vcl::TGraphicControl {
    VCL_CLASS(TCustomLabel)
public:
    using TGraphicControl::TGraphicControl;
    Vcl::TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(Vcl::TWinControl* Value) { FFocusControl = Value; }

private:
    // Not owned, and null means the label names nothing. In the tests the form owns both the label
    // and the edit it points at, so the two go together.
    Vcl::TWinControl* FFocusControl = nullptr;
};
// Publishes the two accessors under their property names, so that code holding only a base class
// pointer can ask for "Caption" or "FocusControl" by name. It is a namespace-scope object because
// the properties have to be in place before a test body makes a label.
const Vcl::TPublished<TCustomLabel> LabelProperties{
    {"Caption", &TCustomLabel::Caption, &TCustomLabel::SetCaption},
    {"FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl},
};
}  // namespace A11yFixture

namespace {

using TTestLabel = A11yFixture::TCustomLabel;

// Classes the role table does not name: one with a caption to click, one holding controls.
class TClickable : public TCustomControl {
    VCL_CLASS(TClickable)
public:
    using TCustomControl::TCustomControl;
};
// With a published caption, and without the style that accepts controls, this class is expected to
// come out as a push button. THolder below is the opposite case and is expected to be a panel.
const TPublished<TClickable> ClickableProperties{
    {"Caption", &TClickable::Caption, &TClickable::SetCaption},
};
class THolder : public TCustomControl {
    VCL_CLASS(THolder)
public:
    explicit THolder(TComponent* Owner) : TCustomControl(Owner) {
        // The flag is added to the style the base class set, so the other flags stay. It is what
        // marks this class as a container, although the role table does not know its name.
        SetControlStyle(ControlStyle() + csAcceptsControls);
    }
};

// Gives each test a form with the caption "Order" that is not shown yet. A test makes its
// controls, calls Show, and then reads the ATK objects or calls Record and compares Events. The
// form is shown by the test and not by SetUp, because several tests depend on what was set before
// it appears.
class AccessibilityTest : public VclFixture {
protected:
    // The order counts. The font has to exist before Make asks for it by name, and listening has
    // to start before MakeForm so that the events of the form's own creation are heard. The
    // clipboard is emptied because it would otherwise carry text over from an earlier test.
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("EditBoxes", Adv, 10, 2);
        Windows::EmptyClipboard();
        ListenToWinEvents();
        F.reset(MakeForm());
        F->SetCaption("Order");
    }
    // Handlers go first, while the objects they hang on still exist. Some of them log into local
    // variables of the test body, which are gone by now, and destroying the form can raise signals
    // that would write there. Listening stops only after the form has gone, so its going is still
    // handled.
    void TearDown() override {
        for (auto& [O, Id] : Connected) g_signal_handler_disconnect(O, Id);
        F.reset();
        StopListening();
        VclFixture::TearDown();
    }

    // The form owns the edit even when another parent is given, so a test need not delete it. The
    // parent is set before the caller has a chance to set a hint, so an edit made on a form
    // already seen is announced with an empty name.
    template <class T = TEdit>
    T* Make(const std::string& Name, int32_t Top, const std::string& Text = "", TWinControl* Parent = nullptr) {
        auto* E = new T(F.get());
        E->SetName(Name);
        E->SetParent(Parent ? Parent : F.get());
        // A font whose characters all advance by Adv pixels, so the extents test can work out
        // positions by multiplication: character 2 starts 16 pixels after character 0.
        E->Font()->SetName("EditBoxes");
        E->SetBounds(10, Top, 200, 21);
        E->SetText(Text);
        return E;
    }
    // Run lets the message loop handle what showing the form posted; without it a test would read
    // states from before the focus and the layout have settled.
    void Show() {
        F->Show();
        Run();
    }

    // The pointer is borrowed and must not be unreferenced, unlike what the atk_object_ref
    // functions return. AccessibleOf makes the object if the control has none yet, so merely
    // calling this can bring one into being.
    static AtkText* TextOf(TControl* C) { return ATK_TEXT(AccessibleOf(C)); }
    // Takes over the string and frees it, as the ATK text getters hand out a copy. Null turns into
    // "<null>", so a test can tell no answer from an empty text.
    static std::string Str(gchar* S) {
        std::string R = S ? S : "<null>";
        g_free(S);
        return R;
    }
    // An end of -1 asks for the text up to its end.
    static std::string TextIn(TControl* C) { return Str(atk_text_get_text(TextOf(C), 0, -1)); }
    // The state set comes with a reference that is the caller's to drop, so the answer is read out
    // before the unref.
    static bool Has(TControl* C, AtkStateType S) {
        AtkStateSet* Set = atk_object_ref_state_set(AccessibleOf(C));
        const bool R = atk_state_set_contains_state(Set, S);
        g_object_unref(Set);
        return R;
    }

    // The text signals of an object, one line each.
    void Record(TControl* C) {
        // The unary plus turns each lambda into a plain function pointer, which G_CALLBACK needs.
        // Such a lambda cannot capture anything, so the log travels as the signal's user data. All
        // five handlers write into the same list, which makes the order between different signals
        // part of what the tests compare.
        AtkObject* O = AccessibleOf(C);
        // An insertion reads "position+length text", with both numbers in characters: typing é
        // after "ab" gives "2+1 é", though the letter takes two bytes.
        const auto Text = +[](AtkObject*, gint Pos, gint Len, gchar* S, gpointer Log) {
            static_cast<Lines*>(Log)->push_back(std::to_string(Pos) + "+" + std::to_string(Len) + " " + S);
        };
        // A removal has the same form with a minus: "0-2 ab" means that two characters went from
        // the start.
        const auto Removed = +[](AtkObject*, gint Pos, gint Len, gchar* S, gpointer Log) {
            static_cast<Lines*>(Log)->push_back(std::to_string(Pos) + "-" + std::to_string(Len) + " " + S);
        };
        const auto Caret = +[](AtkObject*, gint Pos, gpointer Log) {
            static_cast<Lines*>(Log)->push_back("caret " + std::to_string(Pos));
        };
        // The signal carries no range, so the handler asks for it while the signal is being
        // raised. A null text means there is no selection and is logged as "none"; freeing null
        // does nothing.
        const auto Selection = +[](AtkObject* O, gpointer Log) {
            gint S = 0, E = 0;
            gchar* T = atk_text_get_selection(ATK_TEXT(O), 0, &S, &E);
            static_cast<Lines*>(Log)->push_back("selection " + (T ? std::to_string(S) + ".." + std::to_string(E) : "none"));
            g_free(T);
        };
        // This signal is raised for other states too. Only "focused" is logged, so that a change
        // of another state does not disturb the expected lists. The name is read at that moment
        // and shows what a screen reader would say.
        const auto Focus = +[](AtkObject* O, gchar* Name, gboolean On, gpointer Log) {
            if (std::string(Name) == "focused")
                static_cast<Lines*>(Log)->push_back(std::string(On ? "focus " : "blur ") + atk_object_get_name(O));
        };
        Connected.emplace_back(O, g_signal_connect(O, "text-insert", G_CALLBACK(Text), &Events));
        Connected.emplace_back(O, g_signal_connect(O, "text-remove", G_CALLBACK(Removed), &Events));
        Connected.emplace_back(O, g_signal_connect(O, "text-caret-moved", G_CALLBACK(Caret), &Events));
        Connected.emplace_back(O, g_signal_connect(O, "text-selection-changed", G_CALLBACK(Selection), &Events));
        Connected.emplace_back(O, g_signal_connect(O, "state-change", G_CALLBACK(Focus), &Events));
    }

    // Owns the form and through it the controls made with it as owner. TearDown empties it by
    // hand, as the form has to go before listening stops.
    std::unique_ptr<TProbeForm> F;
    Lines Events;
    // Each object with the id of a handler on it, for TearDown to disconnect. An object listed
    // here has to live until then, so a test must not delete a control it has put in.
    std::vector<std::pair<gpointer, gulong>> Connected;
};

// ---- the tree ----
TEST_F(AccessibilityTest, TheFormsControlsAreItsChildrenInTabOrderWithRolesAndNames) {
    // Second is created before First and then overtaken by SetTabOrder(0), so an order by creation
    // would fail the test. The expected order is the windowed controls by tab order and after them
    // the graphic ones, which is why Label, made third, comes near the end.
    auto* Second = Make("Second", 40);
    auto* First = Make("First", 10);
    First->SetTabOrder(0);
    Second->SetTextHint("Quantity");
    auto* Label = new TTestLabel(F.get());
    Label->SetParent(F.get());
    // A single & marks the accelerator and is dropped, while a doubled one stands for a real &.
    // The caption therefore reads "Customer & co".
    Label->SetCaption("&Customer && co");
    Label->SetFocusControl(First);
    First->SetTextHint("not the name: a label names it");
    auto* Secret = Make("Secret", 70, "pw");
    Secret->SetPasswordChar('*');
    auto* Go = new TClickable(F.get());
    Go->SetParent(F.get());
    Go->SetCaption("Go");
    auto* Box = new THolder(F.get());
    Box->SetParent(F.get());
    auto* Inner = Make("Inner", 5, "", Box);
    Inner->SetTextHint("Inside");
    auto* Paint = new TPaintBox(F.get());
    Paint->SetParent(F.get());
    Show();

    // The function is called by its qualified name because the variable of the same name is
    // already in scope in its own initializer and would hide it.
    AtkObject* Root = Accessibility_p::Root();
    EXPECT_EQ(atk_object_get_role(Root), ATK_ROLE_APPLICATION);
    bool FormFound = false;
    // The form is searched for and not expected at an index, since the process may have other
    // windows among the application's children. The object is compared before its reference is
    // dropped.
    for (gint I = 0; I < atk_object_get_n_accessible_children(Root); ++I) {
        AtkObject* C = atk_object_ref_accessible_child(Root, I);
        FormFound = FormFound || C == AccessibleOf(F.get());
        g_object_unref(C);
    }
    EXPECT_TRUE(FormFound) << "the form is one of the application's children";
    AtkObject* Form = AccessibleOf(F.get());
    EXPECT_EQ(atk_object_get_parent(Form), Root);
    EXPECT_EQ(atk_object_get_role(Form), ATK_ROLE_FRAME);
    EXPECT_STREQ(atk_object_get_name(Form), "Order");

    // The rows stand in the order of the form's children, so a row's number is also the child
    // index that is asked for. Inner is missing on purpose: it belongs to Box and is checked at
    // the end.
    const struct {
        TControl* Control;
        AtkRole Role;
        const char* Name;
    } Expected[] = {
        {First, ATK_ROLE_ENTRY, "Customer & co"},  // its label's caption, the accelerator gone
        {Second, ATK_ROLE_ENTRY, "Quantity"},      // its TextHint
        {Secret, ATK_ROLE_PASSWORD_TEXT, ""},
        {Go, ATK_ROLE_PUSH_BUTTON, "Go"},  // a caption and OnClick: a button
        {Box, ATK_ROLE_PANEL, ""},
        {Label, ATK_ROLE_LABEL, "Customer & co"},
        {Paint, ATK_ROLE_CANVAS, ""},
    };
    // An assertion and not an expectation: with another count the rows and the children would be
    // out of step, and the loop would ask for children that do not exist.
    ASSERT_EQ(atk_object_get_n_accessible_children(Form), gint(std::size(Expected)));
    for (gint I = 0; I < gint(std::size(Expected)); ++I) {
        const auto& E = Expected[I];
        AtkObject* C = atk_object_ref_accessible_child(Form, I);
        // Compares the pointers, so walking the tree has to lead to the very object that
        // AccessibleOf gives for the control, not to an equal one.
        EXPECT_EQ(C, AccessibleOf(E.Control)) << "child " << I << " is " << E.Control->Name();
        EXPECT_EQ(atk_object_get_index_in_parent(C), I);
        EXPECT_EQ(atk_object_get_parent(C), Form);
        EXPECT_EQ(atk_object_get_role(C), E.Role) << E.Control->Name();
        EXPECT_STREQ(atk_object_get_name(C), E.Name) << E.Control->Name();
        g_object_unref(C);
    }
    // The label and its edit point at each other; nothing else is labelled.
    const auto Related = [](TControl* C, AtkRelationType Type) {
        // Returns the target only if the relation exists and has exactly one; no relation, or
        // several targets, give null. The array belongs to the relation, so it is read before the
        // set is released. The result is borrowed and used only for comparing.
        AtkRelationSet* Set = atk_object_ref_relation_set(AccessibleOf(C));
        AtkRelation* R = atk_relation_set_get_relation_by_type(Set, Type);
        GPtrArray* Targets = R ? atk_relation_get_target(R) : nullptr;
        AtkObject* T = Targets && Targets->len == 1 ? ATK_OBJECT(g_ptr_array_index(Targets, 0)) : nullptr;
        g_object_unref(Set);
        return T;
    };
    EXPECT_EQ(Related(First, ATK_RELATION_LABELLED_BY), AccessibleOf(Label));
    EXPECT_EQ(Related(Label, ATK_RELATION_LABEL_FOR), AccessibleOf(First));
    EXPECT_EQ(Related(Second, ATK_RELATION_LABELLED_BY), nullptr);
    AtkObject* InBox = atk_object_ref_accessible_child(AccessibleOf(Box), 0);
    EXPECT_EQ(InBox, AccessibleOf(Inner));
    EXPECT_STREQ(atk_object_get_name(InBox), "Inside");
    g_object_unref(InBox);
}

// The class library's own controls through the one role table: labels name what they point at,
// captions name buttons and boxes, checks show as states and change with a state-changed signal,
// and the buttons click through the action interface as a mouse click does.
TEST_F(AccessibilityTest, TheStandardControlsHaveTheirRolesNamesStatesAndClick) {
    auto* Name = Make("UserName", 10);
    auto* Label = new TLabel(F.get());
    Label->SetParent(F.get());
    Label->SetCaption("&User name");
    Label->SetFocusControl(Name);
    auto* Ok = new TButton(F.get());
    Ok->SetParent(F.get());
    Ok->SetCaption("&OK");
    auto* Remember = new TCheckBox(F.get());
    Remember->SetParent(F.get());
    Remember->SetCaption("&Remember me");
    // With the grayed state allowed, a click on an unchecked box leads to grayed first and not to
    // checked. The second step below relies on this.
    Remember->SetAllowGrayed(true);
    auto* Group = new TGroupBox(F.get());
    Group->SetParent(F.get());
    Group->SetCaption("Delivery");
    auto* Post = new TRadioButton(F.get());
    Post->SetParent(Group);
    Post->SetCaption("By post");
    auto* Panel = new TPanel(F.get());
    Panel->SetParent(F.get());
    Panel->SetCaption("");
    auto* List = new TListBox(F.get());
    List->SetParent(F.get());
    auto* Combo = new TComboBox(F.get());
    Combo->SetParent(F.get());
    Show();

    const struct {
        TControl* Control;
        AtkRole Role;
        const char* Name;
    } Expected[] = {
        {Name, ATK_ROLE_ENTRY, "User name"},    {Label, ATK_ROLE_LABEL, "User name"},
        {Ok, ATK_ROLE_PUSH_BUTTON, "OK"},        {Remember, ATK_ROLE_CHECK_BOX, "Remember me"},
        {Group, ATK_ROLE_PANEL, "Delivery"},     {Post, ATK_ROLE_RADIO_BUTTON, "By post"},
        {Panel, ATK_ROLE_PANEL, ""},             {List, ATK_ROLE_LIST, ""},
        {Combo, ATK_ROLE_COMBO_BOX, ""},
    };
    for (const auto& E : Expected) {
        EXPECT_EQ(atk_object_get_role(AccessibleOf(E.Control)), E.Role) << E.Control->ClassName();
        EXPECT_STREQ(atk_object_get_name(AccessibleOf(E.Control)), E.Name) << E.Control->ClassName();
    }
    AtkRelationSet* Set = atk_object_ref_relation_set(AccessibleOf(Label));
    EXPECT_TRUE(atk_relation_set_contains_target(Set, ATK_RELATION_LABEL_FOR, AccessibleOf(Name)));
    g_object_unref(Set);

    // Checks, set by code or by a click, each with its signal.
    const auto States = [&](TControl* C) {
        // Puts the three states into one string, such as "checkable indeterminate". A control that
        // cannot be checked gives "-", as the push button does.
        return std::string(Has(C, ATK_STATE_CHECKABLE) ? "checkable" : "-") + (Has(C, ATK_STATE_CHECKED) ? " checked" : "") +
               (Has(C, ATK_STATE_INDETERMINATE) ? " indeterminate" : "");
    };
    Lines Heard;
    // The counterpart of Record's handler: it leaves the focus out and logs the rest, so that a
    // click which also moves the focus does not change the expected lists.
    const auto OnState = +[](AtkObject*, gchar* Name, gboolean On, gpointer Log) {
        if (std::string(Name) != "focused")
            static_cast<Lines*>(Log)->push_back(std::string(Name) + (On ? " on" : " off"));
    };
    // The casts give the braced list one element type, which the loop needs to deduce it. Heard is
    // a local, so the handlers go into Connected and are cut off in TearDown before the form is
    // destroyed.
    for (TControl* C : {static_cast<TControl*>(Remember), static_cast<TControl*>(Post)})
        Connected.emplace_back(AccessibleOf(C), g_signal_connect(AccessibleOf(C), "state-change", G_CALLBACK(OnState), &Heard));
    EXPECT_EQ(States(Ok), "-");
    // The steps build on each other, so their order matters: the box goes from unchecked to grayed
    // to checked. The check box tells both of its states at each change, which is why going from
    // unchecked to grayed also says "checked off". The radio button has no third state and tells
    // only one.
    const struct {
        const char* What;
        std::function<void()> Act;
        TControl* Control;
        std::string States;
        Lines Heard;
    } Steps[] = {
        {"unchecked", [] {}, Remember, "checkable", {}},
        {"clicked through the action", [&] { EXPECT_TRUE(atk_action_do_action(ATK_ACTION(AccessibleOf(Remember)), 0)); },
         Remember, "checkable indeterminate", {"checked off", "indeterminate on"}},
        {"checked by code", [&] { Remember->SetChecked(true); }, Remember, "checkable checked", {"checked on", "indeterminate off"}},
        {"a radio button checked", [&] { EXPECT_TRUE(atk_action_do_action(ATK_ACTION(AccessibleOf(Post)), 0)); }, Post,
         "checkable checked", {"checked on"}},
    };
    for (const auto& S : Steps) {
        Heard.clear();
        // The action only posts the click, so the states and signals are right only after the loop
        // has run.
        S.Act();
        Run();
        EXPECT_EQ(States(S.Control), S.States) << S.What;
        EXPECT_EQ(Heard, S.Heard) << S.What;
    }

    // The buttons' one action; a disabled button refuses it, and a click comes only by the loop.
    int Clicks = 0;
    Ok->SetOnClick([&](TObject*) { ++Clicks; });
    AtkAction* Action = ATK_ACTION(AccessibleOf(Ok));
    EXPECT_EQ(atk_action_get_n_actions(Action), 1);
    EXPECT_STREQ(atk_action_get_name(Action, 0), "click");
    // There is one action and its index is 0, so index 1 has to be refused without a click.
    EXPECT_FALSE(atk_action_do_action(Action, 1));
    EXPECT_TRUE(atk_action_do_action(Action, 0));
    EXPECT_EQ(Clicks, 0) << "posted: a modal form it opens does not hold the caller";
    Run();
    EXPECT_EQ(Clicks, 1);
    Ok->SetEnabled(false);
    // The refusal is in the return value already. The Run after it makes sure that no click was
    // posted all the same, which would show up as a second count.
    EXPECT_FALSE(atk_action_do_action(Action, 0));
    Run();
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(ATK_IS_ACTION(AccessibleOf(Label))) << "a label clicks nothing";
}

// The application's children keep their order as windows come to the front; a form shown or
// gone is announced.
TEST_F(AccessibilityTest, FormsAreAnnouncedAndKeepTheirPlaceAmongTheApplicationsChildren) {
    Show();
    AtkObject* Root = Accessibility_p::Root();
    // Gives the place of a form among the application's children, or -1 if it is not there. The
    // reference is dropped before the comparison, which looks only at the address. The parameter
    // hides the fixture's form of the same name.
    const auto IndexOf = [Root](TControl* F) {
        for (gint I = 0; I < atk_object_get_n_accessible_children(Root); ++I) {
            AtkObject* C = atk_object_ref_accessible_child(Root, I);
            g_object_unref(C);
            if (C == AccessibleOf(F)) return I;
        }
        return -1;
    };
    Lines Changes;
    const auto OnChange = +[](AtkObject*, guint Index, gpointer Child, gpointer Log) {
        static_cast<Lines*>(Log)->push_back(std::to_string(Index) + " " + atk_object_get_name(ATK_OBJECT(Child)));
    };
    // The detail after the colons limits the handler to additions. It is disconnected further down
    // and not through Connected, because the same test listens for removals later with the same
    // log.
    const gulong Add = g_signal_connect(Root, "children-changed::add", G_CALLBACK(OnChange), &Changes);
    auto* Second = MakeForm();
    Second->SetCaption("Second");
    Second->Show();
    Run();
    // The first form's index is looked up and not taken to be 0; what counts is that the second
    // one comes right after it and stays there.
    const gint First = IndexOf(F.get());
    EXPECT_EQ(IndexOf(Second), First + 1);
    EXPECT_EQ(Changes, (Lines{std::to_string(First + 1) + " Second"}));
    F->BringToFront();
    F->SetFocus();
    Run();
    EXPECT_EQ(IndexOf(Second), First + 1) << "the front window does not move in the tree";
    g_signal_handler_disconnect(Root, Add);
    Changes.clear();
    const gulong Remove = g_signal_connect(Root, "children-changed::remove", G_CALLBACK(OnChange), &Changes);
    // The expectations follow without a Run, so the removal has to be announced during the
    // destruction. By then the form's caption can no longer be read, hence the index followed by
    // an empty name.
    delete Second;
    g_signal_handler_disconnect(Root, Remove);
    EXPECT_EQ(Changes, (Lines{std::to_string(First + 1) + " "}));
    EXPECT_EQ(IndexOf(F.get()), First);
}

// A list box's lines are its children (list items named by their text) and its selection is
// the selection interface's, single or multiple, chosen as the list itself would choose; each
// change of it is announced.
TEST_F(AccessibilityTest, AListBoxsLinesAreItsItemsAndItsSelection) {
    auto* List = new TListBox(F.get());
    List->SetParent(F.get());
    for (const char* S : {"apple", "pear", "plum"}) List->Items()->Add(S);
    Show();
    AtkObject* O = AccessibleOf(List);
    AtkSelection* Sel = ATK_SELECTION(O);
    int Changes = 0;
    // Counts the announcements. The callback gets the counter as its user data because a lambda
    // converted to a function pointer cannot capture it.
    Connected.emplace_back(O, g_signal_connect(O, "selection-changed",
                                               G_CALLBACK(+[](AtkObject*, gpointer N) { ++*static_cast<int*>(N); }), &Changes));
    // Writes the whole list as one string, for example "apple pear* plum (1) changed": a star for
    // a selected line, the number selected, and whether a change was announced. The exchange
    // resets the counter, so each step reports only its own changes. It also checks role, parent
    // and index of each line on the way. In this test the name hides the alias for a list of
    // strings.
    const auto Lines = [&] {
        std::string R;
        for (gint I = 0; I < atk_object_get_n_accessible_children(O); ++I) {
            AtkObject* C = atk_object_ref_accessible_child(O, I);
            AtkStateSet* Set = atk_object_ref_state_set(C);
            R += std::string(R.empty() ? "" : " ") + atk_object_get_name(C) +
                 (atk_state_set_contains_state(Set, ATK_STATE_SELECTED) ? "*" : "");
            EXPECT_EQ(atk_object_get_role(C), ATK_ROLE_LIST_ITEM);
            EXPECT_EQ(atk_object_get_parent(C), O);
            EXPECT_EQ(atk_object_get_index_in_parent(C), I);
            g_object_unref(Set);
            g_object_unref(C);
        }
        return R + " (" + std::to_string(atk_selection_get_selection_count(Sel)) + ")" +
               std::string(std::exchange(Changes, 0) ? " changed" : "");
    };
    // Each step starts from the selection the last one left. Adding takes a line's index, but
    // removing takes an index among the selected lines: with apple and plum selected, removing
    // number 1 takes off plum, not pear. Done is the answer the call has to give; a refused call
    // must leave the selection alone and announce nothing.
    const struct {
        const char* What;
        std::function<bool()> Act;
        bool Done;
        std::string Lines;
    } Steps[] = {
        {"nothing selected", [] { return true; }, true, "apple pear plum (0)"},
        {"one chosen", [&] { return atk_selection_add_selection(Sel, 1); }, true, "apple pear* plum (1) changed"},
        {"another replaces it", [&] { return atk_selection_add_selection(Sel, 2); }, true, "apple pear plum* (1) changed"},
        {"a line it lacks", [&] { return atk_selection_add_selection(Sel, 3); }, false, "apple pear plum* (1)"},
        {"chosen by the program", [&] { return List->SetItemIndex(0), true; }, true, "apple* pear plum (1) changed"},
        {"the first selected taken off", [&] { return atk_selection_remove_selection(Sel, 0); }, true, "apple pear plum (0) changed"},
        {"all of a single-choice list", [&] { return atk_selection_select_all_selection(Sel); }, false, "apple pear plum (0)"},
        {"multiple choice",
         [&] {
             List->SetMultiSelect(true);
             return atk_selection_add_selection(Sel, 0) && atk_selection_add_selection(Sel, 2);
         },
         true, "apple* pear plum* (2) changed"},
        {"the second selected taken off", [&] { return atk_selection_remove_selection(Sel, 1); }, true, "apple* pear plum (1) changed"},
        {"all", [&] { return atk_selection_select_all_selection(Sel); }, true, "apple* pear* plum* (3) changed"},
        {"cleared", [&] { return atk_selection_clear_selection(Sel); }, true, "apple pear plum (0) changed"},
        {"a line more", [&] { return List->Items()->Add("fig"), true; }, true, "apple pear plum fig (0)"},
    };
    for (const auto& S : Steps) {
        // The action runs in a statement of its own, before the list is read. There is no Run
        // between them, so the announcement has to come within the call.
        EXPECT_EQ(bool(S.Act()), S.Done) << S.What;
        EXPECT_EQ(Lines(), S.Lines) << S.What;
    }
    // Back to a single choice, on the line that was added last, so the selection interface is seen
    // to follow both the switch and the new line.
    List->SetMultiSelect(false);
    List->SetItemIndex(3);
    AtkObject* Chosen = atk_selection_ref_selection(Sel, 0);
    EXPECT_STREQ(Chosen ? atk_object_get_name(Chosen) : "", "fig");
    if (Chosen) g_object_unref(Chosen);
    EXPECT_EQ(atk_selection_ref_selection(Sel, 1), nullptr);
    List->Items()->Clear();
    EXPECT_EQ(atk_object_get_n_accessible_children(O), 0);
}

// Controls that come and go under a parent an assistive technology knows are announced at their
// place among its children; under a parent it never asked for, or unseen ones going, nothing is.
TEST_F(AccessibilityTest, ControlsComingAndGoingAfterTheFormWasSeenAreAnnounced) {
    auto* First = Make("First", 10);
    First->SetTextHint("First");
    auto* Box = new THolder(F.get());
    Box->SetParent(F.get());
    Show();
    AtkObject* Form = AccessibleOf(F.get());
    // Counting the children is also what makes the form known to an assistive technology, and
    // announcements are expected only from then on. Nobody asks Box for its children, which the
    // last two steps depend on.
    ASSERT_EQ(atk_object_get_n_accessible_children(Form), 2);
    Lines Changes;
    // Logs the parent's name, the index and the child's name, such as "Order 3 Note", read while
    // the signal is being raised.
    const auto OnChange = +[](AtkObject* Parent, guint Index, gpointer Child, gpointer Log) {
        static_cast<Lines*>(Log)->push_back(std::string(atk_object_get_name(Parent)) + " " + std::to_string(Index) + " " +
                                            atk_object_get_name(ATK_OBJECT(Child)));
    };
    const auto Watch = [&](const char* Signal) {
        Connected.emplace_back(Form, g_signal_connect(Form, Signal, G_CALLBACK(OnChange), &Changes));
    };
    Watch("children-changed::add");
    Watch("children-changed::remove");
    // Declared outside the steps because one step makes the control and a later one removes it;
    // the lambdas capture the pointers by reference.
    TEdit* Later = nullptr;
    TLabel* Caption = nullptr;
    // First and Box hold the places 0 and 1. Later joins as 2, and the label as 3, since graphic
    // controls follow the windowed ones. Once Later is gone the label has moved up, so taking it
    // off its parent is announced at 2.
    const struct {
        const char* What;
        std::function<void()> Act;
        Lines Heard;
    } Steps[] = {
        {"a windowed control, last in tab order", [&] { Later = Make("Later", 40); },
         {"Order 2 "}},  // announced as it joins, before it has a hint to name it
        {"a graphic control, after the windowed ones",
         [&] {
             Caption = new TLabel(F.get());
             // The caption is set before the parent, so the announcement already carries the name.
             // Make does it the other way round, which is why the edit above is announced without
             // one.
             Caption->SetCaption("Note");
             Caption->SetParent(F.get());
         },
         {"Order 3 Note"}},
        {"a control going", [&] { delete Later; }, {"Order 2 "}},  // its edit's part, the hint, went first
        {"one taken off its parent", [&] { Caption->SetParent(nullptr); }, {"Order 2 Note"}},
        {"under a parent nobody asked for", [&] { Make("Inner", 5, "", Box); }, {}},
        {"one nobody saw, going", [&] { delete Box->Controls(0); }, {}},
    };
    for (const auto& S : Steps) {
        Changes.clear();
        S.Act();
        EXPECT_EQ(Changes, S.Heard) << S.What;
    }
    delete Caption;
}

TEST_F(AccessibilityTest, TheDescriptionIsTheShortHintAndAGoneControlLeavesADefunctObject) {
    auto* E = Make("E", 10);
    // A hint holds a short and a long part with a bar between them; the description has to be only
    // what stands before the bar.
    E->SetHint("Your name|Shown in the status bar");
    AtkObject* O = AccessibleOf(E);
    // An assistive technology can hold an object longer than its control lives. This reference
    // plays that part: without it the object could be freed together with the edit, and the lines
    // after the delete would read freed memory.
    g_object_ref(O);
    EXPECT_STREQ(atk_object_get_description(O), "Your name");
    delete E;
    EXPECT_EQ(ControlOf(O), nullptr);
    AtkStateSet* Set = atk_object_ref_state_set(O);
    EXPECT_TRUE(atk_state_set_contains_state(Set, ATK_STATE_DEFUNCT));
    g_object_unref(Set);
    EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(O)), 0) << "reading a gone edit is safe";
    g_object_unref(O);
}

// ---- states ----
TEST_F(AccessibilityTest, StatesFollowTheControls) {
    auto* Plain = Make("Plain", 10);
    auto* Locked = Make("Locked", 40);
    Locked->SetReadOnly(true);
    auto* Off = Make("Off", 70);
    Off->SetEnabled(false);
    auto* Hidden = Make("Hidden", 100);
    Hidden->SetVisible(false);
    Show();
    // The focus is set only once the form is shown, as a window that is not visible cannot take
    // it.
    Plain->SetFocus();
    Run();
    // Each row names states that must be set and states that must not be; others are left
    // unchecked. The rows keep close states apart: a locked edit is read-only but can still take
    // the focus, a hidden one is enabled but not visible, and the form is active without being
    // focusable itself.
    const struct {
        TControl* Control;
        std::vector<AtkStateType> On, Off;
    } Cases[] = {
        {Plain,
         {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE,
          ATK_STATE_FOCUSED, ATK_STATE_EDITABLE, ATK_STATE_SINGLE_LINE},
         {ATK_STATE_READ_ONLY}},
        {Locked, {ATK_STATE_READ_ONLY, ATK_STATE_FOCUSABLE}, {ATK_STATE_EDITABLE, ATK_STATE_FOCUSED}},
        {Off, {ATK_STATE_VISIBLE}, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE}},
        {Hidden, {ATK_STATE_ENABLED}, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING}},
        {F.get(), {ATK_STATE_ACTIVE, ATK_STATE_SHOWING}, {ATK_STATE_FOCUSABLE}},
    };
    for (const auto& C : Cases) {
        for (AtkStateType S : C.On) EXPECT_TRUE(Has(C.Control, S)) << C.Control->Name() << " " << atk_state_type_get_name(S);
        for (AtkStateType S : C.Off) EXPECT_FALSE(Has(C.Control, S)) << C.Control->Name() << " " << atk_state_type_get_name(S);
    }
}

// The keyboard going to another program and coming back (the display's focus events): the
// frame is active no more, then again, and the focused edit has the focus once more.
TEST_F(AccessibilityTest, TheKeyboardLeavingAndComingBackIsAnnounced) {
    auto* E = Make("E", 10);
    E->SetTextHint("Name");
    Show();
    E->SetFocus();
    Run();
    // A log of its own for the frame, holding both its state changes and its window signals. The
    // expected lists thereby also fix the order: first the active state, then the activate or
    // deactivate signal.
    Lines Window;
    const auto OnWindow = +[](AtkObject*, gpointer Log) { static_cast<Lines*>(Log)->push_back("window"); };
    const auto OnState = +[](AtkObject* O, gchar* Name, gboolean On, gpointer Log) {
        static_cast<Lines*>(Log)->push_back(std::string(Name) + (On ? "+ " : "- ") + atk_object_get_name(O));
    };
    AtkObject* Frame = AccessibleOf(F.get());
    Connected.emplace_back(Frame, g_signal_connect(Frame, "state-change", G_CALLBACK(OnState), &Window));
    Connected.emplace_back(Frame, g_signal_connect(Frame, "deactivate", G_CALLBACK(OnWindow), &Window));
    Connected.emplace_back(Frame, g_signal_connect(Frame, "activate", G_CALLBACK(OnWindow), &Window));
    Record(E);
    // The event is raised by hand in place of the display's. A null window says that the
    // foreground has gone to another program. No Run follows, so the signals have to come within
    // the call.
    Windows::NotifyWinEvent(Windows::EVENT_SYSTEM_FOREGROUND, nullptr, Windows::OBJID_WINDOW, Windows::CHILDID_SELF);
    EXPECT_EQ(Window, (Lines{"active- Order", "window"}));
    Window.clear();
    Windows::NotifyWinEvent(Windows::EVENT_SYSTEM_FOREGROUND, F->Handle(), Windows::OBJID_WINDOW, Windows::CHILDID_SELF);
    EXPECT_EQ(Window, (Lines{"active+ Order", "window"}));
    // Events has been collecting since before the keyboard left, so this list also shows that
    // leaving raised no "blur" for the edit.
    EXPECT_EQ(Events, (Lines{"focus Name"})) << "the focus told again";
}

// ---- text and boundaries ----
TEST_F(AccessibilityTest, OffsetsCountCharactersAndBoundariesFollowTheEditsRules) {
    // "é" as e + combining acute, Hebrew, a two-byte and a four-byte character.
    const std::string Text = "cafe\xCC\x81 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D  x-\xF0\x9F\x98\x80";
    // The characters are numbered: "cafe" 0 to 3, the accent 4, a space 5, the Hebrew word 6 to 9,
    // two spaces 10 and 11, "x-" 12 and 13, and the last one 14. That makes 15 characters in 23
    // bytes, so an offset counted in bytes shows up at once.
    auto* E = Make("E", 10, Text);
    Show();
    AtkText* T = TextOf(E);
    EXPECT_EQ(atk_text_get_character_count(T), 15);
    EXPECT_EQ(TextIn(E), Text);
    // The end is exclusive: 5 to 9 gives the space and three of the four Hebrew letters.
    EXPECT_EQ(Str(atk_text_get_text(T, 5, 9)), " \xD7\xA9\xD7\x9C\xD7\x95");
    EXPECT_EQ(atk_text_get_character_at_offset(T, 4), gunichar(0x301));
    const struct {
        int Offset;
        AtkTextGranularity Kind;
        int Start, End;
    } Cases[] = {
        {3, ATK_TEXT_GRANULARITY_CHAR, 3, 5},   // e and its mark: one caret stop
        {4, ATK_TEXT_GRANULARITY_CHAR, 3, 5},   // asked inside the cluster
        {14, ATK_TEXT_GRANULARITY_CHAR, 14, 15},  // four bytes, one character
        {15, ATK_TEXT_GRANULARITY_CHAR, 15, 15},  // the end
        {0, ATK_TEXT_GRANULARITY_WORD, 0, 6},     // the word and the space it owns
        {7, ATK_TEXT_GRANULARITY_WORD, 6, 12},    // the Hebrew word and both spaces
        {13, ATK_TEXT_GRANULARITY_WORD, 12, 14},  // "x-": a hyphen ends a word
        {14, ATK_TEXT_GRANULARITY_WORD, 14, 15},
        {8, ATK_TEXT_GRANULARITY_LINE, 0, 15},
    };
    for (const auto& C : Cases) {
        // The bounds start at -1, which no row expects, so a call that leaves them unset fails
        // instead of passing with an old value.
        gint S = -1, End = -1;
        g_free(atk_text_get_string_at_offset(T, C.Offset, C.Kind, &S, &End));
        EXPECT_EQ(std::pair(S, End), std::pair(C.Start, C.End)) << "at " << C.Offset << " granularity " << C.Kind;
    }
    gint S = -1, End = -1;
    // The old calls the bridge still answers for clients that use them.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    EXPECT_EQ(Str(atk_text_get_text_after_offset(T, 0, ATK_TEXT_BOUNDARY_WORD_START, &S, &End)),
              "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D  ");
    // Before the first word there is nothing, and the answer has to be an empty string and not
    // null, which Str would turn into "<null>".
    EXPECT_EQ(Str(atk_text_get_text_before_offset(T, 0, ATK_TEXT_BOUNDARY_WORD_START, &S, &End)), "");
    G_GNUC_END_IGNORE_DEPRECATIONS

    // One run of the whole text, in the edit's direction: screen readers read an entry by runs.
    const auto Direction = [&](TCustomEdit* Of) {
        // Offset 6 lies in the Hebrew word, where a split by writing direction would give a run of
        // its own. The answer has to be the whole text, 0 to 15.
        gint From = -1, To = -1;
        AtkAttributeSet* A = atk_text_get_run_attributes(TextOf(Of), 6, &From, &To);
        std::string R = std::to_string(From) + ".." + std::to_string(To);
        for (GSList* I = A; I; I = I->next)
            R += std::string(" ") + static_cast<AtkAttribute*>(I->data)->name + "=" + static_cast<AtkAttribute*>(I->data)->value;
        atk_attribute_set_free(A);
        return R;
    };
    EXPECT_EQ(Direction(E), "0..15 direction=ltr");
    // The same text once more with only the control's direction changed, so the attribute is seen
    // to come from the control and not from the letters.
    auto* Rtl = Make("Rtl", 40, Text);
    Rtl->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(Direction(Rtl), "0..15 direction=rtl");

    E->SetFocus();
    Run();
    ASSERT_TRUE(atk_text_set_selection(T, 0, 3, 5));
    EXPECT_EQ(Str(atk_text_get_selection(T, 0, &S, &End)), "e\xCC\x81");
    EXPECT_EQ(std::pair(S, End), std::pair(3, 5));
    // Characters 3 to 5 are the e, which is byte 3, and its accent of two bytes. So the start is 3
    // in both counts, but the length is 3 bytes for 2 characters.
    EXPECT_EQ(E->SelStart(), 3) << "bytes to the edit";
    EXPECT_EQ(E->SelLength(), 3);
    EXPECT_EQ(atk_text_get_caret_offset(T), 5);
    // Shift+Left moves over the letter and its accent in one go, from 5 to 3. That is where the
    // selection began, so it is empty afterwards and no longer counts as one.
    Press(Windows::VK_LEFT, true);  // the caret is the selection's moving end
    EXPECT_EQ(atk_text_get_caret_offset(T), 3);
    EXPECT_EQ(atk_text_get_n_selections(T), 0);
    EXPECT_TRUE(atk_text_set_caret_offset(T, 15));
    EXPECT_EQ(E->SelStart(), int32_t(Text.size()));
}

TEST_F(AccessibilityTest, APasswordRevealsOnlyItsMaskCharacters) {
    // Seven characters in eight bytes, with a space and a hyphen among them. One mask character
    // per byte would give eight, and a word search in the real text would stop at the space.
    auto* E = Make("Secret", 10, "s\xC3\xA9 cr-t");
    E->SetPasswordChar(0x25CF);  // ●
    Show();
    AtkText* T = TextOf(E);
    const std::string Dot = "\xE2\x97\x8F";
    std::string Dots;
    for (int I = 0; I < 7; ++I) Dots += Dot;
    EXPECT_EQ(TextIn(E), Dots);
    EXPECT_EQ(atk_text_get_character_at_offset(T, 1), gunichar(0x25CF));
    gint S = -1, End = -1;
    EXPECT_EQ(Str(atk_text_get_string_at_offset(T, 0, ATK_TEXT_GRANULARITY_WORD, &S, &End)), Dots)
        << "one word: stops at spaces or hyphens would show where they are";
    E->SetFocus();
    // The caret goes to the end before Record is called, so this move is not in the log.
    Press(Windows::VK_END);
    Record(E);
    Type("k");
    Press(Windows::VK_HOME, true);
    // The typed letter is announced as the mask character as well: the signal must not give away
    // what the text interface hides. The caret and selection offsets count all eight characters.
    EXPECT_EQ(Events, (Lines{"7+1 " + Dot, "caret 8", "caret 0", "selection 0..8"}));
}

// ---- extents ----
TEST_F(AccessibilityTest, ExtentsAreTheWholeControlAndTheTextAreaOnTheScreen) {
    auto* E = Make("E", 30, "abcd");
    Show();
    TRect W{};
    Windows::GetWindowRect(E->Handle(), &W);
    gint X, Y, Wd, H;
    atk_component_get_extents(ATK_COMPONENT(AccessibleOf(E)), &X, &Y, &Wd, &H, ATK_XY_SCREEN);
    EXPECT_EQ(TRect(X, Y, X + Wd, Y + H), W);
    TRect Form{};
    Windows::GetWindowRect(F->Handle(), &Form);
    gint WX, WY;
    // In window coordinates the same position counts from the form's outer corner, so it equals
    // the screen position less the form's. Null may be passed for sizes that are not wanted.
    atk_component_get_extents(ATK_COMPONENT(AccessibleOf(E)), &WX, &WY, nullptr, nullptr, ATK_XY_WINDOW);
    EXPECT_EQ(std::pair(WX, WY), std::pair(X - Form.Left, Y - Form.Top));

    TRect Format{};
    // The message fills in the rectangle the pointer refers to. It is in client coordinates, so
    // the client area's origin on the screen has to be added before it can be compared with what
    // ATK reports.
    Windows::SendMessage(E->Handle(), Windows::EM_GETRECT, 0, reinterpret_cast<Windows::LPARAM>(&Format));
    Windows::TPoint Origin{0, 0};
    Windows::ClientToScreen(E->Handle(), &Origin);
    const int32_t TextLeft = Origin.X + Windows::detail::EditCaretX(E->Handle(), 0);
    atk_text_get_character_extents(TextOf(E), 2, &X, &Y, &Wd, &H, ATK_XY_SCREEN);
    EXPECT_EQ(X, TextLeft + 2 * Adv);
    EXPECT_EQ(Wd, Adv);
    EXPECT_EQ(Y, Origin.Y + Format.Top);
    EXPECT_EQ(H, 12) << "one line of the font, not the control";
    AtkTextRectangle R;
    // From 1 up to but not including 3: two characters of 8 pixels, so 16 pixels wide and starting
    // 8 pixels into the text.
    atk_text_get_range_extents(TextOf(E), 1, 3, ATK_XY_SCREEN, &R);
    EXPECT_EQ(std::tuple(R.x, R.width), std::tuple(TextLeft + Adv, 2 * Adv));
    // One pixel into the fourth character gives offset 3. The point in the next line lies 5 pixels
    // below the line of text and hits no character, which is -1.
    EXPECT_EQ(atk_text_get_offset_at_point(TextOf(E), TextLeft + 3 * Adv + 1, Y + 1, ATK_XY_SCREEN), 3);
    EXPECT_EQ(atk_text_get_offset_at_point(TextOf(E), TextLeft + 1, Y + H + 5, ATK_XY_SCREEN), -1);

    // The form read at 96 pixels per inch shown at 192: everything twice as far and as large.
    Lines Bounds;
    const auto OnBounds = +[](AtkComponent*, AtkRectangle* A, gpointer Log) {
        static_cast<Lines*>(Log)->push_back(std::to_string(A->width) + "x" + std::to_string(A->height));
    };
    // Connected only around the scaling, and disconnected by hand right after it, because Bounds
    // is a local and later moves are of no interest.
    const gulong Id = g_signal_connect(AccessibleOf(E), "bounds-changed", G_CALLBACK(OnBounds), &Bounds);
    F->ScaleBy(2, 1);
    Run();
    g_signal_handler_disconnect(AccessibleOf(E), Id);
    Windows::GetWindowRect(E->Handle(), &W);
    atk_component_get_extents(ATK_COMPONENT(AccessibleOf(E)), &X, &Y, &Wd, &H, ATK_XY_SCREEN);
    EXPECT_EQ(TRect(X, Y, X + Wd, Y + H), W);
    EXPECT_EQ(Wd, 400);
    // Has to be an assertion, since asking an empty list for its last entry is undefined. Only the
    // last one is compared: scaling may announce steps in between, but the final size of the
    // window must come last.
    ASSERT_FALSE(Bounds.empty()) << "the move was announced";
    EXPECT_EQ(Bounds.back(), std::to_string(W.Width()) + "x" + std::to_string(W.Height()));
}

// ---- signals ----
TEST_F(AccessibilityTest, TypingDeletingPastingAndSelectingRaiseTheTextSignals) {
    auto* Other = Make("Other", 10);
    Other->SetTextHint("Other");
    auto* E = Make("E", 40);
    E->SetTextHint("Name");
    Show();
    // The focus starts on the other edit and Record comes after that, so the first step sees the
    // edit gain it.
    Other->SetFocus();
    Run();
    Record(E);
    // The steps share one text, so each starts where the last one ended. Replacing a text tells
    // only the part that differs: from "xyz" to "xyw" the z goes and the w comes at 2, and the
    // caret returns to 0. That is why the q typed next lands at the front.
    const struct {
        const char* What;
        std::function<void()> Act;
        Lines Expected;
    } Steps[] = {
        {"focus", [&] { E->SetFocus(); }, {"focus Name"}},
        {"typing", [&] { Type("ab\xC3\xA9"); }, {"0+1 a", "caret 1", "1+1 b", "caret 2", "2+1 \xC3\xA9", "caret 3"}},
        {"Backspace", [&] { Press(Windows::VK_BACK); }, {"2-1 \xC3\xA9", "caret 2"}},
        {"Shift+Home", [&] { Press(Windows::VK_HOME, true); }, {"caret 0", "selection 0..2"}},
        {"paste over the selection",
         [&] {
             Windows::SetClipboardText("xyz");
             Press('V', false, true);
         },
         {"0-2 ab", "0+3 xyz", "caret 3", "selection none"}},
        {"the text set", [&] { E->SetText("xyw"); }, {"2-1 z", "2+1 w", "caret 0"}},
        {"typing before the rest", [&] { Type("q"); }, {"0+1 q", "caret 1"}},
        {"leaving", [&] { Other->SetFocus(); }, {"blur Name"}},
    };
    for (const auto& S : Steps) {
        Events.clear();
        S.Act();
        // Runs before comparing, so that signals raised by the loop count towards the step that
        // caused them and not towards the next one.
        Run();
        EXPECT_EQ(Events, S.Expected) << S.What;
    }
}

// The bridge listens to every object's signals at once (an emission hook): an object made for
// an edit that already holds text announces nothing; the text was there before anyone asked.
TEST_F(AccessibilityTest, AnObjectMadeForAnEditAnnouncesNothing) {
    int Heard = 0;
    // GObject registers an interface's signals when the interface is first set up. Without this
    // reference the lookup below could find nothing if no object with text had been made so far in
    // the process.
    gpointer Text = g_type_default_interface_ref(ATK_TYPE_TEXT);
    const guint Signal = g_signal_lookup("text-insert", ATK_TYPE_TEXT);
    // The hook hears the signal from any object, so it catches objects whose handlers a test could
    // not connect in time. Its callback has to return TRUE, as FALSE would take the hook out after
    // the first signal.
    const gulong Hook = g_signal_add_emission_hook(
        Signal, 0,
        +[](GSignalInvocationHint*, guint, const GValue*, gpointer N) { return ++*static_cast<int*>(N), gboolean(TRUE); },
        &Heard, nullptr);
    auto* E = Make("E", 10, "already here");
    Show();  // the focus makes its object
    auto* Later = new TEdit(F.get());  // its text before it joins the form, which announces it
    Later->SetText("made when asked");
    Later->SetParent(F.get());
    // Called for its effect: it makes the object while the edit already holds text, the case in
    // which an insertion might wrongly be announced.
    AccessibleOf(Later);
    EXPECT_EQ(Heard, 0);
    E->SetFocus();
    Press(Windows::VK_END);
    // The counter-check: one typed character has to raise the count to 1. Without it the 0 above
    // could also mean that the hook hears nothing.
    Type("!");
    EXPECT_EQ(Heard, 1);
    // Must go before the function returns, since the hook writes into a local variable.
    g_signal_remove_emission_hook(Signal, Hook);
    g_type_default_interface_unref(Text);
}

// ---- keys ----
// What the display hears goes to ATK's key listeners as a screen reader reads it: text keys by
// their text, others by their keysym's name; a listener that takes a key takes it from the program.
TEST(AccessibilityKeys, ListenersHearEveryKeyAndMayTakeIt) {
    // Puts in place what ATK's listener functions work through, so it has to come before the first
    // listener is added.
    InstallUtility();
    // What one listener has heard, and whether it answers that it takes the key. Each of the two
    // listeners has its own, so their answers can differ.
    struct THeard {
        Lines Log;
        bool Take = false;
    };
    // Writes all fields of the event into one line. The length is that of the key's text in bytes:
    // é gives 2, while Return has no text, so its name stands in the string and the length is 0. A
    // nonzero result means that the listener takes the key.
    const auto Listen = +[](AtkKeyEventStruct* E, gpointer P) -> gint {
        auto* H = static_cast<THeard*>(P);
        H->Log.push_back(std::string(E->type == ATK_KEY_EVENT_PRESS ? "press " : "release ") + E->string + " len " +
                         std::to_string(E->length) + " sym " + std::to_string(E->keyval) + " code " +
                         std::to_string(E->keycode) + " state " + std::to_string(E->state) + " at " +
                         std::to_string(E->timestamp));
        return H->Take;
    };
    THeard First, Second;
    const guint A = atk_add_key_event_listener(Listen, &First);
    const guint B = atk_add_key_event_listener(Listen, &Second);
    // An id of 0 would mean that no listener was added, and equal ids would make the removal below
    // ambiguous.
    ASSERT_NE(A, 0u);
    ASSERT_NE(A, B);
    const struct {
        Windows::TX11Key Key;
        bool SecondTakes;
        std::string Heard;
    } Cases[] = {
        {{true, 0x41, 38, 1, "A", "A", 1000}, false, "press A len 1 sym 65 code 38 state 1 at 1000"},
        {{false, 0xFF0D, 36, 0, "", "Return", 1001}, false, "release Return len 0 sym 65293 code 36 state 0 at 1001"},
        {{true, 0xE9, 26, 0, "\xC3\xA9", "eacute", 1002}, true, "press \xC3\xA9 len 2 sym 233 code 26 state 0 at 1002"},
    };
    for (const auto& C : Cases) {
        First.Log.clear();
        Second.Log.clear();
        // Only the second listener ever takes a key. KeyHeard has to report it although the first
        // one declined, and both have to have heard the key exactly once.
        Second.Take = C.SecondTakes;
        EXPECT_EQ(KeyHeard(C.Key), C.SecondTakes) << C.Heard;
        EXPECT_EQ(First.Log, Lines{C.Heard}) << "every listener hears it, whoever takes it";
        EXPECT_EQ(Second.Log, Lines{C.Heard});
    }
    atk_remove_key_event_listener(B);
    Second.Log.clear();
    // The last case left Second willing to take keys, so if it were still called the answer would
    // be true.
    EXPECT_FALSE(KeyHeard({true, 0x61, 38, 0, "a", "a", 1003})) << "a removed listener takes nothing";
    EXPECT_TRUE(Second.Log.empty());
    atk_remove_key_event_listener(A);
}

// ---- editing ----
TEST_F(AccessibilityTest, EditableTextTakesOnlyWhatTypingWould) {
    auto* Plain = Make("Plain", 10, "ad");
    auto* Locked = Make("Locked", 40, "keep");
    Locked->SetReadOnly(true);
    auto* Short = Make("Short", 70, "ab");
    Short->SetMaxLength(4);
    auto* Digits = Make("Digits", 100);
    Digits->SetNumbersOnly(true);
    auto* Masked = Make<TCustomMaskEdit>("Masked", 130);
    Masked->SetEditMask("00-00;1;_");
    Show();
    Windows::SetClipboardText("Z");
    // Cases on the same edit follow from one another: Plain goes from "ad" to "abcd", "cd", "cZd"
    // and "news". The \b in the new contents is dropped and does not act as Backspace, which would
    // have given "nes". Short has room for 2 of the 4 characters. In Masked the x is refused and
    // the digits after it go behind the hyphen.
    const struct {
        TCustomEdit* Edit;
        std::function<void(AtkEditableText*)> Act;
        std::string Expected;
    } Cases[] = {
        {Plain, [](AtkEditableText* T) { gint P = 1; atk_editable_text_insert_text(T, "bc", -1, &P); }, "abcd"},
        {Plain, [](AtkEditableText* T) { atk_editable_text_delete_text(T, 0, 2); }, "cd"},
        {Plain, [](AtkEditableText* T) { atk_editable_text_paste_text(T, 1); }, "cZd"},
        {Plain, [](AtkEditableText* T) { atk_editable_text_set_text_contents(T, "new\bs"); }, "news"},
        {Locked, [](AtkEditableText* T) { atk_editable_text_set_text_contents(T, "x"); }, "keep"},
        {Locked, [](AtkEditableText* T) { atk_editable_text_delete_text(T, 0, 2); }, "keep"},
        {Locked, [](AtkEditableText* T) { atk_editable_text_cut_text(T, 0, 2); }, "keep"},
        {Short, [](AtkEditableText* T) { gint P = 2; atk_editable_text_insert_text(T, "cdef", -1, &P); }, "abcd"},
        {Digits, [](AtkEditableText* T) { atk_editable_text_set_text_contents(T, "1a2"); }, "12"},
        {Masked, [](AtkEditableText* T) { gint P = 0; atk_editable_text_insert_text(T, "12x34", -1, &P); }, "12-34"},
    };
    for (const auto& C : Cases) {
        // The cast expects the editable interface even on a read-only edit; such an edit refuses
        // by leaving its text as it is.
        C.Act(ATK_EDITABLE_TEXT(AccessibleOf(C.Edit)));
        Run();
        EXPECT_EQ(static_cast<TControl*>(C.Edit)->Text(), C.Expected) << C.Edit->Name();
    }
    gint P = 0;
    // The position goes in and comes out through P. A length of -1 means up to the terminating
    // zero. The letter has two bytes but moves the position by one.
    atk_editable_text_insert_text(ATK_EDITABLE_TEXT(AccessibleOf(Plain)), "\xC3\xA9", -1, &P);
    EXPECT_EQ(P, 1) << "the position after the insertion, in characters";
    atk_editable_text_copy_text(ATK_EDITABLE_TEXT(AccessibleOf(Plain)), 0, 2);
    // The text is now "énews", so characters 0 to 2 are é and n, three bytes in all.
    EXPECT_EQ(Windows::GetClipboardText(), "\xC3\xA9n");
    EXPECT_EQ(Plain->SelLength(), 0) << "copying leaves the selection as it was";
}

// ---- the data-aware edit ----
class AccessibilityDBTest : public AccessibilityTest {
protected:
    // The base comes first because the table, the source and the edit need its form as their
    // owner. The table stays closed, so each test can set it up before opening it.
    void SetUp() override {
        AccessibilityTest::SetUp();
        Db.Exec("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('apple');");
        Table = new TSQLiteTable(F.get());
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("t");
        auto* Source = new TDataSource(F.get());
        Source->SetDataSet(Table);
        E = Make<TDBEdit>("Bound", 10);
        E->SetDataSource(Source);
        E->SetDataField("name");
    }
    // As a member it is destroyed after TearDown, and so after the form with its table. The table
    // can thus still close against a database that exists.
    TTestDatabase Db{"qiv_a11y_"};
    // Both pointers are borrowed: the form owns the table and the edit, so they are not valid
    // after TearDown.
    TSQLiteTable* Table = nullptr;
    TDBEdit* E = nullptr;
};

TEST_F(AccessibilityDBTest, TheBoundEditIsNamedByItsFieldAndReadOnlyWhereTheDatasetIs) {
    Table->Open();
    Show();
    EXPECT_STREQ(atk_object_get_name(AccessibleOf(E)), "name") << "the display label is the field's name by default";
    E->Field()->SetDisplayLabel("Fruit");
    EXPECT_STREQ(atk_object_get_name(AccessibleOf(E)), "Fruit");
    EXPECT_TRUE(Has(E, ATK_STATE_EDITABLE)) << "the native edit is read-only until the dataset edits; typing is not";
    // The position after the last letter of "apple", so the s makes "apples".
    gint P = 5;
    atk_editable_text_insert_text(ATK_EDITABLE_TEXT(AccessibleOf(E)), "s", -1, &P);
    EXPECT_EQ(static_cast<TControl*>(E)->Text(), "apples");
    EXPECT_EQ(Table->State(), dsEdit) << "inserting went through the dataset, as typing does";
    // Gives up the change to "apples", so the stored "apple" is what the edit shows when the table
    // is opened again.
    Table->Cancel();
    Table->Close();
    // Set between closing and opening, so that it holds for the whole time the table is open
    // again. The edit itself was never made read-only; the state has to come from the dataset.
    Table->SetReadOnly(true);
    Table->Open();
    Run();
    EXPECT_TRUE(Has(E, ATK_STATE_READ_ONLY));
    // The refusal shows in the text alone: the call returns nothing, and the edit has to keep the
    // stored value.
    atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(AccessibleOf(E)), "pear");
    EXPECT_EQ(static_cast<TControl*>(E)->Text(), "apple");
}

}  // namespace
