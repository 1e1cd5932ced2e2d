/*
 * Checks the object, list, string, collection and component classes of the Vcl namespace through
 * small local subclasses, with exception texts and call orders spelled out in full. Several
 * component tests work by log: a TTracked appends to a vector held by the test when it is
 * destroyed or notified, and the whole vector is then compared, so order and number of entries
 * both count. That vector has to outlive the components, since their destructors write to it.
 * Tests often clear it after the setup to leave only the events under study.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

namespace {

using namespace Vcl;

// TApple and TPear share only TPersistent and neither overrides Assign, so an assignment between
// them ends in the inherited code that raises.
class TApple : public TPersistent {
    VCL_CLASS(TApple)
};
class TPear : public TPersistent {
    VCL_CLASS(TPear)
};

TEST(Persistent, AssignAcrossUnrelatedClassesRaisesWithBothNames) {
    TApple A;
    TPear P;
    try {
        A.Assign(&P);
        // FAIL returns from the test at once, so an Assign that does not raise cannot slip past
        // the end of the try block.
        FAIL() << "Assign of an unrelated class must raise";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TPear to a TApple");
    }
    try {
        // A null source is an error too, not a request to clear the target; the message says "nil"
        // where the source's class name would stand.
        A.Assign(nullptr);
        FAIL() << "Assign of nil must raise";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a nil to a TApple");
    }
}

}  // namespace

namespace {

using namespace Vcl;

TEST(Object, InheritsFromWalksTheClassAncestry) {
    TApple A;
    EXPECT_TRUE(A.InheritsFrom("TApple"));
    EXPECT_TRUE(A.InheritsFrom("TPersistent"));
    EXPECT_TRUE(A.InheritsFrom("TObject"));
    // A sibling class is not an ancestor, and a null name answers false instead of failing.
    EXPECT_FALSE(A.InheritsFrom("TPear"));
    EXPECT_FALSE(A.InheritsFrom("TComponent"));
    EXPECT_FALSE(A.InheritsFrom(nullptr));
    EXPECT_TRUE(A.Is<TPersistent>());
    EXPECT_FALSE(A.Is<TPear>());
}

TEST(List, KeepsItsOrderAndRefusesIndicesOutOfRange) {
    int V[4];
    TList L;
    L.Add(&V[0]);
    L.Add(&V[2]);
    L.Insert(1, &V[1]);
    L.Add(&V[3]);
    // Before the move the order is V0, V1, V2, V3; taking position 3 to position 0 shifts the
    // other three up by one.
    L.Move(3, 0);
    EXPECT_EQ(L.List(), (std::vector<void*>{&V[3], &V[0], &V[1], &V[2]}));
    EXPECT_EQ(L.IndexOf(&V[1]), 2);
    // Remove returns the index the item had, here 1 behind V3, and -1 once the item is no longer
    // in the list.
    EXPECT_EQ(L.Remove(&V[0]), 1);
    EXPECT_EQ(L.Remove(&V[0]), -1);
    L.Delete(0);
    EXPECT_EQ(L.List(), (std::vector<void*>{&V[1], &V[2]}));
    try {
        L.Items(5);
        FAIL() << "index 5 of a list of 2";
    } catch (const EListError& E) {
        EXPECT_STREQ(E.what(), "List index out of bounds (5)");
    }
    EXPECT_THROW(L.Delete(-1), EListError);
    // Two items are left, so the end position is 2 and 3 lies beyond it.
    EXPECT_THROW(L.Insert(3, nullptr), EListError);
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
}

// Logs its destruction and what it is told about other components.
class TTracked : public TComponent {
public:
    // The base constructor inserts the component into its owner before the body sets the name.
    // News of the insertion therefore carries an empty name, which is why the logs read "Owner +"
    // with nothing after the sign.
    TTracked(TComponent* Owner, const std::string& AName, std::vector<std::string>* ALog)
        : TComponent(Owner), Log(ALog) {
        SetName(AName);
    }
    // The name is still readable here. The base destructor runs afterwards, so what others log
    // about the removal follows this entry.
    ~TTracked() override { Log->push_back("~" + Name()); }
    std::vector<std::string>* Log;

protected:
    void Notification(TComponent* C, TOperation Op) override {
        // The base call comes first because it passes the news to the owned components; they log
        // before their owner does, as in "B -A" followed by "Owner -A".
        TComponent::Notification(C, Op);
        Log->push_back(Name() + (Op == opInsert ? " +" : " -") + C->Name());
    }
};

TEST(Strings, TextSplitsAtEveryLineBreakAndJoinsWithCrLf) {
    TStringList L;
    // The four kinds of ending here are CRLF, LF, CR and a CRLF on an empty line. The last break
    // closes the empty fifth line and does not start a sixth.
    L.SetText("a\r\nb\nc\rd\r\n\r\n");
    EXPECT_EQ(L.List(), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    EXPECT_EQ(L.Text(), "a\r\nb\r\nc\r\nd\r\n\r\n");
    // The search ignores case: "C" finds "c" at index 2.
    EXPECT_EQ(L.IndexOf("C"), 2);
    // With five strings the readable indices are 0 to 4, while Insert may also name the end
    // position 5, so 5 and 6 are the first refused by each.
    EXPECT_THROW(L.Strings(5), EListError);
    EXPECT_THROW(L.Insert(6, "x"), EListError);
}

class TNote : public TCollectionItem {
    VCL_CLASS(TNote)
public:
    using TCollectionItem::TCollectionItem;
    void Assign(TPersistent* Source) override {
        // The cast accepts a TNote or a descendant and yields null for anything else, a null
        // source included; those cases are left to the base class.
        auto* N = dynamic_cast<TNote*>(Source);
        if (!N) return TCollectionItem::Assign(Source);
        Text = N->Text;
    }
    std::string Text;
};
// Adds only a class identity of its own, so that a collection of a derived item class can be told
// from one of TNote.
class TOtherNote : public TNote {
    VCL_CLASS(TOtherNote)
public:
    using TNote::TNote;
};

TEST(Collection, OwnsItsItemsAndCopiesOnlyItsOwnKind) {
    TCollection C(TCollection::ItemClassOf<TNote>());
    static_cast<TNote*>(C.Add())->Text = "one";
    auto* Two = static_cast<TNote*>(C.Add());
    Two->Text = "two";
    C.Add();
    EXPECT_EQ(Two->Index(), 1);
    delete C.Items(0);  // an item freed leaves its collection
    ASSERT_EQ(C.Count(), 2);
    // With "one" gone, "two" moves from index 1 to 0 and the blank item to 1, which makes 2 out of
    // range.
    EXPECT_EQ(Two->Index(), 0);
    EXPECT_THROW(C.Items(2), EListError);

    TCollection Copy(TCollection::ItemClassOf<TNote>());
    // The item already there shows that Assign replaces the contents: adding to them would give 3
    // items, not 2.
    Copy.Add();
    Copy.Assign(&C);
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_EQ(static_cast<TNote*>(Copy.Items(0))->Text, "two");
    // The items are copied, not shared, so each collection can free its own.
    EXPECT_NE(Copy.Items(0), C.Items(0));
    TCollection Other(TCollection::ItemClassOf<TOtherNote>());
    // The item classes must match; being derived from the source's item class is not enough.
    EXPECT_THROW(Other.Assign(&C), EConvertError);
}

TEST(Component, AnOwnerFreesWhatItOwnsLastFirst) {
    std::vector<std::string> Log;
    auto* Owner = new TTracked(nullptr, "Owner", &Log);
    auto* A = new TTracked(Owner, "", &Log);
    A->SetName("A");
    new TTracked(Owner, "B", &Log);
    auto* C = new TTracked(Owner, "C", &Log);
    EXPECT_EQ(Owner->ComponentCount(), 3);
    EXPECT_EQ(C->ComponentIndex(), 2);
    EXPECT_EQ(Owner->FindComponent("b"), Owner->Components(1)) << "names compare case-insensitively";
    EXPECT_EQ(Owner->FindComponent(""), nullptr);
    Log.clear();
    delete Owner;
    // The owner's own destructor body runs first, then its components go, each told nothing more.
    EXPECT_EQ(Log, (std::vector<std::string>{"~Owner", "~C", "~B", "~A"}));
}

TEST(Component, AComponentFreedByItselfLeavesItsOwner) {
    std::vector<std::string> Log;
    TTracked Owner(nullptr, "Owner", &Log);
    auto* A = new TTracked(&Owner, "A", &Log);
    // Making A logs only "Owner +". Making B logs "A +" as well, because A is already there and
    // hears of it through the owner.
    auto* B = new TTracked(&Owner, "B", &Log);
    delete A;
    EXPECT_EQ(Owner.ComponentCount(), 1);
    EXPECT_EQ(Owner.Components(0), B);
    EXPECT_EQ(Owner.FindComponent("A"), nullptr);
    // The owner hears of insertions and removals and passes them on to what it owns.
    EXPECT_EQ(Log, (std::vector<std::string>{"Owner +", "A +", "Owner +", "~A", "B -A", "Owner -A"}));
    // Moving to another owner.
    TTracked Other(nullptr, "Other", &Log);
    // No RemoveComponent is needed first: inserting B here takes it from its former owner.
    Other.InsertComponent(B);
    EXPECT_EQ(B->Owner(), &Other);
    EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST(Component, NamesMustBeIdentifiersAndUniqueAmongSiblings) {
    std::vector<std::string> Log;
    TTracked Owner(nullptr, "Owner", &Log);
    auto* A = new TTracked(&Owner, "Button1", &Log);
    auto* B = new TTracked(&Owner, "Button2", &Log);
    struct {
        const char* Name;
        const char* Error;
    } Cases[] = {{"button1", "A component named button1 already exists"},
                 {"1abc", "'1abc' is not a valid component name"},
                 {"a b", "'a b' is not a valid component name"}};
    // The three names fail for a clash that ignores case, a leading digit and a space. Each
    // refused rename must leave the old name in place, since the next pass starts from it.
    for (auto& K : Cases) {
        try {
            B->SetName(K.Name);
            ADD_FAILURE() << "renaming to " << K.Name;
        } catch (const EComponentError& E) {
            EXPECT_STREQ(E.what(), K.Error);
        }
        EXPECT_EQ(B->Name(), "Button2");
    }
    A->SetName("BUTTON1");  // its own name in other letters
    EXPECT_EQ(A->Name(), "BUTTON1");
    B->SetName("");
    EXPECT_EQ(B->Name(), "");
    TTracked Loose(nullptr, "Button2x", &Log);
    // Without an owner there are no siblings to clash with, so the name is checked only on
    // insertion. A is called "BUTTON1" by then, and the refused component stays without an owner.
    Loose.SetName("Button1");
    EXPECT_THROW(Owner.InsertComponent(&Loose), EComponentError) << "a sibling already has the name";
    EXPECT_EQ(Loose.Owner(), nullptr);
}

TEST(Component, FreeNotificationTellsTheOtherSideOnce) {
    std::vector<std::string> Log;
    auto* Watcher = new TTracked(nullptr, "Watcher", &Log);
    auto* A = new TTracked(nullptr, "A", &Log);
    auto* B = new TTracked(nullptr, "B", &Log);
    A->FreeNotification(Watcher);
    B->FreeNotification(Watcher);
    B->RemoveFreeNotification(Watcher);
    // Only A's link is still in place, so Watcher hears of A and not of B.
    delete A;
    delete B;
    EXPECT_EQ(Log, (std::vector<std::string>{"~A", "Watcher -A", "~B"}));
    // The flag stays set even though both links are gone by now.
    EXPECT_TRUE(Watcher->ComponentState().Contains(csFreeNotification));
    // The link goes both ways: freeing the watcher first leaves nothing dangling in C.
    auto* C = new TTracked(nullptr, "C", &Log);
    C->FreeNotification(Watcher);
    Log.clear();
    delete Watcher;
    delete C;
    EXPECT_EQ(Log, (std::vector<std::string>{"~Watcher", "C -Watcher", "~C"}));
}

TEST(Component, StateFlagsForStreamingAndDesigning) {
    std::vector<std::string> Log;
    TTracked Owner(nullptr, "Owner", &Log);
    auto* A = new TTracked(&Owner, "A", &Log);
    Owner.SetDesigning(true);
    EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
    auto* Late = new TTracked(&Owner, "Late", &Log);
    EXPECT_TRUE(Late->ComponentState().Contains(csDesigning)) << "inserted into a designed owner";
    // The second argument keeps the change to Owner itself; by default it reaches the owned
    // components too, as the first call shows.
    Owner.SetDesigning(false, false);
    EXPECT_FALSE(Owner.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(A->ComponentState().Contains(csDesigning));

    A->Loading();
    A->SetReading(true);
    const TComponentState Both{csLoading, csReading};
    // The product of two sets is their intersection, which equals Both only if both flags are set.
    EXPECT_EQ(A->ComponentState() * Both, Both);
    A->SetReading(false);
    A->Loaded();
    EXPECT_FALSE(A->ComponentState().Contains(csLoading));
    EXPECT_FALSE(A->ComponentState().Contains(csReading));
}

// A component of the plain class, made as the form reader makes one: created, then declared
// complete, then named.
TComponent* Made(TComponent* Owner, const std::string& Name) {
    auto* C = new TComponent(Owner);
    C->Constructed();
    C->SetName(Name);
    return C;
}

TEST(Component, NamesStayFoundAndUniqueThroughRenamesMovesAndFrees) {
    TComponent Owner(nullptr), Other(nullptr);
    TComponent* A = Made(&Owner, "Alpha");
    TComponent* B = Made(&Owner, "Beta");
    A->SetName("Gamma");
    EXPECT_EQ(Owner.FindComponent("alpha"), nullptr) << "the old name is free";
    EXPECT_EQ(Owner.FindComponent("GAMMA"), A);
    EXPECT_THROW(B->SetName("gamma"), EComponentError);
    B->SetName("Alpha");
    EXPECT_EQ(Owner.FindComponent("ALPHA"), B);

    Other.InsertComponent(A);
    EXPECT_EQ(Owner.FindComponent("Gamma"), nullptr) << "the name leaves with the component";
    EXPECT_EQ(Other.FindComponent("gamma"), A);
    TComponent Loose(nullptr);
    Loose.SetName("GAMMA");
    EXPECT_THROW(Other.InsertComponent(&Loose), EComponentError);
    // Clearing A's name gives "Gamma" up without moving A, so Loose, refused a moment ago, can now
    // come in.
    A->SetName("");
    EXPECT_EQ(Other.FindComponent("Gamma"), nullptr);
    Other.InsertComponent(&Loose);
    EXPECT_EQ(Other.FindComponent("gamma"), &Loose);
    Other.RemoveComponent(&Loose);
    EXPECT_EQ(Other.FindComponent("gamma"), nullptr);

    delete B;
    EXPECT_EQ(Owner.FindComponent("Alpha"), nullptr) << "a freed component's name is free";
    EXPECT_EQ(Owner.FindComponent("alpha"), Made(&Owner, "Alpha"));
}

// An owner that lets its components share a name.
class TLax : public TComponent {
public:
    using TComponent::TComponent;

protected:
    // Doing nothing here switches off the owner's check for duplicate names, so SetName accepts a
    // name that a sibling already has.
    void ValidateRename(TComponent*, const std::string&, const std::string&) override {}
};

TEST(Component, AnOwnerThatLetsNamesRepeatFindsTheFirstOfThem) {
    TLax Owner(nullptr);
    TComponent* A = Made(&Owner, "Twin");
    TComponent* B = Made(&Owner, "Other");
    B->SetName("twin");
    EXPECT_EQ(Owner.FindComponent("TWIN"), A);
    // The second holder of the name must turn up once the first is gone, so the lookup may not
    // lose B when A's name is dropped.
    delete A;
    EXPECT_EQ(Owner.FindComponent("Twin"), B);
    EXPECT_EQ(Owner.FindComponent("Other"), nullptr);
}

// The owner tells only the components that listen of the others: those of a class with its own
// Notification, and those that own components, which pass it on.
TEST(Component, AmongComponentsThatDoNotListenThoseThatDoHearEveryChange) {
    std::vector<std::string> Log;
    TComponent Owner(nullptr);
    Made(&Owner, "Plain");
    auto* Ear = new TTracked(&Owner, "Ear", &Log);
    Ear->Constructed();
    TComponent* Holder = Made(&Owner, "Holder");
    new TTracked(Holder, "Inner", &Log);  // Holder owns nothing yet when declared complete
    Made(&Owner, "Plain2");
    auto* Unfinished = new TTracked(&Owner, "Unfinished", &Log);  // never declared complete
    Log.clear();
    TComponent X(nullptr);
    X.SetName("X");
    // Owned components are told from the last to the first: Unfinished, then Inner by way of
    // Holder, then Ear. Plain and Plain2 have nothing to say.
    Owner.InsertComponent(&X);
    Owner.RemoveComponent(&X);
    EXPECT_EQ(Log, (std::vector<std::string>{"Unfinished +X", "Inner +X", "Ear +X", "Unfinished -X", "Inner -X",
                                             "Ear -X"}));
    delete Unfinished;
    Log.clear();
    Owner.InsertComponent(&X);
    EXPECT_EQ(Log, (std::vector<std::string>{"Inner +X", "Ear +X"}));
    Owner.RemoveComponent(&X);
}

// A component that made no sound before it got a free-notification link hears through it.
TEST(Component, AComponentLinkedAfterItWasMadeHearsOfItsLink) {
    std::vector<std::string> Log;
    TComponent Owner(nullptr);
    auto* Ear = new TTracked(&Owner, "Ear", &Log);
    Ear->Constructed();
    TComponent* Linked = Made(&Owner, "Linked");
    auto* Watched = new TTracked(nullptr, "Watched", &Log);
    // Linked was declared complete while it had nothing to listen for; this link has to make its
    // owner start telling it.
    Linked->FreeNotification(Watched);
    Owner.InsertComponent(Watched);
    Owner.RemoveComponent(Watched);  // the owner's news of Watched leaving cuts Linked's link
    Log.clear();
    // Had the link survived, Watched would add "Watched -Linked" to the log.
    delete Linked;
    EXPECT_EQ(Log, (std::vector<std::string>{"Ear -Linked"})) << "Watched is no longer linked to it";
    delete Watched;
}

// An owner that frees its components one by one while they still have it, as a windowed control
// frees its controls.
class TFreeing : public TComponent {
public:
    using TComponent::TComponent;
    ~TFreeing() override {
        // Marks the owner as being destroyed before the first component goes. Each delete takes
        // the component out of the owner, so the count falls and the loop ends.
        Destroying();
        while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    }
};

// Components made in code are never declared complete; once their owner is being freed, those
// that listen must still hear of each one going.
TEST(Component, AnOwnerFreeingItsComponentsOneByOneTellsThoseThatListen) {
    std::vector<std::string> Log;
    auto* Owner = new TFreeing(nullptr);
    auto Plain = [&](TComponent* O, const char* Name) {
        auto* C = new TComponent(O);
        C->SetName(Name);
        return C;
    };
    Plain(Owner, "P1");
    new TTracked(Owner, "Ear", &Log);
    TComponent* Holder = Plain(Owner, "Holder");
    new TTracked(Holder, "Inner", &Log);
    Plain(Owner, "P2");
    Log.clear();
    // P2 goes first and is heard by Inner, through Holder, and by Ear. Holder then frees Inner,
    // leaving only Ear to hear of Holder, and when P1 goes nobody is left to log it.
    delete Owner;
    EXPECT_EQ(Log, (std::vector<std::string>{"Inner -P2", "Ear -P2", "~Inner", "Ear -Holder", "~Ear"}));
}

}  // namespace
