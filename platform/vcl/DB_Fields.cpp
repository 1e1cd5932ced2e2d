// Data access: the fields, default and persistent, and their binding to the dataset's columns.
//
// Sections: helpers · TField: declaring and binding · values · text and formats · TDataSet: the
// fields · the field classes · published properties.
#include "platform/vcl/DB.h"

#include "platform/vcl/TypInfo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Vcl {

// ---- helpers ----
namespace {

// Being noreturn, it lets FieldError and the checks below end with a call to it and need no return
// value after it.
[[noreturn]] void DatabaseError(const std::string& Msg) { throw EDatabaseError(Msg); }

const char* const SDataSetOpen = "Cannot perform this operation on an open dataset";

// Succeeds only when the whole text is one decimal integer that fits 64 bits; V stays untouched on
// failure. strtoll skips leading spaces, so " 12" passes, while "12 " fails because End stops
// before the last space.
bool ParseInteger(const std::string& S, int64_t& V) {
    if (S.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would make
    // good text look out of range.
    errno = 0;
    char* End = nullptr;
    const long long R = std::strtoll(S.c_str(), &End, 10);
    if (errno || End != S.c_str() + S.size()) return false;  // also refuses an embedded NUL
    V = R;
    return true;
}

// Takes whatever strtod reads whole, which includes "nan", "inf" and hexadecimal; callers that
// need a finite number test for that themselves. V stays untouched on failure.
bool ParseFloat(const std::string& S, double& V) {
    if (S.empty()) return false;
    errno = 0;
    char* End = nullptr;
    const double R = std::strtod(S.c_str(), &End);
    // Underflow may set ERANGE too, but its result is zero or tiny and is kept; only overflow,
    // such as "1e999", is refused.
    if (errno == ERANGE && std::isinf(R)) return false;
    if (End != S.c_str() + S.size()) return false;
    V = R;
    return true;
}

// Text that strtod reads whole as a NaN or an infinity ("nan", "-Inf", "infinity", "nan(1)"),
// not a number too large for a double.
bool NamesNonFinite(const std::string& S) {
    errno = 0;
    char* End = nullptr;
    const double R = std::strtod(S.c_str(), &End);
    // The errno test tells "inf" from "1e999": both come back infinite, but only the second
    // reports ERANGE.
    return !S.empty() && End == S.c_str() + S.size() && !std::isfinite(R) && errno != ERANGE;
}

// The shortest text that reads back as the same double.
std::string FloatToText(double V) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    // to_chars writes no terminator, hence the string is built up to R.ptr.
    char Buf[40];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    return std::string(Buf, R.ptr);
}

// For display: 15 significant digits, as the platform's float fields show them.
std::string FloatToDisplay(double V) {
    // Fifteen digits hide binary noise: 0.1 + 0.2 shows as 0.3 here, where FloatToText gives
    // 0.30000000000000004. Text made here may therefore not read back as the same double.
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%.15g", V);
    return Buf;
}

// A double holding a whole number that an int64 holds exactly.
bool FloatToInteger(double D, int64_t& V) {
    // 2^63 is exact as a double; everything below it in magnitude converts without overflow.
    if (!(D >= -9223372036854775808.0 && D < 9223372036854775808.0)) return false;
    // D is in range now; the negated test above also turned away a NaN, which compares false with
    // both bounds. The cast drops a fraction, so callers round or check for a whole number first.
    V = int64_t(D);
    return true;
}

// The longest prefix of S of at most N bytes that does not end inside a UTF-8 sequence.
size_t CodePointCut(const std::string& S, size_t N) {
    // When N is below the size, S[N] is the first byte left out. If that is a continuation byte
    // the cut would split a character, so N steps back to the character's lead byte: "aé" is 3
    // bytes, and a limit of 2 gives 1.
    if (N >= S.size()) return S.size();
    while (N > 0 && (uint8_t(S[N]) & 0xC0) == 0x80) --N;
    return N;
}

// The longest prefix of S of at most N code points.
size_t CodePointsCut(const std::string& S, size_t N) {
    // Only lead bytes are counted, and the loop stops at the lead byte of code point N + 1. For
    // "aéb" and N = 2 it stops at the "b" and returns 3 bytes. A shorter text returns its whole
    // size.
    size_t I = 0;
    for (size_t Seen = 0; I < S.size(); ++I) {
        if ((uint8_t(S[I]) & 0xC0) == 0x80) continue;
        if (Seen++ == N) break;
    }
    return I;
}

// Counts the bytes that are not UTF-8 continuation bytes, the same measure CodePointsCut uses, so
// TextTooLong and SetAsString agree on a wide field's length.
size_t CodePoints(const std::string& S) {
    return size_t(std::count_if(S.begin(), S.end(), [](char C) { return (uint8_t(C) & 0xC0) != 0x80; }));
}

bool IsDateTime(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// "Yes;No": the texts a Boolean field shows for true and false.
std::pair<std::string, std::string> BooleanTexts(const std::string& DisplayValues) {
    // The first semicolon divides the texts. Without one, the whole string is the text for true
    // and false has an empty text, which DisplayText shows as blank and SetAsString does not match
    // against.
    const size_t Semi = DisplayValues.find(';');
    if (Semi == std::string::npos) return {DisplayValues, std::string()};
    return {DisplayValues.substr(0, Semi), DisplayValues.substr(Semi + 1)};
}

// The column types each field type binds to: its own, and those that store the same values.
bool Accepts(TFieldType Field, TFieldType Column) {
    // The relation has a direction: a memo field takes a string column, but a string field does
    // not take a blob column. BindFields refuses to open the dataset when this returns false.
    switch (Field) {
        case ftString:
        case ftWideString: return Column == ftString;
        case ftMemo: return Column == ftString || Column == ftBlob;
        // The declared type may be narrower than the column. A ftSmallint field still binds to a
        // ftInteger column, and CheckIntRange holds back values that do not fit when they are set.
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftAutoInc: return Column == ftInteger;
        case ftFloat: return Column == ftFloat;
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd: return Column == ftFloat || Column == ftFMTBcd;
        case ftBoolean: return Column == ftBoolean || Column == ftInteger;
        // SQLite keeps dates and times as text.
        case ftDate:
        case ftTime:
        case ftDateTime: return Column == Field || Column == ftString;
        default: return Column == Field;
    }
}

// How a field type's values are stored before it is bound.
TFieldType StorageOf(TFieldType T) {
    // SetDataType uses this so that an unbound field already has a storage type; BindFields later
    // replaces it with the column's own. Currency is kept as a double, while BCD goes to ftFMTBcd,
    // which SetAsString stores as text and so keeps every digit.
    switch (T) {
        case ftWideString:
        case ftMemo: return ftString;
        case ftSmallint:
        case ftLargeint:
        case ftAutoInc: return ftInteger;
        case ftCurrency: return ftFloat;
        case ftBCD: return ftFMTBcd;
        default: return T;
    }
}

// A date, a time or both as the databases write them ("2026-12-24", "13:14:15.250",
// "2026-12-24 13:14:15+01"); false for anything else (a year BC, 'infinity').
bool ParseDateTime(const std::string& S, TFieldType Type, TDateTimeParts& P) {
    // P may be partly filled when the result is false, so a caller must not use it then. The
    // milliseconds are added up in place, so P has to be fresh on entry.
    int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Se = 0, N = 0;
    const char* C = S.c_str();
    const bool HasDate = Type != ftTime;
    if (HasDate) {
        // %n stores how many characters were read and does not count as a conversion, so a full
        // date gives 3. N then moves C to whatever follows the date.
        if (std::sscanf(C, "%4d-%2d-%2d%n", &Y, &Mo, &D, &N) != 3 || Mo < 1 || Mo > 12 || D < 1 || D > 31)
            return false;
        C += N;
        if (*C == ' ' || *C == 'T') ++C;
        P.Year = Y, P.Month = Mo, P.Day = D;
    }
    // A date with nothing after it is complete and leaves the time parts as they were; for ftTime
    // an empty text is refused.
    if (*C == 0) return HasDate;
    // Seconds may reach 60 so that a leap second is still accepted.
    if (std::sscanf(C, "%2d:%2d:%2d%n", &H, &Mi, &Se, &N) != 3 || H > 23 || Mi > 59 || Se > 60) return false;
    C += N;
    P.Hour = H, P.Minute = Mi, P.Second = Se;
    if (*C == '.') {
        // Each digit weighs a tenth of the one before: ".25" adds 200 and 50 and gives 250 ms.
        // After the third digit Scale is 0, so finer digits are passed over without rounding.
        int Scale = 100;
        for (++C; *C >= '0' && *C <= '9'; ++C, Scale /= 10) P.MSec += (*C - '0') * Scale;
    }
    // A time zone suffix is accepted but not applied: the parts stay as written, with no
    // conversion to another zone.
    return *C == 0 || *C == '+' || *C == '-' || *C == 'Z';
}

// A value in a number field that a double shows exactly: an integer within 2^53, any double, or
// decimal text of at most 15 significant digits.
bool ExactDouble(const TDBValue& V, double& D) {
    // DisplayText and Text ask this before they apply a number pattern. On false they fall back to
    // the stored text, so a pattern does not alter digits a double cannot carry. A null or a blob
    // gives false.
    switch (V.Kind) {
        case TDBValue::vkInteger:
            D = double(V.Int);
            // Beyond 2^53 neighbouring integers share a double: 9007199254740993 would turn into
            // 9007199254740992.
            return V.Int >= -(int64_t(1) << 53) && V.Int <= (int64_t(1) << 53);
        case TDBValue::vkFloat: D = V.Float; return std::isfinite(D);
        case TDBValue::vkText: {
            if (!ParseFloat(V.Bytes, D) || !std::isfinite(D)) return false;
            const size_t E = V.Bytes.find_first_of("eE");
            // The exponent is cut off so that its digits are not counted; with no exponent, E is
            // npos and the mantissa is the whole text.
            const std::string Mantissa = V.Bytes.substr(0, E);
            // Leading zeros are not significant: "0.00125" counts from the 1 and has 3 digits. A
            // text with no nonzero digit is zero, which is exact.
            const size_t First = Mantissa.find_first_of("123456789");
            if (First == std::string::npos) return true;
            size_t Digits = 0;
            for (size_t I = First; I < Mantissa.size(); ++I) Digits += Mantissa[I] >= '0' && Mantissa[I] <= '9';
            const size_t Last = Mantissa.find_last_of("123456789");
            // Trailing zeros after the point carry no digit.
            if (Mantissa.find('.') != std::string::npos && Mantissa.find('.') < Last)
                Digits -= Mantissa.size() - 1 - Last;
            // Decimal text of up to 15 significant digits survives the trip through a double and
            // back. "12.500" counts 5 digits, loses its 2 trailing zeros and passes with 3.
            return Digits <= 15;
        }
        default: return false;
    }
}

// "1,234,567.5" with its commas where thousands group: the number without them; else as given.
std::string Ungrouped(const std::string& S) {
    if (S.find(',') == std::string::npos) return S;
    size_t I = S[0] == '-' || S[0] == '+' ? 1 : 0;
    // Grouping is judged only before the point or the exponent. A comma further on is left in the
    // text.
    const size_t End = std::min(S.find_first_of(".eE"), S.size());
    size_t Run = 0;
    bool First = true;
    for (size_t J = I; J < End; ++J) {
        if (S[J] == ',') {
            // The first group may have 1 to 3 digits and each later one exactly 3. Anything else
            // returns the text unchanged, commas included, so that a mistyped "12,34" is not read
            // as 1234.
            if (Run == 0 || (First ? Run > 3 : Run != 3)) return S;
            First = false;
            Run = 0;
        } else if (S[J] >= '0' && S[J] <= '9') {
            ++Run;
        } else {
            return S;
        }
    }
    // The last group has no comma after it, so its length is checked here: "1,234,567.5" ends its
    // whole part with 567 and passes.
    if (Run != 3) return S;
    std::string R = S;
    R.erase(std::remove(R.begin(), R.begin() + std::ptrdiff_t(End), ','), R.begin() + std::ptrdiff_t(End));
    return R;
}

}  // namespace

// Names for error messages, as BindFields and SetBlobType use them. A type without a case gives
// "Unknown" instead of failing.
const char* FieldTypeName(TFieldType Type) {
    switch (Type) {
        case ftString: return "String";
        case ftInteger: return "Integer";
        case ftFloat: return "Float";
        case ftBlob: return "Blob";
        case ftBoolean: return "Boolean";
        case ftFMTBcd: return "FMTBcd";
        case ftDate: return "Date";
        case ftTime: return "Time";
        case ftDateTime: return "DateTime";
        case ftWideString: return "WideString";
        case ftSmallint: return "Smallint";
        case ftLargeint: return "Largeint";
        case ftBCD: return "BCD";
        case ftCurrency: return "Currency";
        case ftMemo: return "Memo";
        case ftAutoInc: return "AutoInc";
        default: return "Unknown";
    }
}

// ---- TField: declaring and binding ----
TField::TField(TComponent* AOwner) : TComponent(AOwner), FPersistent(true) {}

// For the fields BindFields makes from the open columns. They have no component owner, since
// FOwnFields holds them, and FPersistent is not set, so SetDataSet will not move them. AIndex is
// the column number. The column type needs no StorageOf, because ADataType comes from the column
// itself.
TField::TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int32_t ASize, int AIndex)
    : TComponent(nullptr),
      FDataSet(ADataSet),
      FFieldName(std::move(AFieldName)),
      FDataType(ADataType),
      FColumnType(ADataType),
      FSize(ASize),
      FColumn(AIndex) {}

