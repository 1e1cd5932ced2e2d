// A soak: a form with three TOrvixEdit and three TOrvixDBEdit, the data-aware ones bound to the
// fields of an SQLite table, takes a long seeded random stream of user input through the
// simulator's message queue (mouse moves, clicks, double-clicks, drags, typed UTF-8, special
// keys, clipboard and undo keys, focus changes) mixed with resizes, property changes, window
// recreations and dataset navigation. Checkpoints bring the form back to one state: there the
// heap, the GDI objects and the windows must stay flat, and the database file must hold what
// the dataset posted. At the end every control must paint as a fresh control with the same
// properties does, and the form must give back every window and GDI object.
//
// The defaults keep it to seconds, for ctest. To run it longer:
//   QIV_SOAK_SECONDS=600 QIV_SOAK_SEED=7 build/asan/tests/soak/test_soak
//   QIV_SOAK_STEPS=<n>    steps to run (default 3000)
//   QIV_SOAK_SECONDS=<s>  run for s seconds instead (whole steps, checked between them)
//   QIV_SOAK_SEED=<n>     the seed (default 1); the same seed and steps replay the same run
//   QIV_SOAK_VERBOSE=1    print the heap, GDI objects, windows and rows at every checkpoint
//   QIV_SOAK_TRACE=1      print every action as it runs
// or through ctest: QIV_SOAK_SECONDS=600 ctest --preset asan -L soak
// A failure names the seed, the step and the last actions; the run's figures go to stdout.
//
// Sections: environment and heap · the form · recording · actions · checkpoints · the final
// checks · the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/GdiText.h"
#include "tests/edit/OrvixEditTestSupport.h"
#include "tests/platform/vcl/DBTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define QIV_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIV_SOAK_ASAN 1
#endif
#endif
#if defined(QIV_SOAK_ASAN) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#elif defined(QIV_SOAK_ASAN)
// The runtime has it whether or not the compiler ships the header (GCC does not).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using namespace OrvixTest;
using namespace Vcl;
using OrvixDBEdit::TOrvixDBEdit;

// ---- environment and heap ----
uint64_t EnvNumber(const char* Name, uint64_t Default) {
    const char* V = std::getenv(Name);
    if (!V || !*V) return Default;
    char* End = nullptr;
    const unsigned long long N = std::strtoull(V, &End, 10);
    return End && *End == 0 ? uint64_t(N) : Default;
}

// Bytes of heap in use: the sanitizer's count of live allocations, or malloc's (arena and
// mmapped blocks, which large pixel buffers get).
size_t HeapInUse() {
#if defined(QIV_SOAK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 M = mallinfo2();
    return M.uordblks + M.hblkhd;
#endif
}

std::string KiB(int64_t Bytes) { return std::to_string(Bytes / 1024) + " KiB"; }

// ---- the form ----
constexpr const char* TallFace = "Orvix Tall";
const char* const FontNames[] = {FixedFace, TallFace, "DejaVu Sans", "DejaVu Sans Mono", "No Such Face"};
const int32_t FontSizes[] = {1, 6, 8, 9, 10, 12, 14, 18, 24, 36, 72};
const TColor Palette[] = {clRed,      clLime,      clBlue,     clBlack,    clWhite, clBtnFace, clWindow, clHighlight,
                          clGrayText, clBtnShadow, 0x00123456, 0x00FEDCBA, clYellow, clTeal,    clNone,   clDefault};
