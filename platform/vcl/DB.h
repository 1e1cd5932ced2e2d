// Class-library stand-in: data access.
//
// Sections: types and errors · TField · TDataSet · TDataSource · data links · TSQLiteTable.
//
// A dataset holds the rows of its table in memory, one current row at a time; editing works
// on a copy of the current row (or a new row) that Post writes back and Cancel throws away.
// Values keep the storage class and the exact bytes they were read with (TDBValue); a field
// converts only when asked to, and Post writes only the fields that were modified, on the
// condition that the row still holds what was read (UpdateMode). Every change a data-aware
// control must hear of goes out as a data event to the dataset's data sources and from them to
// their data links.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/SysUtils.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Vcl {

// ---- types and errors ----
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Booleans hold 0 or 1; exact decimals (ftFMTBcd), dates and times hold the server's text.
enum TFieldType : uint8_t {
    ftUnknown, ftString, ftInteger, ftFloat, ftBlob, ftBoolean, ftFMTBcd, ftDate, ftTime, ftDateTime
};
enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };
// What the row must still hold for Post to write it: the key only, the key and the fields
// being written, or the key and every field as read.
enum TUpdateMode : uint8_t { upWhereAll, upWhereChanged, upWhereKeyOnly };

// One stored value with its storage class: text may hold any bytes (NULs, invalid UTF-8)
// and is written back exactly as read.
struct TDBValue {
    enum TKind : uint8_t { vkNull, vkInteger, vkFloat, vkText, vkBlob };
    TKind Kind = vkNull;
    int64_t Int = 0;
    double Float = 0;
    std::string Bytes;  // text or blob

    static TDBValue Integer(int64_t V) { return {vkInteger, V, 0, {}}; }
    static TDBValue Real(double V) { return {vkFloat, 0, V, {}}; }
    static TDBValue Text(std::string V) { return {vkText, 0, 0, std::move(V)}; }
    static TDBValue Blob(std::string V) { return {vkBlob, 0, 0, std::move(V)}; }
    bool IsNull() const { return Kind == vkNull; }
    // Same storage class and the same value, bit for bit.
    bool operator==(const TDBValue& O) const;
};

// The record was changed or deleted by another user since it was read.
extern const char* const SRecordChanged;
// The row still held what the post required, yet nothing was written: a trigger (or a rule)
// skipped it.
extern const char* const SRowNotUpdated;
extern const char* const SRowNotInserted;
extern const char* const SRowNotDeleted;
enum TDataEvent : uint8_t {
    deFieldChange,     // Info: the field
    deRecordChange,    // the current row's values changed as a whole (Cancel, Post)
    deDataSetChange,   // rows came or went
    deDataSetScroll,   // another row became current
    deLayoutChange,    // the fields changed (open, close)
    deUpdateRecord,    // controls write their pending text into the fields
    deUpdateState,     // the state changed
    deCheckBrowseMode  // the dataset is about to leave an edit mode
};

class TDataSet;
class TDataSource;
class TField;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

