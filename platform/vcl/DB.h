// Class-library stand-in: data access.
//
// Sections: types and errors · TField · TDataSet · TDataSource · data links · TSQLiteTable ·
// persistent fields.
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

// Booleans hold 0 or 1; exact decimals (ftFMTBcd), dates and times hold the server's text. The
// datasets give their columns the first ten; the others are those of persistent field classes,
// which store their values as the column they are bound to does.
enum TFieldType : uint8_t {
    ftUnknown, ftString, ftInteger, ftFloat, ftBlob, ftBoolean, ftFMTBcd, ftDate, ftTime, ftDateTime,
    ftWideString, ftSmallint, ftLargeint, ftBCD, ftCurrency, ftMemo, ftAutoInc
};
// The name the platform's messages give a field type ("Integer", "WideString").
const char* FieldTypeName(TFieldType Type);
// Data fields read a column; calculated ones take their values in the dataset's OnCalcFields,
// lookup ones from the row of another dataset whose key matches theirs. Aggregates are refused on
// open.
enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
// How a provider uses a field in the statements it writes; stored and written back.
enum TProviderFlag : uint8_t { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TSet<TProviderFlag>;
// Whether the server fills the field in itself; stored and written back.
enum TAutoRefreshFlag : uint8_t { arNone, arAutoInc, arDefault };
// dsCalcFields: OnCalcFields is running; the calculated fields take values.
enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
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
    deCheckBrowseMode,  // the dataset is about to leave an edit mode
    deFocusControl      // Info: the field whose control should take the focus
};

class TDataSet;
class TDataSource;
class TField;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
// Gives the text to show (DisplayText true) or to edit; replaces the field's own formatting.
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
// Stores a text the user gave, in place of the field's own conversion.
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

