// Data access: fields, datasets, data sources and links, and the SQLite table.
//
// Sections: helpers · TField · TDataSet · TDataSource · TDataLink · TFieldDataLink · TSQLiteTable ·
// published properties.
#include "platform/vcl/DB.h"

#include "platform/vcl/TypInfo.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Vcl {

// ---- helpers ----
namespace {

[[noreturn]] void DatabaseError(const std::string& Msg) { throw EDatabaseError(Msg); }

bool ParseInteger(const std::string& S, int64_t& V) {
    if (S.empty()) return false;
    errno = 0;
    char* End = nullptr;
    const long long R = std::strtoll(S.c_str(), &End, 10);
    if (errno || *End) return false;
    V = R;
    return true;
}

bool ParseFloat(const std::string& S, double& V) {
    if (S.empty()) return false;
    errno = 0;
    char* End = nullptr;
    const double R = std::strtod(S.c_str(), &End);
    if (errno || *End) return false;
    V = R;
    return true;
}

// Round-trips every double exactly.
std::string FloatToText(double V, int Digits = 17) {
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%.*g", Digits, V);
    return Buf;
}

}  // namespace

std::string QuoteIdentifier(const std::string& Name) {
    std::string R = "\"";
    for (char C : Name) {
        if (C == '"') R += '"';
        R += C;
    }
    return R + '"';
}

// ---- TField ----
TField::TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int32_t ASize, int AIndex)
    : TComponent(nullptr),
      FDataSet(ADataSet),
      FFieldName(std::move(AFieldName)),
      FDataType(ADataType),
      FSize(ASize),
      FIndex(AIndex) {}

bool TField::CanModify() const { return !FReadOnly && FDataSet && FDataSet->CanModify(); }

bool TField::IsNull() const { return !FDataSet->FieldValue(FIndex).has_value(); }

void TField::Clear() { SetValue(std::nullopt); }

std::string TField::AsString() const { return FDataSet->FieldValue(FIndex).value_or(std::string()); }

void TField::SetAsString(const std::string& Value) {
    if (FDataType == ftInteger || FDataType == ftFloat) {
        // An empty text clears a number, as the platform's numeric fields do.
        if (Value.empty()) return SetValue(std::nullopt);
        int64_t I;
        double D;
        if (FDataType == ftInteger && !ParseInteger(Value, I))
            throw EConvertError("'" + Value + "' is not a valid integer value");
        if (FDataType == ftFloat) {
            if (!ParseFloat(Value, D)) throw EConvertError("'" + Value + "' is not a valid floating point value");
            return SetValue(FloatToText(D));
        }
        return SetValue(std::to_string(I));
    }
    if (FSize > 0 && int32_t(Value.size()) > FSize) return SetValue(Value.substr(0, size_t(FSize)));
    SetValue(Value);
}

int64_t TField::AsInteger() const {
    const auto& V = FDataSet->FieldValue(FIndex);
    if (!V) return 0;
    int64_t I;
    if (ParseInteger(*V, I)) return I;
    double D;
    if (ParseFloat(*V, D)) return int64_t(D);
    throw EConvertError("'" + *V + "' is not a valid integer value");
}

void TField::SetAsInteger(int64_t Value) { SetAsString(std::to_string(Value)); }

double TField::AsFloat() const {
    const auto& V = FDataSet->FieldValue(FIndex);
    if (!V) return 0;
    double D;
    if (ParseFloat(*V, D)) return D;
    throw EConvertError("'" + *V + "' is not a valid floating point value");
}

void TField::SetAsFloat(double Value) {
    if (FDataType == ftInteger) return SetAsInteger(int64_t(Value));
    SetValue(FloatToText(Value));
}

std::string TField::DisplayText() const {
    if (IsNull()) return std::string();
    if (FDataType == ftFloat) return FloatToText(AsFloat(), 15);
    return AsString();
}

bool TField::IsValidChar(uint32_t Ch) const {
    switch (FDataType) {
        case ftInteger: return (Ch >= '0' && Ch <= '9') || Ch == '+' || Ch == '-';
        case ftFloat:
            return (Ch >= '0' && Ch <= '9') || Ch == '+' || Ch == '-' || Ch == '.' || Ch == 'e' || Ch == 'E';
        default: return true;
    }
}

void TField::SetValue(std::optional<std::string> Value) { FDataSet->SetFieldValue(this, std::move(Value)); }

// ---- TDataSet ----
TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
    Destroying();
    // Implementations close in their own destructors; this only lets go of the sources.
    for (TDataSource* S : FDataSources) S->FDataSet = nullptr;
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

