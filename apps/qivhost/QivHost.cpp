// qivhost: a design-time host on the command line. It loads component packages as the host IDE
// does (each package's Register fills the palette), shows the palette and the published
// properties of a class, and writes and reads form files in design mode.
//
//   qivhost packages <lib>...
//   qivhost [--package <lib>]... inspect <Class>
//   qivhost [--package <lib>]... new <Class> <form.txt>
//   qivhost [--package <lib>]... load <form.txt>
//
// Errors print "qivhost: <reason>" and exit 1; a wrong command line exits 2.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Packages.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"

namespace {

using namespace Vcl;

class EHostError : public Exception {
public:
    using Exception::Exception;
};

int Usage() {
    std::cerr << "usage: qivhost packages <lib>...\n"
                 "       qivhost [--package <lib>]... inspect <Class>\n"
                 "       qivhost [--package <lib>]... new <Class> <form.txt>\n"
                 "       qivhost [--package <lib>]... load <form.txt>\n";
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
    if (!C) throw EHostError("Class " + Name + " not found (is its package loaded?)");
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
    std::cout << Indent << C->Name() << ": " << C->ClassName() << "\n";
    for (int I = 0; I < C->ComponentCount(); ++I) PrintComponents(C->Components(I), Indent + "  ");
}

int LoadForm(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    std::stringstream Text;
    // An empty file goes to the reader like any text without a form, which says what it lacks.
    const bool Empty = F && F.peek() == std::ifstream::traits_type::eof() && !F.bad();
    if (!Empty && (!F || !(Text << F.rdbuf()))) throw EHostError("Cannot read " + Path);
    TForm Form(nullptr);
    Form.SetDesigning(true);
    // Forms are read without their code: events bind to stubs by name.
    TMethodTable Methods;
    Methods.AcceptUnknown = true;
    ReadComponentText(Text.str(), &Form, &Methods);
    PrintComponents(&Form, "");
    return 0;
}

int Run(int Argc, char** Argv) {
    std::vector<std::string> Args(Argv + 1, Argv + Argc);
    size_t I = 0;
    while (I + 1 < Args.size() && Args[I] == "--package") {
        LoadPackage(Args[I + 1]);
        I += 2;
    }
    if (I >= Args.size()) return Usage();
    const std::string Cmd = Args[I++];
    const size_t Rest = Args.size() - I;
    if (Cmd == "packages" && Rest >= 1) {
        for (; I < Args.size(); ++I) LoadPackage(Args[I]);
        PrintPalette();
        return 0;
    }
    if (Cmd == "inspect" && Rest == 1) return Inspect(Args[I]);
    if (Cmd == "new" && Rest == 2) return NewForm(Args[I], Args[I + 1]);
    if (Cmd == "load" && Rest == 1) return LoadForm(Args[I]);
    return Usage();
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
