// Dies by SIGSEGV (a read through a null pointer) with the crash handler installed: argv[1] is the record folder.
#include <support/crash/CrashSignals.h>

#include <foundation/RuntimeExceptionPlus.h>

#include <QString>

// volatile: the read must happen, not be folded away as undefined.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) int orvantaTestReadNull(volatile int *pointer)
{
    return *pointer;
}

int main(int argc, char **argv)
{
    if (argc < 2 || !CrashSignals::Install(QString::fromLocal8Bit(argv[1])))
        return 2;
    RuntimeExceptionPlus::DebugLog(QStringLiteral("first entry"));
    RuntimeExceptionPlus::DebugLog(QStringLiteral("about to read through null"));
    volatile int *nothing = nullptr;
    return orvantaTestReadNull(nothing);
}