// ---- TField ----
// One column of the dataset, reading and writing the current row's value. A dataset opened
// without persistent fields makes one of these per column and frees them on close; persistent
// fields (the classes at the end of this header) are components of a form, declared under their
// dataset in its form file, and kept across opens.
class TField : public TComponent {
    VCL_CLASS(TField)
public:
    // A persistent field; its class gives the data type.
    explicit TField(TComponent* AOwner);
    // A column's field, made by the dataset on open.
    TField(TDataSet* ADataSet, std::string AFieldName, TFieldType ADataType, int32_t ASize, int AIndex);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    // Declares a persistent field under Value (nullptr: none); refused while either dataset is open.
    void SetDataSet(TDataSet* Value);
    TComponent* ParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value);
    // The older forms of FieldKind fkCalculated and fkLookup, which form files still carry after
    // the other properties. Clearing one that is not the kind changes nothing.
    bool Calculated() const { return FFieldKind == fkCalculated; }
    void SetCalculated(bool Value) { SetKindFlag(fkCalculated, Value); }
    bool Lookup() const { return FFieldKind == fkLookup; }
    void SetLookup(bool Value) { SetKindFlag(fkLookup, Value); }
    // Declared length of a string column (VARCHAR(n)), in bytes; in characters for a wide string
    // field; the scale of a BCD field; 0 when none was declared.
    int32_t Size() const { return FSize; }
    void SetSize(int32_t Value);
    // Its place in the dataset's Fields.
    int Index() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // Post refuses the row while the field holds no value: "Field 'X' must have a value".
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& Value) { FEditMask = Value; }
    // The label the user sees, and the field's name in messages: FieldName when none is set.
    const std::string& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    bool DisplayLabelStored() const { return !FDisplayLabel.empty(); }
    const std::string& DisplayName() const { return DisplayLabel(); }
    // Characters a grid shows; the size of a string field, 10 for the others, unless set.
    int32_t DisplayWidth() const;
    void SetDisplayWidth(int32_t Value) { FDisplayWidth = Value; }
    bool DisplayWidthStored() const { return FDisplayWidth > 0; }
    // How numbers, dates and times are shown (FormatFloat / FormatDateTime patterns), and how
    // numbers are given to edit; empty: as stored. A date or time the pattern cannot read is
    // shown as stored.
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }
    const std::string& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const std::string& Value) { FEditFormat = Value; }
    // Integer fields: the allowed range, when MinValue or MaxValue is set (besides the class's own).
    int64_t MinValue() const { return FMinValue; }
    void SetMinValue(int64_t Value) { FMinValue = Value; }
    int64_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int64_t Value) { FMaxValue = Value; }
    // Float and BCD fields: the range, when either is set.
    double MinFloat() const { return FMinFloat; }
    void SetMinFloat(double Value) { FMinFloat = Value; }
    double MaxFloat() const { return FMaxFloat; }
    void SetMaxFloat(double Value) { FMaxFloat = Value; }
    // Float and BCD fields: significant digits shown without a DisplayFormat (0: 15), and whether
    // the value is money; stored and written back.
    int32_t Precision() const { return FPrecision; }
    void SetPrecision(int32_t Value) { FPrecision = Value; }
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }
    // Boolean fields: "true text;false text" to show; empty: True and False.
    const std::string& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const std::string& Value) { FDisplayValues = Value; }
    // Blob fields: ftBlob or ftMemo, the class's type.
    TFieldType BlobType() const { return FDataType; }
    void SetBlobType(TFieldType Value);
    // Settings of providers, constraints and lookups that the form files carry: stored and
    // written back unchanged, used by nothing here (a lookup field is refused on open).
    const std::string& Origin() const { return FOrigin; }
    void SetOrigin(const std::string& Value) { FOrigin = Value; }
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags Value) { FProviderFlags = Value; }
    TAutoRefreshFlag AutoGenerateValue() const { return FAutoGenerateValue; }
    void SetAutoGenerateValue(TAutoRefreshFlag Value) { FAutoGenerateValue = Value; }
    const std::string& DefaultExpression() const { return FDefaultExpression; }
    void SetDefaultExpression(const std::string& Value) { FDefaultExpression = Value; }
    const std::string& CustomConstraint() const { return FCustomConstraint; }
    void SetCustomConstraint(const std::string& Value) { FCustomConstraint = Value; }
    const std::string& ConstraintErrorMessage() const { return FConstraintErrorMessage; }
    void SetConstraintErrorMessage(const std::string& Value) { FConstraintErrorMessage = Value; }
    const std::string& ImportedConstraint() const { return FImportedConstraint; }
    void SetImportedConstraint(const std::string& Value) { FImportedConstraint = Value; }
    const std::string& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const std::string& Value) { FKeyFields = Value; }
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* Value);
    const std::string& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const std::string& Value) { FLookupKeyFields = Value; }
    const std::string& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const std::string& Value) { FLookupResultField = Value; }
    bool LookupCache() const { return FLookupCache; }
    void SetLookupCache(bool Value) { FLookupCache = Value; }
    // String fields: padded to Size (CHAR), and converted by the code page; stored and written back.
    bool FixedChar() const { return FFixedChar; }
    void SetFixedChar(bool Value) { FFixedChar = Value; }
    bool Transliterate() const { return FTransliterate; }
    void SetTransliterate(bool Value) { FTransliterate = Value; }
    // Neither the field, its column nor its dataset refuses changes.
    bool CanModify() const;

    bool IsNull() const;
    void Clear();
    // The stored value as it is; setting one stores it as given.
    const TDBValue& Value() const;
    void SetValue(TDBValue Value);
    // Text and blobs give their bytes, numbers their shortest exact decimal form. Setting text
    // converts to the field's type; a string field cuts it to Size bytes on a code-point
    // boundary (a wide string field to Size characters).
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
    // The text to show while the value is not being edited (DisplayFormat), and the text to
    // edit (EditFormat). Setting the text also takes a number grouped in thousands by ','.
    std::string DisplayText() const;
    std::string Text() const;
    void SetText(const std::string& Value);
    // A character the field can hold: digits and signs for numbers, anything for text.
    bool IsValidChar(uint32_t Ch) const;
    // The most bytes an edit may take for the field (0: no limit), and why Value is too long
    // for it ("" when it is not).
    int32_t MaxTextBytes() const;
    std::string TextTooLong(const std::string& Value) const;
    // Asks the data-aware control showing the field to take the focus.
    void FocusControl();

    // OnValidate sees the new value in place and may raise to refuse it.
    const TFieldNotifyEvent& OnValidate() const { return FOnValidate; }
    void SetOnValidate(TFieldNotifyEvent Value) { FOnValidate = std::move(Value); }
    const TFieldNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TFieldNotifyEvent Value) { FOnChange = std::move(Value); }
    const TFieldGetTextEvent& OnGetText() const { return FOnGetText; }
    void SetOnGetText(TFieldGetTextEvent Value) { FOnGetText = std::move(Value); }
    const TFieldSetTextEvent& OnSetText() const { return FOnSetText; }
    void SetOnSetText(TFieldSetTextEvent Value) { FOnSetText = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // For the classes: their type, and the range an integer class holds.
    void SetDataType(TFieldType Value);
    void SetIntRange(int64_t Min, int64_t Max) { FTypeMin = Min, FTypeMax = Max; }

private:
    friend class TDataSet;
    [[noreturn]] void RangeError(const std::string& Value) const;
    void CheckIntRange(int64_t Value) const;
    void CheckFloatRange(double Value) const;
    // Refuses a change of the binding while the dataset is open.
    void CheckUnbound() const;
    void SetKindFlag(TFieldKind Kind, bool Value);
    // The conversions of the column's storage (for a Boolean field: Boolean on any column).
    TFieldType Storage() const { return FDataType == ftBoolean ? ftBoolean : FColumnType; }
    bool IsNumeric() const;

    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    TFieldType FDataType = ftUnknown;
    TFieldType FColumnType = ftUnknown;  // the bound column's type
    TFieldKind FFieldKind = fkData;
    int32_t FSize = 0;
    int FColumn = -1;     // its place in the rows; -1 while unbound
    int FCalcIndex = -1;  // a calculated or lookup field's place among them
    bool FPersistent = false;
    bool FColumnReadOnly = false;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FVisible = true;
    bool FCurrency = false;
    TAlignment FAlignment = taLeftJustify;
    int32_t FDisplayWidth = 0;
    int32_t FPrecision = 15;
    int64_t FMinValue = 0, FMaxValue = 0;
    int64_t FTypeMin = INT64_MIN, FTypeMax = INT64_MAX;
    double FMinFloat = 0, FMaxFloat = 0;
    std::string FDisplayLabel, FEditMask, FDisplayFormat, FEditFormat, FDisplayValues;
    std::string FOrigin, FDefaultExpression, FCustomConstraint, FConstraintErrorMessage, FImportedConstraint,
        FKeyFields, FLookupKeyFields, FLookupResultField;
    TProviderFlags FProviderFlags{pfInUpdate, pfInWhere};
    TAutoRefreshFlag FAutoGenerateValue = arNone;
    TDataSet* FLookupDataSet = nullptr;
    bool FLookupCache = false, FFixedChar = false, FTransliterate = true;
    TFieldNotifyEvent FOnValidate, FOnChange;
    TFieldGetTextEvent FOnGetText;
    TFieldSetTextEvent FOnSetText;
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
    // The persistent fields declared under the dataset, in their order, open or closed; without
    // any, one field per column while open. Persistent fields bind to their columns by name on
    // open, which refuses a field the table lacks ("Table1: Field 'X' not found") or whose type
    // does not match the column's ("Type mismatch for field 'X', expecting: Integer actual:
    // String"). The dataset frees its persistent fields with itself.
    int FieldCount() const { return int(FFields.size()); }
    TField* Fields(int Index) const;
    TField* FindField(const std::string& FieldName) const;
    // Raises EDatabaseError "Field 'X' not found".
    TField* FieldByName(const std::string& FieldName) const;
    std::vector<TComponent*> ChildComponents() const override;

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
    // Sets the calculated fields of the current row (or the row being edited) whenever it
    // changes: on open, scrolling, each change of a data field, Post, Cancel and Refresh. What it
    // raises reaches the caller after the controls have heard of the change.
    const TDataSetNotifyEvent& OnCalcFields() const { return FOnCalcFields; }
    void SetOnCalcFields(TDataSetNotifyEvent V) { FOnCalcFields = std::move(V); }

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
    // The table's columns as bound on open: what every row holds, in order.
    int ColumnCount() const { return int(FColumnNames.size()); }
    const std::string& ColumnName(int Index) const { return FColumnNames.at(size_t(Index)); }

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
    // Binds the persistent fields to their columns, or makes one field per column; raises, binding
    // nothing, when a persistent field has no column of its name and type.
    void BindFields(const std::vector<TFieldDef>& Defs);
    void AddField(TField* Field);
    void RemoveField(TField* Field);
    // Post refuses a row in which a required field holds no value.
    void CheckRequiredFields();
    // The lookup fields' values, then OnCalcFields, in dsCalcFields.
    void CalculateFields();
    TDBValue LookupValue(const TField* Field) const;
    void CheckLookup(const TField* Field) const;
    [[noreturn]] void FieldError(const std::string& Message) const;
    // Replaces the rows read with the first or the last page.
    void FetchEnd(TFetchDirection Direction);
    // Leaves out of a fetched page the rows posted since the rows were read: they are shown
    // already, where they were posted.
    void DropPosted(std::vector<TRow>& Rows) const;
    static void Fire(const TDataSetNotifyEvent& E, TDataSet* D) {
        if (E) E(D);
    }

    TDataSetState FState = dsInactive;
    std::vector<TField*> FFields;                   // the persistent fields, or FOwnFields
    std::vector<std::unique_ptr<TField>> FOwnFields;  // the fields made on open
    std::vector<std::string> FColumnNames;
    std::vector<TField*> FCalcFields;  // the calculated and lookup fields, bound on open
    std::vector<TDBValue> FCalcValues;
    TDataSetState FCalcFrom = dsInactive;  // the state OnCalcFields interrupted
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
        FAfterInsert, FAfterCancel, FBeforeDelete, FAfterDelete, FOnCalcFields;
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
    virtual void FocusControl(TField* /*Field*/) {}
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
    // The field asks its control to take the focus (a required field left empty).
    void SetOnFocusControl(TNotifyEvent V) { FOnFocusControl = std::move(V); }

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField* Field) override;
    void LayoutChanged() override;
    void UpdateData() override;
    void FocusControl(TField* Field) override;

