#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QVariant>

// Thrown when the program asks for a box the script has no answer for. Deliberately not a
// std::exception, so no guard of the program catches it and the test ends at once.
struct ScriptOutOfStep { };

// Dialogs for tests: answers come from a queue in the order the program asks, and every request is
// recorded. A box asked for with no answer queued fails the test (the program would wait forever).
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Input, OpenFiles, Folder, OpenFolder };

    struct Record {
        Kind kind;
        QString text; // message text, input prompt, dialog title or opened folder
        QString title;
        MessageButtons buttons = MessageButtons::Ok;
        MessageIcon icon = MessageIcon::None;
        QString defaultText; // input default, or the initial folder of a folder dialog
    };

    // Queue answers: a message answer, or a text for an input box, file or folder dialog.
    void answer(MessageAnswer a) { m_answers.enqueue(QVariant::fromValue(static_cast<int>(a))); }
    void answer(const QString &text) { m_answers.enqueue(text); }
    void answerOk(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            answer(MessageAnswer::Ok);
    }
    // Messages with only an OK button are answered by themselves when nothing is queued.
    void setAutoOk(bool on) { m_autoOk = on; }

    const QList<Record> &records() const { return m_records; }
    QStringList messageTexts() const;
    QStringList prompts() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

protected:
    MessageAnswer showMessage(const MessageRequest &request) override;
    QString askInput(const InputRequest &request) override;
    QString askOpenFiles(const OpenFilesRequest &request) override;
    QString askFolder(const QString &title, const QString &initialFolder) override;
    void showFolder(const QString &path) override;

private:
    QVariant next(const Record &record);

    QQueue<QVariant> m_answers;
    QList<Record> m_records;
    bool m_autoOk = true;
};
