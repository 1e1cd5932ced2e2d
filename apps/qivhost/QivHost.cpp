// qivhost: a design-time host on the command line. It loads component packages as the host IDE
// does (each package's Register fills the palette), shows the palette and the published
// properties of a class, and writes and reads form files in design mode.
//
//   qivhost [options] packages <lib>...
//   qivhost [options] inspect <Class>
//   qivhost [options] new <Class> <form.txt>
//   qivhost [options] load [--tolerant] <form.txt>
//   qivhost [options] convert <in.txt> <out.txt> --replace <From>=<To>[,<From>=<To>...]
//   qivhost [options] describe <package>
//   qivhost [options] render <form.txt> <out.png> [--design] [--tolerant] [--dpi N] [--state S]
//   qivhost [options] run [--tolerant] <form.txt>
// options, in any order: --package <lib> loads a package; --package-dir <dir> names a folder
// packages may load from; --host-version <4..7> is the host version packages must be built
// for (default: the class library's). Packages load only from those folders and the folders of
// the package files named, symlinks resolved; each is checked before it is loaded, and so are
// the packages it requires. A package file or folder that others than its owner may write is
// refused; a package whose bytes have not loaded cleanly before is first loaded in a child
// process, and refused when it crashes or hangs there (LoadPackage, platform/vcl/Packages.h).
//
// load --tolerant skips what it cannot read (unknown properties, unknown classes become grey
// placeholders, references to other modules stay unset), printing a line for each skip. convert
// rewrites a form with the objects of each class From made objects of class To, keeping each
// property To takes (tried as a read would set it) and everything else as the file wrote it,
// listing what it drops, and says whether the result reads back strictly.
//
// describe prints a package's descriptor without loading it. <package> is a file, or, when no
// such file exists and it holds no slash, a package name looked for in the --package-dir
// folders and the current folder by the descriptors of the files there.
//
// render reads the form as a running program would (or, with --design, as the designer shows
// it: full rectangles, no window regions), shows it on the headless screen and writes the
// window's pixels as PNG; --tolerant reads it as load --tolerant does, unknown classes drawn as
// their placeholders. --dpi N is the screen's resolution (else QIV_DPI, else 96): a form
// designed at another one scales to it. --state away|over|focused|disabled puts every edit
// control in that state (default away: no focus, no mouse). The options may also follow the
// file names.
//
// run reads the form as a running program would (--tolerant as load --tolerant) and shows it in a
// window of the X display ($DISPLAY) until it is closed; its events run nothing.
//
// Errors print "qivhost: <reason>" and exit 1; a wrong command line exits 2. A class no loaded
// package registers adds a line saying how to load its package.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PackageCheck.h"
#include "platform/vcl/Packages.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/DisplayX11.h"
#include "platform/win/Png.h"
#include "platform/win/Windows.h"

namespace {

using namespace Vcl;

class EHostError : public Exception {
public:
    using Exception::Exception;
};

// A class no loaded package registers.
class EMissingClass : public EHostError {
public:
    using EHostError::EHostError;
};

// The word as a shell reads it back: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& W) {
    const bool Plain = !W.empty() && W.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789_-+=.,/:@%") == std::string::npos;
    if (Plain) return W;
    std::string Q = "'";
    for (char C : W) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Q + "'";
}

// The folder a package file lies in, as the command line names it.
std::string FolderOfArgument(const std::string& Lib) {
    const size_t Slash = Lib.rfind('/');
    if (Slash == std::string::npos) return ".";
    return Slash == 0 ? "/" : Lib.substr(0, Slash);
}

