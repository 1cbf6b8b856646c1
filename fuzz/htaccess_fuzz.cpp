// The .htaccess model (chtaccessReader) on arbitrary text:
//   - the user's text it keeps is taken from the file in order, never repeated or invented;
//   - a line of the user's that is not one the program writes into its block survives the saves;
//   - from the second save on, saving again gives the same file;
//   - a save reads back with the settings it was given, and with the 404 page as it was read.
#include "FuzzCheck.h"

#include <analysis/chtaccessReader.h>

#include <QStringList>

namespace {

// Whether `part` can be read out of `whole` in order (a subsequence).
bool takenInOrder(const QString &part, const QString &whole)
{
    qsizetype at = 0;
    for (const QChar c : part) {
        while (at < whole.size() && whole.at(at) != c)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

bool isProgramLine(const QString &line)
{
    static const char *const whole[] = {"RewriteEngine On", "RewriteBase /", "Options All -Indexes", "<Files .htaccess>",
                                        "order allow,deny", "deny from all", "</Files>"};
    static const char *const prefixes[] = {"RewriteCond %{HTTP_HOST} !^", "RewriteRule ^(.*)$ ", "ErrorDocument 404 "};
    for (const char *w : whole) {
        if (line.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char *p : prefixes) {
        if (line.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    }
    return line.contains(chtaccessReader::kStartMarker, Qt::CaseInsensitive)
           || line.contains(chtaccessReader::kEndMarker, Qt::CaseInsensitive);
}

QStringList userLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : QString(text).replace(u'\r', u'\n').split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !isProgramLine(trimmed))
            lines << trimmed;
    }
    return lines;
}

QString save(const QString &file, int preference, bool hide)
{
    chtaccessReader reader;
    reader.ParseContent(file);
    reader.domain = QStringLiteral("example.com");
    reader.preferredDomain = preference;
    reader.doHideDirectoryListings = hide;
    return reader.BuildContent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString file = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const int preference = data[0] % 3;
    const bool hide = data[0] & 0x80;

    chtaccessReader reader;
    reader.ParseContent(file);
    FUZZ_CHECK(takenInOrder(reader.OtherContent, file), "the user's text is taken from the file in order");

    const QString first = save(file, preference, hide);
    chtaccessReader back;
    back.ParseContent(first);
    FUZZ_CHECK(back.preferredDomain == preference && back.doHideDirectoryListings == hide,
               "a save reads back with the settings it was given");
    FUZZ_CHECK(back.ErrorDocument404 == reader.ErrorDocument404, "the 404 page is written back as it was read");
    const QString second = save(first, preference, hide);
    const QString third = save(second, preference, hide);
    FUZZ_CHECK(third == second, "from the second save on the file stays the same");
    const QStringList kept = userLines(reader.OtherContent);
    const QStringList afterTwo = userLines(second);
    for (const QString &line : kept)
        FUZZ_CHECK(afterTwo.contains(line), "the user's own lines survive the saves");
    return 0;
}
