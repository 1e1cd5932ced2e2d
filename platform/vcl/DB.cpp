// Data access: datasets, data sources and links, and the SQLite table (the fields are in
// DB_Fields.cpp).
//
// Sections: helpers · TDBValue · TDataSet · TDataSource · TDataLink · TFieldDataLink ·
// TSQLiteTable · published properties.
#include "platform/vcl/DB.h"

#include "platform/vcl/TypInfo.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace Vcl {

// NothingWritten picks among these four. The first is for an update or delete whose WHERE no
// longer finds the row as it was read; the other three are for a statement that returned no row
// although nothing else explains it.
const char* const SRecordChanged = "Record changed or deleted by another user";
const char* const SRowNotUpdated = "The row was not updated (a trigger may have skipped it)";
const char* const SRowNotInserted = "The row was not inserted (a trigger may have skipped it)";
const char* const SRowNotDeleted = "The row was not deleted (a trigger may have skipped it)";

// ---- helpers ----
namespace {

[[noreturn]] void DatabaseError(const std::string& Msg) { throw EDatabaseError(Msg); }

}  // namespace

// Names go into the SQL text because a statement cannot bind them as parameters. An inner quote is
// doubled, so a"b becomes "a""b", and names with spaces or equal to keywords also work.
std::string QuoteIdentifier(const std::string& Name) {
    std::string R = "\"";
    for (char C : Name) {
        if (C == '"') R += '"';
        R += C;
    }
    return R + '"';
}

// A std::string can hold a NUL, but the path is handed to SQLite through c_str(), which ends at
// the first one: "a", NUL, "b" would open the file "a".
void CheckNoNul(const std::string& Value, const char* Property) {
    if (Value.find('\0') != std::string::npos)
        DatabaseError(std::string(Property) + " holds a NUL character, which would cut it short");
}

// ---- TDBValue ----
bool TDBValue::operator==(const TDBValue& O) const {
    // Values of different kinds are unequal even when they look the same: the integer 1 does not
    // equal the float 1.0. FindRow and DropPosted rely on this operator when they compare keys.
    if (Kind != O.Kind) return false;
    switch (Kind) {
        case vkNull: return true;
        case vkInteger: return Int == O.Int;
        // Comparing the bits makes a NaN equal to an identical NaN, which == would deny, and keeps
        // 0.0 apart from -0.0.
        case vkFloat: return std::bit_cast<uint64_t>(Float) == std::bit_cast<uint64_t>(O.Float);
        default: return Bytes == O.Bytes;
    }
}

// ---- TDataSet ----
TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// The sources' pointers are cleared directly, not through SetDataSet, which would erase from
// FDataSources while the loop walks it.
TDataSet::~TDataSet() {
    Destroying();
    // Implementations close in their own destructors; this lets go of the sources and frees the
    // persistent fields, as the platform does.
    for (TDataSource* S : FDataSources) S->FDataSet = nullptr;
    // When FOwnFields has entries, FFields is emptied before them, so the loop below finds nothing
    // left to delete. Otherwise FFields still holds the persistent fields, and the loop frees
    // those.
    if (!FOwnFields.empty()) FFields.clear();
    FOwnFields.clear();
    while (!FFields.empty()) {
        TField* F = FFields.back();
        FFields.pop_back();
        // The field is taken off the list and loses its dataset before it is deleted, so its
        // destructor does not reach back into a dataset that is itself going away.
        F->FDataSet = nullptr;
        delete F;
    }
}

