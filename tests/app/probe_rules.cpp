// Shows the rules dialog over the real window for a look at it: a few files of a temporary folder listed,
// an insert step (and a replace step where it is built) as the last rule set, "Rename with Rules..."
// pressed. The program ends after the given number of seconds. With an expression, the replace step
// finds that regular expression instead.
//
//   velmora_probe_rules <seconds> [expression]

#include "app/Form1.h"
#include "app/RulesDialog.h"
#include "rules/RulePresets.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    TestFiles::isolateSettings();
    QApplication app(argc, argv);
    const int seconds = app.arguments().value(1, QStringLiteral("5")).toInt();

    QTemporaryDir photos;
    const QString folder = photos.path() + QStringLiteral("/Holiday Photos");
    QStringList paths;
    for (const char *name : {"IMG 0001 beach.jpg", "IMG 0002 beach.jpg", "IMG 0003 dinner.jpg", "IMG0003 dinner.jpg",
             "IMG 0004 .jpg", ".hidden notes.txt", "IMG 0005 boat.jpg"})
        paths << TestFiles::write(folder + u'/' + QString::fromUtf8(name), "picture");
    paths << folder + QStringLiteral("/IMG 0006 deleted.jpg");

    Rules::RuleSet rules;
    if (const Rules::StepKind *replace = Rules::FindStepKind(QStringLiteral("replace"));
        replace && replace->field(QStringLiteral("find"))) {
        Rules::Step step = Rules::NewStep(*replace);
        const QString expression = app.arguments().value(2);
        step.values.insert(QStringLiteral("find"), expression.isEmpty() ? QStringLiteral("IMG ") : expression);
        step.values.insert(QStringLiteral("regex"), !expression.isEmpty());
        step.values.insert(QStringLiteral("with"), QStringLiteral("Trip "));
        rules.steps << step;
    }
    Rules::Step insert = Rules::NewStep(*Rules::FindStepKind(QStringLiteral("insert")));
    insert.values.insert(QStringLiteral("text"), QStringLiteral("2024 "));
    rules.steps << insert;
    Rules::KeepLastRules(rules);

    WindowFixture fixture;
    Form1 &window = fixture.start();
    window.show();
    window.Option2->setChecked(true);
    window.fileList().appendEntries(paths);
    QTimer::singleShot(seconds * 1000, &app, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QApplication::quit();
    });
    QTimer::singleShot(300, &window, [&] { window.RulesAction->trigger(); });
    return app.exec();
}