// A persistent field takes itself out of the dataset's list, which holds plain pointers and would
// otherwise keep a dangling one. A field made by the dataset leaves the list to its owner.
TField::~TField() {
    Destroying();
    if (FPersistent && FDataSet) FDataSet->RemoveField(this);
}

// Sets the storage type along with the declared one, so it belongs before binding: later it would
// overwrite the column type that BindFields stored.
void TField::SetDataType(TFieldType Value) {
    FDataType = Value;
    FColumnType = StorageOf(Value);
}

// Guards the properties that must hold still while columns are bound. The setters compare with the
// current value first, so assigning an unchanged value to a field of an open dataset does not
// raise.
void TField::CheckUnbound() const {
    if (FDataSet && FDataSet->Active()) DatabaseError(SDataSetOpen);
}

// Every check comes before the first change, so a refused move leaves the field where it was. Both
// the old and the new dataset must be closed.
void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (!FPersistent) DatabaseError("Field '" + DisplayName() + "' belongs to its dataset's open columns");
    CheckUnbound();
    if (Value && Value->Active()) DatabaseError(SDataSetOpen);
    if (FDataSet) FDataSet->RemoveField(this);
    // Cleared before AddField and set after it: if adding throws, the field does not point to a
    // dataset that does not list it.
    FDataSet = nullptr;
    if (Value) Value->AddField(this);
    FDataSet = Value;
}