void TDataSet::CheckActive() const {
    if (FState == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::SetActive(bool Value) {
    if (Value == Active()) return;
    if (Value)
        DoOpen();
    else
        DoClose();
}

// Opens into local variables and moves them into the members once the fields are bound. Until then
// the state stays dsInactive, so a failure leaves the dataset closed.
void TDataSet::DoOpen() {
    std::vector<TFieldDef> Defs;
    std::vector<TRow> Rows;
    FReadOnlyReason.clear();
    FShapeChange.clear();
    // This call stands outside the try block, so an implementation that fails here must release by
    // itself whatever it had opened, as TSQLiteTable does. The reason and shape are cleared before
    // it because it may set them anew.
    InternalOpen(Defs, Rows);
    FMoreBefore = FMoreAfter = false;
    FPostedKeys.clear();
    try {
        // A paged dataset gets its first rows here and learns whether more follow.
        if (Paged()) FMoreAfter = InternalFetch(fdFirst, Rows);
        CheckWidth(Rows, Defs.size());
        BindFields(Defs);
    } catch (...) {
        InternalClose();
        throw;
    }
    FRows = std::move(Rows);
    // FCurrent is an index into FRows, and -1 stands for no row. An empty dataset is at its
    // beginning and its end at once.
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    // The state must change before the layout event: a TDataLink ignores every event but
    // deUpdateState until it has become active.
    SetState(dsBrowse);
    DataEvent(deLayoutChange);
    Fire(FAfterOpen, this);
}

// An edit in progress is cancelled, not posted, so what was typed and not yet posted is lost on
// closing.
void TDataSet::DoClose() {
    if (FState == dsEdit || FState == dsInsert) Cancel();
    InternalClose();
    FRows.clear();
    FCurrent = -1;
    FEof = FBof = true;
    FMoreBefore = FMoreAfter = false;
    FPostedKeys.clear();
    FReadOnlyReason.clear();
    FShape.clear();
    FShapeChange.clear();
    // The links hear of the closing while the fields still exist. Going inactive makes a
    // TFieldDataLink drop its field pointer in UpdateField; freeing the fields first would leave
    // that pointer dangling.
    SetState(dsInactive);
    DataEvent(deLayoutChange);
    if (!FOwnFields.empty()) FFields.clear();
    FOwnFields.clear();
    // Persistent fields outlive the closing, so they lose their places in the row: -1 means bound
    // to no column and to no calculated slot.
    for (TField* F : FFields) F->FColumn = F->FCalcIndex = -1;
    FColumnNames.clear();
    FCalcFields.clear();
    FCalcValues.clear();
    Fire(FAfterClose, this);
}

// A real change of state also clears FModified, so an edit starts unmodified. CheckBrowseMode
// later reads that flag to choose between Post and Cancel.
void TDataSet::SetState(TDataSetState Value) {
    if (Value == FState) return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    // The calculated fields follow the row before the controls show it; what OnCalcFields
    // raises is raised after they have.
    const bool Changes = Event == deFieldChange || Event == deRecordChange || Event == deDataSetChange ||
                         Event == deDataSetScroll || Event == deLayoutChange;
    // Calculating sets fields, which raises events in turn. Skipping the work in dsCalcFields, and
    // for a change to a calculated field, keeps this from calling itself without end.
    const bool Recalc = Changes && !FCalcFields.empty() && FState != dsCalcFields &&
                        !(Event == deFieldChange && reinterpret_cast<TField*>(Info)->FCalcIndex >= 0);
    std::exception_ptr CalcError;
    if (Recalc) {
        try {
            CalculateFields();
        } catch (...) {
            CalcError = std::current_exception();
        }
    }
    // A copy: a handler may attach or detach a source.
    const std::vector<TDataSource*> Sources = FDataSources;
    for (TDataSource* S : Sources) S->DataEvent(Event, Info);
    // A change to one field may alter the calculated ones, and a TFieldDataLink ignores changes to
    // fields other than its own. So the calculated fields are announced one by one after the field
    // that changed.
    if (Recalc && Event == deFieldChange)
        for (TField* F : std::vector<TField*>(FCalcFields))
            for (TDataSource* S : Sources) S->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(F));
    if (CalcError) std::rethrow_exception(CalcError);
}

// Index must be a row of FRows, as it is not checked here. A pending edit is posted or cancelled
// before the position changes, and the callers settle FBof and FEof.
void TDataSet::MoveTo(int Index) {
    CheckBrowseMode();
    Fire(FBeforeScroll, this);
    FCurrent = Index;
    DataEvent(deDataSetScroll);
    Fire(FAfterScroll, this);
}

// A row posted here sits in FRows where it was inserted or edited, which may be far from its place
// in the table. When a later page reaches that place, the row would show twice. With rows 1 to 20
// read and a row of key 50 posted, the page that holds key 50 loses it here.
void TDataSet::DropPosted(std::vector<TRow>& Rows) const {
    if (FPostedKeys.empty()) return;
    std::erase_if(Rows, [&](const TRow& R) {
        return std::find(FPostedKeys.begin(), FPostedKeys.end(), R.Key) != FPostedKeys.end();
    });
}

// Appends to Rows and returns whether more rows remain in that direction. From marks the old end,
// so the width check covers just the rows this call added.
bool TDataSet::Fetch(TFetchDirection Direction, std::vector<TRow>& Rows) {
    const size_t From = Rows.size();
    const bool More = InternalFetch(Direction, Rows);
    CheckWidth(Rows, FColumnNames.size(), From);
    return More;
}

// Code such as SetFieldValue and Refresh indexes a row's values by column number without a range
// check, so a row of another width must not get into FRows.
void TDataSet::CheckWidth(const TRow& Row, size_t Width) {
    if (Row.Values.size() != Width)
        DatabaseError("A row the table gave does not match the dataset's fields: " + std::to_string(Width) +
                      " fields, " + std::to_string(Row.Values.size()) + " values");
}

void TDataSet::CheckWidth(const std::vector<TRow>& Rows, size_t Width, size_t From) {
    for (size_t I = From; I < Rows.size(); ++I) CheckWidth(Rows[I], Width);
}

// Replaces all rows held with the page at one end of the table. The fetch comes before any change,
// so when it fails the dataset keeps its rows and position. The posted keys can go, since the new
// rows include whatever was posted there.
void TDataSet::FetchEnd(TFetchDirection Direction) {
    std::vector<TRow> Rows;
    const bool More = Fetch(Direction, Rows);
    FPostedKeys.clear();
    Fire(FBeforeScroll, this);
    FRows = std::move(Rows);
    // After a jump to the end, unread rows can lie just before the page, and after a jump to the
    // start just behind it. If fdLast returns 20 rows and true, FMoreBefore is true, FMoreAfter is
    // false and FCurrent is 19.
    FMoreBefore = Direction == fdLast && More;
    FMoreAfter = Direction == fdFirst && More;
    FCurrent = FRows.empty() ? -1 : Direction == fdFirst ? 0 : int(FRows.size()) - 1;
    DataEvent(deDataSetChange);
    Fire(FAfterScroll, this);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    // Rows are read again only when the table's start is not in memory; otherwise the move stays
    // within FRows.
    if (FMoreBefore)
        FetchEnd(fdFirst);
    else if (!FRows.empty())
        MoveTo(0);
    FBof = true;
    FEof = FRows.empty();
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    if (FMoreAfter)
        FetchEnd(fdLast);
    else if (!FRows.empty())
        MoveTo(int(FRows.size()) - 1);
    FEof = true;
    FBof = FRows.empty();
}

// FEof is set by a step that finds no further row, not by arriving at the last one. With three
// rows and FCurrent 1, the first call moves to 2 and the second leaves FCurrent at 2 and sets
// FEof.
void TDataSet::Next() {
    CheckActive();
    CheckBrowseMode();
    // This is a loop because a page can come out empty once DropPosted has removed its rows, while
    // more pages still follow.
    while (FCurrent + 1 >= int(FRows.size()) && FMoreAfter) {
        std::vector<TRow> Rows;
        FMoreAfter = Fetch(fdNext, Rows);
        DropPosted(Rows);
        for (TRow& R : Rows) FRows.push_back(std::move(R));
    }
    if (FCurrent + 1 < int(FRows.size())) {
        MoveTo(FCurrent + 1);
        FBof = false;
    } else {
        FEof = true;
    }
}

void TDataSet::Prior() {
    CheckActive();
    CheckBrowseMode();
    // The mirror of the loop in Next. The rows go in front of FRows as they come, so a fetch with
    // fdPrior must deliver them in the dataset's own order, not reversed.
    while (FCurrent <= 0 && FMoreBefore) {
        std::vector<TRow> Rows;
        FMoreBefore = Fetch(fdPrior, Rows);
        DropPosted(Rows);
        // The current row moves down by the number of rows put before it. With FCurrent 0 and 20
        // new rows it becomes 20, and the step below then goes to 19.
        FCurrent += int(Rows.size());
        FRows.insert(FRows.begin(), std::make_move_iterator(Rows.begin()), std::make_move_iterator(Rows.end()));
    }
    if (FCurrent > 0) {
        MoveTo(FCurrent - 1);
        FEof = false;
    } else {
        FBof = true;
    }
}

// Counts from 1. It gives 0 for a new record or no row, and -1 when unread rows lie before those
// in memory, since the true number is then unknown.
int TDataSet::RecNo() const {
    if (FState == dsInsert || FCurrent < 0) return 0;
    if (FMoreBefore) return -1;
    return FCurrent + 1;
}

TField* TDataSet::Fields(int Index) const {
    if (Index < 0 || Index >= int(FFields.size())) DatabaseError("Field index out of range");
    return FFields[size_t(Index)];
}

// Ignores case and returns the first match, or null when there is none. FieldByName is the variant
// that throws.
TField* TDataSet::FindField(const std::string& FieldName) const {
    for (TField* F : FFields)
        if (SameText(F->FieldName(), FieldName)) return F;
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F) DatabaseError("Field '" + FieldName + "' not found");
    return F;
}

// Returns a reference into the edit buffer or into FRows, so it holds until that row is replaced
// or the rows move. With no current row it refers to a static null value, which outlives the call.
const TDBValue& TDataSet::FieldValue(int Index) const {
    static const TDBValue None;
    // OnCalcFields reads the row it interrupted.
    const TDataSetState S = FState == dsCalcFields ? FCalcFrom : FState;
    if (S != dsEdit && S != dsInsert && FCurrent < 0) return None;
    // While a record is edited or inserted its values come from FBuffer, so readers see what has
    // been typed; the stored row stays as it was until Post.
    const TValues& Row = S == dsEdit || S == dsInsert ? FBuffer.Values : FRows[size_t(FCurrent)].Values;
    if (Index < 0 || size_t(Index) >= Row.size()) DatabaseError("Field index out of range");
    return Row[size_t(Index)];
}

