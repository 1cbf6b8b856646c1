#include <tests/support/TempHome.h>

#include <foundation/FileCommands.h>
#include <foundation/Resources.h>
#include <foundation/myResources.h>

#include <platform/RuntimeException.h>
#include <platform/ScriptedDialogs.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

using platform::FolderItem;

namespace {

// Points the resource lookup at a folder of the test's own while it lives.
class ResourceFolder final
{
public:
    // The initialiser reads the old value before the body overwrites it. The destructor body runs
    // before the members are destroyed, so the variable stops naming the folder before the folder
    // is deleted.
    ResourceFolder() : m_saved(qgetenv("ORVANTA_RESOURCES")) { qputenv("ORVANTA_RESOURCES", m_dir.path().toUtf8()); }
    ~ResourceFolder() { qputenv("ORVANTA_RESOURCES", m_saved); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// A failed ASSERT_TRUE returns from this helper alone, not from the test that called it. The file
// is closed when the function ends, which puts the bytes on disk before the caller reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(Resources, FindsFilesInTheResourceFolderAndReportsMissingOnes)
{
    const ResourceFolder folder;
    writeFile(folder.path() + QStringLiteral("/stopwords.txt"), "c3RvcA==");
    platform::ScriptedDialogs user;
    int handled = 0;
    Resources::setMissingFileHandler([&] { ++handled; });

    EXPECT_EQ(Resources::GetResourceFolder().NativePath(), QDir::cleanPath(folder.path()));
    EXPECT_TRUE(FileCommands::FileIsOK(Resources::GetFile(QStringLiteral("stopwords.txt"), true)));
    // With false as the last argument a missing file is not reported: the caller gets a non-null
    // item that does not exist, with no dialog and no handler call. Callers must therefore test
    // for existence, not just for null.
    const FolderItem quiet = Resources::GetFile(QStringLiteral("db.gldb"), false);
    EXPECT_FALSE(quiet.isNull());
    EXPECT_FALSE(quiet.Exists());
    EXPECT_EQ(user.count(), 0);
    EXPECT_EQ(handled, 0);

    // The same name with true shows one dialog and then counts one handler call. The explanation
    // is checked at its start and near its end, which leaves the text between the two free.
    Resources::GetFile(QStringLiteral("db.gldb"), true);
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message,
              QCoreApplication::applicationName() + QStringLiteral(" could not locate some important resource files."));
    EXPECT_TRUE(user.last().explanation.startsWith(
        QStringLiteral("The file 'db.gldb' could not be found within the application bundle. This may be the case if "
                       "you made changes to the application bundle or did not download from ")));
    EXPECT_TRUE(user.last().explanation.contains(QStringLiteral("/products.php. The application will now quit.")));
    EXPECT_EQ(handled, 1);
    // The handler refers to the local counter, so it is replaced with an empty one while the
    // counter still exists.
    Resources::setMissingFileHandler({});
}

TEST(Resources, TheFolderReferenceComesBackEvenWithoutAResourceFolder)
{
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    qputenv("ORVANTA_RESOURCES", "/nonexistent/orvanta-resources");
    const FolderItem fallback = Resources::GetResourceFolder();
    // Put back before the assertions, because a failing ASSERT_FALSE leaves the test at once and
    // would skip anything after it.
    qputenv("ORVANTA_RESOURCES", saved);
    ASSERT_FALSE(fallback.isNull());
    EXPECT_FALSE(fallback.Exists());
    // A configured folder that does not exist is passed over for "resources" beside the
    // executable. The test expects that folder to be absent too, so creating one next to the test
    // program would make it fail.
    EXPECT_EQ(fallback.NativePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/resources"));
}

TEST(Resources, PicturesKeepTheirAlphaAndBlanksStandInForMissingOrBrokenFiles)
{
    const ResourceFolder folder;
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(200, 10, 10, 255));
    // One clear pixel in an otherwise opaque picture: a reader that dropped the alpha channel
    // would return 255 here instead of 0, while pixel (1, 1) shows that the colour survives.
    picture.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    ASSERT_TRUE(picture.save(folder.path() + QStringLiteral("/dot.png"), "PNG"));
    // Writing TIFF depends on Qt's TIFF image plugin being installed, so a failure here can point
    // to the setup and not to Resources.
    ASSERT_TRUE(picture.save(folder.path() + QStringLiteral("/dot.tif"), "TIFF"));
    writeFile(folder.path() + QStringLiteral("/broken.png"), "not a picture");
    writeFile(folder.path() + QStringLiteral("/broken.tif"), "not a picture");
    platform::ScriptedDialogs user;

    for (const QImage &read : {Resources::GetPNGPicture(QStringLiteral("dot.png")),
                               Resources::GetTiffPicture(QStringLiteral("dot.tif"))}) {
        EXPECT_EQ(read.size(), QSize(6, 4));
        EXPECT_EQ(read.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(read.pixelColor(1, 1), QColor(200, 10, 10, 255));
    }
    EXPECT_EQ(user.count(), 0);

    EXPECT_EQ(Resources::GetPNGPicture(QStringLiteral("broken.png")).size(), QSize(10, 10));
    EXPECT_EQ(Resources::GetTiffPicture(QStringLiteral("broken.tif")).size(), QSize(10, 10));
    EXPECT_EQ(user.count(), 0);

    const QImage missing = Resources::GetPNGPicture(QStringLiteral("nothing.png"));
    EXPECT_EQ(missing.size(), QSize(32, 32));
    EXPECT_EQ(missing.depth(), 32);
    EXPECT_EQ(user.count(), 1);
    EXPECT_EQ(Resources::GetTiffPicture(QStringLiteral("nothing.tif")).size(), QSize(32, 32));
    EXPECT_EQ(user.count(), 2);
}

// The pictures the windows ask for by name are in the resource folder and readable: the built one
// when the test is told where it is, else the source folder it is copied from.
TEST(Resources, TheBundleHoldsEveryPictureTheWindowsName)
{
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so both
    // cases use the source folder. ORVANTA_SOURCE_DIR has to be a string literal macro, since it
    // is joined to "/resources" at compile time.
    if (saved.isEmpty())
        qputenv("ORVANTA_RESOURCES", ORVANTA_SOURCE_DIR "/resources");
    // A guard is needed because the assertions in the loop below can leave the test early; it
    // restores the variable on every way out.
    const auto restore = qScopeGuard([&] { qputenv("ORVANTA_RESOURCES", saved); });
    QStringList names = {"websitelocal.png", "network.png", "Globe.png", "plus-button.png", "plus-button-down.png",
                         "remove-button.png", "remove-button-down.png", "goto-normal.png", "goto-selected.png",
                         "gray-norm-left.png", "gray-norm-mid.png", "gray-norm-right.png", "gray-press-left.png",
                         "gray-press-mid.png", "gray-press-right.png", "small-folder.png", "file-small.png",
                         "library-small.png", "smart-small.png", "import-csv.png", "header-sort-up.png",
                         "header-sort-down.png", "small_globe.tif", "small_document.tif", "small_folder.tif"};
    // Adds the frames numbered 0 to 23, without leading zeros.
    for (int frame = 0; frame < 24; ++frame)
        names << QStringLiteral("ABIndeterminateSpinner-%1.tiff").arg(frame);
    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        // Looked up quietly, so a missing picture shows up as the failed assertion below and not
        // as a dialog. That assertion ends the test at the first missing name, while an unreadable
        // picture is noted and the loop goes on.
        const FolderItem file = Resources::GetFile(name, false);
        ASSERT_TRUE(FileCommands::FileIsOK(file));
        QImage picture;
        EXPECT_TRUE(picture.load(file.NativePath())) << "unreadable";
        EXPECT_TRUE(picture.hasAlphaChannel());
    }
}

// The report pages name these pictures by relative path under "reportimages/"; the 64 and -r ones
// serve high-density displays at the same shown size, so they are twice as large.
TEST(Resources, TheBundleHoldsTheReportPictures)
{
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    if (saved.isEmpty())
        qputenv("ORVANTA_RESOURCES", ORVANTA_SOURCE_DIR "/resources");
    const auto restore = qScopeGuard([&] { qputenv("ORVANTA_RESOURCES", saved); });
    const struct
    {
        const char *name;
        QSize size;
    } rows[] = {
        {"caution32.png", {32, 32}}, {"caution64.png", {64, 64}}, {"tip32.png", {32, 32}},
        {"tip64.png", {64, 64}},     {"smiley32.png", {32, 32}},  {"smiley64.png", {64, 64}},
        {"stop32.png", {32, 32}},    {"stop64.png", {64, 64}},    {"DirArrowOpened.png", {10, 8}},
        {"DirArrowOpened-r.png", {20, 16}},
    };
    // These pictures sit one level below the resource folder, so the test walks there with Child
    // instead of asking GetFile. The folder is checked first, so that its absence is reported once
    // and not as a missing picture.
    const FolderItem folder = Resources::GetResourceFolder().Child(QStringLiteral("reportimages"));
    ASSERT_TRUE(folder.IsFolder());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const FolderItem file = folder.Child(QString::fromLatin1(row.name));
        ASSERT_TRUE(FileCommands::FileIsOK(file));
        QImage picture;
        // Stops on failure because the size and alpha checks would say nothing useful about a
        // picture that was not loaded.
        ASSERT_TRUE(picture.load(file.NativePath(), "PNG"));
        EXPECT_EQ(picture.size(), row.size);
        EXPECT_TRUE(picture.hasAlphaChannel());
    }
}

TEST(MyResources, MakesEachLevelOnceAndReturnsTheLast)
{
    const TempHome home;
    platform::ScriptedDialogs user;
    // Three levels are made below the data path: Orvanta, Orvanta FTP Websites and Downloaded
    // Websites. The second call finds them in place and must return an equal item, and the zero
    // dialog count at the end shows that existing levels are not treated as errors.
    const FolderItem ftp = myResources::GetDefaultFTPWebsiteFolder();
    EXPECT_EQ(ftp.NativePath(), home.dataPath() + QStringLiteral("/Orvanta/Orvanta FTP Websites/Downloaded Websites"));
    EXPECT_TRUE(ftp.IsFolder());
    EXPECT_EQ(myResources::GetDefaultFTPWebsiteFolder(), ftp);
    EXPECT_EQ(myResources::GetDefaultDownloadedWebsiteFolder().NativePath(),
              home.dataPath() + QStringLiteral("/Orvanta/Orvanta Websites/Downloaded Websites"));
    EXPECT_EQ(myResources::GetAppSupportFolder().NativePath(), home.dataPath() + QStringLiteral("/Orvanta/Local Projects"));
    EXPECT_EQ(user.count(), 0);
}

TEST(MyResources, ALevelThatCanNotBeMadeIsShownOnceAndEndsTheWalk)
{
    const TempHome home;
    // The data folder has to exist before the file can be written into it. A plain file named
    // "Orvanta" then occupies the place of the first level, so no folder can be made there.
    QDir().mkpath(home.dataPath());
    writeFile(home.dataPath() + QStringLiteral("/Orvanta"), "a file, not a folder");
    platform::ScriptedDialogs user;
    EXPECT_TRUE(myResources::GetAppSupportFolder().isNull());
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Could not create Application support Folder"));
    EXPECT_EQ(user.last().explanation,
              QStringLiteral("The system reported an error: ") + FileCommands::GetFileSystemErrorMsg(105));

    // The obstacle moves from the first level to the last: the upper folders are now real, and a
    // file takes the name "Downloaded Websites". The same dialog recorder is still in use, so one
    // more message brings the count to 2, this time with a different opening text.
    QFile::remove(home.dataPath() + QStringLiteral("/Orvanta"));
    QDir().mkpath(home.dataPath() + QStringLiteral("/Orvanta/Orvanta Websites"));
    writeFile(home.dataPath() + QStringLiteral("/Orvanta/Orvanta Websites/Downloaded Websites"), "x");
    EXPECT_TRUE(myResources::GetDefaultDownloadedWebsiteFolder().isNull());
    ASSERT_EQ(user.count(), 2);
    EXPECT_TRUE(user.last().explanation.startsWith(QStringLiteral(
        "The system reported an error while trying to create a folder in your Application Support directory: ")));
}

TEST(MyResources, MeaningLessWordsInOrder)
{
    // The accessor gives access to a list that outlives the call, so it is emptied first to keep
    // earlier entries out of the comparison. QStringList equality also checks the order and the
    // number of words.
    myResources::meaningLessWords().clear();
    myResources::loadMeaningLessWords();
    EXPECT_EQ(myResources::meaningLessWords(), (QStringList{"Home", "Homepage", "Click here", "Welcome"}));
}

} // namespace