// ---- TField ----
// One column of the dataset, reading and writing the current row's value.
class TField : public TComponent {
    VCL_CLASS(TField)
public:
    TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int32_t ASize, int AIndex);

    TDataSet* DataSet() const { return FDataSet; }
    const std::string& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    // Declared length of a string column (VARCHAR(n)); 0 when none was declared.
    int32_t Size() const { return FSize; }
    int Index() const { return FIndex; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& Value) { FEditMask = Value; }
    // Neither the field nor its dataset refuses changes.
    bool CanModify() const;

    bool IsNull() const;
    void Clear();
    // The stored value as it is; setting one stores it as given.
    const TDBValue& Value() const;
    void SetValue(TDBValue Value);
    // Text and blobs give their bytes, numbers their shortest exact decimal form. Setting text
    // converts to the field's type; a string field cuts it to Size bytes on a code-point
    // boundary.
    std::string AsString() const;
    void SetAsString(const std::string& Value);
    // Raise EConvertError when the value is no number or does not fit the target exactly
    // (a float read as an integer is rounded, but must lie in range).
    int64_t AsInteger() const;
    void SetAsInteger(int64_t Value);
    double AsFloat() const;
    void SetAsFloat(double Value);
    // The value's bytes, stored as a blob in a blob field and as text in the others.
    std::string AsBytes() const { return AsString(); }
    void SetAsBytes(const std::string& Value);
    // The text to show while the value is not being edited, and the text to edit.
    std::string DisplayText() const;
    std::string Text() const { return AsString(); }
    void SetText(const std::string& Value) { SetAsString(Value); }
    // A character the field can hold: digits and signs for numbers, anything for text.
    bool IsValidChar(uint32_t Ch) const;

    // OnValidate sees the new value in place and may raise to refuse it.
    void SetOnValidate(TFieldNotifyEvent Value) { FOnValidate = std::move(Value); }
    void SetOnChange(TFieldNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    friend class TDataSet;
    [[noreturn]] void RangeError(const std::string& Value) const;

    TDataSet* FDataSet;
    std::string FFieldName;
    TFieldType FDataType;
    int32_t FSize;
    int FIndex;
    bool FReadOnly = false;
    std::string FEditMask;
    TFieldNotifyEvent FOnValidate, FOnChange;
};

