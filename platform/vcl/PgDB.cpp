// Data access on a PostgreSQL server: the connection, the paged dataset, the table and the query.
//
// Sections: helpers · TPgConnection · round trips · TPgDataSet · snapshots · TPgTable · TPgQuery ·
// published properties.
//
// Every value goes to the server as a bound parameter (PQsendQueryParams, or PQsendQueryPrepared
// for the statements a session keeps) and every name as an identifier quoted by
// PQescapeIdentifier: nothing the user typed or a table holds becomes SQL. Every exchange with the
// server goes through TPgConnection::RoundTrip, which waits in poll() on the session's socket,
// never longer than the connection's Timeout.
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
    // The built-in types have the same oids on every PostgreSQL server, so they can be constants
    // here. A type made in the database, such as an enum or a domain's own type, is not in the
    // list and is handled as text.
    oidBool = 16, oidBytea = 17, oidChar = 18, oidName = 19, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23,
    oidText = 25, oidOid = 26, oidFloat4 = 700, oidFloat8 = 701, oidBpchar = 1042, oidVarchar = 1043,
    oidDate = 1082, oidTime = 1083, oidTimestamp = 1114, oidTimestampTz = 1184, oidTimeTz = 1266,
    oidNumeric = 1700, oidUuid = 2950
};

// Lets a PGresult be freed while an exception unwinds, which matters because the functions here
// raise with a result still in hand.
struct TResultFree {
    void operator()(PGresult* R) const { PQclear(R); }
};
using TResult = std::unique_ptr<PGresult, TResultFree>;

// A null pointer gives an empty string. Trailing newlines and spaces go because libpq ends its
// messages with a newline, which would break up the sentence the message is put into.
std::string Trimmed(const char* S) {
    std::string R = S ? S : "";
    while (!R.empty() && (R.back() == '\n' || R.back() == ' ')) R.pop_back();
    return R;
}

