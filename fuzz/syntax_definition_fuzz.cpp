// The editor's syntax-definition reader (HighlightDefinition::loadFromXml) on arbitrary documents:
//   - a document is loaded or refused, never a crash;
//   - a loaded definition, written (toXml) and read again, loads and writes the same text (a blank
//     name or pattern included) and has as many contexts (every placeholders element is written);
//   - highlighting sample lines gives runs that lie inside the line; a pattern that runs into the
//     engine's limits leaves the line plain (RegExException), as the editor does.
#include "FuzzCheck.h"

#include <editor/model/HighlightDefinition.h>
#include <platform/RuntimeException.h>

namespace {

const QString kLines[] = {
    QStringLiteral("<a href=\"x.html\" class='y'>Link</a> <!-- note TODO --> &amp;"),
    QStringLiteral("\tfunction f(a, b) { return \"s\" + 'c' /* c */; } // done"),
    QStringLiteral("body { color: #fff; margin: 0 auto; } @media print {"),
    QStringLiteral("${name} and ${other} <?php echo $x; ?>"),
    QStringLiteral("  unterminated \"string and /* open comment"),
    QString(),
};

void checkRuns(const QString &line, const SegmentList &words, const PlaceholderList &placeholders)
{
    for (const auto &word : words)
        FUZZ_CHECK(word->offset() >= 0 && word->length() >= 0 && word->offset() + word->length() <= line.size(),
                   "a highlighted run lies inside its line");
    for (const auto &placeholder : placeholders)
        FUZZ_CHECK(placeholder->offset() >= 0 && placeholder->offset() + placeholder->length() <= line.size(),
                   "a placeholder lies inside its line");
}

void highlightLines(HighlightDefinition &definition)
{
    HighlightContextPtr open;
    for (const QString &text : kLines) {
        const QString line = text + u'\r';
        SegmentList words;
        PlaceholderList placeholders;
        try {
            open = definition.highlight(line, words, placeholders, open);
            checkRuns(line, words, placeholders);
            definition.isBlockStart(text);
            definition.isBlockEnd(text);
            if (const SymbolTablePtr symbols = definition.ScanSymbols(text))
                for (const DocumentSymbol &symbol : *symbols)
                    FUZZ_CHECK(symbol.Offset >= 0 && symbol.Offset <= text.size(), "a symbol lies inside its line");
        } catch (const platform::RegExException &) {
            open.reset(); // left plain
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    HighlightDefinition definition;
    if (!definition.loadFromXml(text))
        return 0;

    QString once;
    try {
        once = definition.toXml();
    } catch (const platform::InvalidArgumentException &) {
        // A start marker without an end marker cannot be written.
        FUZZ_CHECK(!definition.blockStartMarkers().empty() && definition.blockEndMarkers().isEmpty(),
                   "only a start marker without an end marker stops the writer");
    }
    if (!once.isEmpty()) {
        HighlightDefinition again;
        FUZZ_CHECK(again.loadFromXml(once), "a written definition loads again");
        FUZZ_CHECK(again.toXml() == once, "a written definition reads back to the same text");
        FUZZ_CHECK(again.Contexts().size() == definition.Contexts().size(), "a written definition keeps every context");
    }
    highlightLines(definition);
    return 0;
}
