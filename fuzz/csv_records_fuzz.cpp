// The CSV reader on arbitrary text against a plain character-by-character reading of the same rules
// (python's csv.reader with skipinitialspace, plus the reader's documented leniencies): the same
// records and values for a comma, semicolon or tab separator; MoveFirst reads them again; a header
// line names the fields by its values.
#include "FuzzCheck.h"

#include <support/csv/CSVParser.h>

#include <vector>

namespace {

using Records = std::vector<std::vector<QString>>;

Records reference(QString text, char16_t sep)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const qsizetype n = text.size();
    auto ch = [&](qsizetype k) { return k < n ? int(text.at(k).unicode()) : -1; };
    Records out;
    qsizetype i = 0;
    while (i < n) {
        std::vector<QString> record;
        bool endRecord = false;
        while (!endRecord && i < n) {
            bool quoted = false;
            while (i < n) {
                const int c = ch(i);
                if ((c == ' ' || c == '\t') && (c != sep || quoted))
                    ++i;
                else if (c == '"' && !quoted)
                    quoted = true, ++i;
                else
                    break;
            }
            QString value;
            while (i < n) {
                const int c = ch(i);
                if (quoted && c == '"') {
                    const int d = ch(i + 1);
                    if (d == '"') {
                        value += QLatin1Char('"');
                        i += 2;
                    } else if (d == sep) {
                        i += 2;
                        break;
                    } else if (d == '\r' || d == '\n') {
                        i += 2;
                        if (d == '\r' && ch(i) == '\n')
                            ++i;
                        endRecord = true;
                        break;
                    } else if (d == -1) {
                        ++i;
                        break;
                    } else {
                        value += QLatin1Char('"');
                        ++i;
                    }
                } else if (!quoted && c == sep) {
                    ++i;
                    break;
                } else if (!quoted && (c == '\r' || c == '\n')) {
                    ++i;
                    if (c == '\r' && ch(i) == '\n')
                        ++i;
                    endRecord = true;
                    break;
                } else {
                    value += QChar(char16_t(c));
                    ++i;
                }
            }
            record.push_back(value);
        }
        out.push_back(record);
    }
    return out;
}

Records readAll(CSVParser &reader)
{
    Records records;
    for (; !reader.Eof(); reader.MoveNext()) {
        std::vector<QString> record;
        for (int k = 1; k <= reader.FieldCount(); ++k)
            record.push_back(reader.IdxField(k).Value);
        records.push_back(record);
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char16_t separators[] = {u',', u';', u'\t'};
    const char16_t sep = separators[data[0] % 3];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    CSVParser reader(text, false, QChar(sep));
    const Records ours = readAll(reader);
    FUZZ_CHECK(ours == reference(text, sep), "records as the rules read them");
    FUZZ_CHECK(reader.LastError().isEmpty(), "a short text reads without error");
    reader.MoveFirst();
    FUZZ_CHECK(readAll(reader) == ours, "MoveFirst reads the same records again");

    if (!ours.empty()) {
        CSVParser headed(text, true, QChar(sep));
        const QStringList names = headed.FieldNames();
        FUZZ_CHECK(names.size() == qsizetype(ours.front().size()), "one name per header value");
        for (qsizetype k = 0; k < names.size(); ++k)
            FUZZ_CHECK(names.at(k) == ours.front().at(size_t(k)), "the header's values are the names");
        if (!headed.Eof()) {
            for (int k = 1; k <= headed.FieldCount(); ++k)
                FUZZ_CHECK(headed.IdxField(k).Name
                               == (k <= names.size() ? names.at(k - 1) : QStringLiteral("field%1").arg(k)),
                           "a field is named by its header value, else by its column");
        }
    }
    return 0;
}