int Usage() {
    std::cerr << "usage: qivhost [options] packages <lib>...\n"
                 "       qivhost [options] inspect <Class>\n"
                 "       qivhost [options] new <Class> <form.txt>\n"
                 "       qivhost [options] load [--tolerant] <form.txt>\n"
                 "       qivhost [options] convert <in.txt> <out.txt> --replace <From>=<To>[,...]\n"
                 "       qivhost [options] describe <package>\n"
                 "       qivhost [options] render <form.txt> <out.png> [--design] [--tolerant] [--dpi N]\n"
                 "                                [--state away|over|focused|disabled]\n"
                 "       qivhost [options] run [--tolerant] <form.txt>\n"
                 "options: --package <lib>        load the package <lib>\n"
                 "         --package-dir <dir>    let packages load from <dir>\n"
                 "         --host-version <4..7>  load only packages built for that host version\n"
                 "render:  --design               show the form as the designer does\n"
                 "         --tolerant             skip what cannot be read, as load --tolerant\n"
                 "         --dpi <24..1200>       the screen's resolution in pixels per inch\n"
                 "         --state <state>        every edit control mouse away (the default), under\n"
                 "                                the mouse, focused or disabled\n";
    return 2;
}

void PrintPalette() {
    for (const TPalettePage& Page : PalettePages()) {
        std::cout << "Page " << Page.Name << "\n";
        for (const TPaletteEntry& E : Page.Entries) {
            std::cout << "  " << E.Class.Name;
            if (E.Bitmap.empty())
                std::cout << " (no bitmap)";
            else
                std::cout << " (bitmap " << E.Bitmap.size() << " bytes)";
            std::cout << "\n";
        }
    }
}

std::string OrdinalText(const TTypeInfo* T, int64_t V) {
    switch (T->Kind) {
        case tkEnumeration:
            return T->EnumName(V);
        case tkSet:
            return SetToString(T, uint64_t(V), true);
        case tkChar:
            return std::string("'") + char(V) + "'";
        case tkColor:
        case tkInteger: {
            std::string Ident;
            if (T->IntToIdent(V, Ident)) return Ident;
            if (T->Kind == tkColor) {
                char Buf[16];
                std::snprintf(Buf, sizeof Buf, "$%08X", unsigned(uint32_t(V)));
                return Buf;
            }
            return std::to_string(V);
        }
        default:
            return std::to_string(V);
    }
}

// One line per property in the order of the published list; a held object's sub-properties
// follow it, indented, as the inspector shows them when it is expanded.
void PrintProperties(TPersistent* Instance, const std::string& Indent) {
    for (const TPropInfo* P : GetPropList(Instance)) {
        const TTypeInfo* T = P->PropType();
        std::cout << Indent << P->Name() << ": " << T->Name;
        if (P->HasDefault()) std::cout << " = " << OrdinalText(T, P->Default());
        if (!P->Writable()) std::cout << " (read-only)";
        std::cout << "\n";
        if (T->Kind == tkClass && !T->IsComponent)
            if (TPersistent* Sub = P->GetObject(Instance)) PrintProperties(Sub, Indent + "  ");
    }
}

const TComponentClass& ClassNamed(const std::string& Name) {
    const TComponentClass* C = GetClass(Name);
    if (!C) throw EMissingClass(Format(SClassNotFound, {Name}));
    return *C;
}

int Inspect(const std::string& ClassName) {
    const TComponentClass& C = ClassNamed(ClassName);
    std::unique_ptr<TComponent> Instance(C.Create(nullptr));
    std::cout << C.Name << "\n";
    PrintProperties(Instance.get(), "  ");
    return 0;
}

int NewForm(const std::string& ClassName, const std::string& Path) {
    const TComponentClass& C = ClassNamed(ClassName);
    TForm Form(nullptr);
    Form.SetName("Form1");
    Form.SetDesigning(true);
    TComponent* X = C.Create(&Form);
    // The designer's naming: the class name without its T, numbered.
    X->SetName((C.Name.size() > 1 && (C.Name[0] == 'T' || C.Name[0] == 't') ? C.Name.substr(1) : C.Name) + "1");
    X->SetDesigning(true);
    if (auto* Ctl = dynamic_cast<TControl*>(X)) Ctl->SetParent(&Form);
    const std::string Text = WriteComponentText(&Form);
    std::ofstream F(Path, std::ios::binary);
    if (!(F << Text) || !F.flush()) throw EHostError("Cannot write " + Path);
    std::cout << "Wrote " << Path << ": " << X->Name() << ": " << C.Name << "\n";
    return 0;
}

