#include "XSLsamples.h"

#include <platform/RuntimeException.h>

#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QStringList>

#include <cstdarg>
#include <memory>

namespace {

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
    void operator()(xsltStylesheet *style) const { xsltFreeStylesheet(style); }
};
struct ContextFree
{
    void operator()(xsltTransformContext *context) const { xsltFreeTransformContext(context); }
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
    if (!style) {
        xsltSetGenericErrorFunc(&errors, collect);
        xmlSetGenericErrorFunc(&errors, collect);
        std::unique_ptr<xmlDoc, DocFree> doc(
            xmlReadMemory(kStyleSheet.constData(), int(kStyleSheet.size()), "xmlclean.xsl", nullptr, XML_PARSE_NONET));
        if (doc) {
            style.reset(xsltParseStylesheetDoc(doc.get()));
            if (style)
                (void)doc.release(); // the stylesheet owns its document
        }
        xsltSetGenericErrorFunc(nullptr, nullptr);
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
    xsltSetGenericErrorFunc(&errors, collect);
    xmlSetGenericErrorFunc(&errors, collect);
    // The transform reads the document only; libxslt's signature is not const.
    xmlDoc *source = const_cast<xmlDoc *>(doc);
    std::unique_ptr<xsltTransformContext, ContextFree> context(xsltNewTransformContext(style, source));
    std::unique_ptr<xmlDoc, DocFree> result;
    if (context)
        result.reset(xsltApplyStylesheetUser(style, source, nullptr, nullptr, nullptr, context.get()));
    const bool failed = !context || !result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
    xmlChar *text = nullptr;
    int size = 0;
    const int saved = failed ? -1 : xsltSaveResultToString(&text, &size, result.get(), style);
    xsltSetGenericErrorFunc(nullptr, nullptr);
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
