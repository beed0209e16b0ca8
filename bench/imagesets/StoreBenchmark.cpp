// Listing a store of 10,000 sets and deleting one set (with its files) from it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SqliteDatabase.h"

namespace fs = std::filesystem;
using namespace nembrix;

namespace {

constexpr int kStoredSets = 10000;

// A documents directory holding a store of `kStoredSets` rows, made once for all benchmarks.
class LargeStore {
  public:
    // Fills the table directly through SQLite in one transaction, because a commit for each of the
    // 10,000 rows would be far slower. The ESImageDatabase is opened first, as opening it creates
    // the tables. Both are closed when the constructor ends, so each benchmark opens the store
    // afresh.
    LargeStore() {
        std::string pattern = (fs::temp_directory_path() / "nembrix-bench-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        userDefaults_ = std::make_unique<Settings>(root_ + "/settings.json");
        setLogSink(std::make_shared<QuietLogSink>());
        ESImageDatabase store(root_, userDefaults_.get());
        auto database = SqliteDatabase::open(store.databasePath());
        database->execute("begin");
        for (int i = 1; i <= kStoredSets; ++i) {
            database->execute("insert into images (position, path) values (?, ?)",
                              {int64_t{i - 1}, root_ + "/image" + std::to_string(i) + "_"});
        }
        database->execute("commit");
    }
    ~LargeStore() {
        // Taking an error code keeps remove_all from throwing inside a destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const std::string& root() const { return root_; }
    Settings* userDefaults() { return userDefaults_.get(); }

  private:
    std::string root_;
    std::unique_ptr<Settings> userDefaults_;
};

// Built on the first call and removed at normal program exit, so a run that selects neither
// benchmark never pays for it. Both benchmarks share the rows, so each must leave the count at
// 10,000.
LargeStore& largeStore() {
    static LargeStore store;
    return store;
}

// Opening the store: creating the tables if missing, counting and listing every row.
void BM_ListTenThousandSets(benchmark::State& state) {
    LargeStore& large = largeStore();
    for (auto _ : state) {
        // The store is made and destroyed within the timed body, so closing it is part of the
        // measured time too.
        ESImageDatabase store(large.root(), large.userDefaults());
        benchmark::DoNotOptimize(store.getNumImages());
    }
    state.counters["sets"] = kStoredSets;
}
BENCHMARK(BM_ListTenThousandSets)->Unit(benchmark::kMillisecond);

// Deleting the last of 10,001 sets with its ten files, then the listing that follows it.
void BM_DeleteOneOfTenThousandSets(benchmark::State& state) {
    LargeStore& large = largeStore();
    ESImageDatabase store(large.root(), large.userDefaults());
    // Starts one past the stored rows, so the first added set is image10001_ and no existing name
    // is reused.
    int next = kStoredSets + 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string base = large.root() + "/image" + std::to_string(next++) + "_";
        // One byte is enough for each file: the benchmark is about removing files, not about their
        // size.
        for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
            writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kind, base), std::string("x"));
        }
        store.insertImage(base);
        // Read before timing resumes. With the added set the count is 10,001, so the index is
        // 10,000.
        const int last = store.getNumImages() - 1;
        state.ResumeTiming();
        store.removeImageAt(last);
        benchmark::DoNotOptimize(store.getNumImages());
        state.PauseTiming();
        std::error_code ignored;
        // Clears this file untimed, so sets don't pile up leftovers in the directory. If it is
        // already gone, the error is ignored.
        fs::remove(*ESImageDatabaseItem::fileNameFor(kEffectQueueFile, base), ignored);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteOneOfTenThousandSets)->Unit(benchmark::kMillisecond);

}  // namespace
