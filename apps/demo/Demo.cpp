// The demo: TOrvixEdit controls on a form in a real X window, to try by hand (see DemoForm.h),
// with a TOrvixDBEdit bound to a small SQLite table in the temp directory.
//
// Usage: demo   (needs an X server: $DISPLAY). Ctrl+Q or the window's close box quits.
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/demo/DemoForm.h"
#include "platform/win/DisplayX11.h"

namespace {

std::string DbPath;  // set before the form is made

// Application->CreateForm makes forms from their owner alone.
struct TMainForm : Demo::TDemoForm {
    explicit TMainForm(Vcl::TComponent* AOwner) : TDemoForm(AOwner, DbPath) {}
};

}  // namespace

int main() {
    if (!Windows::UseX11Display()) {
        std::fprintf(stderr, "demo: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    DbPath = (std::filesystem::temp_directory_path() / "qiv_demo.db").string();
    if (!Demo::MakeDatabase(DbPath)) {
        std::fprintf(stderr, "demo: cannot create %s\n", DbPath.c_str());
        return 1;
    }
    std::printf("demo: the bound edit shows the first row of %s; it is saved when you leave the edit and when "
                "the window closes\n",
                DbPath.c_str());
    std::fflush(stdout);
    TMainForm* Form = nullptr;
    Vcl::Application->CreateForm(Form);  // the first form made is the main form: closing it ends Run
    Vcl::Application->Run();
    if (Windows::X11ConnectionLost()) {
        std::fprintf(stderr, "demo: the X display went away; what was not saved is lost with it\n");
        return 1;
    }
    return 0;
}
