// Class-library stand-in: data access on a PostgreSQL server through libpq.
//
// Sections: errors · TPgConnection · TPgDataSet · TPgTable · TPgQuery.
//
// The datasets behave as the SQLite table does (DB.h): Post writes only the modified fields,
// with bound parameters, on the condition UpdateMode sets, and raises SRecordChanged when
// another user changed or deleted the row meanwhile. Rows are read in pages: a table with a
// primary key by its key (keyset paging, which keeps no state on the server, so a connection
// that was lost and reconnected serves the open datasets unchanged), anything else by offset in
// a snapshot the server holds from Open (or Refresh) to Close. No wait for the server lasts
// longer than the connection's Timeout.
//
// A connection keeps, for its session, what it read of each table (columns, types, key) and the
// statements it prepared; a table opened again is read in one round trip, on the condition that
// what was kept still holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/DB.h"

struct pg_conn;
struct pg_result;

namespace Vcl {

// ---- errors ----
// A server or connection error; SqlState is the server's five-character code ("23505" for a
// unique violation, "40001" for a serialization failure), empty when the connection failed.
class EPgDatabaseError : public EDatabaseError {
public:
    EPgDatabaseError(const std::string& Message, std::string ASqlState)
        : EDatabaseError(Message), SqlState(std::move(ASqlState)) {}
    std::string SqlState;
};

class TPgDataSet;

// ---- TPgConnection ----
// One session with a server, shared by the datasets that name it. Either ConnectionString (a
// libpq "key=value" list or "postgresql://" URI) or the separate properties say where to
// connect; a property that is set wins over the same setting in the string.
class TPgConnection : public TComponent {
    VCL_CLASS(TPgConnection)
public:
    explicit TPgConnection(TComponent* AOwner);
    ~TPgConnection() override;

    const std::string& ConnectionString() const { return FConnectionString; }
    // A string libpq cannot read is refused (the message names the problem, never the string's
    // text) and the property keeps its value.
    void SetConnectionString(const std::string& Value);
    const std::string& Host() const { return FHost; }
    void SetHost(const std::string& Value);
    // 0: libpq's default.
    int32_t Port() const { return FPort; }
    void SetPort(int32_t Value);
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    const std::string& UserName() const { return FUserName; }
    void SetUserName(const std::string& Value);
    // Never part of an error message. A form file holds it only with StorePassword set;
    // ConnectionString is written there without the password it may carry, on the same terms.
    const std::string& Password() const { return FPassword; }
    void SetPassword(const std::string& Value);
    bool StorePassword() const { return FStorePassword; }
    void SetStorePassword(bool Value) { FStorePassword = Value; }
    // The longest wait for the server, in milliseconds, in every round trip (connecting, each
    // statement, each page, each post); at least 1, default DefaultTimeout. When it passes, the
    // statement is cancelled, the session counts as lost, and Reconnect is the way on; a post
    // whose answer never came is rolled back by the server. Over TCP it is also the session's
    // tcp_user_timeout, beside keepalives. A new value holds from the next round trip.
    static constexpr int32_t DefaultTimeout = 30000;
    int32_t Timeout() const { return FTimeout; }
    void SetTimeout(int32_t Value);
    // ConnectionString as a form file holds it.
    std::string StoredConnectionString() const;

