/*
 * Pins down what the mURLs text functions return: links resolved against a base, URL types, the
 * parts cut out of a URL, and queries with variables removed. Most tests are tables. A loop turns
 * a row's UTF-8 text into a QString, calls the function and compares, while a trace names the row
 * so that a failure can be found. The resolve tests share expectResolved, which checks many links
 * against one base. The tests keep no variables between them, so a row can be added without regard
 * to its neighbours.
 */
#include <foundation/mURLs.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ResolveCase
{
    // Must not be null, because the trace appends it to a std::string.
    const char *link;
    const char *expected;
};

// Checks with EXPECT rather than ASSERT, so a wrong row is reported and the remaining rows still
// run.
void expectResolved(const char *base, std::initializer_list<ResolveCase> cases)
{
    for (const ResolveCase &row : cases) {
        // The trace lasts for one turn of the loop. The leading std::string is needed because two
        // char pointers cannot be added.
        SCOPED_TRACE(std::string("base '") + base + "' link '" + row.link + "'");
        // The link is the first argument and the base the second. Both are QString, so a swap
        // would compile.
        EXPECT_EQ(mURLs::ResolveRelativeURL(QString::fromUtf8(row.link), QString::fromUtf8(base)).toStdString(),
                  row.expected);
    }
}

} // namespace

TEST(ResolveRelativeURL, AgainstAPageWithPathAndQuery)
{
    expectResolved("http://www.example.com/docs/guide/page.html?x=1",
                   {
                       {"img/a.png", "http://www.example.com/docs/guide/img/a.png"},
                       {"./img/a.png", "http://www.example.com/docs/guide/img/a.png"},
                       {"../b.html", "http://www.example.com/docs/b.html"},
                       {"../../b.html", "http://www.example.com/b.html"},
                       {"../../../b.html", "http://www.example.com/b.html"},
                       // Above the root every remaining "../" is deleted, inner ones included.
                       {"../../../../a/../b.html", "http://www.example.com/a/b.html"},
                       {"/c.html", "http://www.example.com/c.html"},
                       {"//cdn.example.org/x.js", "http://cdn.example.org/x.js"},
                       {"", "http://www.example.com/docs/guide/"},
                       {"#top", "http://www.example.com/docs/guide/#top"},
                       {"?q=2", "http://www.example.com/docs/guide/?q=2"},
                       {"a/b/../c", "http://www.example.com/docs/guide/a/c"},
                       {"a/./b", "http://www.example.com/docs/guide/a/b"},
                       {"a/b/..", "http://www.example.com/docs/guide/a"},
                       {"a/b/../../c", "http://www.example.com/docs/guide/c"},
                       {"..", "http://www.example.com/docs/guide/.."},
                       {".htaccess", "http://www.example.com/docs/guide/.htaccess"},
                       {"..x", "http://www.example.com/docs/guide/..x"},
                       {"mailto:me@example.com", "mailto:me@example.com"},
                       {"tel:+123", "tel:+123"},
                       {"https://other.example/", "https://other.example/"},
                       {"www.example.org/x", "www.example.org/x"},
                       {"http:x", "http://www.example.com/docs/guide/http:x"},
                   });
}

TEST(ResolveRelativeURL, AgainstASiteRootInEveryForm)
{
    for (const char *base : {"http://www.example.com", "http://www.example.com/", "http://www.example.com/index.html"}) {
        expectResolved(base, {
                                 {"x.html", "http://www.example.com/x.html"},
                                 {"/x.html", "http://www.example.com/x.html"},
                                 {"../x.html", "http://www.example.com/x.html"},
                                 {"//cdn.example.org/x.js", "http://cdn.example.org/x.js"},
                             });
    }
}

TEST(ResolveRelativeURL, AgainstBasesThatAreNotRemote)
{
    // A local base has no host, so its root is the empty text: "/x.html" loses its slash and
    // becomes "x.html", and so does "../x.html" after climbing out of folder.
    expectResolved("folder/page.html", {
                                           {"x.html", "folder/x.html"},
                                           {"/x.html", "x.html"},
                                           {"../x.html", "x.html"},
                                       });
    // An empty base differs from a local folder: the result starts with a slash, even for the
    // plain name "x.html".
    expectResolved("", {
                           {"x.html", "/x.html"},
                           {"/x.html", "/x.html"},
                           {"../x.html", "/x.html"},
                       });
}

