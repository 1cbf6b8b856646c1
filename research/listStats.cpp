#include "listStats.h"

listStats::listStats(QWidget *parent) : MegaListbox(parent)
{
    setHierarchical(true);
    setColumnCount(1);
    setHeading(0, QStringLiteral("Title Stats"));
}
