#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imagesets/ESImageDatabaseItem.h"
#include "imagesets/PhotoFile.h"

namespace nembrix {

class Settings;
class SqliteDatabase;

// The store of saved sets: the SQLite database "images.db" in the documents directory (tables
// `images` and `lastImageId`) plus the family of files of each set (ESImageDatabaseItem).
//
// The list of sets is a cache of the `images` table, ordered by key; a set's index in it is the
// set's index everywhere else. It is reloaded lazily after an insertion or deletion, so indices
// handed out before may shift. Failures are reported with one log line and a false or empty
// answer; nothing throws. No lock: callers use the store from one thread at a time.
class ESImageDatabase {
  public:
    // The process-wide store in the documents directory, created on first use.
    static ESImageDatabase& instance();

    // A store in `documentsDirectory` (tests, tools). User defaults are read from `userDefaults`,
    // or from Settings::shared() when it is null. Creates the database and its tables when
    // missing and loads the list.
    explicit ESImageDatabase(std::string documentsDirectory, Settings* userDefaults = nullptr);
    ESImageDatabase(const ESImageDatabase&) = delete;
    ESImageDatabase& operator=(const ESImageDatabase&) = delete;

    // Row count of `images` read from the database; -1 on failure.
    int getNumImageSets();
    // Reloads the list from the database when it is stale; otherwise does nothing.
    void loadFromDb();
    // True when the last reload could not read the database (locked, damaged, unreadable): the
    // list is then empty or partial, not a true picture of the store. lastError() says why.
    bool loadFailed() const { return loadFailed_; }
    const std::string& lastError() const { return lastError_; }
    // What kind of failure the last failing step met (None after construction until then).
    enum class Failure { None, CantOpen, Damaged, Busy, Full, Other };
    Failure lastFailure() const { return lastFailure_; }
    // Number of listed sets.
    int getNumImages();
    // The set at `index`; nullopt when the index is negative or not below the count.
    std::optional<ESImageDatabaseItem> getImageAt(int index);

    // A new base name "image<N>_" (a bare name, not a path), never handed out before and not
    // the start of any file name already in the documents directory (such numbers are skipped
    // with a log line, so a reset counter never reuses an old set's files). nullopt (with a log
    // line) when the counter could not be read or advanced: the caller must treat that as a
    // failed save and must not make up a name.
    std::optional<std::string> getUniqueImageNameBase();

    // The last number handed out for a base name; nullopt when the counter has no row yet or
    // cannot be read.
    std::optional<long long> lastHandedOutNumber();
    // Forgets the list, so that the next listing reads the database again (after its file was
    // replaced, for instance).
    void invalidate() { _dbInvalidated = true; }

    // Adds a row for the set with path base `path` (documents directory + base name) whose files
    // are already written. False (with a log line) when the row could not be added.
    bool insertImage(const std::string& path);

    // Deletes the set at `index` with its files of kinds 1 to 10 and the further members of a set
    // of more pictures (AppearanceFileKind); the effects queue file (kind 11)
    // stays. False when there is no such set or the row could not be deleted.
    bool removeImageAt(int index);
    // Deletes the row with `key` and the files of the set listed at `index`. The files are kept
    // when the set at `index` does not carry `key` or its base name is not "image<N>_".
    bool removeImageAt(int index, int32_t key);

    // Removes the file when it exists (logging "Erasing image at: ..."); true when it existed.
    static bool removeFileAtPath(const std::string& path);

    // Photo browser data source.
    int numberOfPhotosInPhotoBrowser();
    // The set's final picture when that file exists, else its first capture when that exists,
    // else a photo without path.
    PhotoFile photoAtIndex(int index);

    const std::string& databasePath() const { return _databasePath; }
    const std::string& documentsDirectory() const { return documentsDirectory_; }

  private:
    class Operation;
    friend class Operation;

    void init();
    std::optional<SqliteDatabase> openDatabase(const char* failureFormat);
    void reportFailure(const char* format, const SqliteDatabase& database);
    static bool makeTables(SqliteDatabase& database);
    std::optional<long long> seedFromUserDefaults() const;
    bool ensureCounterRow();
    // The last number handed out, from the counter's row; nullopt when it cannot be read (logged)
    // or there is no row (logged when `missingRowIsFailure`: the row should exist by then).
    std::optional<long long> readCounter(SqliteDatabase& database, bool missingRowIsFailure);
    std::optional<long long> advanceCounter();
    bool baseNameInUse(long long number) const;

    std::string documentsDirectory_;
    Settings* userDefaults_ = nullptr;
    std::string _databasePath;
    bool _dbInvalidated = true;
    bool tablesMade_ = false;
    bool loadFailed_ = false;
    std::string lastError_;
    Failure lastFailure_ = Failure::None;
    std::vector<ESImageDatabaseItem> images;

    // Within one public operation, an unusable database (cannot be opened, not a database,
    // damaged) is reported once and the remaining steps are skipped.
    int operationDepth_ = 0;
    bool operationFailed_ = false;
};

}  // namespace nembrix