TEST(ResolveRelativeURL, HostWithoutADotHasARootToo)
{
    // The root climb stops at the first text without a "."; a dotless host must not end it inside the path.
    expectResolved("http://localhost:8080/docs/page.html", {
                                                               {"x.html", "http://localhost:8080/docs/x.html"},
                                                               {"/x.html", "http://localhost:8080/x.html"},
                                                               {"../../x.html", "http://localhost:8080/x.html"},
                                                               {"//cdn.example.org/x.js", "http://cdn.example.org/x.js"},
                                                           });
    // The dot in the directory "a.b" must not be mistaken for one in the host. The root ends at
    // the first slash after "://".
    EXPECT_EQ(mURLs::GoToRoot(QStringLiteral("http://intranet/a.b/c")), QStringLiteral("http://intranet/"));
    // Without a slash after the host the text comes back as it is. A caller that appends a path
    // has to add the slash itself.
    EXPECT_EQ(mURLs::GoToRoot(QStringLiteral("http://intranet")), QStringLiteral("http://intranet"));
    // This cuts further than GoToRoot: the host goes too, and just the scheme with its "://" is
    // left.
    EXPECT_EQ(mURLs::ReplaceWholeBase(QStringLiteral("https://intranet/a/")), QStringLiteral("https://"));
    EXPECT_EQ(mURLs::GetDomainName(QStringLiteral("http://localhost/a/b.html")), QStringLiteral("localhost"));
    // A local path keeps the climb.
    EXPECT_EQ(mURLs::ReplaceWholeBase(QStringLiteral("folder/")), QStringLiteral("folder/"));
}

TEST(ResolveRelativeURL, DotSegmentsNeverChangeTheHost)
{
    // A "//" left after "./" or "../" steps is path, not the start of another host.
    expectResolved("http://www.example.com/dir/page.html",
                   {
                       {"..///evil.example/x.html", "http://www.example.com//evil.example/x.html"},
                       {".////evil.example/x.html", "http://www.example.com//evil.example/x.html"},
                       {"./..//evil.example/x.html", "http://www.example.com/evil.example/x.html"},
                       {"../../../..//evil.example/x", "http://www.example.com//evil.example/x"},
                       {"..//x.html", "http://www.example.com/x.html"},
                       {"//cdn.example.org/x.js", "http://cdn.example.org/x.js"},
                   });
    // These links mix "./", "../" and runs of slashes in several orders. The check looks at the
    // host alone, so the number of slashes left in the path is not fixed here.
    for (const char *link : {"..///evil.example", "./.././/evil.example", "../.././//evil.example", ".//.//evil.example",
                             "../..///evil.example/../x", "./..//..//evil.example"}) {
        SCOPED_TRACE(link);
        // The base is two folders deep, so links with one "../" stop inside the path and links
        // with two reach the root.
        const QString resolved = mURLs::ResolveRelativeURL(QString::fromUtf8(link), QStringLiteral("http://www.example.com/a/b/c.html"));
        // GoToRoot reduces the result to scheme and host, so a changed host would show up here as
        // a different root. The streamed text prints the whole result on failure.
        EXPECT_EQ(mURLs::GoToRoot(resolved), QStringLiteral("http://www.example.com/")) << resolved.toStdString();
    }
}

// The path ends at the first "?" or "#", and dot segments are resolved before that point. In
// "a/../b#../../c" the path "a/../b" becomes "b" and "#../../c" is added unchanged. In
// "a/b/..?x=/../" the ".." is the last path segment although a query follows it, so the path
// becomes "a".
TEST(ResolveRelativeURL, DotSegmentsAreRemovedFromThePathOnly)
{
    // The query and the fragment are data: a "../" there neither climbs nor goes.
    expectResolved("http://www.example.com/dir/page.html",
                   {
                       {"/q?x=../../../../escape7", "http://www.example.com/q?x=../../../../escape7"},
                       {"q?x=../a/./b", "http://www.example.com/dir/q?x=../a/./b"},
                       {"../q?x=../../y", "http://www.example.com/q?x=../../y"},
                       {"../../../q?x=../y", "http://www.example.com/q?x=../y"},
                       {"a/../b#../../c", "http://www.example.com/dir/b#../../c"},
                       {"a?x=1#../y", "http://www.example.com/dir/a?x=1#../y"},
                       {"?x=../..", "http://www.example.com/dir/?x=../.."},
                       {"./#./.", "http://www.example.com/dir/#./."},
                       {"a/b/..?x=/../", "http://www.example.com/dir/a?x=/../"},
                   });
}

