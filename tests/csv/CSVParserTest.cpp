/*
 * Checks CSVParser against two judges: Python's reading of the same bytes, and records written out
 * in the table where the two are meant to differ. The helpers put bytes into a temporary file,
 * walk a reader to its end and turn both sides into one record type that compares with ==. The
 * later tests cover what such a comparison can't show: field names, index bounds, rewinding, the
 * choice of separator, the record size limit and memory use. The memory figures come from /proc,
 * so they need Linux and count the whole process, not the parser alone.
 */
#include <support/csv/CSVParser.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

using Records = std::vector<std::vector<QString>>;

// WriteOnly truncates, so a name can be used again, as the table test does with case.csv for each
// row. The QFile closes on return, which flushes the bytes before the caller opens the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Starts at the reader's current record, with no MoveFirst, and leaves the reader at its end, so a
// second call in a row would give no records.
Records readAll(CSVParser &reader)
{
    Records records;
    while (!reader.Eof()) {
        std::vector<QString> record;
        // Fields count from 1, and FieldCount belongs to the current record: "a,b,c" and then "d"
        // give 3 and then 1.
        for (int i = 1; i <= reader.FieldCount(); ++i)
            record.push_back(reader.IdxField(i).Value);
        records.push_back(record);
        reader.MoveNext();
    }
    return records;
}

// Runs the script in a child process and reads its records back as a JSON array of string arrays,
// a form that carries line breaks, quotes and NULs inside values. A failed run is reported by the
// EXPECTs but does not stop here: output that is no JSON array gives empty records.
Records pythonRecords(const QString &path, QChar separator)
{
    QProcess python;
    // The arguments go as a list, not through a shell, so a tab or semicolon separator arrives
    // unchanged.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(ORVANTA_SOURCE_DIR "/tests/support/csv_records.py"), path, QString(separator)});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    Records records;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        std::vector<QString> record;
        for (const QJsonValue &value : row.toArray())
            record.push_back(value.toString());
        records.push_back(record);
    }
    return records;
}

// Gives the bytes of a whole file, mark included: "a,b" as UTF-16LE becomes FF FE 61 00 2C 00 62
// 00. Some table rows append raw bytes to this to get an odd or cut ending.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Formats records for a failure message: {"a", "b"} prints as [<a><b>]. Values are cut at 40
// characters, or a mismatch in the 1 MB row would flood the log.
std::string show(const Records &records)
{
    std::string out;
    for (const auto &record : records) {
        out += "[";
        for (const QString &value : record)
            out += "<" + value.left(40).toStdString() + (value.size() > 40 ? "...>" : ">");
        out += "]";
    }
    return out;
}

struct Case
{
    const char *name;
    // The file's exact content. A row with a NUL in it must pass its length (6 for "a\0b,c\n"),
    // because a QByteArray made from a bare char pointer stops at the first zero.
    QByteArray bytes;
    // Set where our reader deliberately differs from RFC 4180 (and so from python); else python decides.
    std::optional<Records> expected;
    QChar separator = u',';
};

} // namespace