// The free notification keeps the plain pointer valid: when the lookup dataset goes away,
// Notification below clears it. The old registration is withdrawn before a new one is made.
void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == FLookupDataSet) return;
    if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = Value;
    if (Value) Value->FreeNotification(this);
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // With the pointer cleared, LookupValue returns null, and the next open fails in CheckLookup
    // because the lookup is incomplete.
    if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

// Persistent fields are stored as children of their dataset; this, SetParentComponent and
// TDataSet::ChildComponents have to agree on that. Fields made on open report no parent.
TComponent* TField::ParentComponent() const { return FPersistent ? FDataSet : nullptr; }

// A parent that is not a dataset, or null, is passed over; it does not detach the field from its
// present dataset.
void TField::SetParentComponent(TComponent* Value) {
    if (auto* D = dynamic_cast<TDataSet*>(Value)) SetDataSet(D);
}

void TField::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    CheckUnbound();
    FFieldName = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
    if (Value == FFieldKind) return;
    CheckUnbound();
    FFieldKind = Value;
}

// Backs a yes-or-no view of one kind. Setting false undoes only that same kind: turning fkLookup
// off on a calculated field leaves it calculated, so two such flags can be set in either order.
void TField::SetKindFlag(TFieldKind Kind, bool Value) {
    if (Value)
        SetFieldKind(Kind);
    else if (FFieldKind == Kind)
        SetFieldKind(fkData);
}

// A size of 0 means no limit: SetAsString, MaxTextBytes and TextTooLong all test for a size above
// 0.
void TField::SetSize(int32_t Value) {
    if (Value == FSize) return;
    CheckUnbound();
    if (Value < 0) DatabaseError("Field '" + DisplayName() + "': a size cannot be negative (" + std::to_string(Value) + ")");
    FSize = Value;
}

void TField::SetBlobType(TFieldType Value) {
    if (Value == FDataType) return;
    // Both the old and the new type must be blob or memo, so a field of another class cannot be
    // turned into one. The change also switches storage, bytes for ftBlob and text for ftMemo.
    if ((Value != ftBlob && Value != ftMemo) || (FDataType != ftBlob && FDataType != ftMemo))
        DatabaseError(std::string("Field '") + DisplayName() + "' cannot hold the blob type " + FieldTypeName(Value));
    CheckUnbound();
    SetDataType(Value);
}

// The position in the dataset's field list, which is not the column number in FColumn: persistent
// fields may stand in another order. It is -1 without a dataset.
int TField::Index() const {
    if (!FDataSet) return -1;
    const auto& L = FDataSet->FFields;
    const auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : int(It - L.begin());
}

int32_t TField::DisplayWidth() const {
    if (FDisplayWidth > 0) return FDisplayWidth;
    // A width set by hand wins. Otherwise a sized text field is as wide as its Size, 20 for a new
    // TStringField, and everything else gets 10.
    return StorageOf(FDataType) == ftString && !IsDateTime(FDataType) && FSize > 0 ? FSize : 10;
}

bool TField::IsNumeric() const {
    switch (FDataType) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftAutoInc:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd: return true;
        default: return false;
    }
}

void TField::FocusControl() {
    // The event carries the field's own address, so that its receivers can tell which field is
    // meant. CheckRequiredFields calls this before it raises.
    if (FDataSet) FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(this));
}

// ---- values ----
// A calculated or lookup field takes its values from the dataset, never from the user.
bool TField::CanModify() const {
    // FReadOnly is the field's own setting and FColumnReadOnly what the open column reported;
    // either one is enough to refuse.
    return !FReadOnly && !FColumnReadOnly && FFieldKind == fkData && FDataSet && FDataSet->CanModify();
}

bool TField::IsNull() const { return Value().IsNull(); }

void TField::Clear() { SetValue(TDBValue{}); }

const TDBValue& TField::Value() const {
    // The function returns a reference, so a field with no dataset or column needs a lasting null
    // value to refer to.
    static const TDBValue None;
    // The size check covers the time before CalculateFields has filled the values. The reference
    // points into FCalcValues, which each recalculation assigns anew, so do not hold it across
    // one.
    if (FDataSet && FCalcIndex >= 0 && size_t(FCalcIndex) < FDataSet->FCalcValues.size())
        return FDataSet->FCalcValues[size_t(FCalcIndex)];
    return FDataSet && FColumn >= 0 ? FDataSet->FieldValue(FColumn) : None;
}

// The typed setters end here. It converts nothing and checks no range, so a caller that hands over
// a raw TDBValue must have done both.
void TField::SetValue(TDBValue Value) {
    if (!FDataSet) DatabaseError("Field '" + DisplayName() + "' has no dataset");
    FDataSet->CheckActive();
    FDataSet->SetFieldValue(this, std::move(Value));
}

