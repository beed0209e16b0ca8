/*
 * Wraps one SQLite connection and runs each statement through a short-lived Statement object that
 * prepares, binds, steps and finalises it. The run methods mark the statement as failed before
 * they start and clear the mark only on a clean end, so an early return counts as a failure. The
 * error queries read the connection's current state, so ask them before running another statement.
 * The busy timeout is shared by the whole process and is read once, when a connection opens.
 */
#include "imagesets/SqliteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

namespace nembrix {

// The header spells these codes as plain numbers because it only forward-declares the SQLite
// types; a mismatch stops the build here.
static_assert(SQLITE_ROW == 100 && SQLITE_DONE == 101, "forEachRow relies on these codes");

namespace {
std::atomic<int64_t> busyTimeoutMs{10000};
}  // namespace

void SqliteDatabase::setBusyTimeout(std::chrono::milliseconds timeout) {
    busyTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds SqliteDatabase::busyTimeout() {
    return std::chrono::milliseconds(busyTimeoutMs.load());
}

std::optional<SqliteDatabase> SqliteDatabase::open(const std::string& path) {
    sqlite3* connection = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // A handle is returned even on failure and must be closed.
        sqlite3_close(connection);
        return std::nullopt;
    }
    // Keeps error codes primary, which the lastErrorMeans tests rely on: with extended codes on, a
    // variant such as SQLITE_BUSY_SNAPSHOT would not equal SQLITE_BUSY.
    sqlite3_extended_result_codes(connection, 0);
    // Another process may be writing: wait a bounded time instead of failing at once.
    const auto timeout = std::clamp<int64_t>(busyTimeoutMs.load(), 0, INT32_MAX);
    // SQLite takes an int and stops waiting at zero or below. The clamp keeps a huge wait from
    // wrapping negative: 5000000000 ms becomes 2147483647.
    sqlite3_busy_timeout(connection, static_cast<int>(timeout));
    return SqliteDatabase(connection);
}

// The source is left with a null connection, which sqlite3_close accepts as a no-op, so the handle
// is closed only once.
SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      lastStatementFailed_(other.lastStatementFailed_) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    // Without this test a self-move would close the very connection it is meant to keep.
    if (this != &other) {
        sqlite3_close(connection_);
        connection_ = std::exchange(other.connection_, nullptr);
        lastStatementFailed_ = other.lastStatementFailed_;
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(connection_);
}

bool SqliteDatabase::execute(const std::string& sql, const std::vector<SqlValue>& parameters) {
    Statement statement(connection_, sql, parameters);
    lastStatementFailed_ = true;
    if (!statement.valid()) {
        return false;
    }
    int result = statement.step();
    // Rows are discarded, but stepping goes on until the statement has run to its end.
    while (result == SQLITE_ROW) {
        result = statement.step();
    }
    lastStatementFailed_ = result != SQLITE_DONE;
    return !lastStatementFailed_;
}

std::optional<SqlRow> SqliteDatabase::queryFirstRow(const std::string& sql,
                                                    const std::vector<SqlValue>& parameters) {
    Statement statement(connection_, sql, parameters);
    lastStatementFailed_ = true;
    if (!statement.valid()) {
        return std::nullopt;
    }
    const int result = statement.step();
    // Finding no row is a success: the caller gets nullopt while lastStatementFailed() stays
    // false. Further rows are not stepped to, so an error that would arise there goes unnoticed.
    lastStatementFailed_ = result != SQLITE_ROW && result != SQLITE_DONE;
    if (result != SQLITE_ROW) {
        return std::nullopt;
    }
    // The values are copied out before the statement is finalised, which would invalidate SQLite's
    // column pointers.
    return statement.row();
}

int SqliteDatabase::changes() const {
    // A select leaves the count of the previous insert, update or delete in place, so read this
    // right after the change.
    return sqlite3_changes(connection_);
}

std::string SqliteDatabase::lastErrorMessage() const {
    const char* message = sqlite3_errmsg(connection_);
    return message ? message : "";
}

int SqliteDatabase::lastErrorCode() const {
    return sqlite3_errcode(connection_);
}

bool SqliteDatabase::lastErrorMeansUnusableFile() const {
    const int code = lastErrorCode();
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

bool SqliteDatabase::lastErrorMeansBusy() const {
    const int code = lastErrorCode();
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool SqliteDatabase::lastErrorMeansFull() const {
    return lastErrorCode() == SQLITE_FULL;
}

SqliteDatabase::Statement::Statement(sqlite3* connection, const std::string& sql,
                                     const std::vector<SqlValue>& parameters) {
    // Text holding only blanks or a comment prepares without error but yields a null statement, so
    // valid() is false for it too.
    if (sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement_,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        return;
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers parameters from 1. A value too many fails to bind and makes the statement
        // invalid, whereas a placeholder left without a value silently stays NULL.
        const int position = static_cast<int>(i) + 1;
        int result = SQLITE_OK;
        if (const auto* integer = std::get_if<int64_t>(&parameters[i])) {
            result = sqlite3_bind_int64(statement_, position, *integer);
        } else {
            const auto& text = std::get<std::string>(parameters[i]);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive
            // the call; the explicit length keeps embedded zero bytes.
            result = sqlite3_bind_text(statement_, position, text.data(),
                                       static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (result != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
            return;
        }
    }
}

SqliteDatabase::Statement::~Statement() {
    sqlite3_finalize(statement_);
}

int SqliteDatabase::Statement::step() {
    return sqlite3_step(statement_);
}

SqlRow SqliteDatabase::Statement::row() const {
    SqlRow row;
    const int count = sqlite3_column_count(statement_);
    row.integers.reserve(count);
    row.texts.reserve(count);
    for (int column = 0; column < count; ++column) {
        // The type is tested before the reads below, since their conversions can leave it
        // undefined. NULL adds an empty entry to both lists, keeping their indexes equal to the
        // column numbers.
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL) {
            row.integers.emplace_back();
            row.texts.emplace_back();
            continue;
        }
        row.integers.emplace_back(sqlite3_column_int64(statement_, column));
        const auto* text = sqlite3_column_text(statement_, column);
        // The length is asked for after the text, so that it counts the bytes of the converted
        // form: an integer 42 gives "42" and 2.
        const int bytes = sqlite3_column_bytes(statement_, column);
        row.texts.emplace_back(text ? std::string(reinterpret_cast<const char*>(text), bytes)
                                    : std::string());
    }
    return row;
}

}  // namespace nembrix
