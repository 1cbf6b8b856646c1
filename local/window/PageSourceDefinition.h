#pragma once

#include <editor/model/HighlightDefinition.h>

#include <QString>

// The page-source pane's HTML highlighting: the definition text the bundle keeps in
// "syntax/html-source.xml" (CR-separated lines), and that text loaded.
QString PageSourceDefinitionText(); // empty when the file is missing
HighlightDefinitionPtr LoadPageSourceDefinition(); // null when the text does not load
