// Start to the start window's first paint, offscreen, as whole processes: Orvanta's first start (a new
// home: settings, application database and the IP-to-country file made) and a later start (the same
// home), beside a bare Qt program that shows one empty 702 x 467 window. Each process quits once its
// window has painted, so a run is start-up, one paint and quit. Runs alternate; medians compared.
//     startup_bench [rounds] [program]   (program: another build's orvanta, e.g. to compare with a former one)
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class BareWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

int bare(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setFixedSize(702, 467);
    window.show();
    return QApplication::exec();
}

double run(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("ORVANTA_RESOURCES"), QStringLiteral(ORVANTA_RESOURCE_FOLDER));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--bare")
        return bare(argc, argv);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 9;
    const QString self = QCoreApplication::applicationFilePath();
    const QString orvanta = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORVANTA_APP_BINARY);
    QTemporaryDir kept; // the later starts' home
    run(orvanta, {QStringLiteral("--quit-after-start")}, kept.path());
    std::vector<double> first, later, plain;
    for (int i = 0; i < rounds; ++i) {
        QTemporaryDir fresh;
        first.push_back(run(orvanta, {QStringLiteral("--quit-after-start")}, fresh.path()));
        later.push_back(run(orvanta, {QStringLiteral("--quit-after-start")}, kept.path()));
        plain.push_back(run(self, {QStringLiteral("--bare")}, kept.path()));
    }
    std::printf("first start %.1f ms, later start %.1f ms, bare Qt window %.1f ms (medians of %d)\n", median(first),
                median(later), median(plain), rounds);
    std::printf("ratio: first start over bare window %.2f\n", median(first) / median(plain));
    std::printf("ratio: later start over bare window %.2f\n", median(later) / median(plain));
    return 0;
}