void TDataSet::DoOpen() {
    std::vector<TFieldDef> Defs;
    std::vector<TRow> Rows;
    InternalOpen(Defs, Rows);
    for (size_t I = 0; I < Defs.size(); ++I)
        FFields.push_back(std::make_unique<TField>(this, Defs[I].Name, Defs[I].DataType, Defs[I].Size, int(I)));
    FRows = std::move(Rows);
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    SetState(dsBrowse);
    DataEvent(deLayoutChange);
    Fire(FAfterOpen, this);
}

void TDataSet::DoClose() {
    if (FState == dsEdit || FState == dsInsert) Cancel();
    InternalClose();
    FRows.clear();
    FCurrent = -1;
    FEof = FBof = true;
    SetState(dsInactive);
    DataEvent(deLayoutChange);
    FFields.clear();
    Fire(FAfterClose, this);
}

void TDataSet::SetState(TDataSetState Value) {
    if (Value == FState) return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    // A copy: a handler may attach or detach a source.
    const std::vector<TDataSource*> Sources = FDataSources;
    for (TDataSource* S : Sources) S->DataEvent(Event, Info);
}

void TDataSet::MoveTo(int Index) {
    CheckBrowseMode();
    Fire(FBeforeScroll, this);
    FCurrent = Index;
    DataEvent(deDataSetScroll);
    Fire(FAfterScroll, this);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    if (!FRows.empty()) MoveTo(0);
    FBof = true;
    FEof = FRows.empty();
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    if (!FRows.empty()) MoveTo(int(FRows.size()) - 1);
    FEof = true;
    FBof = FRows.empty();
}

void TDataSet::Next() {
    CheckActive();
    CheckBrowseMode();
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
    if (FCurrent > 0) {
        MoveTo(FCurrent - 1);
        FEof = false;
    } else {
        FBof = true;
    }
}

int TDataSet::RecNo() const {
    if (FState == dsInsert || FCurrent < 0) return 0;
    return FCurrent + 1;
}

TField* TDataSet::Fields(int Index) const {
    if (Index < 0 || Index >= int(FFields.size())) DatabaseError("Field index out of range");
    return FFields[size_t(Index)].get();
}

TField* TDataSet::FindField(const std::string& FieldName) const {
    for (const auto& F : FFields)
        if (SameText(F->FieldName(), FieldName)) return F.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F) DatabaseError("Field '" + FieldName + "' not found");
    return F;
}

const std::optional<std::string>& TDataSet::FieldValue(int Index) const {
    static const std::optional<std::string> None;
    if (FState == dsEdit || FState == dsInsert) return FBuffer.Values[size_t(Index)];
    if (FCurrent < 0) return None;
    return FRows[size_t(FCurrent)].Values[size_t(Index)];
}

void TDataSet::SetFieldValue(TField* Field, std::optional<std::string> Value) {
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    if (!Field->CanModify()) DatabaseError("Field '" + Field->FieldName() + "' cannot be modified");
    auto& Slot = FBuffer.Values[size_t(Field->Index())];
    std::optional<std::string> Old = std::move(Slot);
    Slot = std::move(Value);
    if (Field->FOnValidate) {
        try {
            Field->FOnValidate(Field);
        } catch (...) {
            Slot = std::move(Old);
            throw;
        }
    }
    FModified = true;
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    if (Field->FOnChange) Field->FOnChange(Field);
}

void TDataSet::Edit() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    if (FRows.empty()) return Insert();
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset");
    FBuffer = FRows[size_t(FCurrent)];
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(FAfterEdit, this);
}

void TDataSet::Insert() {
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset");
    FInsertAt = FCurrent < 0 ? 0 : FCurrent;
    FBuffer = TRow{0, TValues(FFields.size())};
    SetState(dsInsert);
    DataEvent(deDataSetChange);
    Fire(FAfterInsert, this);
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset");
    FInsertAt = int(FRows.size());
    FBuffer = TRow{0, TValues(FFields.size())};
    SetState(dsInsert);
    DataEvent(deDataSetChange);
    Fire(FAfterInsert, this);
}

void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    DataEvent(deUpdateRecord);
}

