#pragma once

#include <QString>

#include <span>

// The language popup's rows below its prompt and separator: English first, then the others by their
// ISO 639 (1988) two-letter code. The names are the popup's own texts.
struct MetaLanguage
{
    const char *name;
    const char *code; // upper case; written as the page's "content-language"
};

std::span<const MetaLanguage> MetaLanguages();
