/*
 * Stands in for the program's dialogs in tests by turning each request into a Record appended to
 * m_records and answering it with the next queued answer, in the order the program asks. Answers
 * share one queue: message answers are queued as int and texts as QString, and showMessage and
 * askInput check that the kind at the head matches. An empty queue, or a kind that does not match,
 * fails the test and throws ScriptOutOfStep. OK-only messages can be answered automatically, and
 * showFolder only records.
 */
#include "ScriptedDialogs.h"

#include <QTest>

// Keeps the request order and leaves the other kinds out; prompts() does the same for input boxes.
QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Record &r : m_records)
        if (r.kind == Kind::Message)
            texts << r.text;
    return texts;
}

QStringList ScriptedDialogs::prompts() const
{
    QStringList texts;
    for (const Record &r : m_records)
        if (r.kind == Kind::Input)
            texts << r.text;
    return texts;
}

void ScriptedDialogs::clear()
{
    m_answers.clear();
    m_records.clear();
}

QVariant ScriptedDialogs::next(const Record &record)
{
    m_records << record;
    // The record is appended before failing, so records() still shows the request that had no
    // answer.
    if (m_answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unscripted dialog: ") + record.text), __FILE__, __LINE__);
        throw ScriptOutOfStep{};
    }
    return m_answers.dequeue();
}

MessageAnswer ScriptedDialogs::showMessage(const MessageRequest &request)
{
    const Record record{Kind::Message, request.text, request.title, request.buttons, request.icon, {}};
    // Auto-OK applies only when the queue is empty, so an answer queued for an OK box is still
    // consumed in its turn.
    if (request.buttons == MessageButtons::Ok && m_autoOk && m_answers.isEmpty()) {
        m_records << record;
        return MessageAnswer::Ok;
    }
    const QVariant a = next(record);
    if (a.typeId() == QMetaType::QString) {
        QTest::qFail("a text was queued where a message answer was expected", __FILE__, __LINE__);
        throw ScriptOutOfStep{};
    }
    return static_cast<MessageAnswer>(a.toInt());
}

QString ScriptedDialogs::askInput(const InputRequest &request)
{
    const QVariant a = next(
        {Kind::Input, request.prompt, request.title, MessageButtons::Ok, MessageIcon::None, request.defaultText});
    if (a.typeId() != QMetaType::QString) {
        QTest::qFail("a message answer was queued where a text was expected", __FILE__, __LINE__);
        throw ScriptOutOfStep{};
    }
    return a.toString();
}

QString ScriptedDialogs::askOpenFiles(const OpenFilesRequest &request)
{
    // The title fills both text and title, and the file filter goes into defaultText.
    return next({Kind::OpenFiles, request.title, request.title, MessageButtons::Ok, MessageIcon::None, request.filter})
        .toString();
}

QString ScriptedDialogs::askFolder(const QString &title, const QString &initialFolder)
{
    return next({Kind::Folder, title, title, MessageButtons::Ok, MessageIcon::None, initialFolder}).toString();
}

// No answer is consumed: opening a folder asks the user nothing.
void ScriptedDialogs::showFolder(const QString &path)
{
    m_records << Record{Kind::OpenFolder, path, {}, MessageButtons::Ok, MessageIcon::None, {}};
}
