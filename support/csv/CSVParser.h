#pragma once

#include "CSVField.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QFile;

// Reads comma-separated text one record at a time. A file is streamed: its bytes are decoded in blocks
// and only the current record is kept, whatever the file's size. Encoding: a UTF-8 BOM is dropped, UTF-16
// with a BOM is decoded, and bytes that are not valid UTF-8 read as windows-1252.
//
// The scan is forgiving rather than strict RFC 4180: blanks (space, tab) before a value, also right after
// its opening quote, are dropped (before the quote a tab that is the separator separates; after it a tab
// is a blank whatever the separator); a quote inside an unquoted
// value is an ordinary character; a quote closes a quoted value only before the separator, a line end or
// the end of the text ("ab"c reads ab"c); an empty line is a record of one empty field; a separator that
// is the very last character of the text adds no empty field. Malformed quoting never fails.
class CSVParser
{
public:
    // A record longer than this (in characters) ends the read with LastError: an unterminated quote in
    // a large file must not pull the whole file into memory.
    static constexpr qsizetype MaxRecordChars = 16 * 1024 * 1024;

    // Streams the file. A file that cannot be opened gives a reader that is at its end at once, with
    // LastError saying why.
    static CSVParser fromFile(const QString &path, bool useFirstLine, QChar separator = u',');
    CSVParser(const QString &text, bool useFirstLine, QChar separator = u',');
    ~CSVParser();
    CSVParser(CSVParser &&) noexcept;
    CSVParser &operator=(CSVParser &&) noexcept;

    // Reads the next record, or sets Eof when no character is left (the last record's fields stay).
    void MoveNext();
    // Back to the first record (past the header line in header mode; the header names stay as read).
    void MoveFirst();
    bool Eof() const { return m_eof; }
    int FieldCount() const { return int(m_ends.size()); }
    // 1-based; throws std::out_of_range outside 1..FieldCount(). A copy: the reader keeps the record as
    // one text, so a record of many short values costs a few bytes a value, not an object each.
    CSVField IdxField(int index) const;
    // The first field whose name equals the given one regardless of letter case; nothing when none.
    std::optional<CSVField> Field(const QString &name) const;
    // The header line's values (header mode; empty otherwise).
    QStringList FieldNames() const;
    // Empty unless the file could not be read or a record was too long.
    const QString &LastError() const { return m_lastError; }

    // The separator an importer uses for a file whose first line is given: a comma outside quotes, else
    // a semicolon when the line has one, else a tab.
    static QChar separatorForLine(QStringView firstLine);
    // The same for a file, decoded as the reader decodes it; a comma when the file cannot be read.
    static QChar separatorForFile(const QString &path);

    class Source;

private:
    CSVParser(std::unique_ptr<Source> source, bool useFirstLine, QChar separator);
    void start();
    void parseNextLine();
    void stopOnLongRecord();
    bool ensure(qsizetype count);
    int at(qsizetype ahead) const;
    QString nameOf(int column) const;
    static QString valueOf(const QString &text, const std::vector<quint32> &ends, int index);

    std::unique_ptr<Source> m_source;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_sourceDone = false;
    QChar m_separator;
    // A record is its values one after another and where each ends: a few bytes a value whatever the
    // count (a line of 16 Mi commas is 16 Mi values).
    QString m_record;
    std::vector<quint32> m_ends;
    QString m_header;
    std::vector<quint32> m_headerEnds;
    // The names of the first columns (header values, else "field1", ...), made once rather than for
    // every field read; columns past these get theirs made when asked.
    static constexpr int NamedColumns = 1024;
    mutable QStringList m_names;
    bool m_useFirstLine = false;
    bool m_eof = false;
    QString m_lastError;
};