// The server's message with its detail, or libpq's when the connection failed.
[[noreturn]] void RaiseResult(PGconn* Conn, const PGresult* Res, const std::string& Context) {
    // The strings PQresultErrorField returns belong to Res, so they are copied into Msg and the
    // exception before the throw unwinds the caller and frees the result. Without a result, or
    // without a primary message in it, the text comes from the connection and the SQLSTATE is
    // empty.
    const char* State = Res ? PQresultErrorField(Res, PG_DIAG_SQLSTATE) : nullptr;
    const char* Primary = Res ? PQresultErrorField(Res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* Detail = Res ? PQresultErrorField(Res, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    std::string Msg = Primary ? Trimmed(Primary) : Trimmed(Conn ? PQerrorMessage(Conn) : "out of memory");
    if (Detail) Msg += " (" + Trimmed(Detail) + ")";
    // The status is read after the failure, so a statement that failed because the server went
    // away says so ahead of the server's or libpq's own words.
    if (Conn && PQstatus(Conn) == CONNECTION_BAD) Msg = "the connection to the server was lost: " + Msg;
    throw EPgDatabaseError(Context + ": " + Msg, State ? State : "");
}

[[noreturn]] void DatabaseError(const std::string& Msg) { throw EDatabaseError(Msg); }

// The name comes back inside double quotes with any quote in it doubled: a"b becomes "a""b". Upper
// case and spaces in a name survive this way. The connection is needed because the escaping
// depends on its encoding, and libpq's buffer must go back through PQfreemem.
std::string QuoteName(PGconn* Conn, const std::string& Name) {
    char* Q = PQescapeIdentifier(Conn, Name.data(), Name.size());
    if (!Q) DatabaseError("Invalid name '" + Name + "': " + Trimmed(PQerrorMessage(Conn)));
    std::string R = Q;
    PQfreemem(Q);
    return R;
}

// Size stays 0 except for a varchar or char with a declared length. The modifier is that length
// plus 4: varchar(10) arrives as 14, so Size is (14 - 4) * 4 = 40 bytes. The minimum with
// INT32_MAX is taken in 64 bits, so a huge declared length cannot overflow. Types not listed
// become strings, matching the text ValueOf returns for them.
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
        // An unknown type counts as having no equality, because for one like json the server has
        // no = operator and the whole statement would fail. Condition then compares the text
        // forms.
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
    // The hex form is what Setup asks for with bytea_output; a session switched to the escape
    // format would end here with an error rather than yield wrong bytes.
    if (N < 2 || S[0] != '\\' || S[1] != 'x') DatabaseError("Unexpected bytea value from the server");
    std::string R;
    R.reserve((N - 2) / 2);
    // Two digits make one byte: for \x0aff, N is 6, I = 2 gives 0a and I = 4 gives ff, so two
    // bytes result, as reserved above.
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
    // These are the server's spellings of the special values. They are handled first because
    // std::to_chars writes its own forms for them.
    if (std::isnan(V)) return "NaN";
    if (std::isinf(V)) return V > 0 ? "Infinity" : "-Infinity";
    char Buf[40];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // so 0.1 is sent as 0.1, whatever the locale. It writes no terminating NUL, hence the string
    // is built up to R.ptr.
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    return std::string(Buf, R.ptr);
}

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

// The parameters of one statement: numbers as text of their own, other values as they are held.
struct TPgConnection::TParams {
    // Values points into the strings of Text. Text is therefore sized once and not resized later,
    // and a TParams must stay alive and uncopied while libpq uses it: a copy's Values would still
    // point into the original.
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
                    Values[I] = V.Bytes.c_str();
                    continue;
                case TDBValue::vkBlob:
                    Formats[I] = 1;  // binary: the bytes as they are
                    Lengths[I] = int(std::min<size_t>(V.Bytes.size(), INT_MAX));
                    if (V.Bytes.size() > size_t(INT_MAX)) DatabaseError("A value is too large to send");
                    Values[I] = V.Bytes.data();
                    continue;
            }
            Values[I] = Text[I].c_str();
        }
    }
    // Text values, their types left to the server.
    explicit TParams(const std::vector<std::string>& Params)
        : Values(Params.size()), Lengths(Params.size()), Formats(Params.size()), Types(Params.size()) {
        for (size_t I = 0; I < Params.size(); ++I) Values[I] = Params[I].c_str();
    }
};

// A table as the catalog described it (TPgTable::ReadShape): the rows of CatalogColumns, and
// the condition that it still holds, whose parameters point into the shape.
struct TPgConnection::TTableShape {
    TTableShape() = default;
    TTableShape(const TTableShape&) = delete;
    TTableShape& operator=(const TTableShape&) = delete;
    TDBValue Name, Oid, ColumnsToken, MayUpdate, KeyConstraint, KeyDefinition;
    // The table as its schema names it: every statement reads and writes that table, which a name
    // found on the search path may stop standing for.
    std::string From;
    std::string Kind;  // pg_class.relkind
    std::vector<std::vector<std::string>> Catalog;
    std::vector<TPgDataSet::TPgColumn> Columns;
    std::vector<int> Key;  // positions in Columns, in the key's order
    TPgDataSet::TGuard Holds;
};

// ---- TPgConnection ----
TPgConnection::TPgConnection(TComponent* AOwner) : TComponent(AOwner) {}

// Closing can raise, which a destructor must not let out, so the error is dropped. Datasets still
// listed lose their pointer, so that their own destructors do not reach into this object when they
// call SetConnection(nullptr). The handle is still set at the end only if closing did not get as
// far as finishing it.
TPgConnection::~TPgConnection() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    for (TPgDataSet* D : FDataSets) D->FConnection = nullptr;
    if (FConn) PQfinish(FConn);
}

