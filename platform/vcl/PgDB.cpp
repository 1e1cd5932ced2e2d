// Data access on a PostgreSQL server: the connection, the paged dataset, the table and the query.
//
// Sections: helpers · TPgConnection · TPgDataSet · TPgTable · TPgQuery · published properties.
//
// Every value goes to the server as a bound parameter (PQexecParams) and every name as an
// identifier quoted by PQescapeIdentifier: nothing the user typed or a table holds becomes SQL.
#include "platform/vcl/PgDB.h"

#include "platform/vcl/TypInfo.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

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

std::string TPgConnection::StoredConnectionString() const {
    if (FStorePassword || FConnectionString.empty()) return FConnectionString;
    char* Err = nullptr;
    PQconninfoOption* Opts = PQconninfoParse(FConnectionString.c_str(), &Err);
    if (!Opts) {
        // Not something libpq reads: nothing in it can reach the server, nor a password.
        PQfreemem(Err);
        return FConnectionString;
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

bool TPgConnection::Connected() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }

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
    const std::string Timeout = "10", App = "qiv", Utf8 = "UTF8", PortText = std::to_string(FPort);
    // Earlier entries give way to later ones: defaults, then the string, then the properties.
    Add("connect_timeout", Timeout);
    Add("fallback_application_name", App);
    if (!FConnectionString.empty()) Add("dbname", FConnectionString);
    if (!FHost.empty()) Add("host", FHost);
    if (FPort) Add("port", PortText);
    if (!FDatabaseName.empty()) Add("dbname", FDatabaseName);
    if (!FUserName.empty()) Add("user", FUserName);
    if (!FPassword.empty()) Add("password", FPassword);
    Add("client_encoding", Utf8);  // the values' bytes are UTF-8, as everywhere in the library
    Keys.push_back(nullptr);
    Values.push_back(nullptr);
    if (!FConnectionString.empty()) {
        // libpq's complaint about a string it cannot read quotes the string, password and all.
        char* Err = nullptr;
        PQconninfoOption* Opts = PQconninfoParse(FConnectionString.c_str(), &Err);
        PQfreemem(Err);
        if (!Opts) throw EPgDatabaseError("Cannot connect to the database: the connection string cannot be read", "");
        PQconninfoFree(Opts);
    }
    PGconn* C = PQconnectdbParams(Keys.data(), Values.data(), FConnectionString.empty() ? 0 : 1);
    if (!C || PQstatus(C) != CONNECTION_OK) {
        // libpq's messages never carry the password.
        const std::string Msg = C ? Trimmed(PQerrorMessage(C)) : "out of memory";
        PQfinish(C);
        throw EPgDatabaseError("Cannot connect to the database: " + Msg, "");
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
    TResult R(PQexec(FConn,
                     "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'iso_8601'; SET extra_float_digits = 3;"
                     " SET bytea_output = 'hex'; SET synchronize_seqscans = off;"
                     " SELECT set_config('lock_timeout', '5s', false) WHERE current_setting('lock_timeout') = '0'"));
    if (PQresultStatus(R.get()) != PGRES_TUPLES_OK) RaiseResult(FConn, R.get(), "Cannot set up the session");
}

void TPgConnection::Reconnect() {
    if (!FConn) return Open();
    PQreset(FConn);
    if (PQstatus(FConn) != CONNECTION_OK)
        throw EPgDatabaseError("Cannot reconnect to the database: " + Trimmed(PQerrorMessage(FConn)), "");
    Setup();
}

void TPgConnection::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        std::erase_if(FDataSets, [&](TPgDataSet* D) { return static_cast<TComponent*>(D) == AComponent; });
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
    PGconn* C = Conn();
    if (!C) DatabaseError(Context + ": the connection is closed");
    const TParams P(Params, Types);
    TResult Res(PQexecParams(C, Sql.c_str(), int(P.Values.size()), P.Types.data(), P.Values.data(),
                             P.Lengths.data(), P.Formats.data(), 0));
    const ExecStatusType St = PQresultStatus(Res.get());
    if (St != PGRES_TUPLES_OK && St != PGRES_COMMAND_OK) RaiseResult(C, Res.get(), Context);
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
    PGconn* C = Conn();
    if (!C) DatabaseError(Context + ": the connection is closed");
    std::vector<const char*> Values;
    for (const std::string& S : Params) Values.push_back(S.c_str());
    TResult Res(PQexecParams(C, Sql.c_str(), int(Values.size()), nullptr, Values.data(), nullptr, nullptr, 0));
    if (PQresultStatus(Res.get()) != PGRES_TUPLES_OK) RaiseResult(C, Res.get(), Context);
    std::vector<std::vector<std::string>> Rows;
    for (int R = 0; R < PQntuples(Res.get()); ++R) {
        Rows.emplace_back();
        for (int I = 0; I < PQnfields(Res.get()); ++I)
            Rows.back().push_back(PQgetisnull(Res.get(), R, I) ? "" : PQgetvalue(Res.get(), R, I));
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
    return Run(Sql, Params, Types, "Cannot read '" + FFrom + "'");
}

bool TPgDataSet::InternalFetch(TFetchDirection Direction, std::vector<TRow>& Rows) {
    const int32_t P = FPageSize;
    std::vector<TRow> Got;
    bool More = false;
    if (FKey.empty()) {
        // By offset.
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
                Start = std::max<int64_t>(0, CountRows() - P);
                FFirstOffset = Start;
                FReadCount = 0;
                break;
            }
        }
        Got = Page("", {}, false, Start, Direction == fdPrior ? Limit : Limit + 1);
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
        Rows = Page("", {}, false, FFirstOffset, std::max<int64_t>(FReadCount, FPageSize));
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

int TPgDataSet::GetRecordCount() const { return Active() ? int(std::min<int64_t>(CountRows(), INT_MAX)) : 0; }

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
    // One statement is one transaction: it writes its row whole or not at all.
    std::vector<TRow> Rows;
    try {
        Rows = Run(Sql + " RETURNING " + SelectList(), Params, Types, Context);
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
    PGconn* C = Conn();
    // As a subquery the text can only be one SELECT; describing it reads no rows.
    const std::string From = "(" + FSQL + "\n) AS q";  // on a line of its own: after a "--" comment too
    TResult Res(PQprepare(C, "", ("SELECT * FROM " + From).c_str(), 0, nullptr));
    if (PQresultStatus(Res.get()) != PGRES_COMMAND_OK) RaiseResult(C, Res.get(), "Cannot open the query");
    Res.reset(PQdescribePrepared(C, ""));
    if (PQresultStatus(Res.get()) != PGRES_COMMAND_OK) RaiseResult(C, Res.get(), "Cannot open the query");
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
