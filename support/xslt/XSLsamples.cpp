#include "XSLsamples.h"

#include <platform/RuntimeException.h>

#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QStringList>

#include <platform/RunTimeLibrary.h>

#include <cstdarg>
#include <memory>

#ifndef ORVANTA_XSLT_SONAME
#error "ORVANTA_XSLT_SONAME names the libxslt to open"
#endif

namespace {

// libxslt, opened with the first transform rather than linked: the start window transforms nothing, and
// mapping it was a millisecond of every start. It binds to the libxml2 the process already has.
struct Xslt
{
    decltype(&::xsltSetGenericErrorFunc) setGenericErrorFunc = nullptr;
    decltype(&::xsltParseStylesheetDoc) parseStylesheetDoc = nullptr;
    decltype(&::xsltFreeStylesheet) freeStylesheet = nullptr;
    decltype(&::xsltNewTransformContext) newTransformContext = nullptr;
    decltype(&::xsltFreeTransformContext) freeTransformContext = nullptr;
    decltype(&::xsltApplyStylesheetUser) applyStylesheetUser = nullptr;
    decltype(&::xsltSaveResultToString) saveResultToString = nullptr;
    QString error; // why it is not there, when it is not

    Xslt()
    {
        platform::RunTimeLibrary library(ORVANTA_XSLT_SONAME);
        if (!library.isOpen()) {
            error = library.error();
            return;
        }
        if (!library.resolve("xsltSetGenericErrorFunc", setGenericErrorFunc)
            || !library.resolve("xsltParseStylesheetDoc", parseStylesheetDoc)
            || !library.resolve("xsltFreeStylesheet", freeStylesheet)
            || !library.resolve("xsltNewTransformContext", newTransformContext)
            || !library.resolve("xsltFreeTransformContext", freeTransformContext)
            || !library.resolve("xsltApplyStylesheetUser", applyStylesheetUser)
            || !library.resolve("xsltSaveResultToString", saveResultToString))
            error = QStringLiteral("%1 lacks a function the transform needs").arg(QStringLiteral(ORVANTA_XSLT_SONAME));
    }
};

// Opened once, from any thread; nil (the reason in `error`) when libxslt is missing.
const Xslt *xslt(QString *error = nullptr)
{
    static const Xslt opened;
    if (!opened.error.isEmpty()) {
        if (error)
            *error = opened.error;
        return nullptr;
    }
    return &opened;
}

const QByteArray kStyleSheet = QByteArrayLiteral(
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"xml\" encoding=\"UTF-8\" indent=\"yes\"/>\n"
    "<xsl:template match=\"*\">\n"
    "<xsl:copy>\n"
    "<xsl:copy-of select=\"@*\"/>\n"
    "<xsl:apply-templates/>\n"
    "</xsl:copy>\n"
    "</xsl:template>\n"
    "<xsl:template match=\"comment()|processing-instruction()\">\n"
    "<xsl:copy/>\n"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n");

struct DocFree
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct StyleFree
{
    void operator()(xsltStylesheet *style) const { xslt()->freeStylesheet(style); }
};
struct ContextFree
{
    void operator()(xsltTransformContext *context) const { xslt()->freeTransformContext(context); }
};

// libxslt reports through a generic handler; the messages of one transform are gathered here.
void collect(void *context, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *static_cast<QString *>(context) += QString::fromUtf8(line);
}

// The stylesheet is parsed once: it never changes, and libxslt only reads it while transforming.
xsltStylesheet *styleSheet(QString &errors)
{
    static std::unique_ptr<xsltStylesheet, StyleFree> style;
    const Xslt *x = xslt(&errors);
    if (!x)
        return nullptr;
    if (!style) {
        x->setGenericErrorFunc(&errors, collect);
        xmlSetGenericErrorFunc(&errors, collect);
        std::unique_ptr<xmlDoc, DocFree> doc(
            xmlReadMemory(kStyleSheet.constData(), int(kStyleSheet.size()), "xmlclean.xsl", nullptr, XML_PARSE_NONET));
        if (doc) {
            style.reset(x->parseStylesheetDoc(doc.get()));
            if (style)
                (void)doc.release(); // the stylesheet owns its document
        }
        x->setGenericErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }
    return style.get();
}

} // namespace

namespace XSLsamples {

const QByteArray &xmlcleanStyleSheet()
{
    return kStyleSheet;
}

QByteArray xmlcleanUtf8(const xmlDoc *doc)
{
    if (!doc)
        throw platform::XmlException(QStringLiteral("There is no XML document to transform."));
    QString errors;
    xsltStylesheet *style = styleSheet(errors);
    if (!style)
        throw platform::XmlException(QStringLiteral("The XML transform could not be prepared. ") + errors.trimmed());
    const Xslt *x = xslt(); // there: the stylesheet was made with it
    x->setGenericErrorFunc(&errors, collect);
    xmlSetGenericErrorFunc(&errors, collect);
    // The transform reads the document only; libxslt's signature is not const.
    xmlDoc *source = const_cast<xmlDoc *>(doc);
    std::unique_ptr<xsltTransformContext, ContextFree> context(x->newTransformContext(style, source));
    std::unique_ptr<xmlDoc, DocFree> result;
    if (context)
        result.reset(x->applyStylesheetUser(style, source, nullptr, nullptr, nullptr, context.get()));
    const bool failed = !context || !result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
    xmlChar *text = nullptr;
    int size = 0;
    const int saved = failed ? -1 : x->saveResultToString(&text, &size, result.get(), style);
    x->setGenericErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    if (failed || saved < 0) {
        xmlFree(text);
        const QString why = errors.trimmed();
        throw platform::XmlException(QStringLiteral("The XML transform failed.")
                                     + (why.isEmpty() ? QString() : QLatin1Char(' ') + why));
    }
    QByteArray out(reinterpret_cast<const char *>(text), size);
    xmlFree(text);
    return out;
}

QString xmlclean(const xmlDoc *doc)
{
    return QString::fromUtf8(xmlcleanUtf8(doc));
}

} // namespace XSLsamples
