// Data access on a PostgreSQL server: the connection, the paged dataset, the table and the query.
//
// Sections: helpers · TPgConnection · round trips · TPgDataSet · snapshots · TPgTable · TPgQuery ·
// published properties.
//
// Every value goes to the server as a bound parameter (PQsendQueryParams) and every name as an
// identifier quoted by PQescapeIdentifier: nothing the user typed or a table holds becomes SQL.
// Every exchange with the server goes through TPgConnection::RoundTrip, which waits in poll()
// on the session's socket, never longer than the connection's Timeout.
#include "platform/vcl/PgDB.h"

#include "platform/vcl/TypInfo.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace Vcl {

// ---- helpers ----
namespace {

// The type oids the datasets know (pg_type.h).
enum : Oid {
    oidBool = 16, oidBytea = 17, oidChar = 18, oidName = 19, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23,
    oidText = 25, oidOid = 26, oidFloat4 = 700, oidFloat8 = 701, oidBpchar = 1042, oidVarchar = 1043,
    oidDate = 1082, oidTime = 1083, oidTimestamp = 1114, oidTimestampTz = 1184, oidTimeTz = 1266,
    oidNumeric = 1700, oidUuid = 2950
};

struct TResultFree {
    void operator()(PGresult* R) const { PQclear(R); }
};
using TResult = std::unique_ptr<PGresult, TResultFree>;

std::string Trimmed(const char* S) {
    std::string R = S ? S : "";
    while (!R.empty() && (R.back() == '\n' || R.back() == ' ')) R.pop_back();
    return R;
}

// The server's message with its detail, or libpq's when the connection failed.
[[noreturn]] void RaiseResult(PGconn* Conn, const PGresult* Res, const std::string& Context) {
    const char* State = Res ? PQresultErrorField(Res, PG_DIAG_SQLSTATE) : nullptr;
    const char* Primary = Res ? PQresultErrorField(Res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* Detail = Res ? PQresultErrorField(Res, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    std::string Msg = Primary ? Trimmed(Primary) : Trimmed(Conn ? PQerrorMessage(Conn) : "out of memory");
    if (Detail) Msg += " (" + Trimmed(Detail) + ")";
    if (Conn && PQstatus(Conn) == CONNECTION_BAD) Msg = "the connection to the server was lost: " + Msg;
    throw EPgDatabaseError(Context + ": " + Msg, State ? State : "");
}

[[noreturn]] void DatabaseError(const std::string& Msg) { throw EDatabaseError(Msg); }

std::string QuoteName(PGconn* Conn, const std::string& Name) {
    char* Q = PQescapeIdentifier(Conn, Name.data(), Name.size());
    if (!Q) DatabaseError("Invalid name '" + Name + "': " + Trimmed(PQerrorMessage(Conn)));
    std::string R = Q;
    PQfreemem(Q);
    return R;
}

TFieldType TypeOf(Oid Type, int32_t Modifier, int32_t& Size) {
    Size = 0;
    switch (Type) {
        case oidInt2:
        case oidInt4:
        case oidInt8:
        case oidOid: return ftInteger;
        case oidFloat4:
        case oidFloat8: return ftFloat;
        case oidNumeric: return ftFMTBcd;
        case oidBool: return ftBoolean;
        case oidBytea: return ftBlob;
        case oidDate: return ftDate;
        case oidTime:
        case oidTimeTz: return ftTime;
        case oidTimestamp:
        case oidTimestampTz: return ftDateTime;
        case oidVarchar:
        case oidBpchar:
            // The declared length counts characters; a field's Size counts bytes, so it is the
            // most that many characters take in UTF-8, and the server refuses what is longer.
            if (Modifier > 4) Size = int32_t(std::min<int64_t>(int64_t(Modifier - 4) * 4, INT32_MAX));
            return ftString;
        default: return ftString;
    }
}

// Types whose equality the server can test; the others are compared by their text.
bool HasEquality(Oid Type) {
    switch (Type) {
        case oidBool: case oidBytea: case oidChar: case oidName: case oidInt8: case oidInt2: case oidInt4:
        case oidText: case oidOid: case oidFloat4: case oidFloat8: case oidBpchar: case oidVarchar: case oidDate:
        case oidTime: case oidTimestamp: case oidTimestampTz: case oidTimeTz: case oidNumeric: case oidUuid:
            return true;
        default: return false;
    }
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// A bytea in the server's hex output ("\x0aff").
std::string DecodeBytea(const char* S, size_t N) {
    if (N < 2 || S[0] != '\\' || S[1] != 'x') DatabaseError("Unexpected bytea value from the server");
    std::string R;
    R.reserve((N - 2) / 2);
    for (size_t I = 2; I + 1 < N; I += 2) {
        const int Hi = HexDigit(S[I]), Lo = HexDigit(S[I + 1]);
        if (Hi < 0 || Lo < 0) DatabaseError("Unexpected bytea value from the server");
        R += char(Hi * 16 + Lo);
    }
    return R;
}

TDBValue ValueOf(const PGresult* Res, int Row, int Col, Oid Type) {
    if (PQgetisnull(Res, Row, Col)) return TDBValue{};
    const char* S = PQgetvalue(Res, Row, Col);
    const size_t N = size_t(PQgetlength(Res, Row, Col));
    switch (Type) {
        case oidInt2:
        case oidInt4:
        case oidInt8:
        case oidOid: {
            int64_t V = 0;
            const auto R = std::from_chars(S, S + N, V);
            if (R.ec == std::errc() && R.ptr == S + N) return TDBValue::Integer(V);
            return TDBValue::Text(std::string(S, N));
        }
        case oidFloat4:
        case oidFloat8: {
            char* End = nullptr;
            const double D = std::strtod(S, &End);  // reads NaN and Infinity too
            // Other text: the column's type changed since the open; shown as it is, not as 0.
            if (N > 0 && End == S + N) return TDBValue::Real(D);
            return TDBValue::Text(std::string(S, N));
        }
        case oidBool:
            if (N == 1 && (S[0] == 't' || S[0] == 'f')) return TDBValue::Integer(S[0] == 't' ? 1 : 0);
            return TDBValue::Text(std::string(S, N));
        case oidBytea: return TDBValue::Blob(DecodeBytea(S, N));
        default: return TDBValue::Text(std::string(S, N));
    }
}

// A float as the server reads it back to the same value.
std::string FloatText(double V) {
    if (std::isnan(V)) return "NaN";
    if (std::isinf(V)) return V > 0 ? "Infinity" : "-Infinity";
    char Buf[40];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    return std::string(Buf, R.ptr);
}

// The parameters of one statement, owning their text.
struct TParams {
    std::vector<std::string> Text;
    std::vector<const char*> Values;
    std::vector<int> Lengths, Formats;
    std::vector<Oid> Types;

    TParams(const std::vector<const TDBValue*>& Params, const std::vector<uint32_t>& ATypes) {
        const size_t N = Params.size();
        Text.resize(N);
        Values.resize(N);
        Lengths.resize(N);
        Formats.resize(N);
        Types.assign(ATypes.begin(), ATypes.end());
        Types.resize(N, 0);
        for (size_t I = 0; I < N; ++I) {
            const TDBValue& V = *Params[I];
            switch (V.Kind) {
                case TDBValue::vkNull: continue;  // a null pointer
                case TDBValue::vkInteger: Text[I] = std::to_string(V.Int); break;
                case TDBValue::vkFloat: Text[I] = FloatText(V.Float); break;
                case TDBValue::vkText:
                    // A text parameter ends at its first NUL: refused rather than cut.
                    if (V.Bytes.find('\0') != std::string::npos)
                        DatabaseError("A text value holds a NUL character, which the server cannot store");
                    Text[I] = V.Bytes;
                    break;
                case TDBValue::vkBlob:
                    Text[I] = V.Bytes;
                    Formats[I] = 1;  // binary: the bytes as they are
                    Lengths[I] = int(std::min<size_t>(V.Bytes.size(), INT_MAX));
                    if (V.Bytes.size() > size_t(INT_MAX)) DatabaseError("A value is too large to send");
                    break;
            }
            Values[I] = Text[I].c_str();
        }
    }
};

// libpq's complaint about a connection string it cannot read quotes the piece it stumbled on,
// which may be part of a password: from the first quoted piece that is not punctuation on, the
// quoted text is left out.
std::string ParseProblem(const char* Complaint) {
    std::string M = Trimmed(Complaint ? Complaint : "out of memory");
    for (size_t Open = M.find('"'); Open != std::string::npos; Open = M.find('"', Open + 1)) {
        const size_t Close = M.find('"', Open + 1);
        if (Close == std::string::npos) break;
        const std::string Piece = M.substr(Open + 1, Close - Open - 1);
        if (Piece == "=" || Piece == "]" || Piece == ":" || Piece == "/") {
            Open = Close;
            continue;
        }
        return M.substr(0, Open) + "\"...\"" + M.substr(M.rfind('"') + 1);
    }
    return M;
}

// Raises when libpq cannot read S.
void CheckConnectionString(const std::string& S) {
    if (S.empty()) return;
    char* Err = nullptr;
    PQconninfoOption* Opts = PQconninfoParse(S.c_str(), &Err);
    if (Opts) return PQconninfoFree(Opts);
    const std::string Problem = ParseProblem(Err);
    PQfreemem(Err);
    DatabaseError("Invalid connection string: " + Problem);
}

// Asks the server to stop the session's statement. PQcancel waits for the server's answer, which
// a stopped server never gives, so it runs on a thread of its own that nothing waits for.
void CancelBeside(PGconn* Conn) {
    PGcancel* Cancel = PQgetCancel(Conn);
    if (!Cancel) return;
    try {
        std::thread([Cancel] {
            char Err[256];
            PQcancel(Cancel, Err, sizeof Err);
            PQfreeCancel(Cancel);
        }).detach();
    } catch (const std::system_error&) {
        PQfreeCancel(Cancel);  // without the cancel the server still finds the session closed
    }
}

}  // namespace

// ---- TPgConnection ----
TPgConnection::TPgConnection(TComponent* AOwner) : TComponent(AOwner) {}

TPgConnection::~TPgConnection() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    for (TPgDataSet* D : FDataSets) D->FConnection = nullptr;
    if (FConn) PQfinish(FConn);
}

void TPgConnection::CheckInactive() const {
    if (FConn) DatabaseError("Cannot perform this operation on an open connection");
}

void TPgConnection::SetConnectionString(const std::string& Value) {
    CheckInactive();
    CheckConnectionString(Value);
    FConnectionString = Value;
}
void TPgConnection::SetHost(const std::string& Value) {
    CheckInactive();
    FHost = Value;
}
void TPgConnection::SetPort(int32_t Value) {
    CheckInactive();
    if (Value < 0 || Value > 65535) DatabaseError("Invalid port " + std::to_string(Value));
    FPort = Value;
}
void TPgConnection::SetDatabaseName(const std::string& Value) {
    CheckInactive();
    FDatabaseName = Value;
}
void TPgConnection::SetUserName(const std::string& Value) {
    CheckInactive();
    FUserName = Value;
}
void TPgConnection::SetPassword(const std::string& Value) {
    CheckInactive();
    FPassword = Value;
}
void TPgConnection::SetTimeout(int32_t Value) {
    if (Value < 1) DatabaseError("Invalid timeout " + std::to_string(Value) + ": at least 1 millisecond");
    FTimeout = Value;
}

std::string TPgConnection::StoredConnectionString() const {
    if (FStorePassword || FConnectionString.empty()) return FConnectionString;
    char* Err = nullptr;
    PQconninfoOption* Opts = PQconninfoParse(FConnectionString.c_str(), &Err);
    if (!Opts) {
        // Never so: the setter refuses what libpq cannot read.
        PQfreemem(Err);
        return {};
    }
    bool HasPassword = false;
    std::string R;
    for (PQconninfoOption* O = Opts; O->keyword; ++O) {
        if (!O->val) continue;
        if (std::string(O->keyword) == "password") {
            HasPassword = true;
            continue;
        }
        std::string V;
        for (const char* P = O->val; *P; ++P) {
            if (*P == '\'' || *P == '\\') V += '\\';
            V += *P;
        }
        R += (R.empty() ? "" : " ") + std::string(O->keyword) + "='" + V + "'";
    }
    PQconninfoFree(Opts);
    return HasPassword ? R : FConnectionString;
}

void TPgConnection::CheckSettings() const {
    CheckNoNul(FConnectionString, "ConnectionString");
    CheckNoNul(FHost, "Host");
    CheckNoNul(FDatabaseName, "DatabaseName");
    CheckNoNul(FUserName, "UserName");
    CheckNoNul(FPassword, "Password");
}

bool TPgConnection::Connected() const { return FConn && !FLost && PQstatus(FConn) == CONNECTION_OK; }

int TPgConnection::BackendPID() const { return FConn ? PQbackendPID(FConn) : 0; }

void TPgConnection::SetConnected(bool Value) {
    if (Value == (FConn != nullptr)) return;
    if (Value) {
        CheckSettings();
        return Connect();
    }
    const std::vector<TPgDataSet*> Sets = FDataSets;
    for (TPgDataSet* D : Sets) D->Close();
    PQfinish(FConn);
    FConn = nullptr;
}

void TPgConnection::Connect() {
    std::vector<const char*> Keys, Values;
    auto Add = [&](const char* K, const std::string& V) {
        Keys.push_back(K);
        Values.push_back(V.c_str());
    };
    const std::string App = "qiv", Utf8 = "UTF8", PortText = std::to_string(FPort), On = "1",
                      Idle = "30", Interval = "10", Count = "3", UserTimeout = std::to_string(FTimeout);
    // Earlier entries give way to later ones: defaults, then the string, then the properties.
    // Over TCP, keepalives find a peer gone while the session is idle, and tcp_user_timeout
    // gives up on data the peer does not acknowledge; a Unix socket ignores both.
    Add("fallback_application_name", App);
    Add("keepalives", On);
    Add("keepalives_idle", Idle);
    Add("keepalives_interval", Interval);
    Add("keepalives_count", Count);
    Add("tcp_user_timeout", UserTimeout);
    if (!FConnectionString.empty()) Add("dbname", FConnectionString);
    if (!FHost.empty()) Add("host", FHost);
    if (FPort) Add("port", PortText);
    if (!FDatabaseName.empty()) Add("dbname", FDatabaseName);
    if (!FUserName.empty()) Add("user", FUserName);
    if (!FPassword.empty()) Add("password", FPassword);
    Add("client_encoding", Utf8);  // the values' bytes are UTF-8, as everywhere in the library
    Keys.push_back(nullptr);
    Values.push_back(nullptr);
    // The setter refused a string libpq cannot read, whose complaint would quote it.
    PGconn* C = PQconnectStartParams(Keys.data(), Values.data(), FConnectionString.empty() ? 0 : 1);
    try {
        AwaitConnection(C, false, "Cannot connect to the database");
    } catch (...) {
        PQfinish(C);
        throw;
    }
    FConn = C;
    try {
        Setup();
    } catch (...) {
        PQfinish(FConn);
        FConn = nullptr;
        throw;
    }
}

// The session settings the datasets read and write values by: ISO dates, floats in full
// precision, bytea in hex, and sequential scans that start at the table's start (reading by
// offset needs one order). A post waits up to five seconds for a row another session holds
// locked, as the SQLite table waits for a writer, unless the connection sets its own limit.
void TPgConnection::Setup() {
    TResult(RoundTrip(
        [](PGconn* C) {
            return PQsendQuery(
                C, "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'iso_8601'; SET extra_float_digits = 3;"
                   " SET bytea_output = 'hex'; SET synchronize_seqscans = off;"
                   " SELECT set_config('lock_timeout', '5s', false) WHERE current_setting('lock_timeout') = '0'");
        },
        "Cannot set up the session"));
}

void TPgConnection::Reconnect() {
    if (!FConn) return Open();
    FLost = true;  // until the new session is made
    if (!PQresetStart(FConn))
        throw EPgDatabaseError("Cannot reconnect to the database: " + Trimmed(PQerrorMessage(FConn)), "");
    AwaitConnection(FConn, true, "Cannot reconnect to the database");
    try {
        Setup();
    } catch (...) {
        FLost = true;  // a session without its settings would misread values
        throw;
    }
}

void TPgConnection::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        std::erase_if(FDataSets, [&](TPgDataSet* D) { return static_cast<TComponent*>(D) == AComponent; });
}

// ---- round trips ----
TPgConnection::TDeadline TPgConnection::Deadline() const {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(FTimeout);
}

std::string TPgConnection::TimedOut() const {
    return "the server did not answer within the time limit of " + std::to_string(FTimeout) + " ms (Timeout)";
}

short TPgConnection::AwaitSocket(PGconn* Conn, short Events, TDeadline Until, const std::string& Context) const {
    for (;;) {
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now());
        if (Left.count() <= 0) return 0;
        pollfd P{PQsocket(Conn), Events, 0};
        if (P.fd < 0) throw EPgDatabaseError(Context + ": the connection to the server was lost", "");
        const int N = ::poll(&P, 1, int(std::min<int64_t>(Left.count(), INT_MAX)));
        if (N > 0) return P.revents;
        if (N < 0 && errno != EINTR)
            throw EPgDatabaseError(Context + ": cannot wait for the server: " + std::strerror(errno), "");
    }
}

