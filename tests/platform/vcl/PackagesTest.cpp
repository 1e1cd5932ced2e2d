#include <gtest/gtest.h>

#include "platform/vcl/Packages.h"

namespace {

using namespace Vcl;

class TWidgetA : public TComponent {
    VCL_CLASS(TWidgetA)
public:
    using TComponent::TComponent;
};
class TWidgetB : public TComponent {
    VCL_CLASS(TWidgetB)
public:
    using TComponent::TComponent;
};
class TWidgetC : public TComponent {
    VCL_CLASS(TWidgetC)
public:
    using TComponent::TComponent;
};

class Palette : public ::testing::Test {
protected:
    void SetUp() override { ClearPalette(); }
    void TearDown() override {
        ClearPalette();
        UnregisterResource("TWIDGETA");
    }
    static std::vector<std::string> Names(const TPalettePage& P) {
        std::vector<std::string> N;
        for (auto& E : P.Entries) N.push_back(E.Class.Name);
        return N;
    }
};

TEST_F(Palette, PagesKeepTheOrderOfFirstRegistrationAndEntriesTheirOrder) {
    RegisterComponents("Second", {ComponentClass<TWidgetC>()});
    RegisterComponents("First", {ComponentClass<TWidgetB>(), ComponentClass<TWidgetA>()});
    RegisterComponents("second", {ComponentClass<TWidgetA>("TWidgetA")});  // same page, other casing
    RegisterComponents("First", {ComponentClass<TWidgetB>()});             // already there: stays put

    const auto& Pages = PalettePages();
    ASSERT_EQ(Pages.size(), 2u);
    EXPECT_EQ(Pages[0].Name, "Second");
    EXPECT_EQ(Pages[1].Name, "First");
    EXPECT_EQ(Names(Pages[0]), (std::vector<std::string>{"TWidgetC", "TWidgetA"}));
    EXPECT_EQ(Names(Pages[1]), (std::vector<std::string>{"TWidgetB", "TWidgetA"}));
    EXPECT_EQ(FindPalettePage("FIRST"), &Pages[1]);
    EXPECT_EQ(FindPalettePage("Third"), nullptr);
}

TEST_F(Palette, RegisteredClassesAreCreatableByNameWithTheirOwner) {
    RegisterComponents("First", {ComponentClass<TWidgetB>()});
    const TComponentClass* C = GetClass("twidgetb");
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(*C->Type, typeid(TWidgetB));
    TComponent Owner(nullptr);
    TComponent* W = C->Create(&Owner);
    EXPECT_STREQ(W->ClassName(), "TWidgetB");
    EXPECT_EQ(W->Owner(), &Owner);
    EXPECT_EQ(Owner.ComponentCount(), 1);
}

TEST_F(Palette, EntriesCarryTheResourceNamedAfterTheClassInUpperCase) {
    RegisterResource("TWidgetA", {9, 9});
    RegisterResource("twidgeta", {7, 8, 9});  // the same name: replaces
    RegisterComponents("First", {ComponentClass<TWidgetA>(), ComponentClass<TWidgetC>()});
    ASSERT_NE(FindPaletteEntry("TWidgetA"), nullptr);
    EXPECT_EQ(FindPaletteEntry("TWidgetA")->Bitmap, (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_TRUE(FindPaletteEntry("TWidgetC")->Bitmap.empty()) << "no resource, no bitmap";
    EXPECT_EQ(FindPaletteEntry("TWidgetD"), nullptr);
}

TEST(Package, LoadingCallsRegisterAndUnloadingTakesItsEntriesOff) {
    ClearPalette();
    HMODULE M = LoadPackage(QIVTEST_SAMPLE_PKG);
    ASSERT_NE(M, nullptr);
    const TPaletteEntry* E = FindPaletteEntry("TSampleGadget");
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(FindPalettePage("Samples")->Entries.size(), 1u);
    EXPECT_EQ(E->Bitmap, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_NE(GetClass("TSampleGadget"), nullptr);

    UnloadPackage(M);
    EXPECT_EQ(FindPaletteEntry("TSampleGadget"), nullptr);
    EXPECT_EQ(GetClass("TSampleGadget"), nullptr);
    ClearPalette();
}

struct TLoadFailure {
    const char* Label;
    std::string Path;
    const char* Reason;  // part of the loader's text the message must carry
};

TEST(Package, UnloadablePackagesRaiseWithThePathAndTheLoadersReason) {
    const TLoadFailure Cases[] = {
        {"missing file", "/nonexistent/libpack_Nothing.so", "No such file"},
        {"required library absent", QIVTEST_NEEDS_ABSENT_PKG, "libqivtest_nowhere.so.1"},
        {"not a shared library", __FILE__, "header"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        ClearPalette();
        try {
            LoadPackage(C.Path);
            FAIL() << "loading must raise";
        } catch (const EPackageError& E) {
            std::string M = E.what();
            EXPECT_EQ(M.rfind("Can't load package " + C.Path + ".\n", 0), 0u) << M;
            EXPECT_NE(M.find(C.Reason), std::string::npos) << M;
        }
        EXPECT_TRUE(PalettePages().empty());
    }
    EXPECT_THROW(UnloadPackage(nullptr), EPackageError);
}

}  // namespace
