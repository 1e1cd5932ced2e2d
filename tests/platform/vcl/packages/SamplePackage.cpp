// A package as a designer loads it: a component, its palette bitmap and a Register entry.
#include "platform/vcl/Packages.h"

namespace {

class TSampleGadget : public Vcl::TComponent {
    VCL_CLASS(TSampleGadget)
public:
    using TComponent::TComponent;
};

const bool ResourcesRegistered = [] {
    Vcl::RegisterResource("TSAMPLEGADGET", {1, 2, 3});
    return true;
}();

}  // namespace

extern "C" void QIV_Register() {
    Vcl::RegisterComponents("Samples", {Vcl::ComponentClass<TSampleGadget>()});
}