TEST(ResolveRelativeURL, TheSchemeFollowsTheURLGrammar)
{
    EXPECT_EQ(mURLs::GoToRoot(QStringLiteral("a.b://host.com/x")), QStringLiteral("a.b://host.com/"));
    EXPECT_EQ(mURLs::GoToRoot(QStringLiteral("git+ssh://host.com/x/y")), QStringLiteral("git+ssh://host.com/"));
    EXPECT_EQ(mURLs::ReplaceWholeBase(QStringLiteral("a.b://host.com/x")), QStringLiteral("a.b://"));
    expectResolved("a.b://host.com/dir/p.html", {
                                                    {"/x.html", "a.b://host.com/x.html"},
                                                    {"../../x.html", "a.b://host.com/x.html"},
                                                    {"//cdn.example.org/x.js", "a.b://cdn.example.org/x.js"},
                                                });
}

TEST(mURLs, TypeIdsAndFullness)
{
    struct Row
    {
        const char *url;
        int type;
        bool full;
        bool remote;
    };
    // "abcdefghij" has 10 letters, so its "://" starts at offset 10, just outside the range
    // searched. The text still counts as full because of its colon, but not as remote.
    const Row rows[] = {
        {"HTTP://EXAMPLE.COM", mURLs::kWebLink, true, true},
        {"http:x", mURLs::kWebLink, false, false},
        {"https://example.com/", mURLs::kWebLink, true, true},
        {"page.html?x=a:b", mURLs::kWebLink, false, false},
        {"page.html", mURLs::kWebLink, false, false},
        {"", mURLs::kWebLink, false, false},
        {"WWW.example.com/x", mURLs::kWebLink, true, true},
        {"foo:bar", mURLs::kOtherLink, true, false},
        {"ftp://example.com", mURLs::kFTPLink, true, true},
        {"fax:123", mURLs::kOtherLink, true, false},
        {"Skype:someone", mURLs::kOtherLink, true, false},
        {"mailto:a@b.c", mURLs::kMailLink, true, false},
        {"javascript:void(0)", mURLs::kScriptLink, true, false},
        {"news:comp.lang", mURLs::kNewsLink, true, false},
        {"gopher://x", mURLs::kGopherLink, true, true},
        {"file:///tmp/a.html", mURLs::kFileLink, true, false},
        // "://" past the first 10 characters is not a scheme mark.
        {"abcdefghij://x", mURLs::kOtherLink, true, false},
        {"a/b/c/d/e/f://x", mURLs::kOtherLink, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        const QString url = QString::fromUtf8(row.url);
        EXPECT_EQ(mURLs::GetURLTypeID(url), row.type);
        EXPECT_EQ(mURLs::isFullURL(url), row.full);
        EXPECT_EQ(mURLs::IsRemoteAddress(url), row.remote);
    }
}

// Functions that turn one text into another share this table. To cover a further one, add an Fn
// and its rows; the loop stays as it is.
TEST(mURLs, SingleTextFunctions)
{
    using Fn = std::function<QString(const QString &)>;
    struct Row
    {
        // Needed for the trace, since a std::function cannot tell which function it holds.
        const char *name;
        Fn fn;
        const char *input;
        const char *expected;
    };
    // A text without a root gives an empty result, not the input. Nothing is trimmed, so a leading
    // blank is enough to lose the root, and "?" cannot be part of a scheme.
    const Fn root = mURLs::GoToRoot;
    const Fn domain = mURLs::GetDomainName;
    const Fn fileName = mURLs::GetURLFileName;
    const Fn parentDir = mURLs::GetURLParentDir;
    // Takes the name before the last slash, so "a/b/c.html" and "a/b/" both give "b".
    const Fn parentDirectory = mURLs::GetParentDirectory;
    // Keeps everything up to the last slash, so a URL that already ends in one is unchanged.
    const Fn removeFile = mURLs::RemoveFileNameFromURL;
    const Fn baseName = mURLs::GetBaseName;
    const Fn baseHost = mURLs::GetBaseHost;
    const Fn prefix = mURLs::StripURLPrefix;
    // An IP address has no top-level domain and gives an empty text, with or without a port. A
    // leading digit does not make an address: "1.example.com" gives "com". A host without a dot is
    // returned whole.
    const Fn tld = mURLs::GetTLDForDomain;
    const Fn wholeBase = mURLs::ReplaceWholeBase;
    // Returns the text after the last slash, which is a file name in "a/b/c.html" and empty in
    // "a/b/". GetParentDirectory gives the name before that slash.
    const Fn currentDir = mURLs::GetCurrentDirectoryName;
    const Fn up = [](const QString &u) { return mURLs::GoUpDirectory(u, false); };
    // With true the climb stops at the root, so repeated calls cannot lose the host.
    const Fn upKeepRoot = [](const QString &u) { return mURLs::GoUpDirectory(u, true); };
    // Cuts at the first "#", so "a#b#c" leaves "a".
    const Fn anchors = mURLs::StripAnchors;
    // Cuts at the first "?", the same place where GetVariableString starts. The two results split
    // a URL without loss.
    const Fn allVariables = mURLs::StripAllVariables;
    // The "?" is part of the result, and a later "?" is kept as data. No query gives an empty
    // text.
    const Fn variables = mURLs::GetVariableString;
    const Fn safeName = mURLs::ConvertURLFileToSafeFileName;
    const Row rows[] = {
        {"GoToRoot", root, "http://www.example.com/docs/page.html", "http://www.example.com/"},
        {"GoToRoot", root, "https://example.com/a/", "https://example.com/"},
        {"GoToRoot", root, "http://www.example.com", "http://www.example.com"},
        {"GoToRoot", root, "http://www.example.com/a.html?u=x.y/z", "http://www.example.com/"},
        {"GoToRoot", root, "file:///tmp/a.html", ""},
        {"GoToRoot", root, "example.com/x", ""},
        {"GoToRoot", root, "", ""},
        // Only scheme://host, or a host text that begins "www.", has a root.
        {"GoToRoot", root, "t?hp://a/", ""},
        {"GoToRoot", root, "t", ""},
        {"GoToRoot", root, "a/b://c/d", ""},
        {"GoToRoot", root, " http://www.example.com/a", ""},
        {"GoToRoot", root, "www.example.com/a/b", "www.example.com/"},
        {"GetDomainName", domain, "example.com/x", "example.com"},
        {"GetDomainName", domain, "https://www.Example.com/x", "Example.com"},
        {"GetDomainName", domain, "http://WWW.example.com", "example.com"},
        {"GetDomainName", domain, "file:///tmp/a.html", ""},
        {"GetURLFileName", fileName, "http://www.example.com/docs/page.html", "page.html"},
        {"GetURLFileName", fileName, "http://www.example.com/docs/", ""},
        {"GetURLFileName", fileName, "http://www.example.com", "example.com"},
        {"GetURLFileName", fileName, "http://www.www.example.com", ""},
        {"GetURLParentDir", parentDir, "http://www.example.com/docs/page.html", "docs"},
        {"GetURLParentDir", parentDir, "http://www.example.com/page.html", ""},
        {"GetURLParentDir", parentDir, "http://example.com/page.html", "example.com"},
        {"GetURLParentDir", parentDir, "http://example.com/d/p.php?u=a/b", "d"},
        {"GetURLParentDir", parentDir, "page.html", ""},
        {"GetParentDirectory", parentDirectory, "a/b/c.html", "b"},
        {"GetParentDirectory", parentDirectory, "a/b/", "b"},
        {"GetParentDirectory", parentDirectory, "c.html", ""},
        {"RemoveFileNameFromURL", removeFile, "http://example.com/docs/", "http://example.com/docs/"},
        {"RemoveFileNameFromURL", removeFile, "http://example.com/docs/page.html", "http://example.com/docs/"},
        {"GetBaseName", baseName, "http://www.example.com:8080/a", "example.com:8080"},
        {"GetBaseHost", baseHost, "http://www.example.com:8080/a", "example.com"},
        {"GetBaseHost", baseHost, "http://[::1]:8080/", "[::1]"},
        {"GetBaseHost", baseHost, "https://example.com/a:b", "example.com"},
        {"GetBaseName", baseName, "user@www.example.com/a", "user@www.example.com"},
        {"GetBaseName", baseName, "WWW.example.com", "example.com"},
        {"GetBaseName", baseName, "wwwx.example.com", "wwwx.example.com"},
        {"StripURLPrefix", prefix, "https://www.example.com/a", "example.com/a"},
        {"StripURLPrefix", prefix, "www.example.com", "example.com"},
        {"GetTLDForDomain", tld, "example.co.uk", "uk"},
        {"GetTLDForDomain", tld, "localhost", "localhost"},
        {"GetTLDForDomain", tld, "", ""},
        {"GetTLDForDomain", tld, "127.0.0.1:8081", ""},
        {"GetTLDForDomain", tld, "192.0.2.7", ""},
        {"GetTLDForDomain", tld, "::1", ""},
        {"GetTLDForDomain", tld, "2001:db8::1", ""},
        {"GetTLDForDomain", tld, "[::ffff:192.0.2.7]", ""},
        {"GetTLDForDomain", tld, "shop.example.org:443", "org"},
        {"GetTLDForDomain", tld, "localhost:8080", "localhost"},
        {"GetTLDForDomain", tld, "[::1]:8080", ""},
        {"GetTLDForDomain", tld, "1.example.com", "com"},
        {"GetTLDForDomain", tld, "example.com:", "com"},
        {"ReplaceWholeBase", wholeBase, "http://www.example.com/docs/", "http://"},
        {"GetCurrentDirectoryName", currentDir, "a/b/c.html", "c.html"},
        {"GetCurrentDirectoryName", currentDir, "a/b/", ""},
        {"GetCurrentDirectoryName", currentDir, "name", "name"},
        {"GoUpDirectory", up, "http://www.example.com/docs/page.html", "http://www.example.com/docs/"},
        {"GoUpDirectory", up, "http://www.example.com/docs/sub/", "http://www.example.com/docs/"},
        {"GoUpDirectory", up, "http://www.example.com/", "http://"},
        {"GoUpDirectory", up, "", ""},
        {"GoUpDirectory", up, "http://?x", "http://?x"},
        {"GoUpDirectory keep root", upKeepRoot, "http://www.example.com/", "http://www.example.com/"},
        {"GoUpDirectory keep root", upKeepRoot, "http://www.example.com/a/", "http://www.example.com/"},
        {"StripAnchors", anchors, "http://e.com/a#b#c", "http://e.com/a"},
        {"StripAnchors", anchors, "http://e.com/a", "http://e.com/a"},
        {"StripAllVariables", allVariables, "http://e.com/a?b?c", "http://e.com/a"},
        {"GetVariableString", variables, "http://e.com/a?b=1?c", "?b=1?c"},
        {"GetVariableString", variables, "http://e.com/a", ""},
        {"ConvertURLFileToSafeFileName", safeName, "page.php?u=http://x.example/y", "page.php?u=http#47#47x.example#47y"},
        {"ConvertURLFileToSafeFileName", safeName, "page.php?id=3", "page.php?id=3"},
        {"ConvertURLFileToSafeFileName", safeName, "a/b:c.html", "a/b:c.html"},
    };
    for (const Row &row : rows) {
        // The same input is used for several functions, so the trace needs the function's name
        // too.
        SCOPED_TRACE(std::string(row.name) + " '" + row.input + "'");
        EXPECT_EQ(row.fn(QString::fromUtf8(row.input)).toStdString(), row.expected);
    }
}

TEST(mURLs, PathsAndJoining)
{
    // The flag decides about the query: false keeps it and true drops it. The fragment is dropped
    // either way.
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com/b/c.html?x=1#t"), false),
              QStringLiteral("/b/c.html?x=1"));
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com/b/c.html?x=1#t"), true), QStringLiteral("/b/c.html"));
    // A bare "/" and a missing path both give an empty text, so a caller cannot tell them apart.
    // QString compares null and empty as equal, so either passes here.
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com/"), false), QString());
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com"), false), QString());
    // The slash in "?u=/x" belongs to the query and must not be taken for the start of a path.
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com?u=/x"), true), QString());
    // A query without a path is asked for as "/" and the query, whatever slashes the query holds.
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com?u=/x#/t"), false), QStringLiteral("/?u=/x"));
    EXPECT_EQ(mURLs::GetURLPath(QStringLiteral("http://example.com/a?u=/x"), false), QStringLiteral("/a?u=/x"));

    // One slash is put between the two parts if the URL does not end in one, so both spellings
    // give the same address.
    for (const char *url : {"http://example.com", "http://example.com/"})
        EXPECT_EQ(mURLs::AddToURL(QString::fromUtf8(url), QStringLiteral("a.html")),
                  QStringLiteral("http://example.com/a.html"));
    // The added text is not examined. Its own leading slash stays next to the inserted one, so
    // callers should pass a name without it.
    EXPECT_EQ(mURLs::AddToURL(QStringLiteral("http://example.com"), QStringLiteral("/a.html")),
              QStringLiteral("http://example.com//a.html"));
}

