#include "AboutWindow.h"

#include <foundation/AppIdentity.h>
#include <foundation/VendorSite.h>
#include <platform/Localization.h>
#include <platform/numbertext.h>
#include <platform/ui/Label.h>
#include <ui/IconCanvases.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

#ifndef ORVANTA_NOTICE
#define ORVANTA_NOTICE "© 2026 The Orvanta developers"
#endif

namespace {

QPointer<AboutWindow> s_window;

constexpr int kWidth = 284;
constexpr int kDesignHeight = 379;
constexpr int kHeightWithoutCredits = 220;
constexpr int kHeightWithCredits = 326;

QFont systemFont(int pixels, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The text size of the character at position (0: the area's own size).
int sizeAt(QTextDocument &document, int position)
{
    QTextCursor at(&document);
    at.setPosition(position);
    if (!at.atEnd())
        at.movePosition(QTextCursor::NextCharacter);
    return at.charFormat().intProperty(QTextFormat::FontPixelSize);
}

} // namespace

AboutWindow *AboutWindow::instance()
{
    if (s_window.isNull())
        s_window = new AboutWindow; // closing destroys it (WA_DeleteOnClose)
    return s_window;
}

AboutWindow *AboutWindow::existing()
{
    return s_window;
}

AboutWindow::AboutWindow() : platform::Window(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setTitle(QString());
    setMinimumSize(64, 64);
    resize(kWidth, kDesignHeight);
    _CreateControls0();
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("FileCloseWindow"), [this] { return _FileCloseWindow_Action(); });
    setClosesOnEscape(true); // a small box, as dialogs do
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeightWithoutCredits) / 2);
    }
}

void AboutWindow::_CreateControls0()
{
    m_icon = new cAppIcon(this);
    m_icon->setGeometry(110, 10, 64, 64);

    m_name = new platform::Label(this);
    m_name->setGeometry(20, 86, 244, 16);
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_name->setFont(systemFont(14, true));
    m_name->onOpen = [this] { m_name->setText(QString::fromLatin1(AppIdentity::kProductName)); };

    m_version = new platform::Label(this);
    m_version->setGeometry(20, 112, 244, 12);
    m_version->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_version->setFont(systemFont(10));
    m_version->onOpen = [this] { m_version->setText(QStringLiteral("Version ") + AppIdentity::LongVersion()); };

    m_credits = new QTextEdit(this);
    m_credits->setGeometry(0, 132, kWidth, 136);
    m_credits->setAcceptRichText(false);
    m_credits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_credits->setFont(systemFont(13));
    m_credits->document()->setDefaultFont(systemFont(13));
    m_credits->document()->setDocumentMargin(8);
    m_credits->hide();

    m_copyright = new platform::Label(this);
    m_copyright->setGeometry(20, 280, 244, 21);
    m_copyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_copyright->setWordWrap(true);
    m_copyright->setFont(systemFont(10));
    m_copyright->onOpen = [this] { m_copyright->setText(Notice()); };
}

void AboutWindow::Show(bool useCredits)
{
    m_useCredits = useCredits;
    SetupWindow();
    platform::Window::Show();
}

void AboutWindow::SetupWindow()
{
    if (m_useCredits) {
        SetCreditsFieldText(kAppCredits(), true);
        m_copyright->move(20, 280);
        m_credits->show();
        setFixedSize(kWidth, kHeightWithCredits);
    } else {
        m_credits->hide();
        m_copyright->move(20, 132);
        setFixedSize(kWidth, kHeightWithoutCredits);
    }
}

void AboutWindow::SetCreditsFieldText(QTextEdit &area, const QString &text, bool interpretTags)
{
    // Plain text in plain style: styles of an earlier text must not carry over to this one.
    area.setCurrentCharFormat(QTextCharFormat());
    area.setPlainText(text);
    QTextDocument &document = *area.document();
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    if (!interpretTags)
        return;
    const int defaultSize = QFontInfo(document.defaultFont()).pixelSize();
    int savedSize = 0;
    for (;;) {
        const QString current = document.toPlainText();
        const int open = int(current.indexOf(QLatin1Char('<')));
        if (open < 0)
            break;
        const int close = int(current.indexOf(QLatin1Char('>'), open));
        if (close < 0)
            break; // an unclosed tag: what follows stays as written
        const QString content = current.mid(open + 1, close - open - 1);
        const QString name = content.section(QLatin1Char(' '), 0, 0).toLower();
        QTextCursor cursor(&document);
        cursor.setPosition(open);
        cursor.setPosition(close + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setPosition(open);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        const auto setSize = [&](int size) { format.setProperty(QTextFormat::FontPixelSize, size > 0 ? size : defaultSize); };
        if (name == QLatin1String("b") || name == QLatin1String("/b")) {
            format.setFontWeight(name == QLatin1String("b") ? QFont::Bold : QFont::Normal);
        } else if (name == QLatin1String("i") || name == QLatin1String("/i")) {
            format.setFontItalic(name == QLatin1String("i"));
        } else if (name == QLatin1String("font")) {
            savedSize = sizeAt(document, open);
            setSize(int(std::lround(platform::Val(content.section(QLatin1Char('"'), 1, 1)))));
        } else if (name == QLatin1String("/font")) {
            setSize(savedSize);
        } else {
            continue;
        }
        cursor.mergeCharFormat(format);
    }
    area.verticalScrollBar()->setValue(0);
    QTextCursor start(&document);
    area.setTextCursor(start);
}

QString AboutWindow::kAppCredits(const QString &language)
{
    const QString site = VendorSite::WebSite();
    return platform::LocalizedText(QStringLiteral("AboutWinConstants.kAppCredits"),
                                   QStringLiteral("Orvanta is made by the Orvanta developers.\n%1\n\nNews and release notes:\n"
                                                  "%1/news/\n\nQuestions and answers:\n%1/forum/")
                                       .arg(site),
                                   language);
}

QString AboutWindow::Notice()
{
    return QString::fromUtf8(ORVANTA_NOTICE);
}

bool AboutWindow::_FileClose_Action()
{
    close();
    return true;
}

bool AboutWindow::_FileCloseWindow_Action()
{
    close();
    return true;
}