// This must not return: AsInteger uses its result right after the call, and that result is unset
// when the conversion failed.
void TField::RangeError(const std::string& Value) const {
    throw EConvertError("'" + Value + "' is not a valid value for field '" + DisplayName() + "'");
}

void TField::CheckIntRange(int64_t Value) const {
    // Both limits at 0 mean that no range was set, and the type's own range applies. One nonzero
    // limit makes both count: a MaxValue of 100 alone allows 0 to 100 and refuses -5.
    const bool Own = FMinValue != 0 || FMaxValue != 0;
    const int64_t Min = Own ? FMinValue : FTypeMin, Max = Own ? FMaxValue : FTypeMax;
    if (Value < Min || Value > Max)
        throw EConvertError(std::to_string(Value) + " is not a valid value for field '" + DisplayName() +
                            "'. The allowed range is " + std::to_string(Min) + " to " + std::to_string(Max));
}

void TField::CheckFloatRange(double Value) const {
    // The same convention as for integers, but without a type range to fall back on. When a range
    // is set, a NaN fails both comparisons and is refused.
    if ((FMinFloat == 0 && FMaxFloat == 0) || (Value >= FMinFloat && Value <= FMaxFloat)) return;
    throw EConvertError(FloatToDisplay(Value) + " is not a valid value for field '" + DisplayName() +
                        "'. The allowed range is " + FloatToDisplay(FMinFloat) + " to " + FloatToDisplay(FMaxFloat));
}

std::string TField::AsString() const {
    const TDBValue& V = Value();
    switch (V.Kind) {
        // Null and an empty string give the same text; IsNull tells them apart.
        case TDBValue::vkNull: return std::string();
        case TDBValue::vkInteger:
            if (Storage() == ftBoolean) return V.Int ? "True" : "False";
            return std::to_string(V.Int);
        // The round-trip form rather than the display form, so that SetAsString reads back exactly
        // the same double.
        case TDBValue::vkFloat: return FloatToText(V.Float);
        default: return V.Bytes;
    }
}

// The storage type picks the conversion, not the declared type, so a BCD field bound to a float
// column is parsed as a double. Each path stores, clears or raises, and a text that is refused
// leaves the old value in place. In a string field an empty text is stored as such and does not
// become null.
void TField::SetAsString(const std::string& Value) {
    // An empty text clears a number or a date, as the platform's fields do.
    if (Value.empty() && (IsNumeric() || IsDateTime(FDataType) || IsDateTime(Storage()))) return Clear();
    switch (Storage()) {
        case ftInteger: {
            int64_t I;
            if (!ParseInteger(Value, I)) throw EConvertError("'" + Value + "' is not a valid integer value");
            CheckIntRange(I);
            return SetValue(TDBValue::Integer(I));
        }
        case ftFloat: {
            double D;
            // 'nan' and 'inf' are no numbers a user types: a NaN set so would vanish as NULL.
            if (!ParseFloat(Value, D) || !std::isfinite(D))
                throw EConvertError("'" + Value + "' is not a valid floating point value");
            CheckFloatRange(D);
            return SetValue(TDBValue::Real(D));
        }
        case ftFMTBcd: {
            // The server checks the digits; these it would take as a NaN or an infinity.
            if (NamesNonFinite(Value)) throw EConvertError("'" + Value + "' is not a valid BCD value");
            // D serves the range check alone. The text is stored as given, so
            // 12345678901234567890.12 keeps the digits a double would lose.
            double D;
            if (ParseFloat(Value, D)) CheckFloatRange(D);
            return SetValue(TDBValue::Text(Value));
        }
        case ftBlob: return SetValue(TDBValue::Blob(Value));
        case ftBoolean: {
            if (Value.empty()) return Clear();
            // The field's own texts are tried before the general words, so with DisplayValues of
            // "Off;On" the text "off" means true. An empty half is skipped.
            const auto [TrueText, FalseText] = BooleanTexts(FDisplayValues);
            if (!TrueText.empty() && SameText(Value, TrueText)) return SetValue(TDBValue::Integer(1));
            if (!FalseText.empty() && SameText(Value, FalseText)) return SetValue(TDBValue::Integer(0));
            for (const char* T : {"true", "t", "yes", "y", "on", "1"})
                if (SameText(Value, T)) return SetValue(TDBValue::Integer(1));
            for (const char* F : {"false", "f", "no", "n", "off", "0"})
                if (SameText(Value, F)) return SetValue(TDBValue::Integer(0));
            throw EConvertError("'" + Value + "' is not a valid boolean value");
        }
        case ftString:
            // Size counts characters in a wide field and bytes in a plain one, and longer text is
            // cut without an error. With a Size of 2, "aéb" becomes "aé" in a wide field and "a"
            // in a plain one, where the second byte would split the é.
            if (FSize > 0 && FDataType == ftWideString)
                return SetValue(TDBValue::Text(Value.substr(0, CodePointsCut(Value, size_t(FSize)))));
            // Memo fields and dates kept as text are left whole, since a cut would lose content or
            // spoil the date.
            if (FSize > 0 && FDataType != ftMemo && !IsDateTime(FDataType))
                return SetValue(TDBValue::Text(Value.substr(0, CodePointCut(Value, size_t(FSize)))));
            return SetValue(TDBValue::Text(Value));
        default: return SetValue(TDBValue::Text(Value));
    }
}

// Stores the bytes as they are: no parsing, range check or cut to Size, unlike SetAsString. The
// storage type only decides between blob and text.
void TField::SetAsBytes(const std::string& Value) {
    SetValue(Storage() == ftBlob ? TDBValue::Blob(Value) : TDBValue::Text(Value));
}

int64_t TField::AsInteger() const {
    const TDBValue& V = Value();
    int64_t I;
    double D;
    switch (V.Kind) {
        case TDBValue::vkNull: return 0;
        case TDBValue::vkInteger: return V.Int;
        case TDBValue::vkFloat:
            // Rounds to the nearest whole number, with halves going to the even one in the default
            // rounding mode: 2.5 gives 2 and 3.5 gives 4. A NaN or a value beyond 64 bits raises.
            if (!FloatToInteger(std::nearbyint(V.Float), I)) RangeError(FloatToText(V.Float));
            return I;
        default:
            // The integer reading comes first because it is exact over all 64 bits; going through
            // a double would change large values. Only text such as "12.7" takes the second way
            // and gives 13.
            if (ParseInteger(V.Bytes, I)) return I;
            if (!ParseFloat(V.Bytes, D)) throw EConvertError("'" + V.Bytes + "' is not a valid integer value");
            if (!FloatToInteger(std::nearbyint(D), I)) RangeError(V.Bytes);
            return I;
    }
}