void TPgConnection::AwaitConnection(PGconn* Conn, bool Reset, const std::string& Context) {
    if (!Conn) throw EPgDatabaseError(Context + ": out of memory", "");
    const TDeadline Until = Deadline();
    // Before the first poll libpq waits to write.
    PostgresPollingStatusType St = PQstatus(Conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (St != PGRES_POLLING_OK) {
        // libpq's messages never carry the password.
        if (St == PGRES_POLLING_FAILED) throw EPgDatabaseError(Context + ": " + Trimmed(PQerrorMessage(Conn)), "");
        if (!AwaitSocket(Conn, St == PGRES_POLLING_READING ? POLLIN : POLLOUT, Until, Context))
            throw EPgDatabaseError(Context + ": " + TimedOut(), "");
        St = Reset ? PQresetPoll(Conn) : PQconnectPoll(Conn);
    }
    // Never blocking in a send: a stalled server cannot hold a large value's write past the deadline.
    if (PQsetnonblocking(Conn, 1) != 0) throw EPgDatabaseError(Context + ": " + Trimmed(PQerrorMessage(Conn)), "");
    FLost = false;
    ++FSession;
}

void TPgConnection::Abandon(const std::string& Context) {
    CancelBeside(FConn);
    // The server, when it goes on, finds the session closed: a transaction left open there is
    // rolled back, and nothing is waited for.
    ::shutdown(PQsocket(FConn), SHUT_RDWR);
    FLost = true;
    throw EPgDatabaseError(Context + ": " + TimedOut() + "; the connection is treated as lost (Reconnect to go on)",
                           "");
}

::pg_result* TPgConnection::RoundTrip(const TSend& Send, const std::string& Context) {
    if (!FConn) DatabaseError(Context + ": the connection is closed");
    if (FLost) throw EPgDatabaseError(Context + ": the connection to the server was lost (Reconnect to go on)", "");
    const TDeadline Until = Deadline();
    if (!Send(FConn)) RaiseResult(FConn, nullptr, Context);
    for (;;) {
        const int Flushed = PQflush(FConn);
        if (Flushed == 0) break;
        if (Flushed < 0) RaiseResult(FConn, nullptr, Context);
        // The server may answer while the statement is still being sent.
        const short Ready = AwaitSocket(FConn, POLLIN | POLLOUT, Until, Context);
        if (!Ready) Abandon(Context);
        if ((Ready & POLLIN) && !PQconsumeInput(FConn)) RaiseResult(FConn, nullptr, Context);
    }
    // Every result up to the end; the first error stands, else the last result.
    TResult Kept;
    auto Failed = [](const PGresult* R) {
        const ExecStatusType St = PQresultStatus(R);
        return St != PGRES_TUPLES_OK && St != PGRES_COMMAND_OK;
    };
    for (;;) {
        while (PQisBusy(FConn)) {
            if (!AwaitSocket(FConn, POLLIN, Until, Context)) Abandon(Context);
            if (!PQconsumeInput(FConn)) RaiseResult(FConn, nullptr, Context);
        }
        TResult R(PQgetResult(FConn));
        if (!R) break;
        if (!Kept || !Failed(Kept.get())) Kept = std::move(R);
    }
    if (!Kept || Failed(Kept.get())) RaiseResult(FConn, Kept.get(), Context);
    return Kept.release();
}

// ---- TPgDataSet ----
TPgDataSet::TPgDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TPgDataSet::~TPgDataSet() {
    try {
        Close();
    } catch (...) {
    }
    SetConnection(nullptr);
}

void TPgDataSet::SetConnection(TPgConnection* Value) {
    if (Value == FConnection) return;
    if (Active()) Close();
    if (FConnection) {
        std::erase(FConnection->FDataSets, this);
        FConnection->RemoveFreeNotification(this);
    }
    FConnection = Value;
    if (FConnection) {
        FConnection->FDataSets.push_back(this);
        FConnection->FreeNotification(this);
    }
}

void TPgDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FConnection) {
        // The connection closes its datasets before it goes.
        FConnection = nullptr;
    }
}

