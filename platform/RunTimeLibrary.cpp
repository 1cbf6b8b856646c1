/*
 * Opens a shared library on construction and looks symbols up in it; a failed open leaves a null
 * handle and a readable error text.
 */
#include "RunTimeLibrary.h"

#include <dlfcn.h>

namespace platform {

RunTimeLibrary::RunTimeLibrary(const char *soname) : m_soname(QString::fromLocal8Bit(soname))
{
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *why = dlerror();
        m_error = QStringLiteral("%1 could not be loaded: %2").arg(m_soname, QString::fromLocal8Bit(why ? why : ""));
    }
}

void *RunTimeLibrary::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace platform