void PrintComponents(TComponent* C, const std::string& Indent) {
    std::string Class = C->ClassName();
    if (auto* P = dynamic_cast<TPlaceholderControl*>(C)) Class = P->OriginalClassName() + " (placeholder)";
    if (auto* P = dynamic_cast<TPlaceholderComponent*>(C)) Class = P->OriginalClassName() + " (placeholder)";
    std::cout << Indent << C->Name() << ": " << Class << "\n";
    for (int I = 0; I < C->ComponentCount(); ++I) PrintComponents(C->Components(I), Indent + "  ");
}

std::string ReadTextFile(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    std::stringstream Text;
    // An empty file goes to the reader like any text without a form, which says what it lacks.
    const bool Empty = F && F.peek() == std::ifstream::traits_type::eof() && !F.bad();
    if (!Empty && (!F || !(Text << F.rdbuf()))) throw EHostError("Cannot read " + Path);
    return Text.str();
}

// Forms are read without their code: events bind to stubs by name.
const TMethodTable& StubMethods() {
    static const TMethodTable M = [] {
        TMethodTable T;
        T.AcceptUnknown = true;
        return T;
    }();
    return M;
}

// Reads the file into Form; tolerantly, each problem skipped is printed with its line.
void ReadForm(const std::string& Path, TForm& Form, bool Tolerant) {
    const std::string Text = ReadTextFile(Path);
    TReader Reader(&StubMethods());
    int Skipped = 0;
    if (Tolerant)
        Reader.SetOnError([&](TReader*, const EReadError& E, bool& Handled) {
            std::cout << E.Message() << " (skipped)\n";
            ++Skipped;
            Handled = true;
        });
    Reader.ReadComponent(Text, &Form);
    if (Tolerant) std::cout << Skipped << (Skipped == 1 ? " problem" : " problems") << " skipped\n";
}

int LoadForm(const std::string& Path, bool Tolerant) {
    TForm Form(nullptr);
    Form.SetDesigning(true);
    ReadForm(Path, Form, Tolerant);
    PrintComponents(&Form, "");
    return 0;
}

// ---- render ----
enum class TEditState { Away, Over, Focused, Disabled };

struct TRenderOptions {
    bool Design = false;
    bool Tolerant = false;
    TEditState State = TEditState::Away;
};

// The windowed controls in and under Parent, in tree order.
void CollectWindowed(TWinControl* Parent, std::vector<TWinControl*>& Windowed) {
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (auto* W = dynamic_cast<TWinControl*>(Parent->Controls(I))) {
            Windowed.push_back(W);
            CollectWindowed(W, Windowed);
        }
}

// Where a control's window lies in the capture of its form's window.
Windows::TRect RectInForm(TCustomForm& Form, TWinControl* C) {
    Windows::TRect F, R;
    Windows::GetWindowRect(Form.Handle(), &F);
    Windows::GetWindowRect(C->Handle(), &R);
    return {R.Left - F.Left, R.Top - F.Top, R.Right - F.Left, R.Bottom - F.Top};
}

