// The program the accessibility client reads on a real X server: the demo's form, and a second
// form with what the demo lacks (a read-only bound edit, a limited edit, combining marks), drawn
// at the screen's resolution from a design at 96 pixels per inch.
//
// Usage: a11y_app DATABASE   (needs $DISPLAY; QIV_DPI sets the screen's resolution)
#include <cstdio>
#include <string>

#include "apps/demo/DemoForm.h"
#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/win/DisplayX11.h"

namespace {

std::string DbPath;

struct TMainForm : Demo::TDemoForm {
    explicit TMainForm(Vcl::TComponent* AOwner) : TDemoForm(AOwner, DbPath) {}
};

struct TChecksForm : Vcl::TForm {
    explicit TChecksForm(Vcl::TComponent* AOwner) : TForm(AOwner) {
        using namespace Vcl;
        SetCaption("Accessibility checks");
        SetBounds(700, 120, 320, 160);
        auto Edit = [this](const char* Name, int32_t Top, const std::string& Text) {
            auto* E = new OrvixEdit::TOrvixEdit(this);
            E->SetName(Name);
            E->SetParent(this);
            E->SetBounds(10, Top, 200, 24);
            E->SetText(Text);
            E->SetTextHint(Name);
            return E;
        };
        Edit("Marks", 10, "e\xCC\x81t\xC3\xA9 a\xCC\x8A");  // e + acute, é, a + ring
        Edit("Limited", 40, "ab")->SetMaxLength(4);
        auto* Table = new TSQLiteTable(this);
        Table->SetDatabaseName(DbPath);
        Table->SetTableName("fruit");
        Table->SetReadOnly(true);
        auto* Source = new TDataSource(this);
        Source->SetDataSet(Table);
        auto* Locked = new OrvixDBEdit::TOrvixDBEdit(this);
        Locked->SetName("Locked");
        Locked->SetParent(this);
        Locked->SetBounds(10, 70, 200, 24);
        Locked->SetDataSource(Source);
        Locked->SetDataField("name");
        Table->Open();
        // Designed at 96 pixels per inch: shown at the screen's, as a form file would be.
        ScaleBy(Screen->PixelsPerInch(), 96);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !Windows::UseX11Display()) {
        std::fprintf(stderr, "usage: a11y_app DATABASE (with an X display)\n");
        return 2;
    }
    DbPath = argv[1];
    if (!Demo::PrepareDatabase(DbPath, true)) return 1;
    TMainForm* Main = nullptr;
    Vcl::Application->CreateForm(Main);
    TChecksForm* Checks = nullptr;
    Vcl::Application->CreateForm(Checks);
    Checks->Show();
    Vcl::Application->Run();
    return 0;
}