void TDataSet::SetFieldValue(TField* Field, TDBValue Value) {
    // Calculated values live apart from the row and can be set just while they are being
    // calculated. In that state the check below refuses ordinary fields, so OnCalcFields cannot
    // alter the record.
    if (Field->FCalcIndex >= 0) {
        if (FState != dsCalcFields) DatabaseError("Field '" + Field->DisplayName() + "' cannot be modified");
        FCalcValues.at(size_t(Field->FCalcIndex)) = std::move(Value);
        return;
    }
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    if (!Field->CanModify()) DatabaseError("Field '" + Field->DisplayName() + "' cannot be modified");
    auto& Slot = FBuffer.Values[size_t(Field->FColumn)];
    // The new value is put in place before OnValidate runs, so the handler reads it through the
    // field. If the handler throws, the old value returns and the column is not marked as changed.
    TDBValue Old = std::move(Slot);
    Slot = std::move(Value);
    if (Field->FOnValidate) {
        try {
            Field->FOnValidate(Field);
        } catch (...) {
            Slot = std::move(Old);
            throw;
        }
    }
    // The mark is set even when the new value equals the old. It decides which columns
    // InternalPost writes and which values Refresh leaves alone.
    FChanged[size_t(Field->FColumn)] = true;
    FModified = true;
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    if (Field->FOnChange) Field->FOnChange(Field);
}

void TDataSet::Edit() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    // With no row to edit, editing starts a new record instead.
    if (FRows.empty()) return Insert();
    CheckCanModify();
    // FBuffer takes the changes while FOriginal keeps the row as it was read; the WHERE clause of
    // the update is built from the latter.
    FBuffer = FRows[size_t(FCurrent)];
    FOriginal = FBuffer;
    FChanged.assign(FColumnNames.size(), false);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(FAfterEdit, this);
}

void TDataSet::Insert() {
    CheckActive();
    CheckBrowseMode();
    // The new row goes before the current one, or to place 0 when there is none.
    StartInsert(FCurrent < 0 ? 0 : FCurrent);
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    StartInsert(int(FRows.size()));
}

// FCurrent stays where it is until Post, so a Cancel returns to the same row with nothing to
// restore. The buffer starts with default values and no column marked, which lets the table's own
// defaults apply to whatever is not set.
void TDataSet::StartInsert(int At) {
    CheckCanModify();
    FInsertAt = At;
    FBuffer = TRow{{}, TValues(FColumnNames.size())};
    FOriginal = TRow{};
    FChanged.assign(FColumnNames.size(), false);
    SetState(dsInsert);
    DataEvent(deDataSetChange);
    Fire(FAfterInsert, this);
}

void TDataSet::CheckCanModify() const {
    if (!CanModify())
        DatabaseError("Cannot modify a read-only dataset" + (FReadOnlyReason.empty() ? "" : ": " + FReadOnlyReason));
}

// Asks the links to hand over what their controls hold but have not yet written to the fields; for
// a TFieldDataLink this ends in UpdateData.
void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    DataEvent(deUpdateRecord);
}

void TDataSet::Post() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    // The order matters: pending control text arrives first, then OnBeforePost sees the full
    // record and may still fill in values, and the required fields are checked last.
    UpdateRecord();
    Fire(FBeforePost, this);
    CheckRequiredFields();
    const bool Inserting = FState == dsInsert;
    const bool AnyChanged = std::find(FChanged.begin(), FChanged.end(), true) != FChanged.end();
    // The table is written first: when it refuses, the dataset stays in its edit mode with the
    // values as they were typed. An edit that changed nothing has nothing to write.
    TRow Stored = Inserting || AnyChanged ? InternalPost(FOriginal, FBuffer, FChanged, Inserting) : FBuffer;
    CheckWidth(Stored, FColumnNames.size());
    // An edit is remembered as well as an insert, because it may have changed the key and so the
    // row's place among pages not yet read.
    if (Paged() && !Stored.Key.empty()) FPostedKeys.push_back(Stored.Key);
    if (Inserting) {
        // The row returned by InternalPost is kept, not the buffer, as the table may have supplied
        // defaults or a key. After Append to two rows FInsertAt is 2, and the new row becomes
        // current at index 2.
        FRows.insert(FRows.begin() + FInsertAt, std::move(Stored));
        FCurrent = FInsertAt;
        FEof = FBof = false;
    } else {
        FRows[size_t(FCurrent)] = std::move(Stored);
    }
    FBuffer = FOriginal = TRow{};
    FChanged.clear();
    SetState(dsBrowse);
    DataEvent(Inserting ? deDataSetChange : deRecordChange);
    Fire(FAfterPost, this);
}

// Outside an edit this does nothing. Leaving an insert changes the set of rows shown, hence the
// wider event; leaving an edit changes one record.
void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    const bool Inserting = FState == dsInsert;
    FBuffer = FOriginal = TRow{};
    FChanged.clear();
    SetState(dsBrowse);
    DataEvent(Inserting ? deDataSetChange : deRecordChange);
    Fire(FAfterCancel, this);
}

void TDataSet::Delete() {
    CheckActive();
    // A record not yet posted exists just in the buffer, so deleting it means cancelling it.
    if (FState == dsInsert) return Cancel();
    if (FRows.empty()) DatabaseError("Cannot perform this operation on an empty dataset");
    CheckCanModify();
    if (FState == dsEdit) Cancel();
    Fire(FBeforeDelete, this);
    // The table comes first: if it refuses, the exception leaves the row in FRows.
    InternalDelete(FRows[size_t(FCurrent)]);
    // A later row may get the same key again. If the key stayed listed, DropPosted would hide that
    // row when its page is read.
    std::erase(FPostedKeys, FRows[size_t(FCurrent)].Key);
    FRows.erase(FRows.begin() + FCurrent);
    // The following row slides into the deleted one's index and becomes current. After deleting
    // the last of five rows, FCurrent goes from 4 to 3; after deleting the sole row it becomes -1.
    if (FCurrent >= int(FRows.size())) FCurrent = int(FRows.size()) - 1;
    // The last row read went, but rows not yet read remain.
    if (FRows.empty() && (FMoreBefore || FMoreAfter)) {
        FMoreAfter = Fetch(fdFirst, FRows);
        FMoreBefore = false;
        FPostedKeys.clear();
        FCurrent = FRows.empty() ? -1 : 0;
    }
    FEof = FBof = FRows.empty();
    DataEvent(deDataSetChange);
    Fire(FAfterDelete, this);
}

// Brings the dataset out of an edit before it moves or starts another. UpdateRecord must precede
// the test of FModified, because text still waiting in a control sets that flag as it reaches its
// field.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (FState != dsEdit && FState != dsInsert) return;
    UpdateRecord();
    if (FModified)
        Post();
    else
        Cancel();
}