void TPgDataSet::SetPageSize(int32_t Value) { FPageSize = std::max<int32_t>(Value, 1); }

::pg_conn* TPgDataSet::Conn() const {
    if (!FConnection) DatabaseError("Missing Connection property");
    return FConnection->Handle();
}

void TPgDataSet::CheckConnection() const {
    if (!FConnection) DatabaseError("Missing Connection property");
    FConnection->Open();
}

void TPgDataSet::SetSource(std::string From, std::vector<TPgColumn> Columns, std::vector<int> Key, bool ListColumns,
                           std::vector<TFieldDef>& Defs) {
    FFrom = std::move(From);
    FListColumns = ListColumns;
    FColumns = std::move(Columns);
    FKey = std::move(Key);
    for (const TPgColumn& C : FColumns) {
        int32_t Size;
        const TFieldType T = TypeOf(C.Type, C.Modifier, Size);
        Defs.push_back({C.Name, T, Size, C.Generated});
    }
}

void TPgDataSet::InternalClose() {
    try {
        CloseSnapshot();
    } catch (const EDatabaseError&) {
        // The session failed, and its cursors with it.
    }
    FFrom.clear();
    FColumns.clear();
    FKey.clear();
    FFirstKey.clear();
    FLastKey.clear();
    FFirstOffset = FReadCount = 0;
}