void TField::SetAsInteger(int64_t Value) {
    if (Storage() == ftFloat) {
        const double D = double(Value);
        int64_t Back;
        // Converting back shows whether the double kept the value. 9007199254740993 comes back as
        // 9007199254740992 and is refused, so no neighbour is stored silently.
        if (!FloatToInteger(D, Back) || Back != Value) RangeError(std::to_string(Value));
        CheckFloatRange(D);
        return SetValue(TDBValue::Real(D));
    }
    if (Storage() == ftInteger) {
        CheckIntRange(Value);
        return SetValue(TDBValue::Integer(Value));
    }
    // Other storage types take the digits as text and follow SetAsString's rules, so a BCD field
    // keeps every digit.
    SetAsString(std::to_string(Value));
}

// Null reads as 0, so ask IsNull when the difference matters. Integers beyond 2^53 come back
// rounded to the nearest double.
double TField::AsFloat() const {
    const TDBValue& V = Value();
    switch (V.Kind) {
        case TDBValue::vkNull: return 0;
        case TDBValue::vkInteger: return double(V.Int);
        case TDBValue::vkFloat: return V.Float;
        default: {
            double D;
            if (ParseFloat(V.Bytes, D)) return D;
            throw EConvertError("'" + V.Bytes + "' is not a valid floating point value");
        }
    }
}

void TField::SetAsFloat(double Value) {
    if (Storage() == ftInteger) {
        // Only a whole number in range goes into an integer field: nothing is rounded away.
        int64_t I;
        // A NaN differs from itself and fails the first test; an infinity passes it but is refused
        // by FloatToInteger. 2.5 raises as well.
        if (std::trunc(Value) != Value || !FloatToInteger(Value, I)) RangeError(FloatToText(Value));
        CheckIntRange(I);
        return SetValue(TDBValue::Integer(I));
    }
    if (Storage() == ftFloat) {
        CheckFloatRange(Value);
        return SetValue(TDBValue::Real(Value));
    }
    // The shortest exact text is used, so 0.1 reaches a BCD or string field as "0.1".
    SetAsString(FloatToText(Value));
}

// ---- text and formats ----
std::string TField::DisplayText() const {
    // A handler replaces everything below, even for a null value. It starts with an empty text,
    // and the last argument says whether the text is for display (true) or for editing (false).
    if (FOnGetText) {
        std::string Text;
        FOnGetText(const_cast<TField*>(this), Text, true);
        return Text;
    }
    const TDBValue& V = Value();
    if (V.IsNull()) return std::string();
    // Needs a stored integer and texts of the field's own; otherwise AsString supplies "True" or
    // "False".
    if (Storage() == ftBoolean && V.Kind == TDBValue::vkInteger && !FDisplayValues.empty()) {
        const auto [TrueText, FalseText] = BooleanTexts(FDisplayValues);
        return V.Int ? TrueText : FalseText;
    }
    double D;
    // A number that a double cannot hold exactly skips the pattern and shows its stored digits.
    if (!FDisplayFormat.empty() && IsNumeric() && ExactDouble(V, D)) return FormatFloat(FDisplayFormat, D);
    TDateTimeParts P;
    if (!FDisplayFormat.empty() && IsDateTime(FDataType) && V.Kind == TDBValue::vkText &&
        ParseDateTime(V.Bytes, FDataType, P))
        return FormatDateTime(FDisplayFormat, P);
    // Reached by floats without a usable pattern. They show 15 digits here, while Text gives the
    // full round-trip form for editing.
    if (V.Kind == TDBValue::vkFloat) return FloatToDisplay(V.Float);
    return AsString();
}

std::string TField::Text() const {
    if (FOnGetText) {
        std::string Text;
        FOnGetText(const_cast<TField*>(this), Text, false);
        return Text;
    }
    double D;
    // A value the pattern would round shows as stored: what is edited is what is there.
    if (!FEditFormat.empty() && IsNumeric() && ExactDouble(Value(), D)) return FormatFloat(FEditFormat, D);
    // Null ends up here as an empty text, and SetAsString turns an empty text back into null for
    // numbers and dates.
    return AsString();
}

void TField::SetText(const std::string& Value) {
    // The handler takes over completely: nothing is parsed or stored unless it does so itself.
    if (FOnSetText) return FOnSetText(this, Value);
    // Thousands commas are dropped only on this path. "1,234" typed into an integer field stores
    // 1234, while SetAsString with the same text raises.
    SetAsString(IsNumeric() ? Ungrouped(Value) : Value);
}

// A filter for single characters, not a check of the whole text: "1-2" gets through and is refused
// later by SetAsString.
bool TField::IsValidChar(uint32_t Ch) const {
    const bool Digit = Ch >= '0' && Ch <= '9';
    // Commas may be typed only where the edit pattern itself shows them.
    const bool Grouping = Ch == ',' && IsNumeric() && FEditFormat.find(',') != std::string::npos;
    switch (Storage()) {
        case ftInteger: return Digit || Ch == '+' || Ch == '-' || Grouping;
        case ftFloat:
        case ftFMTBcd: return Digit || Ch == '+' || Ch == '-' || Ch == '.' || Ch == 'e' || Ch == 'E' || Grouping;
        default: return true;
    }
}

// 0 means no limit in bytes. For a wide field this is an upper bound only: a Size of 20 gives 80
// bytes, which 80 ASCII letters would fit, so TextTooLong counts the characters.
int32_t TField::MaxTextBytes() const {
    if (FSize <= 0) return 0;
    if (FDataType == ftString) return FSize;
    // At most four bytes a character in UTF-8.
    if (FDataType == ftWideString) return FSize > INT32_MAX / 4 ? INT32_MAX : FSize * 4;
    return 0;
}

// Returns the reason, or an empty string when the text fits. It measures as SetAsString cuts, so a
// caller can refuse a text that would otherwise be shortened silently.
std::string TField::TextTooLong(const std::string& Value) const {
    if (FSize <= 0) return std::string();
    if (FDataType == ftString && Value.size() > size_t(FSize))
        return "Field '" + DisplayName() + "' holds at most " + std::to_string(FSize) + " bytes; the text has " +
               std::to_string(Value.size());
    if (FDataType == ftWideString && CodePoints(Value) > size_t(FSize))
        return "Field '" + DisplayName() + "' holds at most " + std::to_string(FSize) + " characters; the text has " +
               std::to_string(CodePoints(Value));
    return std::string();
}

