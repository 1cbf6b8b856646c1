#pragma once

#include <thread>

// Reads the font configuration (fontconfig's files and caches) on a thread of its own while the shell
// starts: otherwise the first text measured, the start window's menu bar, waits for it on the main
// thread, a tenth of a start. It reads the same files Qt would, so no font changes. Where Qt's fonts
// do not come from fontconfig nothing happens.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Returns once the configuration is read; called before the first window is made.
    void wait();
    // For a run that ends before any text is measured (help, version, a bad option): waits and lets
    // fontconfig free what it read, which Qt's font database would otherwise do at its end.
    void finish();

private:
    std::thread m_thread;
};