std::string TPgDataSet::SelectList() const {
    if (!FListColumns) return "*";
    std::string R;
    for (const TPgColumn& C : FColumns) R += (R.empty() ? "" : ", ") + QuoteName(Conn(), C.Name);
    return R;
}

// "(k1, k2)" or "k1".
std::string TPgDataSet::KeyRow() const {
    std::string R;
    for (int K : FKey) R += (R.empty() ? "" : ", ") + QuoteName(Conn(), FColumns[size_t(K)].Name);
    return FKey.size() > 1 ? "(" + R + ")" : R;
}

std::vector<TDataSet::TRow> TPgDataSet::Run(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                                            const std::vector<uint32_t>& Types, const std::string& Context) const {
    const TParams P(Params, Types);
    TResult Res(RoundTrip(
        [&](PGconn* C) {
            return PQsendQueryParams(C, Sql.c_str(), int(P.Values.size()), P.Types.data(), P.Values.data(),
                                     P.Lengths.data(), P.Formats.data(), 0);
        },
        Context));
    const ExecStatusType St = PQresultStatus(Res.get());
    std::vector<TRow> Rows;
    const int N = PQntuples(Res.get()), F = PQnfields(Res.get());
    if (St == PGRES_TUPLES_OK && F != int(FColumns.size())) DatabaseError(Context + ": unexpected columns");
    Rows.reserve(size_t(N));
    for (int R = 0; R < N; ++R) {
        TRow Row;
        Row.Values.reserve(size_t(F));
        for (int I = 0; I < F; ++I) Row.Values.push_back(ValueOf(Res.get(), R, I, FColumns[size_t(I)].Type));
        for (int K : FKey) Row.Key.push_back(Row.Values[size_t(K)]);
        Rows.push_back(std::move(Row));
    }
    return Rows;
}