// ---- TDataSet: the fields ----
void TDataSet::AddField(TField* Field) { FFields.push_back(Field); }

// Only the list changes here; the field's own FDataSet pointer is for the caller to clear, as
// SetDataSet does. While the dataset is being destroyed no event goes out.
void TDataSet::RemoveField(TField* Field) {
    std::erase(FFields, Field);
    // The data links let go of it.
    if (Active() && !ComponentState().Contains(csDestroying)) DataEvent(deLayoutChange);
}

std::vector<TComponent*> TDataSet::ChildComponents() const {
    // Fields made on open belong to the open columns and not to the form, so they are not reported
    // as children.
    if (!FOwnFields.empty()) return {};
    return {FFields.begin(), FFields.end()};
}

void TDataSet::FieldError(const std::string& Message) const {
    DatabaseError(Name().empty() ? Message : Name() + ": " + Message);
}

// Works in one of two ways: with no declared fields it makes one for each column, otherwise it
// binds the declared ones by name. It appends to FOwnFields and FCalcFields, so what an earlier
// open left there must be gone before the call.
void TDataSet::BindFields(const std::vector<TFieldDef>& Defs) {
    std::vector<std::string> Names;
    for (const TFieldDef& D : Defs) Names.push_back(D.Name);
    if (FFields.empty()) {
        for (size_t I = 0; I < Defs.size(); ++I) {
            // FOwnFields owns the field, and FFields gets a plain pointer so that the rest of the
            // dataset treats both sorts alike. The place in Defs is also the column number.
            FOwnFields.push_back(std::make_unique<TField>(this, Defs[I].Name, Defs[I].DataType, Defs[I].Size, int(I)));
            FOwnFields.back()->SetReadOnly(Defs[I].ReadOnly);
            FFields.push_back(FOwnFields.back().get());
        }
        FColumnNames = std::move(Names);
        return;
    }
    // Every field checked before any is bound: a refused open binds nothing.
    std::vector<size_t> Columns;
    for (TField* F : FFields) {
        if (F->FieldKind() == fkAggregate)
            FieldError("Field '" + F->DisplayName() + "' is an aggregate field, which this dataset cannot compute");
        if (F->FieldKind() != fkData) {
            if (F->FieldKind() == fkLookup) CheckLookup(F);
            // SIZE_MAX marks a field without a column. The entry keeps Columns in step with
            // FFields, which the second loop relies on.
            Columns.push_back(SIZE_MAX);
            continue;
        }
        // Names match without regard to case, and when columns share a name the first one is
        // taken.
        const auto It = std::find_if(Defs.begin(), Defs.end(),
                                     [&](const TFieldDef& D) { return SameText(D.Name, F->FieldName()); });
        if (It == Defs.end()) FieldError("Field '" + F->FieldName() + "' not found");
        if (!Accepts(F->DataType(), It->DataType))
            FieldError("Type mismatch for field '" + F->DisplayName() + "', expecting: " + FieldTypeName(F->DataType()) +
                       " actual: " + FieldTypeName(It->DataType));
        Columns.push_back(size_t(It - Defs.begin()));
    }
    for (size_t I = 0; I < FFields.size(); ++I) {
        if (Columns[I] == SIZE_MAX) {
            // The index is shared by FCalcFields and FCalcValues. With fields A (data), B
            // (calculated) and C (lookup), B gets 0 and C gets 1.
            FFields[I]->FCalcIndex = int(FCalcFields.size());
            FCalcFields.push_back(FFields[I]);
            continue;
        }
        const TFieldDef& D = Defs[Columns[I]];
        FFields[I]->FColumn = int(Columns[I]);
        // The real column type replaces the assumed one, so a BCD field on a float column stores
        // doubles from now on.
        FFields[I]->FColumnType = D.DataType;
        FFields[I]->FColumnReadOnly = D.ReadOnly;
    }
    FColumnNames = std::move(Names);
}

namespace {

std::vector<std::string> SplitNames(const std::string& Names) {
    std::vector<std::string> R;
    size_t From = 0;
    // The comparison includes the end, so the last name is taken and a trailing semicolon adds an
    // empty one: "A;B" gives two names, "A;" gives "A" and an empty name. An empty string gives
    // one empty name. Spaces are kept.
    while (From <= Names.size()) {
        const size_t Semi = std::min(Names.find(';', From), Names.size());
        R.push_back(Names.substr(From, Semi - From));
        From = Semi + 1;
    }
    return R;
}

// A key value as text, so that an integer key finds its match in a text column.
std::string KeyText(const TDBValue& V) {
    switch (V.Kind) {
        case TDBValue::vkInteger: return std::to_string(V.Int);
        // The shortest form writes 5.0 as "5", so a float key also matches the integer 5.
        case TDBValue::vkFloat: return FloatToText(V.Float);
        default: return V.Bytes;
    }
}

bool SameKey(const TDBValue& A, const TDBValue& B) {
    // Null matches nothing, not even another null, as in SQL. The text comparison is needed only
    // when the values differ as stored.
    return !A.IsNull() && !B.IsNull() && (A == B || KeyText(A) == KeyText(B));
}

}  // namespace

// What the platform asks of a lookup field on open; its lookup dataset may open later.
void TDataSet::CheckLookup(const TField* F) const {
    // BindFields calls this before it binds anything. The key lists must be equally long because
    // LookupValue pairs them by position: "A;B" needs two names on the other side.
    const TDataSet* L = F->LookupDataSet();
    if (!L || F->KeyFields().empty() || F->LookupKeyFields().empty() || F->LookupResultField().empty() ||
        SplitNames(F->KeyFields()).size() != SplitNames(F->LookupKeyFields()).size())
        FieldError("Lookup information for field '" + F->DisplayName() + "' is incomplete");
    // Rows not yet read would find nothing: a lookup needs all of them.
    if (L->Paged())
        FieldError("Field '" + F->DisplayName() + "' looks up in " + (L->Name().empty() ? "a dataset" : L->Name()) +
                   ", which reads its rows in pages; a lookup dataset must hold all its rows");
    // Only this dataset's keys are checked here. The names on the lookup side are resolved in
    // LookupValue, once that dataset is open.
    for (const std::string& K : SplitNames(F->KeyFields()))
        if (!FindField(K)) FieldError("Field '" + K + "' not found");
}

