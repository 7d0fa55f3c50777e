#include "platform/QtDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The program's texts break lines with carriage returns; Qt's labels break them only at line feeds.
QString displayed(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace

MessageAnswer QtDialogs::showMessage(const MessageRequest &request)
{
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    QMessageBox box(toQtIcon(request.icon), request.title, displayed(request.text),
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_owner);
    // Paths in messages are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    if (!yesNo)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString QtDialogs::askInput(const InputRequest &request)
{
    bool ok = false;
    const QString text = QInputDialog::getText(
        m_owner, request.title, displayed(request.prompt), QLineEdit::Normal, request.defaultText, &ok);
    return ok ? text : QString();
}

QString QtDialogs::askOpenFiles(const OpenFilesRequest &request)
{
    // The filter arrives as "Description (pattern)|pattern". Qt reads the pattern from the parentheses,
    // and "*.*" would hide files without a dot there, so it is shown to Qt as "*".
    QString filter = request.filter.section(QLatin1Char('|'), 0, 0);
    filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    QStringList files;
    if (request.multiSelect) {
        files = QFileDialog::getOpenFileNames(m_owner, request.title, QString(), filter);
    } else {
        const QString one = QFileDialog::getOpenFileName(m_owner, request.title, QString(), filter);
        if (!one.isEmpty())
            files << one;
    }
    return ChosenFilesResult(files);
}

QString QtDialogs::askFolder(const QString &title, const QString &initialFolder)
{
    return QFileDialog::getExistingDirectory(m_owner, title, initialFolder);
}

void QtDialogs::showFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
