// Feeds arbitrary rows of the `images` table to the store's listing, photo lookup and deletion.
// Input: one row per line, the line being the `path` column as raw bytes; a line "@KEY:PATH"
// stores the row under that key. The first byte also picks which listed sets are deleted.
//
// What must hold: every file name built from a listed row lies in the documents directory, and
// no deletion ever touches a file outside it or the files of the one genuine set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SqliteDatabase.h"

namespace fs = std::filesystem;
using namespace nembrix;

namespace {

constexpr size_t kMaxRows = 24;

struct Scene {
    std::string root;
    std::string documents;
    std::string genuineBase;
    std::vector<std::string> outsideFiles;
    std::unique_ptr<Settings> userDefaults;
};

Scene& scene() {
    static Scene* made = [] {
        static Scene s;
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "nembrix-fuzz-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        s.root = pattern;
        s.documents = s.root + "/documents";
        s.genuineBase = s.documents + "/image1_";
        // Files a crafted path might try to reach from the documents directory.
        for (const char* name : {"outside1.jpg", "1.jpg", "image1_1.jpg", "final.jpg"}) {
            s.outsideFiles.push_back(s.root + "/" + name);
        }
        s.userDefaults = std::make_unique<Settings>(s.root + "/settings.json");
        setLogSink(std::make_shared<QuietLogSink>());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scene().root, ignored);
        });
        return &s;
    }();
    return *made;
}

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::vector<std::string> splitLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= kMaxRows; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(data[i]));
        }
    }
    if (lines.size() > kMaxRows) {
        lines.resize(kMaxRows);
    }
    return lines;
}

void insertRow(SqliteDatabase& database, const std::string& line) {
    if (line.size() > 1 && line[0] == '@') {
        const size_t colon = line.find(':');
        char* end = nullptr;
        const std::string keyText = line.substr(1, colon == std::string::npos ? 0 : colon - 1);
        const long long key = std::strtoll(keyText.c_str(), &end, 10);
        if (colon != std::string::npos && end && *end == '\0' && !keyText.empty()) {
            database.execute("insert or ignore into images (id, position, path) values (?, 0, ?)",
                             {int64_t{key}, line.substr(colon + 1)});
            return;
        }
    }
    database.execute("insert into images (position, path) values (0, ?)", {line});
}

// The file name as the file system sees it lies directly in the documents directory.
bool liesInDocuments(const std::string& fileName) {
    const std::string seen = fileName.substr(0, fileName.find('\0'));
    const fs::path normal = fs::path(seen).lexically_normal();
    return normal.parent_path() == fs::path(scene().documents).lexically_normal();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene& s = scene();
    std::error_code ignored;
    fs::remove_all(s.documents, ignored);
    fs::create_directories(s.documents);
    for (const auto& file : s.outsideFiles) {
        writeFileAtomically(file, std::string("keep"));
    }

    // One genuine set, stored first.
    ESImageDatabase setUp(s.documents, s.userDefaults.get());
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kind, s.genuineBase),
                            std::string("set"));
    }
    setUp.insertImage(s.genuineBase);
    {
        auto database = SqliteDatabase::open(setUp.databasePath());
        check(database.has_value());
        for (const auto& line : splitLines(data, size)) {
            insertRow(*database, line);
        }
    }

    ESImageDatabase store(s.documents, s.userDefaults.get());
    const int count = store.getNumImages();
    bool genuineListed = false;
    // A crafted row may repeat the genuine base name; only then may the genuine files go.
    bool genuineRepeated = false;
    std::vector<int32_t> keys;
    for (int index = 0; index < count; ++index) {
        const auto item = store.getImageAt(index);
        check(item.has_value());
        for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
            check(liesInDocuments(*item->fileNameFor(kind)));
        }
        const PhotoFile photo = store.photoAtIndex(index);
        check(!photo.hasPath() || liesInDocuments(*photo.path));
        const bool isGenuine = item->key() == 1;
        genuineListed = genuineListed || isGenuine;
        genuineRepeated = genuineRepeated || (!isGenuine && item->baseName() == "image1_");
        keys.push_back(item->key());
    }
    check(genuineListed);

    // Delete some crafted rows, highest index first so the others keep their places.
    const unsigned selector = size > 0 ? data[0] : 0;
    for (int index = count - 1; index >= 0; --index) {
        if (keys[index] != 1 && (selector & (1u << (index % 8)))) {
            store.removeImageAt(index);
        }
    }
    store.removeImageAt(count);  // past the end: nothing happens

    for (const auto& file : s.outsideFiles) {
        check(fs::exists(file));
    }
    if (!genuineRepeated) {
        for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
            check(fs::exists(*ESImageDatabaseItem::fileNameFor(kind, s.genuineBase)));
        }
    }
    return 0;
}