// Tests the handle and not its status, so a connection the server has dropped still counts as open
// until it is closed.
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
    // Drops a dataset that is being destroyed from the list. The comparison is by address alone,
    // so any component may be passed, whether a dataset or not.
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
    // What the server kept for the last session went with it, and what was read there may no
    // longer hold.
    FShapes.clear();
    FPrepared.clear();
    FUnprepared.clear();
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

::pg_result* TPgConnection::Execute(const std::string& Sql, const TParams& P, bool Prepared,
                                    const std::string& Context) {
    const int N = int(P.Values.size());
    if (!Prepared)
        return RoundTrip(
            [&](PGconn* C) {
                return PQsendQueryParams(C, Sql.c_str(), N, P.Types.data(), P.Values.data(), P.Lengths.data(),
                                         P.Formats.data(), 0);
            },
            Context);
    // The same text with other parameter types is another statement.
    std::string Key = Sql;
    for (const Oid T : P.Types) Key += '\0' + std::to_string(T);
    for (bool First = true;; First = false) {
        const std::string Name = Prepare(Key, Sql, P, Context);
        try {
            return RoundTrip(
                [&](PGconn* C) {
                    return PQsendQueryPrepared(C, Name.c_str(), N, P.Values.data(), P.Lengths.data(), P.Formats.data(),
                                               0);
                },
                Context);
        } catch (const EPgDatabaseError& E) {
            // The server plans a kept statement again when what it reads changed, but refuses to
            // run it once its rows' columns would change. Prepared again, it runs as its text now
            // reads, as it would unprepared; within a transaction the failure stands.
            if (E.SqlState != "0A000") throw;
            Unprepare(Key);
            if (!First || PQtransactionStatus(FConn) != PQTRANS_IDLE) throw;
        }
    }
}

std::string TPgConnection::Prepare(const std::string& Key, const std::string& Sql, const TParams& P,
                                   const std::string& Context) {
    if (const auto It = FPrepared.find(Key); It != FPrepared.end()) {
        It->second.Used = ++FUses;
        return It->second.Name;
    }
    if (FPrepared.size() >= MaxPrepared)
        Unprepare(std::min_element(FPrepared.begin(), FPrepared.end(), [](const auto& A, const auto& B) {
                      return A.second.Used < B.second.Used;
                  })->first);
    // Dropped outside a transaction, where a failure can spoil no write.
    if (!FUnprepared.empty() && PQtransactionStatus(FConn) == PQTRANS_IDLE) {
        std::string Drop;
        for (const std::string& Name : std::exchange(FUnprepared, {})) Drop += "DEALLOCATE " + Name + ";";
        TResult(RoundTrip([&](PGconn* C) { return PQsendQuery(C, Drop.c_str()); }, Context));
    }
    const std::string Name = "qiv_statement_" + std::to_string(++FStatements);
    TResult(RoundTrip([&](PGconn* C) { return PQsendPrepare(C, Name.c_str(), Sql.c_str(), int(P.Types.size()),
                                                            P.Types.data()); },
                      Context));
    FPrepared[Key] = {Name, ++FUses};
    return Name;
}

void TPgConnection::Unprepare(const std::string& Key) {
    const auto It = FPrepared.find(Key);
    if (It == FPrepared.end()) return;
    FUnprepared.push_back(It->second.Name);
    FPrepared.erase(It);
}

// ---- TPgDataSet ----
TPgDataSet::TPgDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// Closing may raise and the error is dropped here. Detaching afterwards takes this dataset out of
// the connection's list, which would otherwise keep a dangling pointer.
TPgDataSet::~TPgDataSet() {
    try {
        Close();
    } catch (...) {
    }
    SetConnection(nullptr);
}

// Keeps both sides in step: this pointer, the connection's FDataSets and the free notification
// change together. An open dataset is closed first, because its rows and paging position belong to
// the old connection. The early return also prevents a second entry in the list.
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

// At least 1: with a page of 0, InternalFetch would read its one probe row, discard it and report
// more rows without delivering any.
void TPgDataSet::SetPageSize(int32_t Value) { FPageSize = std::max<int32_t>(Value, 1); }

