#include <gtest/gtest.h>

#include "platform/vcl/Classes.h"

namespace {

using namespace Vcl;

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
        FAIL() << "Assign of an unrelated class must raise";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TPear to a TApple");
    }
    try {
        A.Assign(nullptr);
        FAIL() << "Assign of nil must raise";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a nil to a TApple");
    }
}

}  // namespace
