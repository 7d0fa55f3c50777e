// Saves a picture of the preview dialog for the README: the real window with a few files of a temporary
// folder in its list, "Preview New Names..." pressed, and the dialog drawn as it opens.
//
//   velmora_probe_preview <output.png>

#include "app/Form1.h"
#include "app/PreviewDialog.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    TestFiles::isolateSettings();
    QApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    const QString output = app.arguments().at(1);

    QTemporaryDir photos;
    const QString folder = photos.path() + QStringLiteral("/Holiday Photos");
    QStringList paths;
    for (const char *name : {"IMG 0001 beach.jpg", "IMG 0002 beach.jpg", "IMG 0003 dinner.jpg", "IMG0003 dinner.jpg",
             "IMG 0004 .jpg", ".hidden notes.txt", "IMG 0005 boat.jpg"})
        paths << TestFiles::write(folder + u'/' + QString::fromUtf8(name), "picture");
    paths << folder + QStringLiteral("/IMG 0006 deleted.jpg");
    QDir().mkpath(folder + QStringLiteral("/Old Albums"));
    paths << folder + QStringLiteral("/Old Albums");

    WindowFixture fixture;
    Form1 &window = fixture.start();
    window.show();
    window.Combo1->setCurrentText(QStringLiteral("Remove All Spaces in Filename"));
    window.Option2->setChecked(true);
    window.fileList().appendEntries(paths);

    bool saved = false;
    QTimer::singleShot(0, &window, [&] {
        auto *preview = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // The plan comes from another thread: the picture shows it, not the progress.
        while (!preview->panel->complete())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        preview->resize(780, 330);
        preview->table->setColumnWidth(0, 200);
        preview->table->setColumnWidth(1, 190);
        QApplication::processEvents();
        saved = preview->grab().save(output);
        preview->close->click();
    });
    window.PreviewAction->trigger();
    return saved ? 0 : 1;
}
