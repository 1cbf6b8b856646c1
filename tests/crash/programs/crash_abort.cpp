// Dies by SIGABRT with the crash handler installed: argv[1] is the record folder.
#include <support/crash/CrashSignals.h>

#include <foundation/RuntimeExceptionPlus.h>

#include <QString>

#include <cstdlib>

// Called through a volatile pointer, so the call is not the function's last instruction and the return
// address stays inside it (a frame past a function's end has no name).
int s_after = 0;
extern "C" __attribute__((noinline)) void orvantaTestAbortHere()
{
    void (*volatile abortNow)() = &std::abort;
    abortNow();
    ++s_after;
}

int main(int argc, char **argv)
{
    if (argc < 2 || !CrashSignals::Install(QString::fromLocal8Bit(argv[1])))
        return 2;
    RuntimeExceptionPlus::DebugLog(QStringLiteral("about to abort"));
    orvantaTestAbortHere();
    return 0;
}