std::vector<std::vector<std::string>> TPgDataSet::RunText(const std::string& Sql,
                                                          const std::vector<std::string>& Params,
                                                          const std::string& Context) const {
    std::vector<const char*> Values;
    for (const std::string& S : Params) Values.push_back(S.c_str());
    TResult Res(RoundTrip(
        [&](PGconn* C) {
            return PQsendQueryParams(C, Sql.c_str(), int(Values.size()), nullptr, Values.data(), nullptr, nullptr, 0);
        },
        Context));
    std::vector<std::vector<std::string>> Rows;
    for (int R = 0; R < PQntuples(Res.get()); ++R) {
        Rows.emplace_back();
        for (int I = 0; I < PQnfields(Res.get()); ++I)
            Rows.back().push_back(PQgetisnull(Res.get(), R, I) ? "" : PQgetvalue(Res.get(), R, I));
    }
    return Rows;
}

::pg_result* TPgDataSet::RoundTrip(const TPgConnection::TSend& Send, const std::string& Context) const {
    if (!FConnection) DatabaseError("Missing Connection property");
    return FConnection->RoundTrip(Send, Context);
}

std::vector<TDataSet::TRow> TPgDataSet::RunWrite(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                                                 const std::vector<uint32_t>& Types,
                                                 const std::string& Context) const {
    RunText("BEGIN", {}, Context);
    std::vector<TRow> Rows;
    try {
        Rows = Run(Sql, Params, Types, Context);
    } catch (...) {
        // A session lost or given up takes its transaction with it.
        if (FConnection->Connected()) {
            try {
                RunText("ROLLBACK", {}, Context);
            } catch (const EDatabaseError&) {
            }
        }
        throw;
    }
    try {
        RunText("COMMIT", {}, Context);
    } catch (const EPgDatabaseError& E) {
        // A refused commit stored nothing; one that went unanswered may have stored the row.
        if (FConnection->Connected()) throw;
        throw EPgDatabaseError(E.Message() + "; the commit was sent, so the change may or may not be stored",
                               E.SqlState);
    }
    return Rows;
}

// Limit 0: no limit.
std::vector<TDataSet::TRow> TPgDataSet::Page(const std::string& Where, const std::vector<const TDBValue*>& Params,
                                             bool Descending, int64_t Offset, int64_t Limit) const {
    std::string Sql = "SELECT " + SelectList() + " FROM " + FFrom;
    if (!Where.empty()) Sql += " WHERE " + Where;
    if (!FKey.empty()) {
        std::string Order;
        for (int K : FKey)
            Order += (Order.empty() ? "" : ", ") + QuoteName(Conn(), FColumns[size_t(K)].Name) +
                     (Descending ? " DESC" : "");
        Sql += " ORDER BY " + Order;
    }
    if (Limit > 0) Sql += " LIMIT " + std::to_string(Limit);
    if (Offset > 0) Sql += " OFFSET " + std::to_string(Offset);
    std::vector<uint32_t> Types;
    for (size_t I = 0; I < Params.size(); ++I) Types.push_back(FColumns[size_t(FKey[I % FKey.size()])].Type);
    return Run(Sql, Params, Types, ReadContext());
}

bool TPgDataSet::InternalFetch(TFetchDirection Direction, std::vector<TRow>& Rows) {
    const int32_t P = FPageSize;
    std::vector<TRow> Got;
    bool More = false;
    if (FKey.empty()) {
        // By offset. The first or last page of a new snapshot replaces every row shown; the
        // others continue them.
        if ((Direction == fdFirst || Direction == fdLast) && !SnapshotLive()) OpenSnapshot();
        int64_t Start = 0, Limit = P;
        switch (Direction) {
            case fdFirst: FFirstOffset = FReadCount = 0; break;
            case fdNext: Start = FFirstOffset + FReadCount; break;
            case fdPrior:
                Start = std::max<int64_t>(0, FFirstOffset - P);
                Limit = FFirstOffset - Start;
                if (Limit == 0) return false;
                break;
            case fdLast: {
                Start = std::max<int64_t>(0, SnapshotCount() - P);
                FFirstOffset = Start;
                FReadCount = 0;
                break;
            }
        }
        Got = SnapshotRows(Start, Direction == fdPrior ? Limit : Limit + 1);
        if (Direction != fdPrior && Got.size() > size_t(P)) {
            Got.pop_back();
            More = true;
        }
        if (Direction == fdPrior) {
            FFirstOffset = Start;
            More = Start > 0;
        }
        if (Direction == fdLast) More = Start > 0;
        FReadCount += int64_t(Got.size());
    } else {
        const bool Back = Direction == fdPrior || Direction == fdLast;
        std::vector<const TDBValue*> Params;
        std::string Where;
        const TValues& Anchor = Direction == fdNext ? FLastKey : FFirstKey;
        if ((Direction == fdNext || Direction == fdPrior) && !Anchor.empty()) {
            std::string Marks;
            for (size_t I = 0; I < Anchor.size(); ++I) {
                Marks += (I ? ", $" : "$") + std::to_string(I + 1);
                Params.push_back(&Anchor[I]);
            }
            Where = KeyRow() + (Back ? " < " : " > ") + (Anchor.size() > 1 ? "(" + Marks + ")" : Marks);
        } else if (Direction == fdPrior) {
            return false;
        }
        Got = Page(Where, Params, Back, 0, int64_t(P) + 1);
        if (Got.size() > size_t(P)) {
            Got.pop_back();
            More = true;
        }
        if (Back) std::reverse(Got.begin(), Got.end());
        if (!Got.empty()) {
            if (Direction == fdFirst || Direction == fdLast || FFirstKey.empty()) {
                FFirstKey = Got.front().Key;
                FLastKey = Got.back().Key;
            } else if (Direction == fdNext) {
                FLastKey = Got.back().Key;
            } else {
                FFirstKey = Got.front().Key;
            }
        } else if (Direction == fdFirst || Direction == fdLast) {
            FFirstKey.clear();
            FLastKey.clear();
        }
    }
    for (TRow& R : Got) Rows.push_back(std::move(R));
    return More;
}

