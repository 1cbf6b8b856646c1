// The screenshot mode's scenes of the drawn controls, each control in its states with the captions the
// windows give it.
#include "Screenshots.h"

#include <ui/AddRemoveButtons.h>
#include <ui/DrawnPictures.h>
#include <ui/SystemInfo.h>
#include <ui/EnhancedControls.h>
#include <ui/GradientCanvas.h>
#include <ui/IconCanvases.h>
#include <ui/Labels.h>
#include <ui/TBCocoaSearchField.h>
#include <ui/TigerButton.h>
#include <ui/cBeginButton.h>
#include <ui/cTexturedButton.h>

#include <platform/Fonts.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Window.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

// A light grey window of the screenshot width, shown and active (so no control looks deactivated).
struct Scene
{
    // Parent of the controls the scenes create with new, which are deleted along with it. The raw
    // pointers a scene keeps are therefore good only while its Scene lives.
    std::unique_ptr<platform::Window> window = std::make_unique<platform::Window>();

    // The width is fixed at 760 and the scenes place their controls by absolute coordinates within
    // it; a scene chooses only the height and the background.
    explicit Scene(int height, const QColor &background = QColor(0xEC, 0xEC, 0xEC))
    {
        window->resize(760, height);
        window->setAutoFillBackground(true);
        // palette() gives a const reference, so a copy is changed and set back. The Window role is
        // the one that the automatic background fill paints with.
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, background);
        window->setPalette(palette);
    }
    // Called when a scene's controls exist and their onOpen handlers are assigned. The simulated
    // presses and hovers come after it, on controls that are already on screen.
    void show()
    {
        showActive(*window);
    }
    // Pending events are handled first, so repaints requested by the last state changes are done
    // before the picture is taken.
    QImage grab()
    {
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
    // A caption over a control, as the window's own text would label it.
    void label(int x, int y, const QString &text)
    {
        auto *canvas = new platform::Canvas(window.get());
        // The caption reaches from x to 740, 20 short of the right edge: at x = 380 it is 360
        // wide. So x has to stay below 740, and a left-hand caption's canvas also lies beneath one
        // placed further right on the same line.
        canvas->setGeometry(x, y, 740 - x, 16);
        // The text is captured by value, because painting happens after label() has returned, when
        // the string behind the reference may be gone.
        canvas->onPaint = [text](platform::Graphics &g) {
            g.setTextFont(QStringLiteral("SmallSystem"));
            g.setForeColor(QColor(0x55, 0x55, 0x55));
            g.DrawString(text, 0, g.TextAscent());
        };
    }
};