::pg_conn* TPgDataSet::Conn() const {
    if (!FConnection) DatabaseError("Missing Connection property");
    // The result is null while the connection is closed, so Run and RunText test it before use.
    return FConnection->Handle();
}

// Opening a dataset opens its connection on demand, so both InternalOpen methods call this before
// they use Conn.
void TPgDataSet::CheckConnection() const {
    if (!FConnection) DatabaseError("Missing Connection property");
    FConnection->Open();
}

void TPgDataSet::SetSource(std::string From, std::vector<TPgColumn> Columns, std::vector<int> Key, bool ListColumns,
                           std::vector<TFieldDef>& Defs) {
    FFrom = std::move(From);
    FColumns = std::move(Columns);
    FKey = std::move(Key);
    PGconn* C = Conn();
    FSelectList = ListColumns ? "" : "*";
    if (ListColumns)
        for (const TPgColumn& Col : FColumns) FSelectList += (FSelectList.empty() ? "" : ", ") + QuoteName(C, Col.Name);
    FKeyRow = FOrder[0] = FOrder[1] = "";
    for (int K : FKey) {
        const std::string Name = QuoteName(C, FColumns[size_t(K)].Name);
        FKeyRow += (FKeyRow.empty() ? "" : ", ") + Name;
        FOrder[0] += (FOrder[0].empty() ? "" : ", ") + Name;
        FOrder[1] += (FOrder[1].empty() ? "" : ", ") + Name + " DESC";
    }
    if (FKey.size() > 1) FKeyRow = "(" + FKeyRow + ")";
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
    FFirstPage = {};
    FFrom.clear();
    FColumns.clear();
    FKey.clear();
    FFirstKey.clear();
    FLastKey.clear();
    FFirstOffset = FReadCount = 0;
}

std::vector<TDataSet::TRow> TPgDataSet::Run(const std::string& Sql, const std::vector<const TDBValue*>& Params,
                                            const std::vector<uint32_t>& Types, const std::string& Context,
                                            bool Prepared, const TGuard* Guard) const {
    if (!FConnection) DatabaseError("Missing Connection property");
    TResult Res(FConnection->Execute(Sql, TPgConnection::TParams(Params, Types), Prepared, Context));
    const ExecStatusType St = PQresultStatus(Res.get());
    std::vector<TRow> Rows;
    const int N = PQntuples(Res.get()), F = PQnfields(Res.get());
    if (Guard && Guard->Table && !Describes(Res.get(), *Guard))
        DatabaseError(Context + ": the table's columns changed while it was being read");
    if (St == PGRES_TUPLES_OK && F != int(FColumns.size())) DatabaseError(Context + ": unexpected columns");
    Rows.resize(size_t(N));
    for (int R = 0; R < N; ++R) {
        TRow& Row = Rows[size_t(R)];
        Row.Values.reserve(size_t(F));
        for (int I = 0; I < F; ++I) Row.Values.push_back(ValueOf(Res.get(), R, I, FColumns[size_t(I)].Type));
        Row.Key.reserve(FKey.size());
        for (int K : FKey) Row.Key.push_back(Row.Values[size_t(K)]);
    }
    return Rows;
}

std::vector<std::vector<std::string>> TPgDataSet::RunText(const std::string& Sql,
                                                          const std::vector<std::string>& Params,
                                                          const std::string& Context, bool Prepared) const {
    if (!FConnection) DatabaseError("Missing Connection property");
    TResult Res(FConnection->Execute(Sql, TPgConnection::TParams(Params), Prepared, Context));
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
        Rows = Run(Sql, Params, Types, Context, true);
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
                                             const std::vector<uint32_t>& Types, bool Descending, int64_t Limit,
                                             const TGuard* Guard) const {
    std::string Sql = "SELECT " + ListFor(Guard) + " FROM " + FFrom;
    if (!Where.empty()) Sql += " WHERE " + Where;
    if (!FKey.empty()) Sql += " ORDER BY " + FOrder[Descending];
    if (Limit > 0) Sql += " LIMIT " + std::to_string(Limit);
    return Run(Sql, Params, Types, ReadContext(), true, Guard);
}

