#include "SitemapParser.h"

#include <foundation/FileCommands.h>

#include <QFile>
#include <QLocale>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <zlib.h>

#include <cstring>

namespace {

constexpr qsizetype kChunk = 256 * 1024;

// The reading state of one document: depth 1 is the root, 2 an entry, 3 one of its fields.
struct Reader
{
    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<SitemapURLItem> items;
    int maximumEntries = 0;
    bool refused = false;
    QString reason;
    bool isIndex = false;
    int depth = 0;
    // The field being read: which one, its first child's text, whether it has a first child.
    enum class Field { Other, Loc, Priority, Frequency, Modified } field = Field::Other;
    QByteArray value;
    bool hasFirstChild = false;
    bool collecting = false;
    // The entry being read.
    QString url, modified, frequency;
    // The few change frequencies a sitemap repeats, shared rather than allocated per entry.
    std::vector<std::pair<QByteArray, QString>> frequencies;

    QString frequencyOf(const QByteArray &value)
    {
        for (const auto &known : frequencies) {
            if (known.first == value)
                return known.second;
        }
        QString text = QString::fromUtf8(value);
        if (frequencies.size() < 16)
            frequencies.emplace_back(value, text);
        return text;
    }
    float priority = 0;

    void refuse(const char *why)
    {
        if (!refused) {
            refused = true;
            reason = QString::fromLatin1(why);
        }
        xmlStopParser(ctxt);
    }
};

float leadingNumber(const QByteArray &value)
{
    qsizetype i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r'))
        ++i;
    qsizetype end = i;
    if (end < value.size() && (value[end] == '+' || value[end] == '-'))
        ++end;
    bool digits = false;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') {
        ++end;
        digits = true;
    }
    if (end < value.size() && value[end] == '.') {
        ++end;
        while (end < value.size() && value[end] >= '0' && value[end] <= '9') {
            ++end;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    bool ok = false;
    const float number = QLocale::c().toFloat(QLatin1String(value.constData() + i, end - i), &ok);
    return ok ? number : 0;
}

bool named(const xmlChar *name, const char *expected)
{
    return xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(expected)) == 0;
}

void onStart(void *ctx, const xmlChar *localname, const xmlChar *, const xmlChar *, int, const xmlChar **, int, int,
             const xmlChar **)
{
    auto *r = static_cast<Reader *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    ++r->depth;
    if (r->depth == 1) {
        r->isIndex = named(localname, "sitemapindex");
    } else if (r->depth == 2) {
        r->url.clear();
        r->modified.clear();
        r->frequency.clear();
        r->priority = 0;
    } else if (r->depth == 3) {
        using F = Reader::Field;
        r->field = named(localname, "loc") ? F::Loc
            : named(localname, "priority") ? F::Priority
            : named(localname, "changefreq") ? F::Frequency
            : named(localname, "lastmod") ? F::Modified
                                          : F::Other;
        r->value.resize(0); // keeps its room for the next field
        r->hasFirstChild = false;
        r->collecting = true;
    } else if (r->depth == 4 && r->collecting) {
        // An element first child has no text of its own; text after it is not the first child.
        r->hasFirstChild = true;
        r->collecting = false;
    }
}

void onEnd(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *r = static_cast<Reader *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    if (r->depth == 3 && r->hasFirstChild) {
        using F = Reader::Field;
        switch (r->field) {
        case F::Loc: r->url = QString::fromUtf8(r->value); break;
        case F::Priority: r->priority = leadingNumber(r->value); break;
        case F::Frequency: r->frequency = r->frequencyOf(r->value); break;
        case F::Modified: r->modified = QString::fromUtf8(r->value); break;
        case F::Other: break;
        }
    } else if (r->depth == 2) {
        if (r->maximumEntries <= 0 || static_cast<int>(r->items.size()) < r->maximumEntries)
            r->items.emplace_back(r->url, r->priority, r->modified, r->frequency);
    }
    r->collecting = r->depth == 3 ? false : r->collecting;
    --r->depth;
}

void onText(void *ctx, const xmlChar *chars, int length)
{
    auto *r = static_cast<Reader *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    if (r->depth != 3 || !r->collecting || r->field == Reader::Field::Other)
        return;
    r->hasFirstChild = true;
    r->value.append(reinterpret_cast<const char *>(chars), length);
}

void onDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    // A sitemap has no DTD: an inside one may declare entities, an outside one would be fetched.
    static_cast<Reader *>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->refuse("the document has a DOCTYPE");
}