// ---- TDataSet ----
class TDataSet : public TComponent {
    VCL_CLASS(TDataSet)
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    bool Active() const { return FState != dsInactive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // ---- navigation ----
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    // 1-based; 0 with no rows (or on a row being inserted); -1 when the rows before the current
    // one have not been read (a paged dataset after Last).
    int RecNo() const;
    // A paged dataset asks its server; the others count what they read.
    int RecordCount() const { return GetRecordCount(); }
    bool IsEmpty() const { return FRows.empty() && FState != dsInsert; }

    // ---- fields ----
    int FieldCount() const { return int(FFields.size()); }
    TField* Fields(int Index) const;
    TField* FindField(const std::string& FieldName) const;
    // Raises EDatabaseError "Field 'X' not found".
    TField* FieldByName(const std::string& FieldName) const;

    // ---- editing ----
    // Neither the user's ReadOnly nor the data (a file that cannot be written, a table
    // without a key) refuses changes.
    virtual bool CanModify() const { return !FReadOnly && FReadOnlyReason.empty(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // Why the open data cannot be changed; empty when it can.
    const std::string& ReadOnlyReason() const { return FReadOnlyReason; }
    TUpdateMode UpdateMode() const { return FUpdateMode; }
    void SetUpdateMode(TUpdateMode Value) { FUpdateMode = Value; }
    bool Modified() const { return FModified; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Has every control write its pending text into the fields.
    void UpdateRecord();
    // Posts pending changes (or cancels an untouched edit) before leaving the row.
    void CheckBrowseMode();
    // Reads the rows again, keeping the current row by its key. While editing, the row's
    // original values are read again and the fields not yet modified take the stored values,
    // so that a Post refused for another user's change can be retried; raises when the row
    // is gone.
    void Refresh();

    // ---- events ----
    void SetBeforePost(TDataSetNotifyEvent V) { FBeforePost = std::move(V); }
    void SetAfterPost(TDataSetNotifyEvent V) { FAfterPost = std::move(V); }
    void SetBeforeScroll(TDataSetNotifyEvent V) { FBeforeScroll = std::move(V); }
    void SetAfterScroll(TDataSetNotifyEvent V) { FAfterScroll = std::move(V); }
    void SetAfterOpen(TDataSetNotifyEvent V) { FAfterOpen = std::move(V); }
    void SetAfterClose(TDataSetNotifyEvent V) { FAfterClose = std::move(V); }
    void SetAfterEdit(TDataSetNotifyEvent V) { FAfterEdit = std::move(V); }
    void SetAfterInsert(TDataSetNotifyEvent V) { FAfterInsert = std::move(V); }
    void SetAfterCancel(TDataSetNotifyEvent V) { FAfterCancel = std::move(V); }
    void SetBeforeDelete(TDataSetNotifyEvent V) { FBeforeDelete = std::move(V); }
    void SetAfterDelete(TDataSetNotifyEvent V) { FAfterDelete = std::move(V); }

protected:
    using TValues = std::vector<TDBValue>;
    struct TRow {
        TValues Key;  // what identifies the row in its table
        TValues Values;
    };
    struct TFieldDef {
        std::string Name;
        TFieldType DataType;
        int32_t Size;
        bool ReadOnly = false;
    };

    // What an implementation supplies: the fields and rows on open, reading them again, and
    // writing them back. A read-only open sets ReadOnlyReason in InternalOpen.
    virtual void InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& Rows) = 0;
    virtual void InternalClose() = 0;
    virtual void InternalRefresh(std::vector<TRow>& Rows) = 0;
    // Writes the fields marked in Changed of Row, a new row or the one read as Original, in
    // one transaction, and returns the row as now stored. Raises EDatabaseError with
    // SRecordChanged when the row no longer holds what UpdateMode asks for, with SRowNotUpdated
    // or SRowNotInserted when it does but a trigger skipped the write, and when the table's
    // columns changed since the open (CheckShape); nothing is written then. InternalDelete
    // likewise, with SRowNotDeleted.
    virtual TRow InternalPost(const TRow& Original, const TRow& Row, const std::vector<bool>& Changed,
                              bool Inserting) = 0;
    virtual void InternalDelete(const TRow& Row) = 0;

    // Reading in pages. A paged implementation's InternalOpen gives no rows and its
    // InternalRefresh the rows it has read so far; InternalFetch gives the first page, the last,
    // or the page after the last row read or before the first, in order, and returns whether
    // more rows may lie beyond them in that direction.
    enum TFetchDirection : uint8_t { fdFirst, fdNext, fdPrior, fdLast };
    virtual bool Paged() const { return false; }
    virtual bool InternalFetch(TFetchDirection /*Direction*/, std::vector<TRow>& /*Rows*/) { return false; }
    virtual int GetRecordCount() const { return int(FRows.size()); }
    void SetReadOnlyReason(std::string Value) { FReadOnlyReason = std::move(Value); }

    // The table's columns as the dataset bound them at open: name, declared type, and place
    // (its number in the table), which a column dropped and added again takes anew, later than
    // before. Implementations read them again before every write and after every Refresh and
    // hand them to CheckShape, which raises EDatabaseError naming each change; once a change is
    // found it raises on every call until the dataset is opened again.
    struct TColumnShape {
        std::string Name, Type;
        int64_t Place = 0;
    };
    using TShape = std::vector<TColumnShape>;
    void SetShape(std::string Table, TShape Value);
    void CheckShape(const TShape& Now);
    bool ShapeChanged() const { return !FShapeChange.empty(); }
    // Raises for a write that gave back no row: skipped (by a trigger) when the row still holds
    // what the write required, which an insert always does; else changed or deleted by another
    // user.
    enum TWriteKind : uint8_t { wkInsert, wkUpdate, wkDelete };
    [[noreturn]] static void NothingWritten(TWriteKind Kind, bool StillMatches);

    void CheckActive() const;
    void DataEvent(TDataEvent Event, intptr_t Info = 0);

private:
    friend class TField;
    friend class TDataSource;
    // InternalFetch, with every row it gives checked to hold one value per field.
    bool Fetch(TFetchDirection Direction, std::vector<TRow>& Rows);
    // Raises unless every row (from From on) holds Width values: a short row is never read past.
    static void CheckWidth(const TRow& Row, size_t Width);
    static void CheckWidth(const std::vector<TRow>& Rows, size_t Width, size_t From = 0);
    const TDBValue& FieldValue(int Index) const;
    void SetFieldValue(TField* Field, TDBValue Value);
    int FindRow(const std::vector<TRow>& Rows, const TValues& Key) const;
    void StartInsert(int At);
    void CheckCanModify() const;
    void SetState(TDataSetState Value);
    void MoveTo(int Index);
    void DoOpen();
    void DoClose();
    // Replaces the rows read with the first or the last page.
    void FetchEnd(TFetchDirection Direction);
    // Leaves out of a fetched page the rows posted since the rows were read: they are shown
    // already, where they were posted.
    void DropPosted(std::vector<TRow>& Rows) const;
    static void Fire(const TDataSetNotifyEvent& E, TDataSet* D) {
        if (E) E(D);
    }

    TDataSetState FState = dsInactive;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TRow> FRows;
    int FCurrent = -1;  // index into FRows; -1 with no rows
    TRow FBuffer;       // the row being edited or inserted
    TRow FOriginal;     // the edited row as read: what Post requires the table still to hold
    std::vector<bool> FChanged;  // per field: modified in the buffer
    int FInsertAt = 0;
    bool FEof = true, FBof = true;
    bool FMoreBefore = false, FMoreAfter = false;  // a paged dataset's unread rows
    std::vector<TValues> FPostedKeys;              // its rows posted since the last full read
    bool FModified = false;
    bool FReadOnly = false;
    std::string FReadOnlyReason;
    TUpdateMode FUpdateMode = upWhereChanged;
    std::string FShapeTable;
    TShape FShape;
    std::string FShapeChange;  // the message of a change found, until the next open
    std::vector<TDataSource*> FDataSources;
    TDataSetNotifyEvent FBeforePost, FAfterPost, FBeforeScroll, FAfterScroll, FAfterOpen, FAfterClose, FAfterEdit,
        FAfterInsert, FAfterCancel, FBeforeDelete, FAfterDelete;
};

// ---- TDataSource ----
class TDataLink;

class TDataSource : public TComponent {
    VCL_CLASS(TDataSource)
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    // dsInactive when disabled or without a dataset.
    TDataSetState State() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Typing in a control puts a browsing dataset into dsEdit.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    void Edit();

    void SetOnDataChange(TDataChangeEvent V) { FOnDataChange = std::move(V); }
    void SetOnStateChange(TNotifyEvent V) { FOnStateChange = std::move(V); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, intptr_t Info);
    void NotifyLinks(TDataEvent Event, intptr_t Info);

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FLinks;
    TDataChangeEvent FOnDataChange;
    TNotifyEvent FOnStateChange;
};

// ---- data links ----
// A control's connection to a data source: hears the data events and keeps Active and
// Editing in step with the dataset.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // Asks the data source to edit; true when the link is then editing.
    virtual bool Edit();
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void RecordChanged(TField* /*Field*/) {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    void SetEditing(bool Value);

private:
    friend class TDataSource;
    void DataEvent(TDataEvent Event, intptr_t Info);
    void UpdateState();

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

// The link of a control showing one field.
class TFieldDataLink : public TDataLink {
public:
    TComponent* Control() const { return FControl; }
    void SetControl(TComponent* Value) { FControl = Value; }
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    // nullptr while inactive or when the dataset has no such field.
    TField* Field() const { return FField; }
    bool CanModify() const;
    bool Edit() override;
    // The control's text differs from the field: the next UpdateRecord writes it.
    void Modified() { FModified = true; }
    // Shows the field's value again, dropping the control's changes.
    void Reset() { RecordChanged(nullptr); }

    void SetOnDataChange(TNotifyEvent V) { FOnDataChange = std::move(V); }
    void SetOnEditingChange(TNotifyEvent V) { FOnEditingChange = std::move(V); }
    void SetOnUpdateData(TNotifyEvent V) { FOnUpdateData = std::move(V); }
    void SetOnActiveChange(TNotifyEvent V) { FOnActiveChange = std::move(V); }

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField* Field) override;
    void LayoutChanged() override;
    void UpdateData() override;

private:
    void UpdateField();
    TObject* Sender() const { return FControl; }

    TComponent* FControl = nullptr;
    std::string FFieldName;
    TField* FField = nullptr;
    bool FModified = false;
    TNotifyEvent FOnDataChange, FOnEditingChange, FOnUpdateData, FOnActiveChange;
};

// ---- TSQLiteTable ----
// A table of an SQLite database file. Columns typed INT… are integers, REAL/FLOA/DOUB/NUM…/DEC…
// floats, BLOB blobs, everything else text. Rows are identified by the INTEGER PRIMARY KEY, the
// declared primary key, or the first of rowid/_rowid_/oid that no column shadows; a table or
// view with none of these opens read-only, as does a file that cannot be written (or a
// "file:…?mode=ro" name). A post waits up to five seconds for another writer's lock. Columns are
// read and written by name; a write or Refresh after another connection changed them raises.
class TSQLiteTable : public TDataSet {
    VCL_CLASS(TSQLiteTable)
public:
    explicit TSQLiteTable(TComponent* AOwner);
    ~TSQLiteTable() override;

    // The path of the database file, which must exist, or an SQLite "file:" URI.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);

protected:
    void InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& Rows) override;
    void InternalClose() override;
    void InternalRefresh(std::vector<TRow>& Rows) override;
    TRow InternalPost(const TRow& Original, const TRow& Row, const std::vector<bool>& Changed,
                      bool Inserting) override;
    void InternalDelete(const TRow& Row) override;

private:
    struct TColumn;
    [[noreturn]] void Fail(const std::string& Context) const;
    void Exec(const char* Sql, const std::string& Context);
    std::vector<TColumn> ReadColumns() const;
    // The columns a SELECT * gives, as the dataset binds them.
    static TShape ShapeOf(const std::vector<TColumn>& Cols);
    std::string FindKey(const std::vector<TColumn>& Cols);
    int64_t SchemaVersion() const;
    // Raises when the table's columns are no longer those read at open; cheap while the
    // database's schema is unchanged.
    void CheckColumns();
    void ReadRows(std::vector<TRow>& Rows);
    std::string KeyCondition(const TRow& Row, std::vector<const TDBValue*>& Params) const;
    // The key and, as UpdateMode asks, the fields modified (Changed) or all of them as read.
    std::string Condition(const TRow& Original, const std::vector<bool>* Changed, bool AllColumns,
                          std::vector<const TDBValue*>& Params) const;
    // Runs a write in a transaction of its own and returns the rows it gives back, exactly one.
    // When it gives none, the row was skipped if it still matches Where (bound to WhereParams).
    std::vector<TRow> Write(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                            const std::string& Context, TWriteKind Kind, const std::string& Where = {},
                            const std::vector<const TDBValue*>& WhereParams = {});
    TRow ReadRow(::sqlite3_stmt* St) const;

    std::string FDatabaseName, FTableName;
    ::sqlite3* FDb = nullptr;
    std::vector<std::string> FKeyExprs;  // SQL naming the key: quoted columns or a rowid alias
    std::string FColumns;                // every column, quoted, in the table's order
    std::string FSelect;                 // the key, then every column
    std::vector<std::string> FGenerated; // generated columns: read, never written
    int64_t FSchemaVersion = 0;          // the database's schema when the columns were last compared
};

// An SQL identifier in double quotes, embedded double quotes doubled.
std::string QuoteIdentifier(const std::string& Name);
// Raises EDatabaseError when the value of Property holds a NUL character: the databases' C
// interfaces would end the string there and use what comes before.
void CheckNoNul(const std::string& Value, const char* Property);

}  // namespace Vcl
