// The spy project chooser's screenshot scene under a drawn title bar: six spy projects, one of them being renamed. The projects
// and the application database live in a temporary data folder, never the user's.
#include "SceneRegistry.h"
#include "Screenshots.h"

#include <platform/ui/TextField.h>
#include <spy/projectsui/ProjectsList.h>
#include <spy/projectsui/WNDSpyProjects.h>

#include <QCoreApplication>

namespace {

QImage chooserRenaming()
{
    const SceneRegistry registry;

    QImage shot;
    {
        delete WNDSpyProjects::existing();
        WNDSpyProjects *window = WNDSpyProjects::instance();
        ProjectsList &list = *window->LSTProjects;
        const char *const names[] = {"bluewidgets.example (own site)", "Garden Tools Direct", "Maria's Bakery",
                                     "Riverside Dental Practice and Orthodontics", "Shop Blue Widgets", "New Project 5"};
        for (const char *name : names) {
            list.NewProject();
            list.setCell(list.LastIndex(), 1, QString::fromUtf8(name));
        }
        window->Show();
        showActive(*window);
        // The newest project being named, as after the add button.
        list.setListIndex(list.ListCount() - 1);
        window->btnEditName_Action();
        if (platform::TextField *cell = list.ActiveCell())
            cell->setText(QStringLiteral("Competitor: Tuincentrum"));
        QCoreApplication::processEvents();
        shot = withTitleBar(window->grab().toImage(), window->Title());
        delete WNDSpyProjects::existing();
    }

    return shot;
}

} // namespace

QList<ScreenshotScene> spyChooserScenes()
{
    return {{QStringLiteral("spy-project-chooser"),
             QStringLiteral("The spy project chooser under its title bar, whole title shown, with six projects, the last being "
                            "renamed in its cell: the rename, remove and \"Analyze...\" buttons enabled for the selected row."),
             chooserRenaming, WNDSpyProjects::widthFor(QStringLiteral("Off Page Optimization Projects"))}};
}