TDBValue TDataSet::LookupValue(const TField* F) const {
    const TDataSet* L = F->LookupDataSet();
    // As the platform does: a closed lookup dataset gives no value.
    if (!L || !L->Active()) return {};
    std::vector<TDBValue> Keys;
    for (const std::string& K : SplitNames(F->KeyFields())) Keys.push_back(FieldByName(K)->Value());
    std::vector<int> Columns;
    for (const std::string& K : SplitNames(F->LookupKeyFields())) Columns.push_back(L->FieldByName(K)->FColumn);
    const TField* Result = L->FieldByName(F->LookupResultField());
    // Rows hold column values only, so a key or result that is itself calculated in the lookup
    // dataset has no column to read and is refused.
    if (Result->FColumn < 0 || std::find(Columns.begin(), Columns.end(), -1) != Columns.end())
        DatabaseError("Field '" + F->DisplayName() + "' looks up data fields only");
    // Rows are read in order and the first in which all keys match wins, so duplicates further
    // down are not seen. The cost grows with the number of rows, for each lookup field and each
    // calculation.
    for (const TRow& R : L->FRows) {
        bool Match = true;
        for (size_t I = 0; I < Keys.size() && Match; ++I) Match = SameKey(R.Values[size_t(Columns[I])], Keys[I]);
        if (Match) return R.Values[size_t(Result->FColumn)];
    }
    return {};
}

void TDataSet::CalculateFields() {
    // Starting from null keeps a value of the row shown before from staying in a field that the
    // handler does not set.
    FCalcValues.assign(FCalcFields.size(), TDBValue{});
    // Without a current row there is nothing to calculate from, except while editing or inserting:
    // an insert into an empty dataset still gets its values.
    if (FState != dsEdit && FState != dsInsert && FCurrent < 0) return;
    FCalcFrom = FState;
    FState = dsCalcFields;
    // Restores the state when the function ends, also when a lookup or the handler throws;
    // otherwise the dataset would stay in dsCalcFields.
    struct TRestore {
        TDataSet* D;
        ~TRestore() { D->FState = D->FCalcFrom; }
    } Restore{this};
    // Lookups come first so that the handler can use their results. They are filled in field
    // order, so a lookup whose key is another lookup field sees its value only if that field
    // stands earlier.
    for (TField* F : FCalcFields)
        if (F->FieldKind() == fkLookup) FCalcValues[size_t(F->FCalcIndex)] = LookupValue(F);
    if (FOnCalcFields) FOnCalcFields(this);
}

void TDataSet::CheckRequiredFields() {
    for (TField* F : FFields) {
        // Fields the user cannot fill in are not asked for: read-only ones and those that are
        // calculated or looked up.
        if (!F->Required() || F->ReadOnly() || F->FieldKind() != fkData) continue;
        const TDBValue& V = F->Value();
        // An empty text is no value in a string field, as the platform's edits leave one.
        const bool Text = F->DataType() == ftString || F->DataType() == ftWideString || F->DataType() == ftMemo;
        if (V.IsNull() || (Text && V.Kind == TDBValue::vkText && V.Bytes.empty())) {
            // The focus moves before the error is raised, as nothing after the raise would run.
            // The first missing field ends the check.
            F->FocusControl();
            DatabaseError("Field '" + F->DisplayName() + "' must have a value");
        }
    }
}

// ---- the field classes ----
TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    // The same 20 stands as the default in StringFieldProperties; change both together, or a form
    // would leave out a size that the constructor does not set.
    SetSize(20);
}
TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }
TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { SetAlignment(taRightJustify); }
// Base constructors run first, so a descendant such as TSmallintField overrides the type and range
// set here. TAutoIncField changes the type alone and keeps the 32-bit range.
TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftInteger);
    SetIntRange(INT32_MIN, INT32_MAX);
}
TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftSmallint);
    SetIntRange(INT16_MIN, INT16_MAX);
}
TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }
TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }
TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }
TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    SetCurrency(true);
}
// Size and Precision repeat the defaults in BCDFieldProperties. A property equal to its default is
// not written to a form, so the two must agree.
TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftBCD);
    SetSize(4);
    SetPrecision(0);
}
TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftFMTBcd);
    SetSize(8);
}
TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }
TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }
TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }
// Runs after TBlobField has set ftBlob and switches the storage to text, so SetAsString stores
// text here instead of a blob.
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

