#pragma once

#include <QString>

// One field of a CSV record: its column name and its text. A plain value, so a caller that keeps one
// keeps it after the reader moves on.
struct CSVField
{
    CSVField() = default;
    CSVField(QString name, QString value) : Name(std::move(name)), Value(std::move(value)) {}

    QString Name;
    QString Value;
};