TEST(StripVariables, RemovesNamedVariablesIgnoringCase)
{
    struct Row
    {
        const char *url;
        // May be empty. A variable with no name, such as "&=2", is removed even then.
        QStringList names;
        const char *expected;
    };
    // A separator left without a variable goes too: removing both sid entries from
    // "?sid=ab12&id=7&SID=x" leaves "?id=7". A value ends at a comma, so "sid=a,b" leaves ",b". In
    // "?s&sid=ab=x" the removal of "&sid=ab" joins the rest to "?s=x", which then matches s and
    // goes as well. Names must match whole: sid does not touch sidx.
    const Row rows[] = {
        {"http://example.com/p.php?sid=ab12&id=7&SID=x", {"sid"}, "http://example.com/p.php?id=7"},
        {"http://example.com/p.php?sid=ab12", {"sid"}, "http://example.com/p.php"},
        {"http://example.com/p.php?id=7&sid=a,b", {"sid"}, "http://example.com/p.php?id=7,b"},
        {"http://example.com/p.php", {"sid"}, "http://example.com/p.php"},
        {"http://example.com/p.php?a=1&b=2&c=3", {"c", "a"}, "http://example.com/p.php?b=2"},
        // A removal that joins text into a new match is found by the next search.
        {"http://e.com/?s&sid=ab=x", {"s", "sid"}, "http://e.com/"},
        {"http://e.com/?a=1&=2", {}, "http://e.com/?a=1"},
        {"http://e.com/?sid=1&sidx=2", {"sid"}, "http://e.com/?sidx=2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(mURLs::StripVariables(QString::fromUtf8(row.url), row.names).toStdString(), row.expected);
    }
}

// Names come in as plain text, so characters with a meaning in a regular expression must lose it
// before the search.
TEST(StripVariables, NamesAreMatchedLiterallyNotAsPatterns)
{
    // Unescaped, "." would match any character and ".*" would remove every variable.
    EXPECT_EQ(mURLs::StripVariables(QStringLiteral("http://e.com/?aXb=1&a.b=2"), {QStringLiteral("a.b")}),
              QStringLiteral("http://e.com/?aXb=1"));
    // No variable is called ".*", so the URL must come back unchanged.
    EXPECT_EQ(mURLs::StripVariables(QStringLiteral("http://e.com/?id=1&x=2"), {QStringLiteral(".*")}),
              QStringLiteral("http://e.com/?id=1&x=2"));
    // Pattern syntax that would not even compile is just text.
    EXPECT_EQ(mURLs::StripVariables(QStringLiteral("http://e.com/?a(=1&b=2"), {QStringLiteral("a(")}),
              QStringLiteral("http://e.com/?b=2"));
    // A nested-quantifier name must not backtrack catastrophically over a long query.
    const QString longQuery = QStringLiteral("http://e.com/?") + QString(5000, QLatin1Char('a')) + QStringLiteral("b=1");
    // As a pattern, "(a+)+" could split the run of 5000 letters in a vast number of ways before
    // giving up at the "b". Taken literally it is absent, so the URL returns unchanged and
    // quickly.
    EXPECT_EQ(mURLs::StripVariables(longQuery, {QStringLiteral("(a+)+")}), longQuery);
}
