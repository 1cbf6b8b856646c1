#include "FontConfigWarmUp.h"

#include <dlfcn.h>

FontConfigWarmUp::FontConfigWarmUp()
{
    // Looked up rather than linked: fontconfig is there when Qt's GUI library brought it (thread-safe;
    // a second FcInit, Qt's own, then only finds the configuration made).
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        m_thread = std::thread([init] { init(); });
}

void FontConfigWarmUp::finish()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    using Fini = void (*)();
    if (const auto fini = reinterpret_cast<Fini>(dlsym(RTLD_DEFAULT, "FcFini")))
        fini();
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