bool Overlap(const Windows::TRect& A, const Windows::TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Where the form's windowed controls lie, by their tops: which of them show in a rectangle.
class TLayout {
public:
    TLayout(TCustomForm& Form, const std::vector<TWinControl*>& Windowed) {
        for (TWinControl* C : Windowed) {
            if (!C->HandleAllocated()) continue;  // no window: nothing of it shows
            Placed.push_back({C, RectInForm(Form, C)});
            Tallest = std::max(Tallest, int64_t(Placed.back().R.Height()));
        }
        std::sort(Placed.begin(), Placed.end(), [](const TPlaced& A, const TPlaced& B) { return A.R.Top < B.R.Top; });
    }
    // Whether E, still where it was, is the only window showing in R, its parents and what it
    // holds aside.
    bool Alone(TWinControl* E, const Windows::TRect& R) const {
        const int64_t From = int64_t(R.Top) - Tallest;
        auto It = std::lower_bound(Placed.begin(), Placed.end(), From,
                                   [](const TPlaced& P, int64_t Top) { return P.R.Top < Top; });
        bool Found = false;
        for (; It != Placed.end() && It->R.Top < R.Bottom; ++It) {
            if (It->C == E) {
                Found = It->R == R;
                continue;
            }
            if (Overlap(It->R, R) && !It->C->ContainsControl(E) && !E->ContainsControl(It->C)) return false;
        }
        return Found;
    }

private:
    struct TPlaced {
        TWinControl* C;
        Windows::TRect R;
    };
    std::vector<TPlaced> Placed;
    int64_t Tallest = 0;
};

// Whether nothing waits but the paints of windows, none of them E's parents.
bool OnlyPaintsOutsideParents(TWinControl* E) {
    Windows::MSG M;
    if (Windows::PeekMessage(&M, nullptr, 0, Windows::WM_PAINT - 1, Windows::PM_NOREMOVE) ||
        Windows::PeekMessage(&M, nullptr, Windows::WM_PAINT + 1, UINT32_MAX, Windows::PM_NOREMOVE))
        return false;
    for (TWinControl* P = E->Parent(); P; P = P->Parent())
        if (Windows::GetUpdateRect(P->Handle(), nullptr, Windows::FALSE)) return false;
    return true;
}

// From is the picture of the window at R (a child window's picture is its part of the form's).
void CopyRect(const Windows::TScreenImage& From, Windows::TScreenImage& To, const Windows::TRect& R) {
    const int32_t X0 = std::max(R.Left, 0), X1 = std::min({R.Right, To.Width, R.Left + From.Width});
    const int32_t Y1 = std::min({R.Bottom, To.Height, R.Top + From.Height});
    for (int32_t Y = std::max(R.Top, 0); Y < Y1; ++Y)
        for (int32_t X = X0; X < X1; ++X)
            To.Pixels[size_t(Y) * size_t(To.Width) + size_t(X)] = From.At(X - R.Left, Y - R.Top);
}

// Nothing focused but the form, and the mouse on no window of it.
void Unfocus(TCustomForm& Form) {
    Form.SetActiveControl(nullptr);
    Windows::SetFocus(Form.Handle());
    Windows::TRect R;
    Windows::GetWindowRect(Form.Handle(), &R);
    Windows::Testing::MoveMouse(R.Right + 100, R.Bottom + 100);
    Application->ProcessMessages();
}

// The form's pixels with every edit control in the state asked for. Only one control can have
// the focus: each is focused in turn and its own rectangle taken from that capture.
Windows::TScreenImage RenderForm(TCustomForm& Form, TEditState State) {
    const bool Designing = Form.ComponentState().Contains(csDesigning);
    // A form being designed shows in the designer's window, not by itself: it is shown as a
    // running one would be, its controls staying in design.
    if (Designing) Form.SetDesigning(false, false);
    Form.Show();
    Application->ProcessMessages();
    if (Designing) Form.SetDesigning(true, false);
    Unfocus(Form);
    std::vector<TWinControl*> Windowed;
    CollectWindowed(&Form, Windowed);
    std::vector<TCustomEdit*> Edits;
    for (TWinControl* W : Windowed)
        if (auto* E = dynamic_cast<TCustomEdit*>(W)) Edits.push_back(E);
    switch (State) {
        case TEditState::Away:
        case TEditState::Focused: break;
        case TEditState::Disabled:
            for (TCustomEdit* E : Edits) E->SetEnabled(false);
            break;
        case TEditState::Over:
            // A control being designed ignores the mouse; the preview asks for the look anyway.
            for (TCustomEdit* E : Edits) {
                if (Designing) E->SetDesigning(false, false);
                E->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(E));
                if (Designing) E->SetDesigning(true, false);
            }
            break;
    }
    Application->ProcessMessages();
    Windows::TScreenImage Shot = Windows::CaptureWindow(Form.Handle());
    if (State != TEditState::Focused) return Shot;
    // Each focus change has every edit repaint itself (each is told of it), where the picture
    // takes only the focused one's rectangle: when nothing else shows there and nothing but
    // paints waits, that edit alone is painted now and the others once, at the end. On a form
    // of nothing but edits, whose looks depend only on whether each has the focus, only the edit
    // losing the focus and the one taking it are told.
    const TLayout Layout(Form, Windowed);
    const bool EditsAlone = Edits.size() == Windowed.size() && size_t(Form.ControlCount()) == Edits.size();
    TWinControl* Taking = nullptr;   // the edit being focused
    TWinControl* Focused = nullptr;  // the control the last focus change named
    const TWndMethod FormProc = Form.WindowProc();
    Form.SetWindowProc([&](TMessage& M) {
        if (M.Msg != CM_FOCUSCHANGED) return FormProc(M);
        auto* Named = reinterpret_cast<TWinControl*>(M.LParam);
        if (EditsAlone && Named && Named == Taking) {
            if (Focused && Focused != Named) Focused->Perform(M.Msg, M.WParam, M.LParam);
            Named->Perform(M.Msg, M.WParam, M.LParam);
        } else {
            FormProc(M);
        }
        Focused = Named;
    });
    // The form's own procedure back however the loop ends: this one refers to what is here.
    struct TRestore {
        TCustomForm& Of;
        const TWndMethod& Proc;
        ~TRestore() { Of.SetWindowProc(Proc); }
    } Restore{Form, FormProc};
    for (TCustomEdit* E : Edits) {
        if (!E->Showing() || !E->Enabled()) continue;
        Taking = E;
        Windows::SetFocus(E->Handle());
        const Windows::TRect R = RectInForm(Form, E);
        if (Layout.Alone(E, R) && OnlyPaintsOutsideParents(E))
            Windows::UpdateWindow(E->Handle());
        else
            Application->ProcessMessages();
        CopyRect(Windows::CaptureWindow(E->Handle()), Shot, R);
    }
    Unfocus(Form);
    return Shot;
}

