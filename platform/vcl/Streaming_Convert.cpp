// Text form files: converting a form's classes. It works on the parsed tree, so that what it
// does not change is written back as the file had it.
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/Streaming_p.h"

namespace Vcl {

namespace {

using namespace Streaming_p;

struct TConverter {
    const std::vector<std::pair<std::string, std::string>>& Replace;
    TConvertResult& Result;
    TMethodTable Methods;

    void Convert(TObjectNode& N) {
        for (const auto& [From, To] : Replace)
            if (SameText(N.ClassName, From)) {
                ConvertObject(N, To);
                break;
            }
        for (TObjectNode& C : N.Children) Convert(C);
    }

    void ConvertObject(TObjectNode& N, const std::string& To) {
        const TComponentClass* Class = GetClass(To);
        if (!Class) throw EClassNotFound(N.Line, Format(SClassNotFound, {To}));
        N.ClassName = Class->Name;
        ++Result.Replaced;
        std::vector<TPropNode> Kept;
        for (TPropNode& P : N.Props) {
            const std::string Reason = Trial(N, P);
            if (Reason.empty()) {
                Kept.push_back(std::move(P));
                continue;
            }
            std::string Value;
            FormatValue(P.Value, 0, P.Name, Value);
            if (const size_t Nl = Value.find('\n'); Nl != std::string::npos) Value = Value.substr(0, Nl) + " ...";
            Result.Dropped.push_back("Line " + IntToStr(P.Line) + ": " + (N.Name.empty() ? N.ClassName : N.Name) + ": " +
                                     P.Name + " = " + Value + " dropped: " + Reason);
        }
        N.Props = std::move(Kept);
    }

    // Why the object N, of its new class, with P as its only property does not read as a form
    // file would read it (named, in a form, loading); empty when it reads. A reference reads:
    // the component it names is not there in the trial.
    std::string Trial(const TObjectNode& N, const TPropNode& P) {
        TObjectNode Root;
        Root.Line = N.Line;
        Root.ClassName = "TForm";
        TObjectNode& Object = Root.Children.emplace_back();
        Object.Line = N.Line;
        Object.Name = N.Name;
        Object.ClassName = N.ClassName;
        Object.Props = {P};
        std::string Reason;
        TReader Reader(&Methods);
        Reader.SetOnError([&](TReader*, const EReadError& E, bool& Handled) {
            if (Reason.empty() && E.Kind() != reUnresolvedReference) Reason = E.Reason();
            Handled = true;
        });
        TForm Form(nullptr);
        try {
            ReadTree(Root, &Form, &Methods, &Reader);
        } catch (const EReadError& E) {
            if (Reason.empty()) Reason = E.Reason();
        } catch (const Exception& E) {
            if (Reason.empty()) Reason = E.Message();
        }
        return Reason;
    }
};

}  // namespace

TConvertResult ConvertFormText(const std::string& Text, const std::vector<std::pair<std::string, std::string>>& Replace) {
    TFormFile File = ParseFormFile(Text);
    TConvertResult Result;
    TConverter C{Replace, Result, {}};
    C.Methods.AcceptUnknown = true;
    C.Convert(File.Root);
    std::string Out;
    FormatObject(File.Root, 0, Out);
    Result.Text = EncodeLike(File, Out);
    return Result;
}

}  // namespace Vcl
