/*
 * Wraps one SQLite connection and turns SQLite's result codes into exceptions. Prepare finds a
 * statement by its SQL text, compiles it on first use and lends it as a Use; the caller binds,
 * steps and reads columns, and the end of the Use resets it for the next caller. The cache holds
 * one statement per text, so two overlapping uses of the same text would share one cursor. A
 * Transaction brackets such work and rolls back unless Commit succeeded.
 */
#include "sdk/gameservices/SqliteDatabase.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/core/Log.h"

namespace Sdk::GameServices {

namespace {

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw std::runtime_error("Game services database: " + std::string(what) + ": " +
                             (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Check(sqlite3* db, int code, std::string_view what) {
    if (code != SQLITE_OK) Fail(db, what);
}

} // namespace

SqliteDatabase::Statement::~Statement() { sqlite3_finalize(statement); }

SqliteDatabase::Statement& SqliteDatabase::Statement::Bind(int index, std::int64_t value) {
    Check(db, sqlite3_bind_int64(statement, index, value), "bind");
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's view may end
    // before Step.
    Check(db, sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8), "bind");
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::Bind(int index, std::span<const std::uint8_t> value) {
    // A zero-length blob must still be a blob, not NULL.
    static const std::uint8_t empty = 0;
    const void* data = value.empty() ? &empty : value.data();
    Check(db, sqlite3_bind_blob64(statement, index, data, value.size(), SQLITE_TRANSIENT), "bind");
    return *this;
}

bool SqliteDatabase::Statement::Step() {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Busy timeouts and constraint failures end here, so a false result means the statement
    // finished.
    Fail(db, "step");
}

void SqliteDatabase::Statement::Run() {
    while (Step()) {}
}

std::int64_t SqliteDatabase::Statement::Int(int column) const { return sqlite3_column_int64(statement, column); }

std::string SqliteDatabase::Statement::Text(int column) const {
    // The text is fetched before its size, because fetching may convert the value and the size
    // must describe the converted form. A NULL column yields a null pointer and becomes an empty
    // string.
    const auto* text = sqlite3_column_text(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::vector<std::uint8_t> SqliteDatabase::Statement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

void SqliteDatabase::Statement::Reset() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase& database) : database(database) {
    // IMMEDIATE takes the write lock at once, so contention shows here and not at a later write.
    database.Execute("BEGIN IMMEDIATE");
}

SqliteDatabase::Transaction::~Transaction() {
    if (!open) return;
    try {
        database.Execute("ROLLBACK");
    } catch (const std::exception& error) {
        Engine::Log::Exception(error.what());
    }
}

void SqliteDatabase::Transaction::Commit() {
    database.Execute("COMMIT");
    // Reached only if COMMIT did not throw; after a failed one the destructor still rolls back.
    open = false;
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) {
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        // A failed open usually still hands out a handle; its message is copied first because
        // closing frees it.
        sqlite3_close(db);
        throw std::runtime_error("Game services database: cannot open " + file.string() + ": " + message);
    }
    // Several game processes may share one folder's board.
    sqlite3_busy_timeout(db, 5000);
}

SqliteDatabase::~SqliteDatabase() {
    // Statements are finalized before the close: sqlite3_close refuses while some remain, and the
    // map itself is destroyed only after this body.
    statements.clear();
    sqlite3_close(db);
}

void SqliteDatabase::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("Game services database: " + message);
    }
}

SqliteDatabase::Use SqliteDatabase::Prepare(const char* sql) {
    auto found = statements.find(std::string_view(sql));
    if (found == statements.end()) {
        sqlite3_stmt* statement = nullptr;
        Check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), "prepare");
        found = statements.emplace(sql, std::make_unique<Statement>(db, statement)).first;
    }
    return Use(*found->second);
}

} // namespace Sdk::GameServices