// The picture is a pixel buffer like a DIB section, under the same limit: a form too large for
// one is refused before anything of its size is made. (A negative side leaves no picture at all,
// which writing it reports.)
void CheckPictureSize(const TCustomForm& Form) {
    if (Form.Width() < 0 || Form.Height() < 0 || Windows::WithinDIBSectionLimit(Form.Width(), Form.Height())) return;
    throw EHostError(Form.Name() + " is " + std::to_string(Form.Width()) + " x " + std::to_string(Form.Height()) +
                     " pixels: its picture would take " +
                     std::to_string(Windows::PixelBufferBytes(Form.Width(), Form.Height())) +
                     " bytes, more than the limit of " + std::to_string(Windows::GetDIBSectionLimit()) +
                     " bytes (QIV_DIB_LIMIT)");
}

int RenderFormFile(const std::string& Path, const std::string& Out, const TRenderOptions& O) {
    TForm Form(nullptr);
    if (O.Design) Form.SetDesigning(true);
    ReadForm(Path, Form, O.Tolerant);
    CheckPictureSize(Form);
    const Windows::TScreenImage Shot = RenderForm(Form, O.State);
    if (Shot.Pixels.empty() || !Windows::SavePixelsAsPng(Out, Shot.Pixels.data(), Shot.Width, Shot.Height, Shot.Width))
        throw EHostError("Cannot write " + Out);
    std::cout << "Wrote " << Out << ": " << Shot.Width << " x " << Shot.Height << " at "
              << Screen->PixelsPerInch() << " pixels per inch\n";
    return 0;
}