void onEntity(void *ctx, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
    static_cast<Reader *>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->refuse("the document declares entities");
}

void onError(void *, xmlErrorPtr) {}

// Hands the bytes to the parser in chunks; false when the parser stopped.
bool feed(Reader &r, const char *data, qsizetype size)
{
    for (qsizetype at = 0; at < size; at += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, size - at));
        if (xmlParseChunk(r.ctxt, data + at, n, 0) != 0 || r.refused || r.ctxt->disableSAX)
            return false;
    }
    return true;
}

// Inflates gzip members into the parser, refusing past the cap.
bool feedInflated(Reader &r, const QByteArray &gz, qint64 cap)
{
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
        r.reason = QStringLiteral("the inflater did not start");
        return false;
    }
    QByteArray out(kChunk, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.constData()));
    zs.avail_in = static_cast<uInt>(gz.size());
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            r.reason = QStringLiteral("the gzip data is damaged");
            ok = false;
            break;
        }
        const qsizetype produced = out.size() - zs.avail_out;
        total += produced;
        if (total > cap) {
            r.refuse("the inflated document is larger than the limit");
            ok = false;
            break;
        }
        if (produced > 0 && std::memchr(out.constData(), 0, static_cast<size_t>(produced))) {
            r.refuse("the document holds a NUL byte");
            ok = false;
            break;
        }
        if (produced > 0 && !feed(r, out.constData(), produced)) {
            ok = false;
            break;
        }
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0)
                break;
            inflateReset(&zs); // a further gzip member follows
            continue;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            r.reason = QStringLiteral("the gzip data ends early");
            ok = false;
            break;
        }
    }
    inflateEnd(&zs);
    return ok;
}

} // namespace

void SitemapParser::LoadFile(const platform::FolderItem &file)
{
    if (!FileCommands::FileIsOK(file)) {
        LastError = -1;
        return;
    }
    QFile f(file.NativePath());
    if (!f.open(QIODevice::ReadOnly)) {
        LastError = -2;
        return;
    }
    // One byte past the cap is enough to know it is too large.
    LoadString(f.read(MaximumBytes + 1));
}

bool SitemapParser::LoadString(const QByteArray &text)
{
    m_failure.clear();
    if (text.isEmpty()) {
        m_failure = QStringLiteral("the text is empty");
        return false;
    }
    const bool gzip = text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1F && static_cast<unsigned char>(text[1]) == 0x8B;
    if (!gzip && text.size() > MaximumBytes) {
        m_failure = QStringLiteral("the document is larger than the limit");
        return false;
    }
    // Sitemaps are UTF-8: a NUL byte is never part of one.
    if (!gzip && std::memchr(text.constData(), 0, static_cast<size_t>(text.size()))) {
        m_failure = QStringLiteral("the document holds a NUL byte");
        return false;
    }
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onText;
    sax.cdataBlock = onText;
    sax.internalSubset = onDoctype;
    sax.externalSubset = onDoctype;
    sax.entityDecl = onEntity;
    sax.serror = onError;

    Reader r;
    r.maximumEntries = MaximumEntries;
    // One reader for both forms, so that plain text and its gzip form read alike: libxml2's push parser,
    // fed the text (or what inflating gives) in chunks.
    r.ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (!r.ctxt) {
        m_failure = QStringLiteral("the XML reader did not start");
        return false;
    }
    r.ctxt->_private = &r;
    // No network, no DTD loading, no entity substitution; the default size limits stay.
    xmlCtxtUseOptions(r.ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    bool ok = gzip ? feedInflated(r, text, MaximumBytes) : feed(r, text.constData(), text.size());
    if (ok && xmlParseChunk(r.ctxt, nullptr, 0, 1) != 0)
        ok = false;
    ok = ok && !r.refused && r.ctxt->wellFormed;
    if (!ok && r.reason.isEmpty())
        r.reason = QStringLiteral("the text is not well-formed XML");
    xmlFreeParserCtxt(r.ctxt);
    if (!ok) {
        m_failure = r.reason;
        return false;
    }
    m_isIndex = r.isIndex;
    m_items.insert(m_items.end(), std::make_move_iterator(r.items.begin()), std::make_move_iterator(r.items.end()));
    return true;
}

const SitemapURLItem *SitemapParser::HasURL(const QString &url) const
{
    for (const SitemapURLItem &item : m_items) {
        if (item.GetURL().compare(url, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}