TEST(CSVParser, ReadsLikePythonWhereTheRfcDecidesAndAsDocumentedElsewhere)
{
    // Three bytes replace three, so the field stays at 1048576 bytes, and its comma makes the
    // quotes around it matter.
    const QByteArray bigField = QByteArray(1 << 20, 'x').replace(0, 3, "a,b");
    // An empty third member means no expectation, so Python is asked. The two block rows are sized
    // so that, counted after the mark, the first 1048576 bytes end inside a character: 1048575 x's
    // and then C3 of C3 A9, or 524287 two-byte units and then the high surrogate. The mark stands
    // as a literal of its own before "a,b", since a hex escape takes in each hex digit after it
    // and the a would join \xBF.
    const std::vector<Case> cases = {
        {"plain", "a,b,c\n", {}},
        {"no final line end", "a,b,c", {}},
        {"quoted comma and doubled quotes", "\"x, y\",\"he said \"\"hi\"\"\",z\n", {}},
        {"empty quoted value", "\"\",b\n", {}},
        {"three quotes open a value with a quote", "\"\"\"a\",b\n", {}},
        {"LF inside quotes", "\"l1\nl2\",x\ny,z\n", {}},
        {"CRLF inside quotes and as record end", "\"l1\r\nl2\",x\r\ny,z\r\n", {}},
        {"CR inside quotes and as record end", "\"l1\rl2\",x\ry,z\r", {}},
        {"mixed record ends", "a\rb\nc\r\nd", {}},
        {"UTF-8 BOM", "\xEF\xBB\xBFname,val\nx,y\n", {}},
        {"UTF-16LE BOM", utf16(u"näme,€\nx,\"y,z\"\n"_qs, QStringConverter::Utf16LE), {}},
        {"UTF-16BE BOM", utf16(u"näme,€\nx,y\n"_qs, QStringConverter::Utf16BE), {}},
        {"a cut last character after a UTF-8 BOM", "\xEF\xBB\xBF" "a,bc\xD7", {}},
        {"an odd last byte after a UTF-16LE BOM", utf16(u"a,b\nc"_qs, QStringConverter::Utf16LE) + "d", {}},
        {"a cut three-byte character after a UTF-8 BOM", "\xEF\xBB\xBF" "a,b\xE2\x82", {}},
        {"a cut four-byte character after a UTF-8 BOM", "\xEF\xBB\xBF" "a,b\xF0\x9F\x98", {}},
        {"a cut start that is no character's after a UTF-8 BOM", "\xEF\xBB\xBF" "a,b\xE0\x80", {}},
        {"a lone last high surrogate after a UTF-16LE BOM", utf16(u"a,b"_qs, QStringConverter::Utf16LE) + "\x3D\xD8", {}},
        {"a lone last high surrogate after a UTF-16BE BOM", utf16(u"a,b"_qs, QStringConverter::Utf16BE) + "\xD8\x3D", {}},
        {"a high surrogate and an odd byte at the end after a UTF-16LE BOM",
         utf16(u"a,b"_qs, QStringConverter::Utf16LE) + "\x3D\xD8\x41", {}},
        {"a character across two blocks after a UTF-8 BOM", "\xEF\xBB\xBF" + QByteArray((1 << 20) - 1, 'x') + "\xC3\xA9,b\n", {}},
        {"a surrogate pair across two blocks after a UTF-16BE BOM",
         utf16(QString((1 << 19) - 1, u'x') + u"\U0001F600,b\n"_qs, QStringConverter::Utf16BE), {}},
        {"invalid UTF-8 reads as windows-1252", "caf\xE9,\x80\x93\nz,\x9F\n", {}},
        {"valid UTF-8", "caf\xC3\xA9,\xE2\x82\xAC\n", {}},
        {"ragged rows", "a,b,c\nd\ne,f\n", {}},
        {"lone final quote", "a,\"", {}},
        {"unterminated quote runs to the end", "a,\"b,c\nd,e\n", {}},
        {"NUL does not end a value", QByteArray("a\0b,c\n", 6), {}},
        {"1 MB quoted field", "\"" + bigField + "\",end\n", {}},
        {"semicolon separator", "a;\"b;c\";d\n1;2;3\n", {}, u';'},
        {"tab separator", "a\t\"b\tc\"\n1\t2\n", {}, u'\t'},
        {"empty values between tabs stay in their columns", "a\t\tb\n\t\tc\t\n\t x\n", {}, u'\t'},
        {"a quote ending an unquoted value stays", "ab\",c\n", {}},
        {"doubled quotes inside an unquoted value stay doubled", "a\"\"b,\"\"\"\"\nx \"y\" z,w\"\n", {}},
        {"a quote before a line end inside an unquoted value", "ab\"\r\ncd\"", {}},
        {"a surrogate is not UTF-8", "x\xED\xA0\x80y,z\n", {}},
        {"an overlong three-byte form is not UTF-8", "x\xE0\x80\xAFy\n", {}},
        {"an overlong four-byte form is not UTF-8", "x\xF0\x8A\xAF\xBFy\n", {}},
        {"past U+10FFFF is not UTF-8", "x\xF4\xA0\xA0\xA0y\n", {}},
        {"the edges of UTF-8 are UTF-8", "\xE0\xA0\x80,\xED\x9F\xBF,\xEE\x80\x80,\xF0\x90\x80\x80,\xF4\x8F\xBF\xBF\n", {}},
        {"an empty line is one empty field", "a\n\nb\r\n\r\nc\r\rd\n", Records{{"a"}, {""}, {"b"}, {""}, {"c"}, {""}, {"d"}}},
        {"a final comma at the end of the text adds no field", "a,b,", Records{{"a", "b"}}},
        {"a final comma before a line end adds a field", "a,b,\n", Records{{"a", "b", ""}}},
        {"blanks after an opening quote are dropped", "\" \tab \",\t c\n", Records{{"ab ", "c"}}},
        {"with a tab separator too, a tab after the opening quote as a space", "\"\tab\"\t\" c\"\t \"\t\td\"\n",
         Records{{"ab", "c", "d"}}, u'\t'},
        {"a quote before an ordinary character stays", "\"ab\"c", Records{{"ab\"c"}}},
        {"a quote closes only before a separator or line end", "\"ab\"c,d\nx", Records{{"ab\"c,d\nx"}}},
        {"a quote inside an unquoted value stays", "ab\"c,d\n", Records{{"ab\"c", "d"}}},
        {"trailing blanks of an unquoted value stay", "a  ,b\n", {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QStringLiteral("case.csv"), c.bytes);
        CSVParser reader = CSVParser::fromFile(path, false, c.separator);
        const Records ours = readAll(reader);
        // Cut characters, unclosed quotes and ragged rows are data to this reader, not errors.
        EXPECT_TRUE(reader.LastError().isEmpty());
        // Python starts only for rows without records of their own, once for each.
        const Records want = c.expected ? *c.expected : pythonRecords(path, c.separator);
        EXPECT_EQ(ours, want) << "ours: " << show(ours) << "\nwant: " << show(want);
    }
}

TEST(CSVParser, NamesFieldsFromTheHeaderOrByColumn)
{
    CSVParser plain(QStringLiteral("a,b,c\n"), false);
    ASSERT_EQ(plain.FieldCount(), 3);
    EXPECT_EQ(plain.IdxField(1).Name, "field1");
    EXPECT_EQ(plain.IdxField(3).Name, "field3");

    // The header has two names but the first record three values, so the third falls back to its
    // column name. The header line itself is not a record: the reader starts on u1.
    CSVParser header(QStringLiteral("URL,Title\nu1,t1,x1\nu2\n"), true);
    ASSERT_EQ(header.FieldCount(), 3);
    EXPECT_EQ(header.IdxField(1).Name, "URL");
    EXPECT_EQ(header.IdxField(2).Name, "Title");
    EXPECT_EQ(header.IdxField(3).Name, "field3");
    ASSERT_TRUE(header.Field(QStringLiteral("tItLe")));
    EXPECT_EQ(header.Field(QStringLiteral("tItLe"))->Value, "t1");
    EXPECT_FALSE(header.Field(QStringLiteral("none")));
    // A copy, taken to show that a field keeps its value after the reader has moved to the next
    // record.
    const CSVField kept = header.IdxField(1);
    header.MoveNext();
    EXPECT_EQ(header.FieldCount(), 1);
    EXPECT_EQ(kept.Value, "u1");

    // A header with nothing after it leaves no records, so the reader starts at its end, as it
    // does for empty text.
    EXPECT_TRUE(CSVParser(QStringLiteral("only,a,header\n"), true).Eof());
    EXPECT_TRUE(CSVParser(QString(), false).Eof());
    // Text handed over directly may still carry a byte order mark, which must not become part of
    // the first value.
    EXPECT_EQ(CSVParser(QChar(0xFEFF) + QStringLiteral("a,b"), false).IdxField(1).Value, "a");
}

TEST(CSVParser, IndexBoundsEndAndMoveFirst)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("h.csv"), "\xEF\xBB\xBFK,V\nk1,v1\nk2,v2\n");
    // The mark before K must not end up in the first name, which is compared with a plain "K"
    // below.
    CSVParser reader = CSVParser::fromFile(path, true);
    EXPECT_THROW(reader.IdxField(0), std::out_of_range);
    EXPECT_THROW(reader.IdxField(3), std::out_of_range);
    EXPECT_EQ(reader.IdxField(1).Value, "k1");
    // The first move goes to k2, the second past it to the end.
    reader.MoveNext();
    reader.MoveNext();
    EXPECT_TRUE(reader.Eof());
    // The last record stays readable at the end, and a further move changes nothing.
    EXPECT_EQ(reader.IdxField(2).Value, "v2");
    reader.MoveNext();
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.IdxField(1).Value, "k2");

    // Rewinding returns to the first data record, not to the header line, and the names stay.
    reader.MoveFirst();
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(reader.IdxField(1).Value, "k1");
    EXPECT_EQ(reader.IdxField(1).Name, "K");
    EXPECT_EQ(reader.FieldNames(), QStringList({"K", "V"}));
    EXPECT_EQ(readAll(reader).size(), 2u);
}

