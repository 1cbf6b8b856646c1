#pragma once

// Answers the dialog service's real file chooser (Qt's own) as a user does, from a timer that runs in the
// chooser's loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace testsupport {

// While it lives, the next file chooser that comes up is answered with `path`: once it is up, `onShown` sees it
// (it may close windows under it, and the chooser may go with them), then `path` goes into the chooser's name
// box, as typed, and the chooser is accepted. Not QFileDialog::selectFile: that leaves a name box that has the
// focus as it is, and the name box has it once the chooser's window is active, so the answer was lost now and
// then and the chooser waited for ever. A chooser that still stands `limitMs` after it came (its answer was
// refused) is cancelled, so that the code waiting on it returns and the test fails on what it sees. A message
// box that comes meanwhile is answered with its first button; boxes() are their texts.
class RealChooserAnswer
{
public:
    explicit RealChooserAnswer(QString path, std::function<void(QFileDialog &)> onShown = {}, int limitMs = 10000)
        : m_path(std::move(path)), m_onShown(std::move(onShown)), m_limitMs(limitMs)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    bool shown() const { return m_shown; }
    bool answered() const { return m_answered; }
    bool cancelled() const { return m_cancelled; }
    const QStringList &boxes() const { return m_boxes; }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_boxes << box->text();
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
            return;
        }
        const QPointer<QFileDialog> chooser = qobject_cast<QFileDialog *>(modal);
        if (!chooser)
            return;
        if (!m_shown) {
            m_shown = true;
            m_since.start();
            if (m_onShown)
                m_onShown(*chooser);
            if (!chooser)
                return;
        }
        if (m_since.hasExpired(m_limitMs)) {
            m_cancelled = true;
            QMetaObject::invokeMethod(chooser, "reject");
            return;
        }
        if (auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(m_path);
        else
            chooser->selectFile(m_path);
        m_answered = true;
        QMetaObject::invokeMethod(chooser, "accept");
    }

    QString m_path;
    std::function<void(QFileDialog &)> m_onShown;
    int m_limitMs;
    QTimer m_timer;
    QElapsedTimer m_since;
    QStringList m_boxes;
    bool m_shown = false;
    bool m_answered = false;
    bool m_cancelled = false;
};

} // namespace testsupport