// Every column of the table, whose description then shows what the server read.
const std::string& TPgDataSet::ListFor(const TGuard* Guard) const {
    static const std::string All = "*";
    return Guard && Guard->Table ? All : FSelectList;
}

bool TPgDataSet::Describes(const PGresult* Res, const TGuard& Guard) const {
    if (PQnfields(Res) != int(FColumns.size()) || Guard.Numbers.size() != FColumns.size()) return false;
    for (int I = 0; I < PQnfields(Res); ++I) {
        const TPgColumn& C = FColumns[size_t(I)];
        if (PQftable(Res, I) != Guard.Table || PQftablecol(Res, I) != Guard.Numbers[size_t(I)] ||
            PQftype(Res, I) != C.Type || PQfmod(Res, I) != C.Modifier || C.Name != PQfname(Res, I))
            return false;
    }
    return true;
}

// The types of parameters that are key values, anchors of a page or bounds of a range.
std::vector<uint32_t> TPgDataSet::KeyTypes(size_t Count) const {
    std::vector<uint32_t> Types;
    for (size_t I = 0; I < Count; ++I) Types.push_back(FColumns[size_t(FKey[I % FKey.size()])].Type);
    return Types;
}

bool TPgDataSet::InternalFetch(TFetchDirection Direction, std::vector<TRow>& Rows) {
    if (Direction == fdFirst && FFirstPage.Held) {
        FFirstPage.Held = false;
        Rows = std::move(FFirstPage.Rows);
        FFirstPage.Rows.clear();
        return FFirstPage.More;
    }
    return ReadPage(Direction, Rows, nullptr);
}

bool TPgDataSet::ReadFirstPage(const TGuard& Guard) {
    std::vector<TRow> Rows;
    const bool More = ReadPage(fdFirst, Rows, &Guard);
    if (Rows.empty()) {
        // An empty table, or one the condition does not hold for.
        const TPgConnection::TParams P(Guard.Params, Guard.Types);
        TResult Res(FConnection->Execute("SELECT WHERE " + Guard.Where, P, true, ReadContext()));
        if (PQntuples(Res.get()) == 0) return false;
    }
    FFirstPage = {true, More, std::move(Rows)};
    return true;
}

