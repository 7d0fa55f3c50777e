#pragma once

#include <QString>
#include <QStringList>

// Every message box, input box and shell request of the program goes through this interface, so that the
// real window shows Qt dialogs and tests answer from a script.

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    QString text;
    QString title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

struct OpenFilesRequest {
    QString title;
    QString filter; // "Description|pattern"
    bool multiSelect = true;
};

// The result of a file dialog as one text: "" for none, the path of one file, or for several files the
// folder they all lie in followed by each file's path relative to it, joined by NUL characters.
QString ChosenFilesResult(const QStringList &files);

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The title of every box that names none of its own.
    void setApplicationTitle(const QString &title) { m_applicationTitle = title; }
    QString applicationTitle() const { return m_applicationTitle; }

    // A null title stands for the application title.
    MessageAnswer message(const QString &text, MessageButtons buttons = MessageButtons::Ok,
        MessageIcon icon = MessageIcon::None, const QString &title = QString());
    // Cancelling gives the empty text.
    QString input(const QString &prompt, const QString &title = QString(), const QString &defaultText = QString());
    // One chosen file gives its path; several give the folder, then each name, joined by NUL
    // characters; cancelling gives the empty text.
    QString openFiles(const OpenFilesRequest &request);
    // The chosen folder, or the empty text when cancelled.
    QString browseForFolder(const QString &title, const QString &initialFolder);
    // Asks the desktop to show a folder; never builds a command line.
    void openFolder(const QString &path);

protected:
    virtual MessageAnswer showMessage(const MessageRequest &request) = 0;
    virtual QString askInput(const InputRequest &request) = 0;
    virtual QString askOpenFiles(const OpenFilesRequest &request) = 0;
    virtual QString askFolder(const QString &title, const QString &initialFolder) = 0;
    virtual void showFolder(const QString &path) = 0;

private:
    QString m_applicationTitle;
};