// Returns the first index with this key, or -1. A row without a key cannot be recognized again, so
// an empty key matches nothing.
int TDataSet::FindRow(const std::vector<TRow>& Rows, const TValues& Key) const {
    if (Key.empty()) return -1;
    for (size_t I = 0; I < Rows.size(); ++I)
        if (Rows[I].Key == Key) return int(I);
    return -1;
}

void TDataSet::Refresh() {
    CheckActive();
    if (FState == dsInsert) DatabaseError("Post or cancel the new record before refreshing");
    std::vector<TRow> Rows;
    // The rows are read and checked before anything in the dataset changes, so a failed read
    // leaves the old rows and an edit in progress as they were.
    InternalRefresh(Rows);
    CheckWidth(Rows, FColumnNames.size());
    const TValues Key = FCurrent >= 0 ? FRows[size_t(FCurrent)].Key : TValues{};
    const int Found = FindRow(Rows, Key);
    if (FState == dsEdit) {
        if (Found < 0) DatabaseError("The record being edited was deleted by another user");
        // The next Post compares with what is stored now; what the user modified stays.
        FOriginal = Rows[size_t(Found)];
        // If the user typed in column 0 while another user changed column 1, the buffer keeps the
        // typed value and takes the new column 1. FOriginal holds both stored values, so the next
        // post no longer conflicts over them.
        FBuffer.Key = FOriginal.Key;
        for (size_t I = 0; I < FChanged.size(); ++I)
            if (!FChanged[I]) FBuffer.Values[I] = FOriginal.Values[I];
    }
    FRows = std::move(Rows);
    FPostedKeys.clear();
    // Another user may have added rows after the last one read.
    if (Paged()) FMoreAfter = true;
    // The same record is found again by key. If it is gone, the position stays near its old index:
    // 5 becomes 2 when three rows are left. The next line picks the first row if there was none
    // before.
    FCurrent = Found >= 0 ? Found : std::min(FCurrent, int(FRows.size()) - 1);
    if (FCurrent < 0 && !FRows.empty()) FCurrent = 0;
    FEof = FBof = FRows.empty();
    DataEvent(deDataSetChange);
}

// Records the columns as they are at opening, the measure for later calls to CheckShape.
void TDataSet::SetShape(std::string Table, TShape Value) {
    FShapeTable = std::move(Table);
    FShape = std::move(Value);
    FShapeChange.clear();
}

// Compares the present columns with those recorded at opening and throws a list of the
// differences. The text is kept, so later checks fail in the same way until the dataset is opened
// again.
void TDataSet::CheckShape(const TShape& Now) {
    if (!FShapeChange.empty()) DatabaseError(FShapeChange);
    std::string Changes;
    auto Say = [&](const std::string& Change) { Changes += (Changes.empty() ? "" : ", ") + Change; };
    auto Find = [](const TShape& In, const std::string& Name) {
        const auto It = std::find_if(In.begin(), In.end(), [&](const TColumnShape& C) { return C.Name == Name; });
        return It == In.end() ? nullptr : &*It;
    };
    if (Now.empty()) Say("the table is gone");
    for (const TColumnShape& Was : FShape) {
        // When the table is gone, comparing a column with itself adds nothing to the message. A
        // higher place shows a column dropped and added again: from a, b, c, dropping and adding b
        // leaves b at 2 instead of 1. Dropping a just moves b and c to lower places, which is not
        // reported for them.
        const TColumnShape* Is = Now.empty() ? &Was : Find(Now, Was.Name);
        if (!Is)
            Say("column '" + Was.Name + "' is gone");
        else if (Is->Type != Was.Type)
            Say("column '" + Was.Name + "' changed type from " + Was.Type + " to " + Is->Type);
        else if (Is->Place > Was.Place)
            Say("column '" + Was.Name + "' was dropped and added again");
    }
    for (const TColumnShape& Is : Now)
        if (!Find(FShape, Is.Name)) Say("column '" + Is.Name + "' was added");
    if (Changes.empty()) return;
    FShapeChange = "Table '" + FShapeTable + "' changed since it was opened: " + Changes +
                   ". Close and open the dataset again";
    DatabaseError(FShapeChange);
}

// Throws on every path. StillMatches tells whether the row could still be found by the WHERE
// clause after the statement had returned nothing; for an insert it has no meaning.
void TDataSet::NothingWritten(TWriteKind Kind, bool StillMatches) {
    if (!StillMatches && Kind != wkInsert) DatabaseError(SRecordChanged);
    DatabaseError(Kind == wkInsert ? SRowNotInserted : Kind == wkUpdate ? SRowNotUpdated : SRowNotDeleted);
}

// ---- TDataSource ----
TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    Destroying();
    // With the dataset gone first, the links turn inactive while they still have this source.
    SetDataSet(nullptr);
    // A copy, because SetDataSource erases the link from FLinks during the loop.
    const std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* L : Links) L->SetDataSource(nullptr);
}

// Keeps both sides in step: the dataset lists its sources, and the free notification lets this
// source drop its pointer when the dataset is destroyed.
void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        std::erase(FDataSet->FDataSources, this);
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->FDataSources.push_back(this);
        FDataSet->FreeNotification(this);
    }
    DataEvent(deUpdateState, 0);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// A disabled source reports dsInactive, so to its links it looks the same as one with a closed
// dataset.
TDataSetState TDataSource::State() const { return FEnabled && FDataSet ? FDataSet->State() : dsInactive; }

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    DataEvent(deUpdateState, 0);
}

void TDataSource::Edit() {
    // A state of dsBrowse implies that FDataSet is set, so it needs no null check here.
    if (FAutoEdit && State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    // State changes are handled before the test of FEnabled, since disabling is itself a change
    // the links must hear of. FState holds the last state announced, which stops repeated notices.
    if (Event == deUpdateState) {
        const TDataSetState S = State();
        if (S == FState) return;
        FState = S;
        NotifyLinks(deUpdateState, 0);
        if (FOnStateChange) FOnStateChange(this);
        return;
    }
    if (!FEnabled) return;
    NotifyLinks(Event, Info);
    if (FOnDataChange && (Event == deFieldChange || Event == deRecordChange || Event == deDataSetChange ||
                          Event == deDataSetScroll || Event == deLayoutChange))
        FOnDataChange(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
}

// A link's handler may detach or destroy other links. The loop walks a copy, and looks each
// pointer up in the live list before using it.
void TDataSource::NotifyLinks(TDataEvent Event, intptr_t Info) {
    const std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* L : Links)
        if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->DataEvent(Event, Info);
}

// ---- TDataLink ----
TDataLink::~TDataLink() {
    // No UpdateState here: the derived parts are already destroyed, so their handlers could no
    // longer be reached.
    if (FDataSource) std::erase(FDataSource->FLinks, this);
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource) std::erase(FDataSource->FLinks, this);
    FDataSource = Value;
    if (FDataSource) FDataSource->FLinks.push_back(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    UpdateState();
}

// FEditing changes through the chain this call sets off: the source calls the dataset's Edit,
// whose SetState sends deUpdateState back to this link, where UpdateState sets the flag. The
// return value therefore tells whether editing really began.
bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // Marks the update as running, so a deUpdateRecord that arrives while UpdateData works does
    // not start it a second time. The flag is cleared on an exception too, or later updates would
    // be skipped.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::SetEditing(bool Value) {
    if (Value == FEditing) return;
    FEditing = Value;
    EditingChanged();
}