// ---- published properties ----
namespace {

// No values are given with the names, so they have to stand in the order of the enumerators.
const TEnumType<TFieldKind> FieldKindType{"TFieldKind",
                                          {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"}};

const TEnumType<TProviderFlag> ProviderFlagType{"TProviderFlag", {"pfInUpdate", "pfInWhere", "pfInKey", "pfHidden"}};
const TNamedType<TProviderFlags> ProviderFlagsType{"TProviderFlags"};
const TEnumType<TAutoRefreshFlag> AutoRefreshFlagType{"TAutoRefreshFlag", {"arNone", "arAutoInc", "arDefault"}};

// The platform writes Calculated and Lookup after all the others: each class that ends a line of
// descent ends its list with them.
const TPropInfo CalculatedLast{"Calculated", &TField::Calculated, &TField::SetCalculated, false};
const TPropInfo LookupLast{"Lookup", &TField::Lookup, &TField::SetLookup, false};

// Shared by all field classes. The fourth item is the default, which need not be written to a
// form, or a Stored test that decides it, as for DisplayWidth, whose getter returns a computed
// width when none was set.
const TPublished<TField> FieldProperties{
    {"Alignment", &TField::Alignment, &TField::SetAlignment, taLeftJustify},
    {"AutoGenerateValue", &TField::AutoGenerateValue, &TField::SetAutoGenerateValue, arNone},
    {"ConstraintErrorMessage", &TField::ConstraintErrorMessage, &TField::SetConstraintErrorMessage},
    {"CustomConstraint", &TField::CustomConstraint, &TField::SetCustomConstraint},
    {"DefaultExpression", &TField::DefaultExpression, &TField::SetDefaultExpression},
    {"DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel,
     Stored([](TField* F) { return F->DisplayLabelStored(); })},
    {"DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth,
     Stored([](TField* F) { return F->DisplayWidthStored(); })},
    {"FieldKind", &TField::FieldKind, &TField::SetFieldKind, fkData},
    {"FieldName", &TField::FieldName, &TField::SetFieldName},
    {"ImportedConstraint", &TField::ImportedConstraint, &TField::SetImportedConstraint},
    {"LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet},
    {"LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields},
    {"LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField},
    {"KeyFields", &TField::KeyFields, &TField::SetKeyFields},
    {"LookupCache", &TField::LookupCache, &TField::SetLookupCache, false},
    {"Origin", &TField::Origin, &TField::SetOrigin},
    {"ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags, TProviderFlags{pfInUpdate, pfInWhere}},
    {"ReadOnly", &TField::ReadOnly, &TField::SetReadOnly, false},
    {"Required", &TField::Required, &TField::SetRequired, false},
    {"Visible", &TField::Visible, &TField::SetVisible, true},
    {"OnChange", &TField::OnChange, &TField::SetOnChange, EventType("TFieldNotifyEvent")},
    {"OnGetText", &TField::OnGetText, &TField::SetOnGetText, EventType("TFieldGetTextEvent")},
    {"OnSetText", &TField::OnSetText, &TField::SetOnSetText, EventType("TFieldSetTextEvent")},
    {"OnValidate", &TField::OnValidate, &TField::SetOnValidate, EventType("TFieldNotifyEvent")},
};

const TPublished<TStringField> StringFieldProperties{
    {"EditMask", &TField::EditMask, &TField::SetEditMask},
    {"FixedChar", &TField::FixedChar, &TField::SetFixedChar, false},
    {"Size", &TField::Size, &TField::SetSize, 20},
    {"Transliterate", &TField::Transliterate, &TField::SetTransliterate, true},
    CalculatedLast,
    LookupLast,
};

// Alignment keeps its accessors and only changes its default, to match the constructor. Calculated
// and Lookup are left to the classes below, since this one does not end a line of descent.
const TPublished<TNumericField> NumericFieldProperties{
    {"Alignment", Inherited, taRightJustify},
    {"DisplayFormat", &TField::DisplayFormat, &TField::SetDisplayFormat},
    {"EditFormat", &TField::EditFormat, &TField::SetEditFormat},
    {"EditMask", &TField::EditMask, &TField::SetEditMask},
};

// The default of 0 for both limits is what CheckIntRange reads as no range of its own.
const TPublished<TIntegerField> IntegerFieldProperties{
    {"MaxValue", &TField::MaxValue, &TField::SetMaxValue, int64_t(0)},
    {"MinValue", &TField::MinValue, &TField::SetMinValue, int64_t(0)},
    CalculatedLast,
    LookupLast,
};

const TPublished<TLargeintField> LargeintFieldProperties{
    {"MaxValue", &TField::MaxValue, &TField::SetMaxValue, int64_t(0)},
    {"MinValue", &TField::MinValue, &TField::SetMinValue, int64_t(0)},
    CalculatedLast,
    LookupLast,
};

// MaxValue and MinValue go to the floating point limits here, which CheckFloatRange reads; the
// integer classes publish other members under the same names.
const TPublished<TFloatField> FloatFieldProperties{
    {"Currency", &TField::Currency, &TField::SetCurrency, false},
    {"MaxValue", &TField::MaxFloat, &TField::SetMaxFloat},
    {"MinValue", &TField::MinFloat, &TField::SetMinFloat},
    {"Precision", &TField::Precision, &TField::SetPrecision, 15},
    CalculatedLast,
    LookupLast,
};

// The constructor turns Currency on, so the default becomes true; with the inherited false, a
// field switched off would not be written and would come back on.
const TPublished<TCurrencyField> CurrencyFieldProperties{
    {"Currency", Inherited, true},
};

const TPublished<TBCDField> BCDFieldProperties{
    {"Currency", &TField::Currency, &TField::SetCurrency, false},
    {"MaxValue", &TField::MaxFloat, &TField::SetMaxFloat},
    {"MinValue", &TField::MinFloat, &TField::SetMinFloat},
    {"Precision", &TField::Precision, &TField::SetPrecision, 0},
    {"Size", &TField::Size, &TField::SetSize, 4},
    CalculatedLast,
    LookupLast,
};

const TPublished<TFMTBCDField> FMTBCDFieldProperties{
    {"Currency", &TField::Currency, &TField::SetCurrency, false},
    {"MaxValue", &TField::MaxFloat, &TField::SetMaxFloat},
    {"MinValue", &TField::MinFloat, &TField::SetMinFloat},
    {"Precision", &TField::Precision, &TField::SetPrecision, 15},
    {"Size", &TField::Size, &TField::SetSize, 8},
    CalculatedLast,
    LookupLast,
};

const TPublished<TBooleanField> BooleanFieldProperties{
    {"DisplayValues", &TField::DisplayValues, &TField::SetDisplayValues},
    CalculatedLast,
    LookupLast,
};

const TPublished<TDateTimeField> DateTimeFieldProperties{
    {"DisplayFormat", &TField::DisplayFormat, &TField::SetDisplayFormat},
    {"EditMask", &TField::EditMask, &TField::SetEditMask},
    CalculatedLast,
    LookupLast,
};

// The names follow the order of the enumerators, as above; BlobType needs this table to be written
// by name.
const TEnumType<TFieldType> FieldTypeType{
    "TFieldType", {"ftUnknown", "ftString", "ftInteger", "ftFloat", "ftBlob", "ftBoolean", "ftFMTBcd", "ftDate",
                   "ftTime", "ftDateTime", "ftWideString", "ftSmallint", "ftLargeint", "ftBCD", "ftCurrency", "ftMemo",
                   "ftAutoInc"}};

// BlobType has no default: the platform writes it always.
const TPublished<TBlobField> BlobFieldProperties{
    {"BlobType", &TField::BlobType, &TField::SetBlobType},
    {"Size", &TField::Size, &TField::SetSize, 0},
    CalculatedLast,
    LookupLast,
};

// The variable exists so that the registrations run during static initialization, after the tables
// above it. TField and TNumericField are not registered, so a form cannot name them; a new field
// class needs a line here.
const bool ClassesRegistered = [] {
    RegisterClass<TStringField>("TStringField");
    RegisterClass<TWideStringField>("TWideStringField");
    RegisterClass<TIntegerField>("TIntegerField");
    RegisterClass<TSmallintField>("TSmallintField");
    RegisterClass<TAutoIncField>("TAutoIncField");
    RegisterClass<TLargeintField>("TLargeintField");
    RegisterClass<TFloatField>("TFloatField");
    RegisterClass<TCurrencyField>("TCurrencyField");
    RegisterClass<TBCDField>("TBCDField");
    RegisterClass<TFMTBCDField>("TFMTBCDField");
    RegisterClass<TBooleanField>("TBooleanField");
    RegisterClass<TDateTimeField>("TDateTimeField");
    RegisterClass<TDateField>("TDateField");
    RegisterClass<TTimeField>("TTimeField");
    RegisterClass<TBlobField>("TBlobField");
    RegisterClass<TMemoField>("TMemoField");
    return true;
}();

}  // namespace
}  // namespace Vcl
