// Runs "Start Shortening" through the real window, offscreen, as whatever user starts it. Root ignores file
// permissions, so the tests of copies the user may not make start this program as an unprivileged user.
//
//   velmora_probe_run <messages-file> <output-folder> <path>...
//
// Copies every path, with "Remove All Spaces in Filename", into the output folder, then writes every
// message the run showed into <messages-file>, each followed by a NUL. Exit codes: 10 done, 12 started as
// root, 13 the messages file cannot be written, 14 bad arguments.

#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (::geteuid() == 0)
        return 12;
    if (argc < 4)
        return 14;
    TestFiles::isolateSettings();
    QApplication app(argc, argv);
    WindowFixture fixture;
    Form1 &window = fixture.start();
    window.Combo1->setCurrentText(QStringLiteral("Remove All Spaces in Filename"));
    window.Option1->setChecked(true);
    window.Text1->setText(QFile::decodeName(argv[2]));
    for (int i = 3; i < argc; ++i)
        window.fileList().AppendEntry(QFile::decodeName(argv[i]));

    window.PushButton2->click();

    QFile messages(QFile::decodeName(argv[1]));
    if (!messages.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 13;
    for (const QString &text : fixture.dialogs.messageTexts())
        messages.write(text.toUtf8() + '\0');
    return messages.flush() ? 10 : 13;
}