void TDataSet::Post() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    UpdateRecord();
    Fire(FBeforePost, this);
    const bool Inserting = FState == dsInsert;
    // The table is written first: when it refuses, the dataset stays in its edit mode.
    const int64_t RowId = InternalPost(FBuffer, Inserting);
    FBuffer.RowId = RowId;
    if (Inserting) {
        FRows.insert(FRows.begin() + FInsertAt, std::move(FBuffer));
        FCurrent = FInsertAt;
        FEof = FBof = false;
    } else {
        FRows[size_t(FCurrent)] = std::move(FBuffer);
    }
    FBuffer = TRow{};
    SetState(dsBrowse);
    DataEvent(Inserting ? deDataSetChange : deRecordChange);
    Fire(FAfterPost, this);
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    const bool Inserting = FState == dsInsert;
    FBuffer = TRow{};
    SetState(dsBrowse);
    DataEvent(Inserting ? deDataSetChange : deRecordChange);
    Fire(FAfterCancel, this);
}

void TDataSet::Delete() {
    CheckActive();
    if (FState == dsInsert) return Cancel();
    if (FRows.empty()) DatabaseError("Cannot perform this operation on an empty dataset");
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset");
    if (FState == dsEdit) Cancel();
    Fire(FBeforeDelete, this);
    InternalDelete(FRows[size_t(FCurrent)]);
    FRows.erase(FRows.begin() + FCurrent);
    if (FCurrent >= int(FRows.size())) FCurrent = int(FRows.size()) - 1;
    FEof = FBof = FRows.empty();
    DataEvent(deDataSetChange);
    Fire(FAfterDelete, this);
}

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

// ---- TDataSource ----
TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    Destroying();
    SetDataSet(nullptr);
    const std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* L : Links) L->SetDataSource(nullptr);
}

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

TDataSetState TDataSource::State() const { return FEnabled && FDataSet ? FDataSet->State() : dsInactive; }

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    DataEvent(deUpdateState, 0);
}