// ---- run ----
int RunFormFile(const std::string& Path, bool Tolerant) {
    if (!Windows::UseX11Display()) throw EHostError("Cannot open the X display (is DISPLAY set?)");
    TForm Form(nullptr);
    ReadForm(Path, Form, Tolerant);
    Form.Show();
    while (Form.Visible() && !Windows::X11ConnectionLost()) Application->HandleMessage();
    if (Windows::X11ConnectionLost()) throw EHostError("The X display went away");
    std::cout << "Closed " << Form.Name() << "\n";
    return 0;
}

// "TEdit=TOrvixEdit,TDBEdit=TOrvixDBEdit"
std::vector<std::pair<std::string, std::string>> ParseReplacements(const std::string& Arg) {
    std::vector<std::pair<std::string, std::string>> R;
    size_t Start = 0;
    for (;;) {
        const size_t Comma = Arg.find(',', Start);
        const std::string Pair = Arg.substr(Start, Comma - Start);
        const size_t Eq = Pair.find('=');
        if (Eq == 0 || Eq == std::string::npos || Eq + 1 == Pair.size())
            throw EHostError("--replace wants From=To pairs separated by commas, not '" + Pair + "'");
        R.emplace_back(Pair.substr(0, Eq), Pair.substr(Eq + 1));
        if (Comma == std::string::npos) return R;
        Start = Comma + 1;
    }
}

int ConvertForm(const std::string& In, const std::string& Out, const std::string& Replace) {
    const TConvertResult R = ConvertFormText(ReadTextFile(In), ParseReplacements(Replace));
    for (const std::string& D : R.Dropped) std::cout << D << "\n";
    std::ofstream F(Out, std::ios::binary);
    if (!(F << R.Text) || !F.flush()) throw EHostError("Cannot write " + Out);
    std::cout << "Wrote " << Out << ": " << R.Replaced << (R.Replaced == 1 ? " object" : " objects") << " replaced, "
              << R.Dropped.size() << (R.Dropped.size() == 1 ? " property" : " properties") << " dropped\n";
    TForm Form(nullptr);
    Form.SetDesigning(true);
    try {
        ReadComponentText(R.Text, &Form, &StubMethods());
        std::cout << "Reads back strictly\n";
    } catch (const EReadError& E) {
        std::cout << "Does not read back strictly: " << E.Message() << "\n";
    }
    return 0;
}