    // False once the session was lost (killed, or silent past Timeout) until Reconnect.
    bool Connected() const;
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    // Closes the datasets that use the connection first.
    void Close() { SetConnected(false); }
    // Connects the session again after it was lost; the open datasets stay open, and what was
    // being edited can be posted again. The new session keeps nothing of the old one's: tables
    // opened again are read from the catalog again.
    void Reconnect();
    // The libpq connection, nullptr while closed.
    ::pg_conn* Handle() const { return FConn; }
    // The server process serving the session (pg_terminate_backend takes it).
    int BackendPID() const;
    // The most statements a session keeps prepared; the one least recently run gives way.
    static constexpr size_t MaxPrepared = 64;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TPgDataSet;
    friend class TPgTable;
    using TSend = std::function<int(::pg_conn*)>;
    struct TParams;
    struct TTableShape;
    void CheckInactive() const;
    // Raises when a setting holds a NUL, at which libpq would cut it.
    void CheckSettings() const;
    void Connect();
    void Setup();
    // PQexec within Timeout: Send (a PQsend... call) puts the statement on the wire; returns its
    // result, which the caller clears, once the server reported success; else raises
    // EPgDatabaseError prefixed with Context.
    ::pg_result* RoundTrip(const TSend& Send, const std::string& Context);
    // One statement with bound parameters, through RoundTrip. Prepared: prepared on its first use
    // and kept for the session (by its text and parameter types), so that the server parses and
    // plans it once.
    ::pg_result* Execute(const std::string& Sql, const TParams& Params, bool Prepared, const std::string& Context);
    // The name Sql is kept under, prepared now when it is not.
    std::string Prepare(const std::string& Key, const std::string& Sql, const TParams& Params,
                        const std::string& Context);
    // Forgets a kept statement; the server drops it before the next is prepared.
    void Unprepare(const std::string& Key);
    // Drives a connection that PQconnectStart (or, Reset, PQresetStart) began until it is made,
    // within Timeout, and counts the new session; raises otherwise.
    void AwaitConnection(::pg_conn* Conn, bool Reset, const std::string& Context);
    using TDeadline = std::chrono::steady_clock::time_point;
    TDeadline Deadline() const;
    // Waits until the socket is ready for Events and returns what it is ready for; 0 when the
    // deadline passed first.
    short AwaitSocket(::pg_conn* Conn, short Events, TDeadline Until, const std::string& Context) const;
    std::string TimedOut() const;
    // Gives the session up after Timeout passed: the statement is cancelled, the socket shut.
    [[noreturn]] void Abandon(const std::string& Context);

    std::string FConnectionString, FHost, FDatabaseName, FUserName, FPassword;
    int32_t FPort = 0;
    int32_t FTimeout = DefaultTimeout;
    bool FStorePassword = false;
    ::pg_conn* FConn = nullptr;
    bool FLost = false;       // given up after a timeout, until Reconnect
    uint64_t FSession = 0;    // counts the sessions made: a snapshot lives only as long as its own
    uint64_t FSnapshots = 0;  // names the snapshots
    std::vector<TPgDataSet*> FDataSets;
    // What this session keeps: the tables' shapes by quoted name, and the prepared statements.
    std::map<std::string, std::shared_ptr<const TTableShape>> FShapes;
    struct TPrepared {
        std::string Name;
        uint64_t Used = 0;
    };
    std::map<std::string, TPrepared> FPrepared;
    std::vector<std::string> FUnprepared;  // to be dropped on the server
    uint64_t FStatements = 0, FUses = 0;
};

// ---- TPgDataSet ----
// What the table and the query share: the connection, the fields typed from the server's
// column types, and reading in pages of PageSize rows. Without a key the rows come from one
// snapshot taken at Open and again at Refresh, a cursor the server holds (in memory up to its
// work_mem, then in temporary files) until Close: another session's changes neither hide nor
// repeat rows meanwhile, and opening costs one pass over the rows. RecordCount asks the server
// to count (a scan of the table, or the snapshot's rows); RecNo is -1 after Last until First.
// A string field's Size is the most bytes its declared characters take (four per character),
// so that nothing the column can hold is cut; the server refuses what is longer.
class TPgDataSet : public TDataSet {
    VCL_CLASS(TPgDataSet)
public:
    explicit TPgDataSet(TComponent* AOwner);
    ~TPgDataSet() override;

    TPgConnection* Connection() const { return FConnection; }
    void SetConnection(TPgConnection* Value);
    int32_t PageSize() const { return FPageSize; }
    // At least 1.
    void SetPageSize(int32_t Value);

    // A column as the server describes it.
    struct TPgColumn {
        std::string Name;
        uint32_t Type = 0;  // the type's oid
        int32_t Modifier = -1;
        bool Generated = false;
    };

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void InternalClose() override;
    void InternalRefresh(std::vector<TRow>& Rows) override;
    bool Paged() const override { return true; }
    bool InternalFetch(TFetchDirection Direction, std::vector<TRow>& Rows) override;
    int GetRecordCount() const override;

