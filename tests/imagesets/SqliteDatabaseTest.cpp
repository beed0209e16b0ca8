/*
 * Checks the SQLite wrapper on temporary files: bound values must come back unchanged, and
 * failures must show in return values and the last error, not as exceptions.
 */
#include <gtest/gtest.h>

#include "common/Paths.h"
#include "imagesets/SqliteDatabase.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

TEST(SqliteDatabase, BoundValuesComeBackVerbatim) {
    TempDir temp;
    auto database = SqliteDatabase::open(temp.path("test.db"));
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("create table t(n integer, s text)"));
    // The explicit length keeps the zero byte inside the text; built from the literal alone, the
    // string would end after 31 characters.
    const std::string tricky = std::string("it's \"quoted\"; drop table t; --\0tail", 37);
    // -9007199254740993 is -(2^53 + 1), which a double can't hold, so a detour through floating
    // point would show.
    ASSERT_TRUE(database->execute("insert into t (n, s) values (?, ?)",
                                  {int64_t{-9007199254740993}, tricky}));
    ASSERT_TRUE(database->execute("insert into t (n, s) values (NULL, NULL)"));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(database->forEachRow("select * from t order by rowid", {},
                                     [&](const SqlRow& row) { rows.push_back(row); }));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].integerAt(0), -9007199254740993);
    EXPECT_EQ(rows[0].textAt(1), tricky);
    // NULL stays distinct in `integers`, while textAt turns it into an empty string.
    EXPECT_EQ(rows[1].integers[0], std::nullopt);
    EXPECT_EQ(rows[1].textAt(1), "");
    EXPECT_EQ(rows[1].integerAt(7), 0);  // columns that are not there read as empty
}

TEST(SqliteDatabase, ErrorsAreReportedNotThrown) {
    TempDir temp;
    auto database = SqliteDatabase::open(temp.path("test.db"));
    ASSERT_TRUE(database);
    EXPECT_FALSE(database->execute("select * from missing"));
    EXPECT_EQ(database->lastErrorMessage(), "no such table: missing");
    EXPECT_FALSE(database->queryFirstRow("select * from missing"));
    EXPECT_FALSE(database->execute("select ?", {int64_t{1}, int64_t{2}}));  // too many values
    // Mistakes in a statement must not be taken for a damaged file.
    EXPECT_FALSE(database->lastErrorMeansUnusableFile());
}

TEST(SqliteDatabase, OpeningADirectoryFails) {
    TempDir temp;
    EXPECT_FALSE(SqliteDatabase::open(temp.root()));
}

}  // namespace
}  // namespace nembrix
