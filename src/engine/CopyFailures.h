#pragma once

#include <QList>
#include <QString>

class Dialogs;

// The copies of one run that could not be made. The run copies without a word while it works; when it ends
// the user learns in one message which files were not copied and why, so that a copy into a full disk
// does not look like success.
class CopyFailures {
public:
    void note(const QString &source, const QString &reason);
    bool isEmpty() const { return m_failures.isEmpty(); }

    // The message: a heading, then one line per file (source path and reason) in run order; past
    // MaxListed files, the number of the others.
    QString message() const;
    // Shows the message, with the warning icon and the application's title, when there is anything to say.
    void show(Dialogs &dialogs) const;

    static constexpr int MaxListed = 20;

private:
    struct Failure {
        QString source;
        QString reason;
    };
    QList<Failure> m_failures;
};
