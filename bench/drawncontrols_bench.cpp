// The drawn controls against stock widgets: a window of 50 drawn controls of every kind (realistic
// captions, a popup menu of 30 rows) painted whole, and one button's repaint after a press; beside it a
// window of 50 stock widgets (QPushButton, QComboBox, QCheckBox, QLabel, QLineEdit, Fusion style) doing
// the same. Runs at scale 1, then runs itself with QT_SCALE_FACTOR=2 for scale 2. Medians of 41 runs, both sides in turns.
// Targets: the whole paint within a 16 ms frame and within 1.5 x the stock window; press to repaint
// within 2 ms. With DETAIL=1 it also prints each kind of drawn control's own paint time.
#include <ui/AddRemoveButtons.h>
#include <ui/EnhancedControls.h>
#include <ui/GradientCanvas.h>
#include <ui/IconCanvases.h>
#include <ui/Labels.h>
#include <ui/TBCocoaSearchField.h>
#include <ui/TigerButton.h>
#include <ui/cBeginButton.h>
#include <ui/cTexturedButton.h>

#include <platform/ui/Window.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Both sides in turns, so that a busy machine slows both alike; the medians of each.
std::pair<double, double> medianPairMs(int runs, const std::function<void()> &ours, const std::function<void()> &peer)
{
    // Two sample lists, one per side; the clock restarts between ours() and peer(), so pushing our
    // sample is not charged to the peer.
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        ours();
        a.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        peer();
        b.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Each side is sorted on its own, so the two medians may come from different runs. With 41
    // runs the index is 41 / 2 = 20, the true middle. runs must be at least 1, as an empty list
    // has no element to read.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// The one-sided form, for the per-kind figures of DETAIL, where there is no peer to take turns
// with. It too needs at least one run; 9 runs give index 4.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void render(QWidget &widget, double scale)
{
    // The image is sized in device pixels and then told its ratio, so the painter keeps working in
    // widget coordinates: the 900 x 620 window at scale 2 is painted into 1800 x 1240 pixels.
    // Making the image is part of the measured time on both sides.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    widget.render(&painter);
}

void press(QWidget *widget)
{
    // The middle of the widget, so the press lands on the control whatever its size. sendEvent
    // delivers it before returning, so the handler has run by the time the caller repaints.
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
}

void release(QWidget *widget)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    // The last but one argument is the buttons held after the event: none are left on a release,
    // while the press above reports the left one held.
    QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

// Ten captions. The loops below index them modulo 10 (modulo 2 for the textured buttons), so
// removing one means changing those numbers too.
const char *kCaptions[] = {"Apply", "Apply All", "Get Competitors...", "Edit...", "Pause", "Stop", "Update",
                           "Download", "Options", "Select Image for Favicon..."};

QStringList engines()
{
    // The same thirty rows fill the long menus on both sides, so neither window has shorter text
    // to lay out.
    QStringList rows;
    for (int i = 0; i < 30; ++i)
        rows << QStringLiteral("Google (country %1) - desktop results").arg(i + 1);
    return rows;
}

// The drawn side: 50 controls, each a child of the window and so deleted with it. pressed points
// to the first textured button without owning it.
struct Drawn
{
    platform::Window window;
    cTexturedButton *pressed = nullptr;
    int count = 0;

    Drawn()
    {
        window.resize(900, 620);
        // Sets the geometry and counts the control for the printed figure. A control that is not
        // passed through here must raise count itself, as the search fields do.
        auto place = [this](QWidget *w, int x, int y, int width, int height) {
            w->setGeometry(x, y, width, height);
            ++count;
        };
        // Four to a row: i = 5 is column 1 of row 1, at x = 10 + 105 = 115 and y = 10 + 30 = 40.
        // The other grids here use the same modulo and division.
        for (int i = 0; i < 8; ++i) {
            auto *b = new cTexturedButton(&window);
            b->Caption = QString::fromLatin1(kCaptions[i % 2]);
            b->EnablePress = true;
            place(b, 10 + (i % 4) * 105, 10 + (i / 4) * 30, 95, 22);
            if (i == 0)
                pressed = b;
        }
        // These take the remaining eight captions, (i + 2) % 10 running from 2 to 9. Only the
        // first carries the menu, and its rows are added before one of them is selected.
        for (int i = 0; i < 8; ++i) {
            auto *t = new TigerButton(&window);
            t->AlignCaption = 2;
            t->text = QString::fromLatin1(kCaptions[(i + 2) % 10]);
            if (i == 0) {
                t->HasMenu = true;
                for (const QString &row : engines())
                    t->AddRow(row);
                t->setListIndex(7);
            }
            place(t, 10 + (i % 4) * 190, 80 + (i / 4) * 26, 178, 18);
        }
        for (int i = 0; i < 6; ++i) {
            auto *a = new AquaButton(&window);
            a->setCaption(QStringLiteral("Analyze..."));
            a->TextFont = QStringLiteral("smallSystem");
            place(a, 10 + i * 95, 140, 84, 20);
        }
        for (int i = 0; i < 6; ++i)
            place(new AddRemoveButtons(&window), 10 + i * 60, 170, 45, 22);
        // One 23 x 22 picture, the size of the control itself, stands for all three states through
        // a shared pointer.
        for (int i = 0; i < 2; ++i) {
            auto *e = new AddRemoveExtension(&window);
            e->ImageEnabled = std::make_shared<platform::Picture>(23, 22);
            e->ImagePressed = e->ImageEnabled;
            e->ImageDisabled = e->ImageEnabled;
            place(e, 400 + i * 30, 170, 23, 22);
        }
        for (int i = 0; i < 2; ++i) {
            auto *strip = new GradientCanvas(&window);
            // The handler captures the pointer by value, because the local variable is gone by the
            // time a later call could read it. It is set before the window is shown, and it
            // selects a segment only after the label and the eight segments are in the strip.
            strip->onOpen = [strip] {
                strip->TextSize = 11;
                auto label = std::make_shared<GradientButton>(QStringLiteral("Show: "));
                label->isText = true;
                strip->AddButton(label);
                for (const char *c : {"Results", "Title", "Description", "Meta Tags", "Headers", "Links", "Images", "Content"}) {
                    auto segment = std::make_shared<GradientButton>(QString::fromLatin1(c));
                    segment->Sticky = true;
                    strip->AddButton(segment);
                }
                strip->setValue(1, true);
            };
            place(strip, 0, 200 + i * 30, 900, 24);
        }
        for (int i = 0; i < 4; ++i) {
            auto *tile = new cBeginButton(&window);
            tile->header = QStringLiteral("New Project");
            tile->Description = QStringLiteral("Analyze the pages of a web site on this computer and improve them.");
            place(tile, 10 + (i % 2) * 420, 270 + (i / 2) * 90, 408, 82);
        }
        auto *link = new LinkText(&window);
        link->setText(QStringLiteral("/home/anna/Sites/bluewidgets.example"));
        place(link, 10, 460, 300, 18);
        for (int i = 0; i < 3; ++i) {
            auto *counter = new cLabelCounter(&window);
            counter->setMax(2048);
            counter->setCurrentCount(128 + i);
            place(counter, 320 + i * 80, 460, 70, 18);
        }
        for (int i = 0; i < 2; ++i) {
            auto *condensed = new cCondensesLabel(&window);
            condensed->setText(QStringLiteral("/srv/ftp/bluewidgets.example/public_html/products/garden-tools/catalogue"));
            place(condensed, 10 + i * 320, 490, 300, 18);
        }
        for (int i = 0; i < 2; ++i) {
            auto *popup = new EnhancedPopup(&window);
            for (const QString &row : i == 0 ? engines() : QStringList{"English", "German", "French"})
                popup->AddRow(row);
            place(popup, 10 + i * 200, 520, 190, 24);
        }
        for (int i = 0; i < 2; ++i)
            place(new EnhancedCheckbox(QStringLiteral("Tell search engines to follow all links"), &window), 420 + i * 230,
                  520, 220, 22);
        // The constructor takes the geometry, so place() is not used and the count is raised by
        // hand; without that the report would say 48 controls instead of 50. One field stays empty
        // and the other holds text, so both looks are painted.
        for (int i = 0; i < 2; ++i) {
            auto *field = new TBCocoaSearchField(10 + i * 230, 555, 220, 24, &window);
            field->setText(i == 0 ? QString() : QStringLiteral("garden spade"));
            ++count;
        }
        place(new cAppIcon(&window), 480, 555, 64, 64);
        place(new cAppIconAnySize(&window), 560, 555, 48, 50);
        // Shown last: Qt shows the children that exist along with their parent, but a child added
        // to a visible window stays hidden until it is shown itself.
        window.show();
    }
};

// The stock side, with the same window size and also 50 widgets (20 + 8 + 6 + 10 + 6), so the
// whole-paint ratio compares equal numbers. Change the number on one side and the other must
// follow.
struct Stock
{
    QWidget window;
    QPushButton *pressed = nullptr;
    int count = 0;

    Stock()
    {
        window.resize(900, 620);
        auto place = [this](QWidget *w, int x, int y, int width, int height) {
            w->setGeometry(x, y, width, height);
            ++count;
        };
        // Twenty buttons go through the ten captions twice, five to a row.
        for (int i = 0; i < 20; ++i) {
            auto *b = new QPushButton(QString::fromLatin1(kCaptions[i % 10]), &window);
            place(b, 10 + (i % 5) * 175, 10 + (i / 5) * 30, 165, 24);
            if (i == 0)
                pressed = b;
        }
        for (int i = 0; i < 8; ++i) {
            auto *c = new QComboBox(&window);
            c->addItems(i == 0 ? engines() : QStringList{"English", "German", "French"});
            place(c, 10 + (i % 4) * 220, 140 + (i / 4) * 30, 210, 24);
        }
        for (int i = 0; i < 6; ++i)
            place(new QCheckBox(QStringLiteral("Tell search engines to follow all links"), &window), 10 + (i % 3) * 290,
                  210 + (i / 3) * 26, 280, 22);
        for (int i = 0; i < 10; ++i)
            place(new QLabel(QStringLiteral("/home/anna/Sites/bluewidgets.example %1/10").arg(i), &window),
                  10 + (i % 2) * 440, 270 + (i / 2) * 26, 430, 20);
        // The clear button appears only in a field with text, so the odd fields paint it and the
        // even ones do not.
        for (int i = 0; i < 6; ++i) {
            auto *e = new QLineEdit(&window);
            e->setClearButtonEnabled(true);
            e->setText(i % 2 ? QStringLiteral("garden spade") : QString());
            place(e, 10 + (i % 3) * 290, 420 + (i / 3) * 30, 280, 24);
        }
        window.show();
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Both variables are set before the application object exists, since Qt chooses its platform
    // plugin while constructing it. A value the caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ORVANTA_RESOURCES"))
        qputenv("ORVANTA_RESOURCES", ORVANTA_BENCH_RESOURCES);
    QApplication app(argc, argv);
    // A fixed style and font, set before any widget is made, keep the figures from depending on
    // the desktop's own settings.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    const double scale = qApp->devicePixelRatio();
    // Declared after the application, so both windows are destroyed before it, as Qt requires of
    // widgets.
    Drawn drawn;
    Stock stock;
    // Lets the events queued by showing the windows run now instead of inside a measurement.
    QCoreApplication::processEvents();
    render(drawn.window, scale); // warm both: pictures made, fonts loaded
    render(stock.window, scale);
    const auto [oursMs, peerMs] =
        medianPairMs(41, [&] { render(drawn.window, scale); }, [&] { render(stock.window, scale); });
    // repaint() paints at once, where update() would only queue the work past the end of the
    // timing. The release is timed as well; it puts the button back up, so that each of the 41
    // runs starts from the same state.
    const auto [oursPressMs, peerPressMs] = medianPairMs(
        41,
        [&] {
            press(drawn.pressed);
            drawn.pressed->repaint();
            release(drawn.pressed);
        },
        [&] {
            press(stock.pressed);
            stock.pressed->repaint();
            release(stock.pressed);
        });
    // Sums the paint time by class name: eight buttons of one class add up to one line. Only
    // direct children are taken, because rendering a control also renders the widgets inside it,
    // which would otherwise count twice.
    if (!qEnvironmentVariableIsEmpty("DETAIL")) {
        QMap<QString, double> byClass;
        for (QWidget *child : drawn.window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            byClass[QString::fromLatin1(child->metaObject()->className())] += medianMs(9, [&] { render(*child, scale); });
        for (auto it = byClass.begin(); it != byClass.end(); ++it)
            std::printf("  %s %.3f ms\n", qPrintable(it.key()), it.value());
    }
    // A whole number for the labels, so that the ratio lines are named scale1 and scale2.
    const int s = int(scale);
    std::printf("scale %d: whole paint of %d drawn controls %.2f ms, of %d stock widgets %.2f ms\n", s, drawn.count,
                oursMs, stock.count, peerMs);
    std::printf("scale %d: press to repaint (press, repaint, release): drawn %.3f ms, stock %.3f ms\n", s, oursPressMs,
                peerPressMs);
    std::printf("ratio: whole_paint_scale%d %.3f\n", s, oursMs / peerMs);
    std::printf("ratio: press_repaint_scale%d %.3f\n", s, oursPressMs / peerPressMs);
    // The child writes to the same output. Without the flush, lines still buffered here could come
    // out after the child's.
    std::fflush(stdout);
    // The child is started with QT_SCALE_FACTOR set, so this test fails there and it starts no
    // child of its own. A caller who sets the variable likewise gets just that one scale.
    if (s == 1 && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        child.waitForFinished(120000);
    }
    return 0;
}
