// Start-up of the main window.
#include "app/Form1.h"

#include "engine/OperationCatalogue.h"
#include "filelist/SampleFiles.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>

namespace {

const QString ProductTitle = QStringLiteral("Velmora");

// Reads an image of a known format. Left to guess, Qt would load every image plugin to ask each whether
// it knows the format, which costs more than the start-up's own work.
QImage readImage(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

void Form1::Form_Load()
{
    Guard guard(m_dialogs, LocationText(QStringLiteral("Form1"), QStringLiteral("Form_Load")));

    guard.run(100, [&] { ApplySkin(); });
    guard.run(102, [&] {
        setWindowTitle(ProductTitle);
        const QString icon = m_programFolder + QStringLiteral("/velmora.png");
        if (QFile::exists(icon))
            setWindowIcon(QIcon(QPixmap::fromImage(readImage(icon, "png"))));
        SetShortTitle();
    });
    const QString handFile = m_programFolder + QStringLiteral("/HAND-M.CUR");
    if (guard.test(104, [&] { return Main::PathExists(handFile); })) {
        guard.run(106, [&] {
            const QImage image = readImage(handFile, "cur");
            if (image.isNull())
                throw Failure(QStringLiteral("Invalid picture"));
            setHandPointer(QCursor(QPixmap::fromImage(image)));
        });
    }
    guard.run(110, [&] {
        if (GetSetting(SettingKeys::Snapshot, SettingDefaults::Snapshot).isEmpty())
            TakeSnapshot(m_programFolder, [this] { yieldToEvents(); });
    });
    guard.run(132, [&] { ListView1->header()->setVisible(true); });
    guard.run(134, [&] { ListView1->setColumnWidth(0, (7000 + 7) / 15); });

    // Filling the list selects nothing and stores nothing: Qt would select the first entry and report
    // it as a change, which would overwrite the stored choice before it is read.
    const QList<CatalogueEntry> &catalogue = OperationCatalogue();
    {
        const QSignalBlocker quiet(Combo1);
        for (qsizetype k = 0; k < catalogue.size(); ++k)
            guard.run(136 + 2 * int(k), [&] { Combo1->addItem(catalogue[k].text); });
        Combo1->setCurrentIndex(-1);
    }

    guard.run(182, [&] {
        const int index = Combo1->findText(
            GetSetting(SettingKeys::Combo, SettingDefaults::Combo), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            throw Failure(QStringLiteral("Invalid property value"));
        Combo1->setCurrentIndex(index);
    });
    guard.run(184, [&] {
        const qint16 value = ReadIntegerSetting(GetSetting(SettingKeys::Check1, SettingDefaults::Check1));
        if (value != 0 && value != 1)
            throw Failure(QStringLiteral("Invalid property value"));
        Check1->setChecked(value == 1);
    });
    guard.run(186, [&] { Text1->setText(GetSetting(SettingKeys::Text1, GetDesktopFolder())); });
    guard.run(188, [&] {
        setOptionState(Option1, ReadBooleanSetting(GetSetting(SettingKeys::Option1, SettingDefaults::Option1)));
    });
    guard.run(190, [&] {
        setOptionState(Option2, ReadBooleanSetting(GetSetting(SettingKeys::Option2, SettingDefaults::Option2)));
    });
    if (guard.test(192, [&] { return Option1->isChecked(); }))
        guard.run(194, [&] { Frame3->setEnabled(true); });
    else
        guard.run(196, [&] { Frame3->setEnabled(false); });
}

// Options exclude each other when one is selected, but the store may say neither is.
void Form1::setOptionState(QRadioButton *option, bool selected)
{
    if (option->isChecked() == selected)
        return;
    if (selected) {
        option->setChecked(true);
        return;
    }
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void Form1::ApplySkin()
{
    const QString skinFile = m_programFolder + QStringLiteral("/x/o.cjs");
    if (!QFile::exists(skinFile))
        return;
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Frame2),
             static_cast<QWidget *>(Frame3), static_cast<QWidget *>(Frame4), static_cast<QWidget *>(Check1),
             static_cast<QWidget *>(Option1), static_cast<QWidget *>(Option2)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, face);
        w->setPalette(p);
    }
    // The skin is a Qt style sheet.
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    const QByteArray sheet = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString());
    setStyleSheet(QString::fromUtf8(sheet));
    m_skinApplied = true;
}

QString Form1::ShortTitle(const QString &productTitle)
{
    // The last word always goes, then further words while the title is longer than 40 characters. A
    // title of one word has nothing to cut and stays whole.
    QString title = productTitle;
    do {
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
        if (space < 0)
            break;
        title.truncate(space);
    } while (title.size() > 40);
    return title;
}

void Form1::SetShortTitle()
{
    const QString title = ShortTitle(ProductTitle);
    // The name the desktop shows for the running program; a display name would also be appended to
    // the title of every box.
    QCoreApplication::setApplicationName(title);
    m_dialogs.setApplicationTitle(title);
}

QString Form1::GetDesktopFolder()
{
    const QString buffer = Main::GetSpecialFolderPath(0);
    const qsizetype nul = buffer.lastIndexOf(QChar(u'\0'));
    if (nul < 0)
        throw Failure(QStringLiteral("Invalid procedure call or argument"));
    const QString desktop = buffer.left(nul);
    // Many Linux accounts have no desktop folder; a copy run into it would only say that the folder
    // does not exist, so the home folder serves instead.
    const QString folder = Main::IsFolder(desktop) ? desktop : QDir::homePath();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