void TDataSource::Edit() {
    if (FAutoEdit && State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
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

void TDataSource::NotifyLinks(TDataEvent Event, intptr_t Info) {
    const std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* L : Links)
        if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->DataEvent(Event, Info);
}

// ---- TDataLink ----
TDataLink::~TDataLink() {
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

bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord() {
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
        default: break;
    }
}

// ---- TFieldDataLink ----
void TFieldDataLink::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TField* F = Active() && !FFieldName.empty() ? DataSet()->FindField(FFieldName) : nullptr;
    if (F != FField) {
        FField = F;
        EditingChanged();
    }
    RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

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

void TFieldDataLink::RecordChanged(TField* Field) {
    if (Field && Field != FField) return;
    if (FOnDataChange) FOnDataChange(Sender());
    FModified = false;
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::UpdateData() {
    if (!FModified) return;
    if (FField && FOnUpdateData) FOnUpdateData(Sender());
    FModified = false;
}

// ---- TSQLiteTable ----
namespace {

// Finalizes a statement on every path out.
struct TStmt {
    sqlite3_stmt* S = nullptr;
    ~TStmt() { sqlite3_finalize(S); }
};

TFieldType TypeOfDeclared(const char* Decl, int32_t& Size) {
    Size = 0;
    const std::string T = UpperCase(Decl ? Decl : "");
    if (T.find("INT") != std::string::npos) return ftInteger;
    for (const char* F : {"REAL", "FLOA", "DOUB", "NUM", "DEC"})
        if (T.find(F) != std::string::npos) return ftFloat;
    const size_t Open = T.find('(');
    if (Open != std::string::npos) Size = int32_t(std::atoi(T.c_str() + Open + 1));
    return ftString;
}

}  // namespace

TSQLiteTable::TSQLiteTable(TComponent* AOwner) : TDataSet(AOwner) {}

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

void TSQLiteTable::Fail(const std::string& Context) const {
    throw EDatabaseError(Context + ": " + (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
}

void TSQLiteTable::InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& Rows) {
    if (FDatabaseName.empty()) DatabaseError("Missing DatabaseName property");
    if (FTableName.empty()) DatabaseError("Missing TableName property");
    if (sqlite3_open_v2(FDatabaseName.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string Msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        sqlite3_close(FDb);
        FDb = nullptr;
        DatabaseError("Cannot open database '" + FDatabaseName + "': " + Msg);
    }
    try {
        TStmt St;
        const std::string Sql = "SELECT rowid, * FROM " + QuoteIdentifier(FTableName);
        if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK)
            Fail("Cannot open table '" + FTableName + "'");
        const int N = sqlite3_column_count(St.S) - 1;
        for (int I = 0; I < N; ++I) {
            int32_t Size;
            const TFieldType T = TypeOfDeclared(sqlite3_column_decltype(St.S, I + 1), Size);
            Defs.push_back({sqlite3_column_name(St.S, I + 1), T, Size});
        }
        int Rc;
        while ((Rc = sqlite3_step(St.S)) == SQLITE_ROW) {
            TRow R{sqlite3_column_int64(St.S, 0), TValues(size_t(N))};
            for (int I = 0; I < N; ++I) {
                if (sqlite3_column_type(St.S, I + 1) == SQLITE_NULL) continue;
                if (Defs[size_t(I)].DataType == ftFloat && sqlite3_column_type(St.S, I + 1) != SQLITE_TEXT)
                    R.Values[size_t(I)] = FloatToText(sqlite3_column_double(St.S, I + 1));
                else
                    R.Values[size_t(I)] = reinterpret_cast<const char*>(sqlite3_column_text(St.S, I + 1));
            }
            Rows.push_back(std::move(R));
        }
        if (Rc != SQLITE_DONE) Fail("Cannot read table '" + FTableName + "'");
    } catch (...) {
        sqlite3_close(FDb);
        FDb = nullptr;
        throw;
    }
}

void TSQLiteTable::InternalClose() {
    if (FDb) sqlite3_close(FDb);
    FDb = nullptr;
}

int64_t TSQLiteTable::InternalPost(const TRow& Row, bool Inserting) {
    std::string Sql;
    const int N = FieldCount();
    if (Inserting) {
        std::string Cols, Params;
        for (int I = 0; I < N; ++I) {
            Cols += (I ? ", " : "") + QuoteIdentifier(Fields(I)->FieldName());
            Params += I ? ", ?" : "?";
        }
        Sql = N ? "INSERT INTO " + QuoteIdentifier(FTableName) + " (" + Cols + ") VALUES (" + Params + ")"
                : "INSERT INTO " + QuoteIdentifier(FTableName) + " DEFAULT VALUES";
    } else {
        Sql = "UPDATE " + QuoteIdentifier(FTableName) + " SET ";
        for (int I = 0; I < N; ++I) Sql += (I ? ", " : "") + QuoteIdentifier(Fields(I)->FieldName()) + " = ?";
        Sql += " WHERE rowid = ?";
    }
    TStmt St;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK) Fail("Cannot post");
    for (int I = 0; I < N; ++I) {
        const auto& V = Row.Values[size_t(I)];
        int Rc;
        if (!V) {
            Rc = sqlite3_bind_null(St.S, I + 1);
        } else {
            int64_t IV;
            double DV;
            const TFieldType T = Fields(I)->DataType();
            if (T == ftInteger && ParseInteger(*V, IV))
                Rc = sqlite3_bind_int64(St.S, I + 1, IV);
            else if (T == ftFloat && ParseFloat(*V, DV))
                Rc = sqlite3_bind_double(St.S, I + 1, DV);
            else
                Rc = sqlite3_bind_text(St.S, I + 1, V->data(), int(V->size()), SQLITE_TRANSIENT);
        }
        if (Rc != SQLITE_OK) Fail("Cannot post");
    }
    if (!Inserting && sqlite3_bind_int64(St.S, N + 1, Row.RowId) != SQLITE_OK) Fail("Cannot post");
    if (sqlite3_step(St.S) != SQLITE_DONE) Fail("Cannot post");
    return Inserting ? sqlite3_last_insert_rowid(FDb) : Row.RowId;
}

void TSQLiteTable::InternalDelete(const TRow& Row) {
    const std::string Sql = "DELETE FROM " + QuoteIdentifier(FTableName) + " WHERE rowid = ?";
    TStmt St;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK) Fail("Cannot delete");
    if (sqlite3_bind_int64(St.S, 1, Row.RowId) != SQLITE_OK) Fail("Cannot delete");
    if (sqlite3_step(St.S) != SQLITE_DONE) Fail("Cannot delete");
}

// ---- published properties ----
namespace {

const TPublished<TDataSource> DataSourceProperties{
    {"AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit, true},
    {"DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet},
    {"Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled, true},
};

const TPublished<TSQLiteTable> SQLiteTableProperties{
    {"DatabaseName", &TSQLiteTable::DatabaseName, &TSQLiteTable::SetDatabaseName},
    {"TableName", &TSQLiteTable::TableName, &TSQLiteTable::SetTableName},
};

const bool ClassesRegistered = [] {
    RegisterClass<TDataSource>("TDataSource");
    RegisterClass<TSQLiteTable>("TSQLiteTable");
    return true;
}();

}  // namespace
}  // namespace Vcl