    // Set by an implementation's InternalOpen: what to read FROM (a quoted name or a
    // parenthesized query), its columns, the positions of the key columns among them (empty: no
    // key, read by offset and read-only), and whether to select the columns by name (a table)
    // or all of them (a query, whose columns may share a name).
    void SetSource(std::string From, std::vector<TPgColumn> Columns, std::vector<int> Key, bool ListColumns,
                   std::vector<TFieldDef>& Defs);
    ::pg_conn* Conn() const;
    void CheckConnection() const;
    const std::string& From() const { return FFrom; }
    const std::vector<TPgColumn>& Columns() const { return FColumns; }
    const std::vector<int>& KeyColumns() const { return FKey; }
    const std::string& SelectList() const { return FSelectList; }
    // A condition, with its parameters, that the rows of the first page read at open must meet.
    // With Table, the page is read as every column of that table (oid), and the server must
    // describe its columns as those of the dataset (names, types) with these numbers (attnum):
    // what was read then is known to be the table, and the columns, of the shape.
    struct TGuard {
        std::string Where;
        std::vector<const TDBValue*> Params;
        std::vector<uint32_t> Types;
        uint32_t Table = 0;
        std::vector<int> Numbers;
    };
    // Runs one statement with bound parameters (values with the types' oids) and returns
    // its rows; raises EPgDatabaseError prefixed with Context. Prepared: kept for the session
    // (TPgConnection::Execute), for statements that are run again. With a Guard that names a
    // Table, raises when the rows do not come as its columns.
    std::vector<TRow> Run(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                          const std::vector<uint32_t>& Types, const std::string& Context, bool Prepared = false,
                          const TGuard* Guard = nullptr) const;
    // As Run, for statements whose rows are not the dataset's columns: every value as text.
    std::vector<std::vector<std::string>> RunText(const std::string& Sql, const std::vector<std::string>& Params,
                                                  const std::string& Context, bool Prepared = false) const;
    // The connection's round trip (TPgConnection::RoundTrip).
    ::pg_result* RoundTrip(const TPgConnection::TSend& Send, const std::string& Context) const;
    // As Run, for a write: in a transaction of its own, committed only once the statement's
    // result is in, so that a write whose answer never came is rolled back, never stored unseen.
    std::vector<TRow> RunWrite(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                               const std::vector<uint32_t>& Types, const std::string& Context) const;
    // For an implementation's InternalOpen: reads the first page, as InternalFetch would, on the
    // condition Guard and, when the condition held, keeps it for the open (else returns false).
    bool ReadFirstPage(const TGuard& Guard);

private:
    friend class TPgConnection;
    // InternalFetch, the first page on the condition Guard when one is given.
    bool ReadPage(TFetchDirection Direction, std::vector<TRow>& Rows, const TGuard* Guard);
    std::vector<TRow> Page(const std::string& Where, const std::vector<const TDBValue*>& Params,
                           const std::vector<uint32_t>& Types, bool Descending, int64_t Limit,
                           const TGuard* Guard = nullptr) const;
    // The select list; every column for a Guard that names a Table.
    const std::string& ListFor(const TGuard* Guard) const;
    bool Describes(const ::pg_result* Res, const TGuard& Guard) const;
    // "(k1, k2)" or "k1".
    const std::string& KeyRow() const { return FKeyRow; }
    std::vector<uint32_t> KeyTypes(size_t Count) const;
    int64_t CountRows() const;
    // The snapshot of a dataset read by offset, of the rows that meet Guard when one is given.
    void OpenSnapshot(const TGuard* Guard = nullptr);
    void CloseSnapshot();
    bool SnapshotLive() const;
    void CheckSnapshot() const;
    std::vector<TRow> SnapshotRows(int64_t Offset, int64_t Count, const TGuard* Guard = nullptr) const;
    int64_t SnapshotCount() const;
    void MoveSnapshot(int64_t Position) const;
    std::string ReadContext() const { return "Cannot read '" + FFrom + "'"; }

