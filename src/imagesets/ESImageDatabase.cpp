/*
 * Keeps the saved sets in a SQLite file, hands out numbered base names for new sets and deletes a
 * set's row along with its files. Listings read a cached vector that loadFromDb refills once
 * _dbInvalidated is set; insertions and removals change the table and raise that flag instead of
 * editing the vector. Database steps open their own connection through openDatabase, which also
 * makes the tables when needed. Nested calls share the depth and failed flag kept by Operation, so
 * an unusable file stops the remaining steps. A save takes a name from getUniqueImageNameBase,
 * writes its files and then calls insertImage.
 */
#include "imagesets/ESImageDatabase.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imagesets/SqliteDatabase.h"
#include "imagesets/StoredSetShape.h"

namespace nembrix {

namespace {

// The statements of the store. Every "?" is bound as a parameter.
constexpr const char* kCreateImagesTable =
    "create table if not exists images(        id          integer primary key autoincrement,"
    "          position    integer,                                    path        text      "
    "                                  )";
// Nothing in the table limits it to one row; ensureCounterRow keeps it so by inserting only when
// the table is empty.
constexpr const char* kCreateCounterTable =
    "create table if not exists lastImageId(        id          integer)";
constexpr const char* kCountImages = "select Count(*) from images";
// loadFromDb reads the columns by number (0 is the id, 2 the path), so the column order of the
// create statement matters here.
constexpr const char* kSelectImages = "select * from images order by id";
constexpr const char* kCountCounterRows = "select Count(*) from lastImageId";
constexpr const char* kInsertCounter = "insert into lastImageId (id) values (?)";
// The counter with its type: a value that is not an integer is damage, not a number to count on.
constexpr const char* kSelectCounter = "select id, typeof(id) from lastImageId";
// Matches only while the counter still holds the value that was read, which lets advanceCounter
// detect another writer through the number of changed rows.
constexpr const char* kAdvanceCounter = "update lastImageId SET id=? where id=?";
constexpr const char* kInsertImage = "insert into images (position, path) values (?, ?)";
// The highest key handed out so far, by a row still there or by one deleted since.
constexpr const char* kHighestKey =
    "select max(coalesce((select max(id) from images), 0), coalesce((select seq from "
    "sqlite_sequence where name = 'images'), 0))";
constexpr const char* kDeleteImage = "delete from images where id=?";

constexpr const char* kUserDefaultLastImageNameBase = "lastImageNameBase";

}  // namespace

// Marks the span of one public operation so that an unusable database file is reported once
// even when the operation runs several statements (or calls another operation).
class ESImageDatabase::Operation {
  public:
    // Only the outermost operation clears the failed flag. In insertImage, for example, loadFromDb
    // and getNumImageSets run at depths 2 and 3, and a reset there would forget a failure that has
    // already been reported.
    explicit Operation(ESImageDatabase& store) : store_(store) {
        if (store_.operationDepth_++ == 0) {
            store_.operationFailed_ = false;
        }
    }
    // The failed flag is left as it is; the next outermost operation clears it.
    ~Operation() { --store_.operationDepth_; }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool failed() const { return store_.operationFailed_; }

