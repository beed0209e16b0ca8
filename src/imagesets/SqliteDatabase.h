#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nembrix {

// A value bound to one "?" of a statement. Values never become part of the statement text.
using SqlValue = std::variant<int64_t, std::string>;

// One row of a result, each column read as the integer and text SQLite converts it to.
struct SqlRow {
    std::vector<std::optional<int64_t>> integers;   // nullopt for NULL
    std::vector<std::optional<std::string>> texts;  // nullopt for NULL

    int64_t integerAt(size_t column) const {
        return column < integers.size() && integers[column] ? *integers[column] : 0;
    }
    std::string textAt(size_t column) const {
        return column < texts.size() && texts[column] ? *texts[column] : std::string();
    }
};

// One open SQLite connection, closed when the object goes away. Every statement is prepared and
// its values are bound as parameters; nothing is ever spliced into SQL text.
class SqliteDatabase {
  public:
    // Opens (and creates when missing) the database file; nullopt when it cannot be opened. A
    // statement that finds the file locked by another connection waits up to busyTimeout() for
    // it, then fails with SQLITE_BUSY.
    static std::optional<SqliteDatabase> open(const std::string& path);

    // The wait for a locked database, for every connection opened afterwards (10 s at start).
    static void setBusyTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds busyTimeout();

    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Runs a statement that returns no rows. False on any error (see lastErrorMessage()).
    bool execute(const std::string& sql, const std::vector<SqlValue>& parameters = {});

    // Runs a query and answers its first row; nullopt when there is no row or on error
    // (tell them apart with lastErrorCode()).
    std::optional<SqlRow> queryFirstRow(const std::string& sql,
                                        const std::vector<SqlValue>& parameters = {});

    // Runs a query and hands each row to `onRow`. False on error; rows read so far were handed on.
    template <typename RowFunction>
    bool forEachRow(const std::string& sql, const std::vector<SqlValue>& parameters,
                    RowFunction&& onRow);

    // Rows changed by the last insert, update or delete.
    int changes() const;

    // The connection's last error message and primary result code (SQLITE_OK when none).
    std::string lastErrorMessage() const;
    int lastErrorCode() const;

    // True when the last error says the file is not a database or is damaged.
    bool lastErrorMeansUnusableFile() const;
    // True when the last error says another connection holds the database.
    bool lastErrorMeansBusy() const;
    // True when the last error says the disk is full.
    bool lastErrorMeansFull() const;

    // True when the last execute, query or forEachRow failed (as opposed to finding no row).
    bool lastStatementFailed() const { return lastStatementFailed_; }

  private:
    explicit SqliteDatabase(sqlite3* connection) : connection_(connection) {}

    class Statement;
    sqlite3* connection_ = nullptr;
    bool lastStatementFailed_ = false;
};

// A prepared statement, finalised when the object goes away.
class SqliteDatabase::Statement {
  public:
    Statement(sqlite3* connection, const std::string& sql, const std::vector<SqlValue>& parameters);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return statement_ != nullptr; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    SqlRow row() const;

  private:
    sqlite3_stmt* statement_ = nullptr;
};

template <typename RowFunction>
bool SqliteDatabase::forEachRow(const std::string& sql, const std::vector<SqlValue>& parameters,
                                RowFunction&& onRow) {
    Statement statement(connection_, sql, parameters);
    lastStatementFailed_ = true;
    if (!statement.valid()) {
        return false;
    }
    for (;;) {
        const int result = statement.step();
        if (result == 100 /* SQLITE_ROW */) {
            onRow(statement.row());
        } else {
            lastStatementFailed_ = result != 101 /* SQLITE_DONE */;
            return !lastStatementFailed_;
        }
    }
}

}  // namespace nembrix