// ActiveChanged comes before the editing state, so a TFieldDataLink has found its field by the
// time EditingChanged runs. A read-only link does not count as editing even when the dataset is.
void TDataLink::UpdateState() {
    const TDataSetState S = FDataSource ? FDataSource->State() : dsInactive;
    const bool NowActive = S != dsInactive;
    if (NowActive != FActive) {
        FActive = NowActive;
        ActiveChanged();
    }
    SetEditing((S == dsEdit || S == dsInsert) && !FReadOnly);
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) return UpdateState();
    // Data events reach the virtual methods just while the link is active, so those can count on
    // an open dataset behind an enabled source.
    if (!FActive) return;
    switch (Event) {
        case deFieldChange: RecordChanged(reinterpret_cast<TField*>(Info)); break;
        case deRecordChange: RecordChanged(nullptr); break;
        case deDataSetChange: DataSetChanged(); break;
        case deDataSetScroll: DataSetScrolled(); break;
        case deLayoutChange: LayoutChanged(); break;
        case deUpdateRecord:
            if (!FUpdating) UpdateRecord();
            break;
        case deCheckBrowseMode: CheckBrowseMode(); break;
        case deFocusControl: FocusControl(reinterpret_cast<TField*>(Info)); break;
        default: break;
    }
}

// ---- TFieldDataLink ----
void TFieldDataLink::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    UpdateField();
}

