/*
 * Reads the HTML highlighting rules from the bundle as UTF-8 text and builds a definition from
 * them; a file that cannot be opened reaches loadFromXml as an empty text.
 */
#include "PageSourceDefinition.h"

#include <foundation/Resources.h>

#include <QFile>

QString PageSourceDefinitionText()
{
    const platform::FolderItem file
        = Resources::GetResourceFolder().Child(QStringLiteral("syntax")).Child(QStringLiteral("html-source.xml"));
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

HighlightDefinitionPtr LoadPageSourceDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->loadFromXml(PageSourceDefinitionText()))
        return nullptr;
    return definition;
}
