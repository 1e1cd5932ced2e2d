// The demo: TOrvixEdit controls on a form in a real X window, to try by hand. One edit of each
// kind — default, distinct focused colours, right-aligned, transparent over a pattern, password
// — and a TOrvixDBEdit bound to a small SQLite table in the temp directory.
//
// Usage: demo   (needs an X server: $DISPLAY)
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/Forms.h"
#include "platform/win/DisplayX11.h"

namespace {

using namespace Vcl;
namespace fs = std::filesystem;

bool MakeDatabase(const std::string& Path) {
    fs::remove(Path);
    sqlite3* Db = nullptr;
    bool Ok = sqlite3_open(Path.c_str(), &Db) == SQLITE_OK &&
              sqlite3_exec(Db,
                           "CREATE TABLE fruit (name TEXT, price REAL);"
                           "INSERT INTO fruit VALUES ('apple', 1.25), ('pear', 2.0);",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(Db);
    return Ok;
}

// Where the bound edit's table lives; set before the form is made.
std::string DbPath;

class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("TOrvixEdit demo");
        SetBounds(120, 120, 420, 330);

        auto Edit = [this](const std::string& Name, int32_t Top, const std::string& Text) {
            auto* E = new OrvixEdit::TOrvixEdit(this);
            E->SetName(Name);
            E->SetParent(this);
            E->SetBounds(20, Top, 260, 24);
            E->SetText(Text);
            return E;
        };
        Edit("Plain", 20, "Default look");
        auto* Focus = Edit("FocusColours", 56, "Click me: focused colours");
        Focus->Properties()->Focused()->SetBorder(clRed);
        Focus->Properties()->Focused()->SetColor(TColor(0xE0FFFF));
        Focus->Properties()->Focused()->SetShadow(clMaroon);
        Edit("RightAligned", 92, "Right-aligned")->SetAlignment(taRightJustify);

        // A transparent edit shows the pattern painted under it around its rounded corners.
        auto* Pattern = new TPaintBox(this);
        Pattern->SetParent(this);
        Pattern->SetBounds(10, 122, 280, 44);
        Pattern->SetOnPaint([Pattern](TObject*) {
            TCanvas* C = Pattern->Canvas();
            for (int32_t Y = 0; Y < Pattern->Height(); Y += 8)
                for (int32_t X = 0; X < Pattern->Width(); X += 8) {
                    C->Brush()->SetColor(((X + Y) / 8) % 2 ? TColor(0x40A040) : TColor(0x60D0F0));
                    C->FillRect(Windows::TRect{X, Y, X + 8, Y + 8});
                }
        });
        auto* Clear = Edit("Transparent", 132, "Transparent over a pattern");
        Clear->SetCornerRound(12);
        Clear->SetTransparent(true);
        Clear->BringToFront();

        Edit("Password", 176, "secret")->SetPasswordChar('*');

        auto* Table = new TSQLiteTable(this);
        Table->SetDatabaseName(DbPath);
        Table->SetTableName("fruit");
        auto* Source = new TDataSource(this);
        Source->SetDataSet(Table);
        auto* Bound = new OrvixDBEdit::TOrvixDBEdit(this);
        Bound->SetName("Bound");
        Bound->SetParent(this);
        Bound->SetBounds(20, 212, 260, 24);
        Bound->SetDataSource(Source);
        Bound->SetDataField("name");
        Table->Open();
    }
};

}  // namespace

int main() {
    if (!Windows::UseX11Display()) {
        std::fprintf(stderr, "demo: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    DbPath = (fs::temp_directory_path() / "qiv_demo.db").string();
    if (!MakeDatabase(DbPath)) {
        std::fprintf(stderr, "demo: cannot create %s\n", DbPath.c_str());
        return 1;
    }
    std::printf("demo: the bound edit shows the first row of %s; edits are written back on leaving it\n",
                DbPath.c_str());
    std::fflush(stdout);
    TDemoForm* Form = nullptr;
    Application->CreateForm(Form);  // the first form made is the main form: closing it ends Run
    Application->Run();
    return 0;
}