// Looks the field up again by name. An inactive link, an empty name or an unknown one gives null
// without an error. A different field also calls EditingChanged, since whether the control may
// modify depends on the field.
void TFieldDataLink::UpdateField() {
    TField* F = Active() && !FFieldName.empty() ? DataSet()->FindField(FFieldName) : nullptr;
    if (F != FField) {
        FField = F;
        EditingChanged();
    }
    RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

// Editing() follows the dataset's state, so it can be true while this particular field cannot be
// modified; both must hold.
bool TFieldDataLink::Edit() {
    if (CanModify()) TDataLink::Edit();
    return Editing() && CanModify();
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    if (FOnActiveChange) FOnActiveChange(Sender());
}

void TFieldDataLink::EditingChanged() {
    if (FOnEditingChange) FOnEditingChange(Sender());
}

// A null Field stands for the whole record and concerns every field link. FModified is cleared
// after the handler, so loading a control with the stored value does not count as a pending
// change.
void TFieldDataLink::RecordChanged(TField* Field) {
    if (Field && Field != FField) return;
    if (FOnDataChange) FOnDataChange(Sender());
    FModified = false;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::FocusControl(TField* Field) {
    if (Field && Field == FField && FOnFocusControl) FOnFocusControl(Sender());
}

// Hands the control's value to the field if it was modified. When the handler throws, the flag
// stays set, so the value is still pending at the next attempt.
void TFieldDataLink::UpdateData() {
    if (!FModified) return;
    if (FField && FOnUpdateData) FOnUpdateData(Sender());
    FModified = false;
}

// ---- TSQLiteTable ----
namespace {

// Finalizes a statement on every path out.
struct TStmt {
    // Finalizing a null statement does nothing, so a failed prepare needs no special case. A
    // statement must end before its connection: sqlite3_close refuses to close while one is left.
    sqlite3_stmt* S = nullptr;
    ~TStmt() { sqlite3_finalize(S); }
};

// The column affinities' order of precedence: INT, then text, then blob, then real/numeric.
TFieldType TypeOfDeclared(const char* Decl, int32_t& Size) {
    Size = 0;
    const std::string T = UpperCase(Decl ? Decl : "");
    if (T.find("INT") != std::string::npos) return ftInteger;
    const bool Text = T.find("CHAR") != std::string::npos || T.find("CLOB") != std::string::npos ||
                      T.find("TEXT") != std::string::npos;
    if (!Text && T.find("BLOB") != std::string::npos) return ftBlob;
    if (!Text)
        for (const char* F : {"REAL", "FLOA", "DOUB", "NUM", "DEC"})
            if (T.find(F) != std::string::npos) return ftFloat;
    const size_t Open = T.find('(');
    if (Open != std::string::npos) Size = int32_t(std::clamp(std::atol(T.c_str() + Open + 1), 0L, 0x7FFFFFFFL));
    return ftString;
}

// Whether this process may write the file and create a journal beside it. A file or folder
// with no write permission bit counts as read-only even for a user the system would let write.
bool CanWrite(const std::string& Path) {
    struct stat S {};
    if (::stat(Path.c_str(), &S) != 0) return true;  // SQLite says what is wrong with it
    if (!(S.st_mode & 0222) || ::access(Path.c_str(), W_OK) != 0) return false;
    // The folder matters because SQLite creates its journal there. A bare file name has no parent
    // path, so the current folder is tested.
    std::string Dir = std::filesystem::path(Path).parent_path().string();
    if (Dir.empty()) Dir = ".";
    if (::stat(Dir.c_str(), &S) != 0) return true;
    return (S.st_mode & 0222) && ::access(Dir.c_str(), W_OK) == 0;
}

// Prepares Sql with Params bound; false on an error, which the connection then holds.
bool Prepare(sqlite3* Db, TStmt& St, const std::string& Sql, const std::vector<const TDBValue*>& Params);

// What a post writes: SQLite binds a NaN as NULL, which would lose it without a word.
const TDBValue* Storable(const TDBValue& V, const std::string& Field) {
    if (V.Kind == TDBValue::vkFloat && std::isnan(V.Float))
        DatabaseError("Cannot post: field '" + Field + "' holds NaN, which SQLite would store as NULL");
    return &V;
}

int BindValue(sqlite3_stmt* St, int I, const TDBValue& V) {
    switch (V.Kind) {
        case TDBValue::vkNull: return sqlite3_bind_null(St, I);
        case TDBValue::vkInteger: return sqlite3_bind_int64(St, I, V.Int);
        case TDBValue::vkFloat: return sqlite3_bind_double(St, I, V.Float);
        case TDBValue::vkText:
            return sqlite3_bind_text64(St, I, V.Bytes.data(), V.Bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        case TDBValue::vkBlob: return sqlite3_bind_blob64(St, I, V.Bytes.data(), V.Bytes.size(), SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

// Goes by the type of the stored value, not of the column: SQLite lets an INTEGER column hold
// text, and that comes back as text.
TDBValue ColumnValue(sqlite3_stmt* St, int I) {
    switch (sqlite3_column_type(St, I)) {
        case SQLITE_INTEGER: return TDBValue::Integer(sqlite3_column_int64(St, I));
        case SQLITE_FLOAT: return TDBValue::Real(sqlite3_column_double(St, I));
        case SQLITE_TEXT: {
            // The text is fetched before its length, so that the byte count refers to the UTF-8
            // form.
            const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(St, I));
            return TDBValue::Text(std::string(P ? P : "", size_t(sqlite3_column_bytes(St, I))));
        }
        case SQLITE_BLOB: {
            const auto* P = static_cast<const char*>(sqlite3_column_blob(St, I));
            const size_t N = size_t(sqlite3_column_bytes(St, I));
            // SQLite returns a null pointer for a blob of zero length, which is still a blob and
            // not a NULL.
            return TDBValue::Blob(P ? std::string(P, N) : std::string());
        }
        default: return TDBValue{};
    }
}

bool Prepare(sqlite3* Db, TStmt& St, const std::string& Sql, const std::vector<const TDBValue*>& Params) {
    if (sqlite3_prepare_v2(Db, Sql.data(), int(Sql.size()), &St.S, nullptr) != SQLITE_OK) return false;
    for (size_t I = 0; I < Params.size(); ++I)
        if (BindValue(St.S, int(I) + 1, *Params[I]) != SQLITE_OK) return false;
    return true;
}

}  // namespace

struct TSQLiteTable::TColumn {
    std::string Name, Type;
    bool NotNull;
    // Pk is the column's place in the primary key, counted from 1, or 0 outside it. Hidden is 0
    // for an ordinary column, 1 for a virtual table's hidden one, and 2 or 3 for generated ones.
    int Pk, Hidden;
    int64_t Cid;
};

TSQLiteTable::TSQLiteTable(TComponent* AOwner) : TDataSet(AOwner) {}

// The base destructor can no longer reach InternalClose of this class. An exception must not leave
// a destructor, so errors are dropped, and the connection is closed below if it is still open.
TSQLiteTable::~TSQLiteTable() {
    // While our part still exists: closing calls back into it.
    try {
        Close();
    } catch (...) {
    }
    if (FDb) sqlite3_close(FDb);
    FDb = nullptr;
}

void TSQLiteTable::SetDatabaseName(const std::string& Value) {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
    FDatabaseName = Value;
}

void TSQLiteTable::SetTableName(const std::string& Value) {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
    FTableName = Value;
}

// SQLite's message describes the latest failed call on the connection, so this must run before
// another call replaces it.
void TSQLiteTable::Fail(const std::string& Context) const {
    throw EDatabaseError(Context + ": " + (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
}

void TSQLiteTable::Exec(const char* Sql, const std::string& Context) {
    if (sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(Context);
}

// Every column, in the table's order, with those a SELECT * leaves out (a virtual table's hidden
// ones); none when there is no such table.
std::vector<TSQLiteTable::TColumn> TSQLiteTable::ReadColumns() const {
    std::vector<TColumn> Cols;
    TStmt St;
    const char* Sql = "SELECT name, type, \"notnull\", pk, hidden, cid FROM pragma_table_xinfo(?1)";
    if (sqlite3_prepare_v2(FDb, Sql, -1, &St.S, nullptr) != SQLITE_OK ||
        sqlite3_bind_text(St.S, 1, FTableName.data(), int(FTableName.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail("Cannot read the columns of table '" + FTableName + "'");
    int Rc;
    while ((Rc = sqlite3_step(St.S)) == SQLITE_ROW)
        Cols.push_back({reinterpret_cast<const char*>(sqlite3_column_text(St.S, 0)),
                        UpperCase(reinterpret_cast<const char*>(sqlite3_column_text(St.S, 1))),
                        sqlite3_column_int(St.S, 2) != 0, sqlite3_column_int(St.S, 3), sqlite3_column_int(St.S, 4),
                        sqlite3_column_int64(St.S, 5)});
    if (Rc != SQLITE_DONE) Fail("Cannot read the columns of table '" + FTableName + "'");
    return Cols;
}

TDataSet::TShape TSQLiteTable::ShapeOf(const std::vector<TColumn>& Cols) {
    TShape Shape;
    for (const TColumn& C : Cols)
        if (C.Hidden != 1) Shape.push_back({C.Name, C.Type, C.Cid});
    return Shape;
}

int64_t TSQLiteTable::SchemaVersion() const {
    TStmt St;
    if (sqlite3_prepare_v2(FDb, "PRAGMA schema_version", -1, &St.S, nullptr) != SQLITE_OK ||
        sqlite3_step(St.S) != SQLITE_ROW)
        Fail("Cannot read the schema of '" + FDatabaseName + "'");
    return sqlite3_column_int64(St.S, 0);
}

// SQLite changes this version with every change of the schema, even one to another table, so the
// columns are compared just when it differs. The new version is stored after the check passes.
// Callers hold a transaction, so the columns cannot change between this check and their own
// statement.
void TSQLiteTable::CheckColumns() {
    const int64_t Version = SchemaVersion();
    if (Version == FSchemaVersion) return;
    CheckShape(ShapeOf(ReadColumns()));
    FSchemaVersion = Version;
}

// Chooses what identifies a row and returns why the table cannot be changed ("" when it can).
std::string TSQLiteTable::FindKey(const std::vector<TColumn>& Cols) {
    FKeyExprs.clear();
    std::string Kind = "table";
    bool WithoutRowId = false;
    {
        TStmt St;
        // NOCASE because SQLite ignores case in table names.
        const char* Sql = "SELECT type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE";
        if (sqlite3_prepare_v2(FDb, Sql, -1, &St.S, nullptr) != SQLITE_OK ||
            sqlite3_bind_text(St.S, 1, FTableName.data(), int(FTableName.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            Fail("Cannot open table '" + FTableName + "'");
        if (sqlite3_step(St.S) == SQLITE_ROW) {
            Kind = reinterpret_cast<const char*>(sqlite3_column_text(St.S, 0));
            WithoutRowId = sqlite3_column_int(St.S, 1) != 0;
        }
    }
    for (const TColumn& C : Cols)
        if (C.Hidden == 2 || C.Hidden == 3) FGenerated.push_back(C.Name);
    if (Kind == "view") return "'" + FTableName + "' is a view";

    std::vector<const TColumn*> Pk;
    for (const TColumn& C : Cols)
        if (C.Pk > 0) Pk.push_back(&C);
    // The key's own order can differ from the order of the columns: PRIMARY KEY (b, a) yields b
    // first.
    std::sort(Pk.begin(), Pk.end(), [](const TColumn* A, const TColumn* B) { return A->Pk < B->Pk; });
    const bool HasRowId = !WithoutRowId;
    auto UsePk = [&] {
        for (const TColumn* C : Pk) FKeyExprs.push_back(QuoteIdentifier(C->Name));
    };
    // An INTEGER PRIMARY KEY is the rowid itself; another declared key serves when it cannot
    // hold NULLs (SQLite lets a rowid table's key columns be NULL).
    const bool PkNotNull = std::all_of(Pk.begin(), Pk.end(), [](const TColumn* C) { return C->NotNull; });
    if (!Pk.empty() && ((HasRowId && Pk.size() == 1 && Pk[0]->Type == "INTEGER") || WithoutRowId || PkNotNull)) {
        UsePk();
        return {};
    }
    // SQLite has three names for the rowid, but a column of the same name takes precedence. A
    // table with a column called rowid is therefore addressed through _rowid_.
    if (HasRowId)
        for (const char* Alias : {"rowid", "_rowid_", "oid"})
            if (std::none_of(Cols.begin(), Cols.end(), [&](const TColumn& C) { return SameText(C.Name, Alias); })) {
                FKeyExprs.push_back(Alias);
                return {};
            }
    if (!Pk.empty()) {
        UsePk();
        return {};
    }
    return "table '" + FTableName + "' has no primary key and its columns hide its rowid";
}

void TSQLiteTable::InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& Rows) {
    if (FDatabaseName.empty()) DatabaseError("Missing DatabaseName property");
    if (FTableName.empty()) DatabaseError("Missing TableName property");
    CheckNoNul(FDatabaseName, "DatabaseName");
    CheckNoNul(FTableName, "TableName");
    // A file: URI is not a plain path that CanWrite could examine, so it is opened for writing and
    // SQLite's answer is used below. Neither mode has the create flag, so a missing file is an
    // error and not a new database.
    const bool Uri = FDatabaseName.rfind("file:", 0) == 0;
    const bool Writable = Uri || CanWrite(FDatabaseName);
    const int Flags = (Writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | (Uri ? SQLITE_OPEN_URI : 0);
    if (sqlite3_open_v2(FDatabaseName.c_str(), &FDb, Flags, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It holds the message and must
        // be closed, so the text is copied first.
        const std::string Msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        sqlite3_close(FDb);
        FDb = nullptr;
        DatabaseError("Cannot open database '" + FDatabaseName + "': " + Msg);
    }
    try {
        // A lock held by another connection is waited for up to 5000 milliseconds before a
        // statement fails.
        sqlite3_busy_timeout(FDb, 5000);
        FGenerated.clear();
        // The schema first: a change between reading the columns and the version is seen later.
        FSchemaVersion = SchemaVersion();
        const std::vector<TColumn> Cols = ReadColumns();
        if (Cols.empty()) DatabaseError("Cannot open table '" + FTableName + "': no such table: " + FTableName);
        std::string Reason = FindKey(Cols);
        // SQLite may fall back to reading when asked for writing, so the open connection is asked
        // as well.
        if (Reason.empty() && (!Writable || sqlite3_db_readonly(FDb, "main") == 1))
            Reason = "the database file cannot be written";
        SetReadOnlyReason(Reason);
        TShape Shape = ShapeOf(Cols);
        FColumns.clear();
        for (const TColumnShape& C : Shape) FColumns += (FColumns.empty() ? "" : ", ") + QuoteIdentifier(C.Name);
        std::string Keys;
        for (const std::string& K : FKeyExprs) Keys += K + ", ";
        // The key expressions precede the columns, as in SELECT rowid, "a", "b" FROM "t". ReadRow
        // splits the result by the number of keys, so this order must stay.
        FSelect = "SELECT " + Keys + FColumns + " FROM " + QuoteIdentifier(FTableName);
        SetShape(FTableName, std::move(Shape));
        TStmt St;
        // This statement is not stepped; it serves to read the names and declared types of the
        // columns. ReadRows prepares its own.
        if (!Prepare(FDb, St, FSelect, {})) Fail("Cannot open table '" + FTableName + "'");
        const int K = int(FKeyExprs.size());
        for (int I = K; I < sqlite3_column_count(St.S); ++I) {
            int32_t Size;
            const TFieldType T = TypeOfDeclared(sqlite3_column_decltype(St.S, I), Size);
            const std::string Name = sqlite3_column_name(St.S, I);
            const bool Generated = std::find(FGenerated.begin(), FGenerated.end(), Name) != FGenerated.end();
            Defs.push_back({Name, T, Size, Generated});
        }
        ReadRows(Rows);
    } catch (...) {
        // Unwinding has finalized the local statements by now, so the connection can close.
        sqlite3_close(FDb);
        FDb = nullptr;
        throw;
    }
}

// With one key expression and the result 7, x, y, the key is (7) and the values are (x, y). The
// RETURNING clauses put the keys first too, so the same split serves them.
TSQLiteTable::TRow TSQLiteTable::ReadRow(sqlite3_stmt* St) const {
    const int K = int(FKeyExprs.size()), N = sqlite3_column_count(St);
    TRow R;
    for (int I = 0; I < N; ++I) (I < K ? R.Key : R.Values).push_back(ColumnValue(St, I));
    return R;
}

void TSQLiteTable::ReadRows(std::vector<TRow>& Rows) {
    TStmt St;
    if (!Prepare(FDb, St, FSelect, {})) Fail("Cannot read table '" + FTableName + "'");
    int Rc;
    while ((Rc = sqlite3_step(St.S)) == SQLITE_ROW) Rows.push_back(ReadRow(St.S));
    if (Rc != SQLITE_DONE) Fail("Cannot read table '" + FTableName + "'");
}

void TSQLiteTable::InternalClose() {
    if (FDb) sqlite3_close(FDb);
    FDb = nullptr;
    FKeyExprs.clear();
    FGenerated.clear();
    FColumns.clear();
}

void TSQLiteTable::InternalRefresh(std::vector<TRow>& Rows) {
    // One read transaction: the rows are those of the columns compared.
    Exec("BEGIN", "Cannot read table '" + FTableName + "'");
    try {
        CheckColumns();
        ReadRows(Rows);
        Exec("COMMIT", "Cannot read table '" + FTableName + "'");
    } catch (...) {
        // The result of the rollback is ignored, so that the error that led here is the one
        // reported.
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string TSQLiteTable::KeyCondition(const TRow& Row, std::vector<const TDBValue*>& Params) const {
    if (FKeyExprs.empty() || Row.Key.size() != FKeyExprs.size()) DatabaseError("The record has no key");
    std::string Where;
    for (size_t I = 0; I < FKeyExprs.size(); ++I) {
        // IS matches a NULL key value, which = would not. A key of two columns gives "a" IS ? AND
        // "b" IS ?. Params takes addresses inside Row, so Row must outlive the binding.
        Where += (I ? " AND " : "") + FKeyExprs[I] + " IS ?";
        Params.push_back(&Row.Key[I]);
    }
    return Where;
}

// Runs one insert, update or delete in its own transaction and returns the single row its
// RETURNING clause gave. Sql must have such a clause, because the rows it returns are how the
// effect is counted. Any failure rolls the whole change back.
std::vector<TSQLiteTable::TRow> TSQLiteTable::Write(const std::string& Sql,
                                                    const std::vector<const TDBValue*>& Params,
                                                    const std::string& Context, TWriteKind Kind,
                                                    const std::string& Where,
                                                    const std::vector<const TDBValue*>& WhereParams) {
    Exec("BEGIN IMMEDIATE", Context);
    std::vector<TRow> Rows;
    try {
        // Under the write lock: no other connection changes the columns until the commit.
        CheckColumns();
        {
            // The inner block finalizes the statement before the commit.
            TStmt St;
            if (!Prepare(FDb, St, Sql, Params)) Fail(Context);
            int Rc;
            while ((Rc = sqlite3_step(St.S)) == SQLITE_ROW) Rows.push_back(ReadRow(St.S));
            if (Rc != SQLITE_DONE) Fail(Context);
        }
        // Exactly one row, or nothing is kept.
        if (Rows.empty()) {
            bool Matches = false;
            if (Kind != wkInsert) {
                TStmt St;
                // Repeats the WHERE clause as a query to find the cause. A row that is still there
                // was skipped by the table itself; a missing one was changed or deleted since it
                // was read.
                if (!Prepare(FDb, St, "SELECT 1 FROM " + QuoteIdentifier(FTableName) + " WHERE " + Where, WhereParams))
                    Fail(Context);
                const int Rc = sqlite3_step(St.S);
                if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) Fail(Context);
                Matches = Rc == SQLITE_ROW;
            }
            NothingWritten(Kind, Matches);
        }
        // Possible when the key does not identify a single row, as with a primary key whose
        // columns hold NULLs.
        if (Rows.size() > 1) DatabaseError(Context + ": more than one row has this record's key");
        Exec("COMMIT", Context);
    } catch (...) {
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return Rows;
}

// Builds the statement from the marked columns and returns the row as RETURNING gives it, with
// defaults, generated values and a new key. For an update at least one column must be marked, or
// the SET list would be empty; Post skips the call otherwise.
TSQLiteTable::TRow TSQLiteTable::InternalPost(const TRow& Original, const TRow& Row, const std::vector<bool>& Changed,
                                              bool Inserting) {
    std::string Keys;
    for (const std::string& K : FKeyExprs) Keys += K + ", ";
    const std::string Returning = " RETURNING " + Keys + FColumns;
    const std::string Table = QuoteIdentifier(FTableName);
    const int N = ColumnCount();
    std::vector<const TDBValue*> Params;
    if (Inserting) {
        // Only what was set: the others take the table's defaults.
        std::string Cols, Marks;
        for (int I = 0; I < N; ++I) {
            if (!Changed[size_t(I)]) continue;
            Cols += (Cols.empty() ? "" : ", ") + QuoteIdentifier(ColumnName(I));
            Marks += Marks.empty() ? "?" : ", ?";
            Params.push_back(Storable(Row.Values[size_t(I)], ColumnName(I)));
        }
        // With b alone set in a table of a and b, this gives INSERT INTO "t" ("b") VALUES (?).
        // With nothing set it becomes DEFAULT VALUES, as an empty column list is not valid SQL.
        const std::string Sql =
            "INSERT INTO " + Table + (Cols.empty() ? " DEFAULT VALUES" : " (" + Cols + ") VALUES (" + Marks + ")");
        return Write(Sql + Returning, Params, "Cannot post", wkInsert).front();
    }
    std::string Set;
    for (int I = 0; I < N; ++I) {
        if (!Changed[size_t(I)]) continue;
        Set += (Set.empty() ? "" : ", ") + QuoteIdentifier(ColumnName(I)) + " = ?";
        Params.push_back(Storable(Row.Values[size_t(I)], ColumnName(I)));
    }
    std::vector<const TDBValue*> WhereParams;
    // The condition uses the values as they were read, so a change by another user makes it match
    // nothing. upWhereChanged compares the key and the columns being written, upWhereAll compares
    // all columns, and upWhereKeyOnly just the key.
    const std::string Where = Condition(Original, UpdateMode() == upWhereChanged ? &Changed : nullptr,
                                        UpdateMode() == upWhereAll, WhereParams);
    // The parameters are bound by position, and the marks of SET come before those of WHERE.
    Params.insert(Params.end(), WhereParams.begin(), WhereParams.end());
    return Write("UPDATE " + Table + " SET " + Set + " WHERE " + Where + Returning, Params, "Cannot post", wkUpdate,
                 Where, WhereParams)
        .front();
}

std::string TSQLiteTable::Condition(const TRow& Original, const std::vector<bool>* Changed, bool AllColumns,
                                    std::vector<const TDBValue*>& Params) const {
    std::string Where = KeyCondition(Original, Params);
    for (int I = 0; I < ColumnCount(); ++I) {
        // With neither AllColumns nor a Changed list, the key alone decides. A column that was
        // NULL when read still matches, thanks to IS.
        if (!AllColumns && !(Changed && (*Changed)[size_t(I)])) continue;
        Where += " AND " + QuoteIdentifier(ColumnName(I)) + " IS ?";
        Params.push_back(&Original.Values[size_t(I)]);
    }
    return Where;
}

void TSQLiteTable::InternalDelete(const TRow& Row) {
    std::vector<const TDBValue*> Params;
    // A delete has no changed columns, so upWhereChanged acts here like upWhereKeyOnly.
    const std::string Where = Condition(Row, nullptr, UpdateMode() == upWhereAll, Params);
    std::string Keys;
    // The keys are returned just so that Write can count the deleted rows; the values of those
    // rows stay empty.
    for (const std::string& K : FKeyExprs) Keys += (Keys.empty() ? "" : ", ") + K;
    Write("DELETE FROM " + QuoteIdentifier(FTableName) + " WHERE " + Where + " RETURNING " + Keys, Params,
          "Cannot delete", wkDelete, Where, Params);
}

// ---- published properties ----
namespace {

const TPublished<TDataSource> DataSourceProperties{
    {"AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit, true},
    {"DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet},
    {"Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled, true},
};

const TEnumType<TUpdateMode> UpdateModeType{"TUpdateMode", {"upWhereAll", "upWhereChanged", "upWhereKeyOnly"}};

const TPublished<TSQLiteTable> SQLiteTableProperties{
    {"DatabaseName", &TSQLiteTable::DatabaseName, &TSQLiteTable::SetDatabaseName},
    {"ReadOnly", &TSQLiteTable::ReadOnly, &TSQLiteTable::SetReadOnly, false},
    {"TableName", &TSQLiteTable::TableName, &TSQLiteTable::SetTableName},
    {"UpdateMode", &TSQLiteTable::UpdateMode, &TSQLiteTable::SetUpdateMode, upWhereChanged},
    {"OnCalcFields", &TSQLiteTable::OnCalcFields, &TSQLiteTable::SetOnCalcFields, EventType("TDataSetNotifyEvent")},
};

// The lambda runs while the program's statics are initialized, which makes both classes known by
// name without an explicit call. The constant exists to trigger it.
const bool ClassesRegistered = [] {
    RegisterClass<TDataSource>("TDataSource");
    RegisterClass<TSQLiteTable>("TSQLiteTable");
    return true;
}();

}  // namespace
}  // namespace Vcl
