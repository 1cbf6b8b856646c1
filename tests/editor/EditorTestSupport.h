/*
 * Turns highlighter output into plain tuples that tests can compare, and loads syntax definitions
 * from the source tree.
 */
#pragma once

#include <editor/model/HighlightDefinition.h>
#include <editor/model/TextSegment.h>

#include <QFile>
#include <QString>

#include <tuple>
#include <vector>

// (offset, length, type, text colour, background colour) of each run.
using SegRun = std::tuple<int, int, int, EditorColor, EditorColor>;

inline std::vector<SegRun> runsOf(const SegmentList &words)
{
    std::vector<SegRun> runs;
    for (const auto &s : words)
        runs.emplace_back(s->offset(), s->length(), s->Type, s->textColor, s->backgroundColor);
    return runs;
}

inline QString syntaxFile(const QString &name)
{
    QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/resources/syntax/") + name);
    // A file that cannot be opened gives a null QString, which loadSyntax hands on to loadFromXml.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline HighlightDefinitionPtr loadSyntax(const QString &name)
{
    auto def = std::make_shared<HighlightDefinition>();
    // A failed load gives a null pointer, so callers assert on the result first.
    if (!def->loadFromXml(syntaxFile(name)))
        return nullptr;
    return def;
}