void TPgDataSet::InternalRefresh(std::vector<TRow>& Rows) {
    if (FKey.empty()) {
        OpenSnapshot();
        Rows = SnapshotRows(FFirstOffset, std::max<int64_t>(FReadCount, FPageSize));
        FReadCount = int64_t(Rows.size());
        return;
    }
    if (FFirstKey.empty()) {
        InternalFetch(fdFirst, Rows);
        return;
    }
    // The range read so far, as it is now.
    std::vector<const TDBValue*> Params;
    std::string Low, High;
    const size_t N = FFirstKey.size();
    for (size_t I = 0; I < N; ++I) {
        Low += (I ? ", $" : "$") + std::to_string(I + 1);
        High += (I ? ", $" : "$") + std::to_string(N + I + 1);
        Params.push_back(&FFirstKey[I]);
    }
    for (size_t I = 0; I < N; ++I) Params.push_back(&FLastKey[I]);
    if (N > 1) {
        Low = "(" + Low + ")";
        High = "(" + High + ")";
    }
    Rows = Page(KeyRow() + " >= " + Low + " AND " + KeyRow() + " <= " + High, Params, false, 0, 0);
}

int64_t TPgDataSet::CountRows() const {
    const auto R = RunText("SELECT count(*) FROM " + FFrom, {}, "Cannot count the rows of '" + FFrom + "'");
    return R.empty() ? 0 : std::atoll(R[0][0].c_str());
}

int TPgDataSet::GetRecordCount() const {
    if (!Active()) return 0;
    return int(std::min<int64_t>(FKey.empty() ? SnapshotCount() : CountRows(), INT_MAX));
}

// ---- snapshots ----
// A dataset read by offset reads a scrollable cursor WITH HOLD: the server runs the query once,
// at Open or Refresh, and keeps its rows for the session, whatever commits meanwhile, outside any
// transaction, so that the connection's other datasets go on writing.
void TPgDataSet::OpenSnapshot() {
    CloseSnapshot();
    const std::string Name = "qiv_snapshot_" + std::to_string(++FConnection->FSnapshots);
    RunText("DECLARE " + Name + " SCROLL CURSOR WITH HOLD FOR SELECT " + SelectList() + " FROM " + FFrom, {},
            ReadContext());
    FSnapshot = Name;
    FSnapshotSession = FConnection->FSession;
    FSnapshotAt = 0;
    FSnapshotRows = -1;
}

bool TPgDataSet::SnapshotLive() const {
    return !FSnapshot.empty() && FConnection && FConnection->Connected() && FSnapshotSession == FConnection->FSession;
}

void TPgDataSet::CloseSnapshot() {
    const bool Live = SnapshotLive();
    const std::string Name = std::exchange(FSnapshot, {});
    if (Live) RunText("CLOSE " + Name, {}, ReadContext());  // else it went with its session
}

void TPgDataSet::MoveSnapshot(int64_t Position) const {
    if (FSnapshotAt == Position) return;
    FSnapshotAt = -1;  // unknown should a move fail
    // A count in MOVE is at most INT32_MAX.
    int64_t At = std::min<int64_t>(Position, INT32_MAX);
    RunText("MOVE ABSOLUTE " + std::to_string(At) + " IN " + FSnapshot, {}, ReadContext());
    for (int64_t Step; At < Position; At += Step) {
        Step = std::min<int64_t>(Position - At, INT32_MAX);
        RunText("MOVE FORWARD " + std::to_string(Step) + " IN " + FSnapshot, {}, ReadContext());
    }
    FSnapshotAt = Position;
}

void TPgDataSet::CheckSnapshot() const {
    if (!SnapshotLive())
        DatabaseError(ReadContext() + ": the rows were read in a session that was lost; Refresh reads them again");
}

std::vector<TDataSet::TRow> TPgDataSet::SnapshotRows(int64_t Offset, int64_t Count) const {
    CheckSnapshot();
    MoveSnapshot(Offset);
    FSnapshotAt = -1;
    // A page of more than INT32_MAX rows, which FETCH cannot count, is every row left.
    const std::string N = Count > INT32_MAX ? "ALL" : std::to_string(Count);
    std::vector<TRow> Rows = Run("FETCH FORWARD " + N + " FROM " + FSnapshot, {}, {}, ReadContext());
    // Short of Count, the cursor stands past the end.
    if (int64_t(Rows.size()) == Count) FSnapshotAt = Offset + Count;
    return Rows;
}

int64_t TPgDataSet::SnapshotCount() const {
    if (FSnapshotRows >= 0) return FSnapshotRows;
    CheckSnapshot();
    MoveSnapshot(0);
    FSnapshotAt = -1;
    TResult Res(RoundTrip(
        [&](PGconn* C) { return PQsendQuery(C, ("MOVE FORWARD ALL IN " + FSnapshot).c_str()); }, ReadContext()));
    FSnapshotRows = std::atoll(PQcmdTuples(Res.get()));
    return FSnapshotRows;
}

// ---- TPgTable ----
TPgTable::TPgTable(TComponent* AOwner) : TPgDataSet(AOwner) {}

TPgTable::~TPgTable() = default;

void TPgTable::SetSchemaName(const std::string& Value) {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
    FSchemaName = Value;
}

void TPgTable::SetTableName(const std::string& Value) {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
    FTableName = Value;
}

void TPgTable::InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& /*Rows*/) {
    if (FTableName.empty()) DatabaseError("Missing TableName property");
    CheckNoNul(FSchemaName, "SchemaName");
    CheckNoNul(FTableName, "TableName");
    CheckConnection();
    PGconn* C = Conn();
    const std::string Name = (FSchemaName.empty() ? "" : QuoteName(C, FSchemaName) + ".") + QuoteName(C, FTableName);
    const std::string Context = "Cannot open table '" + FTableName + "'";
    // The quoted name goes as a value: the server resolves it as regclass input.
    const auto Rel = RunText("SELECT c.oid, c.relkind, has_table_privilege(c.oid, 'UPDATE')"
                             " FROM pg_catalog.pg_class c WHERE c.oid = $1::pg_catalog.regclass",
                             {Name}, Context);
    if (Rel.empty()) DatabaseError(Context + ": no such table");
    FOid = TDBValue::Text(Rel[0][0]);
    const std::string& Oid = FOid.Bytes;
    const std::string Kind = Rel[0][1];
    const auto Catalog = CatalogColumns(Context);
    FColumnsToken = TDBValue::Text(Catalog.empty() ? std::string() : Catalog[0][6]);
    std::vector<TPgColumn> Cols;
    for (const auto& R : Catalog)
        Cols.push_back({R[0], uint32_t(std::strtoul(R[1].c_str(), nullptr, 10)), int32_t(std::atol(R[2].c_str())),
                        R[3] == "t"});
    std::vector<int> Key;
    for (const auto& R : RunText("SELECT a.attname FROM pg_catalog.pg_index i"
                                 " CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n)"
                                 " JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
                                 " WHERE i.indrelid = $1::pg_catalog.oid AND i.indisprimary ORDER BY k.n",
                                 {Oid}, Context))
        for (size_t I = 0; I < Cols.size(); ++I)
            if (Cols[I].Name == R[0]) Key.push_back(int(I));
    std::string Reason;
    if (Kind == "v" || Kind == "m")
        Reason = "'" + FTableName + "' is a view";
    else if (Key.empty())
        Reason = "table '" + FTableName + "' has no primary key";
    else if (Rel[0][2] != "t")
        Reason = "the user may not change table '" + FTableName + "'";
    SetReadOnlyReason(Reason);
    SetSource(Name, std::move(Cols), std::move(Key), true, Defs);
    SetShape(FTableName, ShapeOf(Catalog));
}

