#pragma once

#include "engine/RunListener.h"

class Dialogs;

// The window's messages of a run, made from its events: "Cannot shorten <path>", the error report of a
// failed statement (titled "Application Error", with the statement's number), the journal that cannot
// be written, the copies that could not be made, and "Done.". Everything else the run tells shows
// nothing.
class RunMessages final : public RunListener {
public:
    // location: the run's place in the error reports (see LocationText).
    RunMessages(Dialogs &dialogs, QString location) : m_dialogs(dialogs), m_location(std::move(location)) { }

    void cannotShorten(int entry, const QString &path) override;
    void failed(const RunFailure &failure) override;
    void journalUnavailable(const QString &why) override;
    void copiesFailed(const CopyFailures &failures) override;
    void completed() override;

private:
    Dialogs &m_dialogs;
    QString m_location;
};