// Typed text: ASCII, two-, three- and four-byte UTF-8, digits and signs for the number field.
const char* const Typed[] = {"a",  "hello", "x y", "\xC3\xA9", "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                             "\xF0\x9F\x98\x80", "12", "-", "7", "\xCE\xA9\xCE\xBC", "Stra\xC3\x9F" "e", "0.5", " "};

const Windows::TRect Homes[] = {{10, 10, 131, 31},   {140, 10, 261, 31},  {270, 10, 380, 31},
                                {10, 120, 131, 141}, {140, 120, 261, 141}, {270, 120, 380, 141}};
constexpr int EditCount = 6, PlainCount = 3;
const char* const DBFields[] = {"name", "city", "qty"};

// One soaked control: one of the two classes, seen through its common bases.
struct TSoaked {
    TOrvixEdit* Plain = nullptr;
    TOrvixDBEdit* DB = nullptr;
    TCustomEdit* Edit() const { return Plain ? static_cast<TCustomEdit*>(Plain) : DB; }
    template <class F>
    void With(F Fn) const {
        if (Plain)
            Fn(Plain);
        else
            Fn(DB);
    }
};

// Copies every published property of Src onto Dst, in the list's order: ordinals, strings,
// component references and owned objects (through their setters, which assign). Events, the
// name and the tab order are the control's own. Only: copies just the properties so named.
void CopyPublishedOnce(TPersistent* Src, TPersistent* Dst, const std::function<bool(const std::string&)>& Only) {
    for (const TPropInfo* P : GetPropList(typeid(*Src))) {
        const std::string& N = P->Name();
        if (N == "Name" || N == "TabOrder" || P->Kind() == tkMethod || (Only && !Only(N))) continue;
        if (P->Kind() == tkClass) {
            TPersistent* S = P->GetObject(Src);
            if (P->Writable())
                P->SetObject(Dst, S);
            else if (S && P->GetObject(Dst))
                CopyPublishedOnce(S, P->GetObject(Dst), nullptr);
            continue;
        }
        if (!P->Writable()) continue;
        if (P->Kind() == tkString)
            P->SetStr(Dst, P->GetStr(Src));
        else if (P->Kind() == tkList)
            P->SetIntList(Dst, P->GetIntList(Src));
        else
            P->SetOrd(Dst, P->GetOrd(Src));
    }
}

std::string DumpPublished(TPersistent* O, const std::string& Prefix = "");

// A control's published properties onto another of its class. Border and shadow are clamped
// to half the smaller side when set, and under AutoSize the height follows them: so they are
// set on a control too large to clamp anything, and the geometry and AutoSize come after.
// Then once more until nothing changes, and the ParentXxx flags again, which setting their
// property cleared.
void CopyPublished(TControl* Src, TControl* Dst) {
    auto Is = [](std::vector<std::string> Names) {
        return [Names = std::move(Names)](const std::string& N) {
            return std::find(Names.begin(), Names.end(), N) != Names.end();
        };
    };
    const auto Geometry = Is({"Left", "Top", "Width", "Height", "AutoSize"});
    // Builds before host version 6 do not publish AutoSize: it is copied through the edit then.
    auto* DstEdit = dynamic_cast<TCustomEdit*>(Dst);
    auto* SrcEdit = dynamic_cast<TCustomEdit*>(Src);
    if (DstEdit) DstEdit->SetAutoSize(false);
    Dst->SetBounds(Src->Left(), Src->Top(), Src->Width() + 512, Src->Height() + 512);
    CopyPublishedOnce(Src, Dst, [&](const std::string& N) { return !Geometry(N); });
    CopyPublishedOnce(Src, Dst, Is({"Left", "Top", "Width", "Height"}));
    if (DstEdit && SrcEdit) DstEdit->SetAutoSize(SrcEdit->AutoSize());
    for (int Pass = 0; Pass < 8; ++Pass) {
        const std::string Before = DumpPublished(Dst);
        CopyPublishedOnce(Src, Dst, nullptr);
        if (DumpPublished(Dst) == Before) break;
    }
    CopyPublishedOnce(Src, Dst, [](const std::string& N) { return N.rfind("Parent", 0) == 0; });
}

// Every published value of O, one "Name=value" a line, sub-objects dotted.
std::string DumpPublished(TPersistent* O, const std::string& Prefix) {
    std::string R;
    for (const TPropInfo* P : GetPropList(typeid(*O))) {
        if (P->Kind() == tkMethod || P->Name() == "TabOrder") continue;
        if (P->Kind() == tkClass) {
            TPersistent* S = P->GetObject(O);
            if (P->PropType()->IsComponent)
                R += Prefix + P->Name() + "=" + (S ? static_cast<TComponent*>(S)->Name() : "nil") + "\n";
            else if (S)
                R += DumpPublished(S, Prefix + P->Name() + ".");
            continue;
        }
        if (P->Kind() == tkList) {
            R += Prefix + P->Name() + "=";
            for (int64_t V : P->GetIntList(O)) R += std::to_string(V) + " ";
            R += "\n";
            continue;
        }
        R += Prefix + P->Name() + "=" + (P->Kind() == tkString ? P->GetStr(O) : std::to_string(P->GetOrd(O))) + "\n";
    }
    return R;
}

// The lines of A and B that differ.
std::string DiffLines(const std::string& A, const std::string& B) {
    std::istringstream Sa(A), Sb(B);
    std::string La, Lb, R;
    while (std::getline(Sa, La) && std::getline(Sb, Lb))
        if (La != Lb) R += "\n  soaked " + La + ", fresh " + Lb;
    return R;
}

// The layered frame paint of either class, as the edit tests' reference writes it out for the
// plain one: background, shadow, outer shape, face.
template <class TE, class TBackground>
TImage LayeredFrame(const TE* E, const typename TE::TEditProperty* Triple, TBackground Bg) {
    TImage Img(E->Width(), E->Height());
    for (int32_t Y = 0; Y < Img.H; ++Y)
        for (int32_t X = 0; X < Img.W; ++X) Img(X, Y) = Bg(X, Y);
    const bool AA = E->AntialiasMode() == TE::AMShape;
    if (E->ShadowSize() > 0) Layer(Img, *E->ShadowRecords(), Argb(Triple->Shadow()), AA);
    if (E->BorderSize() > 0) Layer(Img, *E->BorderRecords(), Argb(Triple->Border()), AA);
    Layer(Img, *E->FaceRecords(), Argb(Triple->Color()), AA);
    return Img;
}

class SoakTest : public OrvixFixture {
protected:
    void SetUp() override {
        OrvixFixture::SetUp();
        Windows::Testing::RegisterFixedFont(TallFace, 6, 16, 4);
        Db.Exec(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city VARCHAR(12), qty INTEGER);"
            "INSERT INTO t (name, city, qty) VALUES ('apple', 'Oslo', 3), ('pear', 'Lyon', 12),"
            " ('\xC3\xA9" "clair', 'K\xC3\xB8" "ge', NULL), ('fig', '', 0), (NULL, 'Rome', -5);");
        for (const std::string& Row : Db.Query("SELECT id, name, city, qty FROM t ORDER BY id")) {
            std::istringstream In(Row);
            std::string Id;
            std::getline(In, Id, '|');
            TValues& Values = Expected[std::stoll(Id)];
            for (std::string& X : Values) std::getline(In, X, '|');
        }
        Table = new TSQLiteTable(F.get());
        Table->SetName("Table");
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("t");
        Source = new TDataSource(F.get());
        Source->SetName("Source");
        Source->SetDataSet(Table);
        WatchPosts();
        Table->Open();

        Sink = MakeSink(F.get());
        for (int I = 0; I < EditCount; ++I) {
            TSoaked S;
            const std::string Name = (I < PlainCount ? "Edit" : "DBEdit") + std::to_string(I % PlainCount + 1);
            if (I < PlainCount) {
                S.Plain = new TOrvixEdit(F.get());
                S.Plain->SetName(Name);
                S.Plain->SetText("");
            } else {
                S.DB = new TOrvixDBEdit(F.get());
                S.DB->SetName(Name);
                S.DB->SetDataSource(Source);
                S.DB->SetDataField(DBFields[I - PlainCount]);
            }
            S.With([&](auto* E) { E->SetAutoSize(false); });
            S.Edit()->SetBoundsRect(Homes[I]);
            // Counts what reaches the control through its message entry point.
            TCustomEdit* C = S.Edit();
            C->SetWindowProc([this, C](TMessage& M) {
                ++Messages[M.Msg];
                C->WndProc(M);
            });
            S.Edit()->SetParent(F.get());
            Edits.push_back(S);
        }
        Application->SetOnException([this](TObject*, const std::exception& E) { Classify(E, "a message handler"); });
        Run();
    }
    void TearDown() override {
        Application->SetOnException(nullptr);
        OrvixFixture::TearDown();
    }

    // A plain edit off the client area that takes the focus when no soaked control may have it.
    static TEdit* MakeSink(TForm* Form) {
        auto* E = new TEdit(Form);
        E->SetName("Sink");
        E->SetMaxLength(8);
        E->SetBounds(-200, -200, 60, 21);
        E->SetParent(Form);
        return E;
    }

    // ---- recording ----
    // The dataset's posts and deletes, as the test expects the file to hold them afterwards.
    void WatchPosts() {
        // Which fields were set since the edit or insert began: a post writes only those (an
        // insert leaves the others to the table's defaults, NULL here).
        Table->SetAfterOpen([this](TDataSet*) {
            for (size_t I = 0; I < std::size(DBFields); ++I)
                Table->FieldByName(DBFields[I])->SetOnChange([this, I](TField*) { Changed[I] = true; });
        });
        Table->SetAfterEdit([this](TDataSet*) { Changed = {}; });
        Table->SetAfterInsert([this](TDataSet*) {
            Changed = {};
            ++Inserts;
        });
        Table->SetAfterCancel([this](TDataSet*) { Changed = {}; });
        Table->SetBeforePost([this](TDataSet*) {
            Inserting = Table->State() == dsInsert;
            for (size_t I = 0; I < std::size(DBFields); ++I) {
                TField* Fld = Table->FieldByName(DBFields[I]);
                Pending[I] = Fld->IsNull() ? "<null>" : Fld->AsString();
            }
            // Every bound edit shows its field at this point: typed text that had not reached
            // its field would be lost by this post.
            for (const TSoaked& S : Edits)
                if (S.DB && S.DB->Field() && !ShowsField(S.DB, S.DB->Field()->AsString()))
                    Fail("posting while " + S.DB->Name() + " shows '" + S.DB->Text() + "' and its field holds '" +
                         S.DB->Field()->AsString() + "'");
        });
        Table->SetAfterPost([this](TDataSet*) {
            const int64_t Id = Table->FieldByName("id")->AsInteger();
            TValues& Row = Expected[Id];
            std::string Line = "posted " + std::to_string(Id);
            for (size_t I = 0; I < Row.size(); ++I) {
                if (Changed[I])
                    Row[I] = Pending[I];
                else if (Inserting)
                    Row[I] = "<null>";
                Line += std::string("|") + (Changed[I] ? "" : "=") + Row[I];
            }
            Changed = {};
            Note(Line);
            ++Posts;
        });
        Table->SetBeforeDelete([this](TDataSet*) { Deleting = Table->FieldByName("id")->AsInteger(); });
        Table->SetAfterDelete([this](TDataSet*) {
            Expected.erase(Deleting);
            Added.erase(Deleting);
            ++Deletes;
        });
    }

    // Whether a bound edit shows Value as its CharCase converts it (ASCII letters). A window
    // made under another CharCase converted the text it had, and going back to ecNormal does not
    // bring the field's case back until the field's value is shown again: once a control has had
    // a CharCase, case alone is no difference.
    bool ShowsField(TCustomEdit* E, std::string Value) {
        std::string Shown = E->Text();
        const bool AnyCase = Cased.count(E) != 0;
        for (std::string* T : {&Value, &Shown})
            for (char& C : *T) {
                if ((AnyCase || E->CharCase() == ecUpperCase) && C >= 'a' && C <= 'z') C = char(C - 32);
                if (!AnyCase && E->CharCase() == ecLowerCase && C >= 'A' && C <= 'Z') C = char(C + 32);
            }
        return Shown == Value;
    }

    // What the platform raises for a user action it refuses is counted; anything else fails.
    void Classify(const std::exception& E, const std::string& Where) {
        const char* Kind = dynamic_cast<const EDatabaseError*>(&E) ? "EDatabaseError"
                           : dynamic_cast<const EConvertError*>(&E) ? "EConvertError"
                           : dynamic_cast<const EDBEditError*>(&E)  ? "EDBEditError"
                                                                    : nullptr;
        if (Kind) {
            ++Refused[Kind];
            return;
        }
        Fail("unexpected " + std::string(typeid(E).name()) + " from " + Where + ": " + E.what());
    }
    void Fail(const std::string& What) {
        std::string Trail;
        for (const std::string& L : Log) Trail += "\n  " + L;
        ADD_FAILURE() << What << "\nseed " << Seed << ", step " << Step << " (replay: QIV_SOAK_SEED=" << Seed
                      << " QIV_SOAK_STEPS=" << Step << " QIV_SOAK_TRACE=1); the last actions:" << Trail;
    }
    void Note(std::string Line) {
        Log.push_back("#" + std::to_string(Step) + " " + std::move(Line));
        if (Trace) std::cout << Log.back() << std::endl;
        if (Log.size() > 24) Log.pop_front();
    }

    // ---- actions ----
    uint64_t Rand(uint64_t N) { return N ? Rng() % N : 0; }
    bool Chance(int Percent) { return int(Rand(100)) < Percent; }
    template <class T, size_t N>
    const T& Pick(const T (&A)[N]) {
        return A[Rand(N)];
    }
    // Small values mostly, now and then anything a Byte holds.
    uint8_t SomeByte(int Small) { return uint8_t(Chance(75) ? Rand(uint64_t(Small) + 1) : Rand(256)); }

    // A point over a control's text area (the client area: the frame takes no mouse messages),
    // over its frame, or anywhere on the form; on screen.
    Windows::TPoint SomePoint() {
        const TSoaked& S = Edits[Rand(EditCount)];
        TWinControl* C = S.Edit();
        const TRect CR = ClientInWindow(C);
        if (Chance(60) && CR.Width() > 0 && CR.Height() > 0 && C->Visible())
            return Screen(C, CR.Left + int32_t(Rand(uint64_t(CR.Width()))), CR.Top + int32_t(Rand(uint64_t(CR.Height()))));
        if (Chance(60) && C->Width() > 0 && C->Height() > 0 && C->Visible())
            return Screen(C, int32_t(Rand(uint64_t(C->Width()))), int32_t(Rand(uint64_t(C->Height()))));
        return F->ClientToScreen({int32_t(Rand(uint64_t(F->ClientWidth()))), int32_t(Rand(uint64_t(F->ClientHeight())))});
    }

    void MouseAction() {
        using namespace Windows::Testing;
        const Windows::TPoint P = SomePoint();
        switch (Rand(6)) {
            case 0:
            case 1:
                Note("move to " + std::to_string(P.X) + "," + std::to_string(P.Y));
                MoveMouse(P.X, P.Y);
                break;
            case 2:
                Note("click at " + std::to_string(P.X) + "," + std::to_string(P.Y));
                Click(P.X, P.Y);
                break;
            case 3:
                Note("double-click at " + std::to_string(P.X) + "," + std::to_string(P.Y));
                DoubleClick(P.X, P.Y);
                break;
            case 4: {
                const Windows::TPoint Q = SomePoint();
                Note("drag " + std::to_string(P.X) + "," + std::to_string(P.Y) + " to " + std::to_string(Q.X) + "," +
                     std::to_string(Q.Y));
                MoveMouse(P.X, P.Y);
                MouseDown(0);
                MoveMouse((P.X + Q.X) / 2, (P.Y + Q.Y) / 2);
                MoveMouse(Q.X, Q.Y);
                MouseUp(0);
                break;
            }
            default:
                Note("right click at " + std::to_string(P.X) + "," + std::to_string(P.Y));
                Click(P.X, P.Y, 1);
                break;
        }
    }

    void TypeAction() {
        std::string S = Pick(Typed);
        if (Chance(10))
            for (int I = 0; I < 30; ++I) S += char('a' + Rand(26));
        Note("type '" + S + "'");
        Windows::Testing::TypeText(S);
    }

    void KeyAction() {
        static const int Keys[] = {Windows::VK_LEFT, Windows::VK_RIGHT,  Windows::VK_HOME,   Windows::VK_END,
                                   Windows::VK_BACK, Windows::VK_DELETE, Windows::VK_TAB,    Windows::VK_ESCAPE,
                                   Windows::VK_RETURN, Windows::VK_UP,   Windows::VK_INSERT, Windows::VK_SPACE};
        if (Chance(35)) {
            static const char Ctrl[] = {'A', 'C', 'X', 'V', 'Z'};
            const char K = Pick(Ctrl);
            Note(std::string("Ctrl+") + K);
            Windows::Testing::PressKey(K, false, true);
            return;
        }
        const int K = Pick(Keys);
        const bool Shift = Chance(25), Ctrl = K == Windows::VK_INSERT ? !Shift : Chance(10);
        Note("key " + std::to_string(K) + (Shift ? " +Shift" : "") + (Ctrl ? " +Ctrl" : ""));
        Windows::Testing::PressKey(K, Shift, Ctrl);
    }

    void FocusAction() {
        const int I = int(Rand(EditCount + 1));
        TWinControl* C = I == EditCount ? static_cast<TWinControl*>(Sink) : Edits[size_t(I)].Edit();
        if (!C->CanFocus()) return;
        Note("focus " + C->Name());
        C->SetFocus();
    }

    void ResizeAction() {
        const TSoaked& S = Edits[Rand(EditCount)];
        int32_t L = int32_t(Rand(400)) - 20, T = int32_t(Rand(300)) - 20, W, H;
        if (Chance(80)) {
            W = 20 + int32_t(Rand(260));
            H = 8 + int32_t(Rand(70));
        } else {
            static const int32_t Tiny[] = {0, 1, 2, 3, 5};
            W = Chance(50) ? Pick(Tiny) : 1000 + int32_t(Rand(600));
            H = Chance(50) ? Pick(Tiny) : 200 + int32_t(Rand(400));
            L = int32_t(Rand(100)) - 60;
        }
        Note("bounds of " + S.Edit()->Name() + " " + std::to_string(L) + "," + std::to_string(T) + " " +
             std::to_string(W) + "x" + std::to_string(H));
        S.Edit()->SetBounds(L, T, W, H);
    }

    void PropertyAction() {
        const TSoaked& S = Edits[Rand(EditCount)];
        const std::string Who = S.Edit()->Name() + ".";
        const uint64_t What = Rand(23);
        S.With([&](auto* E) {
            using TE = std::remove_pointer_t<decltype(E)>;
            switch (What) {
                case 0: {
                    const uint8_t V = SomeByte(20);
                    Note(Who + "CornerRound " + std::to_string(V));
                    E->SetCornerRound(V);
                    break;
                }
                case 1: {
                    const uint8_t V = SomeByte(5);
                    Note(Who + "BorderSize " + std::to_string(V));
                    E->SetBorderSize(V);
                    break;
                }
                case 2: {
                    const uint8_t V = SomeByte(5);
                    Note(Who + "ShadowSize " + std::to_string(V));
                    E->SetShadowSize(V);
                    break;
                }
                case 3: {
                    const uint64_t M = Rand(16);
                    Note(Who + "Corners " + std::to_string(M));
                    if (Chance(50)) {
                        SetRoundedCorners(E, M);
                    } else {
                        // The setter's path: an assignment from a set of no control's.
                        typename TE::TEditCorners Other(nullptr);
                        Other.SetTopLeft(M & 1);
                        Other.SetTopRight(M & 2);
                        Other.SetBottomLeft(M & 4);
                        Other.SetBottomRight(M & 8);
                        E->SetCorners(&Other);
                    }
                    break;
                }
                case 4:
                    Note(Who + "AntialiasMode");
                    E->SetAntialiasMode(E->AntialiasMode() == TE::AMShape ? TE::AMNone : TE::AMShape);
                    break;
                case 5:
                    Note(Who + "Transparent");
                    E->SetTransparent(!E->Transparent());
                    break;
                case 6: {
                    const auto V = typename TE::TAlignmentVert(Rand(3));
                    Note(Who + "AlignmentVert " + std::to_string(int(V)));
                    E->SetAlignmentVert(V);
                    break;
                }
                case 7: {
                    const auto V = TAlignment(Rand(3));
                    Note(Who + "Alignment " + std::to_string(int(V)));
                    E->SetAlignment(V);
                    break;
                }
                case 8: {
                    const uint8_t V = SomeByte(6);
                    const uint64_t Side = Rand(4);
                    Note(Who + "Margins side " + std::to_string(Side) + " " + std::to_string(V));
                    auto* M = E->Margins();
                    if (Side == 0) M->SetLeft(V);
                    if (Side == 1) M->SetTop(V);
                    if (Side == 2) M->SetRight(V);
                    if (Side == 3) M->SetBottom(V);
                    break;
                }
                case 9: {
                    auto* P = E->Properties();
                    typename TE::TEditProperty* States[] = {P->Disabled(), P->Focused(), P->MouseAway(), P->MouseOver()};
                    const uint64_t St = Rand(4), Part = Rand(3);
                    const TColor C = Pick(Palette);
                    Note(Who + "colour state " + std::to_string(St) + " part " + std::to_string(Part) + " " +
                         std::to_string(C));
                    if (Part == 0) States[St]->SetBorder(C);
                    if (Part == 1) States[St]->SetColor(C);
                    if (Part == 2) States[St]->SetShadow(C);
                    break;
                }
                case 10: {
                    const bool V = Chance(80);
                    Note(Who + "Enabled " + std::to_string(V));
                    E->SetEnabled(V);
                    break;
                }
                case 11:
                    if (Chance(50)) {
                        const int32_t V = Pick(FontSizes);
                        Note(Who + "Font.Size " + std::to_string(V));
                        E->Font()->SetSize(V);
                    } else {
                        const char* V = Pick(FontNames);
                        Note(Who + "Font.Name " + V);
                        E->Font()->SetName(V);
                    }
                    break;
                case 12: {
                    const bool V = Chance(30);
                    Note(Who + "ReadOnly " + std::to_string(V));
                    E->SetReadOnly(V);
                    break;
                }
                case 13: {
                    const int32_t V = Chance(40) ? 0 : int32_t(Rand(40));
                    Note(Who + "MaxLength " + std::to_string(V));
                    E->SetMaxLength(V);
                    break;
                }
                case 14: {
                    const TColor C = Pick(Palette);
                    Note(Who + "BackColor " + std::to_string(C));
                    E->SetBackColor(C);
                    break;
                }
                case 15:
                    Note(Who + "AutoSize");
                    E->SetAutoSize(!E->AutoSize());
                    break;
                case 16: {
                    const TColor C = Pick(Palette);
                    Note(Who + "Font.Color " + std::to_string(C));
                    E->Font()->SetColor(C);
                    break;
                }
                case 17: {
                    const uint64_t Bits = Rand(16);
                    Note(Who + "Font.Style " + std::to_string(Bits));
                    TFontStyles St;
                    for (int B = 0; B < 4; ++B)
                        if (Bits & (1u << B)) St |= TFontStyle(B);
                    E->Font()->SetStyle(St);
                    break;
                }
                case 18: {
                    static const uint32_t Chars[] = {0, 0, '*', 0x25CF};
                    const uint32_t V = Pick(Chars);
                    Note(Who + "PasswordChar " + std::to_string(V));
                    E->SetPasswordChar(V);
                    break;
                }
                case 19: {
                    const auto V = TEditCharCase(Chance(70) ? 0 : 1 + Rand(2));
                    Note(Who + "CharCase " + std::to_string(int(V)));
                    Converts = true;  // the text shown is converted: a change the user asked for
                    if (V != ecNormal) Cased.insert(E);
                    E->SetCharCase(V);
                    break;
                }
                case 20:
                    Note(Who + "HideSelection");
                    E->SetHideSelection(!E->HideSelection());
                    break;
                case 21:
                    Note(Who + "Ctl3D");
                    E->SetCtl3D(!E->Ctl3D());
                    break;
                default:
                    Note(Who + "Margins and Corners assigned from another control");
                    for (const TSoaked& O : Edits)
                        O.With([&](auto* Src) {
                            if constexpr (std::is_same_v<decltype(Src), decltype(E)>)
                                if (Src != E && Chance(30)) {
                                    E->SetMargins(Src->Margins());
                                    E->SetCorners(Src->Corners());
                                    E->SetProperties(Src->Properties());
                                }
                        });
                    break;
            }
        });
    }
    template <class TE>
    static void SetRoundedCorners(TE* E, uint64_t Mask) {
        E->Corners()->SetTopLeft(Mask & 1);
        E->Corners()->SetTopRight(Mask & 2);
        E->Corners()->SetBottomLeft(Mask & 4);
        E->Corners()->SetBottomRight(Mask & 8);
    }

    void RecreateAction() {
        TWinControl* C = Edits[Rand(EditCount)].Edit();
        Note("RecreateWnd " + C->Name());
        C->RecreateWnd();
    }

    void VisibleAction() {
        const TSoaked& S = Edits[Rand(EditCount)];
        TWinControl* C = S.Edit();
        const bool V = !C->Visible() || Chance(20) ? !C->Visible() : true;
        Note(C->Name() + ".Visible " + std::to_string(V));
        C->SetVisible(V);
    }

    void DataSetAction() {
        const bool Full = Added.size() >= 24;
        switch (Rand(14)) {
            case 11: Note("Refresh"); Table->Refresh(); break;
            case 12:
                Note("Close and Open");
                Table->Close();
                Table->Open();
                break;
            case 13: {
                // Another writer changes a row under the dataset; a post of that row then finds
                // it changed and refuses.
                auto It = Expected.begin();
                std::advance(It, Rand(Expected.size()));
                const int64_t Id = It->first;
                const std::string Name = "other" + std::to_string(++OtherWrites);
                Note("another writer renames row " + std::to_string(Id) + " to " + Name);
                Db.Exec("UPDATE t SET name = '" + Name + "' WHERE id = " + std::to_string(Id));
                It->second[0] = Name;
                break;
            }
            case 0: Note("Next"); Table->Next(); break;
            case 1: Note("Prior"); Table->Prior(); break;
            case 2: Note("First"); Table->First(); break;
            case 3: Note("Last"); Table->Last(); break;
            case 4: Note("Edit"); Table->Edit(); break;
            case 5:
            case 6: Note("Post"); Table->Post(); break;
            case 7: Note("Cancel"); Table->Cancel(); break;
            case 8:
                if (Full) break;
                Note("Insert");
                Table->Insert();
                break;
            case 9:
                if (Full) break;
                Note("Append");
                Table->Append();
                break;
            default: {
                // Only rows the soak added; deleting while inserting cancels the new row.
                const bool Inserting = Table->State() == dsInsert;
                if (!Inserting && (Table->IsEmpty() || !Added.count(Table->FieldByName("id")->AsInteger()))) break;
                Note("Delete");
                Table->Delete();
                break;
            }
        }
    }

    // What a control holds that only input may change.
    struct TEditState {
        std::string Text;
        int32_t SelStart, SelLength;
        bool Modified;
        bool operator==(const TEditState&) const = default;
    };
    std::vector<TEditState> EditStates() {
        std::vector<TEditState> R;
        for (const TSoaked& S : Edits) {
            TCustomEdit* E = S.Edit();
            R.push_back({E->Text(), E->SelStart(), E->SelLength(), E->Modified()});
        }
        return R;
    }

    // One random action and everything it caused.
    void Act() {
        enum TKind { Input, Resize, Appearance, Data } Kind = Input;
        const uint64_t R = Rand(100);
        const std::vector<TEditState> Before = EditStates();
        Converts = false;
        try {
            if (R < 22) {
                MouseAction();
            } else if (R < 38) {
                TypeAction();
            } else if (R < 56) {
                KeyAction();
            } else if (R < 61) {
                FocusAction();
            } else if (R < 65) {
                Kind = Resize;
                ResizeAction();
            } else if (R < 78) {
                Kind = Appearance;
                PropertyAction();
            } else if (R < 80) {
                Kind = Resize;
                RecreateAction();
            } else if (R < 81) {
                Kind = Appearance;
                VisibleAction();
            } else {
                Kind = Data;
                DataSetAction();
            }
            Run();
        } catch (const std::exception& E) {
            Classify(E, "the action");
            Run();
        }
        // A resize or a new window keeps every control's text, selection and modified flag; an
        // appearance change keeps the plain ones' (a bound edit that loses the focus to it
        // writes its field, which may show the value anew).
        if ((Kind == Resize || Kind == Appearance) && !Converts) {
            const std::vector<TEditState> After = EditStates();
            for (size_t I = 0; I < Edits.size(); ++I) {
                if (Kind == Appearance && Edits[I].DB) continue;
                if (After[I] == Before[I]) continue;
                const TEditState &A = Before[I], &B = After[I];
                Fail(Edits[I].Edit()->Name() + " changed: text '" + A.Text + "' → '" + B.Text + "', selection " +
                     std::to_string(A.SelStart) + "+" + std::to_string(A.SelLength) + " → " +
                     std::to_string(B.SelStart) + "+" + std::to_string(B.SelLength) + ", modified " +
                     std::to_string(A.Modified) + " → " + std::to_string(B.Modified));
            }
        }
        // A row the soak inserted and posted may be deleted later.
        if (Table->State() == dsBrowse && !Table->IsEmpty()) {
            const int64_t Id = Table->FieldByName("id")->AsInteger();
            if (!Initial.count(Id)) Added.insert(Id);
        }
    }

    // The platform keeps what it renders text with (faces, glyphs) for the life of the process:
    // drawing every face, size, style and character the soak uses fills those caches before the
    // heap is first measured.
    void PrimeTextCaches() {
        // Lower and upper case (CharCase converts), the password characters, what is typed; in
        // pieces that fit the bitmap whole at the largest size.
        std::string All = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ*\xE2\x97\x8F";
        for (const char* T : Typed) All += T;
        std::vector<std::string> Pieces;
        for (size_t At = 0; At < All.size();) {
            size_t To = std::min(All.size(), At + 24);
            while (To < All.size() && (uint8_t(All[To]) & 0xC0) == 0x80) ++To;  // whole code points
            Pieces.push_back(All.substr(At, To - At));
            At = To;
        }
        TBitmap B(2400, 160);
        TCanvas* C = B.Canvas();
        const TFontStyles Styles[] = {TFontStyles(), fsBold, fsItalic, fsBold | fsItalic};
        for (const char* Name : FontNames)
            for (const int32_t Size : FontSizes)
                for (const TFontStyles Style : Styles) {
                    C->Font()->SetName(Name);
                    C->Font()->SetSize(Size);
                    C->Font()->SetStyle(Style);
                    for (const std::string& P : Pieces) C->TextOut(0, 0, P);
                }
    }

    // ---- checkpoints ----
    // The same state every time: nothing of the soak focused, the dataset browsing, every control
    // shown at its home bounds, the mouse away.
    void Settle() {
        for (int Try = 0; Try < 4 && !Sink->Focused(); ++Try) {
            try {
                // A bound edit whose text its field refuses keeps the focus: Escape takes the text back.
                if (Try) Windows::Testing::PressKey(Windows::VK_ESCAPE);
                Run();
                Sink->SetFocus();
                Run();
            } catch (const std::exception& E) {
                Classify(E, "settling the focus");
            }
        }
        if (!Sink->Focused()) Fail("the focus could not be taken off the soaked controls");
        if (Table->State() != dsBrowse) {
            try {
                Table->Post();
            } catch (const std::exception& E) {
                Classify(E, "settling the dataset");
                Table->Cancel();
            }
        }
        for (int I = 0; I < EditCount; ++I) {
            TWinControl* C = Edits[size_t(I)].Edit();
            C->SetVisible(true);
            C->SetBoundsRect(Homes[I]);
            if (C->BoundsRect() != Homes[I]) {
                // AutoSize keeps its own height; that is the same at every checkpoint.
                const Windows::TRect H = Homes[I];
                C->SetBounds(H.Left, H.Top, H.Width(), C->Height());
            }
        }
        Windows::Testing::MoveMouse(1270, 1010);
        // The idle work at the end of a round notices the mouse leaving; the repaint that asks for
        // comes in the next round.
        Run();
        Run();
    }

    // Each control's surface against the layered frame written out plainly, in the state it
    // must show now (neither focused nor under the mouse), over what its background must be:
    // the form's plaid where the form paints (elsewhere the surface keeps older pixels), or
    // BackColor.
    void CheckFrames() {
        for (const TSoaked& S : Edits)
            S.With([&](auto* E) {
                if (E->Width() <= 0 || E->Height() <= 0) return;
                auto* Want = E->Enabled() ? E->Properties()->MouseAway() : E->Properties()->Disabled();
                if (E->CurrentState() != Want) {
                    auto* P = E->Properties();
                    auto* C = E->CurrentState();
                    const char* Was = C == P->Disabled()    ? "Disabled"
                                      : C == P->Focused()   ? "Focused"
                                      : C == P->MouseOver() ? "MouseOver"
                                                            : "MouseAway";
                    Fail(E->Name() + " was last painted in its " + Was + " state; focused " +
                         std::to_string(E->Focused()) + ", mouse inside " + std::to_string(E->MouseInside()) +
                         ", enabled " + std::to_string(E->Enabled()));
                }
                const int32_t L = E->Left(), T = E->Top(), Cw = F->ClientWidth(), Ch = F->ClientHeight();
                const bool Opaque = !E->Transparent();
                const TArgb Back = Argb(E->BackColor());
                const TImage Img = LayeredFrame(E, Want, [&](int32_t X, int32_t Y) {
                    return Opaque ? Back : Argb(PlaidColour(L + X, T + Y));
                });
                const QIVBmpUtils::TQIVBitmap* B = E->FrameBitmap();
                if (B->Width != E->Width() || B->Height != E->Height()) {
                    Fail(E->Name() + "'s surface is " + std::to_string(B->Width) + "x" + std::to_string(B->Height));
                    return;
                }
                int Diffs = 0;
                std::string First;
                for (int32_t Y = 0; Y < Img.H; ++Y)
                    for (int32_t X = 0; X < Img.W; ++X) {
                        if (!Opaque && (L + X < 0 || T + Y < 0 || L + X >= Cw || T + Y >= Ch)) continue;
                        if (B->getPixel(X, Y) == Img(X, Y)) continue;
                        if (!Diffs++) {
                            std::ostringstream Os;
                            Os << "(" << X << ", " << Y << "): 0x" << std::hex << B->getPixel(X, Y) << ", the layers give 0x"
                               << Img(X, Y);
                            First = Os.str();
                        }
                    }
                if (Diffs)
                    Fail(E->Name() + "'s surface differs from its layers in " + std::to_string(Diffs) + " pixels, first at " +
                         First + "\n" + DumpPublished(E));
            });
    }

    // The database file against the posts seen.
    void CheckFile(const char* When) {
        std::vector<std::string> Want;
        for (const auto& [Id, Row] : Expected) Want.push_back(std::to_string(Id) + "|" + Row[0] + "|" + Row[1] + "|" + Row[2]);
        const std::vector<std::string> Got = Db.Query("SELECT id, name, city, qty FROM t ORDER BY id");
        if (Got != Want) {
            std::string Diff;
            for (const std::string& R : Want) Diff += "\n  want " + R;
            for (const std::string& R : Got) Diff += "\n  file " + R;
            Fail(std::string("the file does not hold what was posted, ") + When + Diff);
        }
    }

    // The heap is taken with the text caches emptied, and the pixels of the surfaces apart: both
    // follow what happens to be on screen (a control left tall by a large font holds more
    // pixels), and neither is what a leak would grow.
    struct TSample {
        size_t Heap, Pixels, Gdi, Windows;
        int Rows;
        int64_t Held() const { return int64_t(Heap) - int64_t(Pixels); }
    };
    TSample Sample() {
        Windows::Testing::ForgetTextCaches();
        return {HeapInUse(), size_t(Windows::Testing::LivePixelBytes()), Windows::Testing::LiveGdiObjects(),
                Windows::Testing::LiveWindows(), Table->RecordCount()};
    }

    // ---- the final checks ----
    static std::string RegionText(TWinControl* C) {
        TRgn R;
        if (Windows::GetWindowRgn(C->Handle(), R) == 0) return "no region";
        TRect Box;
        Windows::GetRgnBox(R, &Box);
        const Windows::DWORD Size = Windows::GetRegionData(R, 0, nullptr);
        std::ostringstream Os;
        Os << "region box (" << Box.Left << "," << Box.Top << "," << Box.Right << "," << Box.Bottom << ") " << Size
           << " bytes";
        return Os.str();
    }

    // Each control against a fresh one of its class with its published properties and text, on
    // a second plaid form at the same place, neither focused nor under the mouse.
    void ComparePaint() {
        std::unique_ptr<TForm> G(new TForm(nullptr));
        G->SetName("Fresh");
        G->SetBounds(F->Left() + 420, F->Top(), F->Width(), F->Height());
        G->Font()->Assign(F->Font());
        PaintPlaid(G.get());
        TEdit* Sink2 = MakeSink(G.get());
        G->Show();
        Run();
        for (int I = 0; I < EditCount; ++I) {
            const TSoaked& S = Edits[size_t(I)];
            TCustomEdit* E = S.Edit();
            for (const TSoaked& O : Edits) O.Edit()->SetVisible(&O == &S);
            // A text a CharCase converted shows until the field's value is shown again: now.
            if (S.DB && Cased.count(S.DB)) S.DB->DataLink()->Reset();
            TSoaked FreshS;
            if (S.Plain) {
                FreshS.Plain = new TOrvixEdit(G.get());
                FreshS.Plain->SetName("Fresh" + S.Plain->Name());
            } else {
                FreshS.DB = new TOrvixDBEdit(G.get());
                FreshS.DB->SetName("Fresh" + S.DB->Name());
            }
            TCustomEdit* Fresh = FreshS.Edit();
            Fresh->SetParent(G.get());  // a control without a window refuses shape changes
            CopyPublished(E, Fresh);
            if (S.Plain) Fresh->SetText(E->Text());
            Sink->SetFocus();
            Sink2->SetFocus();
            Windows::Testing::MoveMouse(1270, 1010);
            Run();
            // A Transparent or BackColor change leaves the region to the next update: both get it now.
            for (const TSoaked* X : {&S, static_cast<const TSoaked*>(&FreshS)}) X->With([](auto* C) { C->doSetWindowRgn(); });
            for (TCustomEdit* X : {E, Fresh}) {
                X->SetSelStart(0);
                X->SetSelLength(0);
            }
            Run();
            EXPECT_EQ(Fresh->BoundsRect(), E->BoundsRect()) << E->Name() << ": the fresh control's bounds";
            const std::string Props = DiffLines(DumpPublished(E), DumpPublished(Fresh));
            if (!Props.empty()) Fail(E->Name() + ": the fresh control's properties differ:" + Props);
            EXPECT_EQ(Fresh->Text(), E->Text()) << E->Name();
            const auto A = Windows::CaptureWindow(F->Handle()), B = Windows::CaptureWindow(G->Handle());
            TRect CR;
            Windows::GetClientRectInWindow(F->Handle(), &CR);
            // The window, with the one-pixel reach of its region on every side, inside the client area.
            const TRect R = E->BoundsRect();
            int Diffs = 0;
            std::string First;
            for (int32_t Y = std::max(0, R.Top - 2); Y < std::min(CR.Height(), R.Bottom + 2); ++Y)
                for (int32_t X = std::max(0, R.Left - 2); X < std::min(CR.Width(), R.Right + 2); ++X) {
                    const uint32_t Pa = A.At(CR.Left + X, CR.Top + Y), Pb = B.At(CR.Left + X, CR.Top + Y);
                    if (Pa == Pb) continue;
                    if (!Diffs++) {
                        std::ostringstream Os;
                        Os << std::hex << "at (" << std::dec << X - R.Left << ", " << Y - R.Top << ") soaked 0x"
                           << std::hex << Pa << ", fresh 0x" << Pb;
                        First = Os.str();
                    }
                }
            if (Diffs) {
                const std::string Out = std::string(std::getenv("QIV_TEST_OUTPUT") ? std::getenv("QIV_TEST_OUTPUT") : ".");
                Windows::SaveScreenshot(Out + "/soak_" + E->Name() + ".png");
                Fail(E->Name() + " paints " + std::to_string(Diffs) + " pixels unlike a fresh control with its properties, first " +
                     First + "; soaked " + RegionText(E) + ", fresh " + RegionText(Fresh) + "\n" + DumpPublished(E));
            }
            delete Fresh;
            Run();
        }
        for (const TSoaked& O : Edits) O.Edit()->SetVisible(true);
        G.reset();
        Run();
    }

    // The process id in the name: soaks with different seeds may run side by side.
    VclTest::TTestDatabase Db{"qiv_soak_" + std::to_string(::getpid()) + "_"};
    TSQLiteTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TEdit* Sink = nullptr;
    std::vector<TSoaked> Edits;

    std::mt19937_64 Rng;
    uint64_t Seed = 0, Step = 0;
    const bool Trace = EnvNumber("QIV_SOAK_TRACE", 0) != 0;  // every action as it runs
    std::deque<std::string> Log;
    using TValues = std::array<std::string, 3>;  // name, city, qty as the file shows them
    std::map<int64_t, TValues> Expected;         // by id, what the file should hold
    std::set<int64_t> Initial, Added;
    TValues Pending;                      // the values of the post under way
    std::array<bool, 3> Changed{};        // which of them were set
    bool Inserting = false;
    bool Converts = false;  // the action changed a CharCase
    std::set<TCustomEdit*> Cased;  // the controls that have had a CharCase
    int64_t Deleting = 0;
    int Posts = 0, Deletes = 0, Inserts = 0, OtherWrites = 0;
    std::map<std::string, int> Refused;
    std::map<uint32_t, int> Messages;  // by message, over the six controls
};

