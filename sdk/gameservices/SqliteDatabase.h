#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Sdk::GameServices {

// A thin owner of one SQLite connection. Values only ever reach SQL through Bind.
class SqliteDatabase {
public:
    // One use of a cached statement; it is reset when the use ends, so no read stays open.
    class Statement {
    public:
        Statement(sqlite3* db, sqlite3_stmt* statement) : db(db), statement(statement) {}
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement();

        // Parameters are 1-based, as in SQL's ?1, ?2, ...
        Statement& Bind(int index, std::int64_t value);
        Statement& Bind(int index, std::string_view value);
        Statement& Bind(int index, std::span<const std::uint8_t> value);
        Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
        Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }

        // True while a row is available.
        bool Step();
        // Steps to the end, for statements without rows.
        void Run();

        std::int64_t Int(int column) const;
        std::string Text(int column) const;
        std::vector<std::uint8_t> Blob(int column) const;

    private:
        friend class SqliteDatabase;
        void Reset();

        sqlite3* db;
        sqlite3_stmt* statement;
    };

    // Commits when Commit is called, rolls back otherwise.
    class Transaction {
    public:
        explicit Transaction(SqliteDatabase& database);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        void Commit();

    private:
        SqliteDatabase& database;
        bool open = true;
    };

    explicit SqliteDatabase(const std::filesystem::path& file);
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Fixed statements without parameters (schema, pragmas).
    void Execute(const char* sql);
    class Use {
    public:
        explicit Use(Statement& statement) : statement(&statement) {}
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() { statement->Reset(); }
        Statement* operator->() const { return statement; }
        Statement& operator*() const { return *statement; }

    private:
        Statement* statement;
    };

    // A cached prepared statement with cleared bindings, reset again when the use ends.
    Use Prepare(const char* sql);

private:
    sqlite3* db = nullptr;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements;
};

} // namespace Sdk::GameServices
