#pragma once

#include "platform/Dialogs.h"

#include <cstdio>

// The dialogs of the command line: a message is a line on standard error, and nothing is ever asked. An
// input box answers "" (the command line takes every answer from its options), a yes-or-no question gets
// the answer given when the dialogs were made, and the file and folder dialogs answer "cancelled".
class ConsoleDialogs final : public Dialogs {
public:
    explicit ConsoleDialogs(std::FILE *errors = stderr, MessageAnswer yesNoAnswer = MessageAnswer::No)
        : m_errors(errors), m_yesNoAnswer(yesNoAnswer)
    {
    }

protected:
    MessageAnswer showMessage(const MessageRequest &request) override;
    QString askInput(const InputRequest &) override { return QString(); }
    QString askOpenFiles(const OpenFilesRequest &) override { return QString(); }
    QString askFolder(const QString &, const QString &) override { return QString(); }
    void showFolder(const QString &) override { }

private:
    std::FILE *m_errors;
    MessageAnswer m_yesNoAnswer;
};
