// The project list's screenshot scenes: six projects (one whose site folder has gone, one whose name is
// cut), the same list with the missing folder selected, the wizard's local-folder page, and the delete
// question over the list. The projects live in a temporary data folder, never the user's.
#include "SceneFolder.h"
#include "Screenshots.h"

#include <acquire/ProjectFiles.h>
#include <acquire/ui/WNDLocalDocuments.h>
#include <foundation/myResources.h>
#include <platform/Dialogs.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <ui/MegaListbox.h>
#include <ui/cBeginButton.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <optional>

namespace {

// A data folder of its own while the scene lives, with the projects in its "Local Projects".
struct ProjectsScene
{
    // The order of these members matters: data is initialised from dir.path(), and since members
    // are destroyed in reverse, the variable is given back before the temporary folder is removed.
    QTemporaryDir dir;
    SceneFolder data{"XDG_DATA_HOME", dir.path() + QStringLiteral("/data")};
    WNDLocalDocuments *window = nullptr;

    // The members are initialised before this body runs, so XDG_DATA_HOME already leads into dir
    // when the support folder is asked for.
    ProjectsScene()
    {
        const platform::FolderItem projects = myResources::GetAppSupportFolder();
        const char *const domains[] = {"bluewidgets.example", "garden-tools.example", "marias-bakery.example",
                                       "postgresql.org", "riverside-dental-practice-and-orthodontics-of-greater-springfield.example",
                                       "shop.bluewidgets.example"};
        for (const char *domain : domains) {
            const QString site = dir.path() + QStringLiteral("/Sites/") + QString::fromLatin1(domain);
            QDir().mkpath(site);
            platform::FolderItem file;
            ProjectFiles::Create(projects, QString::fromLatin1(domain), platform::FolderItem(site), file);
        }
        // This must follow Create: the project file stays in the list while the site folder it was
        // made with is gone, which is the state the missing-folder scene shows.
        QDir(dir.path() + QStringLiteral("/Sites/marias-bakery.example")).removeRecursively(); // moved away
        // A window from earlier is dropped, so the scene does not reuse one opened before its
        // projects were made. Deleting null does nothing.
        delete WNDLocalDocuments::existing();
        window = WNDLocalDocuments::instance();
        window->ShowME(nullptr);
        showActive(*window);
    }
    ~ProjectsScene()
    {
        // The window goes here, before the members, while the data folder and the variable are
        // still in place.
        delete WNDLocalDocuments::existing();
    }
    // Matches the text of column 0 exactly, so callers pass the project's file name with its
    // ".orvp". Without a match the selection stays as it was.
    void select(const QString &name)
    {
        MegaListbox &list = *window->LSTProjects;
        for (int row = 0; row < list.ListCount(); ++row)
            if (list.Cell(row, 0) == name)
                list.setListIndex(row);
        list.setFocus();
    }
    QImage grab()
    {
        // Handles pending events first, so the picture shows the changes made just before it.
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
};

QImage projectList(const char *selected)
{
    ProjectsScene scene;
    scene.select(QString::fromLatin1(selected));
    return scene.grab();
}

QImage localFolderPage()
{
    ProjectsScene scene;
    WNDLocalDocuments &window = *scene.window;
    // The wizard is driven through the window's own handlers, as if its buttons had been clicked.
    window.cBeginButton1_Action();
    window.txtDomain->setText(QStringLiteral("bluewidgets.example"));
    const platform::FolderItem site(scene.dir.path() + QStringLiteral("/Sites/bluewidgets.example"));
    // Answers the folder dialog with site, so the handler below gets a folder without a user. The
    // lambda refers to locals, so it is taken out again before they go out of scope.
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &) {
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, site};
    });
    window.PushButton3_Action();
    platform::Dialogs::setTestResponder({});
    window.txtDomain->setFocus();
    // Puts the cursor after the last character: position 19 for "bluewidgets.example".
    window.txtDomain->setCursorPosition(int(window.txtDomain->text().size()));
    return scene.grab();
}

// The question as the window asks it, drawn over the window like a sheet.
QImage deleteQuestion()
{
    ProjectsScene scene;
    scene.select(QStringLiteral("garden-tools.example.orvp"));
    QImage question;
    // Receives the request in place of the real dialog, builds a message box from its texts, keeps
    // a picture of it in question and then answers.
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        QMessageBox box(scene.window);
        box.setIcon(QMessageBox::Warning);
        box.setText(request.message);
        box.setInformativeText(request.explanation);
        QPushButton *action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
        box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
        box.setDefaultButton(action);
        box.show();
        // The box is shown and its events handled before the grab, so that it is laid out at its
        // final size.
        QCoreApplication::processEvents();
        question = box.grab().toImage();
        box.hide();
        // This answer keeps the project, so the window grabbed afterwards still lists the row in
        // question.
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}}; // "No"
    });
    // Passes the row selected above, as a click on that row's delete button would.
    scene.window->LSTProjects_ListButtonAction(*scene.window->LSTProjects->buttons().front(), scene.window->LSTProjects->ListIndex());
    platform::Dialogs::setTestResponder({});
    QImage shot = scene.grab();
    QPainter painter(&shot);
    // The painter works in logical units while image sizes count pixels, so sizes are divided by
    // the ratio. At ratio 2, a shot 1200 pixels wide and a question 600 wide give 600 and 300, and
    // left is 150.
    const qreal scale = shot.devicePixelRatio();
    const QSize size = question.size() / question.devicePixelRatio();
    const int left = int((shot.width() / scale - size.width()) / 2);
    const int top = scene.window->contentTop();
    // The light shade is drawn before the question, so it dims only the window behind.
    painter.fillRect(QRect(0, 0, int(shot.width() / scale), int(shot.height() / scale)), QColor(0, 0, 0, 40));
    painter.drawImage(QPoint(left, top), question);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The outline runs just outside the picture: starting one unit up and left and one unit larger
    // each way, its right edge falls on left + width, the first column past the question.
    painter.drawRect(QRect(QPoint(left - 1, top - 1), size + QSize(1, 1)));
    return shot;
}

} // namespace

// Nothing is staged here: the entries hold functions, and the projects and window are made when
// one is called.
QList<ScreenshotScene> projectListScenes()
{
    return {
        {QStringLiteral("project-list"),
         QStringLiteral("Window > Analyze Website: six projects with their icons and delete buttons, the long name cut "
                        "before its button, the selected project's site folder as a link, and the three start tiles "
                        "(the two download tiles disabled until their panes exist)."),
         [] { return projectList("postgresql.org.orvp"); }, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("project-list-folder-missing"),
         QStringLiteral("The same list with a project selected whose site folder has been moved away."),
         [] { return projectList("marias-bakery.example.orvp"); }, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("project-wizard-local-folder"),
         QStringLiteral("The wizard's local-folder page after tile 1: the domain typed, a folder chosen, Next enabled."),
         localFolderPage, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("project-delete-question"),
         QStringLiteral("The delete question of a project row: \"No\" is the default and answers Escape; \"Yes\" deletes."),
         deleteQuestion, WNDLocalDocuments::kContentWidth},
    };
}