bool IsFile(const std::string& Path) {
    struct stat St {};
    return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// The first file, in name order, of the folders whose descriptor names the package.
std::string FileOfPackage(const std::string& Name, const std::vector<std::string>& Folders) {
    for (const std::string& Folder : Folders) {
        std::vector<std::string> Files;
        if (DIR* D = opendir(Folder.c_str())) {
            while (const dirent* E = readdir(D))
                if (const std::string P = Folder + "/" + E->d_name; IsFile(P)) Files.push_back(P);
            closedir(D);
        }
        std::sort(Files.begin(), Files.end());
        for (const std::string& F : Files)
            if (const TPackageCheck C = ReadPackageDescriptor(F); C && C.Descriptor.Name == Name) return F;
    }
    std::string Where;
    for (const std::string& F : Folders) Where += (Where.empty() ? "" : ", ") + F;
    throw EHostError("No package " + Name + " in " + Where);
}

std::string Joined(const std::vector<std::string>& Items) {
    if (Items.empty()) return "(none)";
    std::string Out;
    for (const std::string& I : Items) Out += (Out.empty() ? "" : ", ") + I;
    return Out;
}

int Describe(const std::string& What, std::vector<std::string> Folders) {
    std::string File = What;
    if (What.find('/') == std::string::npos && !IsFile(What)) {
        Folders.push_back(".");
        File = FileOfPackage(What, Folders);
    }
    const TPackageCheck C = ReadPackageDescriptor(File, What);
    if (!C) throw EHostError(C.Reason);
    const TPackageDescriptor& D = C.Descriptor;
    std::cout << "Name: " << D.Name << "\n"
              << "Units: " << Joined(D.Units) << "\n"
              << "Requires: " << Joined(D.Requires) << "\n"
              << "Kind: " << D.KindText() << "\n"
              << "Version: " << D.FileVersionText() << "\n"
              << "Host version: " << D.HostVersion << "\n"
              << "Description: " << D.DescriptionUtf8() << "\n";
    return 0;
}

// The command line parsed: options first, then the command and its arguments.
struct TCommandLine {
    std::vector<std::string> Packages;  // --package, in order
    std::vector<std::string> Folders;   // --package-dir
    std::string HostVersion;            // --host-version, empty when not given
    std::vector<std::string> Options;   // the options as given, for the hint
    std::string Cmd;
    std::vector<std::string> Rest;
    TRenderOptions Render;
    std::string Dpi;  // --dpi, empty when not given
};

bool ParseRenderOptions(TCommandLine& L);

bool Parse(const std::vector<std::string>& Args, TCommandLine& L) {
    size_t I = 0;
    for (; I < Args.size() && Args[I].rfind("--", 0) == 0; I += 2) {
        if (I + 1 >= Args.size()) return false;
        if (Args[I] == "--package")
            L.Packages.push_back(Args[I + 1]);
        else if (Args[I] == "--package-dir")
            L.Folders.push_back(Args[I + 1]);
        else if (Args[I] == "--host-version" && Args[I + 1].size() == 1 && Args[I + 1][0] >= '0' && Args[I + 1][0] <= '9')
            L.HostVersion = Args[I + 1];
        else
            return false;
        L.Options.insert(L.Options.end(), {Args[I], Args[I + 1]});
    }
    if (I >= Args.size()) return false;
    L.Cmd = Args[I++];
    L.Rest.assign(Args.begin() + std::ptrdiff_t(I), Args.end());
    return L.Cmd != "render" || ParseRenderOptions(L);
}

// render's options, and the general ones, wherever they stand after the command.
bool ParseRenderOptions(TCommandLine& L) {
    std::vector<std::string> Files;
    for (size_t I = 0; I < L.Rest.size(); ++I) {
        const std::string& A = L.Rest[I];
        if (A == "--design" || A == "--tolerant") {
            (A == "--design" ? L.Render.Design : L.Render.Tolerant) = true;
            continue;
        }
        if (A.rfind("--", 0) != 0) {
            Files.push_back(A);
            continue;
        }
        if (I + 1 >= L.Rest.size()) return false;
        const std::string& V = L.Rest[++I];
        if (A == "--dpi") {
            const bool Digits = !V.empty() && V.size() <= 4 && V.find_first_not_of("0123456789") == std::string::npos;
            if (!Digits || std::stoi(V) < MinPixelsPerInch || std::stoi(V) > MaxPixelsPerInch) return false;
            L.Dpi = V;
        } else if (A == "--state") {
            if (V == "away") L.Render.State = TEditState::Away;
            else if (V == "over") L.Render.State = TEditState::Over;
            else if (V == "focused") L.Render.State = TEditState::Focused;
            else if (V == "disabled") L.Render.State = TEditState::Disabled;
            else return false;
        } else if (A == "--package") {
            L.Packages.push_back(V);
        } else if (A == "--package-dir") {
            L.Folders.push_back(V);
        } else {
            return false;
        }
    }
    L.Rest = Files;
    return true;
}

// The command line that would load the missing class's package.
std::string WithPackageHint(const TCommandLine& L) {
    std::string H = "qivhost";
    for (const std::string& O : L.Options) H += " " + ShellWord(O);
    H += " --package <lib> " + ShellWord(L.Cmd);
    for (const std::string& A : L.Rest) H += " " + ShellWord(A);
    return "Load the package that registers it: " + H;
}

int Execute(const TCommandLine& L) {
    if (!L.HostVersion.empty()) SetHostVersion(std::stoi(L.HostVersion));
    if (L.Cmd == "describe") {
        for (const std::string& Lib : L.Packages) LoadPackage(Lib);
        return Describe(L.Rest[0], L.Folders);
    }
    const bool Listing = L.Cmd == "packages";
    std::vector<std::string> Libs = L.Packages;
    if (Listing) Libs.insert(Libs.end(), L.Rest.begin(), L.Rest.end());
    for (const std::string& D : L.Folders) AddPackageFolder(D);
    for (const std::string& Lib : Libs) {
        // A missing folder means a missing file, which loading the package reports by its name.
        try {
            AddPackageFolder(FolderOfArgument(Lib));
        } catch (const EPackageError&) {
        }
    }
    for (const std::string& Lib : Libs) LoadPackage(Lib);
    const size_t N = L.Rest.size();
    if (Listing && N >= 1) {
        PrintPalette();
        return 0;
    }
    if (L.Cmd == "inspect" && N == 1) return Inspect(L.Rest[0]);
    if (L.Cmd == "new" && N == 2) return NewForm(L.Rest[0], L.Rest[1]);
    if (L.Cmd == "render" && N == 2) return RenderFormFile(L.Rest[0], L.Rest[1], L.Render);
    if (L.Cmd == "load" && N == 1) return LoadForm(L.Rest[0], false);
    if (L.Cmd == "load" && N == 2 && L.Rest[0] == "--tolerant") return LoadForm(L.Rest[1], true);
    if (L.Cmd == "run" && N == 1) return RunFormFile(L.Rest[0], false);
    if (L.Cmd == "run" && N == 2 && L.Rest[0] == "--tolerant") return RunFormFile(L.Rest[1], true);
    if (L.Cmd == "convert" && N == 4 && L.Rest[2] == "--replace") return ConvertForm(L.Rest[0], L.Rest[1], L.Rest[3]);
    return Usage();
}

int Run(int Argc, char** Argv) {
    TCommandLine L;
    if (!Parse(std::vector<std::string>(Argv + 1, Argv + Argc), L)) return Usage();
    const bool Known = (L.Cmd == "packages" && !L.Rest.empty()) || (L.Cmd == "inspect" && L.Rest.size() == 1) ||
                       (L.Cmd == "new" && L.Rest.size() == 2) || (L.Cmd == "load" && L.Rest.size() == 1) ||
                       (L.Cmd == "load" && L.Rest.size() == 2 && L.Rest[0] == "--tolerant") ||
                       (L.Cmd == "run" && L.Rest.size() == 1) ||
                       (L.Cmd == "run" && L.Rest.size() == 2 && L.Rest[0] == "--tolerant") ||
                       (L.Cmd == "convert" && L.Rest.size() == 4 && L.Rest[2] == "--replace") ||
                       (L.Cmd == "describe" && L.Rest.size() == 1) || (L.Cmd == "render" && L.Rest.size() == 2);
    if (!Known) return Usage();
    // The screen's resolution is the window system's to tell; it reads QIV_DPI.
    if (!L.Dpi.empty()) setenv("QIV_DPI", L.Dpi.c_str(), 1);
    try {
        return Execute(L);
    } catch (const EClassNotFound& E) {
        throw EHostError(E.Message() + "\n" + WithPackageHint(L));
    } catch (const EMissingClass& E) {
        throw EHostError(E.Message() + "\n" + WithPackageHint(L));
    }
}

}  // namespace

int main(int Argc, char** Argv) {
    try {
        return Run(Argc, Argv);
    } catch (const std::exception& E) {
        std::cerr << "qivhost: " << E.what() << "\n";
        return 1;
    }
}