void TPgTable::InternalClose() {
    TPgDataSet::InternalClose();
    FOid = FColumnsToken = TDBValue{};
}

std::vector<std::vector<std::string>> TPgTable::CatalogColumns(const std::string& Context) const {
    // One statement: the token describes the very columns listed.
    return RunText("SELECT attname, atttypid, atttypmod, attgenerated <> '', attnum,"
                   " pg_catalog.format_type(atttypid, atttypmod), " + ColumnsToken("$1::pg_catalog.oid") +
                   " FROM pg_catalog.pg_attribute"
                   " WHERE attrelid = $1::pg_catalog.oid AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
                   {FOid.Bytes}, Context);
}

std::string TPgTable::ColumnsToken(const std::string& Oid) {
    return "(SELECT pg_catalog.array_agg(ROW(attnum, atttypid, atttypmod, attname) ORDER BY attnum)::pg_catalog.text"
           " FROM pg_catalog.pg_attribute WHERE attrelid = " + Oid + " AND attnum > 0 AND NOT attisdropped)";
}

std::string TPgTable::ColumnsUnchanged(std::vector<const TDBValue*>& Params, std::vector<uint32_t>& Types) const {
    Params.insert(Params.end(), {&FOid, &FColumnsToken});
    Types.insert(Types.end(), {oidOid, oidText});
    return ColumnsToken("$" + std::to_string(Params.size() - 1)) + " = $" + std::to_string(Params.size());
}

TDataSet::TShape TPgTable::ShapeOf(const std::vector<std::vector<std::string>>& Catalog) {
    TShape Shape;
    for (const auto& R : Catalog) Shape.push_back({R[0], R[5], std::atoll(R[4].c_str())});
    return Shape;
}

void TPgTable::CheckColumns() { CheckShape(ShapeOf(CatalogColumns("Cannot read the columns of '" + From() + "'"))); }

void TPgTable::CheckColumnsAfterError() {
    try {
        CheckColumns();
    } catch (const EPgDatabaseError&) {
    }
}

void TPgTable::InternalRefresh(std::vector<TRow>& Rows) {
    try {
        TPgDataSet::InternalRefresh(Rows);
    } catch (const EPgDatabaseError&) {
        CheckColumnsAfterError();
        throw;
    }
    CheckColumns();
}

std::string TPgTable::Condition(const TRow& Original, const std::vector<bool>* Changed, bool AllColumns,
                                std::vector<const TDBValue*>& Params, std::vector<uint32_t>& Types) const {
    PGconn* C = Conn();
    const auto& Cols = Columns();
    const auto& Key = KeyColumns();
    if (Key.empty() || Original.Key.size() != Key.size()) DatabaseError("The record has no key");
    std::string Where;
    auto Mark = [&](const TDBValue& V, uint32_t Type) {
        Params.push_back(&V);
        Types.push_back(Type);
        return "$" + std::to_string(Params.size());
    };
    for (size_t I = 0; I < Key.size(); ++I) {
        const TPgColumn& K = Cols[size_t(Key[I])];
        Where += (I ? " AND " : "") + QuoteName(C, K.Name) + " = " + Mark(Original.Key[I], K.Type);
    }
    for (size_t I = 0; I < Cols.size(); ++I) {
        if (!AllColumns && !(Changed && (*Changed)[I])) continue;
        if (std::find(Key.begin(), Key.end(), int(I)) != Key.end()) continue;
        const std::string Col = QuoteName(C, Cols[I].Name);
        if (HasEquality(Cols[I].Type))
            Where += " AND " + Col + " IS NOT DISTINCT FROM " + Mark(Original.Values[I], Cols[I].Type);
        else
            Where += " AND " + Col + "::pg_catalog.text IS NOT DISTINCT FROM " + Mark(Original.Values[I], oidText);
    }
    return Where;
}

TDataSet::TRow TPgTable::WriteOne(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                                  const std::vector<uint32_t>& Types, const std::string& Context, TWriteKind Kind,
                                  const std::string& Where, size_t WhereParams) {
    if (ShapeChanged()) CheckColumns();
    // The write is a transaction of its own: it writes its row whole or not at all.
    std::vector<TRow> Rows;
    try {
        Rows = RunWrite(Sql + " RETURNING " + SelectList(), Params, Types, Context);
    } catch (const EPgDatabaseError&) {
        CheckColumnsAfterError();
        throw;
    }
    if (Rows.empty()) {
        // The columns first: the write requires them unchanged. Then the row, read again after
        // the write: a change made meanwhile is reported as another user's.
        CheckColumns();
        NothingWritten(Kind, Kind != wkInsert &&
                                 !Run("SELECT " + SelectList() + " FROM " + From() + " WHERE " + Where,
                                      {Params.begin(), Params.begin() + ptrdiff_t(WhereParams)},
                                      {Types.begin(), Types.begin() + ptrdiff_t(WhereParams)}, Context)
                                      .empty());
    }
    if (Rows.size() > 1) DatabaseError(Context + ": more than one row has this record's key");
    return std::move(Rows.front());
}