  private:
    ESImageDatabase& store_;
};

ESImageDatabase& ESImageDatabase::instance() {
    static ESImageDatabase store(nembrix::documentsDirectory());
    return store;
}

ESImageDatabase::ESImageDatabase(std::string documentsDirectory, Settings* userDefaults)
    : documentsDirectory_(std::move(documentsDirectory)), userDefaults_(userDefaults) {
    init();
}

void ESImageDatabase::init() {
    // Spans both the opening and the first load, so a file that cannot be opened is logged once
    // and not again by loadFromDb.
    Operation operation(*this);
    // Must come before the opening: SQLite creates a missing file but not a missing directory.
    makeDirectories(documentsDirectory_);
    _databasePath = joinPath(documentsDirectory_, "images.db");
    _dbInvalidated = true;
    if (auto database = openDatabase("Failed to open/create database")) {
        // openDatabase hands back the connection even when the tables could not be made, so the
        // flag has to be checked separately while this connection still holds the error.
        if (!tablesMade_) {
            reportFailure("Failed to create table: %s", *database);
        }
    }
    loadFromDb();
}

bool ESImageDatabase::makeTables(SqliteDatabase& database) {
    bool created = database.execute(kCreateImagesTable);
    // The call stands left of the && so that the second table is attempted even when the first one
    // failed.
    created = database.execute(kCreateCounterTable) && created;
    return created;
}

// Answers nullopt at once when the current operation has already met an unusable file, so callers
// simply return on an empty result without logging again. The failure text is logged as it stands,
// so it takes no format arguments.
std::optional<SqliteDatabase> ESImageDatabase::openDatabase(const char* failureFormat) {
    if (operationFailed_) {
        return std::nullopt;
    }
    auto database = SqliteDatabase::open(_databasePath);
    if (!database) {
        ESLog("%s", failureFormat);
        lastError_ = "can't open " + _databasePath;
        lastFailure_ = Failure::CantOpen;
        operationFailed_ = true;
        return database;
    }
    // The tables are made as soon as the file can take them: a documents directory that was
    // unusable at start and has been mended since works from then on.
    if (!tablesMade_) {
        tablesMade_ = makeTables(*database);
    }
    return database;
}

// Records and logs the last error of `database`; `format` needs exactly one %s. It must be called
// on the connection that failed, before another statement runs on it.
void ESImageDatabase::reportFailure(const char* format, const SqliteDatabase& database) {
    if (operationFailed_) {
        return;
    }
    // Only an unusable file ends the whole operation. After a busy or full database the later
    // steps still run and report their own failures.
    if (database.lastErrorMeansUnusableFile()) {
        operationFailed_ = true;
    }
    lastError_ = database.lastErrorMessage();
    // The tests run in this order, so an error that meets several of them gets the first matching
    // kind.
    lastFailure_ = database.lastErrorMeansUnusableFile() ? Failure::Damaged
                   : database.lastErrorMeansBusy()       ? Failure::Busy
                   : database.lastErrorMeansFull()       ? Failure::Full
                                                         : Failure::Other;
    ESLog(format, lastError_.c_str());
}

// Asks the database and not the cached list, so the answer does not depend on whether the list is
// stale.
int ESImageDatabase::getNumImageSets() {
    Operation operation(*this);
    auto database = openDatabase("Failed to open database");
    if (!database) {
        return -1;
    }
    const auto row = database->queryFirstRow(kCountImages);
    if (!row) {
        reportFailure("Select from database failed: %s", *database);
        return -1;
    }
    const long long count = row->integerAt(0);
    // The range is checked before the cast, because a count above INT_MAX would not survive the
    // conversion to int.
    return count < 0 || count > INT_MAX ? -1 : static_cast<int>(count);
}

void ESImageDatabase::loadFromDb() {
    Operation operation(*this);
    if (!_dbInvalidated) {
        return;
    }
    // Cleared before reading, so a failed load is not repeated by each later listing. A successful
    // insertion or deletion, or invalidate(), brings about the next attempt.
    _dbInvalidated = false;
    images.clear();
    loadFailed_ = false;
    const int count = getNumImageSets();
    if (count < 0) {
        loadFailed_ = true;
        return;
    }
    if (count == 0) {
        return;
    }
    // Rows are gathered aside and moved into the list at the end. When reading breaks off, the
    // rows received so far are still listed, with loadFailed_ set.
    std::vector<ESImageDatabaseItem> loaded;
    loaded.reserve(count);
    auto database = openDatabase("Failed to open database");
    if (!database) {
        loadFailed_ = true;
        return;
    }
    const std::string directory = std::filesystem::path(_databasePath).parent_path().string();
    const bool complete = database->forEachRow(kSelectImages, {}, [&](const SqlRow& row) {
        const long long key = row.integerAt(0);
        if (key < INT32_MIN || key > INT32_MAX) {
            // A key that does not fit would delete another row; such a row was never written by
            // the store.
            ESLog("Skipping stored set with out-of-range key %lld", key);
            return;
        }
        // A path ends at its first NUL byte, as the file system would read it; keeping the rest
        // would let "..\0..." name the parent directory.
        std::string storedPath = row.textAt(2);
        // Without a NUL, find returns npos and min keeps the full size. For the three bytes 'a',
        // NUL, 'b' it finds 1, and the text is cut to "a".
        storedPath.resize(std::min(storedPath.size(), storedPath.find('\0')));
        // The stored directory is replaced by the current one, so sets stay reachable after
        // the documents directory has moved.
        loaded.emplace_back(static_cast<int32_t>(key),
                            joinPath(directory, lastPathComponent(storedPath)));
    });
    if (!complete) {
        loadFailed_ = true;
        reportFailure("Select from database failed: %s", *database);
    }
    images = std::move(loaded);
}

// Can be lower than getNumImageSets(), which counts table rows: rows with out-of-range keys, or
// not reached by a failed load, are missing from the list.
int ESImageDatabase::getNumImages() {
    loadFromDb();
    return static_cast<int>(images.size());
}

// The index is checked after the reload, since that can change the size. The item is returned as a
// copy, so it outlives a later reload of the list.
std::optional<ESImageDatabaseItem> ESImageDatabase::getImageAt(int index) {
    loadFromDb();
    if (index < 0 || index >= static_cast<int>(images.size())) {
        return std::nullopt;
    }
    return images[index];
}

std::optional<long long> ESImageDatabase::seedFromUserDefaults() const {
    Settings& defaults = userDefaults_ ? *userDefaults_ : Settings::shared();
    return defaults.getInteger(kUserDefaultLastImageNameBase);
}

// True when the counter has a row afterwards. An existing row is left alone, so the user default
// matters only for an empty counter table.
bool ESImageDatabase::ensureCounterRow() {
    auto database = openDatabase("Failed to open database");
    if (!database) {
        return false;
    }
    const auto row = database->queryFirstRow(kCountCounterRows);
    if (!row) {
        reportFailure("Select from database failed: %s", *database);
        return false;
    }
    if (row->integerAt(0) != 0) {
        return true;
    }
    // The seed counts as already handed out: a stored 41 makes 42 the first number tried, and no
    // stored value makes it 1.
    const long long seed = seedFromUserDefaults().value_or(0);
    if (!database->execute(kInsertCounter, {int64_t{seed}})) {
        reportFailure("Insertion into database failed: %s", *database);
        return false;
    }
    ESLog("Insertion into database succeeded");
    return true;
}

std::optional<long long> ESImageDatabase::readCounter(SqliteDatabase& database,
                                                      bool missingRowIsFailure) {
    const auto row = database.queryFirstRow(kSelectCounter);
    if (!row) {
        // An empty result means either a failed statement or an empty table; only the first is a
        // database error.
        if (database.lastStatementFailed()) {
            reportFailure("Select from database failed: %s", database);
        } else if (missingRowIsFailure && !operationFailed_) {
            ESLog("Select from database failed: %s", "the counter has no row");
        }
        return std::nullopt;
    }
    // An integer column in SQLite still accepts text that is no number, so the stored type is
    // checked before the value is used.
    if (row->textAt(1) != "integer") {
        ESLog("Select from database failed: %s", "the name counter is not a whole number");
        lastError_ =
            "its photo name counter holds \"" + row->textAt(0).substr(0, 40) + "\", not a number";
        lastFailure_ = Failure::Damaged;
        // Treated like an unusable file: the remaining steps of this operation are skipped.
        operationFailed_ = true;
        return std::nullopt;
    }
    return row->integerAt(0);
}

// Reads the counter, then writes the next value on condition that the old one is still there. With
// 41 stored, the row becomes 42 and 42 is returned; the number is used up even if the caller drops
// it.
std::optional<long long> ESImageDatabase::advanceCounter() {
    auto database = openDatabase("Failed to open database");
    if (!database) {
        return std::nullopt;
    }
    const auto counter = readCounter(*database, true);
    if (!counter) {
        return std::nullopt;
    }
    const long long last = *counter;
    ESLog("%lld", last);
    // Adding 1 to the largest value would be signed overflow, which is undefined.
    if (last == LLONG_MAX) {
        ESLog("update if database failed: %s", "the counter is at its largest value");
        lastError_ = "the photo library has no new photo name left";
        lastFailure_ = Failure::Other;
        return std::nullopt;
    }
    const long long next = last + 1;
    if (!database->execute(kAdvanceCounter, {int64_t{next}, int64_t{last}})) {
        reportFailure("update if database failed: %s", *database);
        return std::nullopt;
    }
    if (database->changes() != 1) {
        // Someone else advanced the counter between the read and the update: N+1 may be taken.
        ESLog("update if database failed: %s", "the counter changed meanwhile");
        lastFailure_ = Failure::Busy;
        return std::nullopt;
    }
    ESLog("update of database succeeded");
    return next;
}

std::optional<std::string> ESImageDatabase::getUniqueImageNameBase() {
    Operation operation(*this);
    // A failure to create the row is already logged; reading it below decides.
    ensureCounterRow();
    if (operation.failed()) {
        return std::nullopt;
    }
    // Each skipped number costs one counter step; the bound only stops a runaway loop.
    constexpr int kMaxSkips = 100000;
    // With the counter at 4 and a file image5_1.jpg present, 5 is taken and skipped, then 6 gives
    // "image6_". Skipped numbers stay used up in the table.
    for (int attempt = 0; attempt <= kMaxSkips; ++attempt) {
        const auto number = advanceCounter();
        if (!number) {
            return std::nullopt;
        }
        if (!baseNameInUse(*number)) {
            return "image" + std::to_string(*number) + "_";
        }
        ESLog("Skipping image%lld_: files of that name already exist", *number);
    }
    ESLog("update if database failed: %s", "no free image name");
    return std::nullopt;
}

// Neither creates the counter row nor advances it. A missing row is normal here, so it is not
// logged.
std::optional<long long> ESImageDatabase::lastHandedOutNumber() {
    Operation operation(*this);
    auto database = openDatabase("Failed to open database");
    if (!database) {
        return std::nullopt;
    }
    return readCounter(*database, false);
}

bool ESImageDatabase::baseNameInUse(long long number) const {
    // The closing underscore belongs to the comparison: without it, number 1 would also match
    // image12_1.jpg.
    const std::string prefix = "image" + std::to_string(number) + "_";
    std::error_code error;
    // The error_code forms keep directory errors from throwing, in line with the rest of the
    // store.
    for (std::filesystem::directory_iterator entry(documentsDirectory_, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

bool ESImageDatabase::insertImage(const std::string& path) {
    Operation operation(*this);
    loadFromDb();
    // The row count before the insertion, so a fourth set gets 3. Positions can repeat after
    // deletions; the list is ordered by id and ignores this column.
    const int position = getNumImageSets();
    auto database = openDatabase("Failed to open database");
    if (!database) {
        return false;
    }
    // Keys are 32-bit everywhere a set is named: a row past that would be stored yet never
    // listed. SQLite itself would call the end of its 64-bit keys a full disk.
    const auto highest = database->queryFirstRow(kHighestKey);
    if (!highest) {
        reportFailure("Select from database failed: %s", *database);
        return false;
    }
    // The next automatic key would be one above the highest ever used, so at 2147483647 it would
    // no longer fit into 32 bits.
    if (highest->integerAt(0) >= INT32_MAX) {
        ESLog("Insertion into database failed: %s", "no key left for a new set");
        lastError_ = "the photo library has no key left for a new photo";
        lastFailure_ = Failure::Other;
        return false;
    }
    if (!database->execute(kInsertImage, {int64_t{position}, path})) {
        reportFailure("Insertion into database failed: %s", *database);
        return false;
    }
    ESLog("Insertion into database succeeded");
    _dbInvalidated = true;
    return true;
}

// Looks up the key behind the index and leaves the work to the overload, which deletes by key.
bool ESImageDatabase::removeImageAt(int index) {
    Operation operation(*this);
    const auto item = getImageAt(index);
    if (!item) {
        return false;
    }
    return removeImageAt(index, item->key());
}

bool ESImageDatabase::removeImageAt(int index, int32_t key) {
    Operation operation(*this);
    // The list has to be loaded while the row still exists; afterwards the set, and with it the
    // path of its files, could no longer be found.
    loadFromDb();
    auto database = openDatabase("Failed to open database");
    if (!database) {
        return false;
    }
    // The row goes before the files: if this fails, the set remains complete.
    if (!database->execute(kDeleteImage, {int64_t{key}})) {
        reportFailure("removal from database failed: %s", *database);
        return false;
    }
    ESLog("removal from database succeeded");
    if (index >= 0 && index < static_cast<int>(images.size())) {
        const ESImageDatabaseItem& item = images[index];
        // Guards against an index that has shifted: if the caller means key 7 but the index now
        // holds key 8, the files of set 8 stay.
        if (item.key() != key) {
            ESLog("Keeping the files of %s: it is not the set with key %d",
                  item.imagePath().c_str(), key);
        } else if (!item.hasWellFormedBaseName()) {
            ESLog("Keeping the files of %s: not a stored set's name", item.imagePath().c_str());
        } else {
            for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
                removeFileAtPath(*item.fileNameFor(kind));
            }
            for (const auto& path : allAppearanceFiles(item.imagePath())) {
                removeFileAtPath(path);
            }
        }
    }
    // `item` refers into the list, so the list must not be reloaded before this point. After the
    // next reload, later sets move down by one index.
    _dbInvalidated = true;
    return true;
}

bool ESImageDatabase::removeFileAtPath(const std::string& path) {
    if (path.empty() || !fileExists(path)) {
        return false;
    }
    ESLog("Erasing image at: %s", path.c_str());
    std::error_code ignored;
    // The result tells whether the file was there, not whether it could be removed; a removal
    // error is dropped.
    std::filesystem::remove(path, ignored);
    return true;
}

int ESImageDatabase::numberOfPhotosInPhotoBrowser() {
    return getNumImages();
}

PhotoFile ESImageDatabase::photoAtIndex(int index) {
    const auto item = getImageAt(index);
    if (!item) {
        return {};
    }
    for (const int kind : {kFinalPictureFile, kFirstCaptureFile}) {
        auto path = item->fileNameFor(kind);
        if (fileExists(*path)) {
            return {std::move(path)};
        }
    }
    return {};
}

}  // namespace nembrix