// Opening a missing file does not throw. Eof alone looks the same as for an empty text, so a
// caller has to ask LastError to tell them apart.
TEST(CSVParser, AMissingFileIsAtItsEndWithAnError)
{
    CSVParser reader = CSVParser::fromFile(QStringLiteral("/nonexistent/x.csv"), false);
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.FieldCount(), 0);
    EXPECT_FALSE(reader.LastError().isEmpty());
}

TEST(CSVParser, PicksTheSeparatorFromTheFirstLine)
{
    // Separators inside quotes don't count: "a;b",c gives the comma and "a,b";c the semicolon. A
    // line without a separator gives the tab.
    const std::vector<std::pair<QString, QChar>> cases = {
        {"a,b;c", u','},        {"\"a;b\",c", u','}, {"\"a,b\";c", u';'},
        {"a;b\tc", u';'},       {"a\tb", u'\t'},      {"single", u'\t'},
    };
    for (const auto &[line, separator] : cases)
        EXPECT_EQ(CSVParser::separatorForLine(line), separator) << line.toStdString();

    QTemporaryDir dir;
    // The quoted value holds a line break, so the first line runs on past it to a;b. Its quoted
    // comma and the one in 1,2 must both be ignored.
    EXPECT_EQ(CSVParser::separatorForFile(writeFile(dir, "s.csv", "\"x\ny,z\";a;b\n1,2\n")), u';');
    // The file has to be decoded by its mark before the search, and the comma in the second line
    // must not count.
    EXPECT_EQ(CSVParser::separatorForFile(writeFile(dir, "t.csv", utf16(u"a\tb\nc,d"_qs, QStringConverter::Utf16LE))), u'\t');
}