TDataSet::TRow TPgTable::InternalPost(const TRow& Original, const TRow& Row, const std::vector<bool>& Changed,
                                      bool Inserting) {
    PGconn* C = Conn();
    const auto& Cols = Columns();
    std::vector<const TDBValue*> Params;
    std::vector<uint32_t> Types;
    std::string Sql;
    if (Inserting) {
        // Only what was set: the others take the table's defaults.
        std::string Names, Marks;
        for (size_t I = 0; I < Cols.size(); ++I) {
            if (!Changed[I]) continue;
            Params.push_back(&Row.Values[I]);
            Types.push_back(Cols[I].Type);
            Names += (Names.empty() ? "" : ", ") + QuoteName(C, Cols[I].Name);
            Marks += (Marks.empty() ? "$" : ", $") + std::to_string(Params.size());
        }
        // A SELECT of nothing fills every column with its default, as DEFAULT VALUES would.
        Sql = "INSERT INTO " + From() + (Names.empty() ? "" : " (" + Names + ")") + " SELECT " + Marks + " WHERE " +
              ColumnsUnchanged(Params, Types);
        return WriteOne(Sql, Params, Types, "Cannot post", wkInsert);
    }
    // The condition's parameters first, so that it can be run again on its own.
    const std::string Where = Condition(Original, UpdateMode() == upWhereChanged ? &Changed : nullptr,
                                        UpdateMode() == upWhereAll, Params, Types);
    const size_t WhereParams = Params.size();
    std::string Set;
    for (size_t I = 0; I < Cols.size(); ++I) {
        if (!Changed[I]) continue;
        Params.push_back(&Row.Values[I]);
        Types.push_back(Cols[I].Type);
        Set += (Set.empty() ? "" : ", ") + QuoteName(C, Cols[I].Name) + " = $" + std::to_string(Params.size());
    }
    Sql = "UPDATE " + From() + " SET " + Set + " WHERE " + Where + " AND " + ColumnsUnchanged(Params, Types);
    return WriteOne(Sql, Params, Types, "Cannot post", wkUpdate, Where, WhereParams);
}

void TPgTable::InternalDelete(const TRow& Row) {
    std::vector<const TDBValue*> Params;
    std::vector<uint32_t> Types;
    const std::string Where = Condition(Row, nullptr, UpdateMode() == upWhereAll, Params, Types);
    const size_t WhereParams = Params.size();
    const std::string Sql = "DELETE FROM " + From() + " WHERE " + Where + " AND " + ColumnsUnchanged(Params, Types);
    WriteOne(Sql, Params, Types, "Cannot delete", wkDelete, Where, WhereParams);
}

// ---- TPgQuery ----
TPgQuery::TPgQuery(TComponent* AOwner) : TPgDataSet(AOwner) {}

TPgQuery::~TPgQuery() = default;

void TPgQuery::SetSQL(const std::string& Value) {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
    FSQL = Value;
}

void TPgQuery::InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>& /*Rows*/) {
    if (FSQL.empty()) DatabaseError("Missing SQL property");
    CheckNoNul(FSQL, "SQL");
    CheckConnection();
    // As a subquery the text can only be one SELECT; describing it reads no rows.
    const std::string From = "(" + FSQL + "\n) AS q";  // on a line of its own: after a "--" comment too
    const std::string Select = "SELECT * FROM " + From;
    TResult(RoundTrip([&](PGconn* C) { return PQsendPrepare(C, "", Select.c_str(), 0, nullptr); },
                      "Cannot open the query"));
    TResult Res(RoundTrip([](PGconn* C) { return PQsendDescribePrepared(C, ""); }, "Cannot open the query"));
    std::vector<TPgColumn> Cols;
    for (int I = 0; I < PQnfields(Res.get()); ++I)
        Cols.push_back({PQfname(Res.get(), I), PQftype(Res.get(), I), PQfmod(Res.get(), I), false});
    SetReadOnlyReason("a query's rows cannot be changed");
    SetSource(From, std::move(Cols), {}, false, Defs);
}

TDataSet::TRow TPgQuery::InternalPost(const TRow&, const TRow&, const std::vector<bool>&, bool) {
    DatabaseError("Cannot modify a read-only dataset");
}

void TPgQuery::InternalDelete(const TRow&) { DatabaseError("Cannot modify a read-only dataset"); }

// ---- published properties ----
namespace {

const TPublished<TPgConnection> PgConnectionProperties{
    {"ConnectionString", &TPgConnection::StoredConnectionString, &TPgConnection::SetConnectionString},
    {"DatabaseName", &TPgConnection::DatabaseName, &TPgConnection::SetDatabaseName},
    {"Host", &TPgConnection::Host, &TPgConnection::SetHost},
    {"Password", &TPgConnection::Password, &TPgConnection::SetPassword,
     Stored([](TPgConnection* C) { return C->StorePassword(); })},
    {"Port", &TPgConnection::Port, &TPgConnection::SetPort, 0},
    {"StorePassword", &TPgConnection::StorePassword, &TPgConnection::SetStorePassword, false},
    {"Timeout", &TPgConnection::Timeout, &TPgConnection::SetTimeout, TPgConnection::DefaultTimeout},
    {"UserName", &TPgConnection::UserName, &TPgConnection::SetUserName},
};

const TPublished<TPgTable> PgTableProperties{
    {"Connection", &TPgTable::Connection, &TPgTable::SetConnection},
    {"PageSize", &TPgTable::PageSize, &TPgTable::SetPageSize, 200},
    {"ReadOnly", &TPgTable::ReadOnly, &TPgTable::SetReadOnly, false},
    {"SchemaName", &TPgTable::SchemaName, &TPgTable::SetSchemaName},
    {"TableName", &TPgTable::TableName, &TPgTable::SetTableName},
    {"UpdateMode", &TPgTable::UpdateMode, &TPgTable::SetUpdateMode, upWhereChanged},
};

const TPublished<TPgQuery> PgQueryProperties{
    {"Connection", &TPgQuery::Connection, &TPgQuery::SetConnection},
    {"PageSize", &TPgQuery::PageSize, &TPgQuery::SetPageSize, 200},
    {"SQL", &TPgQuery::SQL, &TPgQuery::SetSQL},
};

const bool ClassesRegistered = [] {
    RegisterClass<TPgConnection>("TPgConnection");
    RegisterClass<TPgTable>("TPgTable");
    RegisterClass<TPgQuery>("TPgQuery");
    return true;
}();

}  // namespace
}  // namespace Vcl
