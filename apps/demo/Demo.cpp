// The demo: TOrvixEdit controls on a form in a real X window, to try by hand (see DemoForm.h),
// with a TOrvixDBEdit bound to a small SQLite table that is kept between runs.
//
// Usage: demo [--fresh] [--database FILE]   (needs an X server: $DISPLAY)
//   The table lives in $XDG_DATA_HOME/qiv-demo/demo.db (else ~/.local/share/qiv-demo/demo.db);
//   --fresh starts it over with its two rows. Ctrl+Q or the window's close box quits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Where a user's data files go, as the XDG base directories say.
std::filesystem::path DataFolder() {
    if (const char* D = std::getenv("XDG_DATA_HOME"); D && *D == '/') return D;
    if (const char* H = std::getenv("HOME"); H && *H) return std::filesystem::path(H) / ".local/share";
    return std::filesystem::temp_directory_path();
}

}  // namespace

int main(int argc, char** argv) {
    bool Fresh = false;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--fresh") == 0) {
            Fresh = true;
        } else if (std::strcmp(argv[I], "--database") == 0 && I + 1 < argc) {
            DbPath = argv[++I];
        } else {
            std::fprintf(stderr, "usage: demo [--fresh] [--database FILE]\n");
            return 2;
        }
    }
    if (DbPath.empty()) {
        const auto Folder = DataFolder() / "qiv-demo";
        std::error_code Err;
        std::filesystem::create_directories(Folder, Err);
        DbPath = (Folder / "demo.db").string();
    }
    if (!Windows::UseX11Display()) {
        std::fprintf(stderr, "demo: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    if (!Demo::PrepareDatabase(DbPath, Fresh)) {
        std::fprintf(stderr, "demo: cannot use the database %s\n", DbPath.c_str());
        return 1;
    }
    std::printf("demo: the bound edit shows the first row of %s, kept between runs (--fresh starts it over); "
                "it is saved when you leave the edit and when the window closes\n",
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