TEST(CSVParser, ARecordOver16MBEndsTheReadWithAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("open.csv");
    {
        // The quote is never closed, so all that follows is one record: 17508 lines of 1001 bytes
        // make 17525508 bytes, above the 16777216 of 16 MB.
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "a,b\n\"never closed,";
        const std::string line(1000, 'y');
        for (int i = 0; i < 17 * 1024 + 100; ++i)
            out << line << '\n';
    }
    CSVParser reader = CSVParser::fromFile(path, false);
    // The first record is still delivered; the error comes only with the move into the oversized
    // one.
    ASSERT_FALSE(reader.Eof());
    EXPECT_EQ(reader.IdxField(2).Value, "b");
    reader.MoveNext();
    EXPECT_TRUE(reader.Eof());
    // Unlike an ordinary end, where the last record stays readable, this one leaves no fields.
    EXPECT_EQ(reader.FieldCount(), 0);
    EXPECT_TRUE(reader.LastError().contains("16 MB"));
}

namespace {

// Returns the process's peak resident memory in kB, or -1 without a VmHWM line. The 6 skips the
// label: "VmHWM:   5120 kB" gives 5120.
qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

TEST(CSVParser, StreamsAFileFourTimesItsMemoryBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    // One record is 80 bytes, so 64 MB holds 838860 whole ones.
    const std::string record = "http://example.com/page,\"Title, with comma\",\"say \"\"hi\"\"\",12345,abcdefghijklmno\r\n";
    // 64 MB against a 16 MB bound: a reader that kept the file, or even a quarter of it, would cross it.
    const qint64 records = 64LL * 1024 * 1024 / qint64(record.size());
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        for (int i = 0; i < records; ++i)
            out << record;
    }
    // Forget the peak so far, so the figure below is this read's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    const qint64 before = peakRssKb();
    CSVParser reader = CSVParser::fromFile(path, false);
    qint64 count = 0;
    while (!reader.Eof()) {
        ++count;
        reader.MoveNext();
    }
    EXPECT_EQ(count, records);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's quarantine keeps freed blocks resident, so only a plain build measures this.
    EXPECT_LT(peakRssKb() - before, 16 * 1024);
#else
    (void)before;
#endif
    // Rewinding has to work after the whole file has streamed past, so the start must be read
    // again.
    reader.MoveFirst();
    ASSERT_FALSE(reader.Eof());
    EXPECT_EQ(reader.IdxField(2).Value, "Title, with comma");
}

TEST(CSVParser, AManyValuedRecordTakesAFewBytesAValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("commas.csv");
    // That many commas make 8388609 values, all empty but the last, in a record of about 8 MB that
    // stays under the 16 MB limit.
    constexpr qint64 commas = 8 * 1024 * 1024;
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << std::string(commas, ',') << "last\nnext\n";
    }
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    const qint64 before = peakRssKb();
    CSVParser reader = CSVParser::fromFile(path, false);
    ASSERT_EQ(reader.FieldCount(), commas + 1);
    EXPECT_EQ(reader.IdxField(int(commas) + 1).Value, "last");
    EXPECT_EQ(reader.IdxField(int(commas) + 1).Name, QStringLiteral("field%1").arg(commas + 1));
    EXPECT_TRUE(reader.IdxField(int(commas)).Value.isEmpty());
#if !defined(__SANITIZE_ADDRESS__)
    // Sixteen bytes a value at most; an object per value costs well over a hundred.
    EXPECT_LT((peakRssKb() - before) * 1024, 16 * commas);
#else
    (void)before;
#endif
    // The next record must report its own single field, with nothing left over from the millions
    // before it.
    reader.MoveNext();
    ASSERT_EQ(reader.FieldCount(), 1);
    EXPECT_EQ(reader.IdxField(1).Value, "next");
}