    TPgConnection* FConnection = nullptr;
    int32_t FPageSize = 200;
    std::string FFrom;
    std::vector<TPgColumn> FColumns;
    std::vector<int> FKey;
    std::string FSelectList, FKeyRow, FOrder[2];  // the columns listed; the key; its order up and down
    // What has been read: by key, the first and last keys; by offset, the first offset and
    // how many rows follow it.
    TValues FFirstKey, FLastKey;
    int64_t FFirstOffset = 0, FReadCount = 0;
    // The first page ReadFirstPage read, until the open takes it.
    struct TFirstPage {
        bool Held = false, More = false;
        std::vector<TRow> Rows;
    } FFirstPage;
    // The snapshot's cursor (empty: none), the session it lives in, and what is known of it:
    // the position (rows passed; -1 unknown) and the rows it holds (-1 until counted).
    std::string FSnapshot;
    uint64_t FSnapshotSession = 0;
    mutable int64_t FSnapshotAt = -1, FSnapshotRows = -1;
};

// ---- TPgTable ----
// A table (or view) of the server, named exactly (no case folding) in SchemaName, or found on
// the search path when SchemaName is empty. Rows are identified by the primary key; a table
// without one, a view and a table the user may not update open read-only with the reason. A
// write or Refresh after another session changed the table's columns (by the catalog's number,
// name and type of each) raises. What Open reads of the table is kept by the connection: a later
// Open reads its first page by it, in the one statement that reads the page, on the condition that
// the name still stands for the same table with the same columns, primary key and rights, and
// reads the catalog again when it does not; a failed check of the columns lets go of it too.
class TPgTable : public TPgDataSet {
    VCL_CLASS(TPgTable)
public:
    explicit TPgTable(TComponent* AOwner);
    ~TPgTable() override;

    const std::string& SchemaName() const { return FSchemaName; }
    void SetSchemaName(const std::string& Value);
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
    using TTableShape = TPgConnection::TTableShape;
    // What the catalog says of the table named Name (quoted), kept by the connection from now.
    std::shared_ptr<const TTableShape> ReadShape(const std::string& Name, const std::string& Context);
    // Opens by Shape: fields, key, read-only reason and the columns the checks compare.
    void Use(std::shared_ptr<const TTableShape> Shape, std::vector<TFieldDef>& Defs);
    // Lets go of the shape the dataset was opened by, unless the connection keeps another by now.
    void Forget();
    // The table's columns in the catalog now: name, type oid, modifier, generated, number, type,
    // and all of them as ColumnsUnchanged compares them.
    std::vector<std::vector<std::string>> CatalogColumns(const std::string& Context) const;
    static TShape ShapeOf(const std::vector<std::vector<std::string>>& Catalog);
    // Raises when they are no longer those read at open.
    void CheckColumns();
    // For a statement the server refused: raises the change of the columns when that is why
    // (a column gone makes the statement itself fail), else returns for its error to stand.
    void CheckColumnsAfterError();
    // A condition that holds while they are, its parameters added: a write that requires it
    // writes nothing after another session changed them, and no change commits while it runs.
    std::string ColumnsUnchanged(std::vector<const TDBValue*>& Params, std::vector<uint32_t>& Types) const;
    // SQL giving number, type, modifier and name of every column of the table whose oid is Oid;
    // whether the user may update it.
    static std::string ColumnsToken(const std::string& Oid);
    static std::string MayUpdate(const std::string& Oid);
    // Adds "col = $n" for the key and, as UpdateMode asks, "col IS NOT DISTINCT FROM $n" for
    // the other columns as read.
    std::string Condition(const TRow& Original, const std::vector<bool>* Changed, bool AllColumns,
                          std::vector<const TDBValue*>& Params, std::vector<uint32_t>& Types) const;
    // Runs a write and returns the one row it gives back. When it gives none, the row was
    // skipped if it still matches Where, bound to the first WhereParams of Params.
    TRow WriteOne(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                  const std::vector<uint32_t>& Types, const std::string& Context, TWriteKind Kind,
                  const std::string& Where = {}, size_t WhereParams = 0);

    std::string FSchemaName, FTableName;
    std::shared_ptr<const TTableShape> FTableShape;  // what the dataset was opened by
};

// ---- TPgQuery ----
// The rows of one SELECT, read by offset; read-only.
class TPgQuery : public TPgDataSet {
    VCL_CLASS(TPgQuery)
public:
    explicit TPgQuery(TComponent* AOwner);
    ~TPgQuery() override;

    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value);

protected:
    void InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& Rows) override;
    TRow InternalPost(const TRow&, const TRow&, const std::vector<bool>&, bool) override;
    void InternalDelete(const TRow&) override;

private:
    std::string FSQL;
};

}  // namespace Vcl
