// The unit's types with run-time type information, TArgb and TAADirection: their records, and
// what the host's inspector and the form files make of a published property of each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bmputils/QIVBmpUtils.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"

namespace {

using namespace QIVBmpUtils;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A component with one property of each type.
class TSwatch : public Vcl::TComponent {
    VCL_CLASS(TSwatch)
public:
    using TComponent::TComponent;
    TArgb Argb() const { return FArgb; }
    void SetArgb(TArgb Value) { FArgb = Value; }
    TAADirection Direction() const { return FDirection; }
    void SetDirection(TAADirection Value) { FDirection = Value; }

private:
    TArgb FArgb = 0;
    TAADirection FDirection = adTop;
};

const Vcl::TPublished<TSwatch> SwatchProperties{
    {"Argb", &TSwatch::Argb, &TSwatch::SetArgb, TypeInfoArgb},
    {"Direction", &TSwatch::Direction, &TSwatch::SetDirection, adTop},
};

const bool Registered = [] {
    Vcl::RegisterClass<TSwatch>("TSwatch");
    return true;
}();

TEST(TypeInfoTest, TArgbIsAnUnsigned32BitOrdinalOfItsOwnName) {
    const Vcl::TTypeInfo* T = TypeInfoArgb();
    EXPECT_EQ(T->Kind, Vcl::tkInteger);
    EXPECT_EQ(T->Name, "TArgb");
    EXPECT_EQ(T->MinValue, 0);
    EXPECT_EQ(T->MaxValue, 4294967295);
}

TEST(TypeInfoTest, TAADirectionNamesItsValuesInDeclarationOrder) {
    const Vcl::TTypeInfo* T = Vcl::TypeInfo<TAADirection>();
    EXPECT_EQ(T->Kind, Vcl::tkEnumeration);
    EXPECT_EQ(T->Name, "TAADirection");
    EXPECT_THAT(T->EnumNames, ElementsAre("adTop", "adBottom", "adLeft", "adRight"));
    const struct {
        TAADirection Value;
        const char* Name;
    } Values[] = {{adTop, "adTop"}, {adBottom, "adBottom"}, {adLeft, "adLeft"}, {adRight, "adRight"}};
    for (const auto& V : Values) {
        EXPECT_EQ(T->EnumName(V.Value), V.Name);
        EXPECT_EQ(T->EnumValue(V.Name), int(V.Value));
    }
}

// The inspector shows the properties' type names; a form file keeps a colour above the signed
// range and a direction by name, and refuses what neither type holds.
TEST(TypeInfoTest, PublishedPropertiesAreNamedAndStreamedByTheirTypes) {
    const Vcl::TPropList& Props = Vcl::GetPropList<TSwatch>();
    ASSERT_GE(Props.size(), 2u);
    EXPECT_EQ(Props[Props.size() - 2]->PropType()->Name, "TArgb");
    EXPECT_EQ(Props.back()->PropType()->Name, "TAADirection");

    TSwatch Out(nullptr);
    Out.SetName("Swatch");
    Out.SetArgb(0xFF3C7FB1u);
    Out.SetDirection(adLeft);
    const std::string Text = Vcl::WriteComponentText(&Out);
    EXPECT_THAT(Text, HasSubstr("Argb = 4282154929"));
    EXPECT_THAT(Text, HasSubstr("Direction = adLeft"));
    TSwatch In(nullptr);
    Vcl::ReadComponentText(Text, &In);
    EXPECT_EQ(In.Argb(), 0xFF3C7FB1u);
    EXPECT_EQ(In.Direction(), adLeft);

    for (const char* Bad : {"Argb = -1", "Argb = 4294967296", "Direction = adUp", "Direction = 2"}) {
        TSwatch Target(nullptr);
        EXPECT_THROW(Vcl::ReadComponentText(std::string("object Swatch: TSwatch\n  ") + Bad + "\nend\n", &Target),
                     Vcl::EReadError)
            << Bad;
        EXPECT_EQ(Target.Argb(), 0u) << Bad;
        EXPECT_EQ(Target.Direction(), adTop) << Bad;
    }
}

}  // namespace