bool TPgDataSet::ReadPage(TFetchDirection Direction, std::vector<TRow>& Rows, const TGuard* Guard) {
    const int32_t P = FPageSize;
    std::vector<TRow> Got;
    bool More = false;
    if (FKey.empty()) {
        // By offset. The first or last page of a new snapshot replaces every row shown; the
        // others continue them.
        if (Guard) OpenSnapshot(Guard);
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
        Got = SnapshotRows(Start, Direction == fdPrior ? Limit : Limit + 1, Guard);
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
        Got = Guard ? Page(Guard->Where, Guard->Params, Guard->Types, false, int64_t(P) + 1, Guard)
                    : Page(Where, Params, KeyTypes(Params.size()), Back, int64_t(P) + 1);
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
    Rows.insert(Rows.end(), std::make_move_iterator(Got.begin()), std::make_move_iterator(Got.end()));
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
    Rows = Page(KeyRow() + " >= " + Low + " AND " + KeyRow() + " <= " + High, Params, KeyTypes(Params.size()), false,
                0);
}

int64_t TPgDataSet::CountRows() const {
    const auto R = RunText("SELECT count(*) FROM " + FFrom, {}, "Cannot count the rows of '" + FFrom + "'", true);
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
void TPgDataSet::OpenSnapshot(const TGuard* Guard) {
    CloseSnapshot();
    const std::string Name = "qiv_snapshot_" + std::to_string(++FConnection->FSnapshots);
    Run("DECLARE " + Name + " SCROLL CURSOR WITH HOLD FOR SELECT " + ListFor(Guard) + " FROM " + FFrom +
            (Guard ? " WHERE " + Guard->Where : ""),
        Guard ? Guard->Params : std::vector<const TDBValue*>{}, Guard ? Guard->Types : std::vector<uint32_t>{},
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

std::vector<TDataSet::TRow> TPgDataSet::SnapshotRows(int64_t Offset, int64_t Count, const TGuard* Guard) const {
    CheckSnapshot();
    MoveSnapshot(Offset);
    FSnapshotAt = -1;
    // A page of more than INT32_MAX rows, which FETCH cannot count, is every row left.
    const std::string N = Count > INT32_MAX ? "ALL" : std::to_string(Count);
    std::vector<TRow> Rows = Run("FETCH FORWARD " + N + " FROM " + FSnapshot, {}, {}, ReadContext(), false, Guard);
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

// The quoted name is built when the table opens and used for all its statements, so it may not
// change in between.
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
    const auto Kept = Connection()->FShapes.find(Name);
    std::shared_ptr<const TTableShape> Shape = Kept == Connection()->FShapes.end() ? nullptr : Kept->second;
    try {
        // The first page requires the shape it is read by to hold: one kept from an earlier open
        // is read again from the catalog when it no longer does.
        if (Shape) {
            Use(std::move(Shape), Defs);
            try {
                if (ReadFirstPage(FTableShape->Holds)) return;
            } catch (const EDatabaseError&) {
                // A statement planned for the columns kept fails once they are gone.
                if (!Connection()->Connected()) throw;
            }
            Forget();
        }
        Use(ReadShape(Name, Context), Defs);
        if (!ReadFirstPage(FTableShape->Holds)) {
            Forget();
            DatabaseError(Context + ": the table changed while it was being opened");
        }
    } catch (...) {
        InternalClose();
        throw;
    }
}

namespace {
// The columns of a table as CatalogColumns lists them, from pg_attribute a.
const char* const ColumnFields = "a.attname, a.atttypid, a.atttypmod, a.attgenerated <> '', a.attnum,"
                                 " pg_catalog.format_type(a.atttypid, a.atttypmod)";
const char* const LiveColumn = "a.attnum > 0 AND NOT a.attisdropped";
}  // namespace

std::shared_ptr<const TPgTable::TTableShape> TPgTable::ReadShape(const std::string& Name,
                                                                 const std::string& Context) {
    // One statement, so that the token and the key describe the very columns listed. The quoted
    // name goes as a value: the server resolves it as regclass input.
    static const std::string Sql =
        std::string("SELECT ") + ColumnFields + ", " + ColumnsToken("c.oid") + ", c.oid, c.relkind, " +
        MayUpdate("c.oid") + ", k.oid, pg_catalog.pg_get_constraintdef(k.oid), n.n, s.nspname, c.relname" +
        " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace s ON s.oid = c.relnamespace" +
        " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND " + LiveColumn +
        " LEFT JOIN pg_catalog.pg_constraint k ON k.conrelid = c.oid AND k.contype = 'p'"
        " LEFT JOIN LATERAL pg_catalog.unnest(k.conkey) WITH ORDINALITY AS n(attnum, n) ON n.attnum = a.attnum"
        " WHERE c.oid = $1::pg_catalog.regclass ORDER BY a.attnum";
    const auto Rows = RunText(Sql, {Name}, Context, true);
    if (Rows.empty()) DatabaseError(Context + ": no such table");
    auto Shape = std::make_shared<TTableShape>();
    TTableShape& S = *Shape;
    const auto& Table = Rows.front();
    S.Name = TDBValue::Text(Name);
    S.From = QuoteName(Conn(), Table[13]) + "." + QuoteName(Conn(), Table[14]);
    S.ColumnsToken = TDBValue::Text(Table[6]);
    S.Oid = TDBValue::Text(Table[7]);
    S.Kind = Table[8];
    S.MayUpdate = TDBValue::Text(Table[9]);
    S.KeyConstraint = TDBValue::Text(Table[10]);
    S.KeyDefinition = TDBValue::Text(Table[11]);
    std::vector<std::pair<int64_t, int>> Key;  // place in the key, place in the table
    for (const auto& R : Rows) {
        if (R[4].empty()) continue;  // the one row of a table without columns
        if (!R[12].empty()) Key.push_back({std::atoll(R[12].c_str()), int(S.Columns.size())});
        S.Columns.push_back({R[0], uint32_t(std::strtoul(R[1].c_str(), nullptr, 10)), int32_t(std::atol(R[2].c_str())),
                             R[3] == "t"});
        S.Catalog.emplace_back(R.begin(), R.begin() + 7);
    }
    std::sort(Key.begin(), Key.end());
    for (const auto& K : Key) S.Key.push_back(K.second);
    // The same table under the name, with the same columns, the same primary key (a constraint
    // defined as it was) or still none, and the same right to change it. A table's columns are
    // those the server describes the page's rows by, when it reads all of them; a view's, whose
    // rows the server describes by the tables beneath, are compared with the catalog's.
    TGuard& G = S.Holds;
    auto Mark = [&](const TDBValue& V, uint32_t Type) {
        G.Params.push_back(&V);
        G.Types.push_back(Type);
        return "$" + std::to_string(G.Params.size());
    };
    const std::string Oid = Mark(S.Oid, oidOid);
    G.Where = Mark(S.Name, 0) + "::pg_catalog.regclass = " + Oid + " AND " + MayUpdate(Oid) + " = " +
              Mark(S.MayUpdate, oidBool) + " AND ";
    if (S.Kind == "r" || S.Kind == "p") {
        G.Table = uint32_t(std::strtoul(S.Oid.Bytes.c_str(), nullptr, 10));
        for (const auto& Column : S.Catalog) G.Numbers.push_back(std::atoi(Column[4].c_str()));
    } else {
        G.Where += ColumnsToken(Oid) + " = " + Mark(S.ColumnsToken, oidText) + " AND ";
    }
    if (S.Key.empty())
        G.Where += "NOT EXISTS (SELECT FROM pg_catalog.pg_constraint k WHERE k.conrelid = " + Oid +
                   " AND k.contype = 'p')";
    else
        G.Where += "pg_catalog.pg_get_constraintdef(" + Mark(S.KeyConstraint, oidOid) + ") = " +
                   Mark(S.KeyDefinition, oidText);
    Connection()->FShapes[Name] = Shape;
    return Shape;
}

void TPgTable::Use(std::shared_ptr<const TTableShape> Shape, std::vector<TFieldDef>& Defs) {
    std::string Reason;
    if (Shape->Kind == "v" || Shape->Kind == "m")
        Reason = "'" + FTableName + "' is a view";
    else if (Shape->Key.empty())
        Reason = "table '" + FTableName + "' has no primary key";
    else if (Shape->MayUpdate.Bytes != "t")
        Reason = "the user may not change table '" + FTableName + "'";
    SetReadOnlyReason(Reason);
    Defs.clear();
    SetSource(Shape->From, Shape->Columns, Shape->Key, true, Defs);
    SetShape(FTableName, ShapeOf(Shape->Catalog));
    FTableShape = std::move(Shape);
}

void TPgTable::Forget() {
    if (!FTableShape || !Connection()) return;
    auto& Shapes = Connection()->FShapes;
    const auto It = Shapes.find(FTableShape->Name.Bytes);
    if (It != Shapes.end() && It->second == FTableShape) Shapes.erase(It);
}

void TPgTable::InternalClose() {
    TPgDataSet::InternalClose();
    FTableShape.reset();
}

std::vector<std::vector<std::string>> TPgTable::CatalogColumns(const std::string& Context) const {
    // One statement: the token describes the very columns listed.
    static const std::string Sql = std::string("SELECT ") + ColumnFields + ", " + ColumnsToken("$1::pg_catalog.oid") +
                                   " FROM pg_catalog.pg_attribute a WHERE a.attrelid = $1::pg_catalog.oid AND " +
                                   LiveColumn + " ORDER BY a.attnum";
    return RunText(Sql, {FTableShape->Oid.Bytes}, Context, true);
}

std::string TPgTable::ColumnsToken(const std::string& Oid) {
    return "(SELECT pg_catalog.array_agg(ROW(attnum, atttypid, atttypmod, attname) ORDER BY attnum)::pg_catalog.text"
           " FROM pg_catalog.pg_attribute WHERE attrelid = " + Oid + " AND attnum > 0 AND NOT attisdropped)";
}

std::string TPgTable::MayUpdate(const std::string& Oid) {
    return "pg_catalog.has_table_privilege(" + Oid + ", 'UPDATE')";
}

std::string TPgTable::ColumnsUnchanged(std::vector<const TDBValue*>& Params, std::vector<uint32_t>& Types) const {
    Params.insert(Params.end(), {&FTableShape->Oid, &FTableShape->ColumnsToken});
    Types.insert(Types.end(), {oidOid, oidText});
    return ColumnsToken("$" + std::to_string(Params.size() - 1)) + " = $" + std::to_string(Params.size());
}

TDataSet::TShape TPgTable::ShapeOf(const std::vector<std::vector<std::string>>& Catalog) {
    TShape Shape;
    for (const auto& R : Catalog) Shape.push_back({R[0], R[5], std::atoll(R[4].c_str())});
    return Shape;
}

void TPgTable::CheckColumns() {
    const TShape Now = ShapeOf(CatalogColumns("Cannot read the columns of '" + From() + "'"));
    try {
        CheckShape(Now);
    } catch (const EDatabaseError&) {
        Forget();  // the next open reads the table again
        throw;
    }
}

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

// Builds the WHERE that finds one row by its original key and, depending on the arguments, checks
// that other columns still hold the values that were read. If another session changed one of them,
// no row matches and WriteOne raises SRecordChanged. Params receives pointers into Original, which
// must outlive the statement.
std::string TPgTable::Condition(const TRow& Original, const std::vector<bool>* Changed, bool AllColumns,
                                std::vector<const TDBValue*>& Params, std::vector<uint32_t>& Types) const {
    PGconn* C = Conn();
    const auto& Cols = Columns();
    const auto& Key = KeyColumns();
    if (Key.empty() || Original.Key.size() != Key.size()) DatabaseError("The record has no key");
    std::string Where;
    // Numbers continue from what Params already holds: after an UPDATE with two SET values, the
    // first key column becomes $3.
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
        // IS NOT DISTINCT FROM treats two nulls as equal. With a plain =, a column that was null
        // when read would keep the row from being found.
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
    {"OnCalcFields", &TPgTable::OnCalcFields, &TPgTable::SetOnCalcFields, EventType("TDataSetNotifyEvent")},
};

const TPublished<TPgQuery> PgQueryProperties{
    {"Connection", &TPgQuery::Connection, &TPgQuery::SetConnection},
    {"PageSize", &TPgQuery::PageSize, &TPgQuery::SetPageSize, 200},
    {"SQL", &TPgQuery::SQL, &TPgQuery::SetSQL},
    {"OnCalcFields", &TPgQuery::OnCalcFields, &TPgQuery::SetOnCalcFields, EventType("TDataSetNotifyEvent")},
};

// The constant exists to run the registrations during static initialisation. It is defined after
// the property tables, so within this unit those are built first.
const bool ClassesRegistered = [] {
    RegisterClass<TPgConnection>("TPgConnection");
    RegisterClass<TPgTable>("TPgTable");
    RegisterClass<TPgQuery>("TPgQuery");
    return true;
}();

}  // namespace
}  // namespace Vcl