// Delivers a mouse event straight to the widget, with no need for a real pointer. sendEvent()
// returns after the widget has handled it, so the event can live on the stack and the new state is
// in place for the next line. The point is in the widget's own coordinates.
void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// No release follows, so the control keeps its pressed look until the grab. A control that opens a
// menu on press does so inside this call, which is why popupOpen() hands the press to
// captureOpenedMenu().
void press(QWidget *widget, QPoint at)
{
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

// Sends the enter event before the move, the order a real pointer causes, so a control may react
// to either. No leave event follows, and the hover look lasts until the grab.
void hover(QWidget *widget, QPoint at)
{
    QEnterEvent enter(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &enter);
    mouse(widget, QEvent::MouseMove, at, Qt::NoButton);
}

// Creates the controls first, shows the window, then puts chosen ones into their states. The lists
// keep creation order, so a state is set by index: textured holds two rows of three, at row * 3 +
// state, which makes 1 and 4 the pressed ones and 2 and 5 the disabled ones.
QImage buttons()
{
    Scene scene(300);
    scene.label(20, 12, QStringLiteral("Textured buttons: normal, pressed, disabled"));
    const char *captions[] = {"Apply", "Apply All"};
    QList<cTexturedButton *> textured;
    for (int row = 0; row < 2; ++row)
        for (int state = 0; state < 3; ++state) {
            auto *button = new cTexturedButton(scene.window.get());
            button->Caption = QString::fromLatin1(captions[row]);
            // Columns are 110 apart and rows 32: row 1, state 2 lands at x = 240, y = 66.
            button->setGeometry(20 + state * 110, 34 + row * 32, 95, 22);
            button->EnablePress = true;
            textured << button;
        }
    scene.label(380, 12, QStringLiteral("Gradient push button: normal, pressed, disabled"));
    QList<AquaButton *> aqua;
    for (int state = 0; state < 3; ++state) {
        auto *button = new AquaButton(scene.window.get());
        button->setGeometry(380 + state * 100, 34, 84, 20);
        button->setCaption(QStringLiteral("Analyze..."));
        button->TextFont = QStringLiteral("smallSystem");
        aqua << button;
    }
    scene.label(380, 72, QStringLiteral("Add/remove: both, remove disabled, add pressed; picture button"));
    QList<AddRemoveButtons *> pairs;
    for (int i = 0; i < 3; ++i) {
        auto *pair = new AddRemoveButtons(scene.window.get());
        // Steps of 70 give 380, 450 and 520; the picture button below takes the next place, 590.
        pair->setGeometry(380 + i * 70, 94, 45, 22);
        pairs << pair;
    }
    auto *edit = new AddRemoveExtension(scene.window.get());
    edit->setGeometry(590, 94, 23, 22);
    edit->onOpen = [edit] {
        // Read when the control opens, not when it is made, since the factor depends on the window
        // it sits in. Above 1, all three pictures come from the @2x set, so the states match in
        // resolution. The qualified call reaches QWidget's window() even if the class has a member
        // of that name.
        const bool retina = GeneralAppMethods::ScalingFactor(edit->QWidget::window()) > 1;
        edit->ImageEnabled = DrawnPictures::Named(retina ? QStringLiteral("PicPrefs-@2x.png") : QStringLiteral("PicField.pct"));
        edit->ImageDisabled =
            DrawnPictures::Named(retina ? QStringLiteral("PicPrefs-Disabled-@2x.png") : QStringLiteral("PicFieldDisabled.pct"));
        edit->ImagePressed =
            DrawnPictures::Named(retina ? QStringLiteral("PicPrefs-Pressed-@2x.png") : QStringLiteral("PicFieldPressed.pct"));
    };
    scene.label(20, 112, QStringLiteral("Drawn popup and push buttons"));
    auto *keyword = new TigerButton(scene.window.get());
    keyword->setGeometry(20, 134, 178, 18);
    keyword->HasMenu = true;
    keyword->AlignCaption = 2;
    for (const char *engine : {"Google (United States)", "Bing", "Yahoo!"})
        keyword->AddRow(QString::fromLatin1(engine));
    keyword->setListIndex(2);
    // Set after setListIndex(), so this long caption is the one that stands, whatever selecting a
    // row does to the text. It is too long for 178 points and shows the shortening.
    keyword->setCaption(QStringLiteral("Select Keyword: garden tools and accessories"));
    auto *competitors = new TigerButton(scene.window.get());
    competitors->setGeometry(210, 134, 130, 18);
    competitors->AlignCaption = 2;
    competitors->text = QStringLiteral("Get Competitors...");
    auto *pressedPush = new TigerButton(scene.window.get());
    pressedPush->setGeometry(20, 164, 100, 18);
    pressedPush->AlignCaption = 2;
    pressedPush->text = QStringLiteral("Pause");
    auto *disabledPush = new TigerButton(scene.window.get());
    disabledPush->setGeometry(130, 164, 100, 18);
    disabledPush->AlignCaption = 2;
    disabledPush->text = QStringLiteral("Stop");
    disabledPush->setEnabled(false);
    auto *profile = new TigerButton(scene.window.get());
    profile->setGeometry(240, 164, 140, 18);
    profile->HasMenu = true;
    profile->AlignCaption = 2;
    profile->AddRow(QStringLiteral("Select Profile"));
    profile->setListIndex(0);
    profile->setEnabled(false);

    scene.label(20, 200, QStringLiteral("Enhanced popup menu and check boxes"));
    auto *language = new EnhancedPopup(scene.window.get());
    language->setGeometry(20, 222, 180, 26);
    for (const char *name : {"English (en)", "German (de)", "French (fr)"})
        language->AddRow(QString::fromLatin1(name));
    auto *revisit = new EnhancedCheckbox(QStringLiteral("Search engines should revisit page every:"), scene.window.get());
    revisit->setGeometry(220, 216, 330, 22);
    revisit->SetValueNoAction(true);
    auto *follow = new EnhancedCheckbox(QStringLiteral("Tell search engines to follow all links"), scene.window.get());
    follow->setGeometry(220, 240, 330, 22);
    scene.show();
    // All six are enabled first and two switched off again, after show(), so the states do not
    // rest on what the buttons start with.
    for (cTexturedButton *button : textured)
        button->SetEnabled(true);
    textured[2]->SetEnabled(false);
    textured[5]->SetEnabled(false);
    press(textured[1], {10, 10});
    press(textured[4], {10, 10});
    press(aqua[1], {40, 10});
    aqua[2]->setIsEnabled(false);
    pairs[1]->setRemoveEnabled(false);
    // A point 10 from the left of a 45-wide pair falls in its left half, the add button.
    press(pairs[2], {10, 10});
    // The points must lie inside the control: 8 down for this 18-high button, 10 for the 20- and
    // 22-high ones above.
    press(pressedPush, {10, 8});
    return scene.grab();
}

// The popup button with its menu open: the menu a user sees, drawn where it opens.
QImage popupOpen()
{
    Scene scene(300);
    scene.label(20, 12, QStringLiteral("\"Select Keyword\" with its menu open (the selected row checked)"));
    auto *keyword = new TigerButton(scene.window.get());
    keyword->setGeometry(20, 34, 178, 18);
    keyword->HasMenu = true;
    keyword->AlignCaption = 2;
    keyword->text = QStringLiteral("Select Keyword");
    // A "-" becomes a separator and not a row. It comes after the first two entries, so index 1
    // below is "Google (United Kingdom)" whether or not separators are counted.
    for (const char *engine : {"Google (United States)", "Google (United Kingdom)", "-", "Bing", "Yahoo!", "DuckDuckGo"})
        QString::fromLatin1(engine) == QLatin1String("-") ? keyword->AddSeparator() : keyword->AddRow(QString::fromLatin1(engine));
    keyword->setListIndex(1);
    keyword->text = QStringLiteral("Select Keyword - Google (United Kingdom), desktop results");
    auto *caption = new TigerButton(scene.window.get());
    caption->setGeometry(260, 34, 178, 18);
    caption->AlignCaption = 2;
    caption->text = QStringLiteral("Get Competitors...");
    scene.show();
    // The press is passed as a callback, so captureOpenedMenu() runs it and can catch the menu it
    // opens. A grab of the window holds only the window's own widgets, so withMenu() has to join
    // the two pictures.
    const OpenedMenu menu = captureOpenedMenu(*scene.window, [&] { press(keyword, {20, 8}); });
    // Puts the button into its pressed look for the grab, which is taken only after the menu has
    // been captured.
    keyword->setValue(true);
    return withMenu(scene.grab(), menu);
}

// Each strip is given its segments in an onOpen handler assigned before show(). They can be read
// back through Button() only once the strip has opened, so the hover position is worked out at the
// end.
QImage segmentedBars()
{
    Scene scene(300);
    scene.label(20, 12, QStringLiteral("\"Show:\" strip: Results pressed, Links under the pointer"));
    auto *show = new GradientCanvas(scene.window.get());
    show->setGeometry(0, 32, 760, 24);
    show->onOpen = [show] {
        show->TextSize = 11;
        auto label = std::make_shared<GradientButton>(QStringLiteral("Show: "));
        // The text entry is added like a segment and takes index 0, so the segments proper begin
        // at 1.
        label->isText = true;
        show->AddButton(label);
        const char *segments[][2] = {{"Results", "results"}, {"Title", "title"},   {"Description", "meta"},
                                     {"Meta Tags", "misc"},  {"Headers", "headers"}, {"Links", "links"},
                                     {"Images", "Search"},   {"Content", "images"}};
        for (const auto &segment : segments) {
            auto button = std::make_shared<GradientButton>(QString::fromLatin1(segment[0]));
            button->Sticky = true;
            button->Tag = QString::fromLatin1(segment[1]);
            show->AddButton(button);
        }
        // Index 1 is "Results", the first entry after the "Show: " text.
        show->setValue(1, true);
    };
    scene.label(20, 72, QStringLiteral("\"Analyze:\" strip: a popup segment, a flexible space, a segment at the right"));
    auto *analyze = new GradientCanvas(scene.window.get());
    analyze->setGeometry(0, 92, 760, 24);
    analyze->onOpen = [analyze] {
        analyze->TextSize = 11;
        auto label = std::make_shared<GradientButton>(QStringLiteral("Analyze: "));
        label->isText = true;
        analyze->AddButton(label);
        auto criteria = std::make_shared<GradientButton>(QStringLiteral("Keyword Density"));
        criteria->Popup = true;
        criteria->Tag = QStringLiteral("criteria");
        analyze->AddButton(criteria);
        // The caption "-" alone makes this entry the separator; no flag is set for it.
        auto separator = std::make_shared<GradientButton>(QStringLiteral("-"));
        analyze->AddButton(separator);
        auto toggle = std::make_shared<GradientButton>(QStringLiteral("Compare"));
        toggle->Toggle = true;
        analyze->AddButton(toggle);
        auto space = std::make_shared<GradientButton>(QString());
        // Takes up the free width of the strip, which pushes what is added after it, here
        // "Export", to the right end.
        space->IsFlexSpace = true;
        analyze->AddButton(space);
        auto disabled = std::make_shared<GradientButton>(QStringLiteral("Export"));
        disabled->Disabled = true;
        analyze->AddButton(disabled);
    };
    scene.label(20, 132, QStringLiteral("The \"Analyze:\" strip with its popup segment pressed, in the grey look"));
    auto *gray = new GradientCanvas(scene.window.get());
    gray->setGeometry(0, 152, 760, 30);
    gray->onOpen = [gray] {
        gray->TextSize = 11;
        auto label = std::make_shared<GradientButton>(QStringLiteral("Analyze: "));
        label->isText = true;
        gray->AddButton(label);
        for (const char *caption : {"Keyword Density", "Links"}) {
            auto button = std::make_shared<GradientButton>(QString::fromLatin1(caption));
            button->IsAquaButton = true;
            // True only for the first of the two captions, the one that setValue(1, true) then
            // presses.
            button->Popup = QString::fromLatin1(caption) == QLatin1String("Keyword Density");
            gray->AddButton(button);
        }
        gray->setValue(1, true);
    };
    scene.show();
    // repaint() paints at once, before the ButtonWidth values are read below; update() would leave
    // the painting for a later event.
    show->repaint();
    // Finds the left edge of "Links", entry 6, by adding up the six entries before it: a gap of -5
    // after the text entry and 5 after each of the others. If all were 60 wide, x would be 10 +
    // 360 - 5 + 25 = 390 and the pointer would stand at 400. These gaps have to agree with the
    // strip's own layout, or the hover falls on a neighbour.
    int x = 10;
    for (int i = 0; i < 6; ++i)
        x += show->Button(i)->ButtonWidth + (i == 0 ? -5 : 5);
    hover(show, {x + 10, 12});
    return scene.grab();
}

// Three tiles on the left and the icon canvases on the right. The tiles differ in state only
// through the events sent at the end: the first gets none and stays at rest.
QImage startTiles()
{
    Scene scene(330, QColor(0x3A, 0x4A, 0x60));
    const char *tiles[][2] = {
        {"New Project", "Analyze the pages of a web site on this computer and improve their titles, descriptions and keywords."},
        {"Open Project", "Continue with a site you analyzed before; the list shows the projects in the order last used."},
        {"Competitor Analysis", "Compare your pages with those of the sites that rank above you for a keyword."}};
    // Comes before the first use of AppIcon() in this scene, so the composed icons below are made
    // after the mask is applied.
    AppIconPictures::ApplyMask();
    // Matched to tiles by position: icons[i] belongs to tiles[i], so the two arrays must keep the
    // same order and length.
    const QImage icons[] = {DrawnPictures::Named(QStringLiteral("websitelocal.png"))->image(),
                            AppIconPictures::AppIcon().composed(),
                            DrawnPictures::Named(QStringLiteral("network.png"))->image()};
    QList<cBeginButton *> made;
    for (int i = 0; i < 3; ++i) {
        auto *tile = new cBeginButton(scene.window.get());
        // The tiles start at y = 12, 106 and 200; the last ends at 282, inside the 330-high
        // window.
        tile->setGeometry(20, 12 + i * 94, 408, 82);
        tile->header = QString::fromLatin1(tiles[i][0]);
        tile->Description = QString::fromLatin1(tiles[i][1]);
        // Scaled to exactly 128 by 128 with the aspect ratio ignored, so a picture that is not
        // square would be stretched.
        auto big = std::make_shared<platform::Picture>(
            icons[i].scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        tile->setIconRetina(big);
        made << tile;
    }
    auto *appIcon = new cAppIcon(scene.window.get());
    appIcon->setGeometry(460, 20, 64, 64);
    auto *anySize = new cAppIconAnySize(scene.window.get());
    anySize->setGeometry(540, 20, 64, 66);
    auto *retina = new cRetinaCanvas(scene.window.get());
    retina->setGeometry(620, 20, 120, 64);
    retina->picNormal = std::make_shared<platform::Picture>(DrawnPictures::Named(QStringLiteral("network.png"))->image());
    retina->picRetina = std::make_shared<platform::Picture>(
        AppIconPictures::AppIcon().composed().scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Has a canvas of its own because label() draws in dark grey on a strip 16 high; this text is
    // light, for the dark background, and runs over several lines.
    auto *caption = new platform::Canvas(scene.window.get());
    caption->setGeometry(460, 96, 290, 60);
    caption->onPaint = [](platform::Graphics &g) {
        g.setTextFont(QStringLiteral("SmallSystem"));
        g.setForeColor(QColor(0xE0, 0xE6, 0xEE));
        g.DrawString(QStringLiteral("Icon canvases: the application icon at 64 points, at any size, and a picture "
                                    "chosen by the display's scale. Tiles: at rest, under the pointer, pressed."),
                     0, g.TextAscent(), 280);
    };
    scene.show();
    // The point (200, 40) is near the middle of a 408 by 82 tile.
    hover(made[1], {200, 40});
    press(made[2], {200, 40});
    return scene.grab();
}

// Receiver for the search fields: it reports each message as handled and does nothing with it.
struct Messages : messenger
{
    bool SendMessage(const QString &, const QVariant &) override { return true; }
};

// Shows each label and field with contrasting contents, so the looks can be compared side by side.
// Only the second link gets the pointer.
QImage labelsAndFields()
{
    Scene scene(300);
    // The fields keep a bare pointer to it in w. As an ordinary local declared after scene it
    // would be destroyed before the window and its fields; static, it outlives them.
    static Messages receiver;
    scene.label(20, 12, QStringLiteral("Link to the site folder (under the pointer below)"));
    auto *link = new LinkText(scene.window.get());
    link->setGeometry(20, 32, 400, 18);
    link->setText(QStringLiteral("/home/anna/Sites/bluewidgets.example"));
    // The shown text and the address are set separately, and the address only when the link opens.
    link->onOpen = [link] { link->setSURL(QStringLiteral("file:///home/anna/Sites/bluewidgets.example")); };
    auto *hovered = new LinkText(scene.window.get());
    hovered->setGeometry(20, 52, 400, 18);
    hovered->setText(QStringLiteral("/home/anna/Sites/garden-shop"));
    hovered->onOpen = [hovered] { hovered->setSURL(QStringLiteral("file:///home/anna/Sites/garden-shop")); };
    // Gets no address, so it shows how a link label looks with text alone.
    auto *plain = new LinkText(scene.window.get());
    plain->setGeometry(20, 72, 400, 18);
    plain->setText(QStringLiteral("No folder chosen"));
    scene.label(20, 100, QStringLiteral("Counters: links found, search engines, files"));
    // Pairs of current count and maximum, shown as 3/10, 0/0 and 128/2048.
    const int counts[][2] = {{3, 10}, {0, 0}, {128, 2048}};
    for (int i = 0; i < 3; ++i) {
        auto *counter = new cLabelCounter(scene.window.get());
        counter->setGeometry(20 + i * 90, 120, 80, 18);
        // The maximum goes in before the count, so the count is within range when it is set.
        counter->setMax(counts[i][1]);
        counter->setCurrentCount(counts[i][0]);
    }
    scene.label(20, 148, QStringLiteral("Condensed labels: a fitting and a middle-shortened folder"));
    auto *fits = new cCondensesLabel(scene.window.get());
    fits->setGeometry(20, 168, 330, 18);
    fits->setText(QStringLiteral("/home/anna/Sites/bluewidgets"));
    // Same width as the label above, so the longer path alone causes the shortening.
    auto *shortened = new cCondensesLabel(scene.window.get());
    shortened->setGeometry(20, 190, 330, 18);
    shortened->setText(QStringLiteral("/srv/ftp/bluewidgets.example/public_html/products/garden-tools/spring-2024/catalogue"));
    scene.label(400, 148, QStringLiteral("Search fields: empty and filled"));
    auto *empty = new TBCocoaSearchField(400, 168, 220, 24, scene.window.get());
    empty->w = &receiver;
    auto *filled = new TBCocoaSearchField(400, 200, 220, 24, scene.window.get());
    filled->w = &receiver;
    filled->setText(QStringLiteral("garden spade"));
    scene.show();
    hover(hovered, {20, 9});
    return scene.grab();
}

} // namespace

// Lists the scene functions without running them; windows are created when a function is called.
QList<ScreenshotScene> drawnControlScenes()
{
    return {
        {QStringLiteral("drawn-buttons"),
         QStringLiteral("Textured \"Apply\"/\"Apply All\" buttons (normal, pressed, disabled), \"Analyze...\" in its three "
                        "states, add/remove pairs (both enabled, remove disabled, add pressed) and the picture button; "
                        "drawn popup buttons (\"Select Keyword\" with a middle-shortened caption, \"Get Competitors...\", "
                        "pressed and disabled push buttons, a disabled popup); the enhanced popup menu and check boxes."),
         buttons},
        {QStringLiteral("drawn-popup-open"),
         QStringLiteral("The \"Select Keyword\" popup button pressed with its menu open at its top-left corner, the "
                        "selected row checked, beside a \"Get Competitors...\" push button."),
         popupOpen},
        {QStringLiteral("segmented-bars"),
         QStringLiteral("The \"Show:\" strip with its eight segments (Results pressed, Links under the pointer), the "
                        "\"Analyze:\" strip with its popup segment, a separator, a toggle, the flexible space and a disabled "
                        "segment at the right, and the grey segment look."),
         segmentedBars},
        {QStringLiteral("start-tiles"),
         QStringLiteral("Three start tiles on a dark background (at rest, under the pointer, pressed) and the icon "
                        "canvases (application icon, icon at any size, picture by scale)."),
         startTiles},
        {QStringLiteral("labels-and-fields"),
         QStringLiteral("Link labels (with a URL, under the pointer, without a URL), counters \"3/10\", \"0/0\" and "
                        "\"128/2048\", condensed labels (fitting, shortened in the middle) and the search field empty and "
                        "filled."),
         labelsAndFields},
    };
}
