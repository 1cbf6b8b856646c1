#include <platform/query/tempfilecap.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

namespace {

struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

// A database over a named VFS whose temporary storage is in files, with a sort that spills about 3 MB to them.
std::unique_ptr<sqlite3, CloseDatabase> spillingDatabase(const QString &path, const char *vfs)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    EXPECT_EQ(sqlite3_exec(raw,
                           "PRAGMA temp_store=FILE; PRAGMA cache_size=10;"
                           "CREATE TABLE IF NOT EXISTS t (x BLOB);"
                           "INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                           " SELECT randomblob(1000) FROM n WHERE (SELECT count(*) FROM t) = 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    return db;
}

} // namespace

// A temporary file may grow to its cap and no further: the statement that would take it past fails as the disk's
// being full does, and the mark says why; under the cap the same statement answers through the real files.
TEST(TempFileCapTest, ATemporaryFileStopsAtItsCap)
{
    ASSERT_TRUE(querychild::installTempFileCap("capped-small", 1 << 20, false));
    ASSERT_TRUE(querychild::installTempFileCap("capped-large", 64 << 20, false));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spill.sqlite"));
    const char *const sort = "SELECT count(*) FROM (SELECT x FROM t ORDER BY x)";
    for (const char *vfs : {"capped-large", "capped-small"}) {
        SCOPED_TRACE(vfs);
        std::unique_ptr<sqlite3, CloseDatabase> db = spillingDatabase(path, vfs);
        sqlite3_stmt *raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), sort, -1, &raw, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
        const int rc = sqlite3_step(raw);
        const bool small = vfs[7] == 's';
        EXPECT_EQ(rc, small ? SQLITE_FULL : SQLITE_ROW) << sqlite3_errmsg(db.get());
        if (!small) {
            EXPECT_EQ(sqlite3_column_int(raw, 0), 3000);
        }
        sqlite3_finalize(raw);
        EXPECT_EQ(querychild::tempFileCapReached(), small);
        EXPECT_FALSE(querychild::tempFileCapReached()) << "the mark is cleared by the look";
    }
}
