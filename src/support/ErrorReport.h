#pragma once

#include "platform/Dialogs.h"
#include "support/Failure.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

// The project tags that begin every location text.
inline constexpr char16_t ProjectTag[] = u"Quorvane2021/08/31";
inline constexpr char16_t FolderScanProjectTag[] = u"Pellaton2021/08/31";

// "in <tag>.<module>.<procedure> ": names a guarded procedure in the error report.
QString LocationText(
    const QString &module, const QString &procedure, const QString &projectTag = QString::fromUtf16(ProjectTag));

QString SupportEmailAddress();

// The report's text: description, CR LF, location, "at line ", number, CR CR, the request to send a screenshot.
QString ComposeErrorReport(const QString &description, const QString &location, int statement);

// Shows the report in a modal warning box titled "Application Error" and returns when it is dismissed.
void ShowErrorReport(Dialogs &dialogs, const QString &description, const QString &location, int statement);

// The guard of a procedure whose statements carry numbers. A failure raised by a statement, or by any
// routine it calls, abandons that statement, is reported with its number, and the procedure goes on with
// its next statement; the guard stays armed for the rest of the procedure.
class Guard {
public:
    // Told of a failure (the statement's number and the description) in place of the report.
    using FailureHandler = std::function<void(int statement, const QString &description)>;

    Guard(Dialogs &dialogs, QString location) : m_dialogs(dialogs), m_location(std::move(location)) { }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    // Runs one statement; true when it completed, false when it failed and was reported. A value the
    // statement assigns at its end keeps what it held when the statement fails before that.
    template <typename Statement> bool run(int number, Statement &&statement)
    {
        m_current = number;
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const Failure &failure) {
            report(failure.description());
        } catch (const std::exception &failure) {
            report(QString::fromLocal8Bit(failure.what()));
        }
        return false;
    }

    // The test of a conditional. A test that fails is reported, and the procedure goes on with the
    // statement written after it, the first of the branch taken when the test holds.
    template <typename Test> bool test(int number, Test &&condition)
    {
        bool holds = true;
        run(number, [&] { holds = std::forward<Test>(condition)(); });
        return holds;
    }

    // From now on a failure goes to `handler` instead of being shown as the report; an empty handler
    // brings the report back. The handler runs where the report would have been shown.
    void handFailuresTo(FailureHandler handler) { m_handler = std::move(handler); }

    int currentStatement() const { return m_current; }
    const QString &location() const { return m_location; }
    Dialogs &dialogs() const { return m_dialogs; }

private:
    void report(const QString &description);

    Dialogs &m_dialogs;
    QString m_location;
    FailureHandler m_handler;
    int m_current = 0;
};
