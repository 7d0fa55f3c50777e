#pragma once

#include "engine/RunListener.h"

#include <QList>
#include <QString>

#include <optional>

class Dialogs;

// The window's messages of a run, made from its events: "Cannot shorten <path>", the error report of a
// failed statement (titled "Application Error", with the statement's number), the journal that cannot
// be written, the copies that could not be made, the entries left alone because no file can have the name
// the run's name source gave them, the replaced files no trash could take (undo cannot bring them back),
// and "Done.". Everything else the run tells shows nothing.
class RunMessages final : public RunListener {
public:
    // location: the run's place in the error reports (see LocationText).
    RunMessages(Dialogs &dialogs, QString location) : m_dialogs(dialogs), m_location(std::move(location)) { }

    // An entry whose new name is empty joins the entries left alone in their one message at the end (the
    // order-safe apply, where a rule or an edited line may empty a great many names), instead of a
    // "Cannot shorten" box of its own (the window's run).
    void setListCannotShorten(bool on) { m_listCannotShorten = on; }

    void done(const FileOperation &operation, const OperationOutcome &outcome) override;
    void notKept(const FileOperation &operation, const QString &why) override;
    void cannotShorten(int entry, const QString &path) override;
    void refused(int entry, const QString &path, const QString &why) override;
    void failed(const RunFailure &failure) override;
    void journalUnavailable(const QString &why) override;
    void copiesFailed(const CopyFailures &failures) override;
    void completed() override;

    // A file and what the message says of it.
    struct FileReason {
        QString path;
        QString why;
    };
    // The message on the files a copy replaced that no trash could take: a heading, then one line per file
    // (its path and why no trash took it) in run order; past MaxListed files, the number of the others.
    using NotKept = FileReason;
    static QString NotKeptText(const QList<NotKept> &files);
    // The message on the entries left alone because no file can have their new name, listed the same way
    // (the path as listed and why).
    static QString RefusedText(const QList<FileReason> &entries);
    static constexpr int MaxListed = 20;

private:
    Dialogs &m_dialogs;
    QString m_location;
    std::optional<NotKept> m_pending; // told before its copy; counts once the copy is made
    QList<NotKept> m_notKept;
    QList<FileReason> m_refused;
    bool m_listCannotShorten = false;
};
