#include "apps/demo/DemoForm.h"

#include <sqlite3.h>

#include <filesystem>
#include <utility>

#include "apps/demo/DataForm.h"
#include "apps/demo/LoginDialog.h"
#include "edit/OrvixEdit.h"

namespace Demo {

using namespace Vcl;

bool PrepareDatabase(const std::string& Path, bool Fresh) {
    std::error_code Ignored;
    if (Fresh) std::filesystem::remove(Path, Ignored);
    sqlite3* Db = nullptr;
    bool Ok = sqlite3_open(Path.c_str(), &Db) == SQLITE_OK &&
              sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The rows go in only with the table: what a user saved in an earlier run stays as it is.
    bool Have = false;
    Ok = Ok && sqlite3_exec(
                   Db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'fruit'",
                   [](void* Found, int, char**, char**) { return *static_cast<bool*>(Found) = true, 0; }, &Have,
                   nullptr) == SQLITE_OK;
    Ok = Ok && (Have || sqlite3_exec(Db,
                                     "CREATE TABLE fruit (name TEXT, price REAL);"
                                     "INSERT INTO fruit VALUES ('apple', 1.25), ('pear', 2.0);",
                                     nullptr, nullptr, nullptr) == SQLITE_OK);
    Ok = Ok && sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(Db);
    return Ok;
}

TDemoForm::TDemoForm(TComponent* AOwner, const std::string& DbPath) : TForm(AOwner) {
    SetCaption("TOrvixEdit demo");
    SetBounds(120, 120, 660, 360);

    auto Edit = [this](const std::string& Name, int32_t Top, const std::string& Text) {
        auto* E = new OrvixEdit::TOrvixEdit(this);
        E->SetName(Name);
        E->SetParent(this);
        E->SetBounds(20, Top, 260, 24);
        E->SetText(Text);
        return E;
    };
    auto* Plain = Edit("Plain", 20, "Default look");
    Plain->SetHint("Right-click for the edit menu|The default look of TOrvixEdit");
    Plain->SetShowHint(true);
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

    FTable = new TSQLiteTable(this);
    FTable->SetDatabaseName(DbPath);
    FTable->SetTableName("fruit");
    auto* Source = new TDataSource(this);
    Source->SetDataSet(FTable);
    FBound = new OrvixDBEdit::TOrvixDBEdit(this);
    FBound->SetName("Bound");
    FBound->SetParent(this);
    FBound->SetBounds(20, 212, 260, 24);
    FBound->SetDataSource(Source);
    FBound->SetDataField("name");
    FBound->SetOnExit([this](TObject*) { Save(); });

    // Text of other scripts: shaped, reordered and drawn from fallback faces; the second edit
    // reads right to left.
    auto* Scripts = Edit("Scripts", 20, "Gr\xC3\xBC\xC3\x9F""e \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
                                        "\xD0\x9C\xD0\xB8\xD1\x80 \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D"
                                        "\xE0\xA4\xA6\xE0\xA5\x80 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    Scripts->SetBounds(300, 20, 330, 24);
    auto* Rtl = Edit("RightToLeft", 56, "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 42");
    Rtl->SetBounds(300, 56, 330, 24);
    Rtl->SetBiDiMode(bdRightToLeft);

    // What the window promises, said in the window.
    auto* Help = new TPaintBox(this);
    Help->SetParent(this);
    Help->SetBounds(20, 246, 420, 64);
    Help->SetOnPaint([Help](TObject*) {
        TCanvas* C = Help->Canvas();
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(Windows::TRect{0, 0, Help->Width(), Help->Height()});
        C->TextOut(0, 0, "The last edit is the name column of the table's first row.");
        C->TextOut(0, 16, "It is saved when you leave it (Tab or a click elsewhere)");
        C->TextOut(0, 32, "and when the window closes; Escape in it drops the change.");
        C->TextOut(0, 48, "Ctrl+Q or the close box quits.");
    });

    // The login dialog, shown modal; what it ended with, said beside the button.
    FLogIn = new TButton(this);
    FLogIn->SetName("LogIn");
    FLogIn->SetParent(this);
    FLogIn->SetCaption("&Log in...");
    FLogIn->SetBounds(460, 280, 90, 25);
    FLoggedIn = new TLabel(this);
    FLoggedIn->SetName("LoggedIn");
    FLoggedIn->SetParent(this);
    FLoggedIn->SetCaption("Not logged in");
    FLoggedIn->SetBounds(460, 250, 180, 17);
    FLogIn->SetOnClick([this](TObject*) {
        TLoginDialog Dialog(nullptr);
        if (Dialog.ShowModal() == mrOk)
            FLoggedIn->SetCaption("Logged in as " + Dialog.UserName()->Text() +
                                  (Dialog.Remember()->Checked() ? " (remembered)" : ""));
        else
            FLoggedIn->SetCaption("Not logged in");
    });
    // The data form, shown modal over the same file; the bound edit then shows what it saved,
    // unless the bound edit holds a change of its own.
    FDataButton = new TButton(this);
    FDataButton->SetName("DataButton");
    FDataButton->SetParent(this);
    FDataButton->SetCaption("&Data form...");
    FDataButton->SetBounds(460, 212, 90, 25);
    FDataButton->SetOnClick([this, DbPath](TObject*) {
        TDataForm Dialog(nullptr, DbPath);
        Dialog.ShowModal();
        if (FTable->Active() && FTable->State() == dsBrowse) FTable->Refresh();
    });
    // What a screen reader calls each edit: none has a label, so its TextHint names it (the bound
    // one is named by its field).
    for (const auto& [Name, Hint] : {std::pair{"Plain", "Default look"}, {"FocusColours", "Focused colours"},
                                     {"RightAligned", "Right-aligned"}, {"Transparent", "Transparent"},
                                     {"Password", "Password"}, {"Scripts", "Other scripts"},
                                     {"RightToLeft", "Right to left"}})
        if (auto* E = dynamic_cast<TCustomEdit*>(FindComponent(Name))) E->SetTextHint(Hint);

    SetKeyPreview(true);
    SetOnKeyDown([this](TObject*, uint16_t& Key, TShiftState Shift) {
        if (Key == 'Q' && Shift.Contains(ssCtrl)) {
            Key = 0;
            Close();
        }
    });
    SetOnCloseQuery([this](TObject*, bool& CanClose) { CanClose = Save(); });
    FTable->Open();
}

bool TDemoForm::Save() {
    try {
        if (FTable->Active()) FTable->CheckBrowseMode();
        return true;
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(this, E);
        return false;
    }
}

}  // namespace Demo