private:
    void UpdateField();
    TObject* Sender() const { return FControl; }

    TComponent* FControl = nullptr;
    std::string FFieldName;
    TField* FField = nullptr;
    bool FModified = false;
    TNotifyEvent FOnDataChange, FOnEditingChange, FOnUpdateData, FOnActiveChange, FOnFocusControl;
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

// ---- persistent fields ----
// The platform's field classes, as form files declare them under their dataset. Each binds to a
// column of the types it can hold (an integer class to an integer column, a date class to a
// date or text column, a Boolean one to a Boolean or integer column); the integer classes refuse
// a value beyond their range, as every number field does one beyond MinValue..MaxValue once either
// is set: "70000 is not a valid value for field 'Qty'. The allowed range is -32768 to 32767".
#define VCL_FIELD_CLASS(Name, Base)          \
    class Name : public Base {               \
        VCL_CLASS(Name)                      \
    public:                                  \
        explicit Name(TComponent* AOwner);   \
    };

VCL_FIELD_CLASS(TStringField, TField)
VCL_FIELD_CLASS(TWideStringField, TStringField)
VCL_FIELD_CLASS(TNumericField, TField)
VCL_FIELD_CLASS(TIntegerField, TNumericField)
VCL_FIELD_CLASS(TSmallintField, TIntegerField)
VCL_FIELD_CLASS(TAutoIncField, TIntegerField)
VCL_FIELD_CLASS(TLargeintField, TNumericField)
VCL_FIELD_CLASS(TFloatField, TNumericField)
VCL_FIELD_CLASS(TCurrencyField, TFloatField)
VCL_FIELD_CLASS(TBCDField, TNumericField)
VCL_FIELD_CLASS(TFMTBCDField, TNumericField)
VCL_FIELD_CLASS(TBooleanField, TField)
VCL_FIELD_CLASS(TDateTimeField, TField)
VCL_FIELD_CLASS(TDateField, TDateTimeField)
VCL_FIELD_CLASS(TTimeField, TDateTimeField)
VCL_FIELD_CLASS(TBlobField, TField)
VCL_FIELD_CLASS(TMemoField, TBlobField)
#undef VCL_FIELD_CLASS

}  // namespace Vcl
