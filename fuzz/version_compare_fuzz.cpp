// The updater's version comparison (MacPADVersionCheckSocket::compareVersions) on arbitrary texts: three
// versions, one a line, are ordered consistently:
//   - a version is level with itself; swapping two reverses their order;
//   - a <= b and b <= c give a <= c;
//   - compareVersion says "newer" exactly when the order does.
#include "FuzzCheck.h"

#include <support/updater/MacPADVersionCheckSocket.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
                                  .split(QLatin1Char('\n'));
    const QString a = parts.value(0), b = parts.value(1), c = parts.value(2);
    const auto cmp = [](const QString &x, const QString &y) { return MacPADVersionCheckSocket::compareVersions(x, y); };
    FUZZ_CHECK(cmp(a, a) == 0, "a version is level with itself");
    FUZZ_CHECK(cmp(a, b) == -cmp(b, a), "swapping two versions reverses their order");
    FUZZ_CHECK(cmp(b, c) == -cmp(c, b), "swapping two versions reverses their order");
    FUZZ_CHECK(!(cmp(a, b) <= 0 && cmp(b, c) <= 0) || cmp(a, c) <= 0, "the order is transitive");
    FUZZ_CHECK(!(cmp(a, b) >= 0 && cmp(b, c) >= 0) || cmp(a, c) >= 0, "the order is transitive");
    FUZZ_CHECK(MacPADVersionCheckSocket::compareVersion(a, b) == (cmp(a, b) > 0), "newer means ordered after");
    return 0;
}
