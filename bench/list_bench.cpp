// The list control against a QTreeView over a QStandardItemModel with the same data and size:
// 100,000 rows x 8 columns in a 1920 x 1080 list with alternate rows, two selected rows, a button
// column and an option column. Measures a full repaint at scale 1 and 2, a header-click sort up to its
// repaint, the fill, and type-select's first key. Each figure is the median of several runs.
#include <ui/MegaListbox.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 8;
constexpr QSize Size(1920, 1080);

QStringList rowTexts(int r)
{
    // Deterministic, varied texts: sorting moves rows all over.
    const unsigned h = unsigned(r) * 2654435761u;
    return {QStringLiteral("https://example.com/section-%1/page-%2.html").arg(h % 97).arg(h % 100003),
            QStringLiteral("Page title number %1 about garden tools").arg(h % 50021),
            QString::number(200 + int(h % 3) * 101),
            QString::number(h % 90000 + 1000),
            QString::number(h % 2500),
            QString::number(h % 140),
            QStringLiteral("Googlebot"),
            QString()};
}

double medianMs(int runs, const std::function<void()> &setup, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void render(QWidget &widget, double scale)
{
    QImage image(Size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    widget.render(&painter);
}

void fillOurs(MegaListbox &list)
{
    list.DeleteAllRows();
    for (int r = 0; r < Rows; ++r) {
        const QStringList texts = rowTexts(r);
        list.AddRow(texts[0], texts[1], texts.mid(2));
    }
}

void fillPeer(QStandardItemModel &model)
{
    model.setRowCount(0);
    for (int r = 0; r < Rows; ++r) {
        QList<QStandardItem *> items;
        for (const QString &text : rowTexts(r))
            items << new QStandardItem(text);
        model.appendRow(items);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    MegaListbox list;
    list.resize(Size);
    list.setColumnCount(Columns);
    list.setHasHeading(true);
    for (int c = 0; c < Columns; ++c)
        list.setHeading(c, QStringLiteral("Column %1").arg(c));
    list.setColumnWidths(QStringLiteral("420,380,80,100,100,100,160,*"));
    list.setSelectionType(1);
    list.UseAlternateRows = true;
    list.UseGradient = true;
    auto remove = std::make_shared<cListButton>();
    remove->Caption = QStringLiteral("delete");
    list.AddButton(remove);
    list.ButtonColumn = 7;
    list.setColumnOptions(6, std::make_shared<MegaListOptions>(std::make_shared<QStringList>(
                                 QStringList{QStringLiteral("*"), QStringLiteral("Googlebot"), QStringLiteral("msnbot")})));
    list.EnableTypeSelection = true;
    list.show();

    QStandardItemModel model(0, Columns);
    QTreeView tree;
    tree.setModel(&model);
    tree.resize(Size);
    tree.setRootIsDecorated(false);
    tree.setUniformRowHeights(true);
    tree.setAlternatingRowColors(true);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.setSortingEnabled(false);
    tree.show();

    const double fillOursMs = medianMs(3, nullptr, [&] { fillOurs(list); });
    const double fillPeerMs = medianMs(3, nullptr, [&] { fillPeer(model); });
    list.setSelected(3, true);
    list.setSelected(5, true);
    tree.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree.selectionModel()->select(model.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (int c = 0; c < Columns; ++c)
        tree.setColumnWidth(c, list.ColumnWidthActual(c));

    double repaint[2][2];
    for (int s = 0; s < 2; ++s) {
        const double scale = s + 1;
        render(list, scale); // warm both
        render(tree, scale);
        repaint[s][0] = medianMs(9, nullptr, [&] { render(list, scale); });
        repaint[s][1] = medianMs(9, nullptr, [&] { render(tree, scale); });
    }

    const double sortOursMs = medianMs(5, nullptr, [&] {
        list.PressHeader(1); // as the header bar does: the column becomes the sort column, sorted
        render(list, 1);
    });
    Qt::SortOrder order = Qt::AscendingOrder;
    const double sortPeerMs = medianMs(5, nullptr, [&] {
        model.sort(1, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        render(tree, 1);
    });

    // Type-select's first key: the burst's cache is built by one sort of the rows' texts.
    list.TypeSelectColumn = 1;
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&list, &escape); // a non-typing key ends any burst and empties the cache
    }
    QElapsedTimer keyTimer;
    keyTimer.start();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    QApplication::sendEvent(&list, &first);
    const double firstKeyMs = keyTimer.nsecsElapsed() / 1e6;

    std::printf("fill: list %.1f ms, tree %.1f ms\n", fillOursMs, fillPeerMs);
    std::printf("repaint scale 1: list %.2f ms, tree %.2f ms\n", repaint[0][0], repaint[0][1]);
    std::printf("repaint scale 2: list %.2f ms, tree %.2f ms\n", repaint[1][0], repaint[1][1]);
    std::printf("header-click sort and repaint: list %.1f ms, tree %.1f ms\n", sortOursMs, sortPeerMs);
    std::printf("type-select first key on %d rows: %.1f ms\n", Rows, firstKeyMs);
    std::printf("ratio: repaint_scale1 %.3f\n", repaint[0][0] / repaint[0][1]);
    std::printf("ratio: repaint_scale2 %.3f\n", repaint[1][0] / repaint[1][1]);
    std::printf("ratio: sort %.3f\n", sortOursMs / sortPeerMs);
    std::printf("ratio: fill %.3f\n", fillOursMs / fillPeerMs);
    std::fflush(stdout);
    // Tearing down a QStandardItemModel of 800,000 items takes minutes (each item looks itself up on the way
    // out); it is no part of the comparison, so the process ends here.
    std::quick_exit(0);
}
