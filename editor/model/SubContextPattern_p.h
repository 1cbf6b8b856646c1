#pragma once

#include <platform/RegEx.h>

#include <QString>

#include <vector>

// The search pattern of a definition or a context is the alternation of its sub-contexts' patterns, each
// in a group of its own; a match's group number then tells which sub-context matched. Appends one
// pattern and records the number of its enclosing group (its own groups follow it).
inline void appendSubContextPattern(const QString &pattern, QString &searchPattern, int &subExpressionCount,
                                    std::vector<int> &subExpressionIndex)
{
    const int groups = platform::RegEx(pattern).CaptureCount();
    ++subExpressionCount;
    subExpressionIndex.push_back(subExpressionCount);
    if (!searchPattern.isEmpty())
        searchPattern += u'|';
    searchPattern += u'(' + pattern + u')';
    subExpressionCount += groups;
}