// ---- the test ----
TEST_F(SoakTest, RandomInputLeavesMemoryFlatPaintingRightAndEveryPostInTheFile) {
    Seed = EnvNumber("QIV_SOAK_SEED", 1);
    const uint64_t Seconds = EnvNumber("QIV_SOAK_SECONDS", 0);
    const uint64_t Steps = Seconds ? UINT64_MAX : EnvNumber("QIV_SOAK_STEPS", 3000);
    const bool Verbose = EnvNumber("QIV_SOAK_VERBOSE", 0) != 0;
    Rng.seed(Seed);
    for (const auto& [Id, Row] : Expected) Initial.insert(Id);
    PrimeTextCaches();
    std::cout << "soak: seed " << Seed << " (QIV_SOAK_SEED), "
              << (Seconds ? std::to_string(Seconds) + " s (QIV_SOAK_SECONDS)" : std::to_string(Steps) + " steps (QIV_SOAK_STEPS)")
              << std::endl;

    const auto Start = std::chrono::steady_clock::now();
    auto Elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); };
    // Fixed, so that a run of as many steps as a failed one had replays it exactly.
    const uint64_t WarmUp = 300, Every = 250;
    std::optional<TSample> Base;
    size_t Peak = 0;
    int64_t Growth = 0;
    int Checkpoints = 0;
    auto Checkpoint = [&] {
        Note("checkpoint");
        Settle();
        CheckFile("at a checkpoint");
        CheckFrames();
        for (const TSoaked& S : Edits)
            if (S.DB && S.DB->Field() && !ShowsField(S.DB, S.DB->Field()->DisplayText()))
                Fail(S.DB->Name() + " shows '" + S.DB->Text() + "', its field '" + S.DB->Field()->DisplayText() + "'");
        const TSample S = Sample();
        ++Checkpoints;
        if (Verbose)
            std::cout << "soak: step " << Step << ", heap " << KiB(int64_t(S.Heap)) << " (" << KiB(int64_t(S.Held()))
                      << " besides pixels), " << S.Gdi << " GDI objects, " << S.Windows << " windows, " << S.Rows
                      << " rows, SQLite's heap " << KiB(sqlite3_memory_used()) << ", " << Elapsed() << " s" << std::endl;
        if (!Base) {
            Base = S;
            return;
        }
        const int64_t Grown = S.Held() - Base->Held();
        Growth = std::max(Growth, Grown);
        // Each row added holds its values and the dataset's copy of them, generously 4 KiB; the
        // 2 MiB are storage kept at the largest geometry painted so far (frame bands, region
        // records), which 40 seeds × 50,000 steps and 300,000 steps grow by 0.7 MiB at most.
        const int64_t Bound = 2 * 1024 * 1024 + std::max(0, S.Rows - Base->Rows) * 4096;
        if (Grown > Bound)
            Fail("the heap grew by " + KiB(Grown) + " besides the surfaces' pixels since the warm-up (bound " +
                 KiB(Bound) + ")");
        if (S.Gdi != Base->Gdi)
            Fail("GDI objects at a checkpoint: " + std::to_string(S.Gdi) + ", after the warm-up " + std::to_string(Base->Gdi));
        if (S.Windows != Base->Windows)
            Fail("windows at a checkpoint: " + std::to_string(S.Windows) + ", after the warm-up " +
                 std::to_string(Base->Windows));
        // Now and then, measured first: each control against a fresh one.
        if (Checkpoints % 4 == 0) ComparePaint();
    };

    for (Step = 1; Step <= Steps; ++Step) {
        if (Seconds && Elapsed() >= double(Seconds)) break;
        Act();
        Peak = std::max(Peak, HeapInUse());
        if (Step == WarmUp || (Step > WarmUp && (Step - WarmUp) % Every == 0)) Checkpoint();
        if (HasFailure()) break;
    }
    const uint64_t Done = Step - 1;
    if (!HasFailure()) Checkpoint();
    if (!HasFailure()) ComparePaint();
    if (!HasFailure()) CheckFile("at the end");

    std::string RefusedText;
    for (const auto& [Name, N] : Refused) RefusedText += " " + Name + " " + std::to_string(N);
    std::cout << "soak: seed " << Seed << ", " << Done << " steps in " << Elapsed() << " s, " << Checkpoints
              << " checkpoints; heap peak " << KiB(int64_t(Peak)) << ", growth after the warm-up " << KiB(Growth)
              << "; " << Posts << " posts, " << Inserts << " inserts, " << Deletes << " deletes, " << Table->RecordCount()
              << " rows; refused:" << (RefusedText.empty() ? " none" : RefusedText) << "; messages: "
              << Messages[Windows::WM_PAINT] << " WM_PAINT, " << Messages[Windows::WM_CHAR] << " WM_CHAR, "
              << Messages[Windows::WM_KEYDOWN] << " WM_KEYDOWN, " << Messages[Windows::WM_LBUTTONDOWN]
              << " WM_LBUTTONDOWN, " << Messages[Windows::WM_LBUTTONDBLCLK] << " WM_LBUTTONDBLCLK, "
              << Messages[Windows::WM_MOUSEMOVE] << " WM_MOUSEMOVE, " << Messages[Windows::WM_SETFOCUS] << " WM_SETFOCUS"
              << std::endl;
}

}  // namespace
