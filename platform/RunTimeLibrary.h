#pragma once

#include <QString>

namespace platform {

// A system library opened when it is first needed rather than linked, so that start-up does not map it.
// It is never closed: the libraries opened this way keep global state (threads, caches) while the
// process lives.
class RunTimeLibrary
{
public:
    explicit RunTimeLibrary(const char *soname);

    bool isOpen() const { return m_handle != nullptr; }
    // Looks `name` up into `into`: false when the library is not open or lacks it.
    template <typename T>
    bool resolve(const char *name, T &into)
    {
        into = reinterpret_cast<T>(symbol(name));
        return into != nullptr;
    }
    // "<soname> could not be loaded: <reason>" when the open failed, else empty.
    const QString &error() const { return m_error; }
    const QString &soname() const { return m_soname; }

private:
    void *symbol(const char *name) const;

    void *m_handle = nullptr;
    QString m_soname;
    QString m_error;
};

} // namespace platform
